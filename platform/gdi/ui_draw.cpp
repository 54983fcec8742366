// The window manager's drawing on GDI contexts: frames, focus rectangles and
// 3D edges in the fixed system colours, DIB scan lines, bitmaps and icons
// read from a module's resources, and the system icons.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gdi_draw.h"
#include "gdi_internal.h"
#include "win/windows.h"
#include "win/winuser_gdi.h"

namespace gdi {
namespace {

constexpr int kSystemIconSize = 32;

struct IconObject {
  HBITMAP mask = nullptr;   // 1 bit: 0 where the image covers, 1 where it is transparent
  HBITMAP color = nullptr;  // 32 bits, black where the mask is 1
  int width = 0;
  int height = 0;
  IconObject() = default;
  IconObject(const IconObject &) = delete;
  IconObject &operator=(const IconObject &) = delete;
  ~IconObject() {
    if (mask) DeleteObject(mask);
    if (color) DeleteObject(color);
  }
};

std::shared_ptr<IconObject> findIcon(HICON h) {
  return std::static_pointer_cast<IconObject>(findObject(reinterpret_cast<HANDLE>(h), OBJ_KIND_ICON));
}

HICON addIcon(std::shared_ptr<IconObject> icon) {
  return reinterpret_cast<HICON>(addObject(OBJ_KIND_ICON, std::static_pointer_cast<void>(std::move(icon))));
}

// A BITMAPINFO with room for a 256-entry colour table.
struct DibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

BITMAPINFO *asInfo(DibInfo &d) { return reinterpret_cast<BITMAPINFO *>(&d); }

HBITMAP newDibSection(int width, int height, WORD bpp, const ULONG *colors, size_t count, void **bits) {
  DibInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bpp;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = DWORD(count);
  for (size_t i = 0; i < count && i < 256; ++i) {
    info.colors[i].rgbRed = BYTE(colors[i]);
    info.colors[i].rgbGreen = BYTE(colors[i] >> 8);
    info.colors[i].rgbBlue = BYTE(colors[i] >> 16);
  }
  return CreateDIBSection(nullptr, asInfo(info), DIB_RGB_COLORS, bits, nullptr, 0);
}

// Draws on a bitmap through a temporary memory context.
template <typename F>
bool drawOn(HBITMAP bitmap, F f) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, bitmap);
  bool ok = old && f(dc);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return ok;
}

// Copies w x h pixels of `from` (from row ySrc on) to the top left of `to`.
bool copyBitmap(HBITMAP to, HBITMAP from, int w, int h, int ySrc) {
  return drawOn(to, [&](HDC dst) {
    return drawOn(from, [&](HDC src) { return BitBlt(dst, 0, 0, w, h, src, 0, ySrc, SRCCOPY) != 0; });
  });
}

// A DIB read from resource bytes: its header (copied, aligned) and where its
// colour table and bits lie, all within the resource. rowsOfImage is the
// height of the image (half the header's height for an icon image, whose
// AND mask follows the colour bits).
struct ResourceDib {
  std::vector<BYTE> info;  // header and colour table, aligned copy
  const BYTE *bits = nullptr;
  size_t bitsBytes = 0;
  const BYTE *mask = nullptr;  // icons: the AND mask, bottom-up, 1 bit
  LONG width = 0;
  LONG rows = 0;
  const BITMAPINFO *bmi() const { return reinterpret_cast<const BITMAPINFO *>(info.data()); }
};

bool parseDib(const BYTE *data, size_t size, bool icon, ResourceDib *out) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, data, sizeof(h));
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return false;
  if (icon) {
    // The header counts the colour image and the mask.
    if (h.biHeight <= 0 || h.biHeight % 2) return false;
    h.biHeight /= 2;
  }
  if (!validDibHeader(h) || h.biBitCount == 16 || (icon && h.biCompression != BI_RGB)) return false;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  size_t table = colorTableBytes(h, DIB_RGB_COLORS);
  size_t stride = (size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  size_t bits = stride * size_t(rows);
  size_t maskBytes = icon ? (size_t(h.biWidth) + 31) / 32 * 4 * size_t(rows) : 0;
  size_t need = size_t(h.biSize) + table;
  if (need > size || bits > size - need || maskBytes > size - need - bits) return false;
  out->info.assign(sizeof(BITMAPINFOHEADER) + table, 0);
  memcpy(out->info.data(), &h, sizeof(h));
  out->info.data()[0] = sizeof(BITMAPINFOHEADER);  // biSize: the table follows directly in the copy
  out->info.data()[1] = out->info.data()[2] = out->info.data()[3] = 0;
  memcpy(out->info.data() + sizeof(BITMAPINFOHEADER), data + h.biSize, table);
  out->bits = data + need;
  out->bitsBytes = bits;
  out->mask = icon ? data + need + bits : nullptr;
  out->width = h.biWidth;
  out->rows = rows;
  return true;
}

