// The graphics engine's side of objects that GDI makes for a driver: devices,
// clip regions, colour translations, brushes and transforms. The printer
// device context and tests build them here; a driver only sees the public
// part (winddi.h) and the Eng*/*OBJ_* services. Not for the package's
// libraries.
//
// Every object is owned by its creator and freed with its Delete function;
// the Delete functions accept null and ignore objects the engine did not make.
#pragma once

#include "win/winddi.h"

// ---- devices -----------------------------------------------------------------
//
// A device of the engine: the driver's hook table (the DRVFN rows its
// graphics driver library handed over) and, once DrvEnablePDEV has made it,
// the driver's device record. Surfaces associated with the device carry both
// handles; brushes drawn on such a surface are realized by the table's
// DrvRealizeBrush.

// A device with a copy of the c rows; null with ERROR_INVALID_PARAMETER when
// the rows are missing.
WINAPI_EXPORT HDEV Standin_EngCreateDevice(const DRVFN *pdrvfn, ULONG c);
// The driver's record of the device (DrvEnablePDEV's result). FALSE with
// ERROR_INVALID_HANDLE for a bad device.
WINAPI_EXPORT BOOL Standin_EngSetDevicePdev(HDEV hdev, DHPDEV dhpdev);
// The hook of that DDI index in the device's table, or null.
WINAPI_EXPORT PVOID Standin_EngGetDeviceHook(HDEV hdev, ULONG iFunc);
WINAPI_EXPORT BOOL Standin_EngDeleteDevice(HDEV hdev);

// What the engine knows of a surface beyond its SURFOBJ.
typedef struct STANDIN_SURFACE_INFO {
  HDEV hdev;       // the associated device, or null
  FLONG flHooks;   // HOOK_* given to EngAssociateSurface
  BOOL bBanding;   // EngMarkBandingSurface was called
  BOOL bOwnBits;   // the engine allocated the bits
  ULONG cLocks;    // EngLockSurface calls not yet unlocked
} STANDIN_SURFACE_INFO;
WINAPI_EXPORT BOOL Standin_EngQuerySurface(HSURF hsurf, STANDIN_SURFACE_INFO *pinfo);

// ---- clip objects ------------------------------------------------------------
//
// A clip object of the region that the c rectangles cover together. The
// region is kept as non-overlapping rectangles in bands from top to bottom
// (each band's rectangles from left to right); empty rectangles add nothing.
// One rectangle gives DC_RECT, more give DC_COMPLEX; an empty region gives
// DC_RECT with empty bounds, so that nothing is drawn. Each clip object gets
// its own nonzero iUniq.
//
// A driver may move rclBounds (some drivers shift it to draw into a
// temporary bitmap): when rclBounds keeps the region's size, the engine moves
// the whole region with it; otherwise the region is limited to rclBounds.
WINAPI_EXPORT CLIPOBJ *Standin_EngCreateClipObj(const RECTL *prcl, ULONG c);
// A clip object that clips nothing (DC_TRIVIAL); rclBounds bounds the drawing.
WINAPI_EXPORT CLIPOBJ *Standin_EngCreateTrivialClipObj(const RECTL *prclBounds);
WINAPI_EXPORT VOID Standin_EngDeleteClipObj(CLIPOBJ *pco);

// ---- colour translation --------------------------------------------------------
//
// A translation from colours of the source palette to colours of the
// destination palette. An indexed source gives XO_TABLE with one entry per
// source colour (indexed destinations take the nearest colour, the first of
// equals); identical direct palettes give XO_TRIVIAL; other pairs translate
// each value. A null palette on either side gives XO_TRIVIAL. The palettes
// may be deleted afterwards.
WINAPI_EXPORT XLATEOBJ *Standin_EngCreateXlateObj(HPALETTE hpalSrc, HPALETTE hpalDst);
// A table translation (XO_TABLE) of c entries, as for an indexed source.
WINAPI_EXPORT XLATEOBJ *Standin_EngCreateXlateTable(const ULONG *pulXlate, ULONG c);
WINAPI_EXPORT VOID Standin_EngDeleteXlateObj(XLATEOBJ *pxlo);

// ---- brushes -------------------------------------------------------------------
//
// psoTarget is the surface the brush is drawn on: its device realizes the
// brush (BRUSHOBJ_pvGetRbrush), and it must stay valid while the brush is
// used. It may be null for brushes only the engine draws with.

