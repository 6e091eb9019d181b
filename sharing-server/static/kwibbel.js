// The script of kwibbel-server's pages: the moments in the reader's own time zone and language,
// a player made for voice in place of the browser's own, and the owner's Copy link. Without
// this script the server's text in UTC, the browser's player and the link to select stay.
"use strict";

for (const time of document.querySelectorAll("time[data-local]")) {
    const moment = new Date(time.dateTime);
    if (!Number.isNaN(moment.getTime())) {
        time.textContent = new Intl.DateTimeFormat(document.documentElement.lang, {
            dateStyle: "long",
            timeStyle: "short",
        }).format(moment);
    }
}

// Seconds as m:ss, or h:mm:ss from an hour on, as the server writes durations.
function clock(seconds) {
    const whole = Math.max(0, Math.floor(seconds || 0));
    const pad = (n) => String(n).padStart(2, "0");
    const hours = Math.floor(whole / 3600);
    const minutes = Math.floor(whole / 60) % 60;
    return hours > 0 ? `${hours}:${pad(minutes)}:${pad(whole % 60)}`
                     : `${minutes}:${pad(whole % 60)}`;
}

function element(tag, className) {
    const made = document.createElement(tag);
    made.className = className;
    return made;
}

// Play and pause, the waveform as the progress bar that seeks (a slider for keyboards and
// screen readers), elapsed and total time, and the speeds a voice is listened to at.
function voicePlayer(box) {
    const audio = box.querySelector("audio");
    if (!audio) {
        return;
    }
    const words = audio.dataset;
    const picture = box.querySelector("img.waveform");
    // The picture's bars leave a twentieth of its width free on either side.
    const inset = picture ? 0.05 : 0;
    const known = () => (Number.isFinite(audio.duration) && audio.duration > 0
                             ? audio.duration : Number(words.duration) || 0);

    const controls = element("div", "controls");
    const play = element("button", "play");
    play.type = "button";
    const track = element("div", picture ? "track" : "track bare");
    track.tabIndex = 0;
    track.setAttribute("role", "slider");
    track.setAttribute("aria-label", words.position);
    track.setAttribute("aria-valuemin", "0");
    const played = element("div", "played");
    if (picture) {
        track.append(picture);
    }
    track.append(played);
    const below = element("div", "below");
    const time = element("span", "time");
    time.setAttribute("aria-hidden", "true");
    const speeds = element("div", "speeds");
    speeds.setAttribute("role", "group");
    speeds.setAttribute("aria-label", words.speed);
    for (const rate of [1, 1.5, 2]) {
        const button = element("button", "speed");
        button.type = "button";
        button.dataset.rate = String(rate);
        button.textContent = `${rate}×`;
        button.addEventListener("click", () => {
            audio.playbackRate = rate;
            audio.defaultPlaybackRate = rate;
        });
        speeds.append(button);
    }
    below.append(time, speeds);
    controls.append(play, track, below);
    audio.removeAttribute("controls");
    audio.hidden = true;
    box.append(controls);

    const show = () => {
        const total = known();
        const now = Math.min(audio.currentTime, total || audio.currentTime);
        const share = total > 0 ? now / total : 0;
        // From the first bar on: nothing played colours nothing.
        played.style.width = share > 0 ? `${(inset + share * (1 - 2 * inset)) * 100}%` : "0";
        track.setAttribute("aria-valuemax", String(Math.round(total)));
        track.setAttribute("aria-valuenow", String(Math.round(now)));
        const told = words.of.replace("%1", clock(now)).replace("%2", clock(total));
        track.setAttribute("aria-valuetext", told);
        time.textContent = `${clock(now)} / ${clock(total)}`;
        const playing = !audio.paused && !audio.ended;
        play.classList.toggle("playing", playing);
        play.setAttribute("aria-label", playing ? words.pause : words.play);
        for (const button of speeds.children) {
            button.setAttribute("aria-pressed",
                                String(Number(button.dataset.rate) === audio.playbackRate));
        }
    };
    // Smoother than timeupdate while it plays.
    const follow = () => {
        show();
        if (!audio.paused) {
            requestAnimationFrame(follow);
        }
    };
    for (const event of ["loadedmetadata", "durationchange", "timeupdate", "pause", "ended",
                         "ratechange", "seeked"]) {
        audio.addEventListener(event, show);
    }
    audio.addEventListener("play", follow);

    // A seek before the length is known waits for it.
    const seek = (seconds) => {
        const total = known();
        const to = Math.min(Math.max(seconds, 0), total);
        if (Number.isFinite(audio.duration)) {
            audio.currentTime = to;
        } else {
            audio.preload = "metadata";
            audio.addEventListener("loadedmetadata", () => {
                audio.currentTime = Math.min(to, audio.duration);
            }, {once: true});
            audio.load();
        }
        show();
    };
    const seekTo = (event) => {
        const box = track.getBoundingClientRect();
        const share = (event.clientX - box.left - inset * box.width) / (box.width * (1 - 2 * inset));
        seek(Math.min(Math.max(share, 0), 1) * known());
    };
    track.addEventListener("pointerdown", (event) => {
        track.setPointerCapture(event.pointerId);
        seekTo(event);
    });
    track.addEventListener("pointermove", (event) => {
        if (track.hasPointerCapture(event.pointerId)) {
            seekTo(event);
        }
    });
    track.addEventListener("keydown", (event) => {
        const steps = {ArrowRight: 5, ArrowUp: 5, ArrowLeft: -5, ArrowDown: -5,
                       PageUp: 30, PageDown: -30};
        if (event.key in steps) {
            seek(audio.currentTime + steps[event.key]);
        } else if (event.key === "Home") {
            seek(0);
        } else if (event.key === "End") {
            seek(known());
        } else {
            return;
        }
        event.preventDefault();
    });
    play.addEventListener("click", () => {
        if (audio.paused || audio.ended) {
            audio.play().catch(show);
        } else {
            audio.pause();
        }
    });
    show();
}

for (const box of document.querySelectorAll(".player")) {
    voicePlayer(box);
}

// The owner's Copy link: the field's text copied as a selection is (which needs no permission
// beyond the click), else through the clipboard's interface; the field stays to select by hand.
for (const button of document.querySelectorAll("button.copy")) {
    const share = button.closest(".share");
    const link = share.querySelector("input.link");
    const told = share.querySelector(".copied");
    button.hidden = false;
    button.addEventListener("click", () => {
        const copied = () => {
            told.textContent = button.dataset.copied;
        };
        link.select();
        let done = false;
        try {
            done = document.execCommand("copy");
        } catch {
            done = false;
        }
        if (done) {
            copied();
        } else if (navigator.clipboard) {
            navigator.clipboard.writeText(link.value).then(copied, () => {});
        }
    });
}
