// Ctrl+V and Return to the application in front, under a private X server with a real X11
// application that fetches the clipboard as toolkits do: asynchronously, after the key. The
// Return must come after the pasted text, also when the application asks for it late, and must
// come all the same when it never asks.
#include "DesktopServices.h"
#include "DiesWithTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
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
protected:
    // What the application in front says, a line each, until it has said `count` lines.
    bool waitForLines(qsizetype count)
    {
        return QTest::qWaitFor(
            [&] {
                while (mTarget.canReadLine())
                    mLines << QString::fromUtf8(mTarget.readLine()).chopped(1);
                return mLines.size() >= count;
            },
            10000);
    }

    QProcess mTarget;
    QStringList mLines;
};

const QString kLink = QStringLiteral("Listen:  http://127.0.0.1:1/rec.aspx?id=7&code=8");

TEST_P(PasteOrder, ReturnFollowsThePastedText)
{
    const PasteCase &c = GetParam();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    dieWithTest(mTarget);
    mTarget.start(QStringLiteral(PASTE_TARGET_PROGRAM), c.options);
    ASSERT_TRUE(waitForLines(1)) << mTarget.readAllStandardError().toStdString();
    ASSERT_EQ(mLines.takeFirst(), QStringLiteral("ready"));

    DesktopServices::setClipboardText(kLink);
    ASSERT_EQ(QGuiApplication::clipboard()->text(), kLink);
    ASSERT_TRUE(DesktopServices::pasteIntoFront(true));
    ASSERT_TRUE(waitForLines(c.expected.size())) << mLines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(mLines.join(QLatin1Char('|')).toStdString(),
              c.expected.join(QLatin1Char('|')).toStdString());

    mTarget.closeWriteChannel();
    EXPECT_TRUE(mTarget.waitForFinished(10000));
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
