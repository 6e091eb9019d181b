#include "RecordingLink.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

namespace {

struct LinkCase
{
    const char *link;
    // The record id and code read, or none when the link names no record.
    std::optional<std::pair<std::int32_t, std::int32_t>> read;
};

TEST(RecordingLinkTest, ExtractReadsTheRecordIdAndCode)
{
    using Read = std::pair<std::int32_t, std::int32_t>;
    const LinkCase cases[] = {
        {"http://h/rec.aspx?id=12&code=345", Read{12, 345}},
        {"http://h/rec.aspx?ID=12&CODE=345", Read{12, 345}},
        {"http://h/rec.aspx?Id=12&cOdE=345", Read{12, 345}},
        {"id=12&code=345", Read{12, 345}},
        // The reply is stored unchanged, line end included; the number stops before it.
        {"http://h/rec.aspx?id=12&code=345\r\n", Read{12, 345}},
        // The first "id=" wins, also inside a longer name.
        {"http://h/rec.aspx?guid=7&id=12&code=345", Read{7, 345}},
        {"http://h/rec.aspx?id=1&id=2&code=3", Read{1, 3}},
        // Then the first "&code=" after it; whatever lies between is not read.
        {"http://h/rec.aspx?id=12&x=9&code=345&code=6", Read{12, 345}},
        {"http://h/rec.aspx?id=12junk&code=345junk", Read{12, 345}},
        // strtol's reading: white space, a sign; no digits read as 0.
        {"id= 12&code=\t+345", Read{12, 345}},
        {"id=-12&code=-345", Read{-12, -345}},
        {"id=&code=", Read{0, 0}},
        {"id=x&code=y", Read{0, 0}},
        {"id=2147483647&code=-2147483648",
         Read{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}},
        // Missing markers.
        {"", std::nullopt},
        {"http://h/rec.aspx?id=12", std::nullopt},
        {"http://h/rec.aspx?id=12&kode=345", std::nullopt},
        {"http://h/rec.aspx?id=12code=345", std::nullopt},
        {"http://h/rec.aspx?code=345&id=12", std::nullopt},
        {"http://h/rec.aspx?i d=12&code=345", std::nullopt},
        // A number beyond 32 bits would name another record once cut down.
        {"id=2147483648&code=1", std::nullopt},
        {"id=1&code=-2147483649", std::nullopt},
        {"id=99999999999999999999999&code=1", std::nullopt},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.link);
        std::int32_t id = -7, code = -7;
        const bool found = ExtractRecIDRecCodeFromLink(c.link, id, code);
        ASSERT_EQ(found, c.read.has_value());
        if (found)
            EXPECT_EQ(std::pair(id, code), *c.read);
        else
            EXPECT_EQ(std::pair(id, code), std::pair(-7, -7)) << "out values stay as they were";
    }
}

TEST(RecordingLinkTest, BuiltLinksReadBack)
{
    EXPECT_EQ(RecordingLink::link("127.0.0.1:8080", 12, 345),
              "http://127.0.0.1:8080/rec.aspx?id=12&code=345");
    EXPECT_EQ(RecordingLink::address(RecordingLink::kAudioPath, 12, -345),
              "/audio.aspx?id=12&code=-345");
    const std::pair<std::int32_t, std::int32_t> records[] = {
        {0, 0},
        {1, -1},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto &[id, code] : records) {
        std::int32_t readId = 0, readCode = 0;
        ASSERT_TRUE(
            ExtractRecIDRecCodeFromLink(RecordingLink::link("h", id, code), readId, readCode));
        EXPECT_EQ(readId, id);
        EXPECT_EQ(readCode, code);
    }
}

} // namespace
