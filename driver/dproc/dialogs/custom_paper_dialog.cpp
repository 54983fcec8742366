// The Custom Paper Setting dialog: the list of the printer's custom papers
// with name, width, length and unit of the entry being edited, Add and
// Delete, and OK, which stores the list and puts one print-server form per
// entry in place of the old list's forms.
#include "dialogs/custom_paper_dialog.h"

#include <cstring>
#include <string>

#include <win/winhelp.h>
#include <win/winspool.h>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "edit_rules.h"
#include "hints.h"
#include "number_text.h"
#include "queries.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Runs a dialog that edits the printer's list of custom papers and, on OK, writes the list as
// binary printer data and replaces the print server's user forms. Each list box item owns a
// LocalAlloc'd CustomPaperEntry held as its item data, with sizes in thousandths of a millimetre
// as FORM_INFO_1W uses them. g_nCustomPaperSelection names the entry the fields edit, which can
// differ from the list's selection while a selection change is being checked. Field edits reach
// the entry through EN_CHANGE and StoreSize, while g_bShowing stops that path when the dialog
// writes fields itself. The work area holds a working image of the list and a snapshot of what was
// stored when the dialog opened; the snapshot decides which forms are deleted and which existing
// form names may be reused.
constexpr int kList = UI_CUSTOM_PAPER_LIST;  // 1547
constexpr int kStopIcon = 1548, kAdd = 1549, kDelete = 1550, kName = 1553;
constexpr int kWidth = 1555, kWidthSpin = 1556, kWidthLabel = 1557;
constexpr int kLength = 1559, kLengthSpin = 1560, kLengthLabel = 1561;
constexpr int kRadioMm = 1240, kRadioInch = 1241;
// Used both as the name edit's text limit and in its validation, so the field and the check agree.
constexpr int kNameLimit = 16;
// Buffer size for one list item's text; Page_FormatCustomPaperItem also cuts its output to this
// length.
constexpr int kItemCch = 260;
constexpr int kHelpContext = 8090;
constexpr int kOpeningHint = 2225;

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help context for WM_HELP and WM_CONTEXTMENU, ended by a zero pair; every
// editing control shares the dialog's one context.
const DWORD kHelpMap[] = {kList,  8090, kAdd,   8090, kDelete,   8090, kName,   8090, kWidth, 8090,
                          kWidthSpin, 8090, kLength, 8090, kLengthSpin, 8090, kRadioMm, 8090, kRadioInch, 8090,
                          1015,   kNone, 1016,  kNone, 0,          0};

// The dialog's tooltip window, for DoConstraints.
HWND g_hCustomPaperTooltip;
// Set while the dialog writes its own fields: their EN_CHANGE is the dialog
// showing an entry, not the user changing it.
BOOL g_bShowing;
// The previous flag is saved in the member initializer, which runs before the constructor body
// sets it, so a nested scope restores the outer state instead of clearing it.
struct ShowingScope {
  BOOL bWas = g_bShowing;
  ShowingScope() { g_bShowing = TRUE; }
  ~ShowingScope() { g_bShowing = bWas; }
};

const DeviceModel *Model() { return g_pDeviceModel; }
// When the model sets PaperSizeFigureMFP, sizes show in the finer units (thousandths of an inch,
// tenths of a millimetre); with no model, the coarser ones.
BOOL IsFine() { return Model() && Model()->PaperSizeFigureMFP; }

