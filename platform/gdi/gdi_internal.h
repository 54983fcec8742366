// Shared internals of the stand-in's GDI (not exported).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/winbase.h"
#include "win/wingdi.h"

namespace gdi {

// ---- object table (objects.cpp) ---------------------------------------------
//
// Every GDI object (device contexts now; fonts, pens, brushes and bitmaps as
// they come) is an entry of one table. A handle value is
//   generation << 24 | kind << 16 | slot index + 1
// so it is never null, tells its kind without a lookup, and a handle whose
// object was deleted stays invalid after its slot is reused. Objects are held
// by shared pointers: a caller that looked one up keeps it alive even when
// another thread deletes the handle meanwhile.

enum ObjectKind : BYTE {
  OBJ_KIND_DC = 1,
  OBJ_KIND_SURFACE = 2,  // engine surfaces and bitmaps (HSURF, HBITMAP)
  OBJ_KIND_PALETTE = 3,  // palettes of the engine and of CreatePalette (HPALETTE)
  OBJ_KIND_DEVICE = 4,   // engine devices (HDEV)
  OBJ_KIND_PEN = 5,      // HPEN (gdi_objects.cpp)
  OBJ_KIND_BRUSH = 6,    // HBRUSH
  OBJ_KIND_REGION = 7,   // HRGN
  OBJ_KIND_FONT = 8,     // HFONT (text_font.cpp)
  OBJ_KIND_ICON = 9,     // HICON (ui_draw.cpp)
};

// The kind of a handle as its value tells it (0 for no handle of the table).
BYTE handleKind(HANDLE handle);

// A new handle for the object; null with ERROR_NOT_ENOUGH_MEMORY when the
// table is full.
HANDLE addObject(BYTE kind, std::shared_ptr<void> object);
// The object of a live handle of that kind, else null with ERROR_INVALID_HANDLE.
std::shared_ptr<void> findObject(HANDLE handle, BYTE kind);
// Removes a live handle of that kind; FALSE with ERROR_INVALID_HANDLE otherwise.
BOOL removeObject(HANDLE handle, BYTE kind);

// ---- device contexts (dc.cpp) -----------------------------------------------

enum DcKind : DWORD {
  DC_KIND_MEMORY = 1,       // CreateCompatibleDC
  DC_KIND_SCREEN = 2,       // the display
  DC_KIND_PRINTER = 3,      // CreateDCW of a printer
  DC_KIND_INFORMATION = 4,  // CreateICW of a printer
};

struct PrinterDc;  // printer_dc.h
struct DcState;    // gdi_draw.h: attributes, selected objects, path

struct DcRecord {
  DWORD kind = DC_KIND_MEMORY;
  BOOL fromGetDC = FALSE;  // released by ReleaseDC, not deleted by DeleteDC
  HWND hwnd = nullptr;     // the window of a GetDC context (null: the screen)
  LONG logPixelsX = 96;
  LONG logPixelsY = 96;
  std::shared_ptr<PrinterDc> printer;  // the printer's driver (printer kinds only)
  std::shared_ptr<DcState> state;      // made by addDc
};

// The record of a live device context, else null with ERROR_INVALID_HANDLE.
std::shared_ptr<DcRecord> findDc(HDC hdc);
// A new handle for a context; null with ERROR_NOT_ENOUGH_MEMORY.
HDC addDc(const DcRecord &record);

// ---- installed fonts (font_table.cpp) ---------------------------------------
//
// The TrueType and OpenType faces that fontconfig lists, read once per process
// with FreeType. Names are those of the font's name table as GDI uses them:
// the family (name 1) groups at most the regular, bold, italic and bold italic
// faces of a design, the style is name 2 and the full name name 4.

struct FontFace {
  std::string path;  // POSIX path of the font file
  LONG index = 0;    // face index inside a collection
  std::u16string family;
  std::u16string style;
  std::u16string fullName;
  LONG weight = FW_NORMAL;
  bool italic = false;
  bool bold = false;     // fsSelection bold bit (or head macStyle)
  bool regular = false;  // fsSelection regular bit, or neither bold nor italic
  bool fixedPitch = false;
  BYTE familyClass = FF_DONTCARE;  // FF_* value
  bool cffOutlines = false;        // PostScript outlines in an OpenType file
  bool layoutTables = false;       // GSUB or GPOS present
  bool signature = false;          // DSIG present
  bool symbolEncoding = false;     // symbol cmap (3,0)
  FONTSIGNATURE fontSig{};
  // What the character map covers: every basic Latin letter and digit; the
  // kana, the prolonged sound mark and common ideographs.
  bool latinLetters = false;
  bool japaneseText = false;
  // Design metrics, in font units.
  UINT unitsPerEm = 2048;
  LONG winAscent = 0;
  LONG winDescent = 0;
  LONG hheaAscender = 0;
  LONG hheaDescender = 0;  // negative below the baseline
  LONG hheaLineGap = 0;
  LONG avgCharWidth = 0;
  LONG maxAdvance = 0;
  WCHAR firstChar = 0x20;
  WCHAR lastChar = 0xFFFF;
  WCHAR defaultChar = 0x20;
  WCHAR breakChar = 0x20;
};

// A family as the font functions report it. The Windows core families that
// fontconfig maps to metric-compatible fonts (Arial ...) are families of
// their own under the Windows name, sharing the faces of the font that
// stands for them.
struct FontFamily {
  std::u16string name;
  std::u16string substituteOf;            // empty for a real family
  std::vector<const FontFace *> faces;    // upright by weight, then italic by weight
};

struct FontTable {
  std::vector<FontFace> faces;
  std::vector<FontFamily> families;  // sorted by name, ignoring case
};

// Built on first use; never changes afterwards.
const FontTable &fontTable();
// The family of that name (ignoring case), or null.
const FontFamily *findFontFamily(std::u16string_view name);
// The face that stands for the family in a list of families: the upright face
// nearest to FW_NORMAL.
const FontFace *representativeFace(const FontFamily &family);

// Character sets: the first one a face supports (in code-page bit order), and
// whether it supports a given one.
BYTE primaryCharset(const FontFace &face);
bool faceSupportsCharset(const FontFace &face, BYTE charset);
// The script name of a character set ("Western" ...), empty when unknown.
const char16_t *charsetScriptName(BYTE charset);

// The text metrics of the face realised at lfHeight (LOGFONT meaning:
// negative the em height, positive the cell height, 0 the default height) on
// a device of these resolutions, in that character set.
void faceTextMetrics(const FontFace &face, LONG lfHeight, LONG dpiX, LONG dpiY, BYTE charset, NEWTEXTMETRICW *ntm);

// A LOGFONTW describing the face under a family name, with the metrics of
// faceTextMetrics.
void faceLogFont(const FontFace &face, std::u16string_view familyName, const NEWTEXTMETRICW &ntm, LOGFONTW *lf);

// Copies at most capacity - 1 units and a terminator.
void copyName(WCHAR *dst, size_t capacity, std::u16string_view src);

}  // namespace gdi
