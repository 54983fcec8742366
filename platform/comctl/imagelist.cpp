// Image lists: icons of one size, kept in order. The window manager's icon
// services draw them (DrawIconEx into the device context's raster); the list
// keeps its own copy of each icon (CopyIcon) when the window manager has one,
// so that the caller may destroy the icon it added. Images added from
// bitmaps become icons the list owns.
#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "comctl_internal.h"

struct _IMAGELIST {
  int cx = 0, cy = 0;
  UINT flags = 0;
  std::vector<HICON> icons;
  std::vector<bool> owned;
  COLORREF back = CLR_NONE;
};

namespace comctl {
namespace {

typedef HICON(WINAPI *CopyIconProc)(HICON);
typedef BOOL(WINAPI *DestroyIconProc)(HICON);
typedef BOOL(WINAPI *DrawIconExProc)(HDC, int, int, HICON, int, int, UINT, HBRUSH, UINT);
constexpr UINT kDiMask = 0x0001, kDiImage = 0x0002, kDiNormal = 0x0003;  // DI_MASK, DI_IMAGE, DI_NORMAL

std::recursive_mutex g_lock;
std::map<HIMAGELIST, std::unique_ptr<_IMAGELIST>> g_lists;

template <typename T>
T service(const char *name) {
  return (T)dlsym(RTLD_DEFAULT, name);
}

_IMAGELIST *findList(HIMAGELIST h) {
  auto it = g_lists.find(h);
  return it == g_lists.end() ? nullptr : it->second.get();
}

void release(_IMAGELIST *l, size_t i) {
  if (l->owned[i]) {
    if (auto destroy = service<DestroyIconProc>("DestroyIcon")) destroy(l->icons[i]);
  }
}

constexpr DWORD kSrcAndNotDest = 0x00220326;  // DSna: the destination where the source is black

// Cell `index` of the bitmaps (cx x cy pixels at index * cx, 0) as an icon.
// The mask (1 where the picture is left out; pixels outside the mask bitmap
// are left out) blackens the image where it leaves it out, as masked
// drawing needs; without a mask the image covers its whole cell.
HICON cellIcon(HBITMAP image, HBITMAP mask, int index, int cx, int cy) {
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  HBITMAP cellMask = CreateBitmap(cx, cy, 1, 1, nullptr);  // 0: covered
  HBITMAP cellImage = CreateBitmap(cx, cy, 1, 32, nullptr);
  HICON icon = nullptr;
  if (src && dst && cellMask && cellImage) {
    const int x = index * cx;
    HGDIOBJ oldSrc = SelectObject(src, image), oldDst = SelectObject(dst, cellImage);
    bool ok = oldSrc && oldDst && BitBlt(dst, 0, 0, cx, cy, src, x, 0, SRCCOPY);
    if (ok && mask) {
      ok = SelectObject(src, mask) && SelectObject(dst, cellMask) && PatBlt(dst, 0, 0, cx, cy, WHITENESS) &&
           BitBlt(dst, 0, 0, cx, cy, src, x, 0, SRCCOPY);
      // The mask's 1 bits reach the colour image as the background colour (white).
      ok = ok && SelectObject(src, cellMask) && SelectObject(dst, cellImage) &&
           BitBlt(dst, 0, 0, cx, cy, src, 0, 0, kSrcAndNotDest);
    }
    if (oldSrc) SelectObject(src, oldSrc);
    if (oldDst) SelectObject(dst, oldDst);
    ICONINFO info = {TRUE, 0, 0, cellMask, cellImage};
    if (ok) icon = CreateIconIndirect(&info);
  }
  if (src) DeleteDC(src);
  if (dst) DeleteDC(dst);
  if (cellMask) DeleteObject(cellMask);
  if (cellImage) DeleteObject(cellImage);
  return icon;
}

}  // namespace
}  // namespace comctl

using namespace comctl;

WINAPI_EXPORT HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_unique<_IMAGELIST>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  HIMAGELIST h = l.get();
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_lists[h] = std::move(l);
  return h;
}

