// The device record: its fields at enable, the state resets of enable and
// disable, the page geometry, what GDI is told of the device, and the
// drawing surface with the output buffer.
#include <algorithm>
#include <cstring>

#include <win/winspool.h>

#include "draw/clip_select.h"
#include "job/command_templates.h"
#include "device_lists.h"
#include "text/download_fonts.h"
#include "drender.h"
#include "job/escapes.h"
#include "job/tab_stream.h"
#include "output/gstate_cache.h"
#include "job/model_queries.h"
#include "pdev.h"
#include "spooler_block.h"

namespace {

// Halftone and colour information of the device: halftone flags, pattern
// size, device pel size, then the COLORINFO values (chromaticities of red,
// green, blue, cyan, magenta, yellow and white, gammas and dye impurities).
constexpr int32_t kHalftoneInfo[DEVDMODE_HTINFO_COUNT] = {
    2,    7,    0,                              //
    6810, 3050, 0,     2260, 6550, 0,           // red, green
    1810, 500,  0,     2000, 2450, 0,           // blue, cyan
    5210, 2100, 0,     4750, 5100, 0,           // magenta, yellow
    3324, 3474, 10000,                          // alignment white
    10000, 10000, 10000,                        // red, green and blue gamma
    1422, 952, 787, 495, 324, 248,              // dye impurities
};
// The table is three halftone values followed by exactly one COLORINFO; Pdev_FillGdiInfo copies
// that COLORINFO from HalftoneInfo[3], so adding or removing a leading value shifts what it reads.
static_assert(sizeof(kHalftoneInfo) == 3 * 4 + sizeof(COLORINFO));

// Fields in declaration order: no flags, illuminant 0, red, green and blue gamma at 10000,
// reference black 0 and white 10000, and no contrast, brightness, colourfulness or tint change.
constexpr COLORADJUSTMENT kColorAdjustment = {sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000,
                                              0, 0, 0, 0};

// "ＭＳ ゴシック", the Japanese name of the default fixed-pitch font.
constexpr char16_t kDefaultFace[] = u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF";

// The drawing calls GDI routes to the driver for the surface; Pdev_CreateSurface passes this mask
// to EngAssociateSurface.
#define PDEV_HOOKED_OPERATIONS                                                                                    \
  (HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |                  \
   HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_STRETCHBLTROP | HOOK_GRADIENTFILL)
// Pins the combined mask, so a header that defines one of these flags differently fails to build.
static_assert(PDEV_HOOKED_OPERATIONS == 0x225FB);

#define PDEV_DEFAULT_CAPS (GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT)
static_assert(PDEV_DEFAULT_CAPS == 0x11D);

// A reference into the settings, valid only as long as pSettings is.
const OEMDEV &JobRecord(const JobSettings *pSettings) { return pSettings->DriverDM.OemDev; }

void SetFont(LOGFONTW *pFont, LONG lHeight, BYTE byCharSet, BYTE byPitchAndFamily, const char16_t *pszFace) {
  // Zeroing first leaves width, escapement, orientation, italic, underline, strike-out and quality
  // at 0; only the fields below are set, with weight 400 (normal).
  memset(pFont, 0, sizeof(*pFont));
  pFont->lfHeight = lHeight;
  pFont->lfWeight = 400;
  pFont->lfCharSet = byCharSet;
  pFont->lfOutPrecision = 2;
  pFont->lfClipPrecision = 1;
  pFont->lfPitchAndFamily = byPitchAndFamily;
  // lstrcpynW cuts the face to LF_FACESIZE - 1 characters and always terminates it.
  lstrcpynW(pFont->lfFaceName, pszFace, LF_FACESIZE);
}

// The path of the font library in the printer driver's folder: the driver's
// file path cut after its last backslash.
BOOL GetFontLibraryPath(HANDLE hPrinter, WCHAR *pszPath, DWORD cchPath) {
  // The level-2 driver information through the lambda; a null buffer makes the lookup fail with
  // FALSE.
  BYTE *pBuffer = Spl_QueryBlock(
      [hPrinter](BYTE *p, DWORD cb, DWORD *pcb) { return GetPrinterDriverW(hPrinter, nullptr, 2, p, cb, pcb); },
      sizeof(DRIVER_INFO_2W), SPL_FIRST_BLOCK_SMALL, nullptr);
  if (!pBuffer) return FALSE;
  BOOL bOk = FALSE;
  const DRIVER_INFO_2W *pInfo = reinterpret_cast<const DRIVER_INFO_2W *>(pBuffer);
  const WCHAR *pszDriver = pInfo->pDriverPath;
  if (pszDriver) {
    size_t cchDir = 0;
    // cchDir ends as the length up to and including the last backslash, or 0 without one: for
    // "C:\d\x.dll" it is 5, giving "C:\d\TAVLIN_F.DLL"; with no backslash the result is the bare
    // name.
    for (size_t i = 0; pszDriver[i]; ++i)
      if (pszDriver[i] == u'\\') cchDir = i + 1;
    static constexpr char16_t kName[] = u"TAVLIN_F.DLL";
    // "TAVLIN_F.DLL" is 12 characters, so cchName is 13.
    constexpr size_t cchName = sizeof(kName) / sizeof(kName[0]);  // with its terminator
    // Only when the directory, the name and its terminator all fit; otherwise FALSE and pszPath is
    // left untouched.
    if (cchDir + cchName <= cchPath) {
      memcpy(pszPath, pszDriver, cchDir * sizeof(WCHAR));
      memcpy(pszPath + cchDir, kName, sizeof(kName));
      bOk = TRUE;
    }
  }
  // The spooler buffer is freed on success and on failure alike.
  LocalFree(pBuffer);
  return bOk;
}

// Windows NT 6.0 and later, or 5.2 with service pack 2: versions whose
// spooler may play a journal with watermarks and separator pages.
BOOL JournalKeepsPageExtras() {
  OSVERSIONINFOEXW version = {};
  // Sizing the call for the extended structure is what fills wServicePackMajor; a failing call
  // counts as an older system.
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&version))) return FALSE;
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return FALSE;
  if (version.dwMajorVersion >= 6) return TRUE;
  return version.dwMajorVersion == 5 && version.dwMinorVersion == 2 && version.wServicePackMajor >= 2;
}

}  // namespace

