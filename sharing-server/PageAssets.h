#pragma once

#include <string_view>

// The stylesheet and script of the server's pages, built into the program so that it serves
// them from wherever it runs.
namespace PageAssets {

std::string_view stylesheet();
std::string_view script();

} // namespace PageAssets
