// The User Setting dialog: the job name the printer stores the job under
// (automatic or custom), the secure-print password (enciphered at OK) and
// whether it is shown, and the Windows user name the job carries.
#include <win/winhelp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "auth/auth_dialogs.h"
#include "clip_test.h"
#include "crypt_text.h"
#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dproc.h"
#include "edit_rules.h"
#include "hints.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "ui_tables.h"

namespace {

// Runs the User Setting dialog over the OEMDEV record reached through the page context. Init fills
// the controls from the record, and the click handlers write each change into it at once,
// restoring the old value when Dlg_CheckConstraints refuses it. OnOk reads back the job name and
// password, enciphers the password into the record and ends the dialog. ApplyEnableRule runs after
// each change and works out which controls are usable from the work-area flags, the job-name mode
// and the user's rights. g_State is shared by every handler and reset at each WM_INITDIALOG.
constexpr int kTemplate = 131;
constexpr int kUserName = 1088, kJobGroup = 1413, kAuto = 1414, kCustom = 1416, kJobName = 1417;
constexpr int kPassGroup = 1420, kPassword = 2027, kPassRange = 1422, kHide = 1418, kDefault = 1032, kHelp = 9;
constexpr int kStopIcon = 1615;
constexpr int kJobNameChars = 64, kJobNameBytes = 64, kPasswordChars = 72;
constexpr DWORD kHelpId = 1290;
// Pairs each control ID with the help context ID; the trailing 0, 0 pair ends the list.
constexpr DWORD kHelpMap[] = {kJobGroup, kHelpId, kAuto, kHelpId, kCustom, kHelpId, kJobName, kHelpId,
                              kPassGroup, kHelpId, kPassword, kHelpId, kHide, kHelpId, kUserName, kHelpId,
                              kDefault, kHelpId, 0, 0};
// The controls a user without the right to change the settings cannot use.
constexpr int kLocked[] = {kAuto, kCustom, kJobName, kPassword, kHide, kDefault};

// Shared by all handlers of the dialog; Init overwrites it first, so nothing from an earlier run
// of the dialog carries over.
struct UserSettingState {
  // Created in Init and passed to every constraint check through Check.
  HWND hTooltip = nullptr;
  bool bPasswordEnabledAtStart = false;  // 2027 was enabled after the first rule check
  bool bShowing = false;                  // the dialog writes its own edits
};
UserSettingState g_State;

// The job name field (65 UTF-16 units).
std::u16string JobName(const OEMDEV *pRec) {
  // Copies all 65 units from the raw field and forces the last one to zero, so a stored name with
  // no terminator still ends after 64 characters.
  WCHAR szName[65];
  memcpy(szName, reinterpret_cast<const BYTE *>(pRec) + offsetof(OEMDEV, szJobName), sizeof szName);
  szName[64] = 0;
  return szName;
}
void SetJobName(OEMDEV *pRec, const std::u16string &name) {
  WCHAR szName[65] = {};
  // Copies at most 64 characters into a zeroed buffer, so the field is always terminated and
  // zero-padded; a 70-character name keeps its first 64.
  memcpy(szName, name.data(), std::min<size_t>(name.size(), 64) * sizeof(WCHAR));
  memcpy(reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, szJobName), szName, sizeof szName);
}

// Setting an edit's text sends EN_CHANGE before SetDlgItemTextW returns; the flag makes Command
// skip the typed-text handlers for text the dialog wrote itself.
void SetEdit(HWND hDlg, int nId, LPCWSTR pszText) {
  g_State.bShowing = true;
  SetDlgItemTextW(hDlg, nId, pszText);
  g_State.bShowing = false;
}

