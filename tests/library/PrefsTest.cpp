/*
 * Checks the typed reads and writes of the settings, and the compressed text form that the
 * password is stored in. The fixture empties the shared settings object before each test, so a
 * read gives the registered default until the test writes something. Writes are then checked
 * twice, once through the typed read and once through fileView(), which syncs first and opens the
 * settings file by name. The helpers readAs() and writeOtherThanDefault() turn a key's kind into
 * the matching call, so one loop can cover the whole key table. The CompressedText tests use no
 * settings and work on bytes alone.
 */
#include "OmvoPrefs.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

class PrefsTest : public testing::Test
{
protected:
    void SetUp() override { OmvoPrefs::prefs().clear(); }

    // What another process would read from the settings file now.
    static QSettings fileView()
    {
        OmvoPrefs::prefs().sync();
        // QSettings cannot be copied; this works because the returned temporary is built directly
        // in the caller's variable.
        return QSettings(OmvoPrefs::prefs().fileName(), QSettings::IniFormat);
    }
};

TEST_F(PrefsTest, FreshAccountReadsEveryDefaultAndTheFileStaysEmpty)
{
    struct Expected
    {
        QString key;
        QVariant value;
    };
    const Expected defaults[] = {
        {OmvoPrefs::kRecordedFilesLocation, QDir::homePath() + QStringLiteral("/Desktop")},
        {OmvoPrefs::kAudioEncoding, 1},
        {OmvoPrefs::kButtonAMode, 1},
        {OmvoPrefs::kButtonBMode, 2},
        {OmvoPrefs::kLaunchAtUserLogin, 1},
        {OmvoPrefs::kClickButtonAMode, 0},
        {OmvoPrefs::kClickButtonBMode, 1},
        {OmvoPrefs::kUseExternalEncoder, 0},
        {OmvoPrefs::kPathToExecutable, QString()},
        {OmvoPrefs::kAdditionalParameters, QString()},
        {OmvoPrefs::kFileNamePrefix, QStringLiteral("vm")},
        {OmvoPrefs::kFileNameFormat, 0},
        {OmvoPrefs::kMinimumRecordingTime, 1},
        {OmvoPrefs::kServerHostName, QStringLiteral("www.kwibbel.com")},
        {OmvoPrefs::kUserName, QString()},
        {OmvoPrefs::kLinkPreference,
         QStringLiteral("Please, listen to my spoken Omvo-message by the following link: ")},
        {OmvoPrefs::kInsertNewLine, 1},
        {OmvoPrefs::kDoPreview, 1},
        {OmvoPrefs::kPasteLinksForMe, 0},
    };
    for (const Expected &e : defaults) {
        SCOPED_TRACE(e.key.toStdString());
        // The type of the expected value picks the read: a literal 1 is held as an int and goes
        // through getIntForKey(), a QString goes through getStringForKey().
        if (e.value.typeId() == QMetaType::Int)
            EXPECT_EQ(OmvoPrefs::getIntForKey(e.key), e.value.toInt());
        else
            EXPECT_EQ(OmvoPrefs::getStringForKey(e.key), e.value.toString());
    }
    // The date, the list and the password need reads of their own, so they are checked outside the
    // table: 19 rows and these three make the 22 keys counted below.
    EXPECT_EQ(OmvoPrefs::getDateForKey(OmvoPrefs::kLastTimeCheckedUpdate).toDateTime(),
              QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(OmvoPrefs::getArrayForKey(OmvoPrefs::kListOfRecordings), QStringList());
    EXPECT_EQ(OmvoPrefs::zUncompress(OmvoPrefs::getDataForKey(OmvoPrefs::kPassword).toByteArray()),
              QString());

    EXPECT_EQ(OmvoPrefs::registeredDefaults().size(), 22);
    EXPECT_EQ(OmvoPrefs::keys().size(), 22u);
    // With equal counts, finding each key of the table among the defaults shows that neither side
    // has a key the other lacks, as long as the table repeats none.
    for (const OmvoPrefs::KeyInfo &info : OmvoPrefs::keys())
        EXPECT_TRUE(OmvoPrefs::registeredDefaults().contains(QLatin1String(info.key))) << info.key;
    // Reading must not write: a default that got into the file would stay in force there even
    // after the registered default changed.
    EXPECT_TRUE(fileView().allKeys().isEmpty());
}

// A key's value through the typed read of its kind, in the form its default is registered in.
QVariant readAs(OmvoPrefs::Kind kind, const QString &key)
{
    // There is no default label, so a compiler can warn when a new kind is not handled here; the
    // return after the switch covers values outside the enum.
    switch (kind) {
    case OmvoPrefs::Kind::Integer:
        return OmvoPrefs::getIntForKey(key);
    case OmvoPrefs::Kind::Boolean:
        // Booleans are stored and read as integers. The comparison turns the result into a bool,
        // because the registered default is one and the test compares type names.
        return OmvoPrefs::getIntForKey(key) != 0;
    case OmvoPrefs::Kind::String:
        // The marker stands for an absent value, which would otherwise look the same as a default
        // that is an empty string.
        return OmvoPrefs::getStringForKey(key).value_or(QStringLiteral("<none>"));
    case OmvoPrefs::Kind::Data:
        return OmvoPrefs::getDataForKey(key).toByteArray();
    case OmvoPrefs::Kind::Date:
        return OmvoPrefs::getDateForKey(key).toDateTime();
    case OmvoPrefs::Kind::Array:
        return OmvoPrefs::getArrayForKey(key).value_or(QStringList{QStringLiteral("<none>")});
    }
    return QVariant();
}

// Writes a value unlike the key's default through the typed write of its kind; returns it.
QVariant writeOtherThanDefault(OmvoPrefs::Kind kind, const QString &key)
{
    switch (kind) {
    case OmvoPrefs::Kind::Integer: {
        // Adding 7 gives a value other than the default whatever that is: 0 becomes 7, 1 becomes
        // 8.
        const int value = OmvoPrefs::registeredDefaults().value(key).toInt() + 7;
        OmvoPrefs::setInt(value, key);
        return value;
    }
    case OmvoPrefs::Kind::Boolean: {
        const bool value = !OmvoPrefs::registeredDefaults().value(key).toBool();
        // Written as 1 or 0 through the integer write, but returned as a bool so that it compares
        // with what readAs() gives for this kind.
        OmvoPrefs::setInt(value ? 1 : 0, key);
        return value;
    }
    case OmvoPrefs::Kind::String: {
        // The comma, the equals sign, the brackets and the non-ASCII letter all have to survive
        // the quoting and escaping of the INI format.
        const QString value = QStringLiteral("wr\u00eftten, = [x]");
        OmvoPrefs::setString(value, key);
        return value;
    }
    case OmvoPrefs::Kind::Data: {
        const QByteArray value = OmvoPrefs::zCompress(QStringLiteral("stored"));
        OmvoPrefs::setData(value, key);
        return value;
    }
    case OmvoPrefs::Kind::Date: {
        const QDateTime value(QDate(2026, 12, 1), QTime(8, 30), QTimeZone::utc());
        OmvoPrefs::setDate(value, key);
        return value;
    }
    case OmvoPrefs::Kind::Array: {
        // A comma separates list elements in an INI file, so "b, c" must be quoted there to come
        // back as one element of two and not as two of three.
        const QStringList value{QStringLiteral("a"), QStringLiteral("b, c")};
        OmvoPrefs::setArray(value, key);
        return value;
    }
    }
    return QVariant();
}

// Every key of the table: its default has the type of its kind and reads back through the
// typed read the program uses for it; a value written through the typed write reads back and
// reaches the settings file as a value of that kind.
TEST_F(PrefsTest, EveryKeyReadsItsDefaultAndAWrittenValueThroughItsKind)
{
    for (const OmvoPrefs::KeyInfo &info : OmvoPrefs::keys()) {
        const QString key = QLatin1String(info.key);
        SCOPED_TRACE(info.key);
        EXPECT_EQ(OmvoPrefs::kindOf(key), info.kind);
        const QVariant byDefault = OmvoPrefs::registeredDefaults().value(key);
        // The type names are compared first because comparing variants may convert between number
        // types, so that an int 1 could pass for true.
        EXPECT_STREQ(byDefault.typeName(), readAs(info.kind, key).typeName());
        EXPECT_EQ(readAs(info.kind, key), byDefault);

        const QVariant written = writeOtherThanDefault(info.kind, key);
        // If both were equal, the read below would succeed even if the write had been lost.
        ASSERT_NE(written, byDefault);
        EXPECT_EQ(readAs(info.kind, key), written);
        QVariant inFile = fileView().value(key);
        // Values parsed from an INI file are text or lists of text, so the value is converted to
        // the written type first; a failed conversion means that the file holds something of
        // another kind.
        ASSERT_TRUE(inFile.convert(written.metaType())) << inFile.typeName();
        EXPECT_EQ(inFile, written);
    }
}

TEST_F(PrefsTest, WritesReachTheFileAndReadBack)
{
    OmvoPrefs::setInt(3, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(0, OmvoPrefs::kDoPreview);
    OmvoPrefs::setString(QStringLiteral("take-"), OmvoPrefs::kFileNamePrefix);
    const QDateTime checked(QDate(2026, 12, 1), QTime(8, 30), QTimeZone::utc());
    OmvoPrefs::setDate(checked, OmvoPrefs::kLastTimeCheckedUpdate);

    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kButtonAMode), 3);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview), 0);
    QSettings file = fileView();
    EXPECT_EQ(file.value(OmvoPrefs::kButtonAMode).toInt(), 3);
    EXPECT_EQ(file.value(OmvoPrefs::kFileNamePrefix).toString(), QStringLiteral("take-"));
    EXPECT_EQ(file.value(OmvoPrefs::kLastTimeCheckedUpdate).toDateTime(), checked);
    // Only what was written is in the file, never a default.
    EXPECT_EQ(file.allKeys().size(), 4);
}