// The page stored in DWLP_USER by Page_InitCustomPaperDlg.
PageContext *Context(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

LRESULT Item(HWND hDlg, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}

// LB_ERR, which is negative, counts as an empty list.
int ListCount(HWND hDlg) {
  const LRESULT n = Item(hDlg, kList, LB_GETCOUNT);
  return n < 0 ? 0 : int(n);
}

// Null for a negative index, an index the list rejects with LB_ERR, or an item whose data was
// cleared by FreeItems.
CustomPaperEntry *EntryAt(HWND hDlg, int nIndex) {
  if (nIndex < 0) return nullptr;
  const LRESULT data = Item(hDlg, kList, LB_GETITEMDATA, WPARAM(nIndex));
  return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<CustomPaperEntry *>(data);
}

// The entry being edited (the remembered selection the constraint engine
// also reads), or null.
CustomPaperEntry *EditedEntry(HWND hDlg) { return EntryAt(hDlg, g_nCustomPaperSelection); }

// The entry's name, terminated.
void EntryName(const CustomPaperEntry *pEntry, WCHAR (&szName)[CUSTOM_PAPER_NAME_CCH + 1]) {
  // The stored name may fill all CUSTOM_PAPER_NAME_CCH characters with no terminator, so the extra
  // slot is forced to zero; a null entry gives an empty name.
  memset(szName, 0, sizeof(szName));
  if (pEntry) memcpy(szName, pEntry->szName, sizeof(pEntry->szName));
  szName[CUSTOM_PAPER_NAME_CCH] = 0;
}

// The range of width or length in tenths of a millimetre: the field's edit
// rule, else the model's user-paper range.
void Range(int nEditId, int *pnMin, int *pnMax) {
  // Any edit id other than kWidth takes the length range. A bound the rule leaves as EDIT_NO_BOUND
  // keeps the model's; with no model and no rule both bounds are 0.
  const BOOL bWidth = nEditId == kWidth;
  int nMin = Model() ? (bWidth ? Model()->UserPaperWidthMin : Model()->UserPaperLengthMin) : 0;
  int nMax = Model() ? (bWidth ? Model()->UserPaperWidthMax : Model()->UserPaperLengthMax) : 0;
  if (const EditFieldRule *pRule = Ui_FindEditFieldRule(nEditId)) {
    if (pRule->nMinValue != EDIT_NO_BOUND) nMin = pRule->nMinValue;
    if (pRule->nMaxValue != EDIT_NO_BOUND) nMax = pRule->nMaxValue;
  }
  *pnMin = nMin;
  *pnMax = nMax;
}

int DisplayUnitOf(const CustomPaperEntry *pEntry) {
  // An entry's nUnit of 1 means inch; with no entry, the user's unit setting decides.
  return Page_CustomPaperDisplayUnit(pEntry ? pEntry->nUnit : (Ui_IsUserUnitInch() ? 1 : 0));
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A size in display units, rounded to the nearest unit.
int UnitsOf(int64_t v, int nDisplayUnit) {
  // v is in thousandths of a millimetre: a thousandth of an inch is 25.4 of them and a hundredth
  // is 254, and half of each divisor is added to round. For example 210000 in hundredths of an
  // inch is (210000 + 127) / 254 = 827, shown as 8.27.
  switch (nDisplayUnit) {
    case UNIT_THOUSANDTH_IN: return int((v * 10 + 127) / 254);
    case UNIT_HUNDREDTH_IN: return int((v + 127) / 254);
    case UNIT_TENTH_MM: return int((v + 50) / 100);
    default: return int((v + 500) / 1000);
  }
}

// The typed value in display units.
int TypedValue(LPCWSTR pszText, int nDisplayUnit) {
  // The parsed results are scaled down here to the display unit, as Page_CustomPaperStoredSize
  // reads them; the value only positions the spin.
  switch (nDisplayUnit) {
    case UNIT_MM: return Ui_ParseFixed2(pszText) / 100;
    case UNIT_TENTH_MM: return Ui_ParseFixed2(pszText) / 10;
    case UNIT_THOUSANDTH_IN: return Ui_ParseFixed3(pszText);
    default: return Ui_ParseFixed2(pszText);
  }
}

// GetDlgItemTextW cuts text beyond 63 characters.
std::u16string FieldText(HWND hDlg, int nId) {
  WCHAR szText[64] = {};
  GetDlgItemTextW(hDlg, nId, szText, 64);
  return szText;
}

// Sets a size field and its spin position to a number of display units.
void WriteValue(HWND hDlg, int nEdit, int nSpin, int nValue, int nDisplayUnit) {
  // The spin position is set to the same number of display units the text shows, so both stay in
  // step.
  WCHAR szText[32] = {};
  Page_FormatCustomPaperValue(nValue, nDisplayUnit, szText, 32);
  SetDlgItemTextW(hDlg, nEdit, szText);
  Item(hDlg, nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
}

void ShowSize(HWND hDlg, int nEdit, int nSpin) {
  // Keeps the EN_CHANGE handlers from storing the value back while it is shown. With no edited
  // entry the field is cleared and the spin left as it was.
  ShowingScope showing;
  const CustomPaperEntry *pEntry = EditedEntry(hDlg);
  if (!pEntry) {
    SetDlgItemTextW(hDlg, nEdit, u"");
    return;
  }
  int nMin = 0, nMax = 0;
  Range(nEdit, &nMin, &nMax);
  const int nUnit = DisplayUnitOf(pEntry);
  // In the inch units Page_CustomPaperShownValue keeps the shown number inside the range, where
  // plain rounding could land just outside it.
  WriteValue(hDlg, nEdit, nSpin, Page_CustomPaperShownValue(nEdit == kWidth ? pEntry->nWidth : pEntry->nLength, nMin,
                                                            nMax, nUnit),
             nUnit);
}

// Stores a size field into the entry; the printable area keeps its margins.
void StoreSize(HWND hDlg, int nEdit) {
  CustomPaperEntry *pEntry = EditedEntry(hDlg);
  if (!pEntry) return;
  int nMin = 0, nMax = 0;
  Range(nEdit, &nMin, &nMax);
  const std::u16string text = FieldText(hDlg, nEdit);
  // An empty field is read as 0 before Page_CustomPaperStoredSize applies its rounding.
  const int32_t nSize = Page_CustomPaperStoredSize(text.empty() ? u"0" : text.c_str(), nMin, nMax, DisplayUnitOf(pEntry));
  if (nEdit == kWidth) {
    // Moving the printable area's right edge by the change keeps the right margin: width 210000
    // with nImageRight 206000, set to 200000, moves nImageRight to 196000.
    pEntry->nImageRight += nSize - pEntry->nWidth;
    pEntry->nWidth = nSize;
  } else {
    pEntry->nImageBottom += nSize - pEntry->nLength;
    pEntry->nLength = nSize;
  }
}

// The entries of the list into the work area's image, its count following.
void CopyListToImage(HWND hDlg, PageContext *pPage) {
  // Nothing is written when the page has no work area.
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea) return;
  // Zeroed first so slots past the count stay zero; at most CUSTOM_PAPER_MAX_ENTRIES items are
  // copied, and items without data are skipped.
  CustomPaperData image = {};
  int nCount = 0;
  for (int i = 0; i < ListCount(hDlg) && nCount < CUSTOM_PAPER_MAX_ENTRIES; ++i)
    if (const CustomPaperEntry *pEntry = EntryAt(hDlg, i)) image.Entries[nCount++] = *pEntry;
  image.nCount = int16_t(nCount);
  memcpy(&pArea->CustomPaper, &image, sizeof(image));
}

// The constraint check of the entry being edited: its sizes in tenths of a
// millimetre while the engine looks at them. TRUE when it may be left.
BOOL PassesConstraints(HWND hDlg) {
  CustomPaperEntry *pEntry = EditedEntry(hDlg);
  if (!pEntry) return TRUE;
  // The engine reads the sizes in tenths of a millimetre, so the thousandths are divided for the
  // call and multiplied back after it.
  pEntry->nWidth /= 100;
  pEntry->nLength /= 100;
  // kLength is passed as the control the check concerns; only CST_RESULT_REFUSED makes the entry
  // fail.
  const int nResult = DoConstraints(0, hDlg, g_hCustomPaperTooltip, WORD(kLength), -1, 0);
  pEntry->nWidth *= 100;
  pEntry->nLength *= 100;
  return nResult != CST_RESULT_REFUSED;
}

void RefreshItem(HWND hDlg, int nIndex) {
  CustomPaperEntry *pEntry = EntryAt(hDlg, nIndex);
  if (!pEntry) return;
  WCHAR szText[kItemCch] = {};
  Page_FormatCustomPaperItem(pEntry, szText, kItemCch);
  // Deleting the string drops its item data and can drop the selection, so the pointer is set
  // again on the reinserted item and the earlier selection is restored.
  const LRESULT nSel = Item(hDlg, kList, LB_GETCURSEL);
  Item(hDlg, kList, LB_DELETESTRING, WPARAM(nIndex));
  Item(hDlg, kList, LB_INSERTSTRING, WPARAM(nIndex), reinterpret_cast<LPARAM>(szText));
  Item(hDlg, kList, LB_SETITEMDATA, WPARAM(nIndex), reinterpret_cast<LPARAM>(pEntry));
  if (nSel >= 0) Item(hDlg, kList, LB_SETCURSEL, WPARAM(nSel));
}

// Labels, radios, name, sizes and enabling of the entry being edited.
void ShowEntry(HWND hDlg, PageContext *pPage) {
  Page_SetCustomPaperRangeLabels(hDlg, pPage);
  Page_ShowCustomPaperUnit(hDlg, pPage);
  {
    ShowingScope showing;
    WCHAR szName[CUSTOM_PAPER_NAME_CCH + 1];
    EntryName(EditedEntry(hDlg), szName);
    SetDlgItemTextW(hDlg, kName, szName);
  }
  Page_ShowCustomPaperWidth(hDlg, pPage);
  Page_ShowCustomPaperLength(hDlg, pPage);
  Page_EnableCustomPaperFields(hDlg, pPage);
}

void EnableButtons(HWND hDlg) {
  const int nCount = ListCount(hDlg);
  // With nothing edited no name is needed; otherwise an empty name field disables Add, OK and the
  // list, so an unnamed entry cannot be left by those routes.
  const BOOL bNamed = g_nCustomPaperSelection == -1 || !FieldText(hDlg, kName).empty();
  // The stop icon appears exactly when the list is full, the same moment Add is disabled.
  ShowWindow(GetDlgItem(hDlg, kStopIcon), nCount >= CUSTOM_PAPER_MAX_ENTRIES ? SW_SHOW : SW_HIDE);
  Ui_EnableIfVisible(GetDlgItem(hDlg, kAdd), nCount < CUSTOM_PAPER_MAX_ENTRIES && bNamed);
  Ui_EnableIfVisible(GetDlgItem(hDlg, kDelete), nCount > 0);
  Ui_EnableIfVisible(GetDlgItem(hDlg, IDOK), bNamed);
  Ui_EnableIfVisible(GetDlgItem(hDlg, kList), nCount > 0 && bNamed);
}

// The smallest paper id of 512 to 522 that no entry of the list uses; 0 when
// all are used.
int16_t FreePaperId(HWND hDlg) {
  // Each id is checked against every item; an item without data uses no id.
  for (int nId = CUSTOM_PAPER_FIRST_ID; nId <= CUSTOM_PAPER_LAST_ID; ++nId) {
    BOOL bUsed = FALSE;
    for (int i = 0; i < ListCount(hDlg) && !bUsed; ++i)
      if (const CustomPaperEntry *pEntry = EntryAt(hDlg, i)) bUsed = pEntry->nPaperId == nId;
    if (!bUsed) return int16_t(nId);
  }
  return 0;
}

// The defaults of a new entry: the user-defined size of the built-in
// default settings, the margins of the model's user-defined paper and the
// user's unit.
void DefaultEntry(PageContext *pPage, CustomPaperEntry *pEntry) {
  // Fallback sizes in tenths of a millimetre, kept when the scratch allocation or
  // Dmd_ResetDocDMode fails.
  int32_t nWidth = 2100, nLength = 2970;
  const UiState *pUi = Ui_ResolvePageContext(pPage).pUi;
  // LPTR gives a zeroed block, which is freed whether or not the reset succeeds.
  if (auto *pScratch = static_cast<OEMDEV *>(LocalAlloc(LPTR, sizeof(OEMDEV)))) {
    if (Dmd_ResetDocDMode(nullptr, pScratch, 0, pUi ? pUi->szPrinterName : nullptr)) {
      nWidth = pScratch->sizInUserDefPaperMM.cx;
      nLength = pScratch->sizInUserDefPaperMM.cy;
    }
    LocalFree(pScratch);
  }
  int32_t margins[4] = {};
  // The table ends at a row with an empty key; the last UserPaper row wins, and without one the
  // margins stay zero.
  for (const PaperSizeRow *pRow = Model() ? Model()->PaperSizeList : nullptr; pRow && pRow->szKey[0]; ++pRow)
    if (strncmp(pRow->szKey, "UserPaper", sizeof(pRow->szKey)) == 0) memcpy(margins, pRow->Margins, sizeof(margins));
  // Tenths of a millimetre times 100 give the thousandths the entry and FORM_INFO_1W use, and the
  // right and bottom margins are taken off the far edges: width 2100 with right margin 40 gives
  // nWidth 210000 and nImageRight 206000.
  pEntry->nWidth = nWidth * 100;
  pEntry->nLength = nLength * 100;
  pEntry->nImageLeft = margins[0] * 100;
  pEntry->nImageTop = margins[1] * 100;
  pEntry->nImageRight = pEntry->nWidth - margins[2] * 100;
  pEntry->nImageBottom = pEntry->nLength - margins[3] * 100;
  pEntry->nUnit = int16_t(Ui_IsUserUnitInch() ? 1 : 0);
}

// Whether a form of the printer has the name (GetForm level 1 without a
// buffer answers success or ERROR_INSUFFICIENT_BUFFER).
BOOL HasForm(HANDLE hPrinter, LPCWSTR pszName) {
  DWORD cbNeeded = 0;
  if (GetFormW(hPrinter, const_cast<LPWSTR>(pszName), 1, nullptr, 0, &cbNeeded)) return TRUE;
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// The print-server forms of the stored list replaced by forms of the new one.
void ReplaceForms(HANDLE hPrinter, const CustomPaperData &oldList, const CustomPaperData &newList) {
  // Only forms that exist under a non-empty name from the old list are deleted; forms with other
  // names stay.
  for (int i = 0; i < Page_GetCustomPaperCount(&oldList); ++i) {
    WCHAR szName[CUSTOM_PAPER_NAME_CCH + 1];
    EntryName(&oldList.Entries[i], szName);
    if (szName[0] && HasForm(hPrinter, szName)) DeleteFormW(hPrinter, szName);
  }
  // Each new entry is added as a FORM_USER form whose size and printable area are copied unchanged
  // from the entry.
  for (int i = 0; i < Page_GetCustomPaperCount(&newList); ++i) {
    const CustomPaperEntry &entry = newList.Entries[i];
    WCHAR szName[CUSTOM_PAPER_NAME_CCH + 1];
    EntryName(&entry, szName);
    FORM_INFO_1W form = {};
    form.Flags = FORM_USER;
    form.pName = szName;
    form.Size = {entry.nWidth, entry.nLength};
    form.ImageableArea = {entry.nImageLeft, entry.nImageTop, entry.nImageRight, entry.nImageBottom};
    AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&form));
  }
}

// Clearing the item data before freeing makes EntryAt return null for that item afterwards;
// WM_DESTROY calls this to release what Page_InitCustomPaperDlg and Page_AddCustomPaper allocated.
void FreeItems(HWND hDlg) {
  for (int i = 0; i < ListCount(hDlg); ++i)
    if (CustomPaperEntry *pEntry = EntryAt(hDlg, i)) {
      Item(hDlg, kList, LB_SETITEMDATA, WPARAM(i), 0);
      LocalFree(pEntry);
    }
}

// Validation of the entry being edited; on failure the focus goes to the
// failing control and the list shows the edited entry again.
BOOL ValidateOrStay(HWND hDlg, PageContext *pPage) {
  int nControl = 0;
  // Selecting g_nCustomPaperSelection again undoes a selection change the list already made, so
  // the list and the fields show the same entry.
  if (Page_ValidateCustomPaperEntry(hDlg, pPage, &nControl)) return TRUE;
  if (nControl) Ui_FocusControl(hDlg, nControl);
  if (g_nCustomPaperSelection != -1) Item(hDlg, kList, LB_SETCURSEL, WPARAM(g_nCustomPaperSelection));
  return FALSE;
}

}  // namespace

