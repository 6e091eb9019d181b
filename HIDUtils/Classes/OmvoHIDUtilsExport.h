#pragma once

// The library is built with hidden symbols; what programs may use is marked with this.
#define OMVO_HIDUTILS_EXPORT __attribute__((visibility("default")))
