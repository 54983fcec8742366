// A stand-in for the user-interface library in the printer interface's tests:
// the DEVMODE exports with small, visible rules, and counters the tests read.
//
//   - Prc_ResetDocDMode: the record template, with "EasySetFirstOEMDev" taken
//     over when the printer holds exactly 10,584 bytes of it, then the refresh.
//   - Prc_UpdateCmnDModeArea: device name, orientation, paper, copies, duplex
//     and colour from the record.
//   - Prc_MergeDMode: orientation (1, 2) and copies (1..9999) from the source
//     as its dmFields select them, then the refresh.
//   - Prc_DeviceCapabilities: DC_FIELDS, DC_SIZE and DC_PAPERS (ids 9 and 1).
//   - SetEasySetPreset: marks the printer with "SetEasySetPreset" = 1.
//   - Prc_RegDefWMarkW: marks the printer with "DefaultWatermarks" = 1.
//   - SetUIAesKeyInfo: writes 64 bytes of "InitDataBackup", each the number
//     of its calls so far.
// Built without UI_DOUBLE_FULL, the library lacks Prc_ResetDevDMode,
// Prc_DeviceCapabilities and SetEasySetPreset.
#include <cstring>
#include <map>
#include <string>

#include <win/windows.h>
#include <win/winspool.h>

#include "devdmode.h"
#include "oemdev.h"
#include "ui_exports.h"

namespace {

std::map<std::string, int> g_calls;
HANDLE g_lastPrinter = nullptr;
BOOL g_lastHadDevDMode = FALSE;

void Count(const char *name) { ++g_calls[name]; }

void Refresh(DEVMODEW *dm, const OEMDEV *oem, LPCWSTR name) {
  if (name) lstrcpynW(dm->dmDeviceName, name, CCHDEVICENAME);
  dm->dmOrientation = oem->nOrientation;
  dm->dmPaperSize = oem->nPaperSize;
  dm->dmCopies = static_cast<SHORT>(oem->nCopies);
  dm->dmDuplex = oem->nDuplex == 1 ? DMDUP_SIMPLEX : DMDUP_VERTICAL;
  dm->dmColor = oem->nColorMode == 1 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  dm->dmScale = 100;
}

}  // namespace

// Calls of an export so far.
extern "C" DECLSPEC_EXPORT int UiDouble_Calls(const char *name) {
  auto it = g_calls.find(name);
  return it == g_calls.end() ? 0 : it->second;
}
// The printer handle the record held at the last capability query, and
// whether a printer-wide block came with it.
extern "C" DECLSPEC_EXPORT HANDLE UiDouble_LastPrinter() { return g_lastPrinter; }
extern "C" DECLSPEC_EXPORT BOOL UiDouble_LastHadDevDMode() { return g_lastHadDevDMode; }

extern "C" DECLSPEC_EXPORT WORD Prc_GetDriverVersion(void) { return UI_DRIVER_VERSION; }

extern "C" DECLSPEC_EXPORT int Prc_ResetDocDMode(DEVMODEW *dm, OEMDEV *oem, LONG_PTR, LPCWSTR name) {
  Count("Prc_ResetDocDMode");
  if (const char *result = getenv("UI_DOUBLE_RESET_RESULT")) return atoi(result);
  if (!oem) return 1;
  memcpy(oem, &g_OemDevTemplate, sizeof(OEMDEV));
  oem->nCopies = 1;
  oem->nOrientation = DMORIENT_PORTRAIT;
  oem->nPaperSize = 9;
  oem->nDuplex = 1;
  HANDLE h = nullptr;
  if (name && OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr)) {
    static BYTE stored[sizeof(OEMDEV)];
    DWORD type = 0, cb = 0;
    if (GetPrinterDataW(h, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), &type, stored, sizeof(stored), &cb) ==
            ERROR_SUCCESS &&
        cb == sizeof(OEMDEV))
      memcpy(oem, stored, sizeof(OEMDEV));
    ClosePrinter(h);
  }
  if (dm) Refresh(dm, oem, name);
  return 1;
}

extern "C" DECLSPEC_EXPORT int Prc_UpdateCmnDModeArea(DEVMODEW *dm, OEMDEV *oem, DevDMode *, LONG_PTR, LPCWSTR name) {
  Count("Prc_UpdateCmnDModeArea");
  if (dm && oem) Refresh(dm, oem, name);
  return 1;
}

