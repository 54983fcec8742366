// Pen and clip selection of the drawing hooks: the GDI line attributes and
// brush become the PCL XL pen (colour, width, dash, round caps and joins);
// the GDI clip object becomes the PCL XL clip, written only when it changed.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

struct PDEV;

// Pen styles of a pen description.
#define PEN_KIND_SOLID 1
#define PEN_KIND_STYLED 7

// A pen as the line attributes describe it: cStyle dash and gap lengths in
// device pixels follow the header.
struct PenDescription {
  int16_t nKind;     // PEN_KIND_*
  int16_t reserved;
  int32_t nWidth;    // device pixels
  int32_t cStyle;
  int32_t Style[1];
};

// Bytes of a pen description with room for c dash entries.
constexpr size_t Draw_PenDescriptionBytes(ULONG c) { return offsetof(PenDescription, Style) + size_t(c ? c : 1) * 4; }

// Selects the pen: NullPen without line attributes (result 0), else the
// brush's colour (grey with print-black in greyscale mode), the width, round
// caps and joins and the dash pattern (result 1).
int Draw_SetPen(PDEV *pPdev, LINEATTRS *pla, BRUSHOBJ *pbo, XFORMOBJ *pxo, BOOL bPrintBlack);

// Fills the pen description from the line attributes and the transform; its
// Style array must hold pla->cstyle entries. 1, or 0 without a description.
int Draw_ReadLineAttrs(PDEV *pPdev, const LINEATTRS *pla, XFORMOBJ *pxo, PenDescription *pPen);

// Selects the clip: a rectangle, a complex region as a clip path, or the
// page for a trivial clip; nothing while the clip-bypass flag is set or when
// the clip did not change. 1.
int Draw_SetClip(PDEV *pPdev, CLIPOBJ *pco);

// Frees the record's copy of the last clip path and sets its segment count
// to 0.
void Draw_ForgetClipPath(PDEV *pPdev);

// Forgets the identity of the last clip object, so that the next clip is
// selected again (for hooks that set a clip of their own).
void Draw_ForgetClipIdentity(PDEV *pPdev);
