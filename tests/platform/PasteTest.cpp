// Ctrl+V and Return to the application in front, under a private X server: an X11 application
// that fetches the clipboard asynchronously, after the key, and real toolkits' text fields, each
// fetching it its own way (GTK asks twice, Tk handles keys while it waits for the text and
// leaves the answer in place). The Return must come after the pasted text, also when the
// application asks for it late, without waiting for the paste to give up on it; and must come
// all the same when it never asks.
#include "DesktopServices.h"
#include "FrontApplication.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <gmock/gmock.h>

#include <ostream>

namespace {

// How long the paste waits for the application to fetch the text before it sends Return all the
// same: a Return that comes sooner was not sent for that.
constexpr qint64 kGiveUpMs = 1000;

struct PasteCase
{
    const char *name;
    QStringList options; // of the application in front
    QStringList expected;
    QString program = FrontApplication::pasteTarget();
    bool fetches = true;
};

void PrintTo(const PasteCase &c, std::ostream *os)
{
    *os << c.name;
}

class PasteOrder : public testing::TestWithParam<PasteCase>
{
};

const QString kLink = QStringLiteral("Listen:  http://127.0.0.1:1/rec.aspx?id=7&code=8");

TEST_P(PasteOrder, ReturnFollowsThePastedText)
{
    const PasteCase &c = GetParam();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FrontApplication front(c.options, c.program);
    ASSERT_TRUE(front.started()) << front.errors().toStdString();

    DesktopServices::setClipboardText(kLink);
    ASSERT_EQ(QGuiApplication::clipboard()->text(), kLink);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(DesktopServices::pasteIntoFront(true));
    ASSERT_TRUE(front.waitForLines(c.expected.size()))
        << front.lines().join(QLatin1Char('|')).toStdString();
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(front.lines().join(QLatin1Char('|')).toStdString(),
              c.expected.join(QLatin1Char('|')).toStdString());
    if (c.fetches) {
        EXPECT_LT(elapsed, kGiveUpMs) << "the Return waited for the paste to give up";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Applications, PasteOrder,
    testing::Values(
        PasteCase{"asks_at_once", {}, {QStringLiteral("paste ") + kLink, "key Return"}},
        PasteCase{
            "asks_late", {"--delay", "300"}, {QStringLiteral("paste ") + kLink, "key Return"}},
        PasteCase{
            "never_asks", {"--no-fetch"}, {"key Return"}, FrontApplication::pasteTarget(), false},
        PasteCase{"gtk_entry",
                  {"gtk"},
                  {QStringLiteral("return ") + kLink},
                  FrontApplication::textField()},
        PasteCase{
            "tk_text", {"tk"}, {QStringLiteral("return ") + kLink}, FrontApplication::textField()}),
    [](const testing::TestParamInfo<PasteCase> &instance) { return instance.param.name; });

} // namespace
