/*
 * Turns a property list into rows and answers lookups by walking them in order. Loading parses the
 * file with libplist, passes each element of the root array through typed readers that replace
 * missing or mistyped values with defaults, and frees the tree at the end. The rows hold copies,
 * so no lookup depends on libplist. All lookups share mEntries, which loading and clearing
 * replace.
 */
#include "DeviceCatalogue.h"

#include <QFile>

#include <plist/plist.h>

#include <cstring>
#include <memory>

namespace {

// Frees the tree from its root. Nodes obtained from a dictionary or an array belong to that tree
// and must not get a PlistPtr of their own.
struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<std::string> readString(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    // Read with its length: a damaged file can put a NUL byte inside a string, which
    // plist_get_string_val asserts on. Such a string cannot be a device's name (those are
    // NUL-terminated), so it reads as a key of the wrong kind would.
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    if (!text || std::memchr(text, '\0', length))
        return std::nullopt;
    // The text belongs to the node, so it is copied before load frees the tree.
    return std::string(text, length);
}

// Integers are read as signed 32-bit values, as the device ids and cookies are; a real number
// is truncated the way a number object's int value would be.
int32_t readInt32(plist_t node)
{
    if (!node)
        return 0;
    switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Keeps the low 32 bits and reads them as signed: 4294967295 becomes -1 and 4294967296
        // becomes 0.
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        // The range is tested first because converting an out-of-range double to an integer is
        // undefined. 2.9 gives 2; 3e9 gives 0, and so does NaN, which fails both comparisons.
        return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
    }
    default:
        return 0;
    }
}

std::optional<bool> readBool(plist_t node)
{
    if (!node)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT:
        // An integer stands for a boolean by its low 32 bits, so 1 is true and 0 is false.
        return readInt32(node) != 0;
    default:
        return std::nullopt;
    }
}

std::optional<double> readNumber(plist_t node)
{
    if (!node)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Goes through the signed type so that negative integers survive: 64 one bits give -1.0,
        // not about 1.8e19.
        return static_cast<double>(static_cast<int64_t>(value));
    }
    default:
        return std::nullopt;
    }
}

CatalogueEntry readEntry(plist_t dict)
{
    CatalogueEntry entry;
    // An element of another kind still yields a row, so rows keep the array's positions. Having no
    // name, it matches no lookup.
    if (plist_get_node_type(dict) != PLIST_DICT)
        return entry;
    // An absent key gives a null node, which each reader accepts.
    entry.name = readString(plist_dict_get_item(dict, "name"));
    entry.vendorID = readInt32(plist_dict_get_item(dict, "vendorID"));
    entry.productID = readInt32(plist_dict_get_item(dict, "productID"));
    entry.cookieVolumeDecrement = readInt32(plist_dict_get_item(dict, "cookieVolumeDecrement"));
    entry.cookieVolumeIncrement = readInt32(plist_dict_get_item(dict, "cookieVolumeIncrement"));
    entry.hasVolumeControl = readBool(plist_dict_get_item(dict, "hasVolumeControl"));
    entry.preMultiply = readNumber(plist_dict_get_item(dict, "preMultiply"));
    return entry;
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool DeviceCatalogue::load(const QString &path, QString *error)
{
    // Emptied before anything can fail, so every early return leaves no rows behind.
    mEntries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return fail(error, QStringLiteral("empty file"));

    plist_t raw = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &raw);
    PlistPtr root(raw);
    // The parser's result is judged by the node alone: raw stays null when nothing could be
    // parsed.
    if (!root)
        return fail(error, QStringLiteral("not a property list"));
    if (plist_get_node_type(root.get()) != PLIST_ARRAY)
        return fail(error, QStringLiteral("the root is not an array"));

    const uint32_t count = plist_array_get_size(root.get());
    mEntries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        mEntries.push_back(readEntry(plist_array_get_item(root.get(), i)));
    return true;
}

// The pointer refers into mEntries and is good only until the next load or clear. Of duplicate
// rows the first is returned.
const CatalogueEntry *DeviceCatalogue::find(const std::string &name, int32_t vendor,
                                            int32_t product) const
{
    for (const CatalogueEntry &entry : mEntries) {
        if (entry.name == name && entry.vendorID == vendor && entry.productID == product)
            return &entry;
    }
    return nullptr;
}

bool DeviceCatalogue::buttonCookies(const char *name, int32_t vendor, int32_t product,
                                    int32_t *cookieVolDec, int32_t *cookieVolInc) const
{
    if (cookieVolDec)
        *cookieVolDec = 0;
    if (cookieVolInc)
        *cookieVolInc = 0;
    // A null name must not reach find, since building a std::string from null is undefined; it
    // counts as not found.
    const CatalogueEntry *entry = name ? find(name, vendor, product) : nullptr;
    if (!entry)
        return false;
    if (cookieVolDec)
        *cookieVolDec = entry->cookieVolumeDecrement;
    if (cookieVolInc)
        *cookieVolInc = entry->cookieVolumeIncrement;
    // True means that a row matched, even if both of its cookies are 0.
    return true;
}

bool DeviceCatalogue::containsName(const std::string &name) const
{
    for (const CatalogueEntry &entry : mEntries) {
        if (entry.name == name)
            return true;
    }
    return false;
}

bool DeviceCatalogue::hasVolumeControl(const std::string &name) const
{
    // The first row of that name settles the answer, with or without the key.
    for (const CatalogueEntry &entry : mEntries) {
        // With two rows of one name, the first lacking the key and the second saying true, the
        // answer is false.
        if (entry.name == name)
            return entry.hasVolumeControl.value_or(false);
    }
    return false;
}

std::optional<double> DeviceCatalogue::premultiply(const std::string &name) const
{
    // Unlike hasVolumeControl, a row of that name without a gain passes the question on.
    for (const CatalogueEntry &entry : mEntries) {
        // Tests for presence, not value: a gain of 0.0 is returned. If the first row has none and
        // the second has 0.5, the result is 0.5.
        if (entry.name == name && entry.preMultiply)
            return entry.preMultiply;
    }
    return std::nullopt;
}
