// The udev rule that ships with the library must name exactly the catalogue's devices: a row
// without a rule is a device the logged-in user cannot open, a rule without a row opens an
// input node to the user for nothing.
#include "OmvoHIDUtils.h"
#include "Variant.h"

#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using Device = std::tuple<std::string, int32_t, int32_t>; // product, vendor, product id

QString rulePath()
{
    return QStringLiteral(OMVO_TEST_SOURCE_DIR "/../../HIDUtils/Resources/70-%1.rules")
        .arg(QLatin1String(Variant::kHidUtilsName));
}

TEST(UdevRuleTest, TagsExactlyTheCatalogueDevicesForTheSeatUser)
{
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    std::set<Device> catalogue;
    for (const CatalogueEntry &entry : OmvoHIDUtils::catalogueEntries()) {
        ASSERT_TRUE(entry.name.has_value());
        // udev reads the value as a pattern; the name must stand for itself.
        EXPECT_EQ(entry.name->find_first_of("*?[|\""), std::string::npos) << *entry.name;
        catalogue.emplace(*entry.name, entry.vendorID, entry.productID);
    }
    OmvoHIDUtils::discardCatalogue();
    ASSERT_FALSE(catalogue.empty());

    QFile file(rulePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << rulePath().toStdString();
    static const char pattern[] =
        R"re(^SUBSYSTEM=="input", KERNEL=="event\*", ATTRS\{idVendor\}=="([0-9a-f]{4})", )re"
        R"re(ATTRS\{idProduct\}=="([0-9a-f]{4})", ATTRS\{product\}=="([^"]*)", TAG\+="uaccess"$)re";
    const QRegularExpression rule(QString::fromLatin1(pattern));
    std::set<Device> rules;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = rule.match(line);
        ASSERT_TRUE(match.hasMatch()) << "not a rule of the expected form: " << line.toStdString();
        rules.emplace(match.captured(3).toStdString(), match.captured(1).toInt(nullptr, 16),
                      match.captured(2).toInt(nullptr, 16));
    }

    EXPECT_EQ(rules, catalogue);
}

} // namespace
