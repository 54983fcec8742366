// The Initialize page that a hosting core driver adds by name: attestation,
// department management with its access number and e-mail notification, the
// three dialogs that set them up, and Default. The printer interface's own
// sheets do not show it.
#include <cstring>
#include <string>

#include <win/commctrl.h>
#include <win/windows.h>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dialogs/identity.h"
#include "dproc.h"
#include "hints.h"
#include "preview.h"
#include "sheet/ansi_text.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Runs the Initialize page through Page_RunSkeleton with kInitializeHandlers. InitDialog shows the
// attestation and e-mail controls by what the model supports and hides the department controls.
// SetActive shows the record's three switches and its access number, and LeaveCheck checks the
// access number before reading the switches back. Each switch goes through Page_RunCheckBoxChange
// and ends in Refresh, which enables each settings button and the access number from its switch
// and then applies the rights check. The settings buttons open sub-dialogs, and only their OK
// marks the page changed.
constexpr int kTemplate = PAGE_TEMPLATE_INITIALIZE;
// Control ids on the page template: each switch check box is paired with its settings button, and
// kAccessNumber is the edit that holds szDepartmentCode.
constexpr int kUserAuth = 1866, kUserAuthSetting = 1867, kAccountTrack = 1229, kAccountTrackSetting = 1220;
constexpr int kAccessNumber = 1875, kEmailNotify = 1218, kEmailSetting = 1233, kDriverVersion = 1865;
// Used twice: as the edit's input limit in InitDialog and as the exact length ReadAccessNumber
// requires when the page is left.
constexpr int kAccessDigits = 4;

// Tooltip window from Page_InitTextsAndTips, shared by the constraint run, the switch change
// protocol and the settings icon panel.
HWND g_hInitTooltip;

// May be null; InitDialog tests it before reading the model's flags.
const DeviceModel *Model() { return g_pDeviceModel; }

constexpr int kDisableList[] = {1235, 1123, 1130, 1201, 1132, 1133, 1134, 1866, 1867,
                                1229, 1220, 1875, 1218, 1233, 1865, 1032};

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help value, closed by a zero pair; kNone gives a control no value.
const DWORD kHelpMap[] = {1199, kNone, 1235, kNone, 1123, kNone, 1131, 9570,  1132, 9570,  1133, 9580,  1134, 9590,
                          1069, kNone, 1866, 13010, 1867, 13020, 1229, 13030, 1220, 13040, 1868, 13050, 1875, 13050,
                          1869, 13050, 1218, 13060, 1233, 13070, 1135, kNone, 1865, 13080, 1074, kNone, 1015, kNone,
                          1016, kNone, 1201, 9520,  1130, 11000, 1032, 9510,  0,    0};

// Does nothing when the user may change document settings; otherwise it disables every listed
// control, so callers run it after any enabling to have the last word.
void DisableWithoutRights(HWND hPage, PageContext *pPage) {
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

// The page's refresh: each settings button and the access number follow
// their switch.
void Refresh(HWND hPage, PageContext *pPage) {
  // Without a record the buttons keep their state, but the web button and the rights check still
  // apply.
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    Ui_EnableIfVisible(GetDlgItem(hPage, kUserAuthSetting), pRec->bRecipientAuth);
    Ui_EnableIfVisible(GetDlgItem(hPage, kAccountTrackSetting), pRec->bDepartmentAuth);
    Ui_EnableIfVisible(GetDlgItem(hPage, kAccessNumber), pRec->bDepartmentAuth);
    Ui_EnableIfVisible(GetDlgItem(hPage, kEmailSetting), pRec->bEmailNotify);
  }
  Page_EnableWebButton(hPage, pPage);
  DisableWithoutRights(hPage, pPage);
}

