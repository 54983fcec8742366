// The Configure page of the printer sheet and its variants: the installed
// options as a list with a value selector, their acquisition from the
// printer (network or USB), the input trays' media, the encryption key, the
// utility connection and the printer's web page.
#include "pages/configure.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/wcrt.h>

#include "auth/dwsa_session.h"
#include "constraints/engine.h"
#include "crypt_text.h"
#include "dialog_helpers.h"
#include "dialogs/tray_media.h"
#include "dproc.h"
#include "edit_rules.h"
#include "hints.h"
#include "host_and_port.h"
#include "preview.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

constexpr int kTemplate = PAGE_TEMPLATE_CONFIGURE;
constexpr int kList = CONFIGURE_LIST, kValues = CONFIGURE_VALUES, kConnection = CONFIGURE_CONNECTION;
constexpr int kRefresh = 1062, kAcquisitionButton = 1858, kConsumablesButton = 1101, kStartUp = 1842,
              kWebPage = 1103, kTrayList = TRAY_MEDIA_LIST, kMediaButton = 1847, kKeyCheck = CONFIGURE_KEY_CHECK,
              kKeyEdit = CONFIGURE_KEY_EDIT, kPicture = 1104;
constexpr int kAcquisitionDialog = 154, kConsumablesDialog = 152;
constexpr int kQuestionCaption = 8, kWarningCaption = 7;
constexpr int kAskAcquire = 155, kAskOtherMachine = 438, kNt4PluginNotice = 255;
constexpr int kKeyChars = CONFIGURE_KEY_CHARS;
constexpr int kKeyCipherSize = 73;

constexpr DWORD kNone = DWORD(-1);
const DWORD kHelpMap[] = {1329, 7010, 1078, 7010, 1081, 7020, 1062, 7030, 1858, 7040, 1101, 7050, 1840, 7060,
                          1841, 7060, 1842, 7070, 1103, 7080, 1844, 7090, 1847, 7090, 2187, 7100, 2188, 7100,
                          1104, 11100, 1015, kNone, 1016, kNone, 0, 0};

// Disabled without the right to change the printer's settings.
constexpr int kDisableList[] = {kValues, kRefresh, kMediaButton, kAcquisitionButton, kConnection, kStartUp,
                                kKeyCheck, kKeyEdit};

// Process-wide values of the page.
HWND g_hConfigureTooltip;
LRESULT g_nRememberedValue = -1;   // the value selector's selection
BOOL g_bInterSVAtActivation;       // "DevUserAuthentication" was "DevUserAuthentic_InterSV"
WNDPROC g_pfnTrayListProc;         // list 1844's procedure before it was subclassed
int g_nTrayColumns;                // the columns of list 1844 that carry text
int g_nListTabStop;                // the device-option list's tab stop, in dialog units

const DeviceModel *Model() { return g_pDeviceModel; }
BOOL KeyFeature() { return Model() && Model()->EncryptionKey; }
BOOL InterimFeature() { return Model() && Model()->InterimAuthenticSetting; }

template <typename T>
T Slot(int n) {
  return reinterpret_cast<T>(Ui_DeviceProcs().Slots[n]);
}

const DeviceOptionRow *OptionRow(int nRow) {
  const DeviceOptionRow *pTable = g_pDeviceOptionTable;
  if (!pTable || nRow < 0 || nRow >= DEVOPTION_MAX_OPTIONS) return nullptr;
  for (int i = 0; i <= nRow; ++i)
    if (!pTable[i].szKey[0]) return nullptr;
  return &pTable[nRow];
}
int ValueCount(const DeviceOptionRow *pRow) {
  int n = 0;
  if (pRow && pRow->pValues)
    while (pRow->pValues[n].szKey[0]) ++n;
  return n;
}
int FindOption(LPCSTR pszKey) {
  for (int i = 0; OptionRow(i); ++i)
    if (_stricmp(OptionRow(i)->szKey, pszKey) == 0) return i;
  return -1;
}
int FindValue(const DeviceOptionRow *pRow, LPCSTR pszKey, size_t cchCompare = 64) {
  for (int j = 0, n = ValueCount(pRow); j < n; ++j)
    if (_strnicmp(pRow->pValues[j].szKey, pszKey, cchCompare) == 0) return j;
  return -1;
}

// A text of outside bytes cut at its field's end.
std::string FieldText(const char *p, size_t cb) { return std::string(p, strnlen(p, cb)); }

// The row index of the list's selected line; -1 without one.
int SelectedRow(HWND hPage) {
  LRESULT data = 0;
  return Page_SelectedData(hPage, kList, &data) && data != LB_ERR ? int(data) : -1;
}

// The wait cursor around the device queries: the headless window system has
// no cursor shapes to show, so the brackets mark the places only.
void WaitCursor(BOOL) {}

int Constraints(HWND hPage, HWND hTooltip, WORD wControl, int nRow) {
  return g_PageHooks.pfnDoConstraints(0, hPage, hTooltip, wControl, nRow, 0);
}
void Hints(HWND hPage, PageContext *pPage) { g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate); }

// The plain stored key of the block (at most cbText - 1 bytes).
void DecipherStoredKey(PageContext *pPage, char *pszText, int cbText) {
  memset(pszText, 0, size_t(cbText));
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pOption) return;
  const int cbCipher = pOption->nEncryptionKeyLen;
  if (cbCipher <= 0 || cbCipher > kKeyCipherSize || cbCipher >= cbText) return;
  memcpy(pszText, pOption->byEncryptionKey, size_t(cbCipher));
  if (Crypt_DecryptText(Ui_GetPrinterHandle(pPage), reinterpret_cast<BYTE *>(pszText), cbCipher, cbText) <= 0)
    memset(pszText, 0, size_t(cbText));
  pszText[cbText - 1] = 0;
}

// A key text of at most 20 characters with its terminator.
void CopyKey(char (&szDest)[kKeyChars + 1], const char *pszSource) {
  memset(szDest, 0, sizeof szDest);
  Str_CopyAnsi(szDest, sizeof szDest, pszSource);
}

void SetEditAnsi(HWND hPage, int nId, const char *pszText) {
  WCHAR szWide[kKeyCipherSize + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, pszText, -1, szWide, kKeyCipherSize);
  SetDlgItemTextW(hPage, nId, szWide);
}

// ---- the lists

