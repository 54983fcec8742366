// A printer's rendering library for the tests of printer device contexts: a
// hook table of device, framing, escape and brush hooks that log their calls,
// report an A4 page at 600 dpi and write a line per document and page to the
// printer handle they were enabled with.
#include <cstdio>
#include <cstring>
#include <string>

#include <standin/engine.h>
#include <win/windows.h>
#include <win/winddi.h>
#include <win/wingdi.h>
#include <win/winspool.h>

#include "gdi_driver_double.h"

namespace {

GDI_DOUBLE_LOG g_log = nullptr;
GDI_DRIVER_DOUBLE_SETTINGS g_settings = {};

void Log(const std::string &line) {
  if (g_log) g_log(line.c_str());
}

std::string Narrow(LPCWSTR text) {
  std::string out;
  if (!text) return "(null)";
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

constexpr DWORD kMagic = 0x47445631;

struct DoublePdev {
  DWORD magic;
  HANDLE hPrinter;
  HDEV hdev;
  HSURF hsurf;
  int page;
  int band;
};

DoublePdev *PdevOf(DHPDEV dhpdev) {
  auto *pdev = reinterpret_cast<DoublePdev *>(dhpdev);
  return pdev && pdev->magic == kMagic ? pdev : nullptr;
}

DoublePdev *PdevOf(SURFOBJ *pso) { return pso ? PdevOf(pso->dhpdev) : nullptr; }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Write(DoublePdev *pdev, const std::string &text) {
  DWORD written = 0;
  return WritePrinter(pdev->hPrinter, const_cast<char *>(text.data()), static_cast<DWORD>(text.size()), &written);
}

// ---- device hooks -----------------------------------------------------------

DHPDEV DrvEnablePDEV(DEVMODEW *pdm, LPWSTR, ULONG cPat, HSURF *phsurfPatterns, ULONG cjCaps, ULONG *pdevcaps,
                     ULONG cjDevInfo, DEVINFO *pdi, HDEV, LPWSTR pwszDeviceName, HANDLE hDriver) {
  // The printer handle must be the printer's: its name is asked through it.
  char printer[64] = "?";
  DWORD needed = 0;
  GetPrinterW(hDriver, 2, nullptr, 0, &needed);
  std::string buffer(needed, '\0');
  if (needed && GetPrinterW(hDriver, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed))
    snprintf(printer, sizeof(printer), "%s",
             Narrow(reinterpret_cast<PRINTER_INFO_2W *>(buffer.data())->pPrinterName).c_str());
  Log("DrvEnablePDEV device=" + Narrow(pwszDeviceName) + " printer=" + printer +
      " copies=" + (pdm ? std::to_string(pdm->dmCopies) : std::string("none")));
  if (g_settings.enablePdevNoError) {
    SetLastError(ERROR_SUCCESS);  // nothing left of the printer query either
    return nullptr;
  }
  if (g_settings.enablePdevError) {
    SetLastError(g_settings.enablePdevError);
    return nullptr;
  }
  GDIINFO gi = {};
  gi.ulVersion = 0x400;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzSize = GDI_DOUBLE_HORZSIZE;
  gi.ulVertSize = GDI_DOUBLE_VERTSIZE;
  gi.ulHorzRes = GDI_DOUBLE_HORZRES;
  gi.ulVertRes = GDI_DOUBLE_VERTRES;
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  gi.ulNumColors = 0xFFFFFF;
  gi.ulLogPixelsX = GDI_DOUBLE_DPI;
  gi.ulLogPixelsY = GDI_DOUBLE_DPI;
  gi.flTextCaps = GDI_DOUBLE_TEXTCAPS;
  gi.ulAspectX = GDI_DOUBLE_DPI;
  gi.ulAspectY = GDI_DOUBLE_DPI;
  gi.ulAspectXY = 849;
  gi.ptlPhysOffset = {GDI_DOUBLE_OFFSET_X, GDI_DOUBLE_OFFSET_Y};
  gi.szlPhysSize = {GDI_DOUBLE_PHYS_WIDTH, GDI_DOUBLE_PHYS_HEIGHT};
  gi.ulHTOutputFormat = HT_FORMAT_24BPP;
  memset(pdevcaps, 0, cjCaps);
  memcpy(pdevcaps, &gi, cjCaps < sizeof(gi) ? cjCaps : sizeof(gi));
  DEVINFO di = {};
  di.flGraphicsCaps = g_settings.graphicsCaps;
  di.iDitherFormat = BMF_24BPP;
  memset(pdi, 0, cjDevInfo);
  memcpy(pdi, &di, cjDevInfo < sizeof(di) ? cjDevInfo : sizeof(di));
  if (phsurfPatterns) memset(phsurfPatterns, 0, cPat * sizeof(HSURF));

  auto *pdev = new DoublePdev{kMagic, hDriver, nullptr, nullptr, 0, 0};
  return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvCompletePDEV") + (pdev && hdev ? "" : " bad"));
  if (pdev) pdev->hdev = hdev;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvDisablePDEV") + (pdev ? "" : " bad"));
  if (!pdev) return;
  pdev->magic = 0;
  delete pdev;
}

// Carries the page count of the running document to the new record.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  DoublePdev *pOld = PdevOf(dhpdevOld), *pNew = PdevOf(dhpdevNew);
  Log(std::string("DrvResetPDEV") + (pOld && pNew && pOld != pNew ? "" : " bad"));
  if (!pOld || !pNew) return Fail(ERROR_INVALID_PARAMETER);
  if (g_settings.resetPdevError) return Fail(g_settings.resetPdevError);
  pNew->page = pOld->page;
  return TRUE;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvEnableSurface") + (pdev ? "" : " bad"));
  if (!pdev) return nullptr;
  if (g_settings.enableSurfaceError) {
    SetLastError(g_settings.enableSurfaceError);
    return nullptr;
  }
  SIZEL size = {GDI_DOUBLE_HORZRES, GDI_DOUBLE_VERTRES};
  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (!hsurf) return nullptr;
  if (!EngAssociateSurface(hsurf, pdev->hdev, g_settings.drawHooks) ||
      (g_settings.bandedSurface && !EngMarkBandingSurface(hsurf))) {
    EngDeleteSurface(hsurf);
    return nullptr;
  }
  pdev->hsurf = hsurf;
  return hsurf;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvDisableSurface") + (pdev ? "" : " bad"));
  if (!pdev || !pdev->hsurf) return;
  EngDeleteSurface(pdev->hsurf);
  pdev->hsurf = nullptr;
}

void DrvDisableDriver() { Log("DrvDisableDriver"); }

// ---- framing hooks: each writes a line to the printer ---------------------------

BOOL DrvStartDoc(SURFOBJ *pso, LPWSTR pwszDocName, DWORD dwJobId) {
  DoublePdev *pdev = PdevOf(pso);
  Log("DrvStartDoc " + Narrow(pwszDocName) + " job=" + (dwJobId ? "set" : "0") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  if (g_settings.startDocError) return Fail(g_settings.startDocError);
  pdev->page = 0;
  return Write(pdev, "doc " + Narrow(pwszDocName) + "\n");
}

BOOL DrvStartPage(SURFOBJ *pso) {
  DoublePdev *pdev = PdevOf(pso);
  Log(std::string("DrvStartPage") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  ++pdev->page;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ *pso) {
  DoublePdev *pdev = PdevOf(pso);
  Log(std::string("DrvSendPage") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  if (g_settings.sendPageError) return Fail(g_settings.sendPageError);
  return Write(pdev, "page " + std::to_string(pdev->page) + "\n");
}

BOOL DrvEndDoc(SURFOBJ *pso, FLONG fl) {
  DoublePdev *pdev = PdevOf(pso);
  Log("DrvEndDoc " + std::to_string(fl) + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  return fl ? TRUE : Write(pdev, "end\n");
}

BOOL DrvStartBanding(SURFOBJ *pso, POINTL *pptl) {
  DoublePdev *pdev = PdevOf(pso);
  Log(std::string("DrvStartBanding") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  pdev->band = 0;
  if (pptl) *pptl = {0, 0};
  return TRUE;
}

BOOL DrvNextBand(SURFOBJ *pso, POINTL *pptl) {
  DoublePdev *pdev = PdevOf(pso);
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  if (!g_settings.endlessBands && ++pdev->band >= g_settings.bandCount) {
    Log("DrvNextBand last");
    if (pptl) *pptl = {-1, -1};
    return Write(pdev, "page " + std::to_string(pdev->page) + " banded\n");
  }
  if (!g_settings.endlessBands) Log("DrvNextBand " + std::to_string(pdev->band));
  if (pptl) *pptl = {0, pdev->band * 100};
  return TRUE;
}

// ---- escapes and brushes ----------------------------------------------------------

ULONG DrvEscape(SURFOBJ *pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  DoublePdev *pdev = PdevOf(pso);
  char line[96];
  snprintf(line, sizeof(line), "DrvEscape 0x%lx in=%lu out=%lu%s", static_cast<unsigned long>(iEsc),
           static_cast<unsigned long>(cjIn), static_cast<unsigned long>(cjOut), pdev ? "" : " bad");
  Log(line);
  if (!pdev) return 0;
  switch (iEsc) {
    case QUERYESCSUPPORT: {
      if (cjIn < sizeof(DWORD) || !pvIn) return 0;
      DWORD code;
      memcpy(&code, pvIn, sizeof(code));
      return code == QUERYESCSUPPORT || code == GDI_DOUBLE_ESC_ECHO || code == GDI_DOUBLE_ESC_REALIZE_BRUSH ||
             code == GDI_DOUBLE_ESC_WRITE;
    }
    case GDI_DOUBLE_ESC_ECHO: {
      ULONG n = cjIn < cjOut ? cjIn : cjOut;
      if (n) memcpy(pvOut, pvIn, n);
      return n;
    }
    case GDI_DOUBLE_ESC_REALIZE_BRUSH: {
      BRUSHOBJ *pbo = Standin_EngCreateSolidBrush(pso, 0x0000FF, RGB(255, 0, 0));
      PVOID realized = pbo ? BRUSHOBJ_pvGetRbrush(pbo) : nullptr;
      Standin_EngDeleteBrush(pbo);
      return realized ? 1 : 0;
    }
    case GDI_DOUBLE_ESC_WRITE:
      return Write(pdev, std::string(static_cast<const char *>(pvIn), cjIn)) ? cjIn : 0;
    default:
      return 0;
  }
}

// The realization of the double: the hatch style and the pattern's size.
struct DoubleBrush {
  ULONG hatch;
  LONG cx, cy;
};

BOOL DrvRealizeBrush(BRUSHOBJ *pbo, SURFOBJ *psoTarget, SURFOBJ *psoPattern, SURFOBJ *, XLATEOBJ *, ULONG iHatch) {
  std::string line = "DrvRealizeBrush";
  if (iHatch < HS_DDI_MAX) line += " hatch=" + std::to_string(iHatch);
  else if (psoPattern)
    line += " pattern=" + std::to_string(psoPattern->sizlBitmap.cx) + "x" + std::to_string(psoPattern->sizlBitmap.cy);
  Log(line + (PdevOf(psoTarget) ? "" : " bad"));
  auto *realized = static_cast<DoubleBrush *>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(DoubleBrush)));
  if (!realized) return FALSE;
  *realized = {iHatch, psoPattern ? psoPattern->sizlBitmap.cx : 0, psoPattern ? psoPattern->sizlBitmap.cy : 0};
  return TRUE;
}

// ---- drawing hooks: each logs the call and its objects ----------------------------

std::string Hex(ULONG v) {
  char text[16];
  snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(v));
  return text;
}

std::string Num(double v) {
  char text[32];
  snprintf(text, sizeof(text), "%g", v);
  return text;
}

std::string Point(const POINTFIX &p) { return Num(p.x / 16.0) + "," + Num(p.y / 16.0); }

std::string Rect(const RECTL &r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string PathText(PATHOBJ *ppo) {
  if (!ppo) return "path=none";
  std::string out = "path";
  if (ppo->fl & PO_BEZIERS) out += "(beziers)";
  out += "=";
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  bool more;
  do {
    more = PATHOBJ_bEnum(ppo, &pd);
    ULONG i = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
      out += " M " + Point(pd.pptfx[0]);
      i = 1;
    }
    if (i < pd.count) out += (pd.flags & PD_BEZIERS) ? " C" : " L";
    for (; i < pd.count; ++i) out += " " + Point(pd.pptfx[i]);
    if (pd.flags & PD_CLOSEFIGURE) out += " Z";
  } while (more);
  return out;
}

std::string ClipText(CLIPOBJ *pco) {
  if (!pco) return "clip=none";
  switch (pco->iDComplexity) {
    case DC_TRIVIAL: return "clip=trivial";
    case DC_RECT: return "clip=rect(" + Rect(pco->rclBounds) + ")";
    default: {
      std::string out = "clip=complex(";
      CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
      struct {
        ULONG c;
        RECTL r[8];
      } rects;
      bool more, first = true;
      do {
        more = CLIPOBJ_bEnum(pco, sizeof(rects), &rects.c);
        for (ULONG i = 0; i < rects.c; ++i) {
          out += (first ? "" : " ") + Rect(rects.r[i]);
          first = false;
        }
      } while (more);
      return out + ")";
    }
  }
}

std::string BrushText(BRUSHOBJ *pbo) {
  if (!pbo) return "brush=none";
  if (pbo->iSolidColor != 0xFFFFFFFF) return "brush=" + Hex(pbo->iSolidColor);
  auto *realized = static_cast<DoubleBrush *>(BRUSHOBJ_pvGetRbrush(pbo));
  if (!realized) return "brush=unrealized";
  if (realized->hatch < HS_DDI_MAX) return "brush=hatch" + std::to_string(realized->hatch);
  return "brush=pattern" + std::to_string(realized->cx) + "x" + std::to_string(realized->cy);
}

std::string LineText(LINEATTRS *pla) {
  if (!pla) return "la=none";
  std::string out = "la=" + Hex(pla->fl);
  if (pla->fl & LA_GEOMETRIC)
    out += ",w=" + Num(pla->elWidth.e) + ",join=" + std::to_string(pla->iJoin) + ",cap=" + std::to_string(pla->iEndCap);
  else
    out += ",w=" + std::to_string(pla->elWidth.l);
  if (pla->cstyle) {
    out += ",style=";
    for (ULONG i = 0; i < pla->cstyle; ++i)
      out += (i ? "/" : "") + ((pla->fl & LA_GEOMETRIC) ? Num(pla->pstyle[i].e) : std::to_string(pla->pstyle[i].l));
  }
  return out;
}

std::string XformText(XFORMOBJ *pxo) {
  XFORML xf;
  if (!pxo || XFORMOBJ_iGetXform(pxo, &xf) == DDI_ERROR) return "xform=none";
  return "xform=" + Num(xf.eM11) + "," + Num(xf.eM22);
}

BOOL Drawn(ULONG hook, const std::string &line) {
  Log(line);
  if (g_settings.refuseHooks & hook) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return TRUE;
}

BOOL DrvStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo, POINTL *, LINEATTRS *pla,
                   MIX mix) {
  return Drawn(HOOK_STROKEPATH, std::string("DrvStrokePath") + (PdevOf(pso) ? "" : " bad") + " " + PathText(ppo) +
                                    " " + ClipText(pco) + " " + BrushText(pbo) + " " + LineText(pla) + " " +
                                    XformText(pxo) + " mix=" + Hex(mix));
}

BOOL DrvFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *, MIX mix, FLONG flOptions) {
  return Drawn(HOOK_FILLPATH, std::string("DrvFillPath") + (PdevOf(pso) ? "" : " bad") + " " + PathText(ppo) + " " +
                                  ClipText(pco) + " " + BrushText(pbo) + " mix=" + Hex(mix) +
                                  (flOptions & FP_WINDINGMODE ? " winding" : " alternate"));
}

BOOL DrvStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pboStroke,
                          LINEATTRS *pla, BRUSHOBJ *pboFill, POINTL *, MIX mix, FLONG flOptions) {
  return Drawn(HOOK_STROKEANDFILLPATH, std::string("DrvStrokeAndFillPath") + (PdevOf(pso) ? "" : " bad") + " " +
                                           PathText(ppo) + " " + ClipText(pco) + " stroke" + BrushText(pboStroke) +
                                           " fill" + BrushText(pboFill) + " " + LineText(pla) + " " + XformText(pxo) +
                                           " mix=" + Hex(mix) + (flOptions & FP_WINDINGMODE ? " winding" : " alternate"));
}