extern "C" DECLSPEC_EXPORT int Prc_MergeDMode(DEVMODEW *dm, OEMDEV *oem, LONG_PTR, const DEVMODEW *src, LPCWSTR name,
                                              const DevOption *option) {
  Count("Prc_MergeDMode");
  if (!dm || !oem || !src || !option) return 0;
  if ((src->dmFields & DM_ORIENTATION) && (src->dmOrientation == 1 || src->dmOrientation == 2))
    oem->nOrientation = static_cast<uint8_t>(src->dmOrientation);
  if (src->dmFields & DM_COPIES) {
    int copies = src->dmCopies < 1 ? 1 : src->dmCopies > 9999 ? 9999 : src->dmCopies;
    oem->nCopies = static_cast<uint16_t>(copies);
  }
  Refresh(dm, oem, name);
  return 1;
}

extern "C" DECLSPEC_EXPORT void Prc_NormalizeDMode(DEVMODEW *, OEMDEV *, LONG_PTR, LPCWSTR) {
  Count("Prc_NormalizeDMode");
}

#ifdef UI_DOUBLE_FULL
extern "C" DECLSPEC_EXPORT int Prc_ResetDevDMode(DevDMode *devdm, LONG_PTR, LPCWSTR) {
  Count("Prc_ResetDevDMode");
  return devdm && Dom_ResetDevDMode(devdm) ? 1 : 0;
}

extern "C" DECLSPEC_EXPORT DWORD Prc_DeviceCapabilities(DEVMODEW *dm, OEMDEV *oem, DevDMode *devdm, LONG_PTR,
                                                        WORD cap, void *out) {
  Count("Prc_DeviceCapabilities");
  if (!dm || !oem) return 0xFFFFFFFF;
  g_lastPrinter = oem->hPrinter;
  g_lastHadDevDMode = devdm != nullptr;
  switch (cap) {
    case DC_FIELDS: return dm->dmFields;
    case DC_SIZE: return dm->dmSize;
    case DC_PAPERS:
      if (out) {
        WORD ids[2] = {9, 1};
        memcpy(out, ids, sizeof(ids));
      }
      return 2;
    default: return 0xFFFFFFFF;
  }
}

extern "C" DECLSPEC_EXPORT int SetEasySetPreset(LPCWSTR name) {
  Count("SetEasySetPreset");
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  if (!name || !OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) return 0;
  DWORD one = 1;
  SetPrinterDataW(h, const_cast<LPWSTR>(u"SetEasySetPreset"), REG_DWORD, reinterpret_cast<BYTE *>(&one), sizeof(one));
  ClosePrinter(h);
  return 1;
}
extern "C" DECLSPEC_EXPORT BOOL Prc_RegDefWMarkW(LPCWSTR name) {
  Count("Prc_RegDefWMarkW");
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  if (!name || !OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) return FALSE;
  DWORD one = 1;
  DWORD error = SetPrinterDataW(h, const_cast<LPWSTR>(u"DefaultWatermarks"), REG_DWORD, reinterpret_cast<BYTE *>(&one),
                                sizeof(one));
  ClosePrinter(h);
  return error == ERROR_SUCCESS;
}

extern "C" DECLSPEC_EXPORT BOOL SetUIAesKeyInfo(HANDLE hPrinter) {
  Count("SetUIAesKeyInfo");
  BYTE data[64];
  memset(data, UiDouble_Calls("SetUIAesKeyInfo"), sizeof(data));
  return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"InitDataBackup"), REG_BINARY, data, sizeof(data)) ==
         ERROR_SUCCESS;
}

// The company name of the per-user keys, and the overlay form file chooser:
// UI_DOUBLE_FORM_PATH is the chosen file (UTF-8, ASCII only here) and the
// form name "Form A"; without it the user cancels.
extern "C" DECLSPEC_EXPORT void GetCompanyName(LPWSTR pszBuffer, DWORD cchBuffer) {
  Count("GetCompanyName");
  const char16_t name[] = u"ZERIDA PALUVEX";
  if (!pszBuffer || cchBuffer == 0) return;
  DWORD i = 0;
  for (; i + 1 < cchBuffer && name[i]; ++i) pszBuffer[i] = name[i];
  pszBuffer[i] = 0;
}

extern "C" DECLSPEC_EXPORT BOOL GetFormFileName(FormFileRequest *pRequest) {
  Count("GetFormFileName");
  const char *path = getenv("UI_DOUBLE_FORM_PATH");
  if (!pRequest || !path) return FALSE;
  for (int i = 0; i < 259 && path[i]; ++i) pRequest->szPath[i] = static_cast<WCHAR>(static_cast<unsigned char>(path[i]));
  const char16_t name[] = u"Form A";
  for (int i = 0; name[i]; ++i) pRequest->szFormName[i] = name[i];
  return TRUE;
}
#endif