void DrawOptionLine(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  if (int(pDis->itemID) == -1) return;
  if (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT) {
    Ui_FillItemBackground(pDis, 0);
    const DeviceOptionRow *pRow = OptionRow(int(pDis->itemData));
    const DevOption *pOption = Ui_GetDevOption(Page_GetStoredContext(hPage));
    if (pRow && pOption) {
      const BOOL bSelected = (pDis->itemState & ODS_SELECTED) != 0;
      SetBkMode(pDis->hDC, TRANSPARENT);
      SetTextColor(pDis->hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      const RECT &rc = pDis->rcItem;
      TextOutW(pDis->hDC, rc.left + 2, rc.top + 1, pRow->szText, int(wcsnlen(pRow->szText, 48)));
      const int nValue = pOption->nOptionValue[pRow->nIndex];
      if (nValue >= 0 && nValue < ValueCount(pRow)) {
        const int x = rc.left + 2 + g_nListTabStop * LOWORD(GetDialogBaseUnits()) / 4;
        const WCHAR *pszValue = pRow->pValues[nValue].szText;
        TextOutW(pDis->hDC, x, rc.top + 1, pszValue, int(wcsnlen(pszValue, 48)));
      }
    }
  }
  Page_DrawItemFocus(hPage, pDis);
}

// The tab stop of the list: the widest listed name in dialog units, plus 10.
void SetListTabStop(HWND hPage) {
  HWND hList = GetDlgItem(hPage, kList);
  if (!hList) return;
  HDC hdc = GetDC(hList);
  HGDIOBJ hOld = hdc ? SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hList, WM_GETFONT, 0, 0))) : nullptr;
  int nWidest = 0;
  for (int i = 0; OptionRow(i); ++i) {
    const DeviceOptionRow *pRow = OptionRow(i);
    if (ValueCount(pRow) < 2 || !hdc) continue;
    SIZE size = {};
    if (GetTextExtentPoint32W(hdc, pRow->szText, int(wcsnlen(pRow->szText, 48)), &size) && size.cx > nWidest)
      nWidest = size.cx;
  }
  if (hdc) {
    if (hOld) SelectObject(hdc, hOld);
    ReleaseDC(hList, hdc);
  }
  int nBase = LOWORD(GetDialogBaseUnits());
  if (nBase < 2) nBase = 1;
  const int nTab = nWidest * 4 / nBase + 10;
  SendMessageW(hList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nTab));
  g_nListTabStop = nTab;
}

// Fills the list again and selects the line of the row (the first line when
// the row is not listed).
void RefillListKeeping(HWND hPage, PageContext *pPage, int nRow) {
  Page_FillDeviceOptionList(hPage, pPage);
  if (!Page_SelectData(hPage, kList, nRow) && Page_ListCount(hPage, kList) > 0) Page_ListSelect(hPage, kList, 0);
}

void FillConnections(HWND hPage, PageContext *pPage) {
  if (!GetDlgItem(hPage, kConnection)) return;
  Page_ItemMessage(hPage, kConnection, CB_RESETCONTENT);
  for (OptionValueRow *pRow = g_Opt_Travimeld; pRow->szKey[0]; ++pRow) {
    const LRESULT n = Page_ItemMessage(hPage, kConnection, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pRow->szText));
    Page_ItemMessage(hPage, kConnection, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pRow));
  }
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (pOption) Page_SelectRowValue(hPage, kConnection, pOption->byTravimeldTool);
}

void ShowKeyControls(HWND hPage, PageContext *pPage) {
  if (!KeyFeature()) return;
  const DevOption *pOption = Ui_GetDevOption(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pOption || !pArea) return;
  if (GetDlgItem(hPage, kKeyCheck)) Page_CheckItem(hPage, kKeyCheck, pOption->bEncryptionKey != 0);
  if (!GetDlgItem(hPage, kKeyEdit)) return;
  if (pArea->bEncryptionAcquired) {
    const int nSource = pArea->nEncryptionKeySource;
    const std::string device = FieldText(pArea->szDeviceEncryptionKey, sizeof pArea->szDeviceEncryptionKey);
    if (nSource == 1 && device.empty()) SetDlgItemTextW(hPage, kKeyEdit, u"");
    else if (nSource == 1 || nSource == 2) SetEditAnsi(hPage, kKeyEdit, device.c_str());
    return;
  }
  char szKey[kKeyCipherSize + 1] = {};
  DecipherStoredKey(pPage, szKey, sizeof szKey);
  szKey[kKeyChars] = 0;
  SetEditAnsi(hPage, kKeyEdit, szKey);
}

// List 1844 from the block's tray entries, where the template has it.
void FillTrayList(HWND hPage, PageContext *pPage) {
  if (GetDlgItem(hPage, kTrayList)) g_nTrayColumns = Dlg_FillTrayMediaList(hPage, pPage);
}

// ---- the tray list's repaint

LRESULT CALLBACK TrayListProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_PAINT) {
    RECT rcUpdate = {};
    if (GetUpdateRect(hList, &rcUpdate, FALSE)) {
      ValidateRect(hList, nullptr);
      RECT rcClient = {};
      GetClientRect(hList, &rcClient);
      rcUpdate.left = rcClient.left;
      rcUpdate.right = rcClient.right;
      InvalidateRect(hList, &rcUpdate, FALSE);
    }
  }
  return g_pfnTrayListProc ? CallWindowProcW(g_pfnTrayListProc, hList, uMsg, wParam, lParam)
                           : DefWindowProcW(hList, uMsg, wParam, lParam);
}

// ---- handlers

// A core driver's sheet on Windows NT 4.0 tells the administrator, once the
// page opens, what that system lacks. Each backslash-n of the text is a line
// break followed by a blank.
void ShowNt4PluginNotice(HWND hPage, const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  if ((!forms.pPrimary && !forms.pSecondary) || Ui_GetOsVersionClass() != 0) return;
  WCHAR szText[UI_MESSAGE_CCH] = {}, szCaption[UI_MESSAGE_CCH] = {};
  Ui_CopyMessageEntry(MSG_MESSAGE, kNt4PluginNotice, szText, UI_MESSAGE_CCH);
  for (WCHAR *p = szText; *p; ++p) {
    if (*p != u'\\') continue;
    *p = u'\n';
    if (p[1] == u'n') *++p = u' ';
  }
  Ui_GetMessageStr(kWarningCaption, szCaption, UI_MESSAGE_CCH);
  MessageBoxW(hPage, szText, szCaption, MB_ICONWARNING | MB_OK);
}

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->bConfigureApplied = 0;
  if (HWND hTrays = GetDlgItem(hPage, kTrayList)) {
    g_pfnTrayListProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hTrays, GWLP_WNDPROC));
    SetWindowLongPtrW(hTrays, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrayListProc));
    Dlg_SetupTrayMediaColumns(hPage);
  }
  ReplaceDlgDispString(hPage, g_DispStr_ConfigurePage);
  Hint_RecreateStopIconTooltips(hPage);
  g_hConfigureTooltip = Hint_CreateTooltipWindow(hPage);
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  Hints(hPage, pPage);
  SetListTabStop(hPage);
  if (GetDlgItem(hPage, kKeyEdit)) Ui_LimitEditText(hPage, pPage, kKeyEdit, kKeyChars);
  Page_FillDeviceOptionList(hPage, pPage);
  if (Page_ListCount(hPage, kList) > 0) Page_ListSelect(hPage, kList, 0);
  ShowNt4PluginNotice(hPage, pPage);
  return 0;
}

