// Ctrl+V and Return to the application in front, under a private X server with a real X11
// application that fetches the clipboard as toolkits do: asynchronously, after the key. The
// Return must come after the pasted text, also when the application asks for it late, and must
// come all the same when it never asks.
#include "DesktopServices.h"
#include "FrontApplication.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gmock/gmock.h>

namespace {

struct PasteCase
{
    const char *name;
    QStringList options; // of the application in front
    QStringList expected;
};

class PasteOrder : public testing::TestWithParam<PasteCase>
{
};

const QString kLink = QStringLiteral("Listen:  http://127.0.0.1:1/rec.aspx?id=7&code=8");

TEST_P(PasteOrder, ReturnFollowsThePastedText)
{
    const PasteCase &c = GetParam();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FrontApplication front(c.options);
    ASSERT_TRUE(front.started()) << front.errors().toStdString();

    DesktopServices::setClipboardText(kLink);
    ASSERT_EQ(QGuiApplication::clipboard()->text(), kLink);
    ASSERT_TRUE(DesktopServices::pasteIntoFront(true));
    ASSERT_TRUE(front.waitForLines(c.expected.size()))
        << front.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(front.lines().join(QLatin1Char('|')).toStdString(),
              c.expected.join(QLatin1Char('|')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Applications, PasteOrder,
    testing::Values(PasteCase{"asks_at_once", {}, {QStringLiteral("paste ") + kLink, "key Return"}},
                    PasteCase{"asks_late",
                              {"--delay", "300"},
                              {QStringLiteral("paste ") + kLink, "key Return"}},
                    PasteCase{"never_asks", {"--no-fetch"}, {"key Return"}}),
    [](const testing::TestParamInfo<PasteCase> &instance) { return instance.param.name; });

} // namespace
