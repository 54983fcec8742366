// The Authentication / Department Setting dialog and its Authentication
// Server Setting dialog, on the page's working settings record or, at print
// time, on the job's record.
#include "auth/auth_dialogs.h"

#include <win/winhelp.h>

#include <cstring>
#include <string>

#include "auth/dwsa_session.h"
#include "auth_values.h"
#include "clip_test.h"
#include "constraints/engine.h"
#include "crypt_text.h"
#include "device_options.h"
#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dproc.h"
#include "edit_rules.h"
#include "hints.h"
#include "pages/configure.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

// Resource ids of the two dialog templates. kAuthTemplate also keys the hints and the detail
// front, and kServerTemplate keys the server dialog's detail front.
constexpr int kAuthTemplate = 2171, kServerTemplate = 2178;
constexpr int kPublic = 1871, kRecorded = 1872, kNameLabel = 1873, kName = 1874, kPassLabel = 2173, kPass = 2028;
constexpr int kServerButton = 2174, kDeptLabel = 1876, kDept = 1870, kDeptPassLabel = 2176, kDeptPass = 2029;
constexpr int kVerify = 2177, kHelp = 9;
constexpr int kServerList = 2180, kTree = 2182, kExpense = 2184, kExpensePass = 2186;
// Character limits. The init functions apply them to the edits with EM_LIMITTEXT, and the validate
// calls receive them as the maximum. The department password and the expense-code password reuse
// the 8-character limit of their text fields.
constexpr int kNameChars = 80, kPassChars = 64, kDeptChars = 8, kTreeChars = 80, kExpenseChars = 8;
constexpr DWORD kAuthHelpId = 13002, kServerHelpId = 13200;

// The controls a user without the right to change the settings cannot use.
constexpr int kLocked[] = {2172, kPublic, kRecorded, kNameLabel, kName, kPassLabel, kPass, 2175,
                           kDeptLabel, kDept, kDeptPassLabel, kDeptPass, kVerify};
// Controls of the server dialog that are disabled when the page refuses changes. This runs after
// ServerEnableRule, so it can also disable edits that rule had enabled.
constexpr int kServerLocked[] = {kServerList, kTree, kExpense, kExpensePass};

// Pairs of a control id and a help id, ended by a 0, 0 pair. Every control listed in a map points
// at its dialog's single help id.
const DWORD kAuthHelpMap[] = {kPublic, kAuthHelpId, kRecorded, kAuthHelpId, kName, kAuthHelpId, kPass, kAuthHelpId,
                              kServerButton, kAuthHelpId, kDept, kAuthHelpId, kDeptPass, kAuthHelpId,
                              kVerify, kAuthHelpId, 0, 0};
const DWORD kServerHelpMap[] = {kServerList, kServerHelpId, kTree, kServerHelpId, kExpense, kServerHelpId,
                                kExpensePass, kServerHelpId, 0, 0};

// What the Authentication / Department dialog works on.
struct AuthDialog {
  PageContext *pPage = nullptr;  // null at print time
  // The record the edits read and write. It is changed in place, so Cancel has to copy pBackup
  // back over it.
  OEMDEV *pRec = nullptr;
  // The device options. These may be null, and then both modes fall back to 0.
  DevOption *pOption = nullptr;
  HANDLE hPrinter = nullptr;
  BOOL bPrintTime = FALSE;
  BOOL bAnswered = FALSE;  // the device answered the session start
  int nAuthMode = 0;       // 0 none, 1 device, 2 general server, 3 middle server
  int nTrackMode = 0;      // 0 none, 1 on, 2 AccountPassword, 3 Password, 4 OnWithUserAuthentication
  // A GlobalAlloc copy of *pRec taken at init. Cancel copies it back, and WM_DESTROY wipes it and
  // frees it.
  OEMDEV *pBackup = nullptr;
  // Tooltip window created at init and passed to the constraint checks.
  HWND hTooltip = nullptr;
};

// The open dialogs (modal: one of each at a time).
AuthDialog *g_pAuth;
// State of the server dialog. Its fields have the same roles as AuthDialog's. At print time it is
// a stack object with no page.
struct ServerDialog {
  PageContext *pPage = nullptr;
  OEMDEV *pRec = nullptr;
  DevOption *pOption = nullptr;
  HANDLE hPrinter = nullptr;
  BOOL bPrintTime = FALSE;
  OEMDEV *pBackup = nullptr;
  HWND hTooltip = nullptr;
  // Allocated by CopyServerRows and freed at WM_DESTROY. The combo items hold pointers into it.
  OptionValueRow145 *pRows = nullptr;  // the dialog's copy of the server rows
};
// Set at WM_INITDIALOG. ServerDialogFor puts the outer value back after a print-time run, so the
// variable does not keep pointing at a finished stack object.
ServerDialog *g_pServer;

// The global device model. It may be null, so every feature test below checks it first.
const DeviceModel *Model() { return g_pDeviceModel; }

// FALSE for a null option record, so callers need not test it themselves.
BOOL OptionIs(const DevOption *pOption, LPCSTR pszKey, LPCSTR pszValue) {
  return pOption && Dev_IsDeviceOptionValue(pOption, g_pDeviceOptionTable, pszKey, pszValue);
}