// ---- numbers

int Page_CustomPaperDisplayUnit(int nUnit) {
  // nUnit 1 is inch and any other value metric; IsFine picks the finer step of each.
  if (nUnit == 1) return IsFine() ? UNIT_THOUSANDTH_IN : UNIT_HUNDREDTH_IN;
  return IsFine() ? UNIT_TENTH_MM : UNIT_MM;
}

int Page_CustomPaperShownValue(int32_t nSize, int nMin, int nMax, int nDisplayUnit) {
  // nMin and nMax are tenths of a millimetre, so times 100 they are in the entry's thousandths. In
  // inch units the minimum is rounded up and the maximum down so the shown value stays in range:
  // nMin 900 shows as (900000 + 253) / 254 = 3544 thousandths of an inch. Metric units round to
  // the nearest unit without bounds.
  const int64_t v = nSize, lo = int64_t(nMin) * 100, hi = int64_t(nMax) * 100;
  switch (nDisplayUnit) {
    case UNIT_THOUSANDTH_IN:
      if (v <= lo) return int((int64_t(nMin) * 1000 + 253) / 254);
      if (v < hi) return UnitsOf(v, nDisplayUnit);
      return int(int64_t(nMax) * 1000 / 254);
    case UNIT_HUNDREDTH_IN:
      // A size equal to the minimum takes the rounded-up minimum, and one at or past the maximum
      // takes the rounded-down maximum.
      if (v > lo && v < hi) return UnitsOf(v, nDisplayUnit);
      if (v > lo) return int(hi / 254);
      return int((lo + 253) / 254);
    default: return UnitsOf(v, nDisplayUnit);
  }
}

