// Device contexts: memory contexts (CreateCompatibleDC) and the screen's
// context (GetDC of no window, or of a window). Each is a record of the GDI object table; its
// kind says which functions may end it. Printer contexts are made in
// printer_dc.cpp; DeleteDC ends them there.
#include <new>

#include "gdi_draw.h"
#include "printer_dc.h"
#include "win/winerror.h"
#include "win/winuser.h"

namespace gdi {

std::shared_ptr<DcRecord> findDc(HDC hdc) {
  return std::static_pointer_cast<DcRecord>(findObject(reinterpret_cast<HANDLE>(hdc), OBJ_KIND_DC));
}

HDC addDc(const DcRecord &record) {
  try {
    auto dc = std::make_shared<DcRecord>(record);
    dc->state = std::make_shared<DcState>();
    initDcState(*dc);
    return reinterpret_cast<HDC>(addObject(OBJ_KIND_DC, dc));
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT HDC WINAPI CreateCompatibleDC(HDC hdc) {
  DcRecord record;
  record.kind = DC_KIND_MEMORY;
  if (hdc) {
    std::shared_ptr<DcRecord> source = findDc(hdc);
    if (!source) return nullptr;
    record.logPixelsX = source->logPixelsX;
    record.logPixelsY = source->logPixelsY;
  }
  return addDc(record);
}

WINAPI_EXPORT BOOL WINAPI DeleteDC(HDC hdc) {
  std::shared_ptr<DcRecord> dc = findDc(hdc);
  if (!dc) return FALSE;
  if (dc->fromGetDC) {  // belongs to ReleaseDC
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dc->printer) {
    // The printer's driver is taken down first; the handle stays valid until
    // then, so that the document events of the deletion still name it.
    std::lock_guard<std::recursive_mutex> g(dc->printer->lock);
    if (dc->printer->deleted) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!deletePrinterDc(*dc->printer)) return FALSE;
  }
  return removeObject(reinterpret_cast<HANDLE>(hdc), OBJ_KIND_DC);
}

// A window's context is made as the window manager makes its paint contexts:
// text is measured in it as on the screen, and what is drawn into it is not
// kept in the window's picture (that is drawn from the window's state).
WINAPI_EXPORT HDC WINAPI GetDC(HWND hWnd) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  DcRecord record;
  record.kind = DC_KIND_SCREEN;
  record.fromGetDC = TRUE;
  return addDc(record);
}

// The window handle is not checked: the context alone says what to release.
WINAPI_EXPORT int WINAPI ReleaseDC(HWND, HDC hdc) {
  std::shared_ptr<DcRecord> dc = findDc(hdc);
  if (!dc || !dc->fromGetDC) return 0;
  return removeObject(reinterpret_cast<HANDLE>(hdc), OBJ_KIND_DC) ? 1 : 0;
}
