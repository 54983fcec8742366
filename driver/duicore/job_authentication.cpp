// The print-time authentication at the start of a document: when the
// printer authenticates its users or keeps accounts per department, the user
// identifies in TAVLIN_U's authentication dialog (or the stored credentials
// are tried), the entered credentials can be checked against the device by a
// silent login, and a user who gives up cancels the job. The job's settings
// record and device options then go to the rendering library.
#include <cstring>

#include <win/strsafe.h>
#include <win/winuser.h>

#include "acquisition.h"
#include "auth_values.h"
#include "device_options.h"
#include "duicore.h"
#include "job_events.h"
#include "module_path.h"
#include "ui_exports.h"

namespace {

// The text of a message table entry (its row matching any result), or an
// empty text.
LPCWSTR MessageEntry(int nEntry) {
  for (const AuthMessageRow &row : Drv_GetAuthMessages())
    if (row.byFlags == 0 && row.nEntry == nEntry && row.pszText) return row.pszText;
  return u"";
}

#define AUTH_TEXT_CCH 260  // the 520-byte text of a login message

constexpr int kSuffixRetry = 350;   // asks whether to enter the credentials again
constexpr int kSuffixCancel = 442;  // says that the job is cancelled

// The message of a failed login with its suffix in a box owned by the active
// window; the answer, or 0 when the result has no message.
int ShowLoginMessage(LPWSTR pszText, int nResult, LPCSTR pszErrorName, int nSuffix, UINT uType) {
  LPCWSTR pszMessage = Drv_FindAuthMessage(nResult, pszErrorName[0] ? pszErrorName : nullptr);
  if (!pszMessage) return 0;
  // Cut to the buffer when the two texts are longer together.
  StringCchPrintfW(pszText, AUTH_TEXT_CCH, u"%s\n%s", pszMessage, MessageEntry(nSuffix));
  return MessageBoxW(GetActiveWindow(), pszText, MessageEntry(AUTH_MESSAGE_CAPTION), uType);
}

}  // namespace

int Drv_QueryDeviceAuthType(HMODULE hUi, HANDLE hPrinter, LPCSTR pszAddress, int *pnType) {
  if (!hUi || !pnType) return 0;
  auto pfnStartup = reinterpret_cast<PFN_DWSA_StartupAndGetAuth>(GetProcAddress(hUi, "DWSA_StartupAndGetAuth"));
  auto pfnGetType = reinterpret_cast<PFN_DWSA_GetAuthType>(GetProcAddress(hUi, "DWSA_GetAuthType"));
  auto pfnCleanup = reinterpret_cast<PFN_DWSA_Cleanup>(GetProcAddress(hUi, "DWSA_Cleanup"));
  if (!pfnStartup || !pfnGetType || !pfnCleanup) return 0;
  DwsaSession *pSession = pfnStartup(hPrinter, pszAddress);
  if (!pSession) return 0;
  int bRead = 0;
  if (pSession->nLastResult == 0) {
    *pnType = pfnGetType(pSession);
    bRead = 1;
  }
  pfnCleanup(pSession);
  return bRead;
}

