// What the stamp dialogs share: the date/time preview, the edited format
// record, the option lists and the colour swatch items.
#include <cstring>

#include "dialog_helpers.h"
#include "hints.h"
#include "sheet/page_items.h"
#include "stamp/stamp_dialogs.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// The text between a display text's first and last character.
std::u16string Inner(LPCWSTR pszText) {
  // A null text counts as empty, and a text shorter than two characters gives an empty result; a
  // five-character text keeps its middle three.
  const std::u16string text = pszText ? pszText : u"";
  return text.size() < 2 ? std::u16string() : text.substr(1, text.size() - 2);
}

// Scans up to the end row, the first row whose key starts with a zero character. It returns the
// first row with the value, so a value listed twice always resolves to the earlier row; null when
// no row matches.
const OptionValueRow *RowOfValue(const OptionValueRow *pRows, int nValue) {
  for (const OptionValueRow *p = pRows; p->szKey[0]; ++p)
    if (p->nValue == nValue) return p;
  return nullptr;
}

}  // namespace

void Stamp_ComposeDateTimePreview(LPCWSTR pszDate, LPCWSTR pszTime, BOOL bTimeOn, LPWSTR pszOut, int cchOut) {
  if (!pszOut || cchOut <= 0) return;
  std::u16string text = Inner(pszDate);
  if (bTimeOn) text += u" " + Inner(pszTime);
  // The limit is the smaller of cchOut and STAMP_PREVIEW_CCH, less one for the terminator. With
  // cchOut 10 and a 14-character text (8 date, a space, 5 time), 9 characters are copied and the
  // tenth slot gets the zero.
  size_t cch = size_t(cchOut < STAMP_PREVIEW_CCH ? cchOut : STAMP_PREVIEW_CCH) - 1;
  if (text.size() < cch) cch = text.size();
  memcpy(pszOut, text.data(), cch * sizeof(WCHAR));
  pszOut[cch] = 0;
}

BOOL Stamp_FormatDateTimePreview(int nDateFormat, int nTimeFormat, BOOL bTimeOn, LPWSTR pszOut, int cchOut) {
  if (!pszOut || cchOut <= 0) return FALSE;
  // Cleared first so that every FALSE return below leaves an empty text.
  pszOut[0] = 0;
  const OptionValueRow *pDate = RowOfValue(g_Opt_DateFormat, nDateFormat);
  const OptionValueRow *pTime = RowOfValue(g_Opt_TimeFormat, nTimeFormat);
  if (!pDate || (bTimeOn && !pTime)) return FALSE;
  // With the time off, a missing time row is allowed; an empty time text is passed and the compose
  // step ignores it anyway.
  Stamp_ComposeDateTimePreview(pDate->szText, pTime ? pTime->szText : u"", bTimeOn, pszOut, cchOut);
  return TRUE;
}

DateTimeFormatInfo *Stamp_GetEditedDateTimeFormat(const PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return nullptr;
  const PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  // A page without a work area edits DPE_DateTime.
  return pWork && pWork->byDateTimeTarget == STAMP_TARGET_COPY_PROTECT ? &pRec->CP_DateTime : &pRec->DPE_DateTime;
}

void Stamp_KeepOpen(HWND hDlg, int nFocus) {
  Ui_FocusControl(hDlg, nFocus);
  // The dialog procedure's message result is kept in the window's DWLP_MSGRESULT slot, so 1
  // reaches whoever sent the message being handled.
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
}

int Stamp_DateTimePageTemplate(void) {
  // Without a device model the basic template is used.
  return g_pDeviceModel && g_pDeviceModel->DateTimePage_DlgType == 1 ? STAMP_DLG_DATETIME_PAGE
                                                                      : STAMP_DLG_DATETIME_PAGE_BASIC;
}

void Stamp_FillOptionList(HWND hDlg, int nId, OptionValueRow *pRows) {
  SendDlgItemMessageW(hDlg, nId, CB_RESETCONTENT, 0, 0);
  // A null pRows only empties the list. The row pointer itself becomes the item data, so the rows
  // have to outlive the list; Stamp_DrawColorSwatchItem reads it back.
  for (OptionValueRow *p = pRows; p && p->szKey[0]; ++p) {
    const LRESULT n = SendDlgItemMessageW(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    // CB_ADDSTRING gives a negative index on failure; such an item gets no data.
    if (n >= 0) SendDlgItemMessageW(hDlg, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}

void Stamp_DrawColorSwatchItem(HWND hDlg, const DRAWITEMSTRUCT *pDis, BOOL bValueOutsideBlack) {
  if (!pDis) return;
  // Item -1 is an empty list or an empty selection field; a focus-only action skips to the focus
  // drawing below.
  if (int(pDis->itemID) != -1 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
    const std::u16string text = Page_ItemText(hDlg, pDis);
    if (pRow && pRow->bDisabled) {
      Ui_DrawIconTextItem(pDis, pRow->nIcon, text.c_str());
    } else {
      // Swatches by value: 1 black, 2 red, 3 green, 4 blue, 5 yellow, 6 magenta, 7 cyan.
      static const WORD kSwatches[] = {1068, 1068, 1072, 1070, 1067, 1073, 1071, 1069};
      // No item data counts as value 0, which draws black only with bValueOutsideBlack; value 3
      // takes kSwatches[3], value 9 falls to the same black-or-nothing choice as 0.
      const int nValue = pRow ? pRow->nValue : 0;
      WORD wSwatch = 0;
      if (nValue >= 1 && nValue <= 7) wSwatch = kSwatches[nValue];
      else if (bValueOutsideBlack) wSwatch = 1068;
      if (wSwatch) Ui_DrawStripImageItem(pDis, wSwatch, 1063, 0, text.c_str(), 16, 16);
      else Ui_DrawIconTextItem(pDis, 0, text.c_str());
    }
  }
  // Reached for every item and action, item -1 included.
  Page_DrawItemFocus(hDlg, pDis);
}
