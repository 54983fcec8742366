// The log of engine drawing calls, and the services that only record: text
// handed back by a driver never reaches the printer's page (its device
// surface is managed by the driver). The services that compute pixels record
// their calls here too (engine_blit.cpp, engine_gradient.cpp,
// engine_raster.cpp).
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "engine_internal.h"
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

}  // namespace

namespace gdi {

void recordEngineCall(const char *service) {
  std::lock_guard<std::mutex> lock(g_logLock);
  ++CallLog()[service];
}

}  // namespace gdi

ULONG Standin_EngCallCount(const char *pszService) {
  std::lock_guard<std::mutex> lock(g_logLock);
  auto it = CallLog().find(pszService ? pszService : "");
  return it == CallLog().end() ? 0 : it->second;
}

void Standin_EngResetCalls() {
  std::lock_guard<std::mutex> lock(g_logLock);
  CallLog().clear();
}

BOOL EngTextOut(SURFOBJ *, STROBJ *, FONTOBJ *, CLIPOBJ *, RECTL *, RECTL *, BRUSHOBJ *, BRUSHOBJ *, POINTL *, MIX) {
  gdi::recordEngineCall("EngTextOut");
  return TRUE;
}