void AcquireAll(HWND hPage, PageContext *pPage, BOOL bSetKeyControls) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  Page_AcquireTrayMedia(hPage, pPage, pArea->szPrinterHost);
  FillTrayList(hPage, pPage);
  BOOL bAborted = FALSE;
  Page_AcquireInstalledOptions(hPage, pPage, pArea->szPrinterHost, FALSE, &bAborted);
  Page_AcquireAuthAndEncryption(hPage, pPage);
  if (bSetKeyControls && pArea->bEncryptionAcquired) ShowKeyControls(hPage, pPage);
}

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  Page_FocusSheetTabs(hPage);
  WaitCursor(TRUE);
  Ui_FetchPrinterHost(nullptr, pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pArea || !pOption) {
    WaitCursor(FALSE);
    return 0;
  }
  if (pArea->bConfigureApplied) {
    pArea->bConfigureApplied = 0;
  } else {
    pArea->bDeviceQueryOk = 1;
    pArea->bEncryptionAcquired = 0;
    if (!pOption->bAutoAcquisition) Page_TestDeviceConnection(hPage, pPage, FALSE, FALSE);
    else if (Page_TestDeviceConnection(hPage, pPage, TRUE, FALSE)) AcquireAll(hPage, pPage, FALSE);
  }
  const int nRow = SelectedRow(hPage);
  RefillListKeeping(hPage, pPage, nRow);
  Page_FillDeviceOptionValues(hPage, pPage);
  Constraints(hPage, g_hConfigureTooltip, 0, SelectedRow(hPage));
  Hints(hPage, pPage);
  if (KeyFeature()) {
    char szKey[260] = {};
    DecipherStoredKey(pPage, szKey, sizeof szKey);
    CopyKey(pArea->szEncryptionKey, szKey);
    ShowKeyControls(hPage, pPage);
  }
  FillConnections(hPage, pPage);
  FillTrayList(hPage, pPage);
  WaitCursor(FALSE);
  Page_UpdateConfigureControls(hPage, pPage);
  g_nRememberedValue = Page_ListSelection(hPage, kValues);
  g_bInterSVAtActivation =
      Dev_IsDeviceOptionValue(pOption, g_pDeviceOptionTable, "DevUserAuthentication", "DevUserAuthentic_InterSV");
  return 0;
}

int LeaveCheck(HWND hPage, PageContext *pPage) {
  DevOption *pOption = Ui_GetDevOption(pPage);
  if (!Ui_GetSheetModeFlag(pPage)) Ui_PluginSyncInstallableOptions(pPage, pOption);
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) {
    memset(pArea->szPrinterHost, 0, sizeof pArea->szPrinterHost);
    pArea->bConfigureApplied = 0;
  }
  if (GetDlgItem(hPage, kConnection)) {
    const OptionValueRow *pRow = Page_SelectedRow(hPage, kConnection);
    if (!pRow) {
      Ui_FocusControl(hPage, kConnection);
      return 1;
    }
    if (pOption) pOption->byTravimeldTool = uint8_t(pRow->nValue);
  }
  // Without the key's edit (template 102) the stored key is neither checked
  // nor rewritten.
  if (!KeyFeature() || !GetDlgItem(hPage, kKeyEdit)) return 0;
  if (pOption && pOption->bEncryptionKey && !Ui_ValidateEditOnKillFocus(hPage, pPage, kKeyEdit, 0, 0, 0, kKeyChars)) {
    Ui_FocusControl(hPage, kKeyEdit);
    return 1;
  }
  Page_StoreEncryptionKey(hPage, pPage);
  return 0;
}

void Apply(HWND hPage, PageContext *pPage) {
  Page_StoreEncryptionKey(hPage, pPage);
  if (!Ui_GetSheetModeFlag(pPage) && !Ui_ResolvePageContext(pPage).pUi) Ui_PluginSaveFreeMem(pPage);
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->bConfigureApplied = 1;
  if (InterimFeature()) {
    const BOOL bInterSV = Dev_IsDeviceOptionValue(Ui_GetDevOption(pPage), g_pDeviceOptionTable,
                                                  "DevUserAuthentication", "DevUserAuthentic_InterSV");
    if (bInterSV != g_bInterSVAtActivation) {
      HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
      if (g_DwsaSessionProcs.pfnDeleteControlInfo) g_DwsaSessionProcs.pfnDeleteControlInfo(hPrinter);
      if (g_DwsaSessionProcs.pfnSetResetFlag) g_DwsaSessionProcs.pfnSetResetFlag(hPrinter, 0);
    }
  }
}

void OnRefresh(HWND hPage, PageContext *pPage) {
  if (Ui_MessageBoxStr(hPage, kQuestionCaption, kAskAcquire, 0, MB_ICONQUESTION | MB_YESNO, 0, 0) != IDYES) return;
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea) return;
  pArea->bDeviceReachable = 0;
  pArea->bDeviceIdentified = 0;
  if (Page_TestDeviceConnection(hPage, pPage, TRUE, TRUE)) {
    BOOL bAborted = FALSE;
    Page_AcquireInstalledOptions(hPage, pPage, pArea->szPrinterHost, TRUE, &bAborted);
    if (!bAborted) {
      pArea->bEncryptionAcquired = 0;
      Page_AcquireAuthAndEncryption(hPage, pPage);
      if (pArea->bEncryptionAcquired) ShowKeyControls(hPage, pPage);
      Constraints(hPage, g_hConfigureTooltip, kList, SelectedRow(hPage));
      Page_UpdateConfigureControls(hPage, pPage);
      Page_AcquireTrayMedia(hPage, pPage, pArea->szPrinterHost);
    }
  }
  InvalidateRect(hPage, nullptr, TRUE);
  FillTrayList(hPage, pPage);
}

void OnAcquisitionSetting(HWND hPage, PageContext *pPage) {
  if (Page_RunSubDialog(hPage, pPage, kAcquisitionDialog, Dlg_AcquisitionSettingProc) != 1) return;
  Page_NotifyChanged(hPage, pPage, FALSE);
  Ui_FetchPrinterHost(nullptr, pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pArea || !pOption) return;
  if (pOption->bAutoAcquisition) {
    WaitCursor(TRUE);
    if (Page_TestDeviceConnection(hPage, pPage, TRUE, FALSE)) AcquireAll(hPage, pPage, TRUE);
    WaitCursor(FALSE);
  } else {
    pArea->bEncryptionAcquired = 0;
    pArea->bDeviceQueryOk = 1;
    Page_TestDeviceConnection(hPage, pPage, FALSE, FALSE);
  }
  Constraints(hPage, g_hConfigureTooltip, kRefresh, -1);
  Page_UpdateConfigureControls(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
}

void OnListSelection(HWND hPage, PageContext *pPage) {
  Constraints(hPage, g_hConfigureTooltip, kList, SelectedRow(hPage));
  Hints(hPage, pPage);
  Page_FillDeviceOptionValues(hPage, pPage);
  g_nRememberedValue = Page_ListSelection(hPage, kValues);
  Page_UpdateConfigureControls(hPage, pPage);
}

void StoreValue(DevOption *pOption, int nRow, int nValue) {
  pOption->nOptionValue[nRow] = nValue;
  const DeviceOptionRow *pRow = OptionRow(nRow);
  if (pRow && _strnicmp(pRow->szKey, "OpInTray", 8) == 0) Page_ChainInputTrays(pOption, nRow);
}

void OnValueChosen(HWND hPage, PageContext *pPage) {
  DevOption *pOption = Ui_GetDevOption(pPage);
  const int nRow = SelectedRow(hPage);
  LRESULT data = 0;
  if (!pOption || nRow < 0 || !Page_SelectedData(hPage, kValues, &data) || data == CB_ERR) return;
  StoreValue(pOption, nRow, int(data));
  const int nResult = Constraints(hPage, g_hConfigureTooltip, kValues, nRow);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    Page_ListSelect(hPage, kValues, g_nRememberedValue);
    if (Page_SelectedData(hPage, kValues, &data) && data != CB_ERR) StoreValue(pOption, nRow, int(data));
  }
  Hints(hPage, pPage);
  RefillListKeeping(hPage, pPage, nRow);
  g_nRememberedValue = Page_ListSelection(hPage, kValues);
  Page_NotifyChanged(hPage, pPage, FALSE);
  InvalidateRect(hPage, nullptr, TRUE);
  if (HWND hPicture = GetDlgItem(hPage, kPicture)) InvalidateRect(hPicture, nullptr, TRUE);
}