BOOL DrvLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL *, MIX mix) {
  return Drawn(HOOK_LINETO, std::string("DrvLineTo") + (PdevOf(pso) ? "" : " bad") + " " + std::to_string(x1) + "," +
                                std::to_string(y1) + " " + std::to_string(x2) + "," + std::to_string(y2) + " " +
                                ClipText(pco) + " " + BrushText(pbo) + " mix=" + Hex(mix));
}

BOOL DrvPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *, MIX mix) {
  return Drawn(HOOK_PAINT, std::string("DrvPaint") + (PdevOf(pso) ? "" : " bad") + " " + ClipText(pco) + " " +
                               BrushText(pbo) + " mix=" + Hex(mix));
}

std::string SurfaceText(SURFOBJ *pso) {
  if (!pso) return "src=none";
  return "src=" + std::to_string(pso->sizlBitmap.cx) + "x" + std::to_string(pso->sizlBitmap.cy) + "/" +
         std::to_string(pso->iBitmapFormat);
}

std::string XlateText(XLATEOBJ *pxlo) {
  if (!pxlo) return "xlate=none";
  // What colour value 0 of the source becomes.
  return "xlate=" + Hex(XLATEOBJ_iXlate(pxlo, 0));
}

BOOL DrvBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *, CLIPOBJ *pco, XLATEOBJ *, RECTL *prclTrg,
               POINTL *pptlSrc, POINTL *, BRUSHOBJ *pbo, POINTL *, ROP4 rop4) {
  return Drawn(HOOK_BITBLT, std::string("DrvBitBlt") + (PdevOf(psoTrg) ? "" : " bad") + " " + SurfaceText(psoSrc) +
                                " dst=" + Rect(*prclTrg) +
                                (pptlSrc ? " at=" + std::to_string(pptlSrc->x) + "," + std::to_string(pptlSrc->y) : "") +
                                " " + ClipText(pco) + " " + BrushText(pbo) + " rop=" + Hex(rop4));
}