void Page_FormatCustomPaperValue(int nValue, int nDisplayUnit, LPWSTR pszText, int cchText) {
  if (!pszText || cchText <= 0) return;
  switch (nDisplayUnit) {
    case UNIT_THOUSANDTH_IN: Ui_FormatFixed3(nValue, pszText, cchText); return;
    case UNIT_HUNDREDTH_IN: Ui_FormatFixed2(nValue, pszText, cchText); return;
    // Tenths of a millimetre show one decimal, so 2100 becomes 210.0; whole millimetres print as a
    // plain number.
    case UNIT_TENTH_MM: {
      WCHAR szText[32];
      wsprintfW(szText, u"%d.%d", nValue / 10, nValue % 10);
      lstrcpynW(pszText, szText, cchText);
      return;
    }
    default: {
      WCHAR szText[32];
      wsprintfW(szText, u"%d", nValue);
      lstrcpynW(pszText, szText, cchText);
      return;
    }
  }
}

int32_t Page_CustomPaperStoredSize(LPCWSTR pszText, int nMin, int nMax, int nDisplayUnit) {
  // Null or empty text counts as 0. Each case rounds the typed value to whole tenths of a
  // millimetre and returns thousandths.
  if (!pszText || !pszText[0]) pszText = u"0";
  switch (nDisplayUnit) {
    // Example: 8.268 inch parses as 8268, and (8268 * 254 + 500) / 1000 = 2100 tenths, stored as
    // 210000.
    case UNIT_THOUSANDTH_IN: return int32_t((int64_t(Ui_ParseFixed3(pszText)) * 254 + 500) / 1000 * 100);
    // Example: 8.27 inch parses as 827, and (827 * 254 + 50) / 100 = 2101 tenths, stored as
    // 210100.
    case UNIT_HUNDREDTH_IN: return int32_t((int64_t(Ui_ParseFixed2(pszText)) * 254 + 50) / 100 * 100);
    case UNIT_TENTH_MM: return int32_t(int64_t(Ui_ParseFixed2(pszText) / 10) * 100);
    default: {
      // Whole millimetres: the one number that rounds to a bound stores the
      // bound itself.
      const int64_t n = Ui_ParseFixed2(pszText) / 100;
      // Example: nMin 554 shows as 55, and typing 55 stores 55400 rather than 55000, which is
      // below the range; nMax 4576 shows as 458, and 458 stores 457600.
      if (n == (nMin + 5) / 10 && n * 10 < nMin) return nMin * 100;
      if (n == (nMax + 5) / 10 && n * 10 > nMax) return nMax * 100;
      return int32_t(n * 1000);
    }
  }
}

int32_t Page_CustomPaperClampedSize(LPCWSTR pszText, int nMin, int nMax, int nDisplayUnit) {
  // Unlike Page_CustomPaperStoredSize, this clamps the typed value into the range; the inch cases
  // clamp in display units with the same rounded bounds as Page_CustomPaperShownValue.
  if (!pszText) pszText = u"";
  const int64_t lo = int64_t(nMin) * 100, hi = int64_t(nMax) * 100;
  switch (nDisplayUnit) {
    case UNIT_THOUSANDTH_IN: {
      const int t = Clamp(Ui_ParseFixed3(pszText), int((int64_t(nMin) * 1000 + 253) / 254), int(int64_t(nMax) * 1000 / 254));
      // Thousandths of an inch to thousandths of a millimetre, rounded: 3544 gives (900176 + 5) /
      // 10 = 90018.
      return int32_t((int64_t(t) * 254 + 5) / 10);
    }
    case UNIT_HUNDREDTH_IN: {
      const int h = Clamp(Ui_ParseFixed2(pszText), int((lo + 253) / 254), int(hi / 254));
      // Each hundredth of an inch is exactly 254 thousandths of a millimetre.
      return int32_t(int64_t(h) * 254);
    }
    case UNIT_TENTH_MM: {
      const int64_t v = int64_t(Ui_ParseFixed2(pszText) / 10) * 100;
      return int32_t(v < lo ? lo : v > hi ? hi : v);
    }
    default: {
      const int64_t v = int64_t(Ui_ParseFixed2(pszText) / 100) * 1000;
      return int32_t(v < lo ? lo : v > hi ? hi : v);
    }
  }
}

int32_t Page_ClampUnitText(HWND hDlg, void *, int nMin, int nMax, BOOL bInch, int nControlId) {
  // bInch picks the inch or metric display unit at the model's fineness, and the control's text is
  // read and clamped in that unit.
  const int nUnit = Page_CustomPaperDisplayUnit(bInch ? 1 : 0);
  return Page_CustomPaperClampedSize(FieldText(hDlg, nControlId).c_str(), nMin, nMax, nUnit);
}

void Page_FormatCustomPaperItem(const CustomPaperEntry *pEntry, LPWSTR pszText, int cchText) {
  if (!pszText || cchText <= 0) return;
  pszText[0] = 0;
  if (!pEntry) return;
  WCHAR szName[CUSTOM_PAPER_NAME_CCH + 1];
  EntryName(pEntry, szName);
  // The name and sizes are split by a tab, which aligns the sizes at the list's tab stop; a
  // millimetre entry of 210000 by 297000 reads as the name, a tab and (210 x 297mm).
  const int64_t w = pEntry->nWidth, l = pEntry->nLength;
  WCHAR szText[kItemCch + 64] = {};
  switch (Page_CustomPaperDisplayUnit(pEntry->nUnit)) {
    case UNIT_THOUSANDTH_IN: {
      const int a = UnitsOf(w, UNIT_THOUSANDTH_IN), b = UnitsOf(l, UNIT_THOUSANDTH_IN);
      wsprintfW(szText, u"%s\t(%d.%03d x %d.%03dinch)", szName, a / 1000, a % 1000, b / 1000, b % 1000);
      break;
    }
    case UNIT_HUNDREDTH_IN: {
      const int a = UnitsOf(w, UNIT_HUNDREDTH_IN), b = UnitsOf(l, UNIT_HUNDREDTH_IN);
      wsprintfW(szText, u"%s\t(%d.%02d x %d.%02dinch)", szName, a / 100, a % 100, b / 100, b % 100);
      break;
    }
    case UNIT_TENTH_MM: {
      const int a = UnitsOf(w, UNIT_TENTH_MM), b = UnitsOf(l, UNIT_TENTH_MM);
      wsprintfW(szText, u"%s\t(%d.%01d x %d.%01dmm)", szName, a / 10, a % 10, b / 10, b % 10);
      break;
    }
    default:
      wsprintfW(szText, u"%s\t(%d x %dmm)", szName, UnitsOf(w, UNIT_MM), UnitsOf(l, UNIT_MM));
      break;
  }
  // The copy is cut to the smaller of the caller's buffer and kItemCch.
  lstrcpynW(pszText, szText, cchText < kItemCch ? cchText : kItemCch);
}

