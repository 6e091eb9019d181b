#pragma once

#include <string>
#include <string_view>

// The server's icon, for tabs, bookmarks and home screens: bars of a waveform on the pages'
// accent colour, as SVG and drawn as PNG at the sizes that phones and browsers ask for.
namespace AppIcon {

std::string_view svg();
// A square PNG of so many pixels a side.
std::string png(int size);
// /favicon.ico for the readers that ask for it by that name: one 32-pixel PNG in an ICO.
std::string ico();

} // namespace AppIcon
