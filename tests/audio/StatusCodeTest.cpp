/*
 * Checks that StatusCode::format shows a 32-bit code as four quoted characters when all its bytes
 * are printable, and as a signed decimal number otherwise.
 */
#include "StatusCode.h"

#include <gmock/gmock.h>

TEST(StatusCodeTest, fourPrintableBytesAreQuotedElseDecimal)
{
    const struct
    {
        int32_t code;
        const char *text;
    } cases[] = {
        {0x7768743f, "'wht?'"}, // 'wht?'
        {0x666d7420, "'fmt '"}, // a space is printable
        {-1, "-1"},
        {2, "2"},
        {0x41424300, "1094861568"}, // a NUL byte
        {static_cast<int32_t>(0xff414243), "-12500413"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusCode::format(c.code), c.text) << c.code;
}
