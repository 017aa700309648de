// minihost's mark in the PNGs it writes: a tEXt chunk "Software" with the
// text "minihost" right after the header chunk, by which minihost knows a
// picture of its own that it may replace (the file writer holds the texts).
#pragma once

#include <string>

namespace mh {

// Inserts the mark into a PNG; false when `png` does not begin with a PNG
// signature and header chunk.
bool mark_png(std::string& png);

}  // namespace mh