// Follows the list box's selection, which can differ from the edited entry while a selection
// change is being checked.
CustomPaperEntry *Page_GetCurrentCustomPaper(HWND hDlg) {
  return EntryAt(hDlg, int(Item(hDlg, kList, LB_GETCURSEL)));
}

// ---- showing and storing the entry being edited

void Page_SetCustomPaperRangeLabels(HWND hDlg, PageContext *pPage) {
  // The range labels use the edited entry's display unit, or the user's unit when nothing is
  // edited.
  const int nUnit = DisplayUnitOf(EditedEntry(hDlg));
  Ui_SetEditRangeLabel(hDlg, pPage, kWidth, kWidthSpin, kWidthLabel, UNIT_TENTH_MM, nUnit);
  Ui_SetEditRangeLabel(hDlg, pPage, kLength, kLengthSpin, kLengthLabel, UNIT_TENTH_MM, nUnit);
}

void Page_ShowCustomPaperWidth(HWND hDlg, PageContext *) { ShowSize(hDlg, kWidth, kWidthSpin); }
void Page_ShowCustomPaperLength(HWND hDlg, PageContext *) { ShowSize(hDlg, kLength, kLengthSpin); }

void Page_ShowCustomPaperUnit(HWND hDlg, PageContext *) {
  const CustomPaperEntry *pEntry = EditedEntry(hDlg);
  // Without an entry the radios follow the user's unit setting.
  const BOOL bInch = pEntry ? pEntry->nUnit == 1 : Ui_IsUserUnitInch();
  CheckDlgButton(hDlg, kRadioMm, bInch ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(hDlg, kRadioInch, bInch ? BST_CHECKED : BST_UNCHECKED);
}

void Page_EnableCustomPaperFields(HWND hDlg, PageContext *) {
  // All editing controls are disabled when no entry is edited, for example after the last entry is
  // deleted.
  const BOOL bEdited = EditedEntry(hDlg) != nullptr;
  for (int nId : {kName, kWidth, kWidthSpin, kLength, kLengthSpin, kRadioMm, kRadioInch})
    Ui_EnableIfVisible(GetDlgItem(hDlg, nId), bEdited);
}

void Page_UpdateCustomPaperButtons(HWND hDlg, PageContext *pPage) {
  EnableButtons(hDlg);
  DispHintControl(hDlg, pPage, CUSTOM_PAPER_DIALOG);
}

void Page_StoreCustomPaperName(HWND hDlg, PageContext *) {
  CustomPaperEntry *pEntry = EditedEntry(hDlg);
  if (!pEntry) return;
  // GetDlgItemTextW keeps at most CUSTOM_PAPER_NAME_CCH - 1 characters plus a terminator; the
  // whole zeroed buffer is copied so the old name leaves no tail.
  WCHAR szName[CUSTOM_PAPER_NAME_CCH] = {};
  GetDlgItemTextW(hDlg, kName, szName, CUSTOM_PAPER_NAME_CCH);
  memcpy(pEntry->szName, szName, sizeof(szName));
}

void Page_StoreCustomPaperWidth(HWND hDlg, PageContext *) { StoreSize(hDlg, kWidth); }
void Page_StoreCustomPaperLength(HWND hDlg, PageContext *) { StoreSize(hDlg, kLength); }

void Page_RefreshCustomPaperItem(HWND hDlg, PageContext *) { RefreshItem(hDlg, g_nCustomPaperSelection); }

// ---- the steps

int Page_IsCustomPaperNameFree(HWND hDlg, PageContext *pPage, int nOwnIndex, LPCWSTR pszName) {
  // Returns 1 when the name is free and 0 when it is taken; a null name counts as taken. All
  // comparisons ignore case.
  if (!pszName) return 0;
  // Names from fixed-size fields are copied into a terminated buffer of at most 63 characters
  // before comparing, since those fields need not end in a terminator.
  auto same = [&](const WCHAR *pText, size_t cch) {
    WCHAR szText[64] = {};
    memcpy(szText, pText, (cch < 63 ? cch : 63) * sizeof(WCHAR));
    return lstrcmpiW(szText, pszName) == 0;
  };
  if (const DeviceModel *pModel = Model()) {
    for (const PaperSizeRow *p = pModel->PaperSizeList; p && p->szKey[0]; ++p)
      if (same(p->szText, 48)) return 0;
    for (const OutPaperSizeRow *p = pModel->OutPaperSizeList; p && p->szKey[0]; ++p)
      if (same(p->szText, 48)) return 0;
  }
  // nOwnIndex skips the entry being edited, so keeping its own name is no clash.
  for (int i = 0; i < ListCount(hDlg); ++i)
    if (const CustomPaperEntry *pEntry = EntryAt(hDlg, i); pEntry && i != nOwnIndex)
      if (same(pEntry->szName, CUSTOM_PAPER_NAME_CCH)) return 0;
  // In sheet mode the printer's forms are not consulted, just as Page_CustomPaperOk then leaves
  // them unchanged.
  if (Ui_GetSheetModeFlag(pPage)) return 1;
  // The printer's forms, except those that the stored list put there.
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  DWORD cbNeeded = 0, nForms = 0;
  // The first call has no buffer and only reports the size; no forms, or a failed allocation,
  // count as free.
  EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &nForms);
  if (cbNeeded == 0) return 1;
  BYTE *pForms = static_cast<BYTE *>(LocalAlloc(LPTR, cbNeeded));
  if (!pForms) return 1;
  int bFree = 1;
  if (EnumFormsW(hPrinter, 1, pForms, cbNeeded, &cbNeeded, &nForms)) {
    const auto *pInfo = reinterpret_cast<const FORM_INFO_1W *>(pForms);
    for (DWORD i = 0; i < nForms && bFree; ++i) {
      // A form with the same name blocks the name unless the snapshot of the stored list holds it,
      // since OK deletes those forms before adding the new ones.
      if (!pInfo[i].pName || lstrcmpiW(pInfo[i].pName, pszName) != 0) continue;
      BOOL bStored = FALSE;
      for (int k = 0; pArea && k < Page_GetCustomPaperCount(&pArea->CustomPaperSnapshot) && !bStored; ++k) {
        WCHAR szStored[CUSTOM_PAPER_NAME_CCH + 1];
        EntryName(&pArea->CustomPaperSnapshot.Entries[k], szStored);
        bStored = lstrcmpiW(szStored, pInfo[i].pName) == 0;
      }
      if (!bStored) bFree = 0;
    }
  }
  LocalFree(pForms);
  return bFree;
}

