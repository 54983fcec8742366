// The font, character and text operators: font-header pieces, character
// downloads, RemoveFont, SetFont and Text with its spacing arrays. Font data
// inside the stream (font-header segments and character headers) is
// big-endian whatever the stream's byte order.
#pragma once

#include <cstdint>

#include <win/windows.h>

struct PDEV;

// What SetFont selects: the name in the first 64 bytes, then the character
// size and the symbol set (little-endian).
#pragma pack(push, 1)
struct XlFontSelection {
  char szName[64];
  uint16_t wCharSize;
  uint16_t wSymbolSet;
};
#pragma pack(pop)
static_assert(sizeof(XlFontSelection) == 68);

// A TrueType character: bearing and advance kept in the byte order they are
// sent in (the font's big-endian order), the two code-less markers (the
// character is sent under code 0xFFFF when either is set; with the first set
// its glyph id is sent as 0) and the glyph index.
struct XlTrueTypeGlyph {
  uint16_t wLeftSideBearing;
  uint16_t wAdvanceWidth;
  uint16_t bDefaultChar;
  uint16_t bComponent;
  uint16_t wGlyphIndex;
};

// A bitmap character: its offsets and size in pixels and the width of a
// source row in bits.
struct XlBitmapGlyph {
  int16_t nLeftOffset;
  int16_t nTopOffset;
  uint16_t wWidth;
  uint16_t wHeight;
  uint16_t wSourceRowBits;
};

// 0xC1 length 0xF8 0xA7 ReadFontHeader, the four-byte data length and the data.
void Xl_WriteReadFontHeader(PDEV *pPdev, const void *pData, uint16_t cbData);

// BeginChar for the font when no character is open yet, then ReadChar with
// the character header and its data: format 1 for a TrueType glyph, format 0
// for a bitmap glyph (bBitmap) whose rows are padded to the character width.
void Xl_WriteChar(PDEV *pPdev, const char *pszFontName, const BYTE *pData, uint32_t cbData, uint16_t wCode,
                  const XlTrueTypeGlyph *pTrueType, const XlBitmapGlyph *pBitmap, BOOL bBitmap);

void Xl_WriteRemoveFont(PDEV *pPdev, const char *pszFontName);
void Xl_WriteSetFont(PDEV *pPdev, const XlFontSelection *pSelection);

// TextData (16-bit codes with bWide, else bytes), the spacing arrays that hold
// a value other than 0 (count 2 and more), Text. bMarks: the text marks the
// page even when it is all blanks; bDoubleByte: the codes are Shift-JIS.
void Xl_WriteText(PDEV *pPdev, BOOL bWide, BOOL bMarks, BOOL bDoubleByte, const void *pText, const int16_t *pXSpacing,
                  const int16_t *pYSpacing, uint16_t nCount);

uint32_t Xl_SwapUInt32(uint32_t value);
// The smallest r with r * r >= a * a + b * b.
uint32_t Xl_IntHypot(int32_t a, int32_t b);