// The modes the device options give.
int AuthModeOfOptions(const DevOption *pOption) {
  if (OptionIs(pOption, "DevUserAuthentication", "DevUserAuthentic_Engin")) return 1;
  if (OptionIs(pOption, "DevUserAuthentication", "DevUserAuthentic_GeneralSV")) return 2;
  // The middle-server value counts only when the model enables it. Otherwise the dialog behaves as
  // if there were no authentication.
  if (OptionIs(pOption, "DevUserAuthentication", "DevUserAuthentic_InterSV"))
    return Model() && Model()->InterimAuthenticSetting ? 3 : 0;
  return 0;
}
int TrackModeOfOptions(const DevOption *pOption) {
  // Tracking is on (1) whenever options exist and are not set to the disabled value, and a null
  // record gives 0. Options only ever give 0 or 1; modes 2 to 4 come from the device alone.
  return pOption && !OptionIs(pOption, "DevAccountTrack", "DevAccountTrack_Dis") ? 1 : 0;
}

// Asks the device for its authentication and account-track kinds; the
// dialog's modes come from the device when it answered and the options are
// acquired automatically, else from the device options.
void FindModes(AuthDialog &d) {
  char szHost[WORKAREA_PRINTER_HOST_SIZE] = {};
  Ui_GetPrinterHost(nullptr, d.hPrinter, d.pOption, szHost);
  int nAuthType = 0, nTrackType = 0;
  // The session is opened only to read the two kinds and is closed at once. If it cannot start,
  // bAnswered stays FALSE, which also keeps Verify hidden.
  if (DwsaSession *pSession = DWSA_StartupAndGetAuth(d.hPrinter, szHost)) {
    d.bAnswered = TRUE;
    nAuthType = DWSA_GetAuthType(pSession);
    nTrackType = Dwsa_GetAccountTrackType(pSession);
    DWSA_Cleanup(pSession);
  }
  // The device's answer is used only when the options are acquired automatically. DWSA_AUTH_SERVER
  // gives mode 2 and DWSA_AUTH_DEVICE gives mode 1, so this path never yields mode 3. A track type
  // inside the reported range is kept as it is; any other gives 0.
  if (d.bAnswered && d.pOption && d.pOption->bAutoAcquisition) {
    d.nAuthMode = nAuthType == DWSA_AUTH_SERVER ? 2 : nAuthType == DWSA_AUTH_DEVICE ? 1 : 0;
    d.nTrackMode = nTrackType >= DWSA_TRACK_ACCOUNT_PASSWORD && nTrackType <= DWSA_TRACK_WITH_USER_AUTHENTICATION
                       ? nTrackType
                       : 0;
  } else {
    d.nAuthMode = AuthModeOfOptions(d.pOption);
    d.nTrackMode = TrackModeOfOptions(d.pOption);
  }
}

// The user controls apply in modes 1 to 3, that is, with any authentication.
bool UserShown(int a) { return a >= 1 && a <= 3; }
// Whether the department controls apply.
bool DepartmentShown(int a, int b, int t) {
  // Without authentication, track modes 1 to 3 show the department controls. With authentication,
  // only modes 1, 2 and 4 show them, and only for a recorded user (t == 1). For example, a=1 with
  // b=3 hides them, and a=0 with b=4 hides them.
  if (a == 0) return b >= 1 && b <= 3;
  return (b == 1 || b == 2 || b == 4) && t == 1;
}

// ---- texts and passwords

std::u16string EditText(HWND hDlg, int nId, int nMaxChars) {
  // The buffer holds nMaxChars + 1 units so that GetDlgItemTextW can write the terminator. The
  // string is then cut to the returned count, which is 0 for an empty edit or a failure.
  std::u16string text(size_t(nMaxChars) + 1, u'\0');
  const int n = GetDlgItemTextW(hDlg, nId, text.data(), nMaxChars + 1);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

// A deciphered password into its edit; the plain copy is wiped.
void ShowPassword(HWND hDlg, int nEdit, HANDLE hPrinter, const BYTE *pCipher, size_t cbField, int16_t nLength) {
  char szPlain[AUTH_USER_PASS_MAX + 1] = {};
  // Deciphers only when the stored length is positive and both the length and the field fit the
  // local buffer. Otherwise the edit is set empty.
  if (nLength > 0 && size_t(nLength) <= cbField && cbField <= AUTH_USER_PASS_MAX) {
    memcpy(szPlain, pCipher, cbField);
    // Decrypts in place within the copy. If the result length does not fit the field, the whole
    // plain buffer is wiped and the edit shows nothing.
    const int cch = Crypt_DecryptText(hPrinter, reinterpret_cast<BYTE *>(szPlain), nLength, int(cbField));
    if (cch > 0 && size_t(cch) <= cbField) szPlain[cch] = 0;
    else SecureZeroMemory(szPlain, sizeof szPlain);
  }
  WCHAR szWide[AUTH_USER_PASS_MAX + 1] = {};
  // An empty plain text skips the conversion, and a failed conversion also leaves the edit empty.
  if (szPlain[0] && MultiByteToWideChar(CP_ACP, 0, szPlain, -1, szWide, AUTH_USER_PASS_MAX) <= 0) szWide[0] = 0;
  SetDlgItemTextW(hDlg, nEdit, szWide);
  SecureZeroMemory(szPlain, sizeof szPlain);
  SecureZeroMemory(szWide, sizeof szWide);
}

// The edit's text (at most nMaxChars characters, in the ANSI code page)
// enciphered into the field; a failed encryption stores length 0 and keeps
// the field's bytes. The plain copies are wiped.
void StorePassword(HWND hDlg, int nEdit, HANDLE hPrinter, BYTE *pField, size_t cbField, int16_t *pnLength,
                   int nMaxChars) {
  WCHAR szWide[AUTH_USER_PASS_MAX + 1] = {};
  // Reads at most nMaxChars characters from the edit.
  GetDlgItemTextW(hDlg, nEdit, szWide, nMaxChars + 1);
  BYTE buffer[AUTH_USER_PASS_MAX + 1] = {};
  // Converts into at most cbField - 1 bytes, leaving one byte for the terminator. A failed
  // conversion goes on to encrypt an empty string.
  if (WideCharToMultiByte(CP_ACP, 0, szWide, -1, reinterpret_cast<char *>(buffer), int(cbField) - 1, nullptr,
                          nullptr) <= 0)
    buffer[0] = 0;
  // Forces a terminator inside the field size whatever the conversion did. This needs cbField to
  // be at least 1.
  buffer[cbField - 1] = 0;
  // Encrypts the whole field-sized buffer in place. The field and its length are overwritten only
  // when the returned size fits the field.
  const int cb = Crypt_EncryptText(hPrinter, buffer, int(cbField));
  if (cb > 0 && size_t(cb) <= cbField) {
    memcpy(pField, buffer, cbField);
    *pnLength = int16_t(cb);
  } else {
    *pnLength = 0;
  }
  // Both plain copies are wiped before they go out of scope.
  SecureZeroMemory(buffer, sizeof buffer);
  SecureZeroMemory(szWide, sizeof szWide);
}

// An ANSI text field from its edit: cleared, then at most nMaxChars
// characters.
void StoreAnsi(HWND hDlg, int nEdit, char *pField, size_t cbField, int nMaxChars) {
  // The field is cleared first, so an empty edit or a failed conversion stores an empty string.
  memset(pField, 0, cbField);
  const std::u16string text = EditText(hDlg, nEdit, nMaxChars);
  if (text.empty()) return;
  if (WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, pField, int(cbField) - 1, nullptr, nullptr) <= 0)
    memset(pField, 0, cbField);
  pField[cbField - 1] = 0;
}
void ShowAnsi(HWND hDlg, int nEdit, const char *pField, size_t cbField) {
  // The field is copied into a terminated 96-byte buffer before conversion. The wide buffer takes
  // at most 95 characters plus the terminator.
  char szText[96] = {};
  Str_CopyFixed(szText, sizeof szText, pField, cbField);
  WCHAR szWide[96] = {};
  if (szText[0] && MultiByteToWideChar(CP_ACP, 0, szText, -1, szWide, 95) <= 0) szWide[0] = 0;
  SetDlgItemTextW(hDlg, nEdit, szWide);
}