BOOL DrvCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest, POINTL *pptlSrc) {
  return Drawn(HOOK_COPYBITS, std::string("DrvCopyBits") + (PdevOf(psoDest) ? "" : " bad") + " " +
                                  SurfaceText(psoSrc) + " dst=" + Rect(*prclDest) + " at=" + std::to_string(pptlSrc->x) +
                                  "," + std::to_string(pptlSrc->y) + " " + ClipText(pco) + " " + XlateText(pxlo));
}

BOOL DrvStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *, CLIPOBJ *pco, XLATEOBJ *pxlo, COLORADJUSTMENT *,
                   POINTL *, RECTL *prclDest, RECTL *prclSrc, POINTL *, ULONG iMode) {
  return Drawn(HOOK_STRETCHBLT, std::string("DrvStretchBlt") + (PdevOf(psoDest) ? "" : " bad") + " " +
                                    SurfaceText(psoSrc) + " dst=" + Rect(*prclDest) + " from=" + Rect(*prclSrc) + " " +
                                    ClipText(pco) + " " + XlateText(pxlo) + " mode=" + std::to_string(iMode));
}

BOOL DrvStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *, CLIPOBJ *pco, XLATEOBJ *, COLORADJUSTMENT *,
                      POINTL *, RECTL *prclDest, RECTL *prclSrc, POINTL *, ULONG iMode, BRUSHOBJ *pbo, DWORD rop4) {
  return Drawn(HOOK_STRETCHBLTROP, std::string("DrvStretchBltROP") + (PdevOf(psoDest) ? "" : " bad") + " " +
                                       SurfaceText(psoSrc) + " dst=" + Rect(*prclDest) + " from=" + Rect(*prclSrc) +
                                       " " + ClipText(pco) + " " + BrushText(pbo) + " mode=" + std::to_string(iMode) +
                                       " rop=" + Hex(rop4));
}

