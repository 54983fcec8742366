// The device-font table of a device record, read from the font library's
// resources, the device-font substitution of TrueType text and the test of
// the Japanese device fonts' repertoire.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

#include "xl_font_resources.h"

struct PDEV;

// One resident font of the printer, built from its type-259 resource.
// Entries come in families of four (regular, bold, italic, bold italic):
// the variant of entry i is i % 4, its family i / 4 + 1.
struct DeviceFontEntry {
  IFIMETRICS *pMetrics;    // own, patched copy; null when the resource is missing
  FD_GLYPHSET *pGlyphSet;  // null when the font's character set has none
  uint16_t cbWidthTable;   // bytes of pWidthTable, 0 for none
  uint16_t *pWidthTable;   // advances in font units from chFirstChar on
  char szName[17];         // the printer's 16-character font name
  uint16_t wSymbolSet;     // PCL symbol set of SetFont
  BYTE bBoldSimulated;     // the printer emboldens this variant
  BYTE bItalicSimulated;   // the printer slants this variant
  BYTE bSharedGlyphSet;    // pGlyphSet is a counted set the table's Shift-JIS fonts share
};

// PCL symbol sets of the device fonts.
#define XL_SYMSET_SYMBOL 621      // 19M
#define XL_SYMSET_WINGDINGS 18540  // 579L
#define XL_SYMSET_DINGBATS 460    // 14L
#define XL_SYMSET_JAPANESE 619    // 19K
#define XL_SYMSET_WIN_LATIN1 629  // 19U

// Clears the record's device-font area and builds its table of the printer's
// resident fonts (byDeviceFontCount entries of the job's settings, entry i
// from resource id i + 1 of the font module); an allocation failure leaves
// the table null.
void Font_LoadDeviceFonts(PDEV *pPdev);
// The same, but the entries are filled when the table is first read through
// Font_GetDeviceFont: a job that prints no text in a device font never pays
// for them. The table and its size are there at once.
void Font_PrepareDeviceFonts(PDEV *pPdev);

// Fills one entry from resource id nIndex + 1: 1 when the resource was
// found, 0 when the font module is not open or the resource is missing or
// malformed (the entry stays empty). Every read stays inside the resource.
int Font_LoadDeviceFont(PDEV *pPdev, DeviceFontEntry *pEntry, int nIndex);

// Fills the entry from the bytes of a type-259 resource (cbResource bytes),
// taking the Shift-JIS glyph set from the font module: what
// Font_LoadDeviceFont does once it has found the resource.
int Font_FillDeviceFontEntry(HANDLE hFontModule, DeviceFontEntry *pEntry, int nIndex, const BYTE *pResource,
                             ULONG cbResource);

// Frees the entry's width table, glyph set and metrics.
void Font_FreeDeviceFontEntry(DeviceFontEntry *pEntry);

// Frees every entry's data and the table.
void Font_FreeDeviceFonts(PDEV *pPdev);

// The table entry for the 1-based face number iFace, or null when the face
// lies outside byDeviceFontCount or the table (or there is no table). The
// first call fills a prepared table's entries.
DeviceFontEntry *Font_GetDeviceFont(PDEV *pPdev, ULONG iFace);

// DrvQueryFontData for a device font: the extents (QFD_MAXEXTENTS, 124
// bytes of FD_DEVICEMETRICS) or a glyph's advance and ink box
// (QFD_GLYPHANDBITMAP) of face pfo->iFace, in device space through the
// font's transform. FD_ERROR for a font that is not one of the device
// fonts, a font without transform or metrics, or another mode.
LONG Font_QueryDeviceFontData(PDEV *pPdev, FONTOBJ *pfo, ULONG iMode, HGLYPH hg, GLYPHDATA *pgd, PVOID pv,
                              ULONG cjSize);

// The device-font entry to print a TrueType string with, or -1 for none
// (the string is downloaded). pszFamily is the font's family name in narrow
// characters (cbFamily bytes), bVertical tells a vertical font (name with a
// leading at sign), bGlyphIndex glyph-index text.
int Font_SelectSubstitute(PDEV *pPdev, FONTOBJ *pfo, const IFIMETRICS *pifi, STROBJ *pstro, const char *pszFamily,
                          int cbFamily, BOOL bVertical, BOOL bGlyphIndex);

// 1 when the UTF-16 unit is one of the 7,484 characters of the Japanese
// device fonts (code page 932's repertoire less controls and user-defined
// characters), else 0.
int Text_IsCp932Char(WCHAR wc);
