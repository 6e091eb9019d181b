#pragma once

#include "KwibbelStore.h"
#include "PageTexts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The HTML pages of the server, and the oEmbed description of a recording. Every value from
// the store or a request is escaped. The pages name the server's own addresses relatively;
// only the metadata that other programs read (preview cards) holds absolute ones.
namespace KwibbelPages {

// What every page needs besides its subject.
struct Context
{
    // The reader's language.
    const PageTexts &texts;
    // "http://host[:port]" or "https://host[:port]": this server as the public reaches it.
    std::string publicBase;
    // Sent with a login form, and as a cookie beside it: a login that lacks either came from
    // another site's page.
    std::string loginToken = {};
    // Who runs this server, named in every page's footer, with a page about them if given.
    std::string operatorName = {};
    std::string operatorUrl = {};
    // Milliseconds since 1970, to tell which links have expired.
    std::int64_t now = 0;
    // What the last form did ("Saved."), told at the top of the page it led to.
    std::string notice = {};
};

// A recording with whether its waveform picture is there to be shown.
struct Shown
{
    KwibbelRecording recording;
    bool waveform = false;
};

std::string escape(std::string_view text);
std::string jsonEscape(std::string_view text);
// Every byte but unreserved characters as %XX, for a query value or an RFC 8187 file name.
std::string percentEncode(std::string_view text);

// Where the recording's bytes, its waveform and its download are, as paths on this server.
std::string audioAddress(const KwibbelRecording &recording);
std::string waveformAddress(const KwibbelRecording &recording);
std::string downloadAddress(const KwibbelRecording &recording);
// The stylesheet's and script's paths; their query changes with their content.
std::string stylesheetAddress();
std::string scriptAddress();

// The title the recording is known by: its own, or "Voice message".
std::string displayTitle(const KwibbelRecording &recording, const PageTexts &texts);
// The title of its page and preview card, the sender first: "alice sent you a voice message".
std::string sentTitle(const KwibbelRecording &recording, const PageTexts &texts);
// Up to two letters of a name, for the circle that stands for the sender.
std::string initials(std::string_view name);

// The icons' and the web app manifest's paths.
inline constexpr std::string_view kIconPath = "/favicon.svg";
inline constexpr std::string_view kTouchIconPath = "/apple-touch-icon.png";
inline constexpr std::string_view kManifestPath = "/manifest.webmanifest";
// The manifest, naming the icons of these sizes as /icon-<size>.png.
std::string manifest(const Context &context);
inline constexpr int kManifestIconSizes[] = {192, 512};
inline constexpr int kTouchIconSize = 180;

// The public page of a recording's link: waveform, title, sender, date, duration, player and
// download, with the metadata of preview cards.
std::string recording(const Shown &shown, const Context &context);

// What a reader sees when a recording's link has expired.
std::string expired(const KwibbelRecording &recording, const Context &context);

// The account's page opened on one recording (the application's preview window shows it): the
// recording and, for its owner logged in with the session of csrfToken, the title editor;
// without a token a login form (with why the last login failed if it did) that leads back here.
std::string ownersRecording(const Shown &shown, const Context &context,
                            const std::string &csrfToken, const std::string &failure = {});

// The login form that guards the account pages, with why the last login failed if it did; a
// good login leads to the account's page. Only the site's front door may be listed by search
// engines.
std::string login(const Context &context, const std::string &failure = {}, bool frontDoor = false);

// An account's page: the name its recipients see, its recordings, each with its waveform, a
// player, its public link to copy or open, how long the link works, a title editor and its
// removal, and a logout.
std::string account(const Context &context, const std::string &shownName,
                    const std::vector<Shown> &recordings, const std::string &csrfToken);

// What a reader sees when a link leads nowhere.
std::string notFound(const Context &context);

// The oEmbed (JSON) description of a recording's page.
std::string oembed(const Shown &shown, const Context &context);

} // namespace KwibbelPages