void OnConnectionChosen(HWND hPage, PageContext *pPage) {
  DevOption *pOption = Ui_GetDevOption(pPage);
  const OptionValueRow *pRow = Page_SelectedRow(hPage, kConnection);
  if (!pOption || !pRow) return;
  const uint8_t byOld = pOption->byTravimeldTool;
  pOption->byTravimeldTool = uint8_t(pRow->nValue);
  const int nResult = Constraints(hPage, g_hConfigureTooltip, kConnection, -1);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pOption->byTravimeldTool = byOld;
    Page_SelectRowValue(hPage, kConnection, byOld);
  }
  Hints(hPage, pPage);
  if (pOption->byTravimeldTool != byOld) Page_NotifyChanged(hPage, pPage, FALSE);
  Page_UpdateConfigureControls(hPage, pPage);
}

void OnKeyFlag(HWND hPage, PageContext *pPage) {
  DevOption *pOption = Ui_GetDevOption(pPage);
  if (!KeyFeature() || !pOption) return;
  const int16_t nOld = pOption->bEncryptionKey;
  pOption->bEncryptionKey = int16_t(Page_IsChecked(hPage, kKeyCheck) ? 1 : 0);
  const int nResult = Constraints(hPage, nullptr, kKeyCheck, -1);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pOption->bEncryptionKey = nOld;
    Page_CheckItem(hPage, kKeyCheck, nOld != 0);
  }
  Hints(hPage, pPage);
  if (pOption->bEncryptionKey != nOld) Page_NotifyChanged(hPage, pPage, FALSE);
  Page_UpdateConfigureControls(hPage, pPage);
}

INT_PTR OnKeyEdited(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pArea || !pOption) return 0;
  if (!pOption->bAutoAcquisition) pArea->bEncryptionAcquired = 0;
  const int nAccepted = Ui_ValidateEditOnChange(hPage, pPage, kKeyEdit, 0, 0, 0, kKeyChars);
  if (!nAccepted) return nAccepted;
  WCHAR szWide[260] = {};
  GetDlgItemTextW(hPage, kKeyEdit, szWide, 260);
  char szText[260 * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, szWide, -1, szText, int(sizeof szText) - 1, nullptr, nullptr);
  if (strncmp(szText, pArea->szEncryptionKey, sizeof pArea->szEncryptionKey) != 0)
    Page_NotifyChanged(hPage, pPage, FALSE);
  return 0;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  if (nCode == BN_CLICKED) {
    switch (nId) {
      case kRefresh: OnRefresh(hPage, pPage); return 0;
      case kConsumablesButton: Page_RunSubDialog(hPage, pPage, kConsumablesDialog, Dlg_ConsumablesProc); return 1;
      case kWebPage: Page_OpenPrinterWebPage(hPage, pPage); return 1;
      case kStartUp: {
        const DevOption *pOption = Ui_GetDevOption(pPage);
        if (pOption && pOption->byTravimeldTool == 0) Page_OpenPrinterWebPage(hPage, pPage);
        return 1;
      }
      case kMediaButton: FillTrayList(hPage, pPage); return 1;
      case kAcquisitionButton: OnAcquisitionSetting(hPage, pPage); return 1;
      case kKeyCheck: OnKeyFlag(hPage, pPage); return 1;
      default: break;
    }
  }
  if (nId == kList && nCode == LBN_SELCHANGE) {
    OnListSelection(hPage, pPage);
    return 1;
  }
  if (nId == kValues && nCode == CBN_SELENDOK) {
    OnValueChosen(hPage, pPage);
    return 1;
  }
  if (nId == kConnection && nCode == CBN_SELENDOK) {
    OnConnectionChosen(hPage, pPage);
    return 1;
  }
  if (nId == kKeyEdit && nCode == EN_UPDATE) return OnKeyEdited(hPage, pPage);
  return 0;
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case kList:
      DrawOptionLine(hPage, pDis);
      return 1;
    case kValues: {
      const DeviceOptionRow *pRow = OptionRow(SelectedRow(hPage));
      if (int(pDis->itemID) != -1 && pRow && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
        Ui_FillItemBackground(pDis, 0);
        const int nValue = int(pDis->itemData);
        if (nValue >= 0 && nValue < ValueCount(pRow)) {
          const OptionValueRow &value = pRow->pValues[nValue];
          Ui_DrawIconTextItem(pDis, value.bDisabled ? value.nIcon : 0, value.szText);
        }
      }
      Page_DrawItemFocus(hPage, pDis);
      return 1;
    }
    case kTrayList:
      Dlg_DrawTrayMediaItem(hPage, pDis, g_nTrayColumns);
      return 1;
    case kPicture:
      Page_DrawPreview(PAGE_TEMPLATE_CONFIGURE, hPage, pDis->hDC, &pDis->rcItem, pPage, 0);
      return 1;
    case 1120:
    case 1122:
    case 2222:
    case 2502:
      Hint_DrawStopIcons(hPage, int(pDis->CtlID), pDis, g_StopIconTable);
      return 1;
    case kConnection: {
      const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
      if (int(pDis->itemID) != -1 && pRow && LRESULT(pDis->itemData) != CB_ERR) {
        Ui_FillItemBackground(pDis, 0);
        Ui_DrawIconTextItem(pDis, pRow->bDisabled ? pRow->nIcon : 0, pRow->szText);
      }
      Page_DrawItemFocus(hPage, pDis);
      return 1;
    }
    default:
      return 0;
  }
}

INT_PTR MeasureItem(HWND, MEASUREITEMSTRUCT *pMis) {
  if (pMis->CtlID != UINT(kValues) && pMis->CtlID != UINT(kConnection)) return 0;
  pMis->itemHeight = 16;
  return 1;
}