// The deciphered password into 2027; the plain copies are wiped.
void ShowPassword(HWND hDlg, const PageContext *pPage, const OEMDEV *pRec) {
  // The extra byte leaves room for the terminator even when the deciphered text fills the whole
  // field.
  char szPlain[sizeof pRec->bySecPassword + 1] = {};
  const int16_t nLength = pRec->nSecPasswordLen;
  // A stored length of zero, a negative length or one larger than the field leaves szPlain zeroed,
  // so the edit is emptied.
  if (nLength > 0 && size_t(nLength) <= sizeof pRec->bySecPassword) {
    memcpy(szPlain, pRec->bySecPassword, sizeof pRec->bySecPassword);
    const int cch = Crypt_DecryptText(Ui_GetPrinterHandle(pPage), reinterpret_cast<BYTE *>(szPlain), nLength,
                                      int(sizeof pRec->bySecPassword));
    // Only a result that fits the field is kept; any other result wipes the buffer, so no partial
    // text is shown.
    if (cch > 0 && size_t(cch) <= sizeof pRec->bySecPassword) szPlain[cch] = 0;
    else SecureZeroMemory(szPlain, sizeof szPlain);
  }
  WCHAR szWide[sizeof pRec->bySecPassword + 1] = {};
  // The count passed is the field size, one less than szWide holds, so the last element stays
  // zero.
  if (szPlain[0] && MultiByteToWideChar(CP_ACP, 0, szPlain, -1, szWide, int(sizeof pRec->bySecPassword)) <= 0)
    szWide[0] = 0;
  SetEdit(hDlg, kPassword, szWide);
  SecureZeroMemory(szPlain, sizeof szPlain);
  SecureZeroMemory(szWide, sizeof szWide);
}

void ShowPasswordCharacter(HWND hDlg, const OEMDEV *pRec) {
  // A zero password character shows plain text and '*' masks it; the invalidate redraws text
  // already in the edit with the new setting.
  SendDlgItemMessageW(hDlg, kPassword, EM_SETPASSWORDCHAR, pRec->bHidePassword ? WPARAM(u'*') : 0, 0);
  InvalidateRect(GetDlgItem(hDlg, kPassword), nullptr, TRUE);
}

// The Windows user name (at most 80 characters) in 1088 and, as ANSI text,
// in the sheet state's user-name buffer.
void ShowWindowsUser(HWND hDlg, const PageContext *pPage) {
  WCHAR szName[81] = {};
  DWORD cch = 81;
  // GetUserNameW fails when the name needs more than the 81 units given; the field is then shown
  // empty.
  if (!GetUserNameW(szName, &cch)) szName[0] = 0;
  szName[80] = 0;
  char szAnsi[UI_USER_NAME_SIZE] = {};
  // The name goes through ANSI and back, so 1088 shows exactly the text stored in szUserName,
  // including whatever the conversion put in place of characters the code page lacks.
  if (szName[0] &&
      WideCharToMultiByte(CP_ACP, 0, szName, -1, szAnsi, int(sizeof szAnsi) - 1, nullptr, nullptr) <= 0)
    szAnsi[0] = 0;
  szAnsi[sizeof szAnsi - 1] = 0;
  WCHAR szShown[UI_USER_NAME_SIZE] = {};
  if (szAnsi[0] && MultiByteToWideChar(CP_ACP, 0, szAnsi, -1, szShown, UI_USER_NAME_SIZE - 1) <= 0) szShown[0] = 0;
  SetEdit(hDlg, kUserName, szShown);
  // The ANSI copy is stored only when the page context resolves to a UiState.
  if (UiState *pUi = Ui_ResolvePageContext(pPage).pUi) memcpy(pUi->szUserName, szAnsi, sizeof pUi->szUserName);
}

