// Image output and its compression choice. Rows are prepared one at a time
// (bit alignment of indexed rows, direct pixels to red, green, blue), coded
// with run-length or delta row, and gathered into blocks of at most 65,532
// bytes that each carry one CompressMode. Wide direct-colour images are
// handed to the JPEG encoder library first.
#include "draw/image_output.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "draw/delta_row.h"
#include "drender.h"
#include "output/gstate_cache.h"
#include "jpeg_params.h"
#include "module_path.h"
#include "draw/path_output.h"
#include "draw/pixel_convert.h"
#include "draw/rle_pattern.h"
#include "output/xl_encode.h"

namespace {

const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

ULONG BitsOfFormat(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Delta row needs a printer of protocol class above 2.0.
BOOL DeltaRowAllowed() {
  const DeviceModel *pModel = g_Drender.pModel;
  return pModel && (pModel->PDLTypeMajor > 2 || pModel->PDLTypeMinor != 0);
}

// Delta row where the printer takes it and a coded row's length always fits
// the 16-bit count in front of it; run-length otherwise.
int DeltaOrRle(LONG cbUnpadded) {
  if (!DeltaRowAllowed()) return IMAGE_MODE_RLE;
  return Xl_DeltaRowMaxCoded(cbUnpadded) <= 0xFFFF ? IMAGE_MODE_DELTA : IMAGE_MODE_RLE;
}

LONG UnpaddedRow(LONG cx, ULONG cBitsPerPixel) {
  const ULONG cOutBits = cBitsPerPixel <= 8 ? cBitsPerPixel : 24;
  return static_cast<LONG>((int64_t(cx) * cOutBits + 7) / 8);
}

// A zero-filled work buffer, freed when it goes out of scope.
class WorkBuffer {
 public:
  explicit WorkBuffer(size_t cb) : p_(static_cast<BYTE *>(GlobalAlloc(GPTR, cb ? cb : 1))) {}
  ~WorkBuffer() {
    if (p_) GlobalFree(p_);
  }
  WorkBuffer(const WorkBuffer &) = delete;
  WorkBuffer &operator=(const WorkBuffer &) = delete;
  BYTE *get() const { return p_; }

 private:
  BYTE *p_;
};

// The library loaded for one image, freed on every path.
class SiblingLibrary {
 public:
  explicit SiblingLibrary(LPCWSTR pszName) : h_(Mod_LoadSibling(g_Drender.hModule, pszName)) {}
  ~SiblingLibrary() {
    if (h_) FreeLibrary(h_);
  }
  SiblingLibrary(const SiblingLibrary &) = delete;
  SiblingLibrary &operator=(const SiblingLibrary &) = delete;
  HMODULE get() const { return h_; }

 private:
  HMODULE h_;
};

// The blocks of one image: rows gathered until K rows are held or the next
// row is coded another way.
struct BlockWriter {
  PDEV *pPdev;
  BYTE *pBlock;
  size_t cbCapacity;
  LONG nRowsPerBlock;
  size_t cbFill = 0;
  LONG nRows = 0;
  LONG nStartLine = 0;
  BYTE nMode = 0;

  void Flush() {
    if (nRows == 0) return;
    Xl_WriteReadImage(pPdev, pBlock, static_cast<WORD>(nStartLine), static_cast<WORD>(nRows),
                      static_cast<DWORD>(cbFill), nMode);
    nStartLine += nRows;
    nRows = 0;
    cbFill = 0;
  }

  void Add(const BYTE *pData, size_t cb, BYTE mode) {
    if (nRows > 0 && (nRows >= nRowsPerBlock || mode != nMode || cbFill + cb > cbCapacity)) Flush();
    memcpy(pBlock + cbFill, pData, cb);
    cbFill += cb;
    ++nRows;
    nMode = mode;
  }
};

// Whether the stream can place one axis of an image: a corner from -65,536
// (SetCursor and a relative move) to 32,767 and a size up to 65,535.
bool AxisFits(LONG lo, LONG hi) { return lo >= -65536 && lo <= 32767 && hi > lo && int64_t(hi) - lo <= 0xFFFF; }

// One axis of an image that does not fit: of the count source pixels from
// *pFirst, drawn evenly over *pLo to *pHi, keeps those that reach into seenLo
// to seenHi, and the destination where they land. FALSE when none does.
bool CutAxis(int64_t *pFirst, int64_t *pCount, LONG *pLo, LONG *pHi, LONG seenLo, LONG seenHi) {
  const int64_t lo = *pLo, span = int64_t(*pHi) - lo, n = *pCount;
  const int64_t a = std::max<int64_t>(seenLo, lo) - lo, b = std::min<int64_t>(seenHi, *pHi) - lo;
  if (span <= 0 || b <= a) return false;
  const int64_t i0 = a * n / span, i1 = (b * n + span - 1) / span;
  *pLo = static_cast<LONG>(lo + i0 * span / n);
  *pHi = static_cast<LONG>(lo + i1 * span / n);
  *pFirst += i0;
  *pCount = i1 - i0;
  return true;
}

}  // namespace

int Draw_ChooseImageCompression(PDEV *pPdev, LONG cx, LONG cy, ULONG cBitsPerPixel, BOOL bBottomUp, BOOL bNoJpeg) {
  int nChoice;
  switch (pPdev->nImageCompression) {
    case 2: {
      LONG cxBlock = 0, cyBlock = 0;
      switch (pPdev->nJpegSampling) {
        case 0: cxBlock = 16; cyBlock = 16; break;
        case 1: cxBlock = 16; cyBlock = 8; break;
        case 2: cxBlock = 8; cyBlock = 8; break;
        default: break;
      }
      if (cxBlock == 0 || cx < XL_JPEG_MIN_WIDTH) nChoice = IMAGE_MODE_DELTA;
      else if (cx < cxBlock || cy < cyBlock) nChoice = IMAGE_MODE_RLE;
      else nChoice = IMAGE_MODE_JPEG;
      break;
    }
    case 0:
    case 3: nChoice = IMAGE_MODE_DELTA; break;
    default: nChoice = IMAGE_MODE_RLE; break;
  }
  if (bNoJpeg) nChoice = IMAGE_MODE_DELTA;

  const LONG cbUnpadded = UnpaddedRow(cx, cBitsPerPixel);
  if (cBitsPerPixel <= 8) return nChoice == IMAGE_MODE_RLE ? IMAGE_MODE_RLE : DeltaOrRle(cbUnpadded);
  if (nChoice == IMAGE_MODE_JPEG && bBottomUp) return IMAGE_MODE_JPEG;
  return DeltaOrRle(cbUnpadded);
}

int Draw_WriteJpegImage(PDEV *pPdev, SURFOBJ *psoSrc, const POINTL *pptlSrc, const SIZEL *psizl, ULONG cBitsPerPixel,
                        const RECTL *prclDest, int nRowConv, int nQuality, int nSampling) {
  if (!pPdev || !psoSrc || !psizl || !psoSrc->pvScan0) return 0;
  if (cBitsPerPixel != 16 && cBitsPerPixel != 24 && cBitsPerPixel != 32) return 0;
  const LONG x = pptlSrc ? pptlSrc->x : 0, y = pptlSrc ? pptlSrc->y : 0;
  const LONG cx = psizl->cx, cy = psizl->cy;
  // The region must lie in the source: nothing outside its rows is read.
  if (x < 0 || y < 0 || cx <= 0 || cy <= 0 || cx > 0xFFFF || cy > 0xFFFF) return 0;
  if (int64_t(x) + cx > psoSrc->sizlBitmap.cx || int64_t(y) + cy > psoSrc->sizlBitmap.cy) return 0;
  const int64_t cbPixels = int64_t(cx) * (cBitsPerPixel / 8);
  const int64_t cbRow = (int64_t(cBitsPerPixel) * cx + 31) / 32 * 4;
  const int64_t cbSurfaceRow = (int64_t(psoSrc->sizlBitmap.cx) * cBitsPerPixel + 7) / 8;
  const int64_t lDelta = psoSrc->lDelta;
  if ((lDelta < 0 ? -lDelta : lDelta) < cbSurfaceRow) return 0;
  if (cbRow * cy > 0xFFFFFFFFll) return 0;

  SiblingLibrary jpeg(u"TAVLIN_J.DLL");
  if (!jpeg.get()) return 0;
  auto pfnEncode = reinterpret_cast<PFN_Jpeg_EncodeStart>(GetProcAddress(jpeg.get(), "Jpeg_EncodeStart"));
  if (!pfnEncode) return 0;

  const BYTE *pTop = static_cast<const BYTE *>(psoSrc->pvScan0);
  // The whole surface, bottom-up with rows of exactly the length the encoder
  // derives, goes as it is; any other region is copied bottom-up.
  const bool bWhole = x == 0 && y == 0 && cx == psoSrc->sizlBitmap.cx && cy == psoSrc->sizlBitmap.cy &&
                      lDelta < 0 && -lDelta == cbRow;
  std::unique_ptr<WorkBuffer> copy;
  const BYTE *pInput;
  int32_t lStride;
  if (bWhole) {
    pInput = pTop + (cy - 1) * lDelta;
    lStride = static_cast<int32_t>(lDelta);
  } else {
    copy = std::make_unique<WorkBuffer>(static_cast<size_t>(cbRow * cy));
    if (!copy->get()) return 0;
    const BYTE *pFirst = pTop + int64_t(y) * lDelta + int64_t(x) * (cBitsPerPixel / 8);
    for (LONG i = 0; i < cy; ++i)
      memcpy(copy->get() + (cy - 1 - i) * cbRow, pFirst + int64_t(i) * lDelta, static_cast<size_t>(cbPixels));
    pInput = copy->get();
    lStride = -static_cast<int32_t>(cbRow);
  }

  // Blank-page test on the pixels as they are stored.
  if (Record(pPdev).bStopBlankPaper && !(pPdev->dwPageContent & XL_CONTENT_IMAGE)) {
    for (LONG i = 0; i < cy; ++i) {
      if (Xl_IsNearWhiteRaster(pInput + i * cbRow, static_cast<DWORD>(cbRow), static_cast<int>(cBitsPerPixel),
                               static_cast<DWORD>(cx) * cBitsPerPixel)) {
        pPdev->dwPageContent |= XL_CONTENT_IMAGE;
        break;
      }
    }
  }

  JpegEncodeParams params{};
  params.pInput = pInput;
  params.cbInput = static_cast<uint32_t>(cbRow * cy);
  params.nWidth = static_cast<uint32_t>(cx);
  params.nHeight = static_cast<uint32_t>(cy);
  params.lStride = lStride;
  params.wBitCount = static_cast<uint16_t>(cBitsPerPixel);
  // A value that does not fit the byte is passed as 0, which the encoder refuses.
  params.bQuality = static_cast<uint8_t>(nQuality >= 1 && nQuality <= 100 ? nQuality : 0);
  params.bSampling = static_cast<uint8_t>(nSampling >= 0 && nSampling <= 2 ? nSampling : 0xFF);
  params.bColorOrder =
      (cBitsPerPixel == 16 || nRowConv == ROWCONV_SWAP_RB) ? JPEG_ORDER_BLUE_FIRST : JPEG_ORDER_RED_FIRST;
  if (pfnEncode(&params, JPEG_MODE_SIZE) != JPEG_OK || params.cbOutput == 0) return 0;
  WorkBuffer output(params.cbOutput);
  if (!output.get()) return 0;
  params.pOutput = output.get();
  if (pfnEncode(&params, JPEG_MODE_ENCODE) != JPEG_OK || params.cbOutput == 0) return 0;

  Xl_WriteBeginImage(pPdev, static_cast<WORD>(cx), static_cast<WORD>(cy), XL_PIXEL_DIRECT, XL_COLOR_MAPPING_DIRECT,
                     prclDest);
  Xl_WriteReadImage(pPdev, output.get(), 0, static_cast<WORD>(cy), params.cbOutput, XL_COMPRESS_JPEG);
  Xl_WriteOperator(pPdev, XLOP_END_IMAGE);
  return 1;
}

int Draw_WriteImage(PDEV *pPdev, CLIPOBJ *pco, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc,
                    const RECTL *prclDest, XLATEOBJ *pxlo, BOOL bNoJpeg, BOOL bDeviceOrder) {
  if (!pPdev || !psoSrc || !psizl) return 0;
  const ULONG cBits = BitsOfFormat(psoSrc->iBitmapFormat);
  if (cBits == 0) return 0;

  // The region clipped to the source; a negative origin shortens it and
  // reading starts at the source's first row and pixel.
  int64_t x = pptlSrc ? pptlSrc->x : 0, y = pptlSrc ? pptlSrc->y : 0;
  int64_t cx = psizl->cx, cy = psizl->cy;
  if (x < 0) { cx += x; x = 0; }
  if (y < 0) { cy += y; y = 0; }
  cx = std::min<int64_t>(cx, psoSrc->sizlBitmap.cx - x);
  cy = std::min<int64_t>(cy, psoSrc->sizlBitmap.cy - y);
  if (cx <= 0 || cy <= 0) return 1;

  // The image goes where the application drew it; the clip selected before
  // cuts what lies off the page. Only a destination beyond what the stream
  // can place is cut here, to the part the clip lets through.
  RECTL rclDest = prclDest ? *prclDest : RECTL{0, 0, static_cast<LONG>(cx), static_cast<LONG>(cy)};
  const RECTL rclSeen = pco && pco->iDComplexity != DC_TRIVIAL ? pco->rclBounds : RECTL{0, 0, 32767, 32767};
  if (!AxisFits(rclDest.left, rclDest.right) &&
      !CutAxis(&x, &cx, &rclDest.left, &rclDest.right, rclSeen.left, rclSeen.right))
    return 1;
  if (!AxisFits(rclDest.top, rclDest.bottom) &&
      !CutAxis(&y, &cy, &rclDest.top, &rclDest.bottom, rclSeen.top, rclSeen.bottom))
    return 1;
  // SourceWidth, SourceHeight and StartLine are 16-bit fields.
  if (cx > 0xFFFF || cy > 0xFFFF) return 0;
  const int64_t lDelta = psoSrc->lDelta;
  const int64_t cbSurfaceRow = (int64_t(psoSrc->sizlBitmap.cx) * cBits + 7) / 8;
  if (!psoSrc->pvScan0 || (lDelta < 0 ? -lDelta : lDelta) < cbSurfaceRow) return 0;

  const OEMDEV &record = Record(pPdev);
  const BOOL bIndexed = cBits <= 8;
  const BOOL bGray = record.nColorMode == 1;
  const ULONG cOutBits = bIndexed ? cBits : 24;
  const size_t cbPadded = static_cast<size_t>((cx * cOutBits + 31) / 32 * 4);
  const size_t cbUnpadded = static_cast<size_t>((cx * cOutBits + 7) / 8);
  const int nRowConv = bIndexed ? ROWCONV_AS_STORED : Draw_ClassifyColorXlate(pxlo, cBits, bDeviceOrder);
  const int nPixelClass = cBits == 1 ? XL_PIXEL_1BPP : cBits == 4 ? XL_PIXEL_4BPP : cBits == 8 ? XL_PIXEL_8BPP
                                                                                               : XL_PIXEL_DIRECT;
  const BYTE nSpace = bGray ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB;

  // The palette of an indexed source with a translation table: its colours,
  // white where the table has none.
  BYTE palette[256 * 3];
  WORD cbPalette = 0;
  const BOOL bPalette = bIndexed && pxlo && (pxlo->flXlate & XO_TABLE);
  if (bPalette) {
    const BOOL bPrintBlack = bGray && record.bPrintBlack && record.nPrintBlack == 1 && !pPdev->bWatermarkMode;
    const ULONG nEntries = 1u << cBits;
    for (ULONG i = 0; i < nEntries; ++i) {
      const ULONG crColor = (pxlo->pulXlate && i < pxlo->cEntries) ? pxlo->pulXlate[i] : 0xFFFFFF;
      if (bGray) {
        BYTE grey = Draw_GrayOfColor(crColor);
        if (bPrintBlack && grey != 255) grey = 0;
        palette[cbPalette++] = grey;
      } else {
        palette[cbPalette++] = static_cast<BYTE>(crColor);
        palette[cbPalette++] = static_cast<BYTE>(crColor >> 8);
        palette[cbPalette++] = static_cast<BYTE>(crColor >> 16);
      }
    }
  }

  int nMode = Draw_ChooseImageCompression(pPdev, static_cast<LONG>(cx), static_cast<LONG>(cy), cBits, lDelta < 0,
                                          bNoJpeg);

  // Every work buffer before anything is written. A padded row longer than
  // half a block still goes in a block of its own.
  const LONG nRowsPerBlock = std::max<LONG>(1, static_cast<LONG>(XL_IMAGE_BLOCK_LIMIT / cbPadded / 2));
  const size_t cbCoded = std::max<size_t>(cbPadded, 2 + Xl_DeltaRowMaxCoded(static_cast<int>(cbUnpadded)));
  const size_t cbBlock = std::max<size_t>(size_t(nRowsPerBlock) * cbPadded * 2, cbCoded);
  WorkBuffer row(cbPadded), seed(cbPadded), coded(cbCoded), block(cbBlock);
  if (!row.get() || !seed.get() || !coded.get() || !block.get()) return 0;

  if (bIndexed && bPalette) Xl_SetColorSpace(pPdev, nSpace, palette, cbPalette);
  else if (bIndexed) Xl_SetColorSpace(pPdev, nSpace, nullptr, 0);
  else Xl_SetColorSpace(pPdev, XL_COLOR_SPACE_RGB, nullptr, 0);

  if (nMode == IMAGE_MODE_JPEG) {
    Xl_SetCursor(pPdev, rclDest.left, rclDest.top);
    const POINTL ptlRegion{static_cast<LONG>(x), static_cast<LONG>(y)};
    const SIZEL sizlRegion{static_cast<LONG>(cx), static_cast<LONG>(cy)};
    if (Draw_WriteJpegImage(pPdev, psoSrc, &ptlRegion, &sizlRegion, cBits, &rclDest, nRowConv,
                            pPdev->nJpegQuality, pPdev->nJpegSampling))
      return 1;
    nMode = DeltaOrRle(static_cast<LONG>(cbUnpadded));
  }

  Xl_SetCursor(pPdev, rclDest.left, rclDest.top);
  Xl_WriteBeginImage(pPdev, static_cast<WORD>(cx), static_cast<WORD>(cy), nPixelClass,
                     bPalette ? XL_COLOR_MAPPING_INDEXED : XL_COLOR_MAPPING_DIRECT, &rclDest);

  const BYTE *pFirst = static_cast<const BYTE *>(psoSrc->pvScan0) + y * lDelta + (x * cBits) / 8;
  const ULONG nShift = static_cast<ULONG>((x * cBits) % 8);
  const BOOL bTestBlank = record.bStopBlankPaper;
  BlockWriter blocks{pPdev, block.get(), cbBlock, nRowsPerBlock};
  for (int64_t i = 0; i < cy; ++i) {
    const BYTE *pSrc = pFirst + i * lDelta;
    BYTE *pRow = row.get();
    if (bIndexed) {
      if (nShift) Draw_ShiftBitRow(pSrc, pRow, static_cast<ULONG>(cx) * cBits, nShift);
      else memcpy(pRow, pSrc, cbUnpadded);
    } else if (nRowConv == ROWCONV_AS_STORED) {
      memcpy(pRow, pSrc, cbUnpadded);
    } else {
      Draw_ConvertRowToRgb(pSrc, pRow, pxlo, nRowConv, cBits, static_cast<ULONG>(cx));
    }

    if (bTestBlank && !(pPdev->dwPageContent & XL_CONTENT_IMAGE)) {
      int bContent;
      if (bPalette)
        bContent = Xl_UsesNonWhiteIndex(pPdev, pRow, static_cast<DWORD>(cbUnpadded), nSpace, palette, cbPalette,
                                        nPixelClass, static_cast<DWORD>(cx) * cBits);
      else if (bIndexed)
        bContent = Xl_IsNearWhiteRaster(pRow, static_cast<DWORD>(cbUnpadded), 8, static_cast<DWORD>(cbUnpadded) * 8);
      else
        bContent = Xl_IsNearWhiteRaster(pRow, static_cast<DWORD>(cbUnpadded), 24, static_cast<DWORD>(cx) * 24);
      if (bContent) pPdev->dwPageContent |= XL_CONTENT_IMAGE;
    }

    if (nMode == IMAGE_MODE_RLE) {
      const int cb = Xl_PackBits(coded.get(), pRow, static_cast<int>(cbPadded), static_cast<int>(cbPadded));
      if (cb > 0) blocks.Add(coded.get(), size_t(cb), XL_COMPRESS_RLE);
      else blocks.Add(pRow, cbPadded, XL_COMPRESS_NONE);
    } else {
      BYTE *pOut = coded.get();
      const int cb = i == 0 ? Xl_DeltaRowLiteral(pRow, pOut + 2, static_cast<int>(cbUnpadded))
                            : Xl_DeltaRowEncode(pRow, seed.get(), pOut + 2, static_cast<int>(cbUnpadded));
      pOut[0] = static_cast<BYTE>(cb);
      pOut[1] = static_cast<BYTE>(cb >> 8);
      blocks.Add(pOut, size_t(cb) + 2, XL_COMPRESS_DELTA_ROW);
      memcpy(seed.get(), pRow, cbUnpadded);
    }
  }
  blocks.Flush();
  Xl_WriteOperator(pPdev, XLOP_END_IMAGE);
  return 1;
}