INT_PTR Other(HWND hPage, UINT uMsg, WPARAM, LPARAM) {
  if (uMsg != WM_DESTROY) return 0;
  PageWorkArea *pArea = Ui_GetPageWorkArea(Page_GetStoredContext(hPage));
  if (pArea && pArea->pUsbStatus) {
    if (auto pfnDelete = Slot<PFN_DDProc_DeletePrinterStatus_USB>(DDPROC_SLOT_DELETE_PRINTER_STATUS_USB))
      pfnDelete(pArea->pUsbStatus);
    pArea->pUsbStatus = nullptr;
  }
  if (HWND hTrays = GetDlgItem(hPage, kTrayList)) {
    if (g_pfnTrayListProc) SetWindowLongPtrW(hTrays, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pfnTrayListProc));
    g_pfnTrayListProc = nullptr;
    Dlg_FreeListImageList(hPage, kTrayList);
  }
  return 0;
}

const PageHandlers kConfigureHandlers = {kTemplate, 0,     7000,       kHelpMap, InitDialog, Command, DrawItem,
                                         MeasureItem, Apply, LeaveCheck, SetActive, Other,   nullptr, nullptr};

// ---- acquisition helpers

// The printer's current machine value key, or "" without "OpMachine".
std::string MachineValue(const DevOption *pOption) {
  const int nRow = FindOption("OpMachine");
  const DeviceOptionRow *pRow = OptionRow(nRow);
  if (!pRow) return {};
  const int nValue = pOption->nOptionValue[nRow];
  return nValue >= 0 && nValue < ValueCount(pRow) ? std::string(pRow->pValues[nValue].szKey) : std::string();
}

// The block back to the built-in default in its acquired parts: the trays'
// media, the key flag, the enciphered key and its length, the option count
// and values.
void ResetAcquiredParts(DevOption *pOption) {
  memcpy(pOption->TrayMedia, g_DefaultDevOption.TrayMedia, sizeof pOption->TrayMedia);
  pOption->bEncryptionKey = g_DefaultDevOption.bEncryptionKey;
  memcpy(pOption->byEncryptionKey, g_DefaultDevOption.byEncryptionKey, sizeof pOption->byEncryptionKey);
  pOption->nEncryptionKeyLen = g_DefaultDevOption.nEncryptionKeyLen;
  pOption->nOptionCount = g_DefaultDevOption.nOptionCount;
  memcpy(pOption->nOptionValue, g_DefaultDevOption.nOptionValue, sizeof pOption->nOptionValue);
}

void RefreshAfterAcquisition(HWND hPage, PageContext *pPage) {
  const int nRow = SelectedRow(hPage);
  RefillListKeeping(hPage, pPage, nRow);
  Page_FillDeviceOptionValues(hPage, pPage);
  Constraints(hPage, g_hConfigureTooltip, 0, SelectedRow(hPage));
  Hints(hPage, pPage);
}

// The media field of one tray from the device's text: an empty text takes
// the list entry of the default block's value (for pre-punched the entry
// whose value is 255 first); a text that names no entry leaves the field.
// The value of the field, or nCurrent when the text names no entry.
int MediaValue(const OptionValueRow *pList, const char *pszText, size_t cbText, int nDefault, int nCurrent,
               BOOL bPreferUnknown = FALSE) {
  if (!pList) return nCurrent;
  std::string text = FieldText(pszText, cbText);
  if (text.empty()) {
    const OptionValueRow *pFound = nullptr;
    if (bPreferUnknown) pFound = Dlg_FindMediaValue(pList, 255);
    if (!pFound) pFound = Dlg_FindMediaValue(pList, nDefault);
    if (!pFound) return nCurrent;
    text = FieldText(pFound->szKey, sizeof pFound->szKey);
  }
  for (const OptionValueRow *p = pList; p->szKey[0]; ++p)
    if (_stricmp(FieldText(p->szKey, sizeof p->szKey).c_str(), text.c_str()) == 0) return p->nValue;
  return nCurrent;
}

}  // namespace

namespace {

// The session store's functions in the seam's forms.
int AuthTypeOf(DwsaSession *pSession) { return DWSA_GetAuthType(pSession); }
int EncryptionSettingOf(DwsaSession *pSession, BYTE *pRecord) {
  if (!pSession || !g_DwsaFunctions.pfnGetPrinterEncryptionSetting) return -1;
  return g_DwsaFunctions.pfnGetPrinterEncryptionSetting(pSession->hAccess, pRecord);
}
const char *ErrorDetailOf(DwsaSession *pSession) {
  return pSession && g_DwsaFunctions.pfnGetErrorDetail ? g_DwsaFunctions.pfnGetErrorDetail(pSession->hAccess) : "";
}
void SetResetFlag(HANDLE hPrinter, int nFlag) { Auth_SetResetFlag(hPrinter, DWORD(nFlag)); }

}  // namespace

DwsaSessionProcs g_DwsaSessionProcs = {DWSA_StartupAndGetAuth, AuthTypeOf,           Dwsa_GetAccountTrackType,
                                       DWSA_StartupAndConnect, DWSA_Hidden_StartupAndConnect,
                                       EncryptionSettingOf,    ErrorDetailOf,        DWSA_Cleanup,
                                       Auth_DeleteControlInfo, SetResetFlag};

HWND Page_GetConfigureTooltip() { return g_hConfigureTooltip; }

// ---- the steps

void Page_ChainInputTrays(DevOption *pOption, int nRow) {
  const DeviceOptionRow *pRow = OptionRow(nRow);
  if (!pOption || !pRow || _strnicmp(pRow->szKey, "OpInTray", 8) != 0) return;
  const int nTray = atoi(pRow->szKey + 8);
  const int nValue = pOption->nOptionValue[nRow];
  const BOOL bEnabled = nValue >= 0 && nValue < ValueCount(pRow) && _strnicmp(pRow->pValues[nValue].szKey, "Ena", 3) == 0;
  for (int i = 0; OptionRow(i); ++i) {
    const DeviceOptionRow *pOther = OptionRow(i);
    if (i == nRow || _strnicmp(pOther->szKey, "OpInTray", 8) != 0) continue;
    const char *pszNumber = pOther->szKey + 8;
    if (*pszNumber < '0' || *pszNumber > '9') continue;  // "OpInTrayLCT" is no numbered tray
    const int nOther = atoi(pszNumber);
    if (bEnabled ? nOther >= nTray : nOther <= nTray) continue;
    const int nFound = FindValue(pOther, bEnabled ? "Ena" : "Dis", 3);
    if (nFound >= 0) pOption->nOptionValue[i] = nFound;
  }
}

void Page_FillDeviceOptionList(HWND hPage, PageContext *) {
  if (!GetDlgItem(hPage, kList)) return;
  Page_ItemMessage(hPage, kList, LB_RESETCONTENT);
  for (int i = 0; OptionRow(i); ++i) {
    const DeviceOptionRow *pRow = OptionRow(i);
    if (ValueCount(pRow) < 2) continue;
    const LRESULT n = Page_ItemMessage(hPage, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pRow->szText));
    Page_ItemMessage(hPage, kList, LB_SETITEMDATA, WPARAM(n), LPARAM(i));
  }
}

