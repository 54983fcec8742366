// The colour detail dialogs of the Quality page: ICM Setting (method and
// intent of image colour management) and Color Adjustment (brightness and
// contrast in steps of 5, with a density the dialog keeps but never shows).
#include <cstring>
#include <initializer_list>

#include <win/commctrl.h>
#include <win/compstui.h>
#include <win/windows.h>
#include <win/winhelp.h>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dialogs/quality_dialogs.h"
#include "dproc.h"
#include "hints.h"
#include "number_text.h"
#include "queries.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Returns the page context that IcmInit or AdjustInit stored in DWLP_USER. Both command handlers
// read it back here, so they depend on the init handler having run first.
PageContext *StoredContext(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

// The sheet counts as a hosting core driver's when Ui_ResolvePageContext yields either form. This
// decides whether ICM OK writes the plugin item selections, and whether the Color Adjustment
// contrast row stays visible.
BOOL IsPluginHost(const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  return forms.pPrimary || forms.pSecondary;
}

// The constraint engine can answer with a refusal or with a conflict. Either one means the caller
// must roll the member back to its previous value.
BOOL Refused(int nResult) { return nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT; }

// The working record into the sheet's cancel backup, and back.
void KeepBackup(const PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // Nothing happens unless both pointers are non-null. The whole OEMDEV is copied, so Cancel
  // undoes changes to every member, not only the ones this dialog shows.
  if (OEMDEV *pBackup = Ui_GetCancelBackup(pPage); pRec && pBackup) memcpy(pBackup, pRec, sizeof(OEMDEV));
}
void RestoreBackup(const PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (const OEMDEV *pBackup = Ui_GetCancelBackup(pPage); pRec && pBackup) memcpy(pRec, pBackup, sizeof(OEMDEV));
}

// WM_HELP uses the item window from HELPINFO, and WM_CONTEXTMENU uses the window in wParam. The
// map is a list of control-id and help-context pairs that ends with 0, 0. A WM_HELP with a null
// lParam shows nothing, but the message is still reported as handled.
BOOL ShowHelpMap(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD *pMap) {
  if (uMsg == WM_HELP && lParam)
    Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                reinterpret_cast<ULONG_PTR>(pMap));
  else if (uMsg == WM_CONTEXTMENU)
    Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pMap));
  (void)hDlg;
  return TRUE;
}

constexpr DWORD kNone = DWORD(-1);

// ---- ICM Setting

HWND g_hIcmTooltip;

// The radios pair with the stored values by position: 1355 stores 2, 1356 stores 3 and 1357 stores
// 4.
constexpr int kMethodRadios[] = {1355, 1356, 1357};
constexpr uint8_t kMethodValues[] = {2, 3, 4};
// The intent values do not follow radio order: 1358 stores 2, 1359 stores 1, 1360 stores 3 and
// 1361 stores 4.
constexpr int kIntentRadios[] = {1358, 1359, 1360, 1361};
constexpr uint8_t kIntentValues[] = {2, 1, 3, 4};
// These controls are disabled when the user may not change document settings. The list includes
// 1032, the button that reloads the defaults in IcmCommand.
constexpr int kIcmLockList[] = {1381, 1355, 1356, 1357, 1382, 1358, 1359, 1360, 1361, 1032};
const DWORD kIcmHelpMap[] = {9,    6520, 1464, 6525, 1381, 6525, 1355, 6530, 1356, 6535, 1357, 6540, 1382, 6545,
                             1358, 6550, 1359, 6555, 1360, 6560, 1361, 6565, 1032, 9510, 1069, kNone, 0, 0};