#ifdef UI_DOUBLE_FULL
// The page procedures: each counts its messages by kind ("<name>:init",
// "<name>:notify", "<name>:other") and answers TRUE to WM_INITDIALOG.
#define UI_DOUBLE_PAGE(name)                                                                 \
  extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK name(HWND, UINT uMsg, WPARAM, LPARAM) {       \
    Count(uMsg == WM_INITDIALOG ? #name ":init" : uMsg == WM_NOTIFY ? #name ":notify" : #name ":other"); \
    return uMsg == WM_INITDIALOG ? TRUE : FALSE;                                             \
  }
UI_DOUBLE_PAGE(Prc_DocPaper1Proc)
UI_DOUBLE_PAGE(Prc_DocPaper2Proc)
UI_DOUBLE_PAGE(Prc_DocFinishingProc_T2)
UI_DOUBLE_PAGE(Prc_DocCoverPageProc)
UI_DOUBLE_PAGE(Prc_DocWOProc)
UI_DOUBLE_PAGE(Prc_DocQualityProc)
UI_DOUBLE_PAGE(Prc_DocOtherProc)
UI_DOUBLE_PAGE(Prc_PrnDeviceOptionProc)
UI_DOUBLE_PAGE(Prc_PrnSettingsProc)

// Display strings: the key itself, but for "Prop_Other", whose text is 60
// characters long.
extern "C" DECLSPEC_EXPORT int SetDispStringSingle(HMODULE, LPCSTR, LPCSTR pszKey, LPWSTR pszText) {
  Count("SetDispStringSingle");
  if (!pszKey || !pszText) return 0;
  if (!strcmp(pszKey, "Prop_Other")) {
    for (int i = 0; i < 60; ++i) pszText[i] = static_cast<WCHAR>(u'a' + i % 26);
    pszText[60] = 0;
    return 1;
  }
  int i = 0;
  for (; pszKey[i]; ++i) pszText[i] = static_cast<WCHAR>(pszKey[i]);
  pszText[i] = 0;
  return 1;
}
#endif

#ifdef UI_DOUBLE_FULL
// The print-time authentication. Popup_UserAuthenticDlg and
// Popup_MiddleServerAuthenticDlg open a modal dialog built in memory
// ("User Authentication", "Middle Server Authentication"): the user name in
// edit 1001, OK and Cancel. OK writes the name into the record as the
// recipient user and answers 1; Cancel answers 2, the record unchanged.
// Each call is counted and the names confirmed are kept, read with
// UiDouble_Confirmed ("alice|bob").
//
// The device's web service: DWSA_StartupAndGetAuth reads the type in
// UI_DOUBLE_AUTH_TYPE (without it, the session fails: result 1);
// DWSA_Hidden_StartupAndConnect answers the next entry of UI_DOUBLE_LOGINS
// ("4:AuthIllegalPassword,0"; without one, 0) and keeps the address it was
// given (UiDouble_LastLoginAddress) and the user name of the record.
#include <cstdlib>
#include <string>
#include <vector>

#include "auth_values.h"

namespace {

std::string g_confirmed;
std::string g_lastLoginAddress;
size_t g_nextLogin = 0;

void Put16(std::vector<BYTE> &t, WORD w) {
  t.push_back(static_cast<BYTE>(w));
  t.push_back(static_cast<BYTE>(w >> 8));
}
void Put32(std::vector<BYTE> &t, DWORD d) {
  Put16(t, static_cast<WORD>(d));
  Put16(t, static_cast<WORD>(d >> 16));
}
void PutText(std::vector<BYTE> &t, const char16_t *s) {
  for (; *s; ++s) Put16(t, *s);
  Put16(t, 0);
}
void PutItem(std::vector<BYTE> &t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
             const char16_t *text) {
  while (t.size() % 4) t.push_back(0);
  Put32(t, style | WS_CHILD | WS_VISIBLE);
  Put32(t, 0);
  for (short v : {x, y, cx, cy}) Put16(t, static_cast<WORD>(v));
  Put16(t, id);
  Put16(t, 0xFFFF);
  Put16(t, atom);
  PutText(t, text);
  Put16(t, 0);
}

std::vector<BYTE> LoginTemplate(const char16_t *title) {
  std::vector<BYTE> t;
  Put32(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  Put32(t, 0);
  Put16(t, 4);
  for (short v : {0, 0, 200, 70}) Put16(t, static_cast<WORD>(v));
  Put16(t, 0);
  Put16(t, 0);
  PutText(t, title);
  Put16(t, 8);
  PutText(t, u"MS Shell Dlg");
  PutItem(t, 0, 7, 9, 50, 8, 0xFFFF, 0x82, u"User name:");
  PutItem(t, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, 7, 133, 12, 1001, 0x81, u"");
  PutItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 86, 50, 50, 14, IDOK, 0x80, u"OK");
  PutItem(t, BS_PUSHBUTTON | WS_TABSTOP, 143, 50, 50, 14, IDCANCEL, 0x80, u"Cancel");
  return t;
}

INT_PTR CALLBACK LoginProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto *pRequest = reinterpret_cast<AuthDialogRequest *>(GetWindowLongPtrW(hDlg, DWLP_USER));
        WCHAR szName[81] = {};
        GetDlgItemTextW(hDlg, 1001, szName, 81);
        OEMDEV *pOem = pRequest->pOemDev;
        pOem->nRecipientUserType = 1;
        memcpy(pOem->szRecipientUserName, szName, sizeof szName);
        if (!g_confirmed.empty()) g_confirmed += "|";
        for (const WCHAR *p = szName; *p; ++p) g_confirmed += static_cast<char>(*p);
        EndDialog(hDlg, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, 2);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int RunLoginDialog(const char *name, const char16_t *title, AuthDialogRequest *pRequest) {
  Count(name);
  if (!pRequest || !pRequest->pOemDev) return 2;
  const std::vector<BYTE> t = LoginTemplate(title);
  const INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, LoginProc,
                                            reinterpret_cast<LPARAM>(pRequest));
  return r == 1 ? 1 : 2;
}

struct DoubleSession {
  DwsaSession session;
  int16_t nType;
};

}  // namespace

