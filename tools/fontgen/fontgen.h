// The generator's tables: which face is measured for each resident font, and
// the code-page facts taken from the stand-in's code pages.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "xl_font_resources.h"

// The faces of one family, by file name, in the style order regular, bold,
// italic, bold italic; bMetricCompatible is 0 where no face with the
// family's metrics is packaged and a face of the same kind stands in.
struct FontGenFaces {
  const char *apszFile[4];
  BOOL bMetricCompatible;
};

extern const FontGenFaces g_FontGenFaces[XL_FONT_FAMILIES];

struct FontGenCodePages {
  WCHAR cp1252[256];       // byte -> character, 0 where the code page has none
  WCHAR cp932Single[256];  // single byte of code page 932 -> character, 0 for none
  uint16_t cp932Code[65536];  // member of the Shift-JIS repertoire -> its code, 0 for none
};

// Fills the tables through MultiByteToWideChar and WideCharToMultiByte.
// The Shift-JIS repertoire is every character a single- or double-byte code
// of code page 932 decodes to, less the controls U+0000..U+001F, U+007F,
// U+0080 and the user-defined characters U+E000..U+E757, U+F8F0..U+F8F3;
// each maps back to one code without a default character. FALSE when the
// code pages are not available.
BOOL FontGen_LoadCodePages(FontGenCodePages &cp);
