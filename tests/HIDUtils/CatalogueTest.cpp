/*
 * Checks how OmvoHIDUtils loads a property-list catalogue and answers device lookups from it.
 * CatalogueBuilder makes rows in memory and serialises them as XML or binary; the fixture writes
 * the bytes to a file, loads it and asks the static lookups. The loaded catalogue is shared by the
 * whole process, so the fixture discards it after each test. The shipped catalogue is tested
 * through loadCatalogue(), made-up and damaged ones through loadCatalogueFrom(). CatalogueFormats
 * repeats its lookups for both formats, which must give the same answers.
 */
#include "OmvoHIDUtils.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace {

// Lets unique_ptr own a plist_t, which is a plain void pointer. plist_free() releases a node with
// all its children, so only a root needs an owner.
struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// Builds catalogue rows the way the shipped file spells them.
class CatalogueBuilder
{
public:
    CatalogueBuilder() : mRoot(plist_new_array()) {}

    // Takes over the value nodes: the dictionary owns them, and the root array owns the
    // dictionary. A node from str() or num() may therefore be used in one row only and must not be
    // freed by the caller.
    CatalogueBuilder &row(std::initializer_list<std::pair<const char *, plist_t>> items)
    {
        plist_t dict = plist_new_dict();
        for (const auto &[key, value] : items)
            plist_dict_set_item(dict, key, value);
        plist_array_append_item(mRoot.get(), dict);
        return *this;
    }

    QByteArray xml() const { return serialise(plist_to_xml); }
    QByteArray binary() const { return serialise(plist_to_bin); }

private:
    // Both libplist writers have this signature and allocate the buffer, which the caller must
    // free. The length is passed on because binary output contains NUL bytes; QByteArray copies
    // the data, so the buffer can go at once.
    QByteArray serialise(void (*write)(plist_t, char **, uint32_t *)) const
    {
        char *data = nullptr;
        uint32_t length = 0;
        write(mRoot.get(), &data, &length);
        QByteArray out(data, length);
        free(data);
        return out;
    }

    Plist mRoot;
};

plist_t str(const char *text)
{
    return plist_new_string(text);
}
plist_t num(int64_t value)
{
    // libplist stores the number as unsigned, so a negative value would turn into a very large
    // one; the rows here use none.
    return plist_new_uint(static_cast<uint64_t>(value));
}
plist_t real(double value)
{
    return plist_new_real(value);
}
plist_t flag(bool value)
{
    return plist_new_bool(value);
}

// Two rows of the same model with different ids, a row without a vendor id, and a row whose
// keys have the wrong kinds.
CatalogueBuilder sampleCatalogue()
{
    // The tests rely on these details: only the second "Mic" row has a gain, "NoVendor" has no
    // decrement and gives its gain as an integer, and "Odd" has no product id. A changed row means
    // changed expectations below.
    CatalogueBuilder catalogue;
    catalogue
        .row({{"name", str("Mic")},
              {"vendorID", num(1)},
              {"productID", num(2)},
              {"cookieVolumeDecrement", num(114)},
              {"cookieVolumeIncrement", num(115)}})
        .row({{"name", str("Mic")},
              {"vendorID", num(1)},
              {"productID", num(3)},
              {"cookieVolumeDecrement", num(20)},
              {"cookieVolumeIncrement", num(21)},
              {"hasVolumeControl", flag(true)},
              {"preMultiply", real(2.5)}})
        .row({{"name", str("NoVendor")},
              {"productID", num(7)},
              {"cookieVolumeIncrement", num(9)},
              {"hasVolumeControl", flag(true)},
              {"preMultiply", num(3)}})
        .row({{"name", num(5)}, {"vendorID", str("1")}, {"productID", num(2)}})
        .row({{"name", str("Odd")},
              {"vendorID", str("1")},
              {"preMultiply", str("2.0")},
              {"hasVolumeControl", str("yes")}});
    return catalogue;
}

// True when T has a static hasVolumeControl() that takes a QString. The call depends on T, so
// where the function is missing the answer is false instead of a compile error; direct calls need
// the #if.
template <typename T> constexpr bool hasVolumeQuery = requires
{
    T::hasVolumeControl(QString());
};

class CatalogueTest : public testing::Test
{
protected:
    // Without this, rows loaded by one test would answer in the next, and tests that expect an
    // empty catalogue would depend on their order.
    void TearDown() override { OmvoHIDUtils::discardCatalogue(); }

