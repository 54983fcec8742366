// Engine drawing that drivers hand calls back to. The device surface of a
// printer is managed by its driver, so what the engine would draw there never
// reaches the printer: these services record the call.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "standin/engine_log.h"
#include "win/winbase.h"
#include "win/winddi.h"
#include "win/winerror.h"

namespace {

std::mutex g_logLock;
std::map<std::string, ULONG> &CallLog() {
  static std::map<std::string, ULONG> log;
  return log;
}

void Record(const char *pszService) {
  std::lock_guard<std::mutex> lock(g_logLock);
  ++CallLog()[pszService];
}

// Services whose pixels must be computed are not available yet.
BOOL NotAvailable(const char *pszService) {
  Record(pszService);
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

}  // namespace

ULONG Standin_EngCallCount(const char *pszService) {
  std::lock_guard<std::mutex> lock(g_logLock);
  auto it = CallLog().find(pszService ? pszService : "");
  return it == CallLog().end() ? 0 : it->second;
}

void Standin_EngResetCalls() {
  std::lock_guard<std::mutex> lock(g_logLock);
  CallLog().clear();
}

BOOL EngBitBlt(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *, POINTL *, BRUSHOBJ *,
               POINTL *, ROP4) {
  Record("EngBitBlt");
  return TRUE;
}

BOOL EngCopyBits(SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *) {
  Record("EngCopyBits");
  return TRUE;
}

BOOL EngTextOut(SURFOBJ *, STROBJ *, FONTOBJ *, CLIPOBJ *, RECTL *, RECTL *, BRUSHOBJ *, BRUSHOBJ *, POINTL *, MIX) {
  Record("EngTextOut");
  return TRUE;
}

BOOL EngStrokeAndFillPath(SURFOBJ *, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, LINEATTRS *, BRUSHOBJ *, POINTL *,
                          MIX, FLONG) {
  Record("EngStrokeAndFillPath");
  return TRUE;
}

BOOL EngStretchBlt(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *, POINTL *, RECTL *,
                   RECTL *, POINTL *, ULONG) {
  return NotAvailable("EngStretchBlt");
}

BOOL EngStretchBltROP(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *, POINTL *, RECTL *,
                      RECTL *, POINTL *, ULONG, BRUSHOBJ *, DWORD) {
  return NotAvailable("EngStretchBltROP");
}

BOOL EngGradientFill(SURFOBJ *, CLIPOBJ *, XLATEOBJ *, TRIVERTEX *, ULONG, PVOID, ULONG, RECTL *, POINTL *, ULONG) {
  return NotAvailable("EngGradientFill");
}
