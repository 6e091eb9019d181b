/*
 * Builds the server's HTML pages, its web app manifest and its oEmbed answer as plain strings from
 * a recording, a Context and the texts of the reader's language. Small helpers in the unnamed
 * namespace each return a fragment of markup; the public functions join fragments into a body and
 * hand it to page(), which adds head, notice and footer. Text is escaped where it enters a
 * fragment, and finished fragments are passed on as they are, so a value must be escaped exactly
 * once on its way. The addresses of the stylesheet and script are the only state kept between
 * calls.
 */
#include "KwibbelPages.h"

#include "PageAssets.h"
#include "RecordingLink.h"
#include "UtcTime.h"
#include "Waveform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Goes into the footer and the manifest's short_name without escaping, so it must hold no
// character that is special in HTML or JSON.
constexpr const char *kSiteName = "Kwibbel";
constexpr std::string_view kWaveformPath = "/waveform.aspx";

// The first 16 hex digits of the FNV-1a hash of an asset: its address changes with it, so that
// it can be kept for long.
std::string assetVersion(std::string_view content)
{
    std::uint64_t hash = 14695981039346656037ull;
    // The cast matters where char is signed: a byte above 0x7F would otherwise be sign-extended
    // and flip the upper bits of the hash as well. The multiplication is meant to overflow;
    // unsigned arithmetic wraps modulo 2 to the 64th.
    for (const char c : content)
        hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    // Room for 16 digits and the terminating zero. The format pads with zeros, so a small hash
    // still gives 16 digits.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// "2026-12-14T14:38:17Z".
std::string isoTime(std::int64_t milliseconds)
{
    const std::tm moment = UtcTime::calendar(milliseconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &moment);
    return text;
}

// "share.example" of "https://share.example:8443".
std::string hostOf(const std::string &base)
{
    const auto scheme = base.find("://");
    return scheme == std::string::npos ? base : base.substr(scheme + 3);
}

// text with %1 replaced by markup, the rest escaped.
std::string filledMarkup(const char *text, const std::string &markup)
{
    // Escaping comes before the replacement, since the other order would escape the inserted
    // markup too. The marker survives because escape() touches neither the percent sign nor
    // digits. The markup goes in as it is, so callers must have escaped the values inside it. Just
    // the first %1 is replaced, and a text without one loses the markup altogether.
    const std::string escaped = KwibbelPages::escape(text);
    const auto at = escaped.find("%1");
    return at == std::string::npos ? escaped
                                   : escaped.substr(0, at) + markup + escaped.substr(at + 2);
}

// Escapes the value but not the name, which must be a fixed word of this code. Callers therefore
// pass the value raw.
std::string named(const char *name, const std::string &value)
{
    return std::string("<meta name=\"") + name + "\" content=\"" + KwibbelPages::escape(value) +
           "\">\n";
}

// Whose server this is: the operator when one is named, else the host.
std::string footer(const KwibbelPages::Context &context)
{
    using KwibbelPages::escape;
    std::string whose = escape(hostOf(context.publicBase));
    if (!context.operatorName.empty()) {
        // Without an address for the operator the name stands as plain text rather than as a link
        // that leads nowhere. Both branches escape the name here because filledMarkup() will not.
        const std::string name = context.operatorUrl.empty()
                                     ? escape(context.operatorName)
                                     : "<a href=\"" + escape(context.operatorUrl) + "\">" +
                                           escape(context.operatorName) + "</a>";
        whose = filledMarkup(context.texts.runBy, name);
    }
    return std::string("<footer><p>") + kSiteName + " · " + whose + "</p></footer>\n";
}

// indexed: whether search engines may list the page (only the front door); without metadata
// of its own, the site's description.
std::string page(const KwibbelPages::Context &context, const std::string &title,
                 const std::string &body, const std::string &metadata = {}, bool indexed = false)
{
    using KwibbelPages::escape;
    // An empty notice gives no paragraph at all, so a page that no form led to has no empty status
    // box.
    const std::string notice = context.notice.empty() ? std::string()
                                                      : "<p class=\"notice\" role=\"status\">" +
                                                            escape(context.notice) + "</p>\n";
    // Title and notice arrive as plain text and are escaped here; body and metadata arrive as
    // finished markup and are not. A caller that puts a raw value in either of those two breaks
    // the page. Metadata that is not empty replaces the general description, so it has to bring
    // its own. Unless indexed is set, the page asks robots neither to list it nor to follow its
    // links.
    return std::string("<!DOCTYPE html>\n<html lang=\"") + context.texts.code +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           escape(title) + "</title>\n" +
           (indexed ? "" : "<meta name=\"robots\" content=\"noindex, nofollow\">\n") +
           "<meta name=\"theme-color\" content=\"#16324f\">\n<link rel=\"icon\" href=\"" +
           std::string(KwibbelPages::kIconPath) +
           "\" type=\"image/svg+xml\">\n<link rel=\"apple-touch-icon\" href=\"" +
           std::string(KwibbelPages::kTouchIconPath) + "\">\n<link rel=\"manifest\" href=\"" +
           std::string(KwibbelPages::kManifestPath) + "\">\n<link rel=\"stylesheet\" href=\"" +
           escape(KwibbelPages::stylesheetAddress()) + "\">\n<script src=\"" +
           escape(KwibbelPages::scriptAddress()) + "\" defer></script>\n" +
           (metadata.empty() ? named("description", context.texts.aboutSite) : metadata) +
           "</head>\n<body>\n<main>\n" + notice + body + "</main>\n" + footer(context) +
           "</body>\n</html>\n";
}

// The value is escaped and the name is not: names are literals such as "id" or "csrf".
std::string hiddenField(const std::string &name, const std::string &value)
{
    return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + KwibbelPages::escape(value) +
           "\">\n";
}

// The fields that name a recording in a form, so that its answer leads back to the recording.
std::string recordingFields(const KwibbelRecording &recording)
{
    return hiddenField("id", std::to_string(recording.id)) +
           hiddenField("code", std::to_string(recording.code));
}

// An empty failure means that nothing went wrong and gives an empty string, so forms can put this
// in front without testing first.
std::string failureText(const std::string &failure)
{
    return failure.empty()
               ? std::string()
               : "<p class=\"failure\" role=\"alert\">" + KwibbelPages::escape(failure) + "</p>\n";
}

// The fields are ready markup, placed inside the form so that they are posted together with the
// name and password. With those of recordingFields() the login remembers which recording it was
// for; with an empty string it names none.
std::string loginForm(const KwibbelPages::Context &context, const std::string &failure,
                      const std::string &fields)
{
    using KwibbelPages::escape;
    const PageTexts &texts = context.texts;
    return failureText(failure) +
           "<form class=\"login\" method=\"post\" action=\"/login.aspx\">\n" + fields +
           hiddenField("login_csrf", context.loginToken) + "<label>" + escape(texts.userName) +
           " <input name=\"name\" autocomplete=\"username\" required></label>\n<label>" +
           escape(texts.password) +
           " <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
           "required></label>\n<button type=\"submit\">" +
           escape(texts.logIn) + "</button>\n</form>\n";
}

// Needs a session's token, so it is built just where csrfToken is known. The fields say which
// recording is meant, and the stored title is filled in so that saving without an edit sends the
// same title back.
std::string titleForm(const KwibbelRecording &recording, const PageTexts &texts,
                      const std::string &csrfToken, const std::string &fields)
{
    using KwibbelPages::escape;
    return "<form method=\"post\" action=\"/title.aspx\">\n" + fields +
           hiddenField("csrf", csrfToken) + "<label>" + escape(texts.title) +
           " <input name=\"title\" value=\"" + escape(recording.title) +
           "\"></label>\n<button type=\"submit\">" + escape(texts.setTitle) +
           "</button>\n</form>\n";
}

// The waveform, which the page's script makes the player's progress bar: decorative for a
// screen reader, which gets the player's slider instead. As a strip in a list of recordings.
std::string waveformPicture(const KwibbelPages::Shown &shown, bool strip = false)
{
    using KwibbelPages::escape;
    // Without a picture there is no image element, which spares the reader a broken image; the
    // player then consists of the audio element alone.
    if (!shown.waveform)
        return {};
    // Stating the picture's width and height lets the browser reserve its space before the picture
    // has loaded, so that the page does not jump.
    return std::string("<img class=\"waveform") + (strip ? " strip" : "") + "\" src=\"" +
           escape(KwibbelPages::waveformAddress(shown.recording)) + "\" width=\"" +
           std::to_string(Waveform::kWidth) + "\" height=\"" + std::to_string(Waveform::kHeight) +
           "\" alt=\"\">\n";
}

// The browser's own player, which the page's script replaces with one made for voice; the
// data attributes are the words of that player.
std::string player(const KwibbelPages::Shown &shown, const PageTexts &texts, const char *preload,
                   bool strip = false)
{
    using KwibbelPages::escape;
    const KwibbelRecording &recording = shown.recording;
    // The preload value decides how much a browser fetches before anyone presses play: the page of
    // one recording passes "metadata", the account's list "none", so that a long list does not
    // start a request for each recording. The duration is written as the stored number, for the
    // script to work with, not in the readable form that facts() shows.
    return "<div class=\"player\">\n" + waveformPicture(shown, strip) +
           "<audio controls preload=\"" + preload + "\" src=\"" +
           escape(KwibbelPages::audioAddress(recording)) + "\" aria-label=\"" +
           escape(texts.recording) + "\" data-play=\"" + escape(texts.play) + "\" data-pause=\"" +
           escape(texts.pause) + "\" data-position=\"" + escape(texts.position) +
           "\" data-speed=\"" + escape(texts.speed) + "\" data-of=\"" + escape(texts.timeOf) +
           "\" data-duration=\"" + std::to_string(recording.duration) + "\">" +
           escape(texts.noPlayer) + "</audio>\n</div>\n";
}

std::string localTime(std::int64_t moment, const PageTexts &texts)
{
    // Holds the moment twice: in the attribute in a form programs can parse, and as readable UTC
    // text, which is what remains when no script runs. The result is markup, ready for
    // filledMarkup(), and must not be escaped again.
    return "<time datetime=\"" + isoTime(moment) + "\" data-local>" +
           KwibbelPages::escape(texts.utcDate(moment)) + "</time>";
}

// Until when the link works, when it stops.
std::string expiry(const KwibbelRecording &recording, const KwibbelPages::Context &context)
{
    // Zero or less stands for a link without an end, so this test has to come before any reading
    // of the value as a moment. Such a recording shows no expiry line.
    if (recording.expires <= 0)
        return {};
    if (recording.expiredAt(context.now))
        return "<p class=\"expiry\">" + KwibbelPages::escape(context.texts.expiredShort) + "</p>\n";
    return "<p class=\"expiry\">" +
           filledMarkup(context.texts.availableUntil, localTime(recording.expires, context.texts)) +
           "</p>\n";
}

// When and how long; the page's script writes the moment in the reader's time zone. The
// sender when the heading does not name them.
std::string facts(const KwibbelRecording &recording, const PageTexts &texts, bool withSender)
{
    using KwibbelPages::escape;
    // The spans carry class names and no separators between them, so the spacing of the parts is
    // left to the stylesheet.
    std::string line = "<p class=\"meta\">";
    if (withSender)
        line += "<span class=\"sender\">" +
                escape(PageTexts::fill(texts.sender, {recording.sender})) + "</span>";
    return line + localTime(recording.created, texts) + "<span class=\"duration\">" +
           PageTexts::duration(recording.duration) + "</span></p>\n";
}

// Who sent it, first: their initials in a circle, and the heading that names them (or the
// title, with them under it).
std::string senderHead(const KwibbelRecording &recording, const PageTexts &texts)
{
    using KwibbelPages::escape;
    // One flag steers both places: with a title, the title is the heading and the sender moves to
    // the line of facts; without one, the heading already names the sender and the facts leave
    // them out. The sender is thus named in words once, in either case.
    const bool titled = !recording.title.empty();
    const std::string heading =
        titled ? recording.title : PageTexts::fill(texts.sentYou, {recording.sender});
    return "<div class=\"from\">\n<span class=\"avatar\" aria-hidden=\"true\">" +
           escape(KwibbelPages::initials(recording.sender)) + "</span>\n<div>\n<h1>" +
           escape(heading) + "</h1>\n" + facts(recording, texts, titled) + "</div>\n</div>\n";
}

// A recording's sender, title, facts, player and download.
std::string recordingCard(const KwibbelPages::Shown &shown, const KwibbelPages::Context &context,
                          const std::string &extra = {})
{
    using KwibbelPages::escape;
    const PageTexts &texts = context.texts;
    const KwibbelRecording &recording = shown.recording;
    // Past its expiry (shown to its owner) there is nothing to play or download.
    const std::string listening = recording.expiredAt(context.now)
                                      ? std::string()
                                      : player(shown, texts, "metadata") +
                                            "<a class=\"button download\" href=\"" +
                                            escape(KwibbelPages::downloadAddress(recording)) +
                                            "\" download>" + escape(texts.download) + "</a>\n";
    // The extra part is ready markup, added inside the card after the download link;
    // ownersRecording() puts its editor or login form there.
    return "<article class=\"card\">\n" + senderHead(recording, texts) +
           expiry(recording, context) + listening + extra + "</article>\n";
}

// Open Graph tags carry their key in the "property" attribute, whereas the description and the
// Twitter tags use "name"; hence this twin of named().
std::string property(const char *name, const std::string &value)
{
    return std::string("<meta property=\"") + name + "\" content=\"" + KwibbelPages::escape(value) +
           "\">\n";
}

// Absolute, as it is read outside this site: in the link the owner copies and in preview metadata.
// The base must not end in a slash if the path begins with one. The result is not yet escaped for
// HTML.
std::string pageUrl(const KwibbelRecording &recording, const KwibbelPages::Context &context)
{
    return context.publicBase +
           RecordingLink::address(RecordingLink::kPagePath, recording.id, recording.code);
}

// The owner's public link of a recording, to copy (with the page's script) or open.
std::string shareRow(const KwibbelRecording &recording, const KwibbelPages::Context &context)
{
    using KwibbelPages::escape;
    const PageTexts &texts = context.texts;
    const std::string url = pageUrl(recording, context);
    // The copy button starts hidden because copying takes the script; the read-only field and the
    // link to open work without it.
    return "<div class=\"share\">\n<label>" + escape(texts.publicLink) +
           " <input class=\"link\" readonly value=\"" + escape(url) +
           "\"></label>\n<button type=\"button\" class=\"copy\" hidden data-copied=\"" +
           escape(texts.copied) + "\">" + escape(texts.copyLink) +
           "</button>\n<a class=\"button quiet\" href=\"" + escape(url) + "\">" +
           escape(texts.open) + "</a>\n<span class=\"copied\" role=\"status\"></span>\n</div>\n";
}

// How long the link works: always, or 7 or 30 days from now; an expiry set before stays
// unless another is chosen.
std::string expiryForm(const KwibbelRecording &recording, const PageTexts &texts,
                       const std::string &csrfToken, const std::string &fields)
{
    using KwibbelPages::escape;
    // The lambda escapes the text but not the value, which is one of the literals "", "0", "7" and
    // "30".
    const auto option = [](const std::string &value, const std::string &text, bool selected) {
        return "<option value=\"" + value + "\"" + (selected ? " selected" : "") + ">" +
               escape(text) + "</option>\n";
    };
    // Just one option is selected in either case. With an expiry set, an entry with an empty value
    // comes first and is selected, so a form sent unchanged posts an empty "days" and not a new
    // term. With expires at 0 that entry is missing and "0", for always, is selected.
    std::string keep;
    if (recording.expires > 0)
        keep =
            option("", PageTexts::fill(texts.untilThen, {texts.utcDate(recording.expires)}), true);
    return "<form method=\"post\" action=\"/expiry.aspx\">\n" + fields +
           hiddenField("csrf", csrfToken) + "<label>" + escape(texts.linkLives) +
           " <select name=\"days\">\n" + keep + option("0", texts.always, recording.expires <= 0) +
           option("7", PageTexts::fill(texts.forDays, {"7"}), false) +
           option("30", PageTexts::fill(texts.forDays, {"30"}), false) +
           "</select></label>\n<button type=\"submit\">" + escape(texts.setExpiry) +
           "</button>\n</form>\n";
}

// Remove, which asks once more before it removes.
std::string removal(const KwibbelRecording &recording, const PageTexts &texts,
                    const std::string &csrfToken)
{
    using KwibbelPages::escape;
    // The details element does the asking: the form stays folded until its summary is opened, so
    // removal takes two steps even without a script. The form sends the id and the session's
    // token, but not the recording's code.
    return "<details class=\"remove\">\n<summary>" + escape(texts.remove) +
           "</summary>\n<form method=\"post\" action=\"/remove.aspx\">\n" +
           hiddenField("id", std::to_string(recording.id)) + hiddenField("csrf", csrfToken) +
           "<p>" + escape(texts.removeQuestion) +
           "</p>\n<button type=\"submit\" class=\"danger\">" + escape(texts.removeForGood) +
           "</button>\n</form>\n</details>\n";
}

std::string description(const KwibbelRecording &recording, const PageTexts &texts)
{
    return PageTexts::fill(texts.description,
                           {recording.sender, PageTexts::duration(recording.duration)});
}

// What chat and mail applications build a preview card from: Open Graph, its Twitter
// equivalents and the oEmbed description.
std::string previewMetadata(const KwibbelPages::Shown &shown, const KwibbelPages::Context &context)
{
    using namespace KwibbelPages;
    const KwibbelRecording &recording = shown.recording;
    const std::string title = sentTitle(recording, context.texts);
    const std::string url = pageUrl(recording, context);
    const std::string about = description(recording, context.texts);
    // Brings its own description, since page() leaves out the general one as soon as it is given
    // metadata. Programs that read these tags do so away from the page, so audio, image and page
    // addresses all get the public base in front.
    std::string metadata = named("description", about) + "<link rel=\"canonical\" href=\"" +
                           escape(url) + "\">\n" + property("og:site_name", kSiteName) +
                           property("og:type", "website") + property("og:title", title) +
                           property("og:description", about) + property("og:url", url) +
                           property("og:audio", context.publicBase + audioAddress(recording)) +
                           property("og:audio:type", "audio/mpeg");
    // The image tags and the large card go together: without a waveform the tags are left out and
    // the card below falls back to "summary", which needs no picture.
    if (shown.waveform) {
        const std::string image = context.publicBase + waveformAddress(recording);
        metadata += property("og:image", image) + property("og:image:type", "image/png") +
                    property("og:image:width", std::to_string(Waveform::kWidth)) +
                    property("og:image:height", std::to_string(Waveform::kHeight)) +
                    property("og:image:alt", context.texts.waveform) +
                    named("twitter:image", image) +
                    named("twitter:image:alt", context.texts.waveform);
    }
    // The page's address is a value inside another address, so it is percent-encoded first: an
    // ampersand in it becomes %26 and cannot end the url parameter. escape() then handles the
    // whole for the attribute, including the ampersand that separates format from url.
    metadata += named("twitter:card", shown.waveform ? "summary_large_image" : "summary") +
                named("twitter:title", title) + named("twitter:description", about) +
                "<link rel=\"alternate\" type=\"application/json+oembed\" href=\"" +
                escape(context.publicBase + "/oembed.aspx?format=json&url=" + percentEncode(url)) +
                "\" title=\"" + escape(title) + "\">\n";
    return metadata;
}

} // namespace