    static QString write(const QString &name, const QByteArray &data)
    {
        return TestEnvironment::writeFile(TestEnvironment::root() + QLatin1Char('/') + name, data);
    }

    // What the lookups must say when no rows are loaded. "Mic" is in the sample catalogue, so rows
    // left over from it would show up here.
    static void expectEmptyAnswers()
    {
        // They start at -1 so that the zeros expected below prove that a failed lookup writes both
        // values.
        int32_t dec = -1, inc = -1;
        EXPECT_FALSE(OmvoHIDUtils::isOmvoDevice(Variant::kDeviceLabel, 0x0d8c, 12, &dec, &inc));
        EXPECT_EQ(dec, 0);
        EXPECT_EQ(inc, 0);
        EXPECT_FALSE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("Mic")));
        EXPECT_FALSE(OmvoHIDUtils::getPremultiply(QStringLiteral("Mic")).has_value());
#if OMVO_VARIANT_HAS_VOLUME_CONTROL
        EXPECT_FALSE(OmvoHIDUtils::hasVolumeControl(QStringLiteral("Mic")));
#endif
    }
};

TEST_F(CatalogueTest, ShippedCatalogueIsFoundBesideTheLibraryAndKnowsTheProduct)
{
    const QString path = OmvoHIDUtils::catalogueFilePath();
    EXPECT_TRUE(path.endsWith(
        QStringLiteral("/share/%1/%2")
            .arg(QLatin1String(Variant::kHidUtilsName), QLatin1String(Variant::kCatalogueFile))))
        << path.toStdString();
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue()) << path.toStdString();

    ASSERT_FALSE(OmvoHIDUtils::catalogueEntries().empty());
    // The product is taken from the first row, so the test needs no name or ids of its own; the
    // lookup must then find the row by what it says itself.
    const CatalogueEntry product = OmvoHIDUtils::catalogueEntries().front();
    ASSERT_TRUE(product.name.has_value());
    int32_t dec = 0, inc = 0;
    EXPECT_TRUE(OmvoHIDUtils::isOmvoDevice(product.name->c_str(), product.vendorID,
                                           product.productID, &dec, &inc));
    EXPECT_EQ(inc, 115); // KEY_VOLUMEUP is button A
    EXPECT_EQ(dec, 114); // KEY_VOLUMEDOWN is button B
    // A missing gain becomes 0 and so fails the comparison, just as a gain of zero would.
    EXPECT_GT(OmvoHIDUtils::getPremultiply(QString::fromStdString(*product.name)).value_or(0), 0);
}

TEST_F(CatalogueTest, ShippedCatalogueNamesTheDeviceAsTheUserSeesIt)
{
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    EXPECT_TRUE(OmvoHIDUtils::isOmvoDeviceByName(QLatin1String(Variant::kDeviceLabel)));
}

TEST_F(CatalogueTest, VolumeControlQueryExistsInVariantOmvoOnly)
{
    // The left side is settled at compile time. A variant whose prefix is "Omvo" must have the
    // function, and one with another prefix must not.
    EXPECT_EQ(hasVolumeQuery<OmvoHIDUtils>,
              QLatin1String(Variant::kPrefix) == QLatin1String("Omvo"));
}

TEST_F(CatalogueTest, LookupsAnswerAsForAnEmptyCatalogueUntilLoadedAndAfterDiscard)
{
    // Holds before any load in this test; after the discard the same answers must return, although
    // the sample was loaded in between.
    expectEmptyAnswers();
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogueFrom(write("sample.plist", sampleCatalogue().xml())));
    EXPECT_TRUE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("Mic")));
    OmvoHIDUtils::discardCatalogue();
    expectEmptyAnswers();
}

struct BadFile
{
    const char *what;
    QByteArray content; // empty: no file at all
};

