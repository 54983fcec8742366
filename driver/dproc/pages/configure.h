// The Configure page of the printer sheet (templates 102, 156, 177): the
// steps its handlers share with the tests, the Acquisition Setting (154) and
// Consumables (152) dialogs, and the seam to the device web-service
// sessions that DWSA_GetAuthDevOption and DWSA_GetEncryption open.
#pragma once

#include <win/windows.h>

#include "auth_values.h"
#include "devdmode.h"
#include "oemdev.h"
#include "page_context.h"

#define CONFIGURE_LIST 1078
#define CONFIGURE_VALUES 1081
#define CONFIGURE_CONNECTION 1841
#define CONFIGURE_KEY_CHECK 2187
#define CONFIGURE_KEY_EDIT 2188
#define CONFIGURE_KEY_CHARS 20          // a key keeps at most 20 characters and a terminator
#define CONFIGURE_ENCRYPTION_RECORD 64  // the device's encryption record: key source, then key

// ---- the steps of the page (page, context)

// 1 when the printer can be used; bFull also identifies it, bShow names a
// failure in a warning box.
int Page_TestDeviceConnection(HWND hPage, PageContext *pPage, BOOL bFull, BOOL bShow);
void Page_AcquireInstalledOptions(HWND hPage, PageContext *pPage, LPCSTR pszHost, BOOL bInteractive, BOOL *pbAborted);
void Page_AcquireTrayMedia(HWND hPage, PageContext *pPage, LPCSTR pszHost);
void Page_AcquireAuthAndEncryption(HWND hPage, PageContext *pPage);
void Page_FillDeviceOptionList(HWND hPage, PageContext *pPage);
void Page_FillDeviceOptionValues(HWND hPage, PageContext *pPage);
void Page_UpdateConfigureControls(HWND hPage, PageContext *pPage);
void Page_StoreEncryptionKey(HWND hPage, PageContext *pPage);
void Page_OpenPrinterWebPage(HWND hPage, PageContext *pPage);

// Chains the input trays after option nRow took its value: enabling tray N
// enables every tray below it, anything else disables every tray above it.
void Page_ChainInputTrays(DevOption *pOption, int nRow);

// The page's tooltip window (the constraint checks of its dialogs use it).
HWND Page_GetConfigureTooltip();

// ---- the dialogs

// Exported by name, so that a host opens them as the page does.
extern "C" {
DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_AcquisitionSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_ConsumablesProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
}

// Whether the shell may open an address of the data: http and https only.
BOOL Dlg_IsWebAddress(LPCWSTR pszAddress);

// Whether the text can name a printer on the network: a host name or an
// IPv4 address (labels of letters, digits, hyphens and underscores between
// dots), or an IPv6 address (bracketed when a port follows), with an optional
// ":PORT" (1 to 65535).
BOOL Dlg_IsPrinterAddress(LPCWSTR pszAddress);

// ---- the device web-service sessions

// The session functions DWSA_GetAuthDevOption and DWSA_GetEncryption call:
// the library's device web-service sessions (without TAVLIN_O no session
// starts and both exports read nothing). Tests set doubles here.
struct DwsaSessionProcs {
  DwsaSession *(*pfnStartupAndGetAuth)(HANDLE hPrinter, LPCSTR pszAddress);
  int (*pfnGetAuthType)(DwsaSession *pSession);
  int (*pfnGetAccountTrackType)(DwsaSession *pSession);
  DwsaSession *(*pfnStartupAndConnect)(HWND hWnd, HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress,
                                       int bMiddleServer);
  DwsaSession *(*pfnHiddenStartupAndConnect)(HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress, int bMiddleServer);
  // The encryption setting into the 64-byte buffer; 0 success, 4 with an error detail.
  int (*pfnGetPrinterEncryptionSetting)(DwsaSession *pSession, BYTE *pRecord);
  const char *(*pfnGetErrorDetail)(DwsaSession *pSession);
  void (*pfnCleanup)(DwsaSession *pSession);
  void (*pfnDeleteControlInfo)(HANDLE hPrinter);
  void (*pfnSetResetFlag)(HANDLE hPrinter, int nFlag);
};
extern DwsaSessionProcs g_DwsaSessionProcs;

extern "C" {
DECLSPEC_EXPORT int DWSA_GetAuthDevOption(HANDLE hPrinter, LPCSTR pszAddress, DevOption *pOption, int *pbChanged);
DECLSPEC_EXPORT int DWSA_GetEncryption(HWND hWnd, HANDLE hPrinter, LPCSTR pszAddress, DevOption *pOption,
                                       OEMDEV *pOemDev, int *pbOk, BYTE *pRecord);
}
