// Lookup of an installed TrueType font family by face name.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

// What Odm_FindFontFace looks for; Odm_FontFaceEnumProc receives it as its
// LPARAM and fills in the first font it accepts.
struct OdmFontFaceSearch {
  WCHAR szFaceName[LF_FACESIZE];  // compared exactly, case included
  BOOL bItalic;                   // the italic state asked for
  BOOL bMatchItalic;              // the font's italic state must be bItalic's
  BOOL bFound;
  LOGFONTW lfFound;
};

// Enumeration callback: accepts a TrueType font (font type bit
// TRUETYPE_FONTTYPE) whose face name is the one looked for and, when asked,
// whose italic state is the one looked for (any nonzero lfItalic is italic).
// The first accepted font is copied and the enumeration stops (0); every
// other font lets it continue (1).
int CALLBACK Odm_FontFaceEnumProc(const LOGFONTW *plf, const TEXTMETRICW *ptm, DWORD dwFontType, LPARAM lParam);

// Looks a face up among the font families of the device context (first a
// TrueType font of that face in the italic state asked for, then one in
// either state). Found: TRUE with *plf the font's LOGFONTW with width 0,
// weight FW_DONTCARE and lfItalic 1 or 0 as asked; the caller sets the
// height. Not found: FALSE and *plf unchanged. The face name is used up to
// LF_FACESIZE - 1 characters; pvReserved is not used.
BOOL Odm_FindFontFace(HDC hdc, LPVOID pvReserved, LPCWSTR pszFaceName, BOOL bItalic, LOGFONTW *plf);
