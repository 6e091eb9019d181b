// The moments on kwibbel-server's pages in the reader's own time zone and language; without
// this script the server's text in UTC stays.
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