void ApplyEnableRule(HWND hDlg, const PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const DWORD dwFlags = pArea ? pArea->dwFlags : 0;
  // Either flag locks the four job-name controls.
  const bool bJobLocked = dwFlags & (WORKAREA_USER_SETTING_JOB | WORKAREA_USER_SETTING_PASS);
  if (bJobLocked) {
    for (int nId : {kJobGroup, kAuto, kCustom, kJobName}) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
  } else {
    for (int nId : {kJobGroup, kAuto, kCustom}) Ui_EnableIfVisible(GetDlgItem(hDlg, nId), TRUE);
    // The name edit is usable only while Custom is selected, that is while nJobName is non-zero.
    Ui_EnableIfVisible(GetDlgItem(hDlg, kJobName), pRec && pRec->nJobName != 0);
  }
  // Password controls are changed only if 2027 was enabled when Init sampled it, so a password the
  // constraints disabled at the start stays disabled.
  if (g_State.bPasswordEnabledAtStart) {
    const BOOL bPassword = !(dwFlags & WORKAREA_USER_SETTING_PASS);
    for (int nId : {kPassGroup, kPassword, kPassRange, kHide}) Ui_EnableIfVisible(GetDlgItem(hDlg, nId), bPassword);
  }
  // Runs last, so a user without rights loses the controls in kLocked whatever the lines above
  // enabled.
  Dlg_DisableWithoutRights(hDlg, pPage, kLocked);
}

void ShowAll(HWND hDlg, const PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // nJobName 0 means Auto; any other value means Custom.
  Page_CheckItem(hDlg, kAuto, pRec->nJobName == 0);
  Page_CheckItem(hDlg, kCustom, pRec->nJobName != 0);
  SetEdit(hDlg, kJobName, JobName(pRec).c_str());
  ShowPassword(hDlg, pPage, pRec);
  Page_CheckItem(hDlg, kHide, pRec->bHidePassword != 0);
  ShowPasswordCharacter(hDlg, pRec);
}

int Check(HWND hDlg, int nControl) { return Dlg_CheckConstraints(hDlg, g_State.hTooltip, nControl); }

BOOL Init(HWND hDlg, PageContext *pPage) {
  g_State = UserSettingState{};
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_UserSetting);
  Hint_RecreateStopIconTooltips(hDlg);
  g_State.hTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  // Control 0 asks for a check of the whole dialog rather than of one clicked control.
  Check(hDlg, 0);
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  // Sampled after the first check and the hints have run, before ApplyEnableRule starts changing
  // the password controls.
  g_State.bPasswordEnabledAtStart = IsWindowEnabled(GetDlgItem(hDlg, kPassword)) != 0;
  Dlg_TakeCancelBackup(pPage);
  // Limits the edit to 64 characters; OnJobNameTyped also caps the ANSI byte length.
  SendDlgItemMessageW(hDlg, kJobName, EM_LIMITTEXT, kJobNameChars, 0);
  Ui_LimitEditText(hDlg, pPage, kPassword, 4);
  ShowAll(hDlg, pPage);
  ShowWindowsUser(hDlg, pPage);
  ApplyEnableRule(hDlg, pPage);
  return TRUE;
}

void OnJobMode(HWND hDlg, PageContext *pPage, int nClicked) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const uint8_t nOld = pRec->nJobName;
  // The record is changed before Check so the constraints see the new mode; on refusal the record
  // and both radio buttons go back to the old mode.
  pRec->nJobName = Page_IsChecked(hDlg, kAuto) ? 0 : 1;
  if (Dlg_IsRefused(Check(hDlg, nClicked))) {
    pRec->nJobName = nOld;
    Page_CheckItem(hDlg, kAuto, nOld == 0);
    Page_CheckItem(hDlg, kCustom, nOld != 0);
  }
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  ApplyEnableRule(hDlg, pPage);
}

void OnHide(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const uint8_t nOld = pRec->bHidePassword;
  pRec->bHidePassword = Page_IsChecked(hDlg, kHide) ? 1 : 0;
  // Moving from hidden to shown empties the edit, so masked text is not revealed; the enciphered
  // password in the record is unchanged until OK.
  if (nOld == 1 && pRec->bHidePassword == 0) SetEdit(hDlg, kPassword, u"");
  if (Dlg_IsRefused(Check(hDlg, kHide))) {
    pRec->bHidePassword = nOld;
    Page_CheckItem(hDlg, kHide, nOld != 0);
  }
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  ShowPasswordCharacter(hDlg, pRec);
  ApplyEnableRule(hDlg, pPage);
}