// The access number of the edit into the record. While the user types any
// text is kept; when the page is left an empty number passes, any other
// must be four digits from 0002 to 9999, else a warning is shown and the
// reader fails.
BOOL ReadAccessNumber(HWND hPage, OEMDEV *pRec, BOOL bLeaving) {
  // The edit is copied into the record first, so an invalid number still stays in szDepartmentCode
  // when the reader fails.
  Page_ReadAnsiField(hPage, kAccessNumber, pRec->szDepartmentCode, int(sizeof pRec->szDepartmentCode));
  const char *psz = pRec->szDepartmentCode;
  // Empty text is accepted both while typing and on leaving, so the code can be cleared.
  if (!psz[0] || !bLeaving) return TRUE;
  // strnlen stops at the member's size; any length but four fails, for example "123".
  BOOL bValid = strnlen(psz, sizeof pRec->szDepartmentCode) == kAccessDigits;
  int nValue = 0;
  // Builds the value digit by digit and stops at the first non-digit: "12a4" fails, while "0042"
  // gives 42.
  for (int i = 0; bValid && i < kAccessDigits; ++i) {
    if (psz[i] < '0' || psz[i] > '9') bValid = FALSE;
    else nValue = nValue * 10 + (psz[i] - '0');
  }
  // Of the four-digit values only 0000 and 0001 fail this range; "0002" and "9999" pass.
  if (bValid && nValue >= 2 && nValue <= 9999) return TRUE;
  // The warning is message 2, two line breaks, then message 246, with message 1 as its caption.
  WCHAR szCaption[UI_MESSAGE_CCH], szText[3 * UI_MESSAGE_CCH], szAdvice[UI_MESSAGE_CCH];
  Ui_GetMessageStr(1, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(2, szText, UI_MESSAGE_CCH);
  Ui_GetMessageStr(246, szAdvice, UI_MESSAGE_CCH);
  const size_t cch = std::char_traits<char16_t>::length(szText);
  szText[cch] = u'\n';
  szText[cch + 1] = u'\n';
  memcpy(szText + cch + 2, szAdvice, sizeof szAdvice);
  MessageBoxW(hPage, szText, szCaption, MB_ICONWARNING);
  return FALSE;
}

void ShowMembers(HWND hPage, const OEMDEV *pRec) {
  Page_ShowAnsiField(hPage, kAccessNumber, pRec->szDepartmentCode, int(sizeof pRec->szDepartmentCode));
  Page_CheckItem(hPage, kUserAuth, pRec->bRecipientAuth);
  Page_CheckItem(hPage, kAccountTrack, pRec->bDepartmentAuth);
  Page_CheckItem(hPage, kEmailNotify, pRec->bEmailNotify);
}

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  g_hInitTooltip = Page_InitTextsAndTips(hPage, pPage, g_DispStr_Property_13, kTemplate);
  // Caps user input at kAccessDigits characters.
  SendDlgItemMessageW(hPage, kAccessNumber, EM_LIMITTEXT, kAccessDigits, 0);
  const DeviceModel *m = Model();
  // Without a model both the attestation and the e-mail controls are hidden.
  const BOOL bUserAuth = m && m->UserAuthentication, bEmail = m && m->EmailNotify;
  for (int nId : {kUserAuth, kUserAuthSetting}) Ui_ShowControl(hPage, nId, bUserAuth);
  // The department switch, its settings button, the access number and two more controls are hidden
  // whatever the model supports.
  for (int nId : {kAccountTrack, kAccountTrackSetting, 1868, kAccessNumber, 1869}) Ui_ShowControl(hPage, nId, FALSE);
  for (int nId : {kEmailNotify, kEmailSetting}) Ui_ShowControl(hPage, nId, bEmail);
  DisableWithoutRights(hPage, pPage);
  // Refresh runs the rights check again after its own enabling.
  Refresh(hPage, pPage);
  return 0;
}

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  Page_FocusSheetTabs(hPage);
  // The constraints run with no triggering control on every activation, before the record is
  // shown.
  g_PageHooks.pfnDoConstraints(0, hPage, g_hInitTooltip, 0, -1, 0);
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  // The controls are set from the record on every activation.
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowMembers(hPage, pRec);
  Refresh(hPage, pPage);
  return 0;
}

// Returns 1 to keep the page, with focus on the access number, and 0 to let it go; without a
// record nothing is read.
int LeaveCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  if (!ReadAccessNumber(hPage, pRec, TRUE)) {
    Ui_FocusControl(hPage, kAccessNumber);
    return 1;
  }
  // The switches are read only after the access number passes, so a failed check leaves all three
  // record flags untouched.
  pRec->bRecipientAuth = Page_IsChecked(hPage, kUserAuth) ? 1 : 0;
  pRec->bDepartmentAuth = Page_IsChecked(hPage, kAccountTrack) ? 1 : 0;
  pRec->bEmailNotify = Page_IsChecked(hPage, kEmailNotify) ? 1 : 0;
  return 0;
}