// ---- enable and disable --------------------------------------------------------

BOOL Pdev_InitJobFields(PDEV *pPdev, const JobSettings *pSettings) {
  // Clears every field from nEnableOrientation up to szPrinterName; Pdev_InitDevice clears from
  // szPrinterName on, so the two ranges meet and depend on PDEV's field order. This must run
  // before Pdev_InitDevice, which reads the orientation, resolutions, colour format and render
  // flags set here.
  BYTE *pStart = reinterpret_cast<BYTE *>(&pPdev->nEnableOrientation);
  memset(pStart, 0, offsetof(PDEV, szPrinterName) - offsetof(PDEV, nEnableOrientation));
  const OEMDEV &record = JobRecord(pSettings);
  pPdev->nEnableOrientation = record.nOrientation;
  pPdev->nResoH = record.nResoH;
  pPdev->nResoV = record.nResoV;
  pPdev->nResoHV = record.nResoHV;
  pPdev->nCopyCount = record.nCopies;
  // Copied into nOutputLimit when Pdev_CreateSurface allocates the output block.
  pPdev->nOutputLimitConfig = PDEV_OUTPUT_LIMIT;
  pPdev->nSurfaceKind = PDEV_SURFACE_DEVICE;
  pPdev->nColorFormat = PDEV_COLOR_RGB24;
  pPdev->dwRenderFlags = PDEV_RENDER_FLAGS;
  pPdev->dwBlitFlags = PDEV_BLIT_FLAGS;
  pPdev->dwDrawSwitch = PDEV_DRAW_SWITCH;
  return TRUE;
}

