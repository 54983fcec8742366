// A stand-in for the user-interface library's device web-service login, for
// the tests of Auth_HiddenConnect. The text it is called with picks the
// answer: "none" gives no session; otherwise the text is "<result>" or
// "<result>:<error name>". It counts the calls and keeps what it was given.
#include <cstdlib>
#include <cstring>
#include <string>

#include <win/windows.h>

#include "auth_values.h"

namespace {

int g_nConnects = 0;
int g_nCleanups = 0;
HANDLE g_hPrinter = nullptr;
OEMDEV *g_pOemDev = nullptr;
int g_bMiddleServer = -1;

}  // namespace

extern "C" DECLSPEC_EXPORT DwsaSession *DWSA_Hidden_StartupAndConnect(HANDLE hPrinter, OEMDEV *pOemDev,
                                                                      LPCSTR pszAddress, int bMiddleServer) {
  ++g_nConnects;
  g_hPrinter = hPrinter;
  g_pOemDev = pOemDev;
  g_bMiddleServer = bMiddleServer;
  if (!pszAddress || strcmp(pszAddress, "none") == 0) return nullptr;
  auto *pSession = static_cast<DwsaSession *>(calloc(1, sizeof(DwsaSession)));
  if (!pSession) return nullptr;
  pSession->nLastResult = atoi(pszAddress);
  if (const char *pColon = strchr(pszAddress, ':')) pSession->pszErrorText = strdup(pColon + 1);
  return pSession;
}

extern "C" DECLSPEC_EXPORT void DWSA_Cleanup(DwsaSession *pSession) {
  ++g_nCleanups;
  if (!pSession) return;
  free(const_cast<char *>(pSession->pszErrorText));
  free(pSession);
}

// What the double saw: the calls of each export, and the last connect's
// printer, record and middle-server flag.
extern "C" DECLSPEC_EXPORT void DwsaDouble_Seen(int *pnConnects, int *pnCleanups, HANDLE *phPrinter,
                                                OEMDEV **ppOemDev, int *pbMiddleServer) {
  *pnConnects = g_nConnects;
  *pnCleanups = g_nCleanups;
  *phPrinter = g_hPrinter;
  *ppOemDev = g_pOemDev;
  *pbMiddleServer = g_bMiddleServer;
}