// The custom name cut to 64 bytes of ANSI text (63 when the 64th byte
// would be the first half of a double-byte character), the caret kept.
void OnJobNameTyped(HWND hDlg) {
  WCHAR szText[256] = {};
  GetDlgItemTextW(hDlg, kJobName, szText, 256);
  char szAnsi[512] = {};
  const int cb = WideCharToMultiByte(CP_ACP, 0, szText, -1, szAnsi, int(sizeof szAnsi) - 1, nullptr, nullptr);
  // Nothing changes when conversion fails or the text already fits in 64 bytes.
  if (cb <= 0 || int(strlen(szAnsi)) <= kJobNameBytes) return;
  int nKeep = 0;
  // Worked case: with bytes 0 to 62 single-byte and byte 63 a lead byte, nStep is 2 and 63 + 2
  // exceeds 64, so nKeep stops at 63. A lead byte with nothing after it counts as one byte.
  while (nKeep < kJobNameBytes) {
    const int nStep = IsDBCSLeadByte(BYTE(szAnsi[nKeep])) && szAnsi[nKeep + 1] ? 2 : 1;
    if (nKeep + nStep > kJobNameBytes) break;
    nKeep += nStep;
  }
  szAnsi[nKeep] = 0;
  WCHAR szCut[kJobNameBytes + 1] = {};
  if (MultiByteToWideChar(CP_ACP, 0, szAnsi, -1, szCut, kJobNameBytes + 1) <= 0) szCut[0] = 0;
  DWORD dwStart = 0, dwEnd = 0;
  // The selection is saved and put back so replacing the text does not move the caret to the
  // start.
  SendDlgItemMessageW(hDlg, kJobName, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
  SetEdit(hDlg, kJobName, szCut);
  SendDlgItemMessageW(hDlg, kJobName, EM_SETSEL, dwStart, dwEnd);
}

void OnDefault(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // When no default record loads, the record is left as it is, but the controls are still checked
  // and refilled.
  if (const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage)) {
    pRec->nJobName = pDef->nJobName;
    SetJobName(pRec, JobName(pDef));
    memcpy(pRec->bySecPassword, pDef->bySecPassword, sizeof pRec->bySecPassword);
    pRec->nSecPasswordLen = pDef->nSecPasswordLen;
    pRec->bHidePassword = pDef->bHidePassword;
  }
  Check(hDlg, 0);
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  ShowAll(hDlg, pPage);
  ApplyEnableRule(hDlg, pPage);
  Ui_FocusControl(hDlg, kDefault);
}

void OnOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // Mode and name go into the record before the empty-name test, so a refused OK leaves them there
  // with the dialog still open.
  pRec->nJobName = Page_IsChecked(hDlg, kAuto) ? 0 : 1;
  WCHAR szName[kJobNameChars + 1] = {};
  GetDlgItemTextW(hDlg, kJobName, szName, kJobNameChars + 1);
  SetJobName(pRec, szName);
  if (pRec->nJobName && !szName[0]) {
    Ui_MessageBoxStr(hDlg, 1, 3, 156, MB_OK | MB_ICONWARNING, 0, 0);
    Ui_FocusControl(hDlg, kJobName);
    return;
  }
  // The password is validated when nOutputMethod is 3 or the edit holds text; a failed validation
  // keeps the dialog open.
  if ((pRec->nOutputMethod == 3 || GetWindowTextLengthW(GetDlgItem(hDlg, kPassword)) > 0) &&
      !Ui_ValidateEditOnKillFocus(hDlg, pPage, kPassword, 0, 0, 0, 4))
    return;
  WCHAR szWide[kPasswordChars + 1] = {};
  GetDlgItemTextW(hDlg, kPassword, szWide, kPasswordChars + 1);
  BYTE buffer[sizeof pRec->bySecPassword] = {};
  // Converts at most one byte less than the buffer, so the ANSI text stays terminated.
  if (WideCharToMultiByte(CP_ACP, 0, szWide, -1, reinterpret_cast<char *>(buffer), int(sizeof buffer) - 1, nullptr,
                          nullptr) <= 0)
    buffer[0] = 0;
  memset(pRec->bySecPassword, 0, 8);
  const int cb = Crypt_EncryptText(Ui_GetPrinterHandle(pPage), buffer, int(sizeof buffer));
  if (cb > 0 && size_t(cb) <= sizeof buffer) memcpy(pRec->bySecPassword, buffer, sizeof buffer);
  // A result outside 1 to the buffer size stores length 0, which ShowPassword shows as an empty
  // password.
  pRec->nSecPasswordLen = int16_t(cb > 0 && size_t(cb) <= sizeof buffer ? cb : 0);
  SecureZeroMemory(buffer, sizeof buffer);
  SecureZeroMemory(szWide, sizeof szWide);
  pRec->bHidePassword = Page_IsChecked(hDlg, kHide) ? 1 : 0;
  EndDialog(hDlg, 1);
}