// The three default fonts at 12 points for a resolution.
static void SetDefaultFonts(PDEV *pPdev, int32_t nResolution) {
  // A negative height asks for the character height; 12 points rounded up to whole pixels: 600 dpi
  // gives (7200 + 71) / 72 = 100, 100 dpi gives 1271 / 72 = 17. Only the horizontal resolution is
  // used.
  LONG lHeight = -((12 * nResolution + 71) / 72);  // 12 points
  SetFont(&pPdev->lfDefaultFont, lHeight, SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, kDefaultFace);
  SetFont(&pPdev->lfAnsiVarFont, lHeight, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, u"Helvetica");
  SetFont(&pPdev->lfAnsiFixFont, lHeight, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, u"Courier");
}

BOOL Pdev_InitDevice(PDEV *pPdev, const JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  BYTE *pStart = reinterpret_cast<BYTE *>(pPdev->szPrinterName);
  // Leaves the fields set by Pdev_InitJobFields untouched, since the range starts at
  // szPrinterName.
  memset(pStart, 0, offsetof(PDEV, GraphicsState) - offsetof(PDEV, szPrinterName));
  // Names longer than 259 characters are cut; a null name leaves the zeroed field empty.
  if (pszPrinterName) lstrcpynW(pPdev->szPrinterName, pszPrinterName, 260);

  Pdev_ComputePageGeometry(&pPdev->Geometry, pSettings, pPdev->nEnableOrientation);

  PdevSurfaceLayout &layout = pPdev->Layout;
  layout.nMinBands = 1;
  layout.nMaxBands = 1;
  layout.nBytesPerGroup = 4;
  layout.nBandGranule = 1;
  // Any bLandscape270 other than 1 gives the plain landscape class.
  if (pPdev->nEnableOrientation == DMORIENT_PORTRAIT)
    layout.nLayoutClass = PDEV_LAYOUT_PORTRAIT;
  else
    layout.nLayoutClass = JobRecord(pSettings).bLandscape270 == 1 ? PDEV_LAYOUT_LANDSCAPE_270 : PDEV_LAYOUT_LANDSCAPE;
  layout.bForceBanding = 0;

  SetDefaultFonts(pPdev, pPdev->nResoH);

  pPdev->hPrinter = hPrinter;
  pPdev->hdev = nullptr;
  pPdev->hpalDefault = nullptr;
  pPdev->hsurf = nullptr;

  // With the flag set, a missing driver path or a module that will not load fails the enable; a
  // loaded module is released by Pdev_FreeDeviceResources.
  if (pPdev->dwRenderFlags & PDEV_RENDER_OPEN_FONT_LIBRARY) {
    WCHAR szPath[MAX_PATH];
    if (!GetFontLibraryPath(hPrinter, szPath, MAX_PATH)) return FALSE;
    pPdev->hFontModule = EngLoadModule(szPath);
    if (!pPdev->hFontModule) return FALSE;
  }

  // Pdev_InitJobFields sets the RGB24 format, so this normally creates a PAL_RGB palette; other
  // formats get PAL_BGR.
  pPdev->hpalDefault = EngCreatePalette(pPdev->nColorFormat == PDEV_COLOR_RGB24 ? PAL_RGB : PAL_BGR, 0, nullptr, 0,
                                        0, 0);
  if (!pPdev->hpalDefault) return FALSE;

  // The copies Pdev_FillGdiInfo reads, kept apart from the enable values.
  pPdev->nGdiOrientation = pPdev->nEnableOrientation;
  pPdev->nGdiResoH = pPdev->nResoH;
  pPdev->nGdiResoV = pPdev->nResoV;
  pPdev->nGdiResoHV = pPdev->nResoHV;
  // Page counters, bands, output buffer and job state are still clear.

  memcpy(pPdev->HalftoneInfo, kHalftoneInfo, sizeof(kHalftoneInfo));
  pPdev->ColorAdjust = kColorAdjustment;
  return TRUE;
}

