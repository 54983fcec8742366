// A tiny TrueType face written for font tests: one square glyph that every
// character of a list maps to, under a family name of the test's choosing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The font file: glyph 0 empty, glyph 1 a square, each character of chars
// (ascending, no duplicates, no U+FFFF) mapped to glyph 1 through a Unicode
// map; codePages are the OS/2 code-page bits (ulCodePageRange1).
std::vector<uint8_t> TinyFace(const std::string &family, const std::u16string &chars, uint32_t codePages);