TEST_F(PrefsTest, ArraysKeepEveryElementExactly)
{
    // The empty list is a case of its own: the default is empty too, so only the contains() check
    // below tells a stored empty list from a write that never happened.
    const QStringList cases[] = {
        {},
        {QStringLiteral("{\"fpath\":\"/a, b.mp3\"}")},
        {QStringLiteral("{\"fpath\":\"/x\\\"y\",\"n\":1}"), QStringLiteral("plain"),
         QStringLiteral("with, comma"), QStringLiteral("ünïcødé \u20ac")},
    };
    for (const QStringList &array : cases) {
        SCOPED_TRACE(array.join(QLatin1Char('|')).toStdString());
        OmvoPrefs::setArray(array, OmvoPrefs::kListOfRecordings);
        EXPECT_EQ(fileView().contains(OmvoPrefs::kListOfRecordings), true);
        // Read back through a fresh parse of the file, as the next start of the program would.
        QSettings file = fileView();
        OmvoPrefs::prefs().sync();
        EXPECT_EQ(OmvoPrefs::getArrayForKey(OmvoPrefs::kListOfRecordings), array);
        EXPECT_EQ(file.value(OmvoPrefs::kListOfRecordings).toStringList(), array);
    }
}

TEST_F(PrefsTest, HandEditedBooleansReadAsNumbers)
{
    // QSettings writes a space in a key as %20, so these lines set "Do preview" and "Insert new
    // line". The file is changed behind the settings object, which picks it up at the sync()
    // below.
    TestEnvironment::writeFile(OmvoPrefs::prefs().fileName(),
                               "[General]\nDo%20preview=false\nInsert%20new%20line=true\n");
    OmvoPrefs::prefs().sync();
    // Converting the text directly to a number would give 0 for both words, so the second check is
    // the one that shows the words are understood.
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview), 0);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kInsertNewLine), 1);
}