void Page_FillDeviceOptionValues(HWND hPage, PageContext *pPage) {
  if (!GetDlgItem(hPage, kValues)) return;
  Page_ItemMessage(hPage, kValues, CB_RESETCONTENT);
  const DeviceOptionRow *pRow = OptionRow(SelectedRow(hPage));
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pRow || !pOption) return;
  for (int j = 0, n = ValueCount(pRow); j < n; ++j) {
    const LRESULT k =
        Page_ItemMessage(hPage, kValues, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pRow->pValues[j].szText));
    Page_ItemMessage(hPage, kValues, CB_SETITEMDATA, WPARAM(k), LPARAM(j));
  }
  Page_SelectData(hPage, kValues, pOption->nOptionValue[pRow->nIndex]);
}

void Page_UpdateConfigureControls(HWND hPage, PageContext *pPage) {
  const DevOption *pOption = Ui_GetDevOption(pPage);
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pOption || !pArea) return;
  WaitCursor(TRUE);
  const BOOL bAuto = pOption->bAutoAcquisition != 0;
  if (HWND h = GetDlgItem(hPage, kMediaButton)) {
    if (bAuto && pArea->bDeviceIdentified) EnableWindow(h, FALSE);
    else Ui_EnableIfVisible(h, TRUE);
  }
  Ui_EnableIfVisible(GetDlgItem(hPage, kValues), TRUE);
  WaitCursor(FALSE);
  if (!Ui_IsVistaOrLater() && Ui_IsPrinterKeyMissing(Ui_GetPrinterHandle(pPage)) && Ui_ResolvePageContext(pPage).pUi &&
      Model() && Model()->EMFSpool && pOption->bEMFSpool && Ui_IsAuthOptionSelected(hPage))
    EnableWindow(GetDlgItem(hPage, kValues), FALSE);
  if (pArea->bEncryptionAcquired && bAuto) {
    EnableWindow(GetDlgItem(hPage, kKeyCheck), FALSE);
    EnableWindow(GetDlgItem(hPage, kKeyEdit), FALSE);
  } else {
    Ui_EnableIfVisible(GetDlgItem(hPage, kKeyCheck), TRUE);
    Ui_EnableIfVisible(GetDlgItem(hPage, kKeyEdit), Page_IsChecked(hPage, kKeyCheck));
  }
  Ui_EnableIfVisible(GetDlgItem(hPage, kStartUp), pOption->byTravimeldTool != 0 || pArea->szPrinterHost[0] != 0);
  if (!Ui_CanChangePrinterSettings(pPage))
    for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

void Page_StoreEncryptionKey(HWND hPage, PageContext *pPage) {
  // Without the key's edit the page shows no key: the stored one stays.
  if (!KeyFeature() || !GetDlgItem(hPage, kKeyEdit)) return;
  DevOption *pOption = Ui_GetDevOption(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pOption || !pArea) return;
  WCHAR szWide[kKeyCipherSize] = {};
  GetDlgItemTextW(hPage, kKeyEdit, szWide, kKeyCipherSize);
  BYTE buffer[kKeyCipherSize] = {};
  WideCharToMultiByte(CP_ACP, 0, szWide, -1, reinterpret_cast<char *>(buffer), kKeyCipherSize - 1, nullptr, nullptr);
  buffer[kKeyChars] = 0;
  memset(buffer + kKeyChars, 0, sizeof buffer - kKeyChars);
  CopyKey(pArea->szEncryptionKey, reinterpret_cast<const char *>(buffer));
  const int cbCipher = buffer[0] ? Crypt_EncryptText(Ui_GetPrinterHandle(pPage), buffer, kKeyCipherSize) : 0;
  // A key that cannot be enciphered (no key material) leaves the stored one
  // as it was rather than wiping it.
  if (buffer[0] && (cbCipher <= 0 || cbCipher > kKeyCipherSize)) {
    SecureZeroMemory(buffer, sizeof buffer);
    return;
  }
  memset(pOption->byEncryptionKey, 0, sizeof pOption->byEncryptionKey);
  if (cbCipher > 0) memcpy(pOption->byEncryptionKey, buffer, size_t(cbCipher));
  pOption->nEncryptionKeyLen = int16_t(cbCipher);
  SecureZeroMemory(buffer, sizeof buffer);
}

void Page_OpenPrinterWebPage(HWND hPage, PageContext *pPage) {
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea || !pArea->szPrinterHost[0]) return;
  WCHAR szUrl[128] = {};
  const std::string host = FieldText(pArea->szPrinterHost, sizeof pArea->szPrinterHost);
  if (Page_FormatPrinterUrl(host.c_str(), szUrl, 128)) Ui_ShellOpen(hPage, szUrl);
}

int Page_TestDeviceConnection(HWND hPage, PageContext *pPage, BOOL bFull, BOOL bShow) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pArea || !pOption) return 0;
  auto fail = [&](int nMessage) {
    if (bShow) Ui_MessageBoxStr(hPage, kWarningCaption, nMessage, 0, MB_ICONWARNING | MB_OK, 0, 0);
    return 0;
  };
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  WCHAR szName[260] = {};
  Ui_GetPrinterName(hPrinter, szName, 260);
  pArea->bDeviceReachable = 0;
  pArea->bDeviceIdentified = 0;
  int nUsb = 0;
  char szHost[PORT_ADDRESS_SIZE] = {};
  const int nResult = Port_GetPrinterAddress(1, Ui_DeviceProcs().hModule, szName, pOption, &nUsb, szHost);
  if (nResult != PORT_ADDRESS_OK) {
    switch (nResult) {
      case PORT_ADDRESS_USB_BIDI_OFF: return fail(290);
      case PORT_ADDRESS_USB_OFFLINE: return fail(291);
      case PORT_ADDRESS_USB_PAUSED: return fail(292);
      case PORT_ADDRESS_USB_JOBS_WAITING: return fail(293);
      default: return fail(154);
    }
  }
  static_assert(sizeof szHost == sizeof pArea->szPrinterHost);
  memcpy(pArea->szPrinterHost, szHost, sizeof szHost);
  pArea->szPrinterHost[sizeof pArea->szPrinterHost - 1] = 0;
  pArea->bUsbPort = nUsb ? 1 : 0;
  auto pfnEnabled = Slot<PFN_DDProc_IsEnableBdcLib>(DDPROC_SLOT_IS_ENABLE_BDC_LIB);
  if (!pArea->bUsbPort && !(pfnEnabled && pfnEnabled())) return fail(152);
  pArea->bDeviceReachable = 1;
  if (!bFull) return 1;
  if (pArea->bUsbPort) {
    auto pfnStatus = Slot<PFN_DDProc_GetPrinterStatus_USB>(DDPROC_SLOT_GET_PRINTER_STATUS_USB);
    auto pfnDelete = Slot<PFN_DDProc_DeletePrinterStatus_USB>(DDPROC_SLOT_DELETE_PRINTER_STATUS_USB);
    auto pfnSupported = Slot<PFN_DDProc_IsSupportModel_USB>(DDPROC_SLOT_IS_SUPPORT_MODEL_USB);
    if (pArea->pUsbStatus && pfnDelete) pfnDelete(pArea->pUsbStatus);
    pArea->pUsbStatus = pfnStatus ? pfnStatus(hPrinter) : nullptr;
    if (!pArea->pUsbStatus) return fail(154);
    if (!pfnSupported || !pfnSupported(hPrinter, pArea->pUsbStatus)) return fail(153);
  } else {
    auto pfnCommunicate = Slot<PFN_DDProc_IsCommunicateDevice>(DDPROC_SLOT_IS_COMMUNICATE_DEVICE);
    int32_t bIdentified = 0;
    if (!pfnCommunicate || !pfnCommunicate(pArea->szPrinterHost, &bIdentified)) return fail(154);
    if (!bIdentified) return fail(153);
  }
  pArea->bDeviceIdentified = 1;
  return 1;
}