int Page_ValidateCustomPaperEntry(HWND hDlg, PageContext *pPage, int *pnControl) {
  // Returns 1 when nothing is edited. On failure *pnControl names the control for ValidateOrStay
  // to focus.
  if (pnControl) *pnControl = 0;
  const CustomPaperEntry *pEntry = EditedEntry(hDlg);
  if (!pEntry) return 1;
  auto fail = [&](int nControl) {
    if (pnControl) *pnControl = nControl;
    return 0;
  };
  const std::u16string name = FieldText(hDlg, kName);
  // An empty name and a taken name get the same warning.
  if (name.empty() || !Page_IsCustomPaperNameFree(hDlg, pPage, g_nCustomPaperSelection, name.c_str())) {
    Ui_MessageBoxStrText(hDlg, 1, 240, 0, MB_ICONWARNING, name.c_str(), nullptr);
    return fail(kName);
  }
  // For models that want the length at least the width, a shorter length fails only when
  // Ui_WarningBoxStrAt answers nonzero.
  if (Model() && Model()->Paper_L_LargerThan_W && pEntry->nLength < pEntry->nWidth &&
      Ui_WarningBoxStrAt(hDlg, 1 * UI_MESSAGE_CCH, 220 * UI_MESSAGE_CCH, 0))
    return fail(kWidth);
  const int nUnit = DisplayUnitOf(pEntry);
  // The field checks run in the order name, width, length, and the first failure stops the rest.
  if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kName, 0, UNIT_PLAIN, UNIT_PLAIN, kNameLimit)) return fail(kName);
  if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kWidth, kWidthSpin, UNIT_TENTH_MM, nUnit, 16)) return fail(kWidth);
  if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kLength, kLengthSpin, UNIT_TENTH_MM, nUnit, 16)) return fail(kLength);
  return 1;
}

void Page_InitCustomPaperDlg(HWND hDlg, PageContext *pPage) {
  // Stored first so Context finds the page in every later message.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  // Nothing is edited until the list is filled, so handlers fired while the fields are set up find
  // nothing to store.
  g_nCustomPaperSelection = -1;
  Ui_ApplyDispStringsCmn(hDlg, g_DispStr_Property_0);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_CustomPaper);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hCustomPaperTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  CustomPaperData stored = {};
  Page_ReadCustomPaperData(Ui_GetPrinterHandle(pPage), &stored);
  // The stored data becomes both the working image, updated as entries change, and the snapshot,
  // kept as read so OK knows which forms to delete.
  if (pArea) {
    // Cleared so the first edit is not taken for a spin step.
    pArea->bCustomSpinChanged = 0;
    memcpy(&pArea->CustomPaper, &stored, sizeof(stored));
    memcpy(&pArea->CustomPaperSnapshot, &stored, sizeof(stored));
  }
  Ui_LimitEditText(hDlg, pPage, kName, kNameLimit);
  Item(hDlg, kWidthSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, kWidth)));
  Item(hDlg, kLengthSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, kLength)));
  Item(hDlg, kWidthSpin, UDM_SETBASE, 10);
  Item(hDlg, kLengthSpin, UDM_SETBASE, 10);

  // Tab stop in dialog units for the tab between name and size in each item.
  int nTabStop = 80;
  Item(hDlg, kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nTabStop));
  for (int i = 0; i < Page_GetCustomPaperCount(&stored); ++i) {
    // Each item owns a copy, freed by FreeItems, or at once when the string cannot be added.
    auto *pEntry = static_cast<CustomPaperEntry *>(LocalAlloc(LPTR, sizeof(CustomPaperEntry)));
    if (!pEntry) continue;  // left out of the list
    *pEntry = stored.Entries[i];
    WCHAR szText[kItemCch] = {};
    Page_FormatCustomPaperItem(pEntry, szText, kItemCch);
    const LRESULT n = Item(hDlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
    if (n < 0) {
      LocalFree(pEntry);
      continue;
    }
    Item(hDlg, kList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pEntry));
  }
  // The first entry, if any, becomes the edited one; otherwise the fields stay disabled.
  if (ListCount(hDlg) > 0) {
    Item(hDlg, kList, LB_SETCURSEL, 0);
    g_nCustomPaperSelection = 0;
  }
  ShowEntry(hDlg, pPage);
  EnableButtons(hDlg);
  // Constraint check over the whole dialog, with no particular control.
  DoConstraints(0, hDlg, g_hCustomPaperTooltip, 0, -1, 0);
  DispHintControl(hDlg, pPage, kOpeningHint);
}

void Page_CustomPaperSpinDelta(HWND hDlg, PageContext *pPage, NMUPDOWN *pUpDown) {
  if (!pUpDown) return;
  const int nSpin = int(pUpDown->hdr.idFrom);
  // Any spin other than the width spin is treated as the length spin.
  const int nEdit = nSpin == kWidthSpin ? kWidth : kLength;
  int nLow = 0, nHigh = 0;
  Item(hDlg, nSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLow), reinterpret_cast<LPARAM>(&nHigh));
  // The two ends are put in order before clamping, since the control's range can run downward.
  const int nPos = Clamp(pUpDown->iPos + pUpDown->iDelta, nLow < nHigh ? nLow : nHigh, nLow < nHigh ? nHigh : nLow);
  // The flag tells SizeChanged that this text came from the spin, which moves its own position
  // once the notification returns, so the EN_CHANGE must not set it too.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->bCustomSpinChanged = 1;
  WCHAR szText[32] = {};
  Page_FormatCustomPaperValue(nPos, DisplayUnitOf(EditedEntry(hDlg)), szText, 32);
  SetDlgItemTextW(hDlg, nEdit, szText);  // its EN_CHANGE stores the size
}