TEST_F(PrefsTest, CorruptSettingsFileReadsAsDefaultsAndTheNextWriteReplacesIt)
{
    QByteArray garbage;
    // The garbage is the same at each run. As 131 is odd, the sequence 7, 138, 13 and so on goes
    // through all 256 byte values, zero bytes and line ends included, 16 times over.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 131 + 7) % 256));
    TestEnvironment::writeFile(OmvoPrefs::prefs().fileName(), garbage);
    OmvoPrefs::prefs().sync();
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kButtonBMode), 2);
    EXPECT_EQ(OmvoPrefs::getStringForKey(OmvoPrefs::kFileNamePrefix), QStringLiteral("vm"));

    // 0 differs from the default of 2, so reading it from the file shows that the write arrived.
    // The status would be a format error if the file still could not be parsed.
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonBMode);
    QSettings file = fileView();
    EXPECT_EQ(file.status(), QSettings::NoError);
    EXPECT_EQ(file.value(OmvoPrefs::kButtonBMode).toInt(), 0);
}

// Takes ints because a braced list of char would reject constants such as 0xff where char is
// signed.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

TEST(CompressedText, StoredFormIsTheLengthThenAZlibStreamOfUtf16WithMark)
{
    const QByteArray stored = OmvoPrefs::zCompress(QStringLiteral("abc"));
    ASSERT_GE(stored.size(), 4);
    // The first four bytes are the unpacked size, high byte first: 2 bytes of mark and three
    // letters of 2 bytes each make 8.
    EXPECT_EQ(stored.left(4), bytes({0, 0, 0, 8}));

    QByteArray plain(8, '\0');
    // In and out: uncompress() reads the room available from it and writes back the number of
    // bytes it produced.
    uLongf length = 8;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(plain.data()), &length,
                         reinterpret_cast<const Bytef *>(stored.constData() + 4),
                         stored.size() - 4),
              Z_OK);
    EXPECT_EQ(plain, bytes({0xfe, 0xff, 0, 'a', 0, 'b', 0, 'c'}));

    // Exactly what zlib's compress() makes of those bytes at its default level.
    QByteArray reference(64, '\0');
    uLongf referenceLength = reference.size();
    compress(reinterpret_cast<Bytef *>(reference.data()), &referenceLength,
             reinterpret_cast<const Bytef *>(plain.constData()), 8);
    // compress() sets referenceLength to the size it used, so the unused rest of the 64 bytes is
    // cut off before comparing.
    EXPECT_EQ(stored.mid(4), reference.left(referenceLength));
}

