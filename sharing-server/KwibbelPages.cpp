#include "KwibbelPages.h"

#include "RecordingLink.h"

namespace {

std::string page(const std::string &title, const std::string &body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
           KwibbelPages::escape(title) + "</title></head>\n<body>\n" + body + "</body></html>\n";
}

std::string displayTitle(const KwibbelRecording &recording)
{
    return recording.title.empty() ? "Recording " + std::to_string(recording.id) : recording.title;
}

} // namespace

namespace KwibbelPages {

std::string escape(const std::string &text)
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

std::string audioAddress(const KwibbelRecording &recording)
{
    return RecordingLink::address(RecordingLink::kAudioPath, recording.id, recording.code);
}

std::string recording(const KwibbelRecording &recording)
{
    const std::string title = displayTitle(recording);
    return page(title, "<h1>" + escape(title) +
                           "</h1>\n<audio controls preload=\"metadata\" src=\"" +
                           escape(audioAddress(recording)) + "\"></audio>\n<p>" +
                           std::to_string(recording.duration) + " s</p>\n");
}

std::string login(const std::string &failure)
{
    std::string body = "<h1>Log in</h1>\n";
    if (!failure.empty())
        body += "<p>" + escape(failure) + "</p>\n";
    body += "<form method=\"post\" action=\"/login.aspx\">\n"
            "<label>User name <input name=\"name\" autocomplete=\"username\"></label>\n"
            "<label>Password <input name=\"password\" type=\"password\" "
            "autocomplete=\"current-password\"></label>\n"
            "<button type=\"submit\">Log in</button>\n</form>\n";
    return page("Log in", body);
}

std::string account(const std::string &name, const std::vector<KwibbelRecording> &recordings,
                    const std::string &csrfToken)
{
    std::string body = "<h1>Recordings of " + escape(name) + "</h1>\n";
    if (recordings.empty())
        body += "<p>No recordings yet.</p>\n";
    for (const KwibbelRecording &recording : recordings) {
        body += "<section>\n<h2>" + escape(displayTitle(recording)) +
                "</h2>\n<audio controls preload=\"none\" src=\"" + escape(audioAddress(recording)) +
                "\"></audio>\n<form method=\"post\" action=\"/title.aspx\">\n"
                "<input type=\"hidden\" name=\"id\" value=\"" +
                std::to_string(recording.id) +
                "\">\n<input type=\"hidden\" name=\"csrf\" value=\"" + escape(csrfToken) +
                "\">\n<input name=\"title\" value=\"" + escape(recording.title) +
                "\">\n<button type=\"submit\">Set title</button>\n</form>\n</section>\n";
    }
    return page("Recordings of " + name, body);
}

} // namespace KwibbelPages
