// The downloaded-font list of a device record: the fonts the driver has
// defined in the printer, with the character codes each holds; their names;
// and the font header (descriptor, BR or GT and GC segments, null segment)
// with the TrueType tables taken from the font's file image.
#pragma once

#include <cstdint>

#include <win/windows.h>

struct PDEV;

#define DLFONT_INITIAL_ENTRIES 20
#define DLFONT_MAX_ENTRIES 200
#define DLFONT_NAME_SIZE 64

// One variant of a downloaded font: a bitmap font per font id, an outline
// font per face style and glyph-index flag; one bit per character code (bit
// 31 - c % 32 of word c / 32).
struct DownloadedFontVariant {
  int32_t nFontId;
  int32_t nFaceStyle;
  int32_t bGlyphIndex;
  uint32_t Map[2048];
};

struct DownloadedFont {
  char szName[DLFONT_NAME_SIZE];
  uint16_t nVariants;
  DownloadedFontVariant **ppVariants;
};

// Empties the list, frees its entries and starts a new empty list with room
// for 20 fonts.
void Font_InitDownloadedFontList(PDEV *pPdev);

// Frees the list with its entries.
void Font_FreeDownloadedFontList(PDEV *pPdev);

// Writes RemoveFont for every variant of every font and empties the list,
// which keeps its storage; no font is current.
void Font_PurgeDownloadedFonts(PDEV *pPdev);

// "BP%08ld%s" of the font id and the family name, cut to 63 characters. 1.
int Font_MakeDownloadName(PDEV *pPdev, int32_t nFontId, const char *pszFamily, char *pszName);

// 1 when the printer has the font already (it becomes current); 0 after the
// font was added as current (or none is current when it cannot be added).
int Font_FindDownloadedFont(PDEV *pPdev, const char *pszFamily, int32_t nFontId, int32_t nFaceStyle,
                            int32_t bGlyphIndex, BOOL bBitmap);
// Adds a new font (nEntry -1) or a new variant of entry nEntry. 1, 0 when it
// cannot be allocated.
int Font_AddDownloadedFont(PDEV *pPdev, const char *pszFamily, int32_t nFontId, int32_t nFaceStyle, int32_t bGlyphIndex,
                           int nEntry, BOOL bBitmap);
// 1 when the current font holds the code already, else marks it and gives 0.
int Font_MarkCharDownloaded(PDEV *pPdev, uint16_t wCode);

// The font header. A TrueType font (not bBitmap) carries the GT segment when
// its file image is given: pImage with cbImage bytes, the member's tables
// counted from dwBase.
void Font_WriteFontHeader(PDEV *pPdev, const char *pszName, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase,
                          BOOL bBitmap);
void Font_WriteGtSegment(PDEV *pPdev, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase);
// The sum of the six GT tables' lengths, each rounded up to 4; 0 without an image.
uint32_t Font_SumTableSizes(const BYTE *pImage, uint32_t cbImage, uint32_t dwBase);
// The length of the table (0 when the image lacks it); with pDest, copies up to
// cbCount of its bytes from dwOffset (zero beyond the image). A tag of 0 reads
// from the start of the image.
uint32_t Font_ReadTrueTypeTable(const BYTE *pImage, uint32_t cbImage, uint32_t dwTag, uint32_t dwOffset, BYTE *pDest,
                                uint32_t cbCount, uint32_t dwBase);
// The offset of the table in the image's directory (and its length), 0 when
// there is none. Offsets count from the start of the file, the image holds
// the file from dwBase on; a table whose bytes do not all lie inside the
// image counts as missing.
uint32_t Font_FindTableOffset(const BYTE *pImage, uint32_t cbImage, uint32_t dwTag, uint32_t dwBase,
                              uint32_t *pcbLength);
// The offset of the collection member whose Windows family name (in a
// language accepted for the character set) is the given one; the first
// member's when none is.
uint32_t Font_FindCollectionMember(const WCHAR *pwszFamily, BYTE jWinCharSet, const BYTE *pImage, uint32_t cbImage);

// A table tag from its four characters.
constexpr uint32_t Font_Tag(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// Big-endian reads bounded by the image: 0 beyond it.
uint16_t Font_Read16(const BYTE *pImage, uint32_t cbImage, uint64_t dwOffset);
uint32_t Font_Read32(const BYTE *pImage, uint32_t cbImage, uint64_t dwOffset);
