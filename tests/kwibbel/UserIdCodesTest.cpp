#include "UserIdCodes.h"

#include <gtest/gtest.h>

namespace {

struct UserIdCase
{
    const char *text;
    std::int32_t id; // the id the text is read as
};

// The user id text is the login's reply, unchanged: it is read as atoi reads it.
TEST(UserIdCodesTest, EncodeUserIdReadsTheTextAsAtoi)
{
    const UserIdCase cases[] = {
        {"12345", 12345},
        {"12345\r\n", 12345},
        {"  \t-42abc", -42},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // Beyond the C library's long the number is held at its limit, then cut to 32 bits.
        {"99999999999999999999", -1},
        {"-99999999999999999999", 0},
    };
    for (const UserIdCase &c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t c1 = 0, c2 = 0;
        const std::int32_t returned = EncodeUserId(c.text, c1, c2);
        const UserIdCodes::Codes expected = UserIdCodes::encode(c.id);
        EXPECT_EQ(c1, expected.c1);
        EXPECT_EQ(c2, expected.c2);
        EXPECT_EQ(returned, c1);
    }
}

TEST(UserIdCodesTest, CodesOfIdZeroAreTheAddends)
{
    std::int32_t c1 = 0, c2 = 0;
    EncodeUserId("no digits", c1, c2);
    EXPECT_EQ(c1, static_cast<std::int32_t>(UserIdCodes::kA1));
    EXPECT_EQ(c2, static_cast<std::int32_t>(UserIdCodes::kA2));
}

TEST(UserIdCodesTest, CodesWrapAroundAndDecodeBack)
{
    const std::int32_t ids[] = {0, 1, -1, 53093, 2147483647, -2147483647 - 1};
    for (const std::int32_t id : ids) {
        SCOPED_TRACE(id);
        const UserIdCodes::Codes codes = UserIdCodes::encode(id);
        EXPECT_EQ(UserIdCodes::decode(codes.c1, codes.c2), id);
        EXPECT_FALSE(UserIdCodes::decode(codes.c1, codes.c2 + 1));
    }
    // 53093 * 40503 + 1709 leaves 31 bits: the code is negative.
    EXPECT_LT(UserIdCodes::encode(53093).c1, 0);
}

} // namespace