// The bytes of a resource of the module; false with ERROR_RESOURCE_NAME_NOT_FOUND.
bool resourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, const BYTE **data, size_t *size) {
  HRSRC res = FindResourceW(module, name, type);
  HGLOBAL mem = res ? LoadResource(module, res) : nullptr;
  *data = mem ? static_cast<const BYTE *>(LockResource(mem)) : nullptr;
  *size = res ? SizeofResource(module, res) : 0;
  if (!*data) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  return true;
}

HBITMAP bitmapFromResource(HINSTANCE module, LPCWSTR name, UINT flags) {
  const BYTE *data;
  size_t size;
  if (!resourceBytes(module, name, RT_BITMAP, &data, &size)) return nullptr;
  ResourceDib dib;
  if (!parseDib(data, size, false, &dib)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const BITMAPINFOHEADER &h = dib.bmi()->bmiHeader;
  if ((flags & LR_CREATEDIBSECTION) || h.biBitCount == 1) {
    void *bits = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, dib.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (hbm && bits) memcpy(bits, dib.bits, dib.bitsBytes);
    return hbm;
  }
  // A bitmap of the screen's format.
  HBITMAP hbm = newDibSection(dib.width, -dib.rows, 32, nullptr, 0, nullptr);
  if (!hbm) return nullptr;
  bool ok = drawOn(hbm, [&](HDC dc) {
    return StretchDIBits(dc, 0, 0, dib.width, dib.rows, 0, 0, dib.width, dib.rows, dib.bits, dib.bmi(), DIB_RGB_COLORS,
                         SRCCOPY) != 0;
  });
  if (!ok) {
    DeleteObject(hbm);
    return nullptr;
  }
  return hbm;
}

// An icon of an RT_ICON image: the colour bits become a 32-bit bitmap, the
// AND mask a 1-bit bitmap.
HICON iconFromImage(const BYTE *data, size_t size) {
  ResourceDib dib;
  if (!parseDib(data, size, true, &dib)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  icon->width = dib.width;
  icon->height = dib.rows;
  static const ULONG kMono[2] = {0x000000, 0xFFFFFF};
  void *maskBits = nullptr;
  icon->mask = newDibSection(dib.width, dib.rows, 1, kMono, 2, &maskBits);
  icon->color = newDibSection(dib.width, -dib.rows, 32, nullptr, 0, nullptr);
  if (!icon->mask || !icon->color || !maskBits) return nullptr;
  memcpy(maskBits, dib.mask, (size_t(dib.width) + 31) / 32 * 4 * size_t(dib.rows));
  bool ok = drawOn(icon->color, [&](HDC dc) {
    return StretchDIBits(dc, 0, 0, dib.width, dib.rows, 0, 0, dib.width, dib.rows, dib.bits, dib.bmi(), DIB_RGB_COLORS,
                         SRCCOPY) != 0;
  });
  return ok ? addIcon(std::move(icon)) : nullptr;
}

// The group's image nearest to the wanted size (0: the system size), then
// the one with the most colours; read within the group's bytes.
HICON iconFromResource(HINSTANCE module, LPCWSTR name, int cx, int cy) {
  const BYTE *group;
  size_t size;
  if (!resourceBytes(module, name, RT_GROUP_ICON, &group, &size)) return nullptr;
  auto word = [&](size_t at) { return WORD(group[at] | group[at + 1] << 8); };
  constexpr size_t kHeader = 6, kEntry = 14;
  if (size < kHeader || word(0) != 0 || word(2) != 1) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t count = word(4);
  if (count == 0 || count > (size - kHeader) / kEntry) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int wantX = cx ? cx : kSystemIconSize, wantY = cy ? cy : kSystemIconSize;
  long bestScore = -1;
  WORD bestId = 0;
  for (size_t i = 0; i < count; ++i) {
    const BYTE *e = group + kHeader + i * kEntry;
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int bits = e[6] | e[7] << 8;
    long distance = std::abs(w - wantX) + std::abs(h - wantY);
    long score = (100000 - distance) * 64 + std::min(bits, 63);
    if (score > bestScore) {
      bestScore = score;
      bestId = WORD(e[12] | e[13] << 8);
    }
  }
  const BYTE *image;
  size_t imageSize;
  if (!resourceBytes(module, MAKEINTRESOURCEW(bestId), RT_ICON, &image, &imageSize)) return nullptr;
  return iconFromImage(image, imageSize);
}

// The system icons, drawn once: a round sign for error, question and
// information, a triangle for warning, a small window for the application.
HICON systemIcon(WORD id) {
  constexpr int n = kSystemIconSize;
  auto icon = std::make_shared<IconObject>();
  icon->width = icon->height = n;
  static const ULONG kMono[2] = {0x000000, 0xFFFFFF};
  icon->mask = newDibSection(n, -n, 1, kMono, 2, nullptr);
  icon->color = newDibSection(n, -n, 32, nullptr, 0, nullptr);
  if (!icon->mask || !icon->color) return nullptr;
  RECT all = {0, 0, n, n};
  POINT triangle[3] = {{n / 2, 1}, {n - 2, n - 3}, {1, n - 3}};
  // The shape: black on the mask, coloured on the image.
  auto shape = [&](HDC dc, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    switch (id) {
      case 32515: Polygon(dc, triangle, 3); break;
      case 32512:
      case 32517:
      case 32518: Rectangle(dc, 2, 4, n - 2, n - 4); break;
      default: Ellipse(dc, 1, 1, n - 1, n - 1); break;
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  };
  auto fill = [](HDC dc, int l, int t, int r, int b, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT rc = {l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
  };
  bool ok = drawOn(icon->mask, [&](HDC dc) {
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    shape(dc, RGB(0, 0, 0));
    return true;
  });
  ok = ok && drawOn(icon->color, [&](HDC dc) {
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    COLORREF white = RGB(255, 255, 255);
    switch (id) {
      case 32513:  // error: a white bar across a red disc
        shape(dc, RGB(204, 0, 0));
        fill(dc, 8, 14, n - 8, 18, white);
        break;
      case 32514:  // question: a white hook on a blue disc
        shape(dc, RGB(0, 64, 192));
        fill(dc, 11, 8, 21, 11, white);
        fill(dc, 18, 8, 21, 17, white);
        fill(dc, 14, 15, 19, 18, white);
        fill(dc, 14, 21, 18, 25, white);
        break;
      case 32515:  // warning: a black bar and dot on a yellow triangle
        shape(dc, RGB(255, 204, 0));
        fill(dc, 15, 10, 18, 21, RGB(0, 0, 0));
        fill(dc, 15, 23, 18, 26, RGB(0, 0, 0));
        break;
      case 32516:  // information: a white "i" on a blue disc
        shape(dc, RGB(0, 64, 192));
        fill(dc, 14, 7, 18, 11, white);
        fill(dc, 14, 13, 18, 25, white);
        break;
      default:  // application: a window with a blue caption
        shape(dc, white);
        fill(dc, 3, 5, n - 3, 10, RGB(10, 36, 106));
        break;
    }
    return true;
  });
  return ok ? addIcon(std::move(icon)) : nullptr;
}

HBRUSH sysBrush(int index) {
  static std::mutex lock;
  static HBRUSH brushes[31] = {};
  std::lock_guard<std::mutex> g(lock);
  if (!brushes[index]) {
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_SOLID;
    brush->color = GetSysColor(index) & 0xFFFFFF;
    brush->stock = true;
    brushes[index] = reinterpret_cast<HBRUSH>(addObject(OBJ_KIND_BRUSH, std::static_pointer_cast<void>(brush)));
  }
  return brushes[index];
}

void fillPart(HDC hdc, LONG l, LONG t, LONG r, LONG b, int colorIndex) {
  if (r <= l || b <= t) return;
  RECT rc = {l, t, r, b};
  FillRect(hdc, &rc, sysBrush(colorIndex));
}

}  // namespace
}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex > COLOR_MENUBAR || nIndex == 25) return nullptr;
  return sysBrush(nIndex);
}