// The user name field of the record (81 UTF-16 units, unaligned).
void ShowUserName(HWND hDlg, const OEMDEV *pRec) {
  WCHAR szName[kNameChars + 1];
  // Copied by byte offset because the field is not aligned for WCHAR access. The 81 units are
  // kNameChars plus a terminator.
  memcpy(szName, reinterpret_cast<const BYTE *>(pRec) + offsetof(OEMDEV, szRecipientUserName), sizeof szName);
  szName[kNameChars] = 0;
  SetDlgItemTextW(hDlg, kName, szName);
}
void StoreUserName(HWND hDlg, OEMDEV *pRec) {
  WCHAR szName[kNameChars + 1] = {};
  // A zero-filled buffer, so the unused tail of the field is stored as zeros.
  GetDlgItemTextW(hDlg, kName, szName, kNameChars + 1);
  memcpy(reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, szRecipientUserName), szName, sizeof szName);
}

// ---- Authentication / Department Setting

void ApplyEnableRule(HWND hDlg, const AuthDialog &d) {
  // t is 1 only when the record holds a recorded user. For example, a=2, b=0, t=0 shows the
  // radios, Verify if the model and device allow it, and the server button if the model has it. It
  // hides the name, password and department controls.
  const int a = d.nAuthMode, b = d.nTrackMode, t = d.pRec && d.pRec->nRecipientUserType == 1 ? 1 : 0;
  Ui_ShowControl(hDlg, kPublic, UserShown(a));
  Ui_ShowControl(hDlg, kRecorded, UserShown(a));
  for (int nId : {kNameLabel, kName, kPassLabel, kPass}) Ui_ShowControl(hDlg, nId, UserShown(a) && t == 1);
  // The server button is shown only in the general-server and middle-server modes (2 and 3).
  Ui_ShowControl(hDlg, kServerButton, Model() && Model()->AuthenticationServerSetting && (a == 2 || a == 3));
  for (int nId : {kDeptLabel, kDept, kDeptPassLabel, kDeptPass}) Ui_ShowControl(hDlg, nId, DepartmentShown(a, b, t));
  Ui_ShowControl(hDlg, kVerify, Model() && Model()->AuthenticationVerify && d.bAnswered && (a || b));
  // At page time, a user without the right to change settings gets these controls disabled after
  // the show/hide pass. Print time never locks them.
  if (!d.bPrintTime && !Ui_CanChangeDocSettings(d.pPage))
    for (int nId : kLocked) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
}

void ShowRecord(HWND hDlg, const AuthDialog &d) {
  const OEMDEV *pRec = d.pRec;
  Page_CheckItem(hDlg, kPublic, pRec->nRecipientUserType == 0);
  Page_CheckItem(hDlg, kRecorded, pRec->nRecipientUserType == 1);
  ShowUserName(hDlg, pRec);
  // Passwords are deciphered only at page time. At print time the password edits start empty, so
  // OK stores whatever is typed there, empty included.
  if (!d.bPrintTime) {
    ShowPassword(hDlg, kPass, d.hPrinter, pRec->byRecipientPassword, sizeof pRec->byRecipientPassword,
                 pRec->nRecipientPasswordLen);
    ShowPassword(hDlg, kDeptPass, d.hPrinter, pRec->byDepartmentPassword, sizeof pRec->byDepartmentPassword,
                 pRec->nDepartmentPasswordLen);
  }
  ShowAnsi(hDlg, kDept, pRec->szDepartmentName, sizeof pRec->szDepartmentName);
}