namespace KwibbelPages {

// Serves both element text and attribute values, which is why both kinds of quote are replaced.
// Going through the input once keeps the ampersands it writes from being escaped in turn; calling
// it twice on a text, however, would show the reader the entities.
std::string escape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string jsonEscape(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (std::uint8_t(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", unsigned(std::uint8_t(c)));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string percentEncode(std::string_view text)
{
    std::string encoded;
    for (const char c : text) {
        const auto byte = std::uint8_t(c);
        // isalnum() needs the value of an unsigned char, and in some locales it accepts bytes
        // above 0x7F; the second test keeps those out. So é, two bytes in UTF-8, becomes %C3%A9,
        // and a space becomes %20.
        if (std::isalnum(byte) && byte < 0x80) {
            encoded += c;
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(byte));
            encoded += hex;
        }
    }
    return encoded;
}

std::string audioAddress(const KwibbelRecording &recording)
{
    return RecordingLink::address(RecordingLink::kAudioPath, recording.id, recording.code);
}

std::string waveformAddress(const KwibbelRecording &recording)
{
    return RecordingLink::address(kWaveformPath, recording.id, recording.code);
}

std::string downloadAddress(const KwibbelRecording &recording)
{
    // Joined with an ampersand, which relies on the audio address already having a query.
    return audioAddress(recording) + "&download=1";
}

std::string stylesheetAddress()
{
    // Worked out at the first call and kept while the process runs, so the whole stylesheet is not
    // hashed again for each page. The initialisation of a local static is thread-safe.
    // scriptAddress() does the same.
    static const std::string address =
        "/static/kwibbel.css?v=" + assetVersion(PageAssets::stylesheet());
    return address;
}

std::string scriptAddress()
{
    static const std::string address = "/static/kwibbel.js?v=" + assetVersion(PageAssets::script());
    return address;
}

std::string displayTitle(const KwibbelRecording &recording, const PageTexts &texts)
{
    return recording.title.empty() ? texts.voiceMessage : recording.title;
}

std::string sentTitle(const KwibbelRecording &recording, const PageTexts &texts)
{
    // Both forms name the sender, unlike displayTitle(). The result is plain text, to be escaped
    // by whoever places it, for HTML or for JSON.
    return recording.title.empty()
               ? PageTexts::fill(texts.sentYou, {recording.sender})
               : PageTexts::fill(texts.sentTitled, {recording.sender, recording.title});
}

std::string initials(std::string_view name)
{
    // The first character (all bytes of its UTF-8) of the first word and of the last.
    const auto firstCharacter = [](std::string_view word) {
        // Past the marks around a name ("<Liddell>", "(Bob)"); letters of other scripts stay.
        while (word.size() > 1 && std::uint8_t(word[0]) < 0x80 &&
               !std::isalnum(std::uint8_t(word[0])))
            word.remove_prefix(1);
        // Counts the continuation bytes, those of the form 10xxxxxx, that follow the first byte,
        // so a character is never cut in half. The loop above leaves at least one byte, so a word
        // of marks alone, such as "--", gives "-". The word must not be empty.
        std::size_t length = 1;
        while (length < word.size() && (std::uint8_t(word[length]) & 0xC0) == 0x80)
            ++length;
        std::string character(word.substr(0, length));
        // toupper() works on single bytes, so just one-byte characters are raised; a longer one
        // such as é stays as written.
        if (length == 1)
            character[0] = char(std::toupper(std::uint8_t(character[0])));
        return character;
    };
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < name.size()) {
        const auto begin = name.find_first_not_of(" \t", at);
        if (begin == std::string_view::npos)
            break;
        // For the last word the search finds nothing and returns npos, the largest value there is,
        // so the minimum gives the end of the name. Each word has at least one byte, as
        // firstCharacter() requires.
        const auto end = std::min(name.find_first_of(" \t", begin), name.size());
        words.push_back(name.substr(begin, end - begin));
        at = end;
    }
    if (words.empty())
        return "?";
    // "alice van Dam" gives "AD": the words between first and last do not count. A single word
    // gives one letter, since its last word is also its first.
    std::string letters = firstCharacter(words.front());
    if (words.size() > 1)
        letters += firstCharacter(words.back());
    return letters;
}

std::string manifest(const Context &context)
{
    std::string icons;
    for (const int size : kManifestIconSizes) {
        const std::string side = std::to_string(size);
        // The list being still empty marks the first entry, which gets no comma before it; JSON
        // allows none after the last.
        icons += std::string(icons.empty() ? "" : ",") + "{\"src\":\"/icon-" + side +
                 ".png\",\"sizes\":\"" + side + "x" + side + "\",\"type\":\"image/png\"}";
    }
    const std::string name = context.operatorName.empty()
                                 ? kSiteName
                                 : kSiteName + std::string(" · ") + context.operatorName;
    return "{\"name\":\"" + jsonEscape(name) + "\",\"short_name\":\"" + kSiteName +
           "\",\"start_url\":\"/\",\"display\":\"browser\",\"background_color\":\"#f4f6f8\","
           "\"theme_color\":\"#16324f\",\"icons\":[" +
           icons + "]}\n";
}

std::string recording(const Shown &shown, const Context &context)
{
    // Alone among the pages in passing preview metadata. The card gets no extra part, so nothing
    // on this page can change the recording.
    return page(context, sentTitle(shown.recording, context.texts), recordingCard(shown, context),
                previewMetadata(shown, context));
}

std::string expired(const KwibbelRecording &recording, const Context &context)
{
    const PageTexts &texts = context.texts;
    // Does not check the expiry itself; the caller chooses this page. It shows neither sender nor
    // title and passes no metadata, so the site's general description is used.
    return page(context, texts.expiredTitle,
                "<article class=\"card\">\n<h1>" + escape(texts.expiredTitle) + "</h1>\n<p>" +
                    filledMarkup(texts.expired, localTime(recording.expires, texts)) +
                    "</p>\n</article>\n");
}

std::string ownersRecording(const Shown &shown, const Context &context,
                            const std::string &csrfToken, const std::string &failure)
{
    const PageTexts &texts = context.texts;
    const std::string fields = recordingFields(shown.recording);
    // An empty token means that nobody is logged in, and is tested first so that no editing form
    // is built without one. Logged in, the owner of an expired recording can still retitle or
    // remove it, but gets no link to share and no choice of expiry. The failure is shown in the
    // login case alone.
    const std::string editor = csrfToken.empty() ? "<h2>" + escape(texts.logInToEdit) + "</h2>\n" +
                                                       loginForm(context, failure, fields)
                               : shown.recording.expiredAt(context.now)
                                   ? titleForm(shown.recording, texts, csrfToken, fields) +
                                         removal(shown.recording, texts, csrfToken)
                                   : shareRow(shown.recording, context) +
                                         titleForm(shown.recording, texts, csrfToken, fields) +
                                         expiryForm(shown.recording, texts, csrfToken, fields) +
                                         removal(shown.recording, texts, csrfToken);
    return page(context, sentTitle(shown.recording, texts), recordingCard(shown, context, editor));
}

std::string login(const Context &context, const std::string &failure, bool frontDoor)
{
    const PageTexts &texts = context.texts;
    // The login form gets no recording fields, so the login is not tied to a recording. The empty
    // metadata makes page() use the site's description, which is what a search engine finds when
    // frontDoor is set.
    return page(context, texts.logIn,
                "<article class=\"card\">\n<h1>" + escape(texts.logIn) + "</h1>\n" +
                    loginForm(context, failure, {}) + "</article>\n",
                {}, frontDoor);
}

std::string account(const Context &context, const std::string &shownName,
                    const std::vector<Shown> &recordings, const std::string &csrfToken)
{
    const PageTexts &texts = context.texts;
    const std::string heading = PageTexts::fill(texts.recordingsOf, {shownName});
    std::string body = "<header>\n<h1>" + escape(heading) +
                       "</h1>\n<form method=\"post\" action=\"/logout.aspx\">\n" +
                       hiddenField("csrf", csrfToken) + "<button type=\"submit\" class=\"quiet\">" +
                       escape(texts.logOut) + "</button>\n</form>\n</header>\n" +
                       "<section class=\"card\">\n<form method=\"post\" action=\"/name.aspx\">\n" +
                       hiddenField("csrf", csrfToken) + "<label>" + escape(texts.shownName) +
                       " <input name=\"name\" maxlength=\"80\" autocomplete=\"name\" value=\"" +
                       escape(shownName) + "\"></label>\n<button type=\"submit\">" +
                       escape(texts.saveName) + "</button>\n</form>\n</section>\n";
    if (recordings.empty())
        body += "<p>" + escape(texts.noRecordings) + "</p>\n";
    for (const Shown &shown : recordings) {
        const KwibbelRecording &recording = shown.recording;
        // Just the id, without the code that recordingFields() adds, since these forms belong to
        // the account's page and not to that of one recording.
        const std::string fields = hiddenField("id", std::to_string(recording.id));
        // Once expired, an entry loses its player, public link and expiry form, but keeps its
        // title form and removal, so that the owner can still tidy it up.
        const bool live = !recording.expiredAt(context.now);
        body += "<section class=\"card\">\n<h2>" + escape(displayTitle(recording, texts)) +
                "</h2>\n" + facts(recording, texts, false) + expiry(recording, context) +
                (live ? player(shown, texts, "none", true) + shareRow(recording, context)
                      : std::string()) +
                titleForm(recording, texts, csrfToken, fields) +
                (live ? expiryForm(recording, texts, csrfToken, fields) : std::string()) +
                removal(recording, texts, csrfToken) + "</section>\n";
    }
    return page(context, heading, body);
}

std::string notFound(const Context &context)
{
    const PageTexts &texts = context.texts;
    return page(context, texts.notFoundTitle,
                "<article class=\"card\">\n<h1>" + escape(texts.notFoundTitle) + "</h1>\n<p>" +
                    escape(texts.notFound) + "</p>\n</article>\n");
}

std::string oembed(const Shown &shown, const Context &context)
{
    const KwibbelRecording &recording = shown.recording;
    // Each field brings its own leading comma, so it can only follow another one; the object below
    // therefore opens with version and type written out. Values are escaped for JSON, not for
    // HTML.
    const auto field = [](const char *name, const std::string &value) {
        return std::string(",\"") + name + "\":\"" + jsonEscape(value) + "\"";
    };
    std::string json = "{\"version\":\"1.0\",\"type\":\"link\"" +
                       field("title", sentTitle(recording, context.texts)) +
                       field("author_name", recording.sender) + field("provider_name", kSiteName) +
                       field("provider_url", context.publicBase + "/") + ",\"cache_age\":3600";
    // Address, width and height of the thumbnail are added together or not at all, as oEmbed wants
    // them. The sizes are numbers and so go in without quotes, past the lambda.
    if (shown.waveform)
        json += field("thumbnail_url", context.publicBase + waveformAddress(recording)) +
                ",\"thumbnail_width\":" + std::to_string(Waveform::kWidth) +
                ",\"thumbnail_height\":" + std::to_string(Waveform::kHeight);
    return json + "}\n";
}

} // namespace KwibbelPages