WINAPI_EXPORT int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  if (!lprc || !findBrush(hbr)) return 0;
  RECT r = *lprc;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                   {r.left, r.bottom - 1, r.right, r.bottom},
                   {r.left, r.top, r.left + 1, r.bottom},
                   {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT &s : sides)
    if (!FillRect(hDC, &s, hbr)) return 0;
  return 1;
}

WINAPI_EXPORT BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc) {
  if (!lprc) return FALSE;
  return PatBlt(hDC, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, DSTINVERT);
}

WINAPI_EXPORT BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc) {
  if (!lprc) return FALSE;
  static const WORD kDots[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kDots);
  HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
  if (!brush) {
    if (pattern) DeleteObject(pattern);
    return FALSE;
  }
  // Pattern bits of the text colour (black) leave a pixel, those of the
  // background colour (white) invert it.
  COLORREF text = SetTextColor(hDC, RGB(0, 0, 0));
  COLORREF back = SetBkColor(hDC, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(hDC, brush);
  const RECT &r = *lprc;
  LONG w = r.right - r.left, h = r.bottom - r.top;
  BOOL ok = old != nullptr;
  if (ok && w > 0 && h > 0) {
    ok = PatBlt(hDC, r.left, r.top, w, 1, PATINVERT);
    if (h > 1) ok = ok && PatBlt(hDC, r.left, r.bottom - 1, w, 1, PATINVERT);
    if (h > 2) {
      ok = ok && PatBlt(hDC, r.left, r.top + 1, 1, h - 2, PATINVERT);
      if (w > 1) ok = ok && PatBlt(hDC, r.right - 1, r.top + 1, 1, h - 2, PATINVERT);
    }
  }
  if (old) SelectObject(hDC, old);
  SetTextColor(hDC, text);
  SetBkColor(hDC, back);
  DeleteObject(brush);
  DeleteObject(pattern);
  return ok;
}

WINAPI_EXPORT BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  if (!findDc(hdc)) return FALSE;
  RECT r = *qrc;
  // Colours of the outer and inner borders: top-left, bottom-right.
  int outerTL = -1, outerBR = -1, innerTL = -1, innerBR = -1;
  if (grfFlags & BF_MONO) {
    if (edge & BDR_OUTER) outerTL = outerBR = COLOR_WINDOWFRAME;
    if (edge & BDR_INNER) innerTL = innerBR = COLOR_WINDOW;
  } else if (grfFlags & BF_FLAT) {
    if (edge & BDR_OUTER) outerTL = outerBR = COLOR_BTNSHADOW;
    if (edge & BDR_INNER) innerTL = innerBR = COLOR_BTNFACE;
  } else {
    if (edge & BDR_RAISEDOUTER) outerTL = COLOR_3DLIGHT, outerBR = COLOR_3DDKSHADOW;
    else if (edge & BDR_SUNKENOUTER) outerTL = COLOR_BTNSHADOW, outerBR = COLOR_BTNHIGHLIGHT;
    if (edge & BDR_RAISEDINNER) innerTL = COLOR_BTNHIGHLIGHT, innerBR = COLOR_BTNSHADOW;
    else if (edge & BDR_SUNKENINNER) innerTL = COLOR_3DDKSHADOW, innerBR = COLOR_3DLIGHT;
  }
  if (grfFlags & BF_DIAGONAL) return TRUE;
  for (int pass = 0; pass < 2; ++pass) {
    int tl = pass ? innerTL : outerTL, br = pass ? innerBR : outerBR;
    if (tl < 0) continue;
    if (grfFlags & BF_LEFT) fillPart(hdc, r.left, r.top, r.left + 1, r.bottom - 1, tl);
    if (grfFlags & BF_TOP) fillPart(hdc, r.left, r.top, r.right - 1, r.top + 1, tl);
    if (grfFlags & BF_RIGHT) fillPart(hdc, r.right - 1, r.top, r.right, r.bottom, br);
    if (grfFlags & BF_BOTTOM) fillPart(hdc, r.left, r.bottom - 1, r.right, r.bottom, br);
    if (grfFlags & BF_LEFT) ++r.left;
    if (grfFlags & BF_TOP) ++r.top;
    if (grfFlags & BF_RIGHT) --r.right;
    if (grfFlags & BF_BOTTOM) --r.bottom;
  }
  if (grfFlags & BF_MIDDLE) fillPart(hdc, r.left, r.top, r.right, r.bottom, (grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

WINAPI_EXPORT int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                           UINT StartScan, UINT cLines, const VOID *lpvBits,
                                           const BITMAPINFO *lpbmi, UINT ColorUse) {
  if (!lpbmi || !lpvBits || !validDibHeader(lpbmi->bmiHeader) || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER &hdr = lpbmi->bmiHeader;
  bool topDown = hdr.biHeight < 0;
  int64_t rows = topDown ? -int64_t(hdr.biHeight) : hdr.biHeight;
  if (cLines == 0 || StartScan >= rows) return 0;
  int64_t lines = std::min<int64_t>(cLines, rows - StartScan);
  // Scan lines are counted from the first row stored: the bottom row of a
  // bottom-up DIB (as ySrc is), the top row of a top-down one.
  int64_t x0 = std::max<int64_t>(xSrc, 0), x1 = std::min<int64_t>(int64_t(xSrc) + w, hdr.biWidth);
  int64_t y0 = std::max<int64_t>(ySrc, StartScan), y1 = std::min<int64_t>(int64_t(ySrc) + h, StartScan + lines);
  if (x1 <= x0 || y1 <= y0) return int(lines);
  // The band of scan lines as a DIB of its own.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colorTableBytes(hdr, ColorUse));
  memcpy(info.data(), lpbmi, info.size());
  BITMAPINFOHEADER band;
  memcpy(&band, info.data(), sizeof(band));
  band.biSize = sizeof(BITMAPINFOHEADER);
  band.biHeight = LONG(topDown ? -lines : lines);
  band.biSizeImage = 0;
  memcpy(info.data(), &band, sizeof(band));
  memcpy(info.data() + sizeof(band), reinterpret_cast<const BYTE *>(lpbmi) + hdr.biSize, info.size() - sizeof(band));
  int64_t dx = xDest + (x0 - xSrc);
  int64_t dy = topDown ? yDest + (y0 - ySrc) : yDest + (int64_t(ySrc) + h - y1);
  int drawn = StretchDIBits(hdc, int(dx), int(dy), int(x1 - x0), int(y1 - y0), int(x0), int(y0 - StartScan),
                            int(x1 - x0), int(y1 - y0), lpvBits, reinterpret_cast<const BITMAPINFO *>(info.data()),
                            ColorUse, SRCCOPY);
  return drawn ? int(lines) : 0;
}

WINAPI_EXPORT HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  return bitmapFromResource(hInstance, lpBitmapName, 0);
}

WINAPI_EXPORT HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (!hInstance) {
    ULONG_PTR id = reinterpret_cast<ULONG_PTR>(lpIconName);
    if (id < 32512 || id > 32518) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    // One icon per id for the process, as the system's are shared.
    static std::mutex lock;
    static HICON icons[7] = {};
    std::lock_guard<std::mutex> g(lock);
    HICON &icon = icons[id - 32512];
    if (!icon || !findIcon(icon)) icon = systemIcon(WORD(id));
    return icon;
  }
  return iconFromResource(hInstance, lpIconName, 0, 0);
}

WINAPI_EXPORT HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if ((fuLoad & LR_LOADFROMFILE) || type == IMAGE_CURSOR) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) return bitmapFromResource(hInst, name, fuLoad);
  if (type != IMAGE_ICON || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!hInst) return LoadIconW(nullptr, name);
  if (fuLoad & LR_DEFAULTSIZE) {
    if (!cx) cx = kSystemIconSize;
    if (!cy) cy = kSystemIconSize;
  }
  return iconFromResource(hInst, name, cx, cy);
}