int Drv_CheckJobAuthentication(DevOption *pDevOption, HMODULE hUi, HANDLE hPrinter, OEMDEV *pOemDev) {
  auto *pszText = static_cast<WCHAR *>(GlobalAlloc(GPTR, AUTH_TEXT_CCH * sizeof(WCHAR)));
  if (!pszText) return 2;
  const DeviceModel *pModel = g_Dui.pModel;
  auto isValue = [&](LPCSTR pszKey, LPCSTR pszValue) {
    return Dev_IsDeviceOptionValue(pDevOption, g_pDeviceOptionTable, pszKey, pszValue) != FALSE;
  };
  const bool bInterimModel = pModel && pModel->InterimAuthenticSetting;
  const bool bUserAuth = pModel && pModel->UserAuthentication &&
                         !isValue("DevUserAuthentication", "DevUserAuthentic_Dis") &&
                         (bInterimModel || !isValue("DevUserAuthentication", "DevUserAuthentic_InterSV"));
  const bool bAccountTrack = pModel && pModel->AccountTrackSetting && !isValue("DevAccountTrack", "DevAccountTrack_Dis");
  const bool bInterim = bInterimModel && isValue("DevUserAuthentication", "DevUserAuthentic_InterSV");

  int nResult = 1;
  if (bUserAuth || bAccountTrack) {
    // The printer's address (its port's, or the stored one) is looked up only
    // for a job that is checked: the lookup reads the printer and its port.
    char szAddress[AUTH_ADDRESS_SIZE];
    const bool bAddress = Auth_GetLoginAddress(hPrinter, pDevOption, szAddress) > 0;
    const bool bDeviceCheck = bAddress && pDevOption->bVerifyAttestation;
    int nType = 0;
    bool bTypeRead = false;
    if (bDeviceCheck || (bAddress && bInterim)) bTypeRead = Drv_QueryDeviceAuthType(hUi, hPrinter, szAddress, &nType);
    const bool bMiddleServer = bInterim && (!bTypeRead || nType == DWSA_AUTH_MIDDLE_SERVER);
    const bool bSilentLogin = bDeviceCheck && bTypeRead && !bMiddleServer;
    char szErrorName[AUTH_ADDRESS_SIZE];
    if (pDevOption->bAttestationPopup) {
      // The dialog until the user confirms credentials the device takes, or
      // gives up.
      auto pfnDialog = reinterpret_cast<PFN_Popup_UserAuthenticDlg>(
          GetProcAddress(hUi, bMiddleServer ? "Popup_MiddleServerAuthenticDlg" : "Popup_UserAuthenticDlg"));
      HANDLE hDialogPrinter = hPrinter;
      AuthDialogRequest request = {pOemDev, pDevOption, &hDialogPrinter};
      for (;;) {
        if (!pfnDialog || pfnDialog(&request) != 1) {
          nResult = 2;
          break;
        }
        if (!bSilentLogin) break;
        const int nLogin = Auth_HiddenConnect(hUi, hPrinter, szAddress, pOemDev, szErrorName);
        if (nLogin == 0) break;
        if (ShowLoginMessage(pszText, nLogin, szErrorName, kSuffixRetry, MB_YESNO | MB_ICONINFORMATION) == IDNO) {
          nResult = 2;
          break;
        }
      }
    } else if (bSilentLogin) {
      // The stored credentials are tried; a refusal is shown and cancels the job.
      const int nLogin = Auth_HiddenConnect(hUi, hPrinter, szAddress, pOemDev, szErrorName);
      if (nLogin != 0) {
        ShowLoginMessage(pszText, nLogin, szErrorName, kSuffixCancel, MB_OK | MB_ICONINFORMATION);
        nResult = 2;
      }
    }
    SecureZeroMemory(szErrorName, sizeof szErrorName);
  }
  GlobalFree(pszText);
  return nResult;
}

int Drv_AuthenticateJobUser(HANDLE hPrinter, HDC hdc) {
  PdevCopy pdev(hdc);
  if (!pdev.ok()) return -1;
  DevOption option;
  memcpy(&option, pdev.data() + PDEV_DEVOPTION_OFFSET, sizeof option);
  int nResult = 5;
  // A TAVLIN_U of this step's own: the dialogs and the device's sessions.
  if (HMODULE hUi = Mod_LoadSibling(g_Dui.hModule, u"TAVLIN_U.DLL")) {
    if (option.bVerifyAttestation || option.bAutoAcquisition) {
      if (HMODULE hDevice = Drv_LoadDeviceLibrary()) {
        WCHAR szName[DRV_PRINTER_NAME_CCH];
        if (Drv_QueryPrinterName(hPrinter, szName))
          Drv_AcquireDeviceOptions(FALSE, hDevice, szName, hUi, &option, nullptr, nullptr);
        FreeLibrary(hDevice);
      }
    }
    // The record is checked and changed where it lies in this step's own
    // copy of the image, and cleared there afterwards.
    OEMDEV *pOem = pdev.oemToChange();
    nResult = Drv_CheckJobAuthentication(&option, hUi, hPrinter, pOem);
    if (nResult == 1) {
      // The dialog may have changed the record: its checksum follows, as the
      // rendering library takes only a well-formed record.
      Odm_StoreChecksum(pOem);
      Drv_Escape(hdc, ESC_SETOEMDEV, sizeof(OEMDEV), pOem, 0, nullptr);
    }
    SecureZeroMemory(pOem, sizeof(OEMDEV));
    FreeLibrary(hUi);
  }
  Drv_Escape(hdc, ESC_SETDEVICEOPTION, ESC_DEVOPTION_INPUT_SIZE, &option, 0, nullptr);
  SecureZeroMemory(&option, sizeof option);
  return nResult;
}