// Checks the radio of the value (a method of 1 shows as the host's); any
// other value leaves the radios as they are.
template <size_t N>
void ShowRadios(HWND hDlg, const int (&radios)[N], const uint8_t (&values)[N], int nValue) {
  // If no entry matches, for example a stored intent of 0, the function returns before any radio
  // changes.
  int nChecked = -1;
  for (size_t i = 0; i < N; ++i)
    if (values[i] == nValue) nChecked = radios[i];
  if (nChecked < 0) return;
  for (int nId : radios) CheckDlgButton(hDlg, nId, nId == nChecked ? BST_CHECKED : BST_UNCHECKED);
}
template <size_t N>
void ReadRadios(HWND hDlg, const int (&radios)[N], const uint8_t (&values)[N], uint8_t *pMember) {
  // The first checked radio in table order sets the member. With no radio checked, the member
  // keeps the value the caller put there.
  for (size_t i = 0; i < N; ++i)
    if (IsDlgButtonChecked(hDlg, radios[i]) == BST_CHECKED) {
      *pMember = values[i];
      return;
    }
}

void ShowIcm(HWND hDlg, const OEMDEV *pRec) {
  // A stored method of 1 is passed as 2, so it checks 1355; a stored 3 checks 1356.
  ShowRadios(hDlg, kMethodRadios, kMethodValues, pRec->ColorICM.nMethod == 1 ? 2 : pRec->ColorICM.nMethod);
  ShowRadios(hDlg, kIntentRadios, kIntentValues, pRec->ColorICM.nIntent);
}
void ReadIcm(HWND hDlg, OEMDEV *pRec) {
  // The locals start from the stored values so that an unchecked group leaves its member
  // unchanged. A stored method of 1 read back with 1355 checked becomes 2.
  uint8_t nMethod = pRec->ColorICM.nMethod, nIntent = pRec->ColorICM.nIntent;
  ReadRadios(hDlg, kMethodRadios, kMethodValues, &nMethod);
  ReadRadios(hDlg, kIntentRadios, kIntentValues, &nIntent);
  pRec->ColorICM.nMethod = nMethod;
  pRec->ColorICM.nIntent = nIntent;
}

// Windows NT 6.0 and later handle ICM in the printer only through the host.
BOOL IsNt6OrLater() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  // A failing GetVersionExW counts as a version earlier than 6.0, which leaves all three method
  // radios enabled.
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6;
}

INT_PTR IcmInit(HWND hDlg, PageContext *pPage) {
  // The context is stored first so that StoredContext works for every later message.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_ICM);
  Hint_RecreateStopIconTooltips(hDlg);
  // The tooltip is kept in a global because IcmCommand passes it to each later constraint check.
  g_hIcmTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  // This first constraint pass uses control 0 and the tooltip created just above, so the tooltip
  // must exist before this call.
  DoConstraints(0, hDlg, g_hIcmTooltip, 0, -1, 0);
  DispHintControl(hDlg, pPage, DLG_TEMPLATE_ICM_SETTING);
  // The backup is taken before anything can change the record, so Cancel returns the record to its
  // state when the dialog opened.
  KeepBackup(pPage);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowIcm(hDlg, pRec);
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : kIcmLockList) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
  // On NT 6.0 or later, the radios for methods 3 and 4 are disabled whatever the user's rights
  // are.
  if (IsNt6OrLater())
    for (int nId : {1356, 1357}) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
  return TRUE;
}