void Pdev_SetImageCompression(PDEV *pPdev, const JobSettings *pSettings) {
  const OEMDEV &record = JobRecord(pSettings);
  // Record modes map 0 to 0, 2 to 1, 3 to 3 and 4 to 2; mode 1 and every other value give -1.
  switch (record.nCompressMode) {
    case 0: pPdev->nImageCompression = 0; break;
    case 2: pPdev->nImageCompression = 1; break;
    case 3: pPdev->nImageCompression = 3; break;
    case 4: pPdev->nImageCompression = 2; break;
    default: pPdev->nImageCompression = -1; break;
  }
  pPdev->nJpegSampling = 0;
  pPdev->nJpegQuality = 0;
  // JPEG settings apply only to record mode 4: sampling rate 0 gives 2, rate 1 gives 1, any other
  // gives 0; the quality is the record's ratio as it stands.
  if (pPdev->nImageCompression == 2) {
    pPdev->nJpegSampling = record.nJpegSamplingRate == 0 ? 2 : record.nJpegSamplingRate == 1 ? 1 : 0;
    pPdev->nJpegQuality = record.nJpegCompressRatio;
  }
}

BOOL Pdev_ResetState(PDEV *pPdev, const JobSettings *pSettings, int nPhase) {
  // Both enable phases rebuild the graphics-state cache and downloaded-font list; the full enable
  // alone resets imposition and capture and loads the tables.
  if (nPhase == PDEV_PHASE_ENABLE || nPhase == PDEV_PHASE_SURFACE_ENABLE) {
    Xl_InitGraphicsStateCache(pPdev);
    Font_InitDownloadedFontList(pPdev);
    pPdev->dwPageMarks = 0;
    pPdev->bWatermarkMode = 0;
    Pdev_SetImageCompression(pPdev, pSettings);
    pPdev->hFormFile = INVALID_HANDLE_VALUE;
  }
  if (nPhase == PDEV_PHASE_ENABLE) {
    Draw_ForgetClipPath(pPdev);
    pPdev->nImpositionScaleX = 1000000;
    pPdev->nImpositionScaleY = 1000000;
    pPdev->bCaptureMode = 0;
    pPdev->bStoreReplay = 0;
    pPdev->pCaptureStore = nullptr;
    pPdev->pJobStore = nullptr;
    memset(&pPdev->Imposition, 0, sizeof(pPdev->Imposition));
    memset(&pPdev->Capture, 0, sizeof(pPdev->Capture));
    pPdev->nJobFlag = 0;
    // Each load frees the earlier tables first, so a repeated enable does not leave them
    // allocated; a missing file leaves the tables null.
    Job_LoadCommandTemplates(pPdev);
    Job_LoadDeviceTextTables(pPdev);
  }
  if (nPhase == PDEV_PHASE_DISABLE || nPhase == PDEV_PHASE_SURFACE_DISABLE) {
    Xl_FreeGraphicsStateCache(pPdev);
    Font_FreeDownloadedFontList(pPdev);
    Draw_ForgetClipPath(pPdev);
  }
  // The surface phases leave bOutputSuppressed as it is.
  if (nPhase == PDEV_PHASE_ENABLE || nPhase == PDEV_PHASE_DISABLE) pPdev->bOutputSuppressed = 0;
  // The template and colour-setting tables live until the full disable; a surface disable keeps
  // them.
  if (nPhase == PDEV_PHASE_DISABLE) Job_FreeCommandTemplates(pPdev);
  return TRUE;
}

void Pdev_FreeDeviceResources(PDEV *pPdev) {
  // Each handle is nulled after release, so a second call frees nothing twice.
  if (pPdev->hpalDefault) EngDeletePalette(pPdev->hpalDefault);
  pPdev->hpalDefault = nullptr;
  if (pPdev->hFontModule) EngFreeModule(pPdev->hFontModule);
  pPdev->hFontModule = nullptr;
  Pdev_FreeChapterLists(pPdev);
  Imp_DiscardTabStream(pPdev);
}

// ---- page geometry ---------------------------------------------------------------

int32_t Pdev_MMToPixels(int32_t nLength, int32_t nResolution) {
  // nLength is in tenths of a millimetre (254 to the inch), turned into thousandths of an inch
  // rounded to nearest, then into pixels truncated: 2100 at 600 dpi gives 8268, then 4960.
  return ((nLength * 1000 + 127) / 254) * nResolution / 1000;
}