// Centres the window on the desktop.
void CentreOnDesktop(HWND hDlg) {
  RECT rcDesk = {}, rc = {};
  GetWindowRect(GetDesktopWindow(), &rcDesk);
  GetWindowRect(hDlg, &rc);
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  // Places the dialog at half the difference in width and height. For example, a 1920x1080 desktop
  // and a 400x300 dialog give 760, 390. The size and z-order are kept.
  SetWindowPos(hDlg, nullptr, rcDesk.left + (rcDesk.right - rcDesk.left - cx) / 2,
               rcDesk.top + (rcDesk.bottom - rcDesk.top - cy) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The driver's name, a blank and the dialog's caption.
void PrefixDriverName(HWND hDlg, HANDLE hPrinter) {
  WCHAR szDriver[MAX_PATH] = {};
  // If the driver name cannot be read, the caption stays as it is.
  if (!Ui_GetPrinterDriverName(hPrinter, szDriver)) return;
  WCHAR szCaption[DISP_STRING_CCH] = {};
  GetWindowTextW(hDlg, szCaption, DISP_STRING_CCH);
  std::u16string text = szDriver;
  text += u" ";
  text += szCaption;
  SetWindowTextW(hDlg, text.c_str());
}

BOOL AuthInit(HWND hDlg, AuthDialog &d) {
  // The modes come first because ApplyEnableRule, called below, depends on them.
  FindModes(d);
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_AuthenticationSetting);
  if (d.bPrintTime) PrefixDriverName(hDlg, d.hPrinter);
  Hint_RecreateStopIconTooltips(hDlg);
  d.hTooltip = Hint_CreateTooltipWindow(hDlg);
  // Constraint and hint checks run only at page time, where there is a page context.
  if (!d.bPrintTime) {
    Dlg_CheckConstraints(hDlg, d.hTooltip, 0);
    Dlg_ShowHints(hDlg, d.pPage, kAuthTemplate);
  }
  SendDlgItemMessageW(hDlg, kName, EM_LIMITTEXT, kNameChars, 0);
  SendDlgItemMessageW(hDlg, kPass, EM_LIMITTEXT, kPassChars, 0);
  SendDlgItemMessageW(hDlg, kDept, EM_LIMITTEXT, kDeptChars, 0);
  SendDlgItemMessageW(hDlg, kDeptPass, EM_LIMITTEXT, kDeptChars, 0);
  // The backup is taken before any change. If the allocation fails, Cancel leaves the record as it
  // was changed.
  d.pBackup = static_cast<OEMDEV *>(GlobalAlloc(GPTR, sizeof(OEMDEV)));
  if (d.pBackup) *d.pBackup = *d.pRec;
  ShowRecord(hDlg, d);
  ApplyEnableRule(hDlg, d);
  // The print-time dialog has no parent, so it is centred on the desktop instead.
  if (d.bPrintTime) CentreOnDesktop(hDlg);
  return TRUE;
}

// The edit checks of OK and Verify: FALSE when a control failed (it keeps
// the focus).
BOOL Validate(HWND hDlg, const AuthDialog &d) {
  const PageContext *pPage = d.pPage;
  const int a = d.nAuthMode, b = d.nTrackMode;
  const bool bRecorded = Page_IsChecked(hDlg, kRecorded);
  // The name and password are checked only when a recorded user is chosen in an authentication
  // mode.
  if (bRecorded && UserShown(a)) {
    if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kName, 0, 0, 0, kNameChars)) return FALSE;
    if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kPass, 0, 0, 0, kPassChars)) return FALSE;
  }
  // The same department test as DepartmentShown, except that the user type is not required here.
  const bool bDept = UserShown(a) ? (b == 1 || b == 2 || b == 4) : (b >= 1 && b <= 3);
  if (bDept) {
    if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kDept, 0, 0, 0, kDeptChars)) return FALSE;
    if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kDeptPass, 0, 0, 0, kDeptChars)) return FALSE;
  }
  return TRUE;
}

// The user and department credentials from the edits.
void StoreCredentials(HWND hDlg, const AuthDialog &d) {
  // Every credential field is stored whether or not its controls are shown. A hidden edit
  // contributes its current text.
  OEMDEV *pRec = d.pRec;
  StoreUserName(hDlg, pRec);
  StorePassword(hDlg, kPass, d.hPrinter, pRec->byRecipientPassword, sizeof pRec->byRecipientPassword,
                &pRec->nRecipientPasswordLen, kPassChars);
  StoreAnsi(hDlg, kDept, pRec->szDepartmentName, sizeof pRec->szDepartmentName, kDeptChars);
  StorePassword(hDlg, kDeptPass, d.hPrinter, pRec->byDepartmentPassword, sizeof pRec->byDepartmentPassword,
                &pRec->nDepartmentPasswordLen, kDeptChars);
}

void TellParent(HWND hDlg) {
  // Notifies the parent with a private message, and does nothing when the dialog has no parent.
  if (HWND hParent = GetParent(hDlg)) SendMessageW(hParent, WM_USER + 104, 0, 0);
}

