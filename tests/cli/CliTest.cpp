/*
 * Drives the built command-line program as a separate process and checks what a user or script
 * sees: exit status, standard output and standard error. A test prepares files in the recordings
 * folder or settings through earlier runs, calls cli(), and compares the ProgramRun it gets back.
 * Runs share nothing but the disk, so a setting made by one run reaches the next through the
 * settings file. The fixture removes that file and makes the folder before each test, so the tests
 * do not depend on their order.
 */
#include "AudioTestFiles.h"
#include "OmvoPrefs.h"
#include "ProgramRun.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// The companion of this test's variant as a user runs it, with this test's private home and
// settings.
ProgramRun cli(const QStringList &args, const QByteArray &input = QByteArray())
{
    // OMVO_TEST_BINARY_DIR has to be a string literal, because it is joined to "/bin/" at compile
    // time.
    const QString program =
        QStringLiteral(OMVO_TEST_BINARY_DIR "/bin/") + QLatin1String(Variant::kCliName);
    return runProgram(program, args, input);
}

class CliTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The file itself is removed, not just its entries, since some tests assert that it still
        // does not exist after their commands. On a first run there is nothing to remove, and the
        // failed removal is ignored.
        QFile::remove(OmvoPrefs::prefs().fileName());
        mFolder = TestEnvironment::makeFolder(QStringLiteral("home/Desktop"));
    }

    // The same folder that a fresh account lists as RecordedFilesLocation, so files written here
    // are the ones "recordings" and "name" see without any setting.
    QString mFolder;
};

