// A stand-in for the user-interface library in tests of the libraries that
// call it. Prc_GetDefaultInPaperKey answers with the key in the environment
// variable TAVLIN_TEST_DEFAULT_PAPER_KEY (0 when it is not set).
#include <cstdio>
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

// The settings-file exports. Each records its call, which a test reads with
// TestDouble_LastSprinstCall ("name|printer|path"), and returns the length
// of the path as its result code. SPRINST_GetErrorMsg answers "message <code>".
namespace {
char g_szLastSprinstCall[3 * 4200];

DWORD RecordSprinstCall(const char *pszName, LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  snprintf(g_szLastSprinstCall, sizeof g_szLastSprinstCall, "%s|%s|%s", pszName, pszPrinterName ? pszPrinterName : "",
           pszFilePath ? pszFilePath : "");
  return pszFilePath ? static_cast<DWORD>(strlen(pszFilePath)) : 0;
}
}  // namespace

extern "C" DECLSPEC_EXPORT DWORD SPRINST_SettingExport(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  return RecordSprinstCall("SettingExport", pszPrinterName, pszFilePath);
}
extern "C" DECLSPEC_EXPORT DWORD SPRINST_SettingImport(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  return RecordSprinstCall("SettingImport", pszPrinterName, pszFilePath);
}
extern "C" DECLSPEC_EXPORT DWORD SPRINST_PersonalInfoImport(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  return RecordSprinstCall("PersonalInfoImport", pszPrinterName, pszFilePath);
}
extern "C" DECLSPEC_EXPORT DWORD SPRINST_DefaultSetting(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  return RecordSprinstCall("DefaultSetting", pszPrinterName, pszFilePath);
}
extern "C" DECLSPEC_EXPORT LPCSTR SPRINST_GetErrorMsg(DWORD dwResult) {
  static char szMessage[32];
  snprintf(szMessage, sizeof szMessage, "message %lu", static_cast<unsigned long>(dwResult));
  return szMessage;
}
extern "C" DECLSPEC_EXPORT LPCSTR TestDouble_LastSprinstCall(void) { return g_szLastSprinstCall; }

// The constraint check and the dialog runner, for the device-dependent
// library's dialogs. DoConstraints answers the number in the environment
// variable TAVLIN_TEST_DO_CONSTRAINTS for the control named in
// TAVLIN_TEST_REFUSED_CONTROL (199 for every other, and without them);
// MyDialogBox runs the dialog as the real one does and records its template,
// read with TestDouble_LastDialogTemplate.
namespace {
int g_nLastDialogTemplate = 0;
}  // namespace

extern "C" DECLSPEC_EXPORT int DoConstraints(int32_t, HWND, HWND, WORD wControl, int32_t, LONG_PTR) {
  const char *pszControl = getenv("TAVLIN_TEST_REFUSED_CONTROL");
  const char *pszResult = getenv("TAVLIN_TEST_DO_CONSTRAINTS");
  if (pszControl && pszResult && atoi(pszControl) == wControl) return atoi(pszResult);
  return 199;
}

extern "C" DECLSPEC_EXPORT INT_PTR MyDialogBox(HINSTANCE hInstance, HWND hOwner, int nTemplate, DLGPROC pfnDialog,
                                              LPARAM lParam) {
  g_nLastDialogTemplate = nTemplate;
  return DialogBoxParamW(hInstance, MAKEINTRESOURCEW(nTemplate), hOwner, pfnDialog, lParam);
}

extern "C" DECLSPEC_EXPORT int TestDouble_LastDialogTemplate(void) { return g_nLastDialogTemplate; }

// The colour-profile download tool: installed unless the environment
// variable TAVLIN_TEST_DLMANAGER is "0".
extern "C" DECLSPEC_EXPORT BOOL IsInstalledDLManager(void) {
  const char *pszInstalled = getenv("TAVLIN_TEST_DLMANAGER");
  return !(pszInstalled && strcmp(pszInstalled, "0") == 0);
}
