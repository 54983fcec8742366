// A notification library beside the printer interface: records the job
// identifier and printer name of each call.
#include <cstring>
#include <string>

#include <win/windows.h>

namespace {
std::string g_last;
int g_calls = 0;
}  // namespace

extern "C" DECLSPEC_EXPORT int BdcSetNotifyPrint(const char *pszJobId, const char *pszPrinterName) {
  ++g_calls;
  g_last = std::string(pszJobId ? pszJobId : "") + "|" + (pszPrinterName ? pszPrinterName : "");
  return 7;
}

// "job id|printer name" of the last call, and the number of calls.
extern "C" DECLSPEC_EXPORT const char *NotifyDouble_Last() { return g_last.c_str(); }
extern "C" DECLSPEC_EXPORT int NotifyDouble_Calls() { return g_calls; }
