// The edit-and-spin pairs of the length dialogs.
#include "dialogs/unit_edit.h"

#include <win/wcrt.h>

#include "number_text.h"
#include "unit_fields.h"

namespace {

LRESULT Spin(HWND hDlg, int nSpin, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nSpin, uMsg, wParam, lParam);
}

}  // namespace

void Dlg_AttachUnitSpin(HWND hDlg, int nEdit, int nSpin) {
  Spin(hDlg, nSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, nEdit)));
  Spin(hDlg, nSpin, UDM_SETBASE, 10);
}

void Dlg_SetUnitRange(HWND hDlg, int nEdit, int nSpin, int nMin, int nMax, int nForm) {
  SendDlgItemMessageW(hDlg, nEdit, EM_LIMITTEXT, WPARAM(Ui_UnitTextLimit(nMin, nMax, nForm)), 0);
  Spin(hDlg, nSpin, UDM_SETRANGE32, WPARAM(nMin), LPARAM(nMax));
}

void Dlg_ShowUnitValue(HWND hDlg, int nEdit, int nSpin, int nValue, int nForm) {
  WCHAR szText[32];
  Ui_FormatUnitValue(nValue, nForm, szText, 32);
  SetDlgItemTextW(hDlg, nEdit, szText);
  Spin(hDlg, nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
}

void Dlg_OnUnitSpin(HWND hDlg, const PageContext *pPage, const NMUPDOWN *pNm, int nEdit, int nForm) {
  if (!pNm) return;
  int nLow = 0, nHigh = 0;
  SendMessageW(pNm->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLow), reinterpret_cast<LPARAM>(&nHigh));
  // A spin whose minimum is above its maximum reports its range reversed, so the ends are swapped
  // to make the clamp below work either way.
  if (nLow > nHigh) {
    const int n = nLow;
    nLow = nHigh;
    nHigh = n;
  }
  // The sum is taken in 64 bits so that a position near INT_MAX plus a delta of 1 is clamped to
  // the range instead of wrapping to a negative value.
  long long nNew = (long long)pNm->iPos + pNm->iDelta;
  if (nNew < nLow) nNew = nLow;
  if (nNew > nHigh) nNew = nHigh;
  // The bit must be set before the text is written, because SetDlgItemTextW sends EN_CHANGE at
  // once. Dlg_OnUnitEditChange then clears the bit instead of parsing the text back into the spin.
  // The spin's own move, allowed by returning FALSE, sets the position.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->dwFlags |= WORKAREA_SPIN_ECHO;
  WCHAR szText[32];
  Ui_FormatUnitValue(int(nNew), nForm, szText, 32);
  SetDlgItemTextW(hDlg, nEdit, szText);
}

BOOL Dlg_OnUnitNotify(HWND hDlg, const PageContext *pPage, LPARAM lParam, const UnitEditPair *pPairs, int nPairs,
                      int nForm) {
  const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
  if (!pHdr || pHdr->code != UDN_DELTAPOS) return FALSE;
  for (int i = 0; i < nPairs; ++i)
    if (pHdr->idFrom == UINT_PTR(pPairs[i].nSpin))
      Dlg_OnUnitSpin(hDlg, pPage, reinterpret_cast<const NMUPDOWN *>(lParam), pPairs[i].nEdit, nForm);
  return FALSE;
}

BOOL Dlg_OnUnitEditChange(HWND hDlg, const PageContext *pPage, int nEdit, int nSpin, int nForm, BOOL bSign,
                          BOOL bPoint, LPWSTR pszText) {
  // pszText keeps the text as typed. It is compared after filtering with a fresh read of the edit.
  GetDlgItemTextW(hDlg, nEdit, pszText, UNIT_EDIT_TEXT_CCH);
  Ui_FilterNumericEdit(hDlg, nEdit, pszText, bSign, bPoint);
  WCHAR szNow[UNIT_EDIT_TEXT_CCH];
  GetDlgItemTextW(hDlg, nEdit, szNow, UNIT_EDIT_TEXT_CCH);
  if (wcscmp(szNow, pszText) != 0) return FALSE;
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  // The bit is used up by the first EN_CHANGE after a spin, so only typing reaches the parse
  // below.
  if (pArea && (pArea->dwFlags & WORKAREA_SPIN_ECHO))
    pArea->dwFlags &= ~DWORD(WORKAREA_SPIN_ECHO);
  else
    SendDlgItemMessageW(hDlg, nSpin, UDM_SETPOS32, 0, LPARAM(Ui_ParseUnitValue(pszText, nForm)));
  return TRUE;
}