void Pdev_GetDefaultMargins(int32_t *pMargins, int32_t nResolution) {
  memset(pMargins, 0, 4 * sizeof(int32_t));
  const DeviceModel *pModel = g_Drender.pModel;
  if (!pModel) return;
  // Each area row is a resolution followed by four pixel margins; the first row matching the
  // resolution wins, otherwise the model's millimetre margins are converted. Without a model all
  // four are 0.
  for (const auto &area : pModel->UserPaperRowAreas) {
    if (area[0] == nResolution) {
      memcpy(pMargins, &area[1], 4 * sizeof(int32_t));
      return;
    }
  }
  for (int i = 0; i < 4; ++i) pMargins[i] = Pdev_MMToPixels(pModel->UserPaperRowMargins[i], nResolution);
}

PageGeometryInput Pdev_PageGeometryInputOf(const OEMDEV &record) {
  PageGeometryInput in;
  in.nPaperSize = record.nPaperSize;
  in.sizPaper = record.sizPaper;
  in.rcMargin = record.rcMargin;
  in.nResoH = record.nResoH;
  in.nResoV = record.nResoV;
  in.bLandscape270 = record.bLandscape270;
  return in;
}

void Pdev_ComputePageGeometry(PageGeometry *pGeometry, const JobSettings *pSettings, int nOrientation) {
  Pdev_ComputePageGeometryFrom(pGeometry, Pdev_PageGeometryInputOf(JobRecord(pSettings)), nOrientation);
}

void Pdev_ComputePageGeometryFrom(PageGeometry *pGeometry, const PageGeometryInput &record, int nOrientation) {
  const int32_t cx = record.sizPaper.cx, cy = record.sizPaper.cy;
  const int32_t left = record.rcMargin.left, top = record.rcMargin.top;
  const int32_t right = record.rcMargin.right, bottom = record.rcMargin.bottom;
  const int32_t nResoH = record.nResoH, nResoV = record.nResoV;
  const bool bPortrait = nOrientation == DMORIENT_PORTRAIT;

  PageGeometry g = {};
  int32_t nResX, nResY;
  // Landscape swaps the paper sides and the two resolutions; the margins are still looked up by
  // nResoH.
  if (bPortrait) {
    g.nPaperWidthMM = cx;
    g.nPaperHeightMM = cy;
    g.nPrintableWidthMM = cx - left - right;
    g.nPrintableHeightMM = cy - top - bottom;
    nResX = nResoH;
    nResY = nResoV;
  } else {
    g.nPaperWidthMM = cy;
    g.nPaperHeightMM = cx;
    g.nPrintableWidthMM = cy - top - bottom;
    g.nPrintableHeightMM = cx - left - right;
    nResX = nResoV;
    nResY = nResoH;
  }

  // Device margins (left, top, right, bottom) in pixels, and the paper's
  // pixel size where the paper row gives it.
  int32_t m[4];
  Pdev_GetDefaultMargins(m, nResoH);
  bool bHaveWidth = false, bHaveHeight = false;
  int32_t nPixelWidth = 0, nPixelHeight = 0;
  const PaperSizeRow *pRow = g_Drender.pModel ? Dev_FindPaperSize(g_Drender.pModel, record.nPaperSize) : nullptr;
  if (pRow) {
    // A paper row's pixel areas take precedence over its millimetre margins; a row with neither
    // keeps the model defaults.
    if (pRow->bAreas) {
      for (const auto &area : pRow->Areas) {
        if (area[0] == nResoH) {
          memcpy(m, &area[1], sizeof(m));
          break;
        }
      }
    } else if (pRow->bMargins) {
      for (int i = 0; i < 4; ++i) m[i] = Pdev_MMToPixels(pRow->Margins[i], nResoH);
    }
    if (pRow->bTriples) {
      // Each triple is a resolution and two pixel sides, ended by resolution 0; portrait takes
      // width from the first side and height from the second, landscape the reverse, and the first
      // match per axis wins.
      for (const auto &triple : pRow->Triples) {
        if (triple[0] == 0) break;
        if (!bHaveWidth && triple[0] == nResX) {
          nPixelWidth = bPortrait ? triple[1] : triple[2];
          bHaveWidth = true;
        }
        if (!bHaveHeight && triple[0] == nResY) {
          nPixelHeight = bPortrait ? triple[2] : triple[1];
          bHaveHeight = true;
        }
      }
    }
  }
  // Without a triple, tenths of a millimetre times dpi over 254: 2100 at 600 dpi gives 4960.
  g.nPaperWidth = bHaveWidth ? nPixelWidth
                             : static_cast<int32_t>(static_cast<uint32_t>(g.nPaperWidthMM * nResX) / 254u);
  g.nPaperHeight = bHaveHeight ? nPixelHeight
                               : static_cast<int32_t>(static_cast<uint32_t>(g.nPaperHeightMM * nResY) / 254u);

  const int32_t l = m[0], t = m[1], r = m[2], b = m[3];
  if (bPortrait) {
    g.nPrintableWidth = g.nPaperWidth - (l + r);
    g.nPrintableHeight = g.nPaperHeight - (t + b);
    g.nLeftMargin = l;
    g.nTopMargin = t;
  } else {
    g.nPrintableWidth = g.nPaperWidth - (t + b);
    g.nPrintableHeight = g.nPaperHeight - (l + r);
    // Landscape margins come from the rotated sides: a 90-degree page takes its left from the
    // bottom margin and its top from the left, a 270-degree page its left from the top and its top
    // from the right.
    if (record.bLandscape270 == 0) {
      g.nLeftMargin = b;
      g.nTopMargin = l;
    } else {
      g.nLeftMargin = t;
      g.nTopMargin = r;
    }
  }
  *pGeometry = g;
}