// ---- the three switches through the change protocol

void RefreshAfterSwitch(const PageChange *pChange) { Refresh(pChange->hPage, pChange->pPage); }

// nId and pMember pair a check box with its record byte; the refresh callback then re-enables the
// matching settings button. Returning 1 marks the command as handled.
INT_PTR OnSwitch(HWND hPage, PageContext *pPage, int nId, uint8_t *pMember) {
  Page_RunCheckBoxChange(hPage, pPage, g_hInitTooltip, kTemplate, nId, pMember, RefreshAfterSwitch);
  return 1;
}

INT_PTR OnDialog(HWND hPage, PageContext *pPage, int nTemplate, DLGPROC pfn) {
  // Any result other than IDOK leaves the page unmarked.
  if (Page_RunSubDialog(hPage, pPage, nTemplate, pfn) == IDOK) Page_NotifyChanged(hPage, pPage, TRUE);
  return 1;
}

INT_PTR OnAccessNumberChange(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  char szOld[sizeof pRec->szDepartmentCode];
  // The old code is saved so that only a real byte change marks the page changed; showing the same
  // number again does not.
  memcpy(szOld, pRec->szDepartmentCode, sizeof szOld);
  // With bLeaving FALSE, partial input such as "12" is stored without a warning.
  ReadAccessNumber(hPage, pRec, FALSE);
  if (memcmp(szOld, pRec->szDepartmentCode, sizeof szOld) != 0) Page_NotifyChanged(hPage, pPage, TRUE);
  return 1;
}

// Default takes the four members of the default settings; the constraint
// engine is not asked, and a changed access number reports itself through
// its edit's change notification.
INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  // Page_BeginDefault supplies the record and the defaults; when it fails, nothing is touched.
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  memcpy(pRec->szDepartmentCode, pDef->szDepartmentCode, sizeof pRec->szDepartmentCode);
  pRec->bRecipientAuth = pDef->bRecipientAuth;
  pRec->bDepartmentAuth = pDef->bDepartmentAuth;
  pRec->bEmailNotify = pDef->bEmailNotify;
  ShowMembers(hPage, pRec);
  Refresh(hPage, pPage);
  // Repaints the whole page so owner-drawn parts such as the preview redraw.
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  // Button clicks arrive with notification code 0, so wParam equals the control id; the edit is
  // matched with EN_CHANGE in the high word.
  switch (wParam) {
    case kUserAuth: return OnSwitch(hPage, pPage, kUserAuth, &pRec->bRecipientAuth);
    case kAccountTrack: return OnSwitch(hPage, pPage, kAccountTrack, &pRec->bDepartmentAuth);
    case kEmailNotify: return OnSwitch(hPage, pPage, kEmailNotify, &pRec->bEmailNotify);
    case kUserAuthSetting:
      return OnDialog(hPage, pPage, IDENTITY_TEMPLATE_ATTESTATION, Dlg_UserAuthenticationSettingProc);
    case kAccountTrackSetting:
      return OnDialog(hPage, pPage, IDENTITY_TEMPLATE_DEPARTMENT, Dlg_AccountTrackSettingProc);
    case kEmailSetting: return OnDialog(hPage, pPage, IDENTITY_TEMPLATE_EMAIL, Dlg_EmailAddressSettingProc);
    case MAKEWPARAM(kAccessNumber, EN_CHANGE): return OnAccessNumberChange(hPage, pPage);
    // Handled with no action.
    case kDriverVersion: return 1;
    case 1032: return OnDefault(hPage, pPage);
    default: return 0;
  }
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hInitTooltip);
      return 1;
    case 1235:
      // The preview gets an extra flag while a sub-dialog is open.
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    default:
      return 0;
  }
}

// Handler table for Page_RunSkeleton; the null slots have no handler on this page.
const PageHandlers kInitializeHandlers = {kTemplate, 6,       13000,      kHelpMap, InitDialog, Command, DrawItem,
                                          nullptr,   nullptr, LeaveCheck, SetActive, nullptr,   nullptr, nullptr};

}  // namespace

// Ui_EnsureUiLoaded runs before each message is passed to the skeleton.
INT_PTR Prc_DocInitializeProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kInitializeHandlers, hPage, uMsg, wParam, lParam);
}
