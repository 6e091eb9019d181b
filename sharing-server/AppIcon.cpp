/*
 * Draws one icon, five upright bars on a plain ground, as SVG text, as a PNG of a chosen size and
 * as an ICO that wraps the PNG. The raster versions sample kBars through inBar() on the same
 * 64-unit square the SVG uses.
 */
#include "AppIcon.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// On a 64-unit square: the bars' left edges, tops and heights, each 6 wide with round ends.
struct Bar
{
    double x, y, height;
};
// svg() repeats these numbers and the colours in png() as text, so a change must be made in both.
// The bars lie 9 apart and are 6 wide, so they do not overlap and a sample counts at most once.
constexpr std::array<Bar, 5> kBars{
    {{12, 26, 12}, {21, 18, 28}, {30, 10, 44}, {39, 20, 24}, {48, 27, 10}}};
constexpr double kBarWidth = 6;

bool inBar(const Bar &bar, double x, double y)
{
    const double radius = kBarWidth / 2;
    if (x < bar.x || x > bar.x + kBarWidth || y < bar.y || y > bar.y + bar.height)
        return false;
    // The round ends: within the radius of the end's centre.
    const double centreX = bar.x + radius;
    // Between the ends endY equals y, leaving only the horizontal distance, which never exceeds
    // the radius. Near an end it is the centre of the round: for the first bar, (12.5, 26.5) is
    // measured from (15, 29), giving 12.5 against 9, so it lies outside.
    const double endY = y < bar.y + radius                ? bar.y + radius
                        : y > bar.y + bar.height - radius ? bar.y + bar.height - radius
                                                          : y;
    return (x - centreX) * (x - centreX) + (y - endY) * (y - endY) <= radius * radius;
}

} // namespace

namespace AppIcon {

std::string_view svg()
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">)"
           R"(<rect width="64" height="64" rx="14" fill="#16324f"/><g fill="#7fd1c7">)"
           R"(<rect x="12" y="26" width="6" height="12" rx="3"/>)"
           R"(<rect x="21" y="18" width="6" height="28" rx="3"/>)"
           R"(<rect x="30" y="10" width="6" height="44" rx="3"/>)"
           R"(<rect x="39" y="20" width="6" height="24" rx="3"/>)"
           R"(<rect x="48" y="27" width="6" height="10" rx="3"/></g></svg>)"
           "\n";
}

std::string png(int size)
{
    // Square to the edge: home screens cut their own corners. Four by four samples a pixel
    // smooth the bars' edges.
    constexpr int kSamples = 4;
    // Three bytes a pixel, rows packed without padding. The factors are widened first so that the
    // product is not computed in int.
    std::vector<std::uint8_t> pixels(std::size_t(size) * std::size_t(size) * 3);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid. At size 32 a pixel spans 2
                    // units, so column 6 starts with x = 6.125 * 2 = 12.25.
                    const double x = (column + (sx + 0.5) / kSamples) * 64.0 / size;
                    const double y = (row + (sy + 0.5) / kSamples) * 64.0 / size;
                    for (const Bar &bar : kBars)
                        covered += inBar(bar, x, y) ? 1 : 0;
                }
            }
            const double share = double(covered) / (kSamples * kSamples);
            const auto mix = [share](int background, int bar) {
                // The added 0.5 rounds to nearest, as the cast truncates. With 8 of 16 samples
                // covered, red is 22 + 105 * 0.5 + 0.5 = 75.
                return std::uint8_t(background + (bar - background) * share + 0.5);
            };
            std::uint8_t *pixel = &pixels[(std::size_t(row) * std::size_t(size) + column) * 3];
            pixel[0] = mix(0x16, 0x7f);
            pixel[1] = mix(0x32, 0xd1);
            pixel[2] = mix(0x4f, 0xc7);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t length = 0;
    // A null buffer makes libpng only report the length needed; the second call takes it as the
    // capacity and sets it to the bytes written. A row stride of 0 means packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot draw the icon");
    std::string encoded(length, '\0');
    if (!png_image_write_to_memory(&image, encoded.data(), &length, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot draw the icon");
    encoded.resize(length);
    return encoded;
}

std::string ico()
{
    // The size must match the 32 x 32 written in the entry below.
    const std::string picture = png(32);
    // Lowest byte first, as the ICO format requires: little(22, 4) gives 22, 0, 0, 0. That 22 is
    // where the picture begins, after 6 bytes of header and 16 of entry. The result holds zero
    // bytes, so it must be used with its length, not as a C string.
    const auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i)
            text += char((value >> (8 * i)) & 0xff);
        return text;
    };
    // The header (reserved, type 1: icon, one image), then the image's entry: 32 x 32, no
    // palette, one plane, 32 bits, its size and where it begins.
    return little(0, 2) + little(1, 2) + little(1, 2) + little(32, 1) + little(32, 1) +
           little(0, 1) + little(0, 1) + little(1, 2) + little(32, 2) +
           little(std::uint32_t(picture.size()), 4) + little(22, 4) + picture;
}

} // namespace AppIcon
