// Owner-drawn rows of the lists whose rows the device defines or reports
// (the authentication servers, the device's header/footer definitions,
// the device's stamps): a "*" before a device row, the warning icon beside a
// row that a constraint disabled.
#include <win/wcrt.h>
#include <win/winuser_gdi.h>

#include <cstring>
#include <string>

#include "auth/auth_dialogs.h"
#include "core/dialog_helpers.h"
#include "core/ui_tables.h"

namespace {

constexpr LRESULT kNoText = -1;
// Pixels between the closed field's edge and its text, as a plain list's
// field keeps them.
constexpr LONG kFieldTextMargin = 2;

// The item's text as the control holds it; empty when it holds none (an
// owner-drawn control without strings keeps only the item data).
std::u16string ItemText(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  const bool bList = pDis->CtlType == ODT_LISTBOX;
  const int nId = int(pDis->CtlID);
  const LONG style = GetWindowLongW(GetDlgItem(hDlg, nId), GWL_STYLE);
  if (!(style & (bList ? LBS_HASSTRINGS : CBS_HASSTRINGS))) return {};
  const LRESULT cch =
      SendDlgItemMessageW(hDlg, nId, bList ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, pDis->itemID, 0);
  if (cch == kNoText || cch <= 0 || cch > 4096) return {};
  std::u16string text(size_t(cch) + 1, u'\0');
  const LRESULT got = SendDlgItemMessageW(hDlg, nId, bList ? LB_GETTEXT : CB_GETLBTEXT, pDis->itemID,
                                          reinterpret_cast<LPARAM>(text.data()));
  if (got == kNoText || got <= 0) return {};
  text.resize(wcsnlen(text.c_str(), size_t(cch)));
  return text;
}

}  // namespace

BOOL Auth_DrawMarkedComboItem(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  if (!hDlg || !pDis) return FALSE;
  if (int(pDis->itemID) != -1 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow145 *>(pDis->itemData);
    if (ULONG_PTR(pDis->itemData) == ULONG_PTR(kNoText)) pRow = nullptr;
    std::u16string text = ItemText(hDlg, pDis);
    if (text.empty() && pRow) {
      WCHAR szText[sizeof pRow->Row.szText / sizeof(WCHAR)];  // the packed row's text, aligned
      memcpy(szText, pRow->Row.szText, sizeof szText);
      text.assign(szText, wcsnlen(szText, std::size(szText)));
    }
    if (pRow && pRow->bDevice) text.insert(0, u"*");
    const int nIcon = pRow && pRow->Row.bDisabled ? pRow->Row.nIcon : 0;
    DRAWITEMSTRUCT item = *pDis;
    if (!nIcon && (item.itemState & ODS_COMBOBOXEDIT)) item.rcItem.left += kFieldTextMargin;
    Ui_DrawIconTextItem(&item, nIcon, text.c_str());
  }
  Ui_DrawItemFocusIfFocused(hDlg, pDis);
  return TRUE;
}