WINAPI_EXPORT BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  if (!l) return FALSE;
  for (size_t i = 0; i < l->icons.size(); ++i) release(l, i);
  g_lists.erase(himl);
  return TRUE;
}

WINAPI_EXPORT int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  return l ? (int)l->icons.size() : 0;
}

WINAPI_EXPORT BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

WINAPI_EXPORT int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  if (!l || !hicon || i < -1 || i >= (int)l->icons.size()) return -1;
  HICON keep = hicon;
  bool owned = false;
  if (auto copy = service<CopyIconProc>("CopyIcon")) {
    keep = copy(hicon);
    if (!keep) return -1;
    owned = true;
  }
  if (i == -1) {
    l->icons.push_back(keep);
    l->owned.push_back(owned);
    return (int)l->icons.size() - 1;
  }
  release(l, (size_t)i);
  l->icons[i] = keep;
  l->owned[i] = owned;
  return i;
}

WINAPI_EXPORT int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  int cx, cy;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    _IMAGELIST *l = findList(himl);
    if (!l) return -1;
    cx = l->cx;
    cy = l->cy;
    if (!(l->flags & ILC_MASK)) hbmMask = nullptr;
  }
  BITMAP bm = {};
  const int count = hbmImage && GetObjectW(hbmImage, sizeof bm, &bm) ? bm.bmWidth / cx : 0;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::vector<HICON> made;
  auto destroyMade = [&] {
    for (HICON icon : made) DestroyIcon(icon);
    return -1;
  };
  for (int i = 0; i < count; ++i) {
    HICON icon = cellIcon(hbmImage, hbmMask, i, cx, cy);
    if (!icon) return destroyMade();
    made.push_back(icon);
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  if (!l) return destroyMade();
  const int first = (int)l->icons.size();
  l->icons.insert(l->icons.end(), made.begin(), made.end());
  l->owned.insert(l->owned.end(), made.size(), true);
  return first;
}

WINAPI_EXPORT BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  if (!l || i < -1 || i >= (int)l->icons.size()) return FALSE;
  if (i == -1) {
    for (size_t k = 0; k < l->icons.size(); ++k) release(l, k);
    l->icons.clear();
    l->owned.clear();
    return TRUE;
  }
  release(l, (size_t)i);
  l->icons.erase(l->icons.begin() + i);
  l->owned.erase(l->owned.begin() + i);
  return TRUE;
}

// ILD_NORMAL draws the image through its mask onto the list's background
// colour (onto what is there when that is CLR_NONE), ILD_TRANSPARENT through
// its mask onto what is there; ILD_MASK draws the mask alone (black where the
// image covers, white elsewhere) and ILD_IMAGE the image alone.
WINAPI_EXPORT BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT fStyle) {
  HICON icon;
  int cx, cy;
  COLORREF back;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    _IMAGELIST *l = findList(himl);
    if (!l || i < 0 || i >= (int)l->icons.size() || !hdc) return FALSE;
    icon = l->icons[i];
    cx = l->cx;
    cy = l->cy;
    back = l->back;
  }
  auto draw = service<DrawIconExProc>("DrawIconEx");
  if (!draw) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  if (fStyle & ILD_MASK) return draw(hdc, x, y, icon, cx, cy, 0, nullptr, kDiMask);
  if (fStyle & ILD_IMAGE) return draw(hdc, x, y, icon, cx, cy, 0, nullptr, kDiImage);
  if (!(fStyle & ILD_TRANSPARENT) && back != CLR_NONE) {
    HBRUSH brush = CreateSolidBrush(back & 0xFFFFFF);
    RECT r = {x, y, x + cx, y + cy};
    BOOL filled = brush && FillRect(hdc, &r, brush);
    if (brush) DeleteObject(brush);
    if (!filled) return FALSE;
  }
  return draw(hdc, x, y, icon, cx, cy, 0, nullptr, kDiNormal);
}

WINAPI_EXPORT COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  if (!l) return CLR_NONE;
  COLORREF old = l->back;
  l->back = clrBk;
  return old;
}

WINAPI_EXPORT COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  _IMAGELIST *l = findList(himl);
  return l ? l->back : CLR_NONE;
}