// A solid brush: iSolidColor in the target's format, crColor its RGB colour
// (BRUSHOBJ_ulGetBrushColor).
WINAPI_EXPORT BRUSHOBJ *Standin_EngCreateSolidBrush(SURFOBJ *psoTarget, ULONG iSolidColor, ULONG crColor);
// A hatched brush (HS_HORIZONTAL ... HS_DIAGCROSS). Its pattern is an 8 x 8
// 1-bit bitmap whose 1 bits are the hatch lines; its translation has two
// entries: 0 the background colour, 1 the hatch colour (both in the target's
// format).
WINAPI_EXPORT BRUSHOBJ *Standin_EngCreateHatchBrush(SURFOBJ *psoTarget, ULONG iHatch, ULONG iForeColor,
                                                    ULONG iBackColor);
// A pattern brush: a copy of the pattern bitmap (any SURFOBJ with bits), and
// a copy of pxlo (pattern colours to the target's; null: none).
WINAPI_EXPORT BRUSHOBJ *Standin_EngCreatePatternBrush(SURFOBJ *psoTarget, SURFOBJ *psoPattern, XLATEOBJ *pxlo);
WINAPI_EXPORT VOID Standin_EngDeleteBrush(BRUSHOBJ *pbo);

// ---- paths ----------------------------------------------------------------------
//
// Paths are built with EngCreatePath and PATHOBJ_bMoveTo, _bPolyLineTo,
// _bPolyBezierTo and _bCloseFigure (winddi.h). PATHOBJ_bEnum hands a run out
// in batches of at most 64 points (curves in whole groups of three): the first
// batch keeps PD_BEGINSUBPATH and PD_RESETSTYLE, the last PD_ENDSUBPATH and
// PD_CLOSEFIGURE.

// Appends one run exactly as given (flags PD_*, c points), ending the figure
// that the PATHOBJ_b* builders left open. For runs the builders do not make.
WINAPI_EXPORT BOOL Standin_EngPathAddRecord(PATHOBJ *ppo, FLONG flags, const POINTFIX *pptfx, ULONG c);

// ---- transforms -----------------------------------------------------------------

WINAPI_EXPORT XFORMOBJ *Standin_EngCreateXformObj(const XFORML *pxform);
WINAPI_EXPORT VOID Standin_EngDeleteXformObj(XFORMOBJ *pxo);

// ---- fonts and strings --------------------------------------------------------------
//
// A font object with the public fields of *pfoFields (iFace, flFontType,
// pvConsumer ...), the metrics pifi (the caller's, kept by pointer: they must
// outlive the object; may be null) and, when pxform is not null, its own
// transform from notional to device space. Null with the last error set.
WINAPI_EXPORT FONTOBJ *Standin_EngCreateFontObj(const FONTOBJ *pfoFields, PIFIMETRICS pifi, const XFORML *pxform);
WINAPI_EXPORT VOID Standin_EngDeleteFontObj(FONTOBJ *pfo);
// A string object holding its own copy of cGlyphs UTF-16 units (pwszOrg),
// with flAccel (SO_*) and the code page STROBJ_dwGetCodePage answers.
WINAPI_EXPORT STROBJ *Standin_EngCreateStrObj(LPCWSTR pwsz, ULONG cGlyphs, FLONG flAccel, DWORD dwCodePage);
WINAPI_EXPORT VOID Standin_EngDeleteStrObj(STROBJ *pstro);
// Gives the string its glyph handles and device positions (cGlyphs of each):
// its pgp array and what STROBJ_bEnum hands out.
WINAPI_EXPORT BOOL Standin_EngSetStrObjGlyphs(STROBJ *pstro, const HGLYPH *phg, const POINTL *pptl);
// Gives the font the image of its TrueType file (copied, as the caller's
// bytes may go; the stand-in's own text calls share the face's image; a
// collection as a whole, iFaceIndex its member): what FONTOBJ_pvTrueTypeFontFile answers and
// what FONTOBJ_cGetGlyphs renders.
WINAPI_EXPORT BOOL Standin_EngSetFontObjFile(FONTOBJ *pfo, const void *pvFile, ULONG cjFile, ULONG iFaceIndex);