void OnHelp(HWND hDlg, const PageContext *pPage) {
  // A non-zero mode means the clip test is active; the control texts are then passed to the clip
  // test instead of opening help.
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(pPage));
  if (!nMode) {
    Ui_ShowHelp(hDlg, HELP_CONTEXT, kHelpId);
    return;
  }
  Ui_ClipTestBanner(u"User Setting Dialog", TRUE);
  for (int nId : {kJobGroup, kPassGroup}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_GROUP, 0, nMode);
  for (int nId : {kAuto, kCustom}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_RADIO, 0, nMode);
  Ui_ClipTestControlText(hDlg, kHide, CLIP_KIND_CHECKBOX, 0, nMode);
  Ui_ClipTestControlText(hDlg, kPassRange, CLIP_KIND_STATIC, 0, nMode);
  // IDs 1 and 2 are IDOK and IDCANCEL.
  for (int nId : {kDefault, 1, 2, kHelp}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_BUTTON, 0, nMode);
  Ui_ClipTestBanner(u"User Setting Dialog", FALSE);
}

BOOL Command(HWND hDlg, PageContext *pPage, WPARAM wParam) {
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  // EN_CHANGE is never reported as handled, and changes made by SetEdit are ignored.
  if (nCode == EN_CHANGE) {
    if (g_State.bShowing) return FALSE;
    if (nId == kJobName) OnJobNameTyped(hDlg);
    else if (nId == kPassword) Ui_ValidateEditOnChange(hDlg, pPage, kPassword, 0, 0, 0, 4);
    return FALSE;
  }
  if (nCode != BN_CLICKED) return FALSE;
  switch (nId) {
    case kAuto:
    case kCustom:
      OnJobMode(hDlg, pPage, nId);
      return TRUE;
    case kHide:
      OnHide(hDlg, pPage);
      return TRUE;
    case kDefault:
      OnDefault(hDlg, pPage);
      return TRUE;
    case IDOK:
      OnOk(hDlg, pPage);
      return TRUE;
    case IDCANCEL:
      Dlg_CancelDetail(hDlg, pPage);
      return TRUE;
    case kHelp:
      OnHelp(hDlg, pPage);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK Auth_UserSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  // The shared front handler sees each message first; when it reports the message handled, its
  // result is returned unchanged.
  if (Dlg_RunDetailFront(kTemplate, kHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  // Without a record, WM_INITDIALOG ends the dialog with 2, the IDCANCEL value, and every other
  // message is left unhandled.
  if (!Ui_GetOemDev(pPage)) {
    if (uMsg == WM_INITDIALOG) EndDialog(hDlg, 2);
    return FALSE;
  }
  switch (uMsg) {
    case WM_INITDIALOG:
      return Init(hDlg, pPage);
    case WM_COMMAND:
      return Command(hDlg, pPage, wParam);
    case WM_DRAWITEM: {
      const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (!pDis) return FALSE;
      // Only the hint icon and the stop icon are owner-drawn here; any other control is left to
      // default drawing.
      if (pDis->CtlID == IDC_HINT_ICON) {
        Hint_DrawHintIcon(hDlg, pDis);
        return TRUE;
      }
      if (pDis->CtlID == UINT(kStopIcon)) {
        Hint_DrawStopIcons(hDlg, kStopIcon, pDis, g_StopIconTable);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
