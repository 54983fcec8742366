// A stand-in for the user-interface library in tests of the libraries that
// call it. Prc_GetDefaultInPaperKey answers with the key in the environment
// variable TAVLIN_TEST_DEFAULT_PAPER_KEY (0 when it is not set).
#include <cstdlib>
#include <cstring>

#include <win/windows.h>

extern "C" DECLSPEC_EXPORT DWORD Prc_GetDefaultInPaperKey(LPSTR pszBuffer, DWORD cbBuffer) {
  const char *pszKey = getenv("TAVLIN_TEST_DEFAULT_PAPER_KEY");
  if (!pszKey) return 0;
  if (pszBuffer && cbBuffer > 0) {
    memset(pszBuffer, 0, cbBuffer);
    strncpy(pszBuffer, pszKey, cbBuffer - 1);
  }
  return static_cast<DWORD>(strlen(pszKey) + 1);
}
