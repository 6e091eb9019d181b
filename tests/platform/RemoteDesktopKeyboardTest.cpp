// The RemoteDesktop portal's keyboard, typing into the application in front.
//
// Gnome*: on a real GNOME Shell session (tests/support/with-gnome), with a GTK text field in
// front. GNOME's portal asks the user at every new session, and the test answers its consent
// dialog as the user would (answer-consent); GNOME's compositor drops a keysym its layout lacks
// and types the rest; what the program tells the portal is overheard on the bus (listen).
//
// StandIn*: against the stand-in portal (tests/support/desktop-standins), which answers each
// key a moment later and can answer one with an error, end the session or go away halfway.
#include "RemoteDesktopKeyboard.h"

#include "DesktopStandIns.h"
#include "DiesWithTest.h"
#include "FrontApplication.h"
#include "Log.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// What a link text holds: letters of both cases, digits, : / ? = & . - _ % ~ and spaces, twice
// the same letter in a row (a second press before the first key's release is dropped).
const QString kLink = QStringLiteral(
    "Please listen to my spoken Omvo-message by the following link:  "
    "http://127.0.0.1:24023/rc.aspx?id=2&code=AbC-9_x%7E~zz.Q&lang=EN_us&t=1700000042");
const QString kSecond =
    QStringLiteral("https://omvo.example:8443/Rec/~user_2/take-77.aspx?ID=99&Code=Zz%20Yy");
// GNOME's keymap (us) has a key of its own for the euro sign (KEY_EURO), typed with the keysym
// EuroSign, not with the Unicode one; it has none for an o with an umlaut or an n with a tilde.
const QString kEuro = QStringLiteral("Listen for 1 \u20ac: http://127.0.0.1:24023/rc.aspx?id=3");
const QString kUmlaut = QStringLiteral("H\u00f6r zu: http://127.0.0.1:24023/rc.aspx?id=4");
const QString kTilde = QStringLiteral("Escucha: http://127.0.0.1:24023/a\u00f1o.aspx?id=5");

constexpr int kReturn = 0xff0d;
constexpr int kConsentLimitMs = 60000;

// The keys of texts typed each with Return, as pressed and released.
std::vector<std::pair<int, int>> keysOf(const QStringList &texts)
{
    std::vector<std::pair<int, int>> keys;
    for (const QString &text : texts) {
        for (const char32_t character : text.toUcs4()) {
            const int keysym = int(RemoteDesktopKeyboard::keysymOf(character));
            keys.insert(keys.end(), {{keysym, 1}, {keysym, 0}});
        }
        keys.insert(keys.end(), {{kReturn, 1}, {kReturn, 0}});
    }
    return keys;
}

std::vector<std::pair<int, int>> keysIn(const QList<QJsonObject> &heard)
{
    std::vector<std::pair<int, int>> keys;
    for (const QJsonObject &key : heard)
        keys.emplace_back(key.value(QLatin1String("keysym")).toInt(),
                          key.value(QLatin1String("state")).toInt());
    return keys;
}

// What the keyboard said of a text, once it has. Waited for in an event loop that ends with
// the answer (QTest::qWaitFor would sleep between turns), so that keys go at the pace they go
// in the program.
class Answer
{
public:
    RemoteDesktopKeyboard::Typed callback()
    {
        return [state = mState](bool typed) {
            state->answers.push_back(typed);
            if (state->loop)
                state->loop->quit();
        };
    }
    bool waitFor(int limit)
    {
        if (mState->answers.empty()) {
            QEventLoop loop;
            mState->loop = &loop;
            QTimer::singleShot(limit, &loop, &QEventLoop::quit);
            loop.exec();
            mState->loop = nullptr;
        }
        return !mState->answers.empty();
    }
    // Every answer given, to see that there was one.
    const std::vector<bool> &all() const { return mState->answers; }

private:
    struct State
    {
        std::vector<bool> answers;
        QEventLoop *loop = nullptr;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

class RemoteDesktopKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Log::setSink([this](Log::Level level, const QString &line) {
            if (level >= Log::Level::Warning)
                mWarnings << line;
        });
    }
    void TearDown() override { Log::setSink({}); }

    // The portal has told whether it offers a keyboard.
    static bool waitUntilOffered(RemoteDesktopKeyboard &keyboard)
    {
        return QTest::qWaitFor([&] { return keyboard.offered(); }, 10000);
    }
    QString warnings() const { return mWarnings.join(QLatin1Char('\n')); }
    QStringList mWarnings;
};

struct Text
{
    QString text;
    bool arrives; // typed, and whole in the field; else refused and not a key sent
};

struct GnomeCase
{
    const char *name;
    QStringList consent; // the user's answer (answer-consent's options); none: nobody is asked
    std::vector<Text> texts;
    int starts; // sessions started: consent asked
};

void PrintTo(const GnomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class GnomeKeyboard : public RemoteDesktopKeyboardTest,
                      public testing::WithParamInterface<GnomeCase>
{
protected:
    void SetUp() override
    {
        RemoteDesktopKeyboardTest::SetUp();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("OMVO_GNOME_TOOLS")) << "not under with-gnome";
    }
    static QString tool(const QString &name)
    {
        return qEnvironmentVariable("OMVO_GNOME_TOOLS") + QLatin1Char('/') + name;
    }
};

