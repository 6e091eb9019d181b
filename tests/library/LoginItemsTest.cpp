/*
 * Checks how a program is added to and removed from the autostart folder, where each entry is a
 * .desktop file. LoginItems decides what changes, and AutostartFolder reads and writes the files.
 * Most tests seed a folder of their own, call setAutoLaunch() and read the folder back; one works
 * on a list in memory, and the last two on the user's folder and on Exec parsing alone.
 */
#include "LoginItems.h"
#include "AutostartFolder.h"
#include "OmvoPrefs.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// kSelf and kCopy share a file name but not a folder, and kOther differs in both. The tests rest
// on this: membership goes by the whole path, removal by the file name.
const QString kSelf = QStringLiteral("/opt/omvo/bin/OmvoMonitor");
const QString kCopy = QStringLiteral("/home/u/old/OmvoMonitor");
const QString kOther = QStringLiteral("/usr/bin/other-app");

class LoginItemsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Replaces the folder with an empty path that the member starts with, so nothing may use
        // mFolder before this.
        mFolder = AutostartFolder(TestEnvironment::makeFolder(QStringLiteral("autostart")));
    }

    LoginItems self(const QString &path = kSelf) const { return LoginItems(path, mFolder); }

    // One .desktop file per program, named so that file-name order is the given order.
    void seed(const QStringList &programs)
    {
        // The index leads the file name, which keeps the order for up to ten programs; "10-" would
        // sort before "2-". Exec is written without quotes, so seeded paths must hold no spaces.
        for (qsizetype i = 0; i < programs.size(); ++i) {
            TestEnvironment::writeFile(
                QStringLiteral("%1/%2-entry.desktop").arg(mFolder.folder()).arg(i),
                QStringLiteral("[Desktop Entry]\nType=Application\nExec=%1 --flag\n")
                    .arg(programs.at(i))
                    .toUtf8());
        }
    }

    QStringList programs() const
    {
        QStringList out;
        for (const LoginItem &item : mFolder.read())
            out.append(item.path);
        return out;
    }

    QStringList fileNames() const
    {
        return QDir(mFolder.folder()).entryList(QDir::Files, QDir::Name);
    }

    AutostartFolder mFolder{QString()};
};

struct AutoLaunchCase
{
    const char *what;
    QStringList before;
    bool flag;
    QStringList after;
    bool untouched; // no file is written or removed
};

TEST_F(LoginItemsTest, SetAutoLaunchFollowsTheListModel)
{
    // Asked out with only kCopy present, nothing happens, since kSelf's exact path is not in the
    // list. Once kSelf is there as well, removal takes both, as it goes by file name. Asking in
    // replaces kCopy in the same way.
    const AutoLaunchCase cases[] = {
        {"already in, asked in", {kOther, kSelf}, true, {kOther, kSelf}, true},
        {"already out, asked out", {kOther}, false, {kOther}, true},
        {"empty folder, asked in", {}, true, {kSelf}, false},
        {"a same-named copy elsewhere is replaced", {kCopy, kOther}, true, {kOther, kSelf}, false},
        {"a same-named copy elsewhere does not count as in", {kCopy}, false, {kCopy}, true},
        {"asked out removes every same-named entry and keeps the others",
         {kCopy, kOther, kSelf},
         false,
         {kOther},
         false},
    };
    for (const AutoLaunchCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Run again for each case, because the expected lists hold only if the case starts without
        // the entries of the one before.
        SetUp();
        seed(c.before);
        const QStringList filesBefore = fileNames();
        self().setAutoLaunch(c.flag);
        QStringList after = programs();
        // Compared as sets, since the place of a new entry depends on its file name. A set hides
        // duplicates, so the sizes are compared too.
        EXPECT_EQ(QSet<QString>(after.begin(), after.end()),
                  QSet<QString>(c.after.begin(), c.after.end()));
        EXPECT_EQ(after.size(), c.after.size());
        if (c.untouched) {
            EXPECT_EQ(fileNames(), filesBefore);
        }
    }
}

