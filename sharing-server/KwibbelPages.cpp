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

std::string loginForm(const std::string &failure, const std::string &fields)
{
    std::string form;
    if (!failure.empty())
        form += "<p>" + KwibbelPages::escape(failure) + "</p>\n";
    form += "<form method=\"post\" action=\"/login.aspx\">\n" + fields +
            "<label>User name <input name=\"name\" autocomplete=\"username\"></label>\n"
            "<label>Password <input name=\"password\" type=\"password\" "
            "autocomplete=\"current-password\"></label>\n"
            "<button type=\"submit\">Log in</button>\n</form>\n";
    return form;
}

std::string titleForm(const KwibbelRecording &recording, const std::string &csrfToken,
                      const std::string &fields)
{
    return "<form method=\"post\" action=\"/title.aspx\">\n" + fields +
           hiddenField("csrf", csrfToken) + "<input name=\"title\" value=\"" +
           KwibbelPages::escape(recording.title) +
           "\">\n<button type=\"submit\">Set title</button>\n</form>\n";
}

std::string player(const KwibbelRecording &recording, const char *preload)
{
    return std::string("<audio controls preload=\"") + preload + "\" src=\"" +
           KwibbelPages::escape(KwibbelPages::audioAddress(recording)) + "\"></audio>\n";
}

// A recording's title, its player and its length.
std::string recordingHead(const KwibbelRecording &recording)
{
    return "<h1>" + KwibbelPages::escape(displayTitle(recording)) + "</h1>\n" +
           player(recording, "metadata") + "<p>" + std::to_string(recording.duration) + " s</p>\n";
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
    return page(displayTitle(recording), recordingHead(recording));
}

std::string ownersRecording(const KwibbelRecording &recording, const std::string &csrfToken,
                            const std::string &failure)
{
    std::string body = recordingHead(recording);
    if (csrfToken.empty())
        body += "<h2>Log in to change the title</h2>\n" +
                loginForm(failure, recordingFields(recording));
    else
        body += titleForm(recording, csrfToken, recordingFields(recording));
    return page(displayTitle(recording), body);
}

std::string login(const std::string &failure)
{
    return page("Log in", "<h1>Log in</h1>\n" + loginForm(failure, {}));
}

std::string account(const std::string &name, const std::vector<KwibbelRecording> &recordings,
                    const std::string &csrfToken)
{
    std::string body = "<h1>Recordings of " + escape(name) + "</h1>\n";
    if (recordings.empty())
        body += "<p>No recordings yet.</p>\n";
    for (const KwibbelRecording &recording : recordings) {
        body += "<section>\n<h2>" + escape(displayTitle(recording)) + "</h2>\n" +
                player(recording, "none") +
                titleForm(recording, csrfToken, hiddenField("id", std::to_string(recording.id))) +
                "</section>\n";
    }
    return page("Recordings of " + name, body);
}

} // namespace KwibbelPages