BOOL DrvGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *, TRIVERTEX *pVertex, ULONG nVertex, PVOID, ULONG nMesh,
                     RECTL *prclExtents, POINTL *, ULONG ulMode) {
  std::string vertices;
  for (ULONG i = 0; i < nVertex; ++i)
    vertices += " " + std::to_string(pVertex[i].x) + "," + std::to_string(pVertex[i].y) + "/" +
                Hex(pVertex[i].Red >> 8 | (pVertex[i].Green >> 8) << 8 | (pVertex[i].Blue >> 8) << 16);
  return Drawn(HOOK_GRADIENTFILL, std::string("DrvGradientFill") + (PdevOf(psoDest) ? "" : " bad") + vertices +
                                      " meshes=" + std::to_string(nMesh) + " extents=" + Rect(*prclExtents) + " " +
                                      ClipText(pco) + " mode=" + std::to_string(ulMode));
}

// Text: the font object (type, simulations, uniqueness, file size, family
// of its metrics), the string's text, glyphs and positions, and the clip,
// brushes and rectangles; last, where the font's file image lies.
BOOL DrvTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra, RECTL *prclOpaque,
                BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *, MIX mix) {
  std::string line = std::string("DrvTextOut") + (PdevOf(pso) ? "" : " bad");
  ULONG cjFile = 0;
  const void *pvFile = FONTOBJ_pvTrueTypeFontFile(pfo, &cjFile);
  line += " font=" + Hex(pfo->flFontType) + (cjFile ? " file" : " nofile");
  line += pfo->iUniq ? " uniq" : " nouniq";
  std::string text;
  for (ULONG i = 0; pstro->pwszOrg && i < pstro->cGlyphs; ++i)
    text += pstro->pwszOrg[i] < 0x80 ? char(pstro->pwszOrg[i]) : '?';
  line += " text=" + text + " accel=" + Hex(pstro->flAccel) + " cp=" + std::to_string(STROBJ_dwGetCodePage(pstro));
  ULONG c = 0;
  GLYPHPOS *pgp = nullptr;
  STROBJ_vEnumStart(pstro);
  line += " at";
  bool more;
  do {
    more = STROBJ_bEnum(pstro, &c, &pgp);
    for (ULONG i = 0; i < c; ++i) line += " " + std::to_string(pgp[i].ptl.x) + "," + std::to_string(pgp[i].ptl.y);
  } while (more);
  line += " " + ClipText(pco) + " fore" + BrushText(pboFore) + " opaque=" + (prclOpaque ? Rect(*prclOpaque) : "none") +
          " back" + BrushText(pboOpaque) + (prclExtra ? " extra" : "") + " mix=" + Hex(mix);
  char image[32];
  snprintf(image, sizeof image, " image=%p", pvFile);
  return Drawn(HOOK_TEXTOUT, line + image);
}