extern "C" DECLSPEC_EXPORT int Popup_UserAuthenticDlg(AuthDialogRequest *pRequest) {
  return RunLoginDialog("Popup_UserAuthenticDlg", u"User Authentication", pRequest);
}
extern "C" DECLSPEC_EXPORT int Popup_MiddleServerAuthenticDlg(AuthDialogRequest *pRequest) {
  return RunLoginDialog("Popup_MiddleServerAuthenticDlg", u"Middle Server Authentication", pRequest);
}
extern "C" DECLSPEC_EXPORT const char *UiDouble_Confirmed() { return g_confirmed.c_str(); }
extern "C" DECLSPEC_EXPORT const char *UiDouble_LastLoginAddress() { return g_lastLoginAddress.c_str(); }
extern "C" DECLSPEC_EXPORT void UiDouble_ResetAuth() {
  g_confirmed.clear();
  g_lastLoginAddress.clear();
  g_nextLogin = 0;
  for (const char *name : {"Popup_UserAuthenticDlg", "Popup_MiddleServerAuthenticDlg", "DWSA_StartupAndGetAuth",
                           "DWSA_Hidden_StartupAndConnect"})
    g_calls.erase(name);
}

extern "C" DECLSPEC_EXPORT DwsaSession *DWSA_StartupAndGetAuth(HANDLE, LPCSTR) {
  Count("DWSA_StartupAndGetAuth");
  auto *p = static_cast<DoubleSession *>(calloc(1, sizeof(DoubleSession)));
  if (!p) return nullptr;
  const char *type = getenv("UI_DOUBLE_AUTH_TYPE");
  p->session.nLastResult = type ? 0 : 1;
  p->nType = static_cast<int16_t>(type ? atoi(type) : 0);
  return &p->session;
}
extern "C" DECLSPEC_EXPORT int16_t DWSA_GetAuthType(DwsaSession *pSession) {
  return pSession ? reinterpret_cast<DoubleSession *>(pSession)->nType : 0;
}
extern "C" DECLSPEC_EXPORT DwsaSession *DWSA_Hidden_StartupAndConnect(HANDLE, OEMDEV *, LPCSTR pszAddress, int) {
  Count("DWSA_Hidden_StartupAndConnect");
  g_lastLoginAddress = pszAddress ? pszAddress : "";
  auto *p = static_cast<DoubleSession *>(calloc(1, sizeof(DoubleSession)));
  if (!p) return nullptr;
  // The entry of this call in the list of answers.
  std::string answers = getenv("UI_DOUBLE_LOGINS") ? getenv("UI_DOUBLE_LOGINS") : "";
  std::string entry;
  for (size_t i = 0, start = 0; start <= answers.size(); ++i) {
    size_t end = answers.find(',', start);
    if (end == std::string::npos) end = answers.size();
    if (i == g_nextLogin) {
      entry = answers.substr(start, end - start);
      break;
    }
    start = end + 1;
  }
  ++g_nextLogin;
  p->session.nLastResult = atoi(entry.c_str());
  const size_t colon = entry.find(':');
  if (colon != std::string::npos) p->session.pszErrorText = strdup(entry.c_str() + colon + 1);
  return &p->session;
}
extern "C" DECLSPEC_EXPORT void DWSA_Cleanup(DwsaSession *pSession) {
  if (!pSession) return;
  free(const_cast<char *>(pSession->pszErrorText));
  free(pSession);
}
#endif