INT_PTR IcmCommand(HWND hDlg, WPARAM wParam) {
  PageContext *pPage = StoredContext(hDlg);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The switch is on the whole wParam, so a case matches only when the notification code in the
  // high word is 0 (BN_CLICKED).
  const int nId = int(wParam);
  switch (wParam) {
    case 1355: case 1356: case 1357: case 1358: case 1359: case 1360: case 1361: {
      if (!pRec) return TRUE;
      const ColorICMInfo old = pRec->ColorICM;
      ReadIcm(hDlg, pRec);
      // On refusal the copy of method and intent saved just before is restored. The ShowIcm that
      // follows then re-checks the old radios.
      if (Refused(g_PageHooks.pfnDoConstraints(0, hDlg, g_hIcmTooltip, WORD(nId), -1, 0))) pRec->ColorICM = old;
      DispHintControl(hDlg, pPage, DLG_TEMPLATE_ICM_SETTING);
      ShowIcm(hDlg, pRec);
      return TRUE;
    }
    case 1032: {
      Ui_FocusControl(hDlg, 1032);
      // The focus moves to the button first. If no default record loads, the dialog stays as it
      // was; otherwise only ColorICM is taken from the defaults.
      const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
      if (!pRec || !pDef) return TRUE;
      pRec->ColorICM = pDef->ColorICM;
      DoConstraints(0, hDlg, g_hIcmTooltip, 0, -1, 0);
      DispHintControl(hDlg, pPage, DLG_TEMPLATE_ICM_SETTING);
      ShowIcm(hDlg, pRec);
      return TRUE;
    }
    case IDOK:
      if (pRec) {
        // The radios are read again on OK. A hosting sheet then gets each value minus one as its
        // item selection: method 2 becomes selection 1, and intent 1 becomes selection 0.
        ReadIcm(hDlg, pRec);
        if (IsPluginHost(pPage)) {
          Ui_PluginSetItemSel(pPage, DMPUB_ICMMETHOD, LONG(pRec->ColorICM.nMethod) - 1);
          Ui_PluginSetItemSel(pPage, DMPUB_ICMINTENT, LONG(pRec->ColorICM.nIntent) - 1);
        }
      }
      // The dialog ends with 1 even when there is no record to write.
      EndDialog(hDlg, 1);
      return TRUE;
    case IDCANCEL:
      // The backup is restored before the dialog ends with 2, so the caller sees the record as it
      // was at init.
      RestoreBackup(pPage);
      EndDialog(hDlg, 2);
      return TRUE;
    case 9:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, 6520);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Color Adjustment

// One row of the dialog: its controls and member.
struct AdjustRow {
  // Each row holds eight control ids, the byte offset of its int8_t member in OEMDEV, and its
  // step. The slider counts in steps, while the edit and the spin count in member units.
  int nLabel, nSlider, nMinLabel, nZeroLabel, nMaxLabel, nEdit, nSpin, nPercent;
  size_t offMember;
  int nStep;
};
// The row enum indexes kRows. The density row is always hidden, and the other rows are moved into
// its place at init.
enum { ROW_DENSITY, ROW_BRIGHTNESS, ROW_CONTRAST, ROW_COUNT };
constexpr AdjustRow kRows[ROW_COUNT] = {
    {2357, 2363, 2358, 2362, 2359, 2360, 2361, 2366, offsetof(OEMDEV, nMonoDensity), 1},
    {1452, 1733, 1456, 2364, 1457, 1453, 1454, 1455, offsetof(OEMDEV, nMonoBrightness), 5},
    {1458, 1734, 1462, 2365, 1463, 1459, 1460, 1461, offsetof(OEMDEV, nMonoContrast), 5},
};
// Pointers to the eight control members let one loop move, hide or disable a whole row.
constexpr int AdjustRow::*kRowControls[] = {&AdjustRow::nLabel,    &AdjustRow::nSlider, &AdjustRow::nMinLabel,
                                            &AdjustRow::nZeroLabel, &AdjustRow::nMaxLabel, &AdjustRow::nEdit,
                                            &AdjustRow::nSpin,      &AdjustRow::nPercent};
const DWORD kAdjustHelpMap[] = {
    9,    6150, 2357, 6201, 2363, 6201, 2358, 6201, 2362, 6201, 2359, 6201, 2360, 6201, 2361, 6201, 2366, kNone,
    1452, 6200, 1733, 6200, 1456, 6200, 2364, 6200, 1457, 6200, 1453, 6200, 1454, 6200, 1455, 6200,
    1458, 6210, 1734, 6210, 1462, 6210, 2365, 6210, 1463, 6210, 1459, 6210, 1460, 6210, 1461, 6210,
    1032, 9510, 1069, kNone, 0,   0};

// The row's range: density as the model gives it, brightness and contrast
// rounded toward zero to their step.
void RowRange(int nRow, int *pnMin, int *pnMax) {
  // Without a device model, every range is 0 to 0.
  const DeviceModel *pModel = g_pDeviceModel;
  int nMin = 0, nMax = 0;
  if (pModel) {
    if (nRow == ROW_DENSITY) nMin = pModel->DensityMin, nMax = pModel->DensityMax;
    if (nRow == ROW_BRIGHTNESS) nMin = pModel->BrightnessMin, nMax = pModel->BrightnessMax;
    if (nRow == ROW_CONTRAST) nMin = pModel->ContrastMin, nMax = pModel->ContrastMax;
  }
  const int nStep = kRows[nRow].nStep;
  *pnMin = nMin / nStep * nStep;
  *pnMax = nMax / nStep * nStep;
}

// The member is a single signed byte, so each value written through it must lie between -128 and
// 127.
int8_t *Member(OEMDEV *pRec, int nRow) { return reinterpret_cast<int8_t *>(reinterpret_cast<BYTE *>(pRec) + kRows[nRow].offMember); }

// The edit's text as a number: an optional minus sign and at least one
// digit; FALSE for anything else.
BOOL ReadEditNumber(HWND hDlg, int nEdit, int *pnValue) {
  // The text is limited to 64 characters, and the buffer stays null-terminated.
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, nEdit, szText, 65);
  const WCHAR *p = szText;
  const BOOL bNegative = *p == u'-';
  if (bNegative) ++p;
  // Empty text, a lone "-", a "+" sign or a leading space all fail here.
  if (*p < u'0' || *p > u'9') return FALSE;
  long long n = 0;
  // Once n reaches 100000000, further digits no longer grow it, so long input cannot overflow and
  // still fails the later range check.
  for (; *p >= u'0' && *p <= u'9'; ++p) n = n < 100000000 ? n * 10 + (*p - u'0') : n;
  if (*p) return FALSE;
  *pnValue = int(bNegative ? -n : n);
  return TRUE;
}
BOOL ReadRowValue(HWND hDlg, int nRow, int *pnValue) {
  int nMin = 0, nMax = 0;
  RowRange(nRow, &nMin, &nMax);
  // The text must parse and lie in the rounded range. With a range of -50 to 45, "47" is rejected.
  return ReadEditNumber(hDlg, kRows[nRow].nEdit, pnValue) && *pnValue >= nMin && *pnValue <= nMax;
}