void Page_AcquireInstalledOptions(HWND hPage, PageContext *pPage, LPCSTR pszHost, BOOL bInteractive, BOOL *pbAborted) {
  if (pbAborted) *pbAborted = FALSE;
  DevOption *pOption = Ui_GetDevOption(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pOption || !pArea) return;
  const std::string machine = MachineValue(pOption);
  OptionQueryRecord records[DEVOPTION_MAX_OPTIONS] = {};
  DWORD nCount = 0;
  for (int i = 0; OptionRow(i); ++i) {
    Str_CopyAnsi(records[nCount].szFeature, DEVICE_QUERY_KEY_SIZE, OptionRow(i)->szKey);
    ++nCount;
  }
  if (!nCount) return;
  BOOL bAnswered = FALSE;
  if (pArea->bUsbPort) {
    auto pfn = Slot<PFN_DDProc_OptionRequest_USB>(DDPROC_SLOT_OPTION_REQUEST_USB);
    bAnswered = pfn && pfn(Ui_GetPrinterHandle(pPage), pArea->pUsbStatus, nCount, records);
  } else {
    auto pfn = Slot<PFN_MIB_OptionRequest>(DDPROC_SLOT_OPTION_REQUEST);
    bAnswered = pfn && pszHost && pfn(pszHost, nCount, records);
  }
  if (!bAnswered) return;
  // Another machine: the acquired parts go back to their defaults first.
  for (DWORD r = 0; r < nCount; ++r) {
    if (_stricmp(records[r].szFeature, "OpMachine") != 0) continue;
    const std::string answer = FieldText(records[r].szOption, sizeof records[r].szOption);
    if (answer.empty() || _strnicmp(answer.c_str(), machine.c_str(), 31) == 0) break;
    if (pOption->bAutoAcquisition ||
        (bInteractive &&
         Ui_MessageBoxStr(hPage, kQuestionCaption, kAskOtherMachine, 0, MB_ICONQUESTION | MB_YESNO, 0, 0) == IDYES)) {
      ResetAcquiredParts(pOption);
    } else if (bInteractive) {
      if (pbAborted) *pbAborted = TRUE;
      return;
    }
    break;
  }
  BOOL bChanged = FALSE;
  for (DWORD r = 0; r < nCount; ++r) {
    const DeviceOptionRow *pRow = OptionRow(int(r));
    const std::string answer = FieldText(records[r].szOption, sizeof records[r].szOption);
    if (!pRow || answer.empty()) continue;
    const int nFound = FindValue(pRow, answer.c_str());
    if (nFound >= 0 && nFound != pOption->nOptionValue[r]) {
      pOption->nOptionValue[r] = nFound;
      bChanged = TRUE;
    }
  }
  if (bChanged) Page_NotifyChanged(hPage, pPage, FALSE);
  RefreshAfterAcquisition(hPage, pPage);
  Page_UpdateConfigureControls(hPage, pPage);
}

void Page_AcquireTrayMedia(HWND hPage, PageContext *pPage, LPCSTR pszHost) {
  DevOption *pOption = Ui_GetDevOption(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const MediaTypeListSet *pLists = g_UiModule.pMediaTypeLists;
  if (!pOption || !pArea) return;
  TrayStatusRecord records[DEVOPTION_TRAYS] = {};
  DWORD nCount = 0;
  for (int k = 0; k < DEVOPTION_TRAYS; ++k) {
    const InTrayRow *pTray = Dlg_NthTrayRow(k);
    if (!pTray) break;
    TrayMediaEntry &entry = pOption->TrayMedia[nCount];
    memset(entry.szKey, 0, sizeof entry.szKey);
    Str_CopyAnsi(entry.szKey, sizeof entry.szKey, pTray->szKey);
    entry.nTrayId = pTray->nValue;
    Str_CopyAnsi(records[nCount].szTray, DEVICE_QUERY_KEY_SIZE, pTray->szKey);
    ++nCount;
  }
  if (!nCount) return;
  BOOL bAnswered = FALSE;
  if (pArea->bUsbPort) {
    auto pfn = Slot<PFN_DDProc_InputTrayStatus_USB>(DDPROC_SLOT_INPUT_TRAY_STATUS_USB);
    bAnswered = pfn && pfn(Ui_GetPrinterHandle(pPage), pArea->pUsbStatus, nCount, records);
  } else {
    auto pfn = Slot<PFN_DDProc_InputTrayStatus>(DDPROC_SLOT_INPUT_TRAY_STATUS);
    bAnswered = pfn && pszHost && pfn(pszHost, nCount, records);
  }
  if (!bAnswered || !pLists) return;
  const int nMediaDialog = Model() ? Model()->Dlg_MediaType : 0;
  for (DWORD t = 0; t < nCount; ++t) {
    const TrayStatusRecord &rec = records[t];
    TrayMediaEntry &entry = pOption->TrayMedia[t];
    const TrayMediaEntry &def = g_DefaultDevOption.TrayMedia[t];
    entry.nSize = int16_t(MediaValue(pLists->SizeList, rec.szSize, sizeof rec.szSize, def.nSize, entry.nSize));
    entry.nOrientation =
        int16_t(MediaValue(pLists->OrientList, rec.szOrient, sizeof rec.szOrient, def.nOrientation, entry.nOrientation));
    entry.nMediaType =
        int16_t(MediaValue(pLists->TypeList, rec.szMediaType, sizeof rec.szMediaType, def.nMediaType, entry.nMediaType));
    if (nMediaDialog == 1)
      entry.nWeight = int16_t(MediaValue(pLists->WeightList, rec.szWeight, sizeof rec.szWeight, def.nWeight, entry.nWeight));
    if (nMediaDialog != 3) {
      entry.nColor = int16_t(MediaValue(pLists->ColorList, rec.szColor, sizeof rec.szColor, def.nColor, entry.nColor));
      entry.nHole = uint8_t(MediaValue(pLists->HoleList, rec.szHole, sizeof rec.szHole, def.nHole, entry.nHole, TRUE));
    }
  }
  (void)hPage;
}

void Page_AcquireAuthAndEncryption(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pArea || !pOption) return;
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  Ui_FetchPrinterHost(nullptr, pPage);
  int bChanged = 0;
  pArea->bDeviceQueryOk = DWSA_GetAuthDevOption(hPrinter, pArea->szPrinterHost, pOption, &bChanged);
  if (InterimFeature() && bChanged) {
    if (g_DwsaSessionProcs.pfnDeleteControlInfo) g_DwsaSessionProcs.pfnDeleteControlInfo(hPrinter);
    if (g_DwsaSessionProcs.pfnSetResetFlag) g_DwsaSessionProcs.pfnSetResetFlag(hPrinter, 0);
  }
  BOOL bKeyRead = FALSE;
  if (KeyFeature()) {
    pArea->bEncryptionAcquired = 0;
    int bOk = 0;
    BYTE record[CONFIGURE_ENCRYPTION_RECORD] = {};
    DWSA_GetEncryption(hPage, hPrinter, pArea->szPrinterHost, pOption, Ui_GetOemDev(pPage), &bOk, record);
    if (bOk) {
      bKeyRead = TRUE;
      const char *pSource = reinterpret_cast<const char *>(record);
      const char *pKey = reinterpret_cast<const char *>(record) + CONFIGURE_ENCRYPTION_RECORD / 2;
      pArea->nEncryptionKeySource =
          int16_t(Auth_KeySourceFromText(FieldText(pSource, CONFIGURE_ENCRYPTION_RECORD / 2).c_str()));
      CopyKey(pArea->szDeviceEncryptionKey, FieldText(pKey, CONFIGURE_ENCRYPTION_RECORD / 2).c_str());
      pArea->bEncryptionAcquired = 1;
      const int16_t nFlag = pArea->nEncryptionKeySource == 2 ? 1 : 0;
      if (nFlag != pOption->bEncryptionKey) bChanged = 1;
      pOption->bEncryptionKey = nFlag;
      if (GetDlgItem(hPage, kKeyCheck)) Page_CheckItem(hPage, kKeyCheck, nFlag != 0);
      char szStored[260] = {};
      DecipherStoredKey(pPage, szStored, sizeof szStored);
      if (strlen(szStored) != strlen(pArea->szDeviceEncryptionKey) ||
          _stricmp(szStored, pArea->szDeviceEncryptionKey) != 0)
        bChanged = 1;
      SecureZeroMemory(szStored, sizeof szStored);
    }
    SecureZeroMemory(record, sizeof record);
  }
  if (pArea->bDeviceQueryOk || bKeyRead) {
    if (bChanged) Page_NotifyChanged(hPage, pPage, FALSE);
    RefreshAfterAcquisition(hPage, pPage);
  } else {
    Constraints(hPage, g_hConfigureTooltip, kRefresh, -1);
  }
  Page_UpdateConfigureControls(hPage, pPage);
}

