#pragma once

#include "Log.h"
#include "OmvoPrefs.h"
#include "OmvoRecording.h"
#include "OmvoRecordingsManager.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <gmock/gmock.h>

// A fixture with a recordings folder of the test's own, a private trash (XDG_DATA_HOME), the
// log lines written, and the recordings list a previous run would have stored.
class RecordingsFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        mFolder = TestEnvironment::makeFolder(QStringLiteral("recordings"));
        OmvoPrefs::setString(mFolder, OmvoPrefs::kRecordedFilesLocation);
        qputenv("XDG_DATA_HOME", QFile::encodeName(TestEnvironment::makeFolder("data")));
        Log::setSink([this](Log::Level, const QString &line) { mLog.append(line); });
    }
    void TearDown() override { Log::setSink(nullptr); }

    // A file of that name (a path below the folder) in the recordings folder.
    QString file(const QString &name) const
    {
        return TestEnvironment::writeFile(mFolder + QLatin1Char('/') + name, "audio");
    }

    static OmvoRecordingsManager &recordings() { return OmvoRecordingsManager::sharedInstance(); }

    // Stores the recordings list as a previous run would have left it.
    static void storeRecordings(const QList<OmvoRecording> &stored)
    {
        QStringList array;
        for (const OmvoRecording &rec : stored)
            array.append(QString::fromUtf8(rec.encode()));
        OmvoPrefs::setArray(array, OmvoPrefs::kListOfRecordings);
    }

    QString mFolder;
    QStringList mLog;
};
