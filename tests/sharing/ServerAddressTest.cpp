/*
 * Runs two tables of literal texts through the functions that judge and build server addresses.
 * The first gives host settings to the validity check and passes the accepted ones on to the
 * address builder; the second holds whole texts that either are one web address or are not. A new
 * rule is covered by adding a row.
 */
#include "ServerAddress.h"

#include <gtest/gtest.h>

namespace {

struct HostCase
{
    const char *host;
    bool valid;
    const char *address; // of "/x" when valid
};

class ServerAddressTest : public testing::TestWithParam<HostCase>
{
};

TEST_P(ServerAddressTest, HostGivesTheSchemeAndIsCheckedForAPathOrSpace)
{
    const HostCase &c = GetParam();
    EXPECT_EQ(ServerAddress::isValidHost(QLatin1String(c.host)), c.valid);
    // The refused hosts stop at the validity check, so their empty address is not compared with
    // anything.
    if (c.valid) {
        EXPECT_EQ(ServerAddress::make(QLatin1String(c.host), QStringLiteral("/x")),
                  QLatin1String(c.address));
    }
}

// A bare host gets http, while a host with a scheme keeps it, written in small letters even when
// typed in capitals. A port is fine, but one of six digits is refused.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ServerAddressTest,
    testing::Values(HostCase{"www.kwibbel.com", true, "http://www.kwibbel.com/x"},
                    HostCase{"127.0.0.1:8080", true, "http://127.0.0.1:8080/x"},
                    HostCase{"https://kwibbel.example:8443", true,
                             "https://kwibbel.example:8443/x"},
                    HostCase{"HTTPS://kwibbel.example", true, "https://kwibbel.example/x"},
                    HostCase{"http://kwibbel.example", true, "http://kwibbel.example/x"},
                    HostCase{"[::1]:8080", true, "http://[::1]:8080/x"}, HostCase{"", false, ""},
                    HostCase{"bad host", false, ""}, HostCase{"host/path", false, ""},
                    HostCase{"host:80/x", false, ""}, HostCase{"user@host", false, ""},
                    HostCase{"host?a=b", false, ""}, HostCase{"ftp://host", false, ""},
                    HostCase{"host:123456", false, ""}));

// What a server hands out as a link is pasted, followed by Return, and opened: one web address
// and nothing else.
TEST(ServerAddress, WebAddressIsOneHttpOrHttpsAddress)
{
    // A space, tab or line end refuses the whole text, even as its last character, and so does an
    // address whose host is empty.
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {
        {"http://h/rec.aspx?id=7&code=8", true},
        {"https://kwibbel.example:8443/rec.aspx?id=7&code=8", true},
        {"HTTP://h/x", true},
        {"", false},
        {"rec.aspx?id=7", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://h/x", false},
        {"http:///x", false},
        {"http://h/x\nrm -rf ~", false},
        {"http://h/x\r", false},
        {"http://h/a b", false},
        {"http://h/x\t", false},
        {"<a href=\"http://h/x\">link</a>", false},
        {"Error: Quota exceeded.", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerAddress::isWebAddress(QString::fromUtf8(c.text)), c.accepted) << c.text;
}

} // namespace