void OnUserType(HWND hDlg, AuthDialog &d, int nClicked) {
  const uint8_t nOld = d.pRec->nRecipientUserType;
  // The new type is written first. If the constraint check refuses it, the old type and the old
  // radio state are put back.
  d.pRec->nRecipientUserType = Page_IsChecked(hDlg, kPublic) ? 0 : 1;
  if (!d.bPrintTime) {
    if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, d.hTooltip, nClicked))) {
      d.pRec->nRecipientUserType = nOld;
      Page_CheckItem(hDlg, kPublic, nOld == 0);
      Page_CheckItem(hDlg, kRecorded, nOld == 1);
    }
    Dlg_ShowHints(hDlg, d.pPage, kAuthTemplate);
  }
  // The parent is told only when the type really changed, so a refused or repeated click sends
  // nothing.
  if (d.pRec->nRecipientUserType != nOld) TellParent(hDlg);
  ApplyEnableRule(hDlg, d);
}

void OnVerify(HWND hDlg, AuthDialog &d) {
  if (!Validate(hDlg, d)) return;
  // Verify commits the typed credentials to the record. Cancel still restores them from the
  // backup.
  StoreCredentials(hDlg, d);
  char szHost[WORKAREA_PRINTER_HOST_SIZE] = {};
  Ui_GetPrinterHost(nullptr, d.hPrinter, d.pOption, szHost);
  // A copy of the options is refreshed from the device, so the dialog's own options stay
  // untouched. Without options the copy starts zeroed.
  DevOption option = {};
  if (d.pOption) option = *d.pOption;
  int bChanged = 0;
  DWSA_GetAuthDevOption(d.hPrinter, szHost, &option, &bChanged);
  char szAddress[AUTH_ADDRESS_SIZE] = {}, szError[AUTH_ADDRESS_SIZE] = {};
  Auth_GetLoginAddress(d.hPrinter, &option, szAddress);
  // Connects with the record's credentials. The result code and any error text choose the message,
  // and when there is no message nothing is shown.
  const int nResult = Auth_HiddenConnect(g_UiModule.hModule, d.hPrinter, szAddress, d.pRec, szError);
  const LPCWSTR pszText = Auth_FindMessage(nResult, szError[0] ? szError : nullptr);
  if (!pszText) return;
  const LPCWSTR pszCaption = Auth_GetDefaultMessage(0);
  MessageBoxW(hDlg, pszText, pszCaption ? pszCaption : u"", MB_OK | MB_ICONINFORMATION);
}

void OnAuthOk(HWND hDlg, AuthDialog &d) {
  if (!Validate(hDlg, d)) return;
  // The radios decide the stored type, and then the credentials follow. The dialog ends with 1.
  d.pRec->nRecipientUserType = Page_IsChecked(hDlg, kPublic) ? 0 : 1;
  StoreCredentials(hDlg, d);
  EndDialog(hDlg, 1);
}

void OnAuthCancel(HWND hDlg, AuthDialog &d) {
  // Restores the whole record, including changes made through the server dialog and credentials
  // stored by Verify. The dialog ends with 2.
  if (d.pBackup) *d.pRec = *d.pBackup;
  EndDialog(hDlg, 2);
}

void OnAuthHelp(HWND hDlg, const AuthDialog &d) {
  // When the clip test is off, the help topic is shown. When it is on, each control's text is
  // written with its kind, between a start banner and an end banner, in the returned mode.
  const int nMode = Ui_IsClipTestActive(nullptr, d.hPrinter);
  if (!nMode) {
    Ui_ShowHelp(hDlg, HELP_CONTEXT, kAuthHelpId);
    return;
  }
  Ui_ClipTestBanner(u"Authentication / Department Setting Dialog", TRUE);
  for (int nId : {2172, 2175}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_GROUP, 0, nMode);
  for (int nId : {kPublic, kRecorded}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_RADIO, 0, nMode);
  for (int nId : {kNameLabel, kPassLabel, kDeptLabel, kDeptPassLabel})
    Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_STATIC, 0, nMode);
  // 1 and 2 are the standard IDOK and IDCANCEL buttons.
  for (int nId : {kServerButton, kVerify, 1, 2, kHelp}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_BUTTON, 0, nMode);
  Ui_ClipTestBanner(u"Authentication / Department Setting Dialog", FALSE);
}

// Declared here because AuthCommand opens the server dialog, which is defined further down.
INT_PTR ServerDialogFor(HWND hDlg, AuthDialog &d);

INT_PTR AuthCommand(HWND hDlg, AuthDialog &d, WPARAM wParam) {
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  // Each change to an edit is checked at once against its limit: 80 for the name, 64 for the
  // password, and 8 for the department and its password.
  if (nCode == EN_CHANGE) {
    if (nId == kDept || nId == kName || nId == kPass || nId == kDeptPass) {
      const int nMax = nId == kName ? kNameChars : nId == kPass ? kPassChars : kDeptChars;
      Ui_ValidateEditOnChange(hDlg, d.pPage, nId, 0, 0, 0, nMax);
      return TRUE;
    }
    return FALSE;
  }
  if (nCode != BN_CLICKED) return FALSE;
  switch (nId) {
    case kPublic:
    case kRecorded:
      OnUserType(hDlg, d, nId);
      return TRUE;
    case kServerButton:
      // Credentials are stored before the server dialog opens. Its backup then includes them, so
      // its Cancel does not drop what was typed.
      StoreCredentials(hDlg, d);
      // A result of 1 means the server dialog ended with OK.
      if (ServerDialogFor(hDlg, d) == 1) TellParent(hDlg);
      ApplyEnableRule(hDlg, d);
      return TRUE;
    case kVerify:
      OnVerify(hDlg, d);
      return TRUE;
    case IDOK:
      OnAuthOk(hDlg, d);
      return TRUE;
    case IDCANCEL:
      OnAuthCancel(hDlg, d);
      return TRUE;
    case kHelp:
      OnAuthHelp(hDlg, d);
      return TRUE;
  }
  return FALSE;
}