// These calls change only the list they are given and touch no file. Removing drops kCopy by its
// name and leaves kOther, then adding puts kSelf at the end, not hidden.
TEST_F(LoginItemsTest, ListOperationsKeepOrderAndAppendLast)
{
    const LoginItems items = self();
    LoginItemList list{{kCopy, true, QString()}, {kOther, false, QString()}};
    EXPECT_FALSE(items.isInLoginItems(list));
    items.removeAppFromLoginItems(list);
    items.addAppToLoginItems(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).path, kOther);
    EXPECT_EQ(list.at(1).path, kSelf);
    EXPECT_FALSE(list.at(1).hide);
    EXPECT_TRUE(items.isInLoginItems(list));
    // Membership is exact and case-sensitive.
    EXPECT_FALSE(items.isInLoginItems({{kSelf.toLower(), false, QString()}}));
}

TEST_F(LoginItemsTest, ProgramPathsSurviveQuotingInTheDesktopFile)
{
    // Spaces, quotes, a dollar sign, backticks, a backslash and a percent sign are special in an
    // Exec line, so each has to be escaped on writing and restored on reading.
    const QString awkward[] = {
        QStringLiteral("/opt/My Apps/OmvoMonitor"),
        QStringLiteral("/opt/quote\"d/$HOME/`x`/back\\slash/100%/OmvoMonitor"),
    };
    for (const QString &path : awkward) {
        SCOPED_TRACE(path.toStdString());
        SetUp();
        self(path).setAutoLaunch(true);
        EXPECT_EQ(programs(), QStringList{path});
        const LoginItemList items = mFolder.read();
        ASSERT_EQ(items.size(), 1);
        EXPECT_FALSE(items.first().hide);
        // A second call finds it by its exact path and writes nothing.
        self(path).setAutoLaunch(true);
        // A path that came back changed would not be recognized, and the second call could leave
        // another file.
        EXPECT_EQ(fileNames().size(), 1);
    }
}

TEST_F(LoginItemsTest, DefaultFolderIsUnderTheUsersConfigurationFolder)
{
    EXPECT_EQ(AutostartFolder().folder(),
              QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/autostart"));
}

// What the General page's check box does: the main program beside this one, in the user's
// own autostart folder.
TEST_F(LoginItemsTest, SettingsSwitchTheMainProgramInTheUsersAutostartFolder)
{
    const QString mainProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/OmvoMonitor");
    EXPECT_EQ(LoginItems::installedApplicationPath(), mainProgram);

    // One object serves all the reads below, so read() has to look at the folder each time.
    // Switching off at the end also leaves the user's folder empty for other tests.
    const AutostartFolder users;
    OmvoPrefs::setAutoLaunch(true);
    ASSERT_EQ(users.read().size(), 1);
    EXPECT_EQ(users.read().first().path, mainProgram);
    EXPECT_TRUE(OmvoPrefs::isInLoginItems(users.read()));
    OmvoPrefs::setAutoLaunch(false);
    EXPECT_TRUE(users.read().isEmpty());
}

TEST(DesktopExec, FirstArgumentIsTheProgram)
{
    struct Case
    {
        const char *exec;
        const char *program;
    };
    // Outer quotes go, a backslash before a quote is undone, "%%" becomes "%", and whatever
    // follows the first argument is dropped. An empty line gives an empty program.
    const Case cases[] = {
        {"/usr/bin/app --hidden", "/usr/bin/app"},
        {"\"/opt/My Apps/app\" %U", "/opt/My Apps/app"},
        {"\"/a/\\\"q\\\"/app\"", "/a/\"q\"/app"},
        {"/a/100%%/app", "/a/100%/app"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutostartFolder::programOfExec(QString::fromUtf8(c.exec)),
                  QString::fromUtf8(c.program))
            << c.exec;
}

} // namespace
