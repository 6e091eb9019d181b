// omvoctl's password setting while the keyring waits for its user: a real gnome-keyring whose
// login keyring the case locks, its unlock dialog answered when the case says so. The command
// line has no window: it waits for the keyring's answer, for a limited time.
#include "LockedKeyring.h"
#include "ProgramRun.h"
#include "Variant.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

using namespace std::chrono_literals;

QString cliProgram()
{
    return QStringLiteral(OMVO_TEST_BINARY_DIR "/bin/") + QLatin1String(Variant::kCliName);
}

// "prefs get Password", started; the test's event loop runs while it waits.
class PasswordQuery
{
public:
    PasswordQuery()
    {
        mProcess.start(cliProgram(), {QStringLiteral("prefs"), QStringLiteral("get"),
                                      QStringLiteral("Password")});
        mProcess.closeWriteChannel();
        mElapsed.start();
    }
    // Runs the event loop until the command has ended; false when it has not within limit.
    bool finished(int limit)
    {
        return QTest::qWaitFor([this] { return mProcess.state() == QProcess::NotRunning; }, limit);
    }
    int status() const { return mProcess.exitCode(); }
    QString out() { return QString::fromUtf8(mProcess.readAllStandardOutput()); }
    QString err() { return QString::fromUtf8(mProcess.readAllStandardError()); }
    qint64 elapsed() const { return mElapsed.elapsed(); }

private:
    QProcess mProcess;
    QElapsedTimer mElapsed;
};

TEST(KeyringPromptCommandTest, PrefsWaitForTheKeyringForALimitedTime)
{
    LockedKeyring keyring;
    ASSERT_TRUE(keyring.started());
    const ProgramRun set = runProgram(cliProgram(), {"prefs", "set", "Password", "-"}, "pw1\n");
    ASSERT_EQ(set.status, 0) << set.err.toStdString();
    ASSERT_TRUE(keyring.lock());

    // Answered while the command waits: it goes on with the answer.
    {
        PasswordQuery query;
        ASSERT_TRUE(keyring.waitForPrompt());
        keyring.unlock();
        ASSERT_TRUE(query.finished(20000));
        EXPECT_EQ(query.status(), 0) << query.err().toStdString();
        EXPECT_EQ(query.out().trimmed(), QStringLiteral("<in keyring>"));
    }

    // Never answered: the command says so after its limit of 25 s and ends.
    ASSERT_TRUE(keyring.lock());
    PasswordQuery query;
    ASSERT_TRUE(keyring.waitForPrompt(10000, 2));
    ASSERT_TRUE(query.finished(60000)) << "the command waits for the keyring for ever";
    EXPECT_GE(query.elapsed(), 24000);
    EXPECT_EQ(query.status(), 1);
    EXPECT_EQ(query.out().trimmed(), QStringLiteral("<no answer from the keyring>"));
    EXPECT_THAT(query.err().toStdString(),
                HasSubstr("the keyring did not answer within 25 s (is it asking for its own "
                          "password?)"));
}

} // namespace