// Each text is typed into a text field of its own, one after the other, by one keyboard.
TEST_P(GnomeKeyboard, typesWholeTextsOrNone)
{
    const GnomeCase &c = GetParam();
    // What the program tells GNOME's portal, overheard on the bus.
    DesktopStandIns listener({}, tool(QStringLiteral("listen")));
    ASSERT_TRUE(listener.started());
    QProcess user;
    if (!c.consent.isEmpty()) {
        dieWithTest(user);
        user.setProcessChannelMode(QProcess::ForwardedChannels);
        user.start(tool(QStringLiteral("answer-consent")), c.consent);
    }
    RemoteDesktopKeyboard keyboard;
    ASSERT_TRUE(waitUntilOffered(keyboard));

    QStringList arrived;
    for (const Text &text : c.texts) {
        FrontApplication field({QStringLiteral("gtk")}, FrontApplication::textField());
        ASSERT_TRUE(field.started());
        Answer answer;
        keyboard.type(text.text, true, answer.callback());
        ASSERT_TRUE(answer.waitFor(kConsentLimitMs)) << "no answer for " << text.text.toStdString();
        ASSERT_THAT(answer.all(), ElementsAre(text.arrives)) << text.text.toStdString() << "\n"
                                                             << warnings().toStdString();
        if (!text.arrives) {
            EXPECT_THAT(warnings().toStdString(), HasSubstr("link into the application"));
            continue;
        }
        arrived << text.text;
        // A key lost or out of order leaves the field short of its Return, or another text.
        EXPECT_TRUE(field.waitForLines(1, 10000)) << "no Return reached the field";
        EXPECT_THAT(field.lines(), ElementsAre(QStringLiteral("return ") + text.text));
    }

    const std::vector<std::pair<int, int>> expected = keysOf(arrived);
    EXPECT_TRUE(listener.waitForCount(QStringLiteral("key"), qsizetype(expected.size()), 5000));
    EXPECT_EQ(keysIn(listener.heard(QStringLiteral("key"))), expected)
        << "a key of a refused text was sent";
    const QList<QJsonObject> portal = listener.heard(QStringLiteral("portal"));
    EXPECT_EQ(std::count_if(portal.cbegin(), portal.cend(),
                            [](const QJsonObject &call) {
                                return call.value(QLatin1String("call")) == QLatin1String("Start");
                            }),
              c.starts);
    if (c.starts == 0) {
        EXPECT_THAT(portal, IsEmpty()) << "a session for a text that cannot be typed";
    }
}

// The last asks nobody: were a session started, its dialog would stay open.
INSTANTIATE_TEST_SUITE_P(
    Texts, GnomeKeyboard,
    testing::Values(GnomeCase{"allowedOnceForEveryText",
                              {QStringLiteral("60")},
                              {{kLink, true}, {kUmlaut, false}, {kSecond, true}, {kEuro, true}},
                              1},
                    GnomeCase{"refusedByTheUser",
                              {QStringLiteral("--cancel"), QStringLiteral("60")},
                              {{kLink, false}},
                              1},
                    GnomeCase{
                        "offTheLayoutBeforeAnyKey", {}, {{kUmlaut, false}, {kTilde, false}}, 0}),
    [](const testing::TestParamInfo<GnomeCase> &instance) { return instance.param.name; });

struct StandInCase
{
    const char *name;
    QStringList portal; // desktop-standins' options
    bool typed;
    int keysSent; // -1: all of them
};

void PrintTo(const StandInCase &c, std::ostream *os)
{
    *os << c.name;
}

class StandInKeyboard : public RemoteDesktopKeyboardTest,
                        public testing::WithParamInterface<StandInCase>
{
};

// A text is typed only when the portal has taken each key, in turn: when it answers a key with
// an error, ends the session or goes away halfway, nothing says it was typed, and no key follows.
TEST_P(StandInKeyboard, saysTypedOnlyWhenEveryKeyWasTaken)
{
    const StandInCase &c = GetParam();
    DesktopStandIns portal(QStringList{QStringLiteral("--portal")} + c.portal);
    ASSERT_TRUE(portal.started());
    RemoteDesktopKeyboard keyboard;
    ASSERT_TRUE(waitUntilOffered(keyboard));

    Answer answer;
    keyboard.type(kLink, true, answer.callback());
    ASSERT_TRUE(answer.waitFor(10000));
    EXPECT_THAT(answer.all(), ElementsAre(c.typed)) << warnings().toStdString();
    const std::vector<std::pair<int, int>> all = keysOf({kLink});
    const std::size_t sent = c.keysSent < 0 ? all.size() : std::size_t(c.keysSent);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::size_t(portal.heard(QStringLiteral("key")).size()) >= sent; }, 5000));
    EXPECT_EQ(keysIn(portal.heard(QStringLiteral("key"))),
              std::vector(all.begin(), all.begin() + qsizetype(sent)));
    for (const QJsonObject &key : portal.heard(QStringLiteral("key")))
        ASSERT_EQ(key.value(QLatin1String("unanswered")).toInt(), 0)
            << "a key sent before the one before it was answered";
    if (!c.typed) {
        EXPECT_THAT(warnings().toStdString(),
                    HasSubstr("Cannot type the link into the application in front"));
    }
    EXPECT_THAT(answer.all(), ElementsAre(c.typed)) << "answered once";
}

INSTANTIATE_TEST_SUITE_P(
    Portals, StandInKeyboard,
    testing::Values(
        StandInCase{"everyKeyTaken", {}, true, -1},
        StandInCase{"aKeyRefused", {QStringLiteral("--fail-key"), QStringLiteral("9")}, false, 9},
        StandInCase{"sessionClosedHalfway",
                    {QStringLiteral("--close-at-key"), QStringLiteral("9")},
                    false,
                    9},
        StandInCase{"portalGoneHalfway",
                    {QStringLiteral("--leave-at-key"), QStringLiteral("9")},
                    false,
                    9}),
    [](const testing::TestParamInfo<StandInCase> &instance) { return instance.param.name; });

} // namespace
