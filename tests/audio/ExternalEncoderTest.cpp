// The external encoder runs a stand-in program that records the arguments it received.
#include "Encoders.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gmock/gmock.h>

using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

// Each test gets its own instance, so the script, its args.txt and the collected log lines start
// afresh. The usual path is standIn(), configure(), externalEncodeFileToMP3(), then
// receivedArguments().
class ExternalEncoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Log::setSink([this](Log::Level, const QString &line) { logged.append(line); });
    }
    // The sink holds a pointer to this fixture, so it has to go before the fixture is destroyed,
    // or a later log line would write into freed memory.
    void TearDown() override { Log::setSink({}); }

    // A program that writes each argument into args.txt, one a line, and exits with status.
    QString standIn(int status)
    {
        // The shell's printf repeats its format until the arguments run out, which gives one line
        // for each. "$@" in quotes keeps an argument with spaces whole.
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                                   .arg(folder + "/args.txt")
                                   .arg(status);
        const QString path = TestEnvironment::writeFile(folder + "/encoder", script.toUtf8());
        // setPermissions replaces the whole set, so reading and writing are named again beside the
        // execute bit. The shell must be able to read the script to run it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList receivedArguments()
    {
        QStringList lines = QString::fromUtf8(TestEnvironment::readFile(folder + "/args.txt"))
                                .split(QLatin1Char('\n'));
        // The last argument's line ends in a newline too, so split() leaves an empty string at the
        // end that was no argument.
        lines.removeLast();
        return lines;
    }
    void configure(const QString &program, const QString &parameters)
    {
        OmvoPrefs::setString(program, OmvoPrefs::kPathToExecutable);
        OmvoPrefs::setString(parameters, OmvoPrefs::kAdditionalParameters);
    }

    QString folder = TestEnvironment::makeFolder(QStringLiteral("external"));
    QStringList logged;
};

} // namespace

TEST_F(ExternalEncoderTest, splitsParametersAndAppendsThePaths)
{
    // Only the space separates words, and a run of spaces counts as one. Tabs and newlines go at
    // the ends but stay inside a word, and quotes are ordinary characters: 'two words' arrives as
    // two arguments, each with its quote.
    const struct
    {
        const char *parameters;
        QStringList words;
    } cases[] = {
        {"-b  32 --quiet", {"-b", "32", "--quiet"}},
        {"", {}},
        {" \t\n ", {}},
        {"\n  -h \t", {"-h"}},
        {"a\tb c", {"a\tb", "c"}},
        {"'two words'", {"'two", "words'"}},
    };
    const QString program = standIn(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parameters);
        configure(program, QString::fromUtf8(c.parameters));
        const int result =
            externalEncodeFileToMP3(QStringLiteral("/in put.aiff"), QStringLiteral("out;.mp3"));
        EXPECT_EQ(result, 0);
        // The space and the semicolon in the paths would split or end a shell command; here each
        // path must arrive as one argument, after the parameters.
        const QStringList expected = c.words + QStringList{"/in put.aiff", "out;.mp3"};
        EXPECT_EQ(receivedArguments(), expected);
    }
    // The log spans all the cases, so its first line belongs to the first case and its last to the
    // final one.
    EXPECT_THAT(logged.first().toStdString(),
                HasSubstr("About to launch \"" + program.toStdString()));
    EXPECT_EQ(logged.last(), "externalEncodeFileToMP3 result 0");
}

TEST_F(ExternalEncoderTest, returnsTheExitStatus)
{
    configure(standIn(3), QString());
    EXPECT_EQ(externalEncodeFileToMP3(QStringLiteral("in.aiff"), QStringLiteral("out.mp3")), 3);
    EXPECT_EQ(logged.last(), "externalEncodeFileToMP3 result 3");
}

TEST_F(ExternalEncoderTest, programThatCannotStartGivesMinusOne)
{
    const QString notExecutable = TestEnvironment::writeFile(folder + "/plain", "#!/bin/sh\n");
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    // Three ways to fail at the start: no path at all, a path without a file, and a file without
    // the execute bit.
    for (const QString &program : {QString(), folder + "/missing", notExecutable}) {
        SCOPED_TRACE(program.toStdString());
        // The size and positions checked below count from the first line of this one run.
        logged.clear();
        configure(program, QStringLiteral("-x"));
        EXPECT_EQ(externalEncodeFileToMP3(QStringLiteral("in.aiff"), QStringLiteral("out.mp3")),
                  -1);
        ASSERT_EQ(logged.size(), 3);
        EXPECT_TRUE(logged.at(1).startsWith("Exception \"")) << logged.at(1).toStdString();
        EXPECT_EQ(logged.at(2), "externalEncodeFileToMP3 result -1");
    }
}
