// The User Defined Paper dialog: width and length of the document's or the
// output's user-defined size, in millimetres or inches, within the model's
// limits. Both forms of a size are stored together; the one of the current
// unit is what the user typed.
#include <cstring>
#include <initializer_list>

#include <win/commctrl.h>
#include <win/wcrt.h>
#include <win/winhelp.h>

#include "constraints/engine.h"
#include "core/clip_test.h"
#include "core/dialog_helpers.h"
#include "core/hints.h"
#include "core/number_text.h"
#include "core/queries.h"
#include "core/sheet_state.h"
#include "core/ui_tables.h"
#include "core/unit_fields.h"
#include "dialogs/detail_front.h"
#include "dialogs/paper_dialogs.h"
#include "dproc.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"

namespace {

constexpr int kTemplate = DLG_TEMPLATE_USER_PAPER;
constexpr int kRadioMm = 1240, kRadioInch = 1241, kDefault = 1032, kHelp = 9;
constexpr DWORD kHelpContext = 1190;
constexpr int kCaptionEntry = 1, kWarningLengthEntry = 220;
constexpr int kTextCch = 260;

constexpr DWORD kHelpMap[] = {1379, 1200, 1336, 1200, 1338, 1200, 1273, 1200, 1380, 1210, 1336 + 1, 1210,
                              1339, 1210, 1411, 1210, 1409, 1220, 1240, 1220, 1241, 1220, 1032, 9510,
                              0,    0};

// One of the two fields.
struct Field {
  int nEdit, nSpin, nLabel;
  int nMmEntry, nInchEntry;  // range messages
  bool bLength;
};
constexpr Field kWidth = {1336, 1338, 1273, 12, 13, false};
constexpr Field kLength = {1337, 1339, 1411, 14, 15, true};

// The edited size of the record: the document's or the output's.
struct EditedPaper {
  OEMDEV *pRec = nullptr;
  PageWorkArea *pArea = nullptr;
  bool bOutput = false;
  bool bMfp = false;  // MFP-class: thousandths of an inch, millimetres with one decimal
  int k = 100;        // inch units per inch

  uint8_t &Unit() const { return bOutput ? pRec->byUnitOutUserDefPaper : pRec->byUnitInUserDefPaper; }
  OdmSize16 &Mm() const { return bOutput ? pRec->sizOutUserDefPaperMM : pRec->sizInUserDefPaperMM; }
  OdmSize32 &In() const { return bOutput ? pRec->sizOutUserDefPaperIN : pRec->sizInUserDefPaperIN; }
  bool Inch() const { return Unit() != 0; }

  // The limits in 0.1 mm of the model's "UserPaper" row.
  int Min(const Field &f) const { return Limit(f.bLength ? 2 : 0); }
  int Max(const Field &f) const { return Limit(f.bLength ? 3 : 1); }
  int Limit(int i) const { return g_pDeviceModel ? g_pDeviceModel->UserPaperRowLimits[i] : 0; }

