#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One row of the device catalogue. Keys that are absent (or of a kind that cannot stand for
// the key, such as a string holding a NUL byte) read as 0, no or none.
struct CatalogueEntry
{
    std::optional<std::string> name; // UTF-8, compared byte for byte
    int32_t vendorID = 0;
    int32_t productID = 0;
    int32_t cookieVolumeDecrement = 0;
    int32_t cookieVolumeIncrement = 0;
    std::optional<bool> hasVolumeControl;
    std::optional<double> preMultiply;
};

// The product's device models, read from a property list whose root is an array of
// dictionaries. Lookups walk the rows in order; the first qualifying row decides.
class DeviceCatalogue
{
public:
    // Reads an XML or binary property list. On failure the catalogue is left empty and false is
    // returned with the reason in *error.
    bool load(const QString &path, QString *error = nullptr);
    void clear() { mEntries.clear(); }

    const std::vector<CatalogueEntry> &entries() const { return mEntries; }

    const CatalogueEntry *find(const std::string &name, int32_t vendor, int32_t product) const;
    // Whether a row names this device; the cookies (each may be null) hold the row's button
    // cookies, or 0 when none does.
    bool buttonCookies(const char *name, int32_t vendor, int32_t product, int32_t *cookieVolDec,
                       int32_t *cookieVolInc) const;
    bool containsName(const std::string &name) const;
    bool hasVolumeControl(const std::string &name) const;
    std::optional<double> premultiply(const std::string &name) const;

private:
    std::vector<CatalogueEntry> mEntries;
};