namespace {

void SizeChanged(HWND hDlg, PageContext *pPage, int nEdit, int nSpin) {
  // Runs for each user edit of a size field, never while the dialog is showing values.
  const int nUnit = DisplayUnitOf(EditedEntry(hDlg));
  Ui_ValidateEditOnChangeUnits(hDlg, pPage, nEdit, nSpin, UNIT_TENTH_MM, nUnit);
  const int nValue = TypedValue(FieldText(hDlg, nEdit).c_str(), nUnit);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  // The flag is used up here, so only the one change made by Page_CustomPaperSpinDelta skips
  // setting the position.
  if (pArea && pArea->bCustomSpinChanged)
    pArea->bCustomSpinChanged = 0;
  else
    Item(hDlg, nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
  // The entry is stored from the field text, then its list text and the button states follow it.
  StoreSize(hDlg, nEdit);
  Page_RefreshCustomPaperItem(hDlg, pPage);
  Page_UpdateCustomPaperButtons(hDlg, pPage);
}

}  // namespace

void Page_CustomPaperWidthChanged(HWND hDlg, PageContext *pPage) { SizeChanged(hDlg, pPage, kWidth, kWidthSpin); }
void Page_CustomPaperLengthChanged(HWND hDlg, PageContext *pPage) { SizeChanged(hDlg, pPage, kLength, kLengthSpin); }

void Page_CustomPaperSelChanged(HWND hDlg, PageContext *pPage) {
  // The list already shows the new selection here, but g_nCustomPaperSelection, and so
  // EditedEntry, still names the previous entry, which must pass its checks before the switch is
  // accepted.
  const int nPrevious = g_nCustomPaperSelection;
  if (nPrevious != -1) {
    if (!ValidateOrStay(hDlg, pPage)) return;
    // A refused constraint puts the list back on the previous entry and the focus on width.
    if (!PassesConstraints(hDlg)) {
      Ui_FocusControl(hDlg, kWidth);
      Item(hDlg, kList, LB_SETCURSEL, WPARAM(nPrevious));
      return;
    }
    // RefreshItem restores the selection it finds, so the new selection is read first and set
    // again after the previous item's text is rebuilt.
    const LRESULT nNow = Item(hDlg, kList, LB_GETCURSEL);
    RefreshItem(hDlg, nPrevious);
    Item(hDlg, kList, LB_SETCURSEL, WPARAM(nNow));
  }
  const LRESULT nSel = Item(hDlg, kList, LB_GETCURSEL);
  // With no selection nothing is edited, and ShowEntry disables the fields.
  g_nCustomPaperSelection = nSel < 0 ? -1 : int(nSel);
  ShowEntry(hDlg, pPage);
}

void Page_AddCustomPaper(HWND hDlg, PageContext *pPage) {
  // The current entry must pass the same checks as on a selection change before a new entry is
  // added.
  if (g_nCustomPaperSelection != -1) {
    if (!ValidateOrStay(hDlg, pPage)) return;
    if (!PassesConstraints(hDlg)) {
      Ui_FocusControl(hDlg, kWidth);
      return;
    }
    RefreshItem(hDlg, g_nCustomPaperSelection);
  }
  // Add does nothing on a full list, which EnableButtons also prevents by disabling it.
  if (ListCount(hDlg) >= CUSTOM_PAPER_MAX_ENTRIES) return;
  auto *pEntry = static_cast<CustomPaperEntry *>(LocalAlloc(LPTR, sizeof(CustomPaperEntry)));
  if (!pEntry) return;
  // A new entry copies the edited entry's sizes, margins and unit, or takes the defaults; its name
  // is cleared so it must be named before Add, OK or the list enable again, and it takes the
  // smallest free paper id, 0 when none is free.
  if (const CustomPaperEntry *pSelected = EditedEntry(hDlg))
    *pEntry = *pSelected;
  else
    DefaultEntry(pPage, pEntry);
  memset(pEntry->szName, 0, sizeof(pEntry->szName));
  pEntry->nPaperId = FreePaperId(hDlg);
  WCHAR szText[kItemCch] = {};
  Page_FormatCustomPaperItem(pEntry, szText, kItemCch);
  const LRESULT n = Item(hDlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
  if (n < 0) {
    LocalFree(pEntry);
    return;
  }
  Item(hDlg, kList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pEntry));
  // The new entry becomes both the list's selection and the edited entry.
  Item(hDlg, kList, LB_SETCURSEL, WPARAM(n));
  g_nCustomPaperSelection = int(n);
  CopyListToImage(hDlg, pPage);
  DispHintControl(hDlg, pPage, CUSTOM_PAPER_DIALOG);
  ShowEntry(hDlg, pPage);
  Page_UpdateCustomPaperButtons(hDlg, pPage);
  Ui_FocusControl(hDlg, kName);
}

void Page_DeleteCustomPaper(HWND hDlg, PageContext *pPage) {
  // The index is kept before the entry is freed; only an IDYES answer deletes.
  const int nIndex = g_nCustomPaperSelection;
  CustomPaperEntry *pEntry = EditedEntry(hDlg);
  if (!pEntry) return;
  WCHAR szName[CUSTOM_PAPER_NAME_CCH + 1];
  EntryName(pEntry, szName);
  if (Ui_MessageBoxStrText(hDlg, 5, 6, 330, MB_ICONQUESTION | MB_YESNO, szName, nullptr) != IDYES) return;
  Item(hDlg, kList, LB_DELETESTRING, WPARAM(nIndex));
  LocalFree(pEntry);
  const int nCount = ListCount(hDlg);
  // The next entry takes the deleted one's place, or the last one when the final entry went:
  // deleting index 2 of three leaves index 1 selected.
  g_nCustomPaperSelection = nCount == 0 ? -1 : (nIndex < nCount ? nIndex : nCount - 1);
  if (g_nCustomPaperSelection != -1) Item(hDlg, kList, LB_SETCURSEL, WPARAM(g_nCustomPaperSelection));
  CopyListToImage(hDlg, pPage);
  // The list changed, so the constraints are checked again for the whole dialog.
  DoConstraints(0, hDlg, g_hCustomPaperTooltip, 0, -1, 0);
  DispHintControl(hDlg, pPage, CUSTOM_PAPER_DIALOG);
  ShowEntry(hDlg, pPage);
  Page_UpdateCustomPaperButtons(hDlg, pPage);
  // Focus goes to the list, or to Add when the list is empty.
  Ui_FocusControl(hDlg, nCount > 0 ? kList : kAdd);
}

void Page_SwitchCustomPaperUnit(HWND hDlg, PageContext *pPage, int nRadioId) {
  CustomPaperEntry *pEntry = EditedEntry(hDlg);
  if (!pEntry) return;
  const int16_t nOld = pEntry->nUnit;
  // The unit is read from the radios' state; a refused or conflicting constraint result restores
  // the old unit and the radios.
  pEntry->nUnit = int16_t(IsDlgButtonChecked(hDlg, kRadioMm) == BST_CHECKED ? 0 : 1);
  const int nResult = DoConstraints(0, hDlg, g_hCustomPaperTooltip, WORD(nRadioId), -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pEntry->nUnit = nOld;
    Page_ShowCustomPaperUnit(hDlg, pPage);
  }
  DispHintControl(hDlg, pPage, CUSTOM_PAPER_DIALOG);
  Page_RefreshCustomPaperItem(hDlg, pPage);
  Page_SetCustomPaperRangeLabels(hDlg, pPage);
  // Showing the sizes converts them to the new unit through Page_CustomPaperShownValue.
  Page_ShowCustomPaperWidth(hDlg, pPage);
  Page_ShowCustomPaperLength(hDlg, pPage);
  // The shown sizes are taken back within the range and stored as shown, so
  // the stored size is the size the new unit shows.
  const BOOL bInch = pEntry->nUnit == 1;
  const int nUnit = DisplayUnitOf(pEntry);
  const int kFields[][2] = {{kWidth, kWidthSpin}, {kLength, kLengthSpin}};
  for (const auto &field : kFields) {
    int nMin = 0, nMax = 0;
    Range(field[0], &nMin, &nMax);
    // Reads the shown text back in thousandths of a millimetre, clamped into the range.
    const int32_t v = Page_ClampUnitText(hDlg, nullptr, nMin, nMax, bInch, field[0]);
    {
      ShowingScope showing;
      // Written under ShowingScope so EN_CHANGE does not run SizeChanged; StoreSize then stores
      // the text itself.
      WriteValue(hDlg, field[0], field[1], UnitsOf(v, nUnit), nUnit);
    }
    StoreSize(hDlg, field[0]);
  }
  Page_RefreshCustomPaperItem(hDlg, pPage);
}

void Page_CustomPaperOk(HWND hDlg, PageContext *pPage) {
  // On a failed check the dialog stays open with focus on the failing control.
  if (!ValidateOrStay(hDlg, pPage)) return;
  if (EditedEntry(hDlg)) {
    // The fields are stored before the constraint check so it sees what is typed.
    Page_StoreCustomPaperName(hDlg, pPage);
    Page_StoreCustomPaperWidth(hDlg, pPage);
    Page_StoreCustomPaperLength(hDlg, pPage);
    if (!PassesConstraints(hDlg)) {
      Ui_FocusControl(hDlg, kWidth);
      return;
    }
    // Showing and storing again rounds each size through its display unit, so the saved size is
    // the one the field shows.
    Page_ShowCustomPaperWidth(hDlg, pPage);
    Page_ShowCustomPaperLength(hDlg, pPage);
    Page_StoreCustomPaperWidth(hDlg, pPage);
    Page_StoreCustomPaperLength(hDlg, pPage);
    DispHintControl(hDlg, pPage, CUSTOM_PAPER_DIALOG);
  }
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  CopyListToImage(hDlg, pPage);
  CustomPaperData image = {};
  // With no work area the written image stays zeroed.
  if (pArea) memcpy(&image, &pArea->CustomPaper, sizeof(image));
  // The list is written first: the print server's forms change only once it
  // is stored, so a failed write loses neither the stored list nor a form.
  const DWORD dwResult = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(CUSTOM_PAPER_VALUE_NAME), REG_BINARY,
                                         reinterpret_cast<LPBYTE>(&image), sizeof(image));
  if (dwResult != ERROR_SUCCESS) {
    Ui_MessageBoxStrText(hDlg, 1, CUSTOM_PAPER_SAVE_FAILED_MESSAGE, 0, MB_ICONWARNING, nullptr, nullptr);
    return;  // the dialog stays open; Cancel leaves it
  }
  // No entry is edited from here until the dialog ends.
  g_nCustomPaperSelection = -1;
  // Forms change only outside sheet mode and with a work area holding the snapshot; OK ends the
  // dialog with 1, Cancel with 2.
  if (!Ui_GetSheetModeFlag(pPage) && pArea) ReplaceForms(hPrinter, pArea->CustomPaperSnapshot, image);
  EndDialog(hDlg, 1);
}