// The procedure of both modes; pStart is the dialog's state at
// WM_INITDIALOG.
INT_PTR AuthProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, AuthDialog *pStart) {
  INT_PTR result = FALSE;
  // Messages that Dlg_RunDetailFront handles end here with its result.
  if (Dlg_RunDetailFront(kAuthTemplate, kAuthHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  if (uMsg == WM_INITDIALOG) {
    // Later messages arrive with pStart null, so the state is kept in g_pAuth.
    g_pAuth = pStart;
    return AuthInit(hDlg, *pStart);
  }
  AuthDialog *pDialog = g_pAuth;
  // Messages that arrive while no dialog is recorded are left to the default handling.
  if (!pDialog) return FALSE;
  switch (uMsg) {
    case WM_COMMAND:
      return AuthCommand(hDlg, *pDialog, wParam);
    case WM_DRAWITEM: {
      const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (pDis && pDis->CtlID == IDC_HINT_ICON) {
        Hint_DrawHintIcon(hDlg, pDis);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // The backup holds the enciphered password fields, so it is wiped before it is freed.
      if (pDialog->pBackup) {
        SecureZeroMemory(pDialog->pBackup, sizeof(OEMDEV));
        GlobalFree(pDialog->pBackup);
        pDialog->pBackup = nullptr;
      }
      return FALSE;
  }
  return FALSE;
}

// The request of the print-time dialog, for its WM_INITDIALOG.
thread_local AuthDialog *t_pPrintTimeStart;

// The fixed procedure given to MyDialogBox. The state comes through the thread-local rather than
// through lParam.
INT_PTR CALLBACK PrintTimeAuthProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return AuthProc(hDlg, uMsg, wParam, lParam, t_pPrintTimeStart);
}

// ---- Authentication Server Setting

// The server rows of the dialog: a copy of the "ServerSetting" rows, those
// the device reports marked and named as the device names them.
OptionValueRow145 *CopyServerRows(HANDLE hPrinter, const DevOption *pOption) {
  int nRows = 0;
  while (g_Opt_ServerSetting[nRows].Row.szKey[0]) ++nRows;
  auto *pRows = static_cast<OptionValueRow145 *>(GlobalAlloc(GPTR, sizeof(OptionValueRow145) * (nRows + 1)));
  if (!pRows) return nullptr;
  memcpy(pRows, g_Opt_ServerSetting, sizeof(OptionValueRow145) * (nRows + 1));
  // Clears the device mark. All rows stay unmarked when the device does not answer.
  for (int i = 0; i < nRows; ++i) pRows[i].bDevice = 0;
  char szHost[WORKAREA_PRINTER_HOST_SIZE] = {};
  Ui_GetPrinterHost(nullptr, hPrinter, pOption, szHost);
  DwsaSession *pSession = DWSA_StartupAndGetAuth(hPrinter, szHost);
  if (!pSession) return pRows;
  int16_t nCount = 0;
  // The count is read from the capability bytes with memcpy and capped at DWSA_CAP_SERVER_MAX.
  memcpy(&nCount, pSession->abCapability + DWSA_CAP_SERVER_COUNT, sizeof nCount);
  if (nCount > DWSA_CAP_SERVER_MAX) nCount = DWSA_CAP_SERVER_MAX;
  int nEntry = 0;
  // Walks the rows and the device entries together. An entry matches the row whose 1-based
  // position equals its number. For example, entries numbered 2 and 4 mark rows 1 and 3 (0-based).
  // Once an entry numbers a row already passed, no later entry matches.
  for (int i = 0; i < nRows && nEntry < nCount; ++i) {
    const BYTE *pEntry = pSession->abCapability + DWSA_CAP_SERVERS + nEntry * DWSA_CAP_SERVER_SIZE;
    int16_t nNumber = 0;
    memcpy(&nNumber, pEntry, sizeof nNumber);
    if (nNumber != i + 1) continue;
    char szName[DWSA_CAP_TEXT_WIDTH + 1] = {};
    // The name is the fixed-width text after the 2-byte number. The extra zeroed byte terminates
    // it.
    memcpy(szName, pEntry + 2, DWSA_CAP_TEXT_WIDTH);
    OptionValueRow145 &row = pRows[i];
    row.bDevice = 1;
    memset(row.Row.szText, 0, sizeof row.Row.szText);
    // Converts the name from UTF-8 into at most 48 units. A failed conversion leaves the text
    // empty, which makes FillServerList skip the row.
    if (szName[0] && MultiByteToWideChar(CP_UTF8, 0, szName, -1, row.Row.szText, 48) <= 0)
      memset(row.Row.szText, 0, sizeof row.Row.szText);
    row.Row.szText[47] = 0;
    ++nEntry;
  }
  DWSA_Cleanup(pSession);
  return pRows;
}

void FillServerList(HWND hDlg, const ServerDialog &s) {
  SendDlgItemMessageW(hDlg, kServerList, CB_RESETCONTENT, 0, 0);
  // Each item's data points into pRows, so the rows must live until WM_DESTROY.
  for (const OptionValueRow145 *p = s.pRows; p && p->Row.szKey[0]; ++p) {
    if (p->bDevice && !p->Row.szText[0]) continue;  // a device server without a name
    WCHAR szText[sizeof p->Row.szText / sizeof(WCHAR)];  // the packed row's text, aligned
    memcpy(szText, p->Row.szText, sizeof szText);
    const LRESULT n = SendDlgItemMessageW(hDlg, kServerList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
    SendDlgItemMessageW(hDlg, kServerList, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
  // Selects the row that matches the record's current setting.
  Page_SelectRowValue(hDlg, kServerList, s.pRec->nServerSetting);
}

void ServerEnableRule(HWND hDlg, const ServerDialog &s) {
  // The tree and expense controls can be edited only in middle-server mode on a model that enables
  // it. Whether they are shown depends on each feature.
  const bool bInter = OptionIs(s.pOption, "DevUserAuthentication", "DevUserAuthentic_InterSV") && Model() &&
                      Model()->InterimAuthenticSetting;
  // Each row pairs a model feature, as a pointer to member, with its label and edit ids.
  const struct {
    int32_t DeviceModel::*pFeature;
    int nLabel, nEdit;
  } kFields[] = {{&DeviceModel::TreeDomainName, 2181, kTree},
                 {&DeviceModel::ExpenseCode, 2183, kExpense},
                 {&DeviceModel::ExpenseCodePassword, 2185, kExpensePass}};
  for (const auto &f : kFields) {
    const bool bOn = Model() && Model()->*f.pFeature;
    Ui_ShowControl(hDlg, f.nLabel, bOn);
    Ui_ShowControl(hDlg, f.nEdit, bOn);
    if (bOn) {
      EnableWindow(GetDlgItem(hDlg, f.nLabel), bInter);
      EnableWindow(GetDlgItem(hDlg, f.nEdit), bInter);
    }
  }
  // Page-time lock for users without change rights. It runs after the per-feature enabling above.
  if (!s.bPrintTime && !Ui_CanChangeDocSettings(s.pPage))
    for (int nId : kServerLocked) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
}

BOOL ServerInit(HWND hDlg, ServerDialog &s) {
  // The rows are copied first because FillServerList reads them. A null copy gives an empty list.
  s.pRows = CopyServerRows(s.hPrinter, s.pOption);
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_AuthenticationSVSetting);
  Hint_RecreateStopIconTooltips(hDlg);
  s.hTooltip = Hint_CreateTooltipWindow(hDlg);
  // The constraint check runs only at page time.
  if (!s.bPrintTime) Dlg_CheckConstraints(hDlg, s.hTooltip, 0);
  SendDlgItemMessageW(hDlg, kTree, EM_LIMITTEXT, kTreeChars, 0);
  SendDlgItemMessageW(hDlg, kExpense, EM_LIMITTEXT, kExpenseChars, 0);
  SendDlgItemMessageW(hDlg, kExpensePass, EM_LIMITTEXT, kExpenseChars, 0);
  // Backup for Cancel, which is wiped and freed at WM_DESTROY.
  s.pBackup = static_cast<OEMDEV *>(GlobalAlloc(GPTR, sizeof(OEMDEV)));
  if (s.pBackup) *s.pBackup = *s.pRec;
  FillServerList(hDlg, s);
  const OEMDEV *pRec = s.pRec;
  ShowAnsi(hDlg, kTree, pRec->szTreeDomainName, sizeof pRec->szTreeDomainName);
  ShowAnsi(hDlg, kExpense, pRec->szExpenseCode, sizeof pRec->szExpenseCode);
  ShowPassword(hDlg, kExpensePass, s.hPrinter, pRec->byExpenseCodePassword, sizeof pRec->byExpenseCodePassword,
               pRec->nExpenseCodePasswordLen);
  ServerEnableRule(hDlg, s);
  return TRUE;
}

void OnServerOk(HWND hDlg, ServerDialog &s) {
  const PageContext *pPage = s.pPage;
  // Stops at the first edit that fails, and the dialog stays open.
  if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kTree, 0, 0, 0, kTreeChars) ||
      !Ui_ValidateEditOnKillFocus(hDlg, pPage, kExpense, 0, 0, 0, kExpenseChars) ||
      !Ui_ValidateEditOnKillFocus(hDlg, pPage, kExpensePass, 0, 0, 0, kExpenseChars))
    return;
  OEMDEV *pRec = s.pRec;
  // The selected row supplies the value. When no row is returned, the stored setting is kept.
  if (const OptionValueRow *pRow = Page_SelectedRow(hDlg, kServerList)) pRec->nServerSetting = int16_t(pRow->nValue);
  StoreAnsi(hDlg, kTree, pRec->szTreeDomainName, sizeof pRec->szTreeDomainName, kTreeChars);
  StoreAnsi(hDlg, kExpense, pRec->szExpenseCode, sizeof pRec->szExpenseCode, kExpenseChars);
  StorePassword(hDlg, kExpensePass, s.hPrinter, pRec->byExpenseCodePassword, sizeof pRec->byExpenseCodePassword,
                &pRec->nExpenseCodePasswordLen, kExpenseChars);
  EndDialog(hDlg, 1);
}

INT_PTR ServerProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, ServerDialog *pStart) {
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(kServerTemplate, kServerHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  if (uMsg == WM_INITDIALOG) {
    g_pServer = pStart;
    return ServerInit(hDlg, *pStart);
  }
  ServerDialog *pDialog = g_pServer;
  if (!pDialog) return FALSE;
  switch (uMsg) {
    case WM_COMMAND: {
      // Only button clicks are handled. Edit changes in this dialog are not checked while the user
      // types.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          OnServerOk(hDlg, *pDialog);
          return TRUE;
        case IDCANCEL:
          // Cancel restores the record as it was when this dialog opened and ends with 2.
          if (pDialog->pBackup) *pDialog->pRec = *pDialog->pBackup;
          EndDialog(hDlg, 2);
          return TRUE;
        case kHelp:
          Ui_ShowHelp(hDlg, HELP_CONTEXT, kServerHelpId);
          return TRUE;
      }
      return FALSE;
    }
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis || pMis->CtlID != UINT(kServerList)) return FALSE;
      // The owner-drawn list items are 16 pixels high.
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (!pDis || pDis->CtlID != UINT(kServerList)) return FALSE;
      return Auth_DrawMarkedComboItem(hDlg, pDis);
    }
    case WM_DESTROY:
      if (pDialog->pBackup) {
        SecureZeroMemory(pDialog->pBackup, sizeof(OEMDEV));
        GlobalFree(pDialog->pBackup);
        pDialog->pBackup = nullptr;
      }
      // Freed only at WM_DESTROY, since the list items point into these rows until then.
      if (pDialog->pRows) {
        GlobalFree(pDialog->pRows);
        pDialog->pRows = nullptr;
      }
      return FALSE;
  }
  return FALSE;
}