TEST_F(CliTest, PrefsListOnAFreshAccountPrintsEveryDefault)
{
    const ProgramRun run = cli({QStringLiteral("prefs"), QStringLiteral("list")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per setting, key and value parted by a tab. A new setting in the listing changes
    // this count.
    ASSERT_EQ(lines.size(), 22) << run.out.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("RecordedFilesLocation\t") + mFolder);
    EXPECT_TRUE(lines.contains(QStringLiteral("ButtonBMode\t2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("File name prefix\tvm")));
    // A password that was never set shows a placeholder instead of an empty field.
    EXPECT_TRUE(lines.contains(QStringLiteral("Password\t<not set>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Last time checked update\t0001-01-01T00:00:00Z")));
    EXPECT_FALSE(QFile::exists(OmvoPrefs::prefs().fileName())) << "listing writes nothing";
}

// Set and get are two processes, so each value has to survive being stored and read back as its
// own kind: a number, a text and a date. The prefix carries a comma, quotes, spaces and an equals
// sign, which a text settings file could take for syntax.
TEST_F(CliTest, SetThenGetByTheKeysKind)
{
    struct Case
    {
        QString key, value;
    };
    const Case cases[] = {
        {QStringLiteral("ButtonAMode"), QStringLiteral("3")},
        {QStringLiteral("File name prefix"), QStringLiteral("memo, \"a\" =b")},
        {QStringLiteral("Last time checked update"), QStringLiteral("2026-12-01T08:30:00Z")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const ProgramRun set =
            cli({QStringLiteral("prefs"), QStringLiteral("set"), c.key, c.value});
        ASSERT_EQ(set.status, 0) << set.err.toStdString();
        const ProgramRun get = cli({QStringLiteral("prefs"), QStringLiteral("get"), c.key});
        EXPECT_EQ(get.status, 0);
        EXPECT_EQ(get.out, c.value + QLatin1Char('\n'));
    }
}

// Covers unknown keys, a word where a number is due, two keys that "set" refuses (the list of
// recordings and the password), a missing subcommand, an unknown option, a file that does not
// exist and an unknown command. All keep one contract: status 1, nothing on standard output, one
// line that starts with the program's name.
TEST_F(CliTest, BadRequestsFailWithOneLineOnStandardError)
{
    const QStringList cases[] = {
        {QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("Nope")},
        {QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("Nope"),
         QStringLiteral("1")},
        {QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("ButtonAMode"),
         QStringLiteral("three")},
        {QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("List of recordings"),
         QStringLiteral("x")},
        {QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("Password"),
         QStringLiteral("on-the-command-line")},
        {QStringLiteral("prefs")},
        {QStringLiteral("recordings"), QStringLiteral("--xml")},
        {QStringLiteral("catalogue"), QStringLiteral("/nonexistent/catalogue.plist")},
        {QStringLiteral("frobnicate")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = cli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QLatin1String(Variant::kCliName) + QStringLiteral(": ")));
    }
    // Checked once after the loop, as a write by any of the refused "set" calls would have left
    // the file behind.
    EXPECT_FALSE(QFile::exists(OmvoPrefs::prefs().fileName())) << "nothing was written";
}

// A command that fails exits with 1 and ends with one line of its own that names the file (or
// address) and says why in words, after whatever the engine itself printed.
TEST_F(CliTest, FailuresNameTheFileAndTheReasonAndExitWithOne)
{
    const QString capture = mFolder + QStringLiteral("/take.aiff");
    // A real audio file, so the cases that use it fail for a reason other than their input: the
    // output folder or the encoder program.
    AudioTestFiles::writeCaptureFile(capture, AudioTestFiles::sine(11025, 11025, 440, 8000), 11025);
    const QString notAudio = TestEnvironment::writeFile(mFolder + "/notes.aiff", "not audio\n");
    const QString missing = mFolder + QStringLiteral("/missing/take.aiff");
    const QString out = mFolder + QStringLiteral("/out.mp3");
    // Listening lets the system pick a free port, and closing leaves it with no listener, so a
    // connection there is refused. The port has to be read before close(), after which
    // serverPort() gives 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();

    struct Case
    {
        QStringList args;
        // Parts that must all occur in the last line. Whole lines are not compared, so the wording
        // around these parts is free to differ.
        QStringList lastLineHas;
    };
    const Case cases[] = {
        {{"encode", "mp3", missing, out},
         {"cannot encode " + missing + " into " + out, "No such file"}},
        {{"encode", "wav", notAudio, out}, {"cannot encode " + notAudio, "Format not recognised"}},
        // -81 once was exit status 175.
        {{"encode", "mp3-hq", capture, mFolder + "/missing/out.mp3"},
         {"cannot encode " + capture, "/missing/out.mp3: the output file cannot be opened"}},
        {{"encode", "external", capture, out}, {"cannot encode " + capture, "encoder program"}},
        {{"duration", missing}, {"cannot read " + missing, "No such file"}},
        {{"http", "get", refused}, {refused, "connect"}},
        {{"http", "download", refused, out}, {"cannot download " + refused + " into " + out}},
        {{}, {"--help"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = cli(c.args);
        EXPECT_EQ(run.status, 1);
        // Has to stop the test on empty output, because chopped(1) below needs at least one
        // character.
        ASSERT_TRUE(run.err.endsWith(QLatin1Char('\n'))) << run.err.toStdString();
        // Drops the final newline, then takes what follows the last one left: "a\nb\n" becomes
        // "a\nb" and gives "b". Without the chop the last section would be empty.
        const QString last = run.err.chopped(1).section(QLatin1Char('\n'), -1);
        for (const QString &part : c.lastLineHas)
            EXPECT_TRUE(last.contains(part)) << last.toStdString();
    }
}

// Help that was asked for is a success and goes to standard output, unlike the failing run without
// arguments above, which only points to --help.
TEST_F(CliTest, EveryCommandHasHelp)
{
    for (const char *command : {"prefs", "recordings", "name", "catalogue"}) {
        const ProgramRun run = cli({QLatin1String(command), QStringLiteral("--help")});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("usage: "))) << command;
    }
    EXPECT_EQ(cli({QStringLiteral("--help")}).status, 0);
}

// The search goes into subfolders and takes mp3 and wav files; the aiff file must not be listed.
TEST_F(CliTest, RecordingsListsTheAudioFilesOfTheRecordingsFolder)
{
    const QString mp3 = TestEnvironment::writeFile(mFolder + QStringLiteral("/a.mp3"), "12345");
    const QString wav = TestEnvironment::writeFile(mFolder + QStringLiteral("/sub/b.wav"), "12");
    TestEnvironment::writeFile(mFolder + QStringLiteral("/c.aiff"), "1");

    const ProgramRun text = cli({QStringLiteral("recordings")});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The order of the listing is not part of the test. The path is the first field, so sorting
    // whole lines puts a.mp3 ahead of sub/b.wav.
    lines.sort();
    ASSERT_EQ(lines.size(), 2);
    const QStringList fields = lines.first().split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields.at(0), mp3);
    // The date depends on when the test runs, so only its form is checked. The next field is the
    // size in bytes, 5 for "12345", and the last two show "-" for no value.
    EXPECT_TRUE(QDateTime::fromString(fields.at(1), QStringLiteral("dd.MM.yyyy HH:mm")).isValid());
    EXPECT_EQ(fields.at(2), QStringLiteral("5"));
    EXPECT_EQ(fields.mid(3), (QStringList{QStringLiteral("-"), QStringLiteral("-")}));

    const ProgramRun json = cli({QStringLiteral("recordings"), QStringLiteral("--json")});
    ASSERT_EQ(json.status, 0);
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // Output that is not valid JSON also ends here, since it parses to a null document whose array
    // is empty.
    ASSERT_EQ(rows.size(), 2);
    QStringList paths;
    for (const QJsonValue &row : rows) {
        paths.append(row[QStringLiteral("path")].toString());
        // What the text form shows as "-" is null in JSON, not a string.
        EXPECT_TRUE(row[QStringLiteral("link")].isNull());
        EXPECT_TRUE(row[QStringLiteral("date")].isString());
    }
    paths.sort();
    EXPECT_EQ(paths, (QStringList{mp3, wav}));
}

TEST_F(CliTest, NameGivesThePathOfTheNextTake)
{
    // Takes number 0, so the next free name is vm1.mp3. The prefix and the extension come from the
    // defaults; only the name format is set, to the numbered one.
    TestEnvironment::writeFile(mFolder + QStringLiteral("/vm0.mp3"), "x");
    ASSERT_EQ(cli({"prefs", "set", "File name format", "1"}).status, 0);
    const ProgramRun run = cli({QStringLiteral("name")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, mFolder + QStringLiteral("/vm1.mp3\n"));
}

TEST_F(CliTest, CatalogueListsTheShippedRows)
{
    const ProgramRun run = cli({QStringLiteral("catalogue")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QStringList product = lines.at(1).split(QLatin1Char('\t'));
    ASSERT_EQ(product.size(), 7);
    EXPECT_EQ(product.at(0), QLatin1String(Variant::kDeviceLabel));
    EXPECT_EQ(product.mid(3, 2), (QStringList{QStringLiteral("114"), QStringLiteral("115")}));
}

TEST_F(CliTest, CatalogueWithANulByteInANameListsEveryRow)
{
    // The zero byte is added as a QByteArray of its own, because a literal holding it would end
    // there when converted from a C string.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<array><dict><key>name</key><string>Mi" +
                           QByteArray(1, '\0') +
                           "c</string><key>vendorID</key><integer>1</integer></dict>"
                           "<dict><key>name</key><string>Mic</string></dict></array></plist>\n";
    const QString path = TestEnvironment::writeFile(mFolder + QStringLiteral("/nul.plist"), xml);
    const ProgramRun run = cli({QStringLiteral("catalogue"), path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    // The row whose name holds the zero byte keeps its place and its vendor id, 1 shown as 0x0001,
    // with "-" for the name. The row after it must be listed too, so reading has to go on past
    // that byte.
    EXPECT_EQ(lines.at(1), QStringLiteral("-\t0x0001\t0x0000\t0\t0\t-\tno"));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("Mic\t0x0000\t")));
}

} // namespace
