// The record id and code read out of a recording link, the upload's reply as the server sent
// it. A link built from the numbers it reads must read back the same.
#include "RecordingLink.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view link(reinterpret_cast<const char *>(data), size);
    std::int32_t id = 0, code = 0;
    if (!ExtractRecIDRecCodeFromLink(link, id, code))
        return 0;
    std::int32_t idAgain = 0, codeAgain = 0;
    if (!ExtractRecIDRecCodeFromLink(RecordingLink::link("h", id, code), idAgain, codeAgain) ||
        idAgain != id || codeAgain != code)
        std::abort();
    return 0;
}