INT_PTR Page_CustomPaperOnCommand(HWND hDlg, WPARAM wParam, LPARAM) {
  PageContext *pPage = Context(hDlg);
  // wParam is compared whole, control id with notification code, so IDOK and IDCANCEL match only
  // with code 0 (BN_CLICKED), and any other notification falls to default and returns 0.
  switch (wParam) {
    case IDOK:
      Page_CustomPaperOk(hDlg, pPage);
      return 1;
    case IDCANCEL:
      EndDialog(hDlg, 2);
      return 1;
    case 9:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, kHelpContext);
      return 1;
    case MAKEWPARAM(kRadioMm, BN_CLICKED):
    case MAKEWPARAM(kRadioInch, BN_CLICKED):
      Page_SwitchCustomPaperUnit(hDlg, pPage, LOWORD(wParam));
      return 1;
    case MAKEWPARAM(kAdd, BN_CLICKED):
      Page_AddCustomPaper(hDlg, pPage);
      return 1;
    case MAKEWPARAM(kDelete, BN_CLICKED):
      Page_DeleteCustomPaper(hDlg, pPage);
      return 1;
    case MAKEWPARAM(kList, LBN_SELCHANGE):
      Page_CustomPaperSelChanged(hDlg, pPage);
      return 1;
    case MAKEWPARAM(kName, EN_CHANGE):
      // Ignored while the dialog writes the name itself; otherwise the typed name is stored and
      // shown in the list at once.
      if (g_bShowing) return 1;
      Page_StoreCustomPaperName(hDlg, pPage);
      Page_RefreshCustomPaperItem(hDlg, pPage);
      Page_UpdateCustomPaperButtons(hDlg, pPage);
      return 1;
    case MAKEWPARAM(kName, EN_UPDATE):
      if (!g_bShowing) Ui_ValidateEditOnChange(hDlg, pPage, kName, 0, 0, 0, kNameLimit);
      return 1;
    case MAKEWPARAM(kWidth, EN_CHANGE):
      if (!g_bShowing) Page_CustomPaperWidthChanged(hDlg, pPage);
      return 1;
    case MAKEWPARAM(kLength, EN_CHANGE):
      if (!g_bShowing) Page_CustomPaperLengthChanged(hDlg, pPage);
      return 1;
    default:
      return 0;
  }
}

INT_PTR CALLBACK Page_CustomPaperDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The device hook sees each message first, and when it sets bHandled its result is returned and
  // the handling below skipped.
  if (auto pfnHook = reinterpret_cast<PFN_DDProc_DlgProc>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DLG_PROC])) {
    BOOL bHandled = FALSE;
    const INT_PTR result = pfnHook(CUSTOM_PAPER_DIALOG, hDlg, uMsg, wParam, lParam, &bHandled);
    if (bHandled) return result;
  }
  switch (uMsg) {
    case WM_INITDIALOG:
      // lParam carries the PageContext given when the dialog was created.
      Page_InitCustomPaperDlg(hDlg, reinterpret_cast<PageContext *>(lParam));
      return 1;
    case WM_COMMAND:
      return Page_CustomPaperOnCommand(hDlg, wParam, lParam);
    case WM_NOTIFY: {
      auto *pHdr = reinterpret_cast<NMHDR *>(lParam);
      // Only up-down position changes are handled; other notifications return 0.
      if (!pHdr || pHdr->code != UDN_DELTAPOS) return 0;
      Page_CustomPaperSpinDelta(hDlg, Context(hDlg), reinterpret_cast<NMUPDOWN *>(lParam));
      // A zero result lets the up-down control accept the change and move to the new position.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
      return 1;
    }
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      if (!pDis) return 0;
      // The hint icon and the stop icons are drawn by the hint helpers; other owner-drawn items
      // return 0.
      if (pDis->CtlID == 1015) {
        Hint_DrawHintIcon(hDlg, pDis);
        return 1;
      }
      if (pDis->CtlID == kStopIcon) {
        Hint_DrawStopIcons(hDlg, kStopIcon, pDis, g_StopIconTable);
        return 1;
      }
      return 0;
    }
    case WM_HELP:
      // HELP_WM_HELP with the control's window and kHelpMap shows the popup for the control the
      // user asked about.
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(kHelpMap));
      return 1;
    case WM_CONTEXTMENU:
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpMap));
      return 1;
    case WM_DESTROY:
      // Frees each item's entry and leaves nothing edited, so no stale index remains for the next
      // opening.
      FreeItems(hDlg);
      g_nCustomPaperSelection = -1;
      return 0;
    default:
      return 0;
  }
}