  // How values of the current unit are written.
  int Form() const {
    if (Inch()) return bMfp ? UNIT_TEXT_THOUSANDTHS : UNIT_TEXT_HUNDREDTHS;
    return bMfp ? UNIT_TEXT_TENTHS : UNIT_TEXT_WHOLE;
  }
  // The limits as the edit and its spin show them.
  int ShownMin(const Field &f) const {
    if (Inch()) return Ui_PaperInchMinimum(Min(f), k);
    return bMfp ? Min(f) : Ui_PaperTenthToWholeMm(Min(f));
  }
  int ShownMax(const Field &f) const {
    if (Inch()) return Ui_PaperInchMaximum(Max(f), k);
    return bMfp ? Max(f) : Ui_PaperTenthToWholeMm(Max(f));
  }
  // The settings record is packed: its members are read and written by
  // value, never bound to references.
  int MmOf(const Field &f) const { return f.bLength ? Mm().cy : Mm().cx; }
  int InOf(const Field &f) const { return f.bLength ? In().cy : In().cx; }
  void Store(const Field &f, int nMm, int nInch) const {
    if (f.bLength) {
      Mm().cy = int16_t(nMm);
      In().cy = nInch;
    } else {
      Mm().cx = int16_t(nMm);
      In().cx = nInch;
    }
  }
};

EditedPaper Edited(HWND hDlg) {
  EditedPaper e;
  PageContext *pPage = Dlg_GetContext(hDlg);
  e.pRec = pPage ? Ui_GetOemDev(pPage) : nullptr;
  e.pArea = pPage ? Ui_GetPageWorkArea(pPage) : nullptr;
  e.bOutput = e.pArea && (e.pArea->dwFlags & WORKAREA_OUTPUT_PAPER);
  e.bMfp = g_pDeviceModel && g_pDeviceModel->PaperSizeFigureMFP;
  e.k = e.bMfp ? 1000 : 100;
  return e;
}

void SetSpinEcho(const EditedPaper &e, bool bOn) {
  if (!e.pArea) return;
  if (bOn) e.pArea->dwFlags |= WORKAREA_SPIN_ECHO;
  else e.pArea->dwFlags &= ~DWORD(WORKAREA_SPIN_ECHO);
}

// Spin range, text limit and range label of both fields.
void SetUpRanges(HWND hDlg, const EditedPaper &e) {
  for (const Field *f : {&kWidth, &kLength}) {
    const int nMin = e.ShownMin(*f), nMax = e.ShownMax(*f);
    SendDlgItemMessageW(hDlg, f->nSpin, UDM_SETRANGE32, WPARAM(nMin), LPARAM(nMax));
    SendDlgItemMessageW(hDlg, f->nEdit, EM_LIMITTEXT, WPARAM(Ui_UnitTextLimit(nMin, nMax, e.Form())), 0);
    WCHAR szLabel[64];
    Ui_FormatUnitRangeLabel(e.Inch() ? u"inch" : u"mm", nMin, nMax, e.Form(), szLabel, 64);
    SetDlgItemTextW(hDlg, f->nLabel, szLabel);
  }
}

// The stored value of the current unit in the edit and its spin.
void ShowValue(HWND hDlg, const EditedPaper &e, const Field &f) {
  int nShown;
  if (e.Inch()) nShown = e.InOf(f);
  else nShown = e.bMfp ? e.MmOf(f) : Ui_PaperTenthToWholeMm(e.MmOf(f));
  WCHAR szText[32];
  Ui_FormatUnitValue(nShown, e.Form(), szText, 32);
  SendDlgItemMessageW(hDlg, f.nSpin, UDM_SETPOS32, 0, LPARAM(nShown));
  SetDlgItemTextW(hDlg, f.nEdit, szText);
}

void ShowBoth(HWND hDlg) {
  ShowValue(hDlg, Edited(hDlg), kWidth);
  ShowValue(hDlg, Edited(hDlg), kLength);
}

void CheckUnitRadios(HWND hDlg, const EditedPaper &e) {
  CheckDlgButton(hDlg, kRadioMm, e.Inch() ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(hDlg, kRadioInch, e.Inch() ? BST_CHECKED : BST_UNCHECKED);
}

// The edit's text stored in both forms, with or without limiting to the
// model's range; FALSE (nothing stored) for an empty text or, without
// limiting, a value outside the range.
BOOL StoreValue(HWND hDlg, const EditedPaper &e, const Field &f, BOOL bLimit) {
  if (!e.pRec) return FALSE;
  WCHAR szText[kTextCch] = {};
  GetDlgItemTextW(hDlg, f.nEdit, szText, kTextCch);
  if (!szText[0]) return FALSE;
  int nMm, nInch;
  if (e.Inch()) {
    nInch = Ui_ParseUnitValue(szText, e.Form());
    const int nLow = Ui_PaperInchMinimum(e.Min(f), e.k), nHigh = Ui_PaperInchMaximum(e.Max(f), e.k);
    if (nInch < nLow || nInch > nHigh) {
      if (!bLimit) return FALSE;
      nInch = nInch < nLow ? nLow : nHigh;
    }
    nMm = Ui_PaperInchToTenthMm(nInch, e.k);
  } else {
    if (e.bMfp) {
      nMm = Ui_ParseUnitValue(szText, UNIT_TEXT_TENTHS);
    } else {
      BOOL bNumber = FALSE;
      const int nWhole = int(GetDlgItemInt(hDlg, f.nEdit, &bNumber, TRUE));
      nMm = Ui_PaperWholeMmToTenth(bNumber ? nWhole : 0, e.Min(f), e.Max(f));
    }
    if (nMm < e.Min(f) || nMm > e.Max(f)) {
      if (!bLimit) return FALSE;
      nMm = nMm < e.Min(f) ? e.Min(f) : e.Max(f);
    }
    nInch = Ui_PaperTenthMmToInch(nMm, e.k);
  }
  e.Store(f, nMm, nInch);
  return TRUE;
}

void StoreBothLimited(HWND hDlg) {
  StoreValue(hDlg, Edited(hDlg), kWidth, TRUE);
  StoreValue(hDlg, Edited(hDlg), kLength, TRUE);
}

// The range message of a field: its limits in the current unit; on a model
// showing whole millimetres a rounded limit outside the exact range carries
// the exact value behind it.
void ShowRangeMessage(HWND hDlg, const EditedPaper &e, const Field &f) {
  WCHAR szMin[32], szMax[32];
  if (!e.Inch() && !e.bMfp) {
    Ui_FormatPaperMmLimit(e.Min(f), FALSE, szMin, 32);
    Ui_FormatPaperMmLimit(e.Max(f), TRUE, szMax, 32);
  } else {
    Ui_FormatUnitValue(e.ShownMin(f), e.Form(), szMin, 32);
    Ui_FormatUnitValue(e.ShownMax(f), e.Form(), szMax, 32);
  }
  Ui_ShowRangeMessageTexts(hDlg, e.Inch() ? f.nInchEntry : f.nMmEntry, szMin, szMax);
}

// EN_CHANGE: the typed text filtered, the spin following it unless the spin
// wrote it, the value stored when it is in range.
void OnEditChange(HWND hDlg, const Field &f) {
  const EditedPaper e = Edited(hDlg);
  WCHAR szText[kTextCch] = {};
  GetDlgItemTextW(hDlg, f.nEdit, szText, kTextCch);
  Ui_FilterNumericEdit(hDlg, f.nEdit, szText, FALSE, e.Inch() || e.bMfp);
  WCHAR szKept[kTextCch] = {};
  GetDlgItemTextW(hDlg, f.nEdit, szKept, kTextCch);
  if (wcscmp(szKept, szText) != 0) return;  // the filtered text came with its own notification
  if (e.pArea && (e.pArea->dwFlags & WORKAREA_SPIN_ECHO)) {
    SetSpinEcho(e, false);
  } else {
    int nPos;
    if (e.Inch()) nPos = Ui_ParseUnitValue(szText, e.Form());
    else {
      nPos = Ui_ParseUnitValue(szText, UNIT_TEXT_TENTHS);
      if (!e.bMfp) nPos = Ui_PaperTenthToWholeMm(nPos);
    }
    SendDlgItemMessageW(hDlg, f.nSpin, UDM_SETPOS32, 0, LPARAM(nPos));
  }
  StoreValue(hDlg, e, f, FALSE);
}

// UDN_DELTAPOS: the new position written into the edit in the unit's form.
void OnSpin(HWND hDlg, const NMUPDOWN *pUd) {
  const Field &f = pUd->hdr.idFrom == UINT_PTR(kWidth.nSpin) ? kWidth : kLength;
  const EditedPaper e = Edited(hDlg);
  int nLow = 0, nHigh = 0;
  SendDlgItemMessageW(hDlg, f.nSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLow),
                      reinterpret_cast<LPARAM>(&nHigh));
  long long nNew = (long long)pUd->iPos + pUd->iDelta;
  if (nNew < nLow) nNew = nLow;
  if (nNew > nHigh) nNew = nHigh;
  SetSpinEcho(e, true);
  WCHAR szText[32];
  Ui_FormatUnitValue(int(nNew), e.Form(), szText, 32);
  SetDlgItemTextW(hDlg, f.nEdit, szText);
}

void OnUnitChange(HWND hDlg, int nRadio) {
  StoreBothLimited(hDlg);
  const EditedPaper e = Edited(hDlg);
  if (!e.pRec) return;
  const uint8_t nOld = e.Unit();
  e.Unit() = IsDlgButtonChecked(hDlg, kRadioMm) == BST_CHECKED ? 0 : 1;
  const int nResult = g_PageHooks.pfnDoConstraints(0, hDlg, nullptr, WORD(nRadio), -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    e.Unit() = nOld;
    CheckUnitRadios(hDlg, e);
  }
  g_PageHooks.pfnDispHintControl(hDlg, Dlg_GetContext(hDlg), kTemplate);
  SetUpRanges(hDlg, e);
  ShowBoth(hDlg);
  StoreBothLimited(hDlg);
  ShowBoth(hDlg);
}

void OnDefault(HWND hDlg) {
  Ui_FocusControl(hDlg, kDefault);
  const EditedPaper e = Edited(hDlg);
  const OEMDEV *pDefault = Ui_LoadDefaultOemDev(Dlg_GetContext(hDlg));
  if (!e.pRec || !pDefault) return;
  e.Mm() = e.bOutput ? pDefault->sizOutUserDefPaperMM : pDefault->sizInUserDefPaperMM;
  e.Unit() = e.bOutput ? pDefault->byUnitOutUserDefPaper : pDefault->byUnitInUserDefPaper;
  e.In() = {Ui_PaperTenthMmToInch(e.Mm().cx, e.k), Ui_PaperTenthMmToInch(e.Mm().cy, e.k)};
  g_PageHooks.pfnDoConstraints(0, hDlg, nullptr, 0, -1, 0);
  g_PageHooks.pfnDispHintControl(hDlg, Dlg_GetContext(hDlg), kTemplate);
  CheckUnitRadios(hDlg, e);
  SetUpRanges(hDlg, e);
  ShowBoth(hDlg);
}

// OK: the result rebuilt from the backup and the two edits; a field out of
// range, or a width above the length where the model forbids it, keeps the
// dialog open on that field.
void OnOk(HWND hDlg) {
  PageContext *pPage = Dlg_GetContext(hDlg);
  const EditedPaper e = Edited(hDlg);
  const OEMDEV *pBackup = pPage ? Ui_GetCancelBackup(pPage) : nullptr;
  if (!e.pRec) {
    EndDialog(hDlg, 1);
    return;
  }
  if (pBackup) memcpy(e.pRec, pBackup, sizeof(OEMDEV));
  e.Unit() = IsDlgButtonChecked(hDlg, kRadioMm) == BST_CHECKED ? 0 : 1;
  for (const Field *f : {&kWidth, &kLength})
    if (!StoreValue(hDlg, e, *f, FALSE)) {
      ShowRangeMessage(hDlg, e, *f);
      Ui_FocusControl(hDlg, f->nEdit);
      return;
    }
  if (g_pDeviceModel && g_pDeviceModel->Paper_L_LargerThan_W) {
    const bool bWider = e.Inch() ? e.In().cx > e.In().cy : e.Mm().cx > e.Mm().cy;
    if (bWider && Ui_WarningBoxStrAt(hDlg, kCaptionEntry * MESSAGE_ENTRY_CCH, kWarningLengthEntry * MESSAGE_ENTRY_CCH,
                                     0)) {
      Ui_FocusControl(hDlg, kWidth.nEdit);
      return;
    }
  }
  EndDialog(hDlg, 1);
}

void OnHelp(HWND hDlg) {
  PageContext *pPage = Dlg_GetContext(hDlg);
  if (!Ui_IsClipTestActive(nullptr, pPage ? Ui_GetPrinterHandle(pPage) : nullptr)) {
    Ui_ShowHelp(hDlg, HELP_CONTEXT, kHelpContext);
    return;
  }
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(pPage));
  Ui_ClipTestBanner(u"Custom Size Settings Dialog", TRUE);
  struct Item {
    int nId, nKind;
  };
  constexpr Item kItems[] = {{1379, 1}, {1273, 1}, {1380, 1}, {1411, 1}, {1409, 2}, {1240, 3},
                             {1241, 3}, {1, 4},    {2, 4},    {1032, 4}, {9, 4}};
  for (const Item &item : kItems) Ui_ClipTestControlText(hDlg, item.nId, item.nKind, 0, nMode);
  Ui_ClipTestBanner(u"Custom Size Settings Dialog", FALSE);
}