WINAPI_EXPORT BOOL WINAPI DestroyIcon(HICON hIcon) {
  return removeObject(reinterpret_cast<HANDLE>(hIcon), OBJ_KIND_ICON);
}

WINAPI_EXPORT BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO info) {
  std::shared_ptr<IconObject> icon = findIcon(hIcon);
  if (!icon || !info) {
    if (icon) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const ULONG kMono[2] = {0x000000, 0xFFFFFF};
  HBITMAP mask = newDibSection(icon->width, -icon->height, 1, kMono, 2, nullptr);
  HBITMAP color = newDibSection(icon->width, -icon->height, 32, nullptr, 0, nullptr);
  if (!mask || !color || !copyBitmap(mask, icon->mask, icon->width, icon->height, 0) ||
      !copyBitmap(color, icon->color, icon->width, icon->height, 0)) {
    if (mask) DeleteObject(mask);
    if (color) DeleteObject(color);
    return FALSE;
  }
  info->fIcon = TRUE;
  info->xHotspot = DWORD(icon->width / 2);
  info->yHotspot = DWORD(icon->height / 2);
  info->hbmMask = mask;
  info->hbmColor = color;
  return TRUE;
}

WINAPI_EXPORT HICON WINAPI CreateIconIndirect(PICONINFO piconinfo) {
  BITMAP bm = {};
  if (!piconinfo || !piconinfo->hbmMask || !GetObjectW(piconinfo->hbmMask, sizeof bm, &bm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without a colour bitmap the mask holds the AND mask above the XOR image.
  const bool monochrome = !piconinfo->hbmColor;
  const int width = bm.bmWidth, height = monochrome ? bm.bmHeight / 2 : bm.bmHeight;
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  icon->width = width;
  icon->height = height;
  static const ULONG kMono[2] = {0x000000, 0xFFFFFF};
  icon->mask = newDibSection(width, -height, 1, kMono, 2, nullptr);
  icon->color = newDibSection(width, -height, 32, nullptr, 0, nullptr);
  if (!icon->mask || !icon->color || !copyBitmap(icon->mask, piconinfo->hbmMask, width, height, 0) ||
      !copyBitmap(icon->color, monochrome ? piconinfo->hbmMask : piconinfo->hbmColor, width, height,
                  monochrome ? height : 0))
    return nullptr;
  return addIcon(std::move(icon));
}

WINAPI_EXPORT BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                                     HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  std::shared_ptr<IconObject> icon = findIcon(hIcon);
  if (!icon) return FALSE;
  if (!findDc(hdc)) return FALSE;
  if (!cxWidth) cxWidth = (diFlags & DI_DEFAULTSIZE) ? kSystemIconSize : icon->width;
  if (!cyWidth) cyWidth = (diFlags & DI_DEFAULTSIZE) ? kSystemIconSize : icon->height;
  if (hbrFlickerFreeDraw) {
    RECT rc = {xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
    FillRect(hdc, &rc, hbrFlickerFreeDraw);
  }
  if (!(diFlags & DI_NORMAL)) return TRUE;
  bool both = (diFlags & DI_NORMAL) == DI_NORMAL;
  // A monochrome source takes the context's text and background colours on
  // the way to a colour surface: keep the mask's black and white.
  COLORREF text = SetTextColor(hdc, RGB(0, 0, 0));
  COLORREF back = SetBkColor(hdc, RGB(255, 255, 255));
  int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
  bool ok = true;
  if (diFlags & DI_MASK)
    ok = drawOn(icon->mask, [&](HDC src) {
      return StretchBlt(hdc, xLeft, yTop, cxWidth, cyWidth, src, 0, 0, icon->width, icon->height,
                        both ? SRCAND : SRCCOPY) != 0;
    });
  if (ok && (diFlags & DI_IMAGE))
    ok = drawOn(icon->color, [&](HDC src) {
      return StretchBlt(hdc, xLeft, yTop, cxWidth, cyWidth, src, 0, 0, icon->width, icon->height,
                        both ? SRCINVERT : SRCCOPY) != 0;
    });
  if (oldMode) SetStretchBltMode(hdc, oldMode);
  SetTextColor(hdc, text);
  SetBkColor(hdc, back);
  return ok;
}

WINAPI_EXPORT BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
