// What a compositor can type on a layout (KeyboardLayout::typableKeysyms), on real layouts of
// xkeyboard-config compiled by libxkbcommon as a compositor compiles them. GNOME Shell 43 typed,
// on the de layout, "{", "@" and "€" with AltGr, and "£" and "Ω", which need Shift and AltGr,
// as "3" and "q"; with two layouts it types with the active one, which the program cannot know.
#include "KeyboardLayout.h"
#include "RemoteDesktopKeyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <gmock/gmock.h>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

struct LayoutCase
{
    const char *name;
    const char *layouts; // as a compositor's settings name them
    QString characters;
    bool typable; // every one of them
};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

// The keymap text a compositor hands its clients for `layouts`.
QByteArray keymapOf(const char *layouts)
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), xkb_context_unref);
    const xkb_rule_names names = {"evdev", "pc105", layouts, "", ""};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
        xkb_keymap_unref);
    if (!keymap)
        return {};
    std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), std::free);
    return QByteArray(text.get());
}

class LayoutTypes : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(LayoutTypes, whatTheCompositorTypes)
{
    const LayoutCase &c = GetParam();
    const QByteArray keymap = keymapOf(c.layouts);
    ASSERT_FALSE(keymap.isEmpty()) << "no keymap for " << c.layouts;
    const std::unordered_set<quint32> typable = KeyboardLayout::typableKeysyms(keymap);
    for (const char32_t character : c.characters.toUcs4())
        EXPECT_EQ(typable.count(RemoteDesktopKeyboard::keysymOf(character)) != 0, c.typable)
            << QString(QChar(character)).toStdString();
    EXPECT_EQ(typable.count(XKB_KEY_Return), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTypes,
    testing::Values(
        LayoutCase{"usLinkCharacters", "us", QStringLiteral("azAZ09:/?=&.-_%~ #@!+,;()[]'\"*$"),
                   true},
        // A key of its own (KEY_EURO), which GNOME's keymap has too.
        LayoutCase{"usEuroSign", "us", QStringLiteral("\u20ac"), true},
        LayoutCase{"usNoUmlauts", "us", QStringLiteral("\u00fc\u00f6\u00f1\u00df"), false},
        LayoutCase{"deWithAltGr", "de", QStringLiteral("\u00fc\u00f6\u00df{@\u20ac"), true},
        LayoutCase{"deNotWithShiftAndAltGr", "de", QStringLiteral("\u00a3\u03a9"), false},
        LayoutCase{"onEveryLayout", "us,ru", QStringLiteral("19 "), true},
        LayoutCase{"notOnTheSecondLayout", "us,ru", QStringLiteral("a"), false},
        LayoutCase{"notOnTheFirstLayout", "us,ru", QStringLiteral("\u0430"), false}),
    [](const testing::TestParamInfo<LayoutCase> &instance) { return instance.param.name; });

} // namespace