// ---- what GDI is told -----------------------------------------------------------

void Pdev_FillGdiInfo(void *pDest, ULONG cbDest, PDEV *pPdev) {
  if (!pDest) return;
  // The whole destination is zeroed and at most cbDest bytes of the filled GDIINFO copied, so a
  // shorter buffer gets a prefix and a longer one stays zero past it.
  memset(pDest, 0, cbDest);
  const PageGeometry &g = pPdev->Geometry;
  const bool bPortrait = pPdev->nGdiOrientation == DMORIENT_PORTRAIT;
  const ULONG ulResX = static_cast<ULONG>(bPortrait ? pPdev->nGdiResoH : pPdev->nGdiResoV);
  const ULONG ulResY = static_cast<ULONG>(bPortrait ? pPdev->nGdiResoV : pPdev->nGdiResoH);

  GDIINFO info = {};
  info.ulVersion = 0x400;
  info.ulTechnology = 2;  // a raster printer
  // The tenths of a millimetre become whole millimetres.
  info.ulHorzSize = static_cast<ULONG>(g.nPrintableWidthMM / 10);
  info.ulVertSize = static_cast<ULONG>(g.nPrintableHeightMM / 10);
  info.ulHorzRes = static_cast<ULONG>(g.nPrintableWidth);
  info.ulVertRes = static_cast<ULONG>(g.nPrintableHeight);

  // Models whose user papers are bounded by the selected machine's printable
  // width report no more than that width across the paper feed.
  DeviceModel *pModel = g_Drender.pModel;
  if (pModel) {
    Dev_ApplyMachinePrintableWidth(&pPdev->Settings.DevDM.Option, nullptr);
    // For custom paper types 2 and 3 the machine width replaces the across-feed size only when it
    // is no larger than the printable extent; its pixels are always computed with ulResX.
    if (pModel->CustomPaperType == 2 || pModel->CustomPaperType == 3) {
      const int32_t nWidth = pModel->PrintableWidth;
      const ULONG ulSize = static_cast<ULONG>(nWidth / 10);
      const ULONG ulRes = static_cast<ULONG>(Pdev_MMToPixels(nWidth, static_cast<int32_t>(ulResX)));
      if (bPortrait && nWidth <= g.nPrintableWidthMM) {
        info.ulHorzSize = ulSize;
        info.ulHorzRes = ulRes;
      } else if (!bPortrait && nWidth <= g.nPrintableHeightMM) {
        info.ulVertSize = ulSize;
        info.ulVertRes = ulRes;
      }
    }
  }

  info.cBitsPixel = 24;
  info.cPlanes = 1;
  info.ulNumColors = 0xFFFFFF;
  info.flRaster = 0;
  info.ulLogPixelsX = ulResX;
  info.ulLogPixelsY = ulResY;
  info.flTextCaps = 0x419;  // character precision, 90-degree and any rotation, italics
  info.ulAspectX = ulResX;
  info.ulAspectY = ulResY;
  info.ulAspectXY = static_cast<ULONG>(pPdev->nGdiResoHV);
  info.xStyleStep = 1;
  info.yStyleStep = 1;
  // One style step per fiftieth of an inch: 600 dpi gives 12.
  info.denStyleStep = static_cast<LONG>(ulResX / 50);
  info.ptlPhysOffset.x = g.nLeftMargin;
  info.ptlPhysOffset.y = g.nTopMargin;
  info.szlPhysSize.cx = g.nPaperWidth;
  info.szlPhysSize.cy = g.nPaperHeight;
  memcpy(&info.ciDevice, &pPdev->HalftoneInfo[3], sizeof(COLORINFO));
  info.ulHTPatternSize = 7;
  info.ulHTOutputFormat = HT_FORMAT_24BPP;
  info.flHTFlags = 2;
  memcpy(pDest, &info, std::min<size_t>(cbDest, sizeof(info)));
}