BOOL OnInitDialog(HWND hDlg, LPARAM lParam) {
  SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
  PageContext *pPage = Dlg_GetContext(hDlg);
  Ui_ApplyDispStringsCmn(hDlg, g_DispStr_Property_0);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_UserPaper);
  g_PageHooks.pfnDispHintControl(hDlg, pPage, kTemplate);
  const EditedPaper e = Edited(hDlg);
  OEMDEV *pBackup = pPage ? Ui_GetCancelBackup(pPage) : nullptr;
  if (pBackup && e.pRec) memcpy(pBackup, e.pRec, sizeof(OEMDEV));
  SetSpinEcho(e, false);
  SendDlgItemMessageW(hDlg, kWidth.nSpin, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(hDlg, kLength.nSpin, UDM_SETBASE, 10, 0);
  if (!e.pRec) return TRUE;
  SetUpRanges(hDlg, e);
  CheckUnitRadios(hDlg, e);
  ShowBoth(hDlg);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK Dlg_UserPaperProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = 0;
  if (Dlg_RunDetailFront(kTemplate, kHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnInitDialog(hDlg, lParam);
    case WM_NOTIFY: {
      const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
      if (pHdr && pHdr->code == UDN_DELTAPOS &&
          (pHdr->idFrom == UINT_PTR(kWidth.nSpin) || pHdr->idFrom == UINT_PTR(kLength.nSpin)))
        OnSpin(hDlg, reinterpret_cast<const NMUPDOWN *>(lParam));
      return FALSE;
    }
    case WM_COMMAND: {
      if (!Dlg_GetContext(hDlg)) return FALSE;
      const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
      if (nCode == EN_CHANGE && (nId == kWidth.nEdit || nId == kLength.nEdit)) {
        OnEditChange(hDlg, nId == kWidth.nEdit ? kWidth : kLength);
        return TRUE;
      }
      if (nCode != BN_CLICKED) return FALSE;
      switch (nId) {
        case kRadioMm:
        case kRadioInch: OnUnitChange(hDlg, nId); return TRUE;
        case kDefault: OnDefault(hDlg); return TRUE;
        case kHelp: OnHelp(hDlg); return TRUE;
        case IDOK: OnOk(hDlg); return TRUE;
        case IDCANCEL: {
          PageContext *pPage = Dlg_GetContext(hDlg);
          const OEMDEV *pBackup = Ui_GetCancelBackup(pPage);
          OEMDEV *pRec = Ui_GetOemDev(pPage);
          if (pBackup && pRec) memcpy(pRec, pBackup, sizeof(OEMDEV));
          EndDialog(hDlg, 2);
          return TRUE;
        }
      }
      return FALSE;
    }
  }
  return FALSE;
}