TEST_F(CatalogueTest, UnreadableCataloguesFailToLoadAndLeaveItEmpty)
{
    CatalogueBuilder valid = sampleCatalogue();
    // A well-formed property list whose root is of the wrong kind, so that the loader's check of
    // the root is tested apart from its parsing.
    const Plist dictRoot(plist_new_dict());
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dictRoot.get(), &xml, &length);
    const QByteArray dictXml(xml, length);
    free(xml);

    // Twenty bytes of a binary file keep its 8-byte header, so it is still recognised as binary,
    // but lose the 32-byte trailer at the end that locates the contents.
    const BadFile cases[] = {
        {"missing", QByteArray()},
        {"not a property list", QByteArrayLiteral("name=Mic\n")},
        {"root is a dictionary", dictXml},
        {"truncated binary", valid.binary().left(20)},
    };
    for (const BadFile &bad : cases) {
        SCOPED_TRACE(bad.what);
        // A good catalogue is loaded before each bad one, so the empty answers afterwards show
        // that a failed load also drops the earlier rows.
        ASSERT_TRUE(OmvoHIDUtils::loadCatalogueFrom(write("good.plist", valid.xml())));
        const QString path = bad.content.isEmpty()
                                 ? TestEnvironment::root() + QStringLiteral("/absent.plist")
                                 : write("bad.plist", bad.content);
        QString error;
        EXPECT_FALSE(OmvoHIDUtils::loadCatalogueFrom(path, &error));
        EXPECT_FALSE(error.isEmpty());
        expectEmptyAnswers();
    }
}

// A NUL byte inside a string, as a damaged file may carry it: raw in XML, or as U+0000 in a
// binary file's UTF-16 string. The catalogue loads; the name reads as a key of the wrong kind
// would, and the row's other keys and the other rows as usual.
TEST_F(CatalogueTest, NameWithANulByteReadsAsNoName)
{
    // str() takes a C string, which would end at a NUL, so the name carries the marker "#NUL#" and
    // the bytes are patched after serialising.
    CatalogueBuilder catalogue;
    catalogue
        .row({{"name", str("M\u00efc#NUL#")}, // not ASCII, so binary keeps it as UTF-16
              {"vendorID", num(1)},
              {"productID", num(2)},
              {"preMultiply", real(1.5)}})
        .row({{"name", str("Mic")}, {"vendorID", num(1)}, {"productID", num(3)}});
    // "#NUL#" becomes "\0+#X#", of the same length, so the binary file's offsets still hold.
    const QByteArray xmlNul("\0+#X#", 5);
    // The same five characters in UTF-16, high byte first: two zero bytes for U+0000, then a zero
    // before each of '+', '#', 'X' and '#', 10 bytes in all. The count must be given, since the
    // text would otherwise end at its first NUL.
    const QByteArray utf16Nul("\0\0\0+\0#\0X\0#", 10);
    const struct
    {
        const char *what;
        QByteArray content, nul;
    } files[] = {
        {"xml", catalogue.xml().replace("#NUL#", xmlNul), xmlNul},
        {"binary", catalogue.binary().replace(QByteArray("\0#\0N\0U\0L\0#", 10), utf16Nul),
         utf16Nul},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.what);
        // replace() changes nothing when the marker is not found, for instance if the writer chose
        // another encoding. This makes sure that the file really carries the NUL.
        ASSERT_TRUE(file.content.contains(file.nul));
        QString error;
        ASSERT_TRUE(
            OmvoHIDUtils::loadCatalogueFrom(write(QLatin1String(file.what), file.content), &error))
            << error.toStdString();

        const std::vector<CatalogueEntry> entries = OmvoHIDUtils::catalogueEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_FALSE(entries[0].name.has_value());
        EXPECT_EQ(entries[0].vendorID, 1);
        EXPECT_EQ(entries[0].preMultiply, 1.5);
        EXPECT_EQ(entries[1].name, "Mic");
        int32_t dec = -1, inc = -1;
        // The name must not be cut off at the NUL: the part before it, with the row's own ids,
        // finds nothing.
        EXPECT_FALSE(OmvoHIDUtils::isOmvoDevice("M\u00efc", 1, 2, &dec, &inc));
        EXPECT_TRUE(OmvoHIDUtils::isOmvoDevice("Mic", 1, 3, &dec, &inc));
    }
}

// One question to isOmvoDevice() and its expected answer; dec and inc are the values it must
// write, zero where the device is unknown.
struct DeviceCase
{
    const char *what;
    const char *name;
    int32_t vendor, product;
    bool known;
    int32_t dec, inc;
};