// The print-time server dialog's state for its WM_INITDIALOG. ServerDialogFor saves and restores
// the outer value around each run.
thread_local ServerDialog *t_pServerStart;

INT_PTR CALLBACK PrintTimeServerProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ServerProc(hDlg, uMsg, wParam, lParam, t_pServerStart);
}

// Opens the server dialog over the authentication dialog's record.
INT_PTR ServerDialogFor(HWND hDlg, AuthDialog &d) {
  // At page time, the sheet's procedure opens with the page context and finds the record itself.
  if (!d.bPrintTime)
    return MyDialogBox(g_UiModule.hDlgRes, hDlg, kServerTemplate, Auth_ServerSettingDlgProc,
                       reinterpret_cast<LPARAM>(d.pPage));
  // At print time the state lives on the stack, takes its values from the authentication dialog
  // and has no page.
  ServerDialog s;
  s.pRec = d.pRec, s.pOption = d.pOption, s.hPrinter = d.hPrinter, s.bPrintTime = TRUE;
  // The outer values are saved here and put back after the modal loop, so nothing refers to this
  // stack object once the function returns.
  ServerDialog *pOuter = t_pServerStart;
  ServerDialog *pOuterOpen = g_pServer;
  t_pServerStart = &s;
  const INT_PTR nResult = MyDialogBox(g_UiModule.hDlgRes, hDlg, kServerTemplate, PrintTimeServerProc, 0);
  t_pServerStart = pOuter;
  g_pServer = pOuterOpen;
  return nResult;
}

}  // namespace