struct HookRow {
  uint64_t iFunc;
  void *pfn;
};

const HookRow kHooks[] = {
    {INDEX_DrvDisableDriver, reinterpret_cast<void *>(&DrvDisableDriver)},
    {INDEX_DrvEnablePDEV, reinterpret_cast<void *>(&DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<void *>(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<void *>(&DrvDisablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<void *>(&DrvResetPDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<void *>(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<void *>(&DrvDisableSurface)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<void *>(&DrvRealizeBrush)},
    {INDEX_DrvStartDoc, reinterpret_cast<void *>(&DrvStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<void *>(&DrvStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<void *>(&DrvSendPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<void *>(&DrvEndDoc)},
    {INDEX_DrvStartBanding, reinterpret_cast<void *>(&DrvStartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<void *>(&DrvNextBand)},
    {INDEX_DrvEscape, reinterpret_cast<void *>(&DrvEscape)},
    {INDEX_DrvStrokePath, reinterpret_cast<void *>(&DrvStrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<void *>(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<void *>(&DrvStrokeAndFillPath)},
    {INDEX_DrvLineTo, reinterpret_cast<void *>(&DrvLineTo)},
    {INDEX_DrvPaint, reinterpret_cast<void *>(&DrvPaint)},
    {INDEX_DrvBitBlt, reinterpret_cast<void *>(&DrvBitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<void *>(&DrvCopyBits)},
    {INDEX_DrvStretchBlt, reinterpret_cast<void *>(&DrvStretchBlt)},
    {INDEX_DrvStretchBltROP, reinterpret_cast<void *>(&DrvStretchBltROP)},
    {INDEX_DrvGradientFill, reinterpret_cast<void *>(&DrvGradientFill)},
    {INDEX_DrvTextOut, reinterpret_cast<void *>(&DrvTextOut)},
};
constexpr ULONG kHookCount = sizeof(kHooks) / sizeof(kHooks[0]);

}  // namespace

extern "C" DECLSPEC_EXPORT ULONG QueryFunctionTblPtr(void *pRows, ULONG cRows) {
  if (!pRows) return kHookCount;
  if (cRows < kHookCount) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return 0;
  }
  memcpy(pRows, kHooks, sizeof(kHooks));
  return kHookCount;
}

extern "C" DECLSPEC_EXPORT void GdiDouble_SetLog(GDI_DOUBLE_LOG log) { g_log = log; }

extern "C" DECLSPEC_EXPORT void GdiDriverDouble_Configure(const GDI_DRIVER_DOUBLE_SETTINGS *settings) {
  g_settings = settings ? *settings : GDI_DRIVER_DOUBLE_SETTINGS{};
}