// The edit's value into the member (rounded toward zero to the step) and
// the slider.
void TakeEdit(HWND hDlg, int nRow) {
  // This runs for every edit change. Text that fails ReadRowValue, such as a lone "-" while
  // typing, leaves both the member and the slider as they were.
  OEMDEV *pRec = Ui_GetOemDev(StoredContext(hDlg));
  const AdjustRow &row = kRows[nRow];
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, row.nEdit, szText, 65);
  Ui_FilterNumericEdit(hDlg, row.nEdit, szText, TRUE, FALSE);
  int nValue = 0;
  if (!pRec || !ReadRowValue(hDlg, nRow, &nValue)) return;
  *Member(pRec, nRow) = int8_t(nValue / row.nStep * row.nStep);
  SendDlgItemMessageW(hDlg, row.nSlider, TBM_SETPOS, TRUE, LPARAM(nValue / row.nStep));
}

void ShowAdjustValues(HWND hDlg, OEMDEV *pRec) {
  for (int nRow = 0; nRow < ROW_COUNT; ++nRow) {
    const int nValue = *Member(pRec, nRow);
    SendDlgItemMessageW(hDlg, kRows[nRow].nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
    // SetDlgItemInt raises EN_CHANGE on the edit, which reaches TakeEdit. That is how the members'
    // values also position the sliders.
    SetDlgItemInt(hDlg, kRows[nRow].nEdit, UINT(nValue), TRUE);
  }
}

void ApplyAdjustRights(HWND hDlg, const PageContext *pPage) {
  // The density row's percent label is always hidden. When the user lacks rights, all eight
  // controls of every row are disabled, hidden ones included.
  Ui_ShowControl(hDlg, kRows[ROW_DENSITY].nPercent, FALSE);
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (const AdjustRow &row : kRows)
    for (auto pControl : kRowControls) EnableWindow(GetDlgItem(hDlg, row.*pControl), FALSE);
}

// A control's rectangle in the dialog's client coordinates.
RECT ClientRectOf(HWND hDlg, int nId) {
  // A missing control gives an all-zero rectangle.
  RECT rc = {};
  if (HWND h = GetDlgItem(hDlg, nId)) {
    GetWindowRect(h, &rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT *>(&rc), 2);
  }
  return rc;
}
void MoveTo(HWND hDlg, int nId, int x, int y) {
  if (HWND h = GetDlgItem(hDlg, nId)) SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves the controls of one row onto the places of another's (the zero
// labels keep their own left).
void MoveRow(HWND hDlg, const AdjustRow &from, const AdjustRow &onto) {
  for (auto pControl : kRowControls) {
    // Both rectangles are read before this control moves. It takes the target's left and top,
    // except that zero labels take only the top.
    const RECT target = ClientRectOf(hDlg, onto.*pControl);
    const RECT own = ClientRectOf(hDlg, from.*pControl);
    MoveTo(hDlg, from.*pControl, pControl == &AdjustRow::nZeroLabel ? own.left : target.left, target.top);
  }
}

// The rows move up over the density row (and on a hosting core driver's
// sheet only brightness stays); the buttons follow and the dialog shrinks.
void RearrangeRows(HWND hDlg, BOOL bPlugin) {
  // The bottom is measured before anything moves, so after the moves the difference from the last
  // visible row's bottom is the height freed.
  const LONG nBottomBefore = ClientRectOf(hDlg, kRows[ROW_CONTRAST].nZeroLabel).bottom;
  // Contrast moves into brightness's place before brightness moves up, because MoveRow reads the
  // target's current position. In the other order, both rows would land on the density row.
  if (!bPlugin) MoveRow(hDlg, kRows[ROW_CONTRAST], kRows[ROW_BRIGHTNESS]);
  MoveRow(hDlg, kRows[ROW_BRIGHTNESS], kRows[ROW_DENSITY]);
  const int nLast = bPlugin ? ROW_BRIGHTNESS : ROW_CONTRAST;
  // If the bottom goes from 120 to 90, the buttons move up 30 and the window shrinks by 30. On a
  // hosting sheet, contrast stays put and brightness is the last row.
  const LONG nFreed = nBottomBefore - ClientRectOf(hDlg, kRows[nLast].nZeroLabel).bottom;
  // A zero or negative difference means nothing moved up, so the layout stays as it is.
  if (nFreed <= 0) return;
  for (int nId : {1069, IDOK, IDCANCEL, 1032, 9}) {
    const RECT rc = ClientRectOf(hDlg, nId);
    MoveTo(hDlg, nId, rc.left, rc.top - nFreed);
  }
  RECT rcWindow = {};
  GetWindowRect(hDlg, &rcWindow);
  SetWindowPos(hDlg, nullptr, 0, 0, rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top - nFreed,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void HideRow(HWND hDlg, const AdjustRow &row) {
  for (auto pControl : kRowControls) Ui_ShowControl(hDlg, row.*pControl, FALSE);
}

INT_PTR AdjustInit(HWND hDlg, PageContext *pPage) {
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  // The backup is taken before the defaults or any edit can touch the record.
  KeepBackup(pPage);
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_ColorAdjust_T1);
  DispHintControl(hDlg, pPage, DLG_TEMPLATE_COLOR_ADJUST);
  const BOOL bPlugin = IsPluginHost(pPage);
  // Rows are rearranged while all of them are still visible. Hiding happens afterwards.
  RearrangeRows(hDlg, bPlugin);
  HideRow(hDlg, kRows[ROW_DENSITY]);
  if (bPlugin) HideRow(hDlg, kRows[ROW_CONTRAST]);
  for (int nRow = 0; nRow < ROW_COUNT; ++nRow) {
    const AdjustRow &row = kRows[nRow];
    int nMin = 0, nMax = 0;
    RowRange(nRow, &nMin, &nMax);
    // The edit accepts no more characters than Ui_MaxDigitCount gives for the range.
    SendDlgItemMessageW(hDlg, row.nEdit, EM_LIMITTEXT, WPARAM(Ui_MaxDigitCount(nMin, nMax)), 0);
    SendDlgItemMessageW(hDlg, row.nSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, row.nEdit)), 0);
    SendDlgItemMessageW(hDlg, row.nSpin, UDM_SETRANGE32, WPARAM(nMin), LPARAM(nMax));
    UDACCEL accel = {0, UINT(row.nStep)};
    // A single spin step moves the value by the row's step.
    SendDlgItemMessageW(hDlg, row.nSpin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    // The slider counts in steps: a range of -50 to 45 with step 5 gives slider positions -10 to
    // 9.
    SendDlgItemMessageW(hDlg, row.nSlider, TBM_SETRANGEMIN, FALSE, LPARAM(nMin / row.nStep));
    SendDlgItemMessageW(hDlg, row.nSlider, TBM_SETRANGEMAX, FALSE, LPARAM(nMax / row.nStep));
    SendDlgItemMessageW(hDlg, row.nSlider, TBM_SETTICFREQ, 1, 0);
    SendDlgItemMessageW(hDlg, row.nSlider, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageW(hDlg, row.nSlider, TBM_SETLINESIZE, 0, 1);
    WCHAR szLabel[16] = {};
    wsprintfW(szLabel, u"%d", nMin);
    SetDlgItemTextW(hDlg, row.nMinLabel, szLabel);
    // The maximum label always carries a '+', so a maximum of 0 shows as "+0".
    wsprintfW(szLabel, u"+%d", nMax);
    SetDlgItemTextW(hDlg, row.nMaxLabel, szLabel);
  }
  // Values are shown only after every range is set, so the spin and slider positions fall inside
  // their ranges.
  if (OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowAdjustValues(hDlg, pRec);
  DoConstraints(0, hDlg, nullptr, 0, -1, 0);
  // Rights are applied last, after the constraint pass has had its say on the controls.
  ApplyAdjustRights(hDlg, pPage);
  return TRUE;
}

INT_PTR AdjustCommand(HWND hDlg, WPARAM wParam) {
  PageContext *pPage = StoredContext(hDlg);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  for (int nRow = 0; nRow < ROW_COUNT; ++nRow)
    if (wParam == MAKEWPARAM(kRows[nRow].nEdit, EN_CHANGE)) {
      TakeEdit(hDlg, nRow);
      return TRUE;
    }
  switch (wParam) {
    case IDOK: {
      const BOOL bPlugin = IsPluginHost(pPage);
      // Brightness is checked before contrast, and contrast is skipped on a hosting sheet where it
      // is hidden. The first invalid row warns with its rounded range, takes the focus and keeps
      // the dialog open.
      for (int nRow : {ROW_BRIGHTNESS, ROW_CONTRAST}) {
        if (nRow == ROW_CONTRAST && bPlugin) continue;
        int nValue = 0;
        if (ReadRowValue(hDlg, nRow, &nValue)) continue;
        int nMin = 0, nMax = 0;
        RowRange(nRow, &nMin, &nMax);
        Ui_MessageBoxStr(hDlg, 1, 2, nRow == ROW_BRIGHTNESS ? 80 : 81, MB_ICONWARNING, nMin, nMax);
        Ui_FocusControl(hDlg, kRows[nRow].nEdit);
        return TRUE;
      }
      // The members were already written on each edit change, so OK only ends the dialog.
      EndDialog(hDlg, 1);
      return TRUE;
    }
    case IDCANCEL:
      RestoreBackup(pPage);
      EndDialog(hDlg, 2);
      return TRUE;
    case 1032: {
      Ui_FocusControl(hDlg, 1032);
      const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
      if (!pRec || !pDef) return TRUE;
      // All three members are compared first, so that constraints and hints run again only when a
      // default actually differs.
      const BOOL bChanged = pRec->nMonoDensity != pDef->nMonoDensity ||
                            pRec->nMonoBrightness != pDef->nMonoBrightness ||
                            pRec->nMonoContrast != pDef->nMonoContrast;
      pRec->nMonoDensity = pDef->nMonoDensity;
      pRec->nMonoBrightness = pDef->nMonoBrightness;
      pRec->nMonoContrast = pDef->nMonoContrast;
      ShowAdjustValues(hDlg, pRec);
      if (bChanged) {
        DoConstraints(0, hDlg, nullptr, 0, -1, 0);
        DispHintControl(hDlg, pPage, DLG_TEMPLATE_COLOR_ADJUST);
      }
      // Rights are applied again after the constraint pass, as at init.
      ApplyAdjustRights(hDlg, pPage);
      return TRUE;
    }
    case 9:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, 6150);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR AdjustScroll(HWND hDlg, HWND hSlider) {
  for (int nRow = 0; nRow < ROW_COUNT; ++nRow) {
    const AdjustRow &row = kRows[nRow];
    // The slider is matched by its window handle; scrolls from any other window fall through to
    // FALSE.
    if (hSlider != GetDlgItem(hDlg, row.nSlider)) continue;
    const LRESULT nPos = SendMessageW(hSlider, TBM_GETPOS, 0, 0);
    // The spin receives the position times the step, so slider 3 with step 5 gives 15. TakeEdit
    // then takes the row's edit into the member and the slider.
    SendDlgItemMessageW(hDlg, row.nSpin, UDM_SETPOS32, 0, LPARAM(nPos * row.nStep));
    TakeEdit(hDlg, nRow);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK Dlg_IcmSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // When the device hook handles a message, its result stands and this dialog's own handling is
  // skipped.
  if (Page_RunDeviceHook(DLG_TEMPLATE_ICM_SETTING, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  switch (uMsg) {
    case WM_INITDIALOG:
      return IcmInit(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_COMMAND:
      return IcmCommand(hDlg, wParam);
    case WM_DRAWITEM:
      // Only the owner-drawn control 1464 is drawn here; other controls are left to the system.
      if (wParam != 1464) return FALSE;
      ReqDrawStopInfoIconExp(hDlg, 1464, reinterpret_cast<DRAWITEMSTRUCT *>(lParam));
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return ShowHelpMap(hDlg, uMsg, wParam, lParam, kIcmHelpMap);
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Dlg_ColorAdjustProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // The hook runs first here as well, for the Color Adjustment template.
  if (Page_RunDeviceHook(DLG_TEMPLATE_COLOR_ADJUST, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  switch (uMsg) {
    case WM_INITDIALOG:
      return AdjustInit(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_COMMAND:
      return AdjustCommand(hDlg, wParam);
    case WM_HSCROLL:
      // For WM_HSCROLL, lParam carries the slider's window handle.
      return AdjustScroll(hDlg, reinterpret_cast<HWND>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
      return ShowHelpMap(hDlg, uMsg, wParam, lParam, kAdjustHelpMap);
    default:
      return FALSE;
  }
}