namespace {

// A sheet's dialog starts from the page context it was opened with; without
// a record there is nothing to edit and the dialog ends with 2.
template <class Dialog>
bool StartFromPage(HWND hDlg, UINT uMsg, LPARAM lParam, Dialog *pDialog) {
  // A new open starts from a freshly reset state built from the page context.
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  *pDialog = Dialog{};
  pDialog->pPage = pPage;
  pDialog->pRec = Ui_GetOemDev(pPage);
  pDialog->pOption = Ui_GetDevOption(pPage);
  pDialog->hPrinter = Ui_GetPrinterHandle(pPage);
  // Without a record there is nothing to edit. The dialog ends with 2 and returns false.
  if (pDialog->pRec) return true;
  EndDialog(hDlg, 2);
  return false;
}

}  // namespace

// Page-time entry. The state is a static, so only one such dialog exists at a time. Later messages
// reach AuthProc with null and use g_pAuth.
INT_PTR CALLBACK Auth_AuthDepartmentDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg != WM_INITDIALOG) return AuthProc(hDlg, uMsg, wParam, lParam, nullptr);
  static AuthDialog s_dialog;
  // Returns TRUE after EndDialog when there is no record.
  if (!StartFromPage(hDlg, uMsg, lParam, &s_dialog)) return TRUE;
  return AuthProc(hDlg, uMsg, wParam, lParam, &s_dialog);
}

// Page-time entry for the server dialog, built the same way as the authentication one.
INT_PTR CALLBACK Auth_ServerSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg != WM_INITDIALOG) return ServerProc(hDlg, uMsg, wParam, lParam, nullptr);
  static ServerDialog s_dialog;
  if (!StartFromPage(hDlg, uMsg, lParam, &s_dialog)) return TRUE;
  return ServerProc(hDlg, uMsg, wParam, lParam, &s_dialog);
}

extern "C" DECLSPEC_EXPORT int Popup_UserAuthenticDlg(AuthDialogRequest *pRequest) {
  Ui_EnsureUiLoaded();
  // Without a request, a record or a printer handle the dialog is not shown, and the result is 2.
  if (!pRequest || !pRequest->pOemDev || !pRequest->phPrinter) return 2;
  AuthDialog d;
  d.pRec = pRequest->pOemDev;
  d.pOption = pRequest->pDevOption;
  d.hPrinter = *pRequest->phPrinter;
  d.bPrintTime = TRUE;
  // Saves the outer values of both pointers and restores them after the modal loop.
  AuthDialog *pOuterStart = t_pPrintTimeStart, *pOuterOpen = g_pAuth;
  t_pPrintTimeStart = &d;
  const INT_PTR nResult = MyDialogBox(g_UiModule.hDlgRes, nullptr, kAuthTemplate, PrintTimeAuthProc, 0);
  t_pPrintTimeStart = pOuterStart;
  g_pAuth = pOuterOpen;
  // Gives 1 for OK, and 2 for Cancel or any other result of the dialog box.
  return nResult == 1 ? 1 : 2;
}