// ---- the device web-service exports

int DWSA_GetAuthDevOption(HANDLE hPrinter, LPCSTR pszAddress, DevOption *pOption, int *pbChanged) {
  Ui_EnsureUiLoaded();
  if (!pszAddress || !pOption) return 0;
  if (pbChanged) *pbChanged = 0;
  const DwsaSessionProcs &procs = g_DwsaSessionProcs;
  if (!procs.pfnStartupAndGetAuth || !procs.pfnCleanup) return 0;
  DwsaSession *pSession = procs.pfnStartupAndGetAuth(hPrinter, pszAddress);
  if (!pSession) return 0;
  const char *pszAuth = nullptr, *pszAccount = nullptr;
  switch (procs.pfnGetAuthType ? procs.pfnGetAuthType(pSession) : 0) {
    case 1: pszAuth = "DevUserAuthentic_Dis"; break;
    case 2: pszAuth = "DevUserAuthentic_GeneralSV"; break;
    case 3: pszAuth = "DevUserAuthentic_Engin"; break;
    case 4: pszAuth = InterimFeature() ? "DevUserAuthentic_InterSV" : "DevUserAuthentic_Dis"; break;
    default: break;
  }
  const int nAccount = procs.pfnGetAccountTrackType ? procs.pfnGetAccountTrackType(pSession) : 0;
  if (nAccount == 1) pszAccount = "DevAccountTrack_Dis";
  else if (nAccount != 0) pszAccount = "DevAccountTrack_Ena";
  procs.pfnCleanup(pSession);
  if (!pszAuth && !pszAccount) return 0;
  int bChanged = 0;
  const struct {
    const char *pszOption;
    const char *pszValue;
  } mapped[] = {{"DevUserAuthentication", pszAuth}, {"DevAccountTrack", pszAccount}};
  for (const auto &m : mapped) {
    if (!m.pszValue) continue;
    const int nRow = FindOption(m.pszOption);
    const int nValue = FindValue(OptionRow(nRow), m.pszValue);
    if (nRow < 0 || nValue < 0) continue;
    if (pOption->nOptionValue[nRow] != nValue) bChanged = 1;
    pOption->nOptionValue[nRow] = nValue;
  }
  if (pbChanged) *pbChanged = bChanged;
  return 1;
}

int DWSA_GetEncryption(HWND hWnd, HANDLE hPrinter, LPCSTR pszAddress, DevOption *pOption, OEMDEV *pOemDev, int *pbOk,
                       BYTE *pRecord) {
  Ui_EnsureUiLoaded();
  if (!pszAddress || !pOption || !pRecord) return 0;
  if (pbOk) *pbOk = 0;
  const DwsaSessionProcs &procs = g_DwsaSessionProcs;
  if (!procs.pfnCleanup || !procs.pfnGetPrinterEncryptionSetting) return 0;
  const int bMiddle = Auth_IsMiddleServerAuth(Model(), pOption, nullptr) ? 1 : 0;
  DwsaSession *pSession = nullptr;
  if (hWnd) pSession = procs.pfnStartupAndConnect ? procs.pfnStartupAndConnect(hWnd, hPrinter, pOemDev, pszAddress, bMiddle) : nullptr;
  else pSession = procs.pfnHiddenStartupAndConnect ? procs.pfnHiddenStartupAndConnect(hPrinter, pOemDev, pszAddress, bMiddle) : nullptr;
  if (!pSession) return 0;
  BYTE buffer[CONFIGURE_ENCRYPTION_RECORD] = {};
  const int nStatus = procs.pfnGetPrinterEncryptionSetting(pSession, buffer);
  pSession->nLastResult = nStatus;
  int nResult = 0;
  if (nStatus != 0) {
    pSession->pszErrorText = nStatus == 4 && procs.pfnGetErrorDetail ? procs.pfnGetErrorDetail(pSession) : "";
  } else {
    memcpy(pRecord, buffer, sizeof buffer);
    if (pbOk) *pbOk = 1;
    nResult = 1;
  }
  SecureZeroMemory(buffer, sizeof buffer);
  procs.pfnCleanup(pSession);
  return nResult;
}

INT_PTR Prc_PrnDeviceOptionProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kConfigureHandlers, hPage, uMsg, wParam, lParam);
}