// Runs each of its tests twice, with the parameter false for XML and true for binary. TearDown()
// comes from CatalogueTest.
class CatalogueFormats : public CatalogueTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        const CatalogueBuilder catalogue = sampleCatalogue();
        const bool binary = GetParam();
        // A failed assertion in SetUp() keeps the test body from running, so the tests below can
        // count on the sample being loaded.
        ASSERT_TRUE(
            OmvoHIDUtils::loadCatalogueFrom(write(binary ? "sample.bplist" : "sample.plist",
                                                  binary ? catalogue.binary() : catalogue.xml())));
    }
};

TEST_P(CatalogueFormats, DeviceLookupNeedsNameAndBothIds)
{
    // A missing id or one of the wrong kind reads as 0, and so does a missing cookie: "NoVendor"
    // matches vendor 0 and gives 0 and 9. "Odd" has a text vendor id and no product id, so it
    // matches 0 and 0. The numeric name 5 is not turned into the text "5".
    const DeviceCase cases[] = {
        {"first of two rows of a model", "Mic", 1, 2, true, 114, 115},
        {"second row of the same model", "Mic", 1, 3, true, 20, 21},
        {"product id differs", "Mic", 1, 4, false, 0, 0},
        {"vendor id differs", "Mic", 9, 2, false, 0, 0},
        {"letter case differs", "mic", 1, 2, false, 0, 0},
        {"row without vendor id matches vendor 0", "NoVendor", 0, 7, true, 0, 9},
        {"row without vendor id, vendor 1", "NoVendor", 1, 7, false, 0, 0},
        {"row whose name is not text", "5", 0, 2, false, 0, 0},
        {"row whose vendor id is text reads as 0", "Odd", 0, 0, true, 0, 0},
    };
    for (const DeviceCase &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t dec = -1, inc = -1;
        EXPECT_EQ(OmvoHIDUtils::isOmvoDevice(c.name, c.vendor, c.product, &dec, &inc), c.known);
        EXPECT_EQ(dec, c.dec);
        EXPECT_EQ(inc, c.inc);
    }
}

TEST_P(CatalogueFormats, NameLookupsWalkTheRowsInOrder)
{
    EXPECT_TRUE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("Mic")));
    EXPECT_TRUE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("NoVendor")));
    EXPECT_FALSE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("MIC")));
    // A null name matches no row, not even the one whose name is a number and so cannot be used.
    EXPECT_FALSE(OmvoHIDUtils::isOmvoDeviceByName(QString()));

    // The first row of a name without a gain passes the question on to the next row.
    EXPECT_EQ(OmvoHIDUtils::getPremultiply(QStringLiteral("Mic")), 2.5);
    // A gain written as an integer counts, 3 being read as 3.0, whereas the text "2.0" in the
    // "Odd" row does not.
    EXPECT_EQ(OmvoHIDUtils::getPremultiply(QStringLiteral("NoVendor")), 3.0);
    EXPECT_FALSE(OmvoHIDUtils::getPremultiply(QStringLiteral("Odd")).has_value());
    EXPECT_FALSE(OmvoHIDUtils::getPremultiply(QStringLiteral("Nobody")).has_value());
#if OMVO_VARIANT_HAS_VOLUME_CONTROL
    // ... while the first row of a name settles the volume-control answer on its own.
    EXPECT_FALSE(OmvoHIDUtils::hasVolumeControl(QStringLiteral("Mic")));
    EXPECT_TRUE(OmvoHIDUtils::hasVolumeControl(QStringLiteral("NoVendor")));
    // The text "yes" is not a boolean and so does not count as true.
    EXPECT_FALSE(OmvoHIDUtils::hasVolumeControl(QStringLiteral("Odd")));
#endif
}

TEST_P(CatalogueFormats, CatalogueCanBeReplacedByAnother)
{
    // SetUp() has already loaded the sample. The new rows must take its place and not be added to
    // it, so "Mic" is gone afterwards. The second file is XML in both runs, so the binary run also
    // changes format.
    CatalogueBuilder other;
    other.row({{"name", str("Other")}});
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogueFrom(write("other.plist", other.xml())));
    EXPECT_FALSE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("Mic")));
    EXPECT_TRUE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("Other")));
}

// The function names the two runs "Xml" and "Binary" in the test output in place of numbers; such
// names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(XmlAndBinary, CatalogueFormats, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &instance) {
                             return instance.param ? "Binary" : "Xml";
                         });

} // namespace