TEST(CompressedText, RoundTripsAnyText)
{
    // The emoji takes two UTF-16 units. The 5000 letters unpack to 10002 bytes with the mark,
    // 0x2712, so the length needs more than the last byte of its field.
    const QString cases[] = {QString(), QStringLiteral("secret"), QStringLiteral("pässwörd €"),
                             QStringLiteral("日本語 \U0001F600"), QString(5000, QLatin1Char('x'))};
    for (const QString &text : cases)
        EXPECT_EQ(OmvoPrefs::zUncompress(OmvoPrefs::zCompress(text)), text) << text.toStdString();
}

TEST(CompressedText, ReaderAcceptsEitherByteOrderOfTheMark)
{
    // Here the mark and the letters have the low byte first. The length in front keeps its high
    // byte first: 2 bytes of mark and two letters of 2 bytes make 6.
    const QByteArray littleEndian = bytes({0xff, 0xfe, 'h', 0, 'i', 0});
    QByteArray stored = bytes({0, 0, 0, 6});
    QByteArray packed(64, '\0');
    uLongf packedLength = packed.size();
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedLength,
             reinterpret_cast<const Bytef *>(littleEndian.constData()), littleEndian.size());
    stored += packed.left(packedLength);
    EXPECT_EQ(OmvoPrefs::zUncompress(stored), QStringLiteral("hi"));
}

TEST(CompressedText, DamagedValuesGiveAnEmptyTextInsteadOfACrash)
{
    const QByteArray good = OmvoPrefs::zCompress(QStringLiteral("abc"));
    // Each value breaks at a different step: nothing at all, too short to hold a length, a length
    // of 4294967295 before an intact stream, and a believable length before bytes that zlib
    // rejects.
    const QByteArray cases[] = {
        QByteArray(),
        bytes({0, 0}),
        bytes({0xff, 0xff, 0xff, 0xff}) + good.mid(4), // a length nobody could have stored
        bytes({0, 0, 0, 8}) + QByteArray("not zlib at all"),
    };
    for (const QByteArray &value : cases)
        EXPECT_EQ(OmvoPrefs::zUncompress(value), QString()) << value.toHex().toStdString();
}

} // namespace