void Pdev_FillDevInfo(void *pDest, ULONG cbDest, PDEV *pPdev) {
  if (!pDest) return;
  memset(pDest, 0, cbDest);
  const OEMDEV &record = pPdev->Settings.DriverDM.OemDev;

  DEVINFO info = {};
  info.flGraphicsCaps = PDEV_DEFAULT_CAPS;
  // Without EMF spooling the journal is refused, except when a watermark or an active separator
  // page (flag set and mode nonzero) needs it and the system is new enough.
  if (pPdev->bReportedCaps) info.flGraphicsCaps |= GCAPS_HORIZSTRIKE;
  if (pPdev->Settings.DevDM.Option.bEMFSpool == 0) {
    info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
    const bool bSeparator = record.CoverPrinter.bSeparator && record.CoverPrinter.nSeparatorMode != 0;
    if ((record.bWmk || bSeparator) && JournalKeepsPageExtras()) info.flGraphicsCaps &= ~GCAPS_DONTJOURNAL;
  }
  info.lfDefaultFont = pPdev->lfDefaultFont;
  info.lfAnsiVarFont = pPdev->lfAnsiVarFont;
  info.lfAnsiFixFont = pPdev->lfAnsiFixFont;
  info.cFonts = static_cast<ULONG>(pPdev->cReportedFonts);
  info.iDitherFormat = BMF_24BPP;
  info.hpalDefault = pPdev->hpalDefault;
  memcpy(pDest, &info, std::min<size_t>(cbDest, sizeof(info)));
}

// ---- surface ---------------------------------------------------------------------

void Pdev_ComputeBands(PDEV *pPdev, int32_t nBands, SIZEL *pSize) {
  const PageGeometry &g = pPdev->Geometry;
  int32_t cx = g.nPrintableWidth;
  const int32_t cy = g.nPrintableHeight;
  const int32_t nClass = pPdev->Layout.nLayoutClass;
  // Landscape widths are raised so three times the width rounds up to a multiple of four: 4963
  // becomes 4964, while 4960 and 4961 stay.
  if (nClass == PDEV_LAYOUT_LANDSCAPE_270 || nClass == PDEV_LAYOUT_LANDSCAPE) cx = 4 * ((3 * cx + 3) / 4) / 3;

  nBands = std::clamp(nBands, 1, PDEV_MAX_BANDS);
  const int32_t nGranule = std::max(pPdev->Layout.nBandGranule, 1);
  // Band height is the page height divided up by the band count, rounded up to the granule: 7016
  // rows in 3 bands gives 2339, 3 bands, the last 2338 high. A page height of 0 or less gives one
  // band of height 1.
  int32_t nBandHeight = cy > 0 ? (cy + nBands - 1) / nBands : 1;
  nBandHeight = std::max((nBandHeight + nGranule - 1) / nGranule * nGranule, 1);
  int32_t nCount = cy > 0 ? (cy + nBandHeight - 1) / nBandHeight : 1;
  nCount = std::clamp(nCount, 1, PDEV_MAX_BANDS);

  memset(pPdev->Bands, 0, sizeof(pPdev->Bands));
  for (int32_t i = 0; i < nCount; ++i) {
    PdevBand &band = pPdev->Bands[i];
    band.x = 0;
    band.y = i * nBandHeight;
    band.Extent[0] = cx;
    band.Extent[1] = nCount == 1 ? cy : std::min(nBandHeight, cy - band.y);
    band.dwFlags = PDEV_BAND_DRAWN;
  }
  pPdev->cBands = nCount;
  pPdev->iBand = 0;
  pPdev->ptlBand.x = 0;
  pPdev->ptlBand.y = 0;
  if (pSize) {
    pSize->cx = cx;
    // A single band reports the full height, several bands the common band height.
    pSize->cy = nCount == 1 ? cy : nBandHeight;
  }
}

