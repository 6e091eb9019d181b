#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The recording link: the reply of a finished upload, stored with the recording and given to
// the user. It names the record by "id=<record id>" and, later, "&code=<record code>", the code
// running to the end of the link; together they address the recording in the requests about it.
namespace RecordingLink {

// The recording's public page, the path of the link itself.
inline constexpr std::string_view kPagePath = "/rec.aspx";
// The recording's audio file.
inline constexpr std::string_view kAudioPath = "/audio.aspx";

// <path>?id=<id>&code=<code>: where the record is found under path on the server.
std::string address(std::string_view path, std::int64_t id, std::int32_t code);

// http://<host>/rec.aspx?id=<id>&code=<code>: the link an upload replies with.
std::string link(std::string_view host, std::int64_t id, std::int32_t code);

} // namespace RecordingLink

// Reads the record id and record code out of a link: the first "id=" (letter case ignored, also
// inside a longer name such as "guid="), then the first "&code=" after it. Each number is read
// as strtol reads decimal text (leading white space, a sign, the digits up to the first other
// character; 0 without digits). False when either marker is missing, or when a number does not
// fit 32 bits: cut down, it would name another record.
bool ExtractRecIDRecCodeFromLink(std::string_view link, std::int32_t &recId, std::int32_t &recCode);