BOOL Pdev_CreateSurface(PDEV *pPdev) {
  HSURF hsurfNew = nullptr;
  int32_t nBands = 1;
  if (!pPdev->hsurf) {
    const int32_t nFirst = std::max(pPdev->Layout.nMinBands, 1);
    const int32_t nLast = std::min(pPdev->Layout.nMaxBands, PDEV_MAX_BANDS);
    // Band counts are tried from the minimum up, and the first that yields a surface is kept;
    // Bands holds the layout of the last count tried.
    for (int32_t n = nFirst; n <= nLast && !hsurfNew; ++n) {
      SIZEL size = {};
      Pdev_ComputeBands(pPdev, n, &size);
      if (size.cx <= 0 || size.cy <= 0) continue;
      if (pPdev->nSurfaceKind == PDEV_SURFACE_DEVICE)
        hsurfNew = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pPdev), size, BMF_24BPP);
      else
        hsurfNew = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
      nBands = n;
    }
    if (!hsurfNew) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    auto fail = [&]() {
      EngDeleteSurface(hsurfNew);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    };
    if (!EngAssociateSurface(hsurfNew, pPdev->hdev, PDEV_HOOKED_OPERATIONS)) return fail();
    // More than one band, or bForceBanding, makes GDI draw the page band by band.
    if (nBands > 1 || pPdev->Layout.bForceBanding) {
      if (!EngMarkBandingSurface(hsurfNew)) return fail();
      pPdev->bBanding = 1;
    } else {
      pPdev->bBanding = 0;
    }
    pPdev->hsurf = hsurfNew;
  }

  // The output block is allocated once and kept while it exists; a failure deletes only a surface
  // created in this call, leaving an earlier one in place.
  if (!pPdev->pOutputBlock) {
    // Not cleared: no byte of it is read before it is written (only the
    // filled part is handed on), and its pages are touched as output fills it.
    pPdev->pOutputBlock = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, PDEV_OUTPUT_BLOCK_SIZE));
    if (!pPdev->pOutputBlock) {
      if (hsurfNew) {
        EngDeleteSurface(hsurfNew);
        pPdev->hsurf = nullptr;
        pPdev->bBanding = 0;
      }
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    pPdev->pOutputBuffer = pPdev->pOutputBlock;
    pPdev->nOutputFill = 0;
    pPdev->nOutputLimit = pPdev->nOutputLimitConfig;
  }
  return TRUE;
}

void Pdev_DestroySurface(PDEV *pPdev) {
  // A second call finds null handles and only resets the fields.
  if (pPdev->hsurf) EngDeleteSurface(pPdev->hsurf);
  pPdev->hsurf = nullptr;
  pPdev->bBanding = 0;
  if (pPdev->pOutputBlock) GlobalFree(pPdev->pOutputBlock);
  pPdev->pOutputBlock = nullptr;
  pPdev->pOutputBuffer = nullptr;
  pPdev->nOutputLimit = 0;
  pPdev->nOutputFill = 0;
}
