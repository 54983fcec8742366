// The Copy Protect dialogs the Stamp/Composition page opens: the tabbed
// frame (template 2124) with its print-item page (2126) and composite page
// (2145, or 192 for the model's type 2), the simple dialog of type 3 (198),
// and the composite page's two colour dialogs (2090 copy guard, 2103 stamp).
#include <win/commctrl.h>
#include <win/winhelp.h>
#include <win/wingdi.h>
#include <win/winuser_gdi.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dproc.h"
#include "hints.h"
#include "number_text.h"
#include "option_tables.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "stamp/stamp_dialogs.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

constexpr int kDefaultButton = 1032;
const DWORD kFrameHelp[] = {0, 0};

bool IsType2() { return Cpe_CopyProtectType() == 2; }
bool IsType1() { return Cpe_CopyProtectType() == 1; }

// A list's row value goes into an int16 member through the low byte.
int16_t WithLowByte(int16_t nMember, int nValue) { return int16_t((nMember & 0xFF00) | (nValue & 0xFF)); }

// ---- the string and pattern lists ----------------------------------------------------

void FillRowCombo(HWND hDlg, int nId, OptionValueRow146 *pRows) {
  SendDlgItemMessageW(hDlg, nId, CB_RESETCONTENT, 0, 0);
  for (OptionValueRow146 *p = pRows; p->Row.szKey[0]; ++p) {
    std::u16string text;
    if (p->bDeviceString && p->bRegistered) {
      if (!p->Row.szText[0]) continue;
      text = u"*";
    }
    WCHAR szText[48] = {};
    Str_CopyWide(szText, 48, p->Row.szText);  // at most 47 characters
    text += szText;
    const LRESULT n = SendDlgItemMessageW(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (n >= 0) SendDlgItemMessageW(hDlg, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}

const OptionValueRow146 *SelectedRow146(HWND hDlg, int nId) {
  LRESULT data = 0;
  if (!Page_SelectedData(hDlg, nId, &data) || data == CB_ERR || !data) return nullptr;
  return reinterpret_cast<const OptionValueRow146 *>(data);
}

// ---- the print-item page -------------------------------------------------------------------

constexpr int kStringCheck = 2128, kStringList = 2129, kDateCheck = 2130, kDatePreview = 2132, kDateEdit = 2133,
              kSerialCheck = 2134, kDistributionCheck = 2135, kStartNumber = 2137, kDistributionEdit = 2138,
              kJobCheck = 2139, kSizeList = 2142, kAngleList = 2144, kStopIcon = 2230;
const DWORD kPrintItemHelp[] = {2127, 4720, 2128, 4730, 2129, 4730, 2130, 4740, 2131, 4750, 2132, 4750,
                                2133, 4760, 2134, 4770, 2135, 4780, 2136, 4790, 2137, 4790, 2138, 4800,
                                2139, 4810, 2140, 4820, 2141, 4830, 2142, 4830, 2143, 4840, 2144, 4840,
                                1032, 9510, 0,    0};
const int kPrintItemLocked[] = {2127, 2128, 2129, 2130, 2131, 2132, 2134, 2135, 2136,
                                2137, 2139, 2140, 2141, 2142, 2143, 2144, 1032};
constexpr int kItemChecks[] = {kStringCheck, kDateCheck, kSerialCheck, kDistributionCheck, kJobCheck};

HWND g_hPrintItemTooltip;

uint8_t *ItemMember(OEMDEV *pRec, int nCheck) {
  switch (nCheck) {
    case kStringCheck: return &pRec->bStamp;
    case kDateCheck: return &pRec->bTimeDate;
    case kSerialCheck: return &pRec->bSerialNo;
    case kDistributionCheck: return &pRec->bDistributionNumber;
    case kJobCheck: return &pRec->bJobNumber;
    default: return nullptr;
  }
}

bool NoItemChecked(HWND hPage) {
  for (int nId : kItemChecks)
    if (Page_IsChecked(hPage, nId)) return false;
  return true;
}

// The warning of an empty selection could be shown: both its texts exist.
bool EmptyWarningExists() {
  WCHAR szCaption[UI_MESSAGE_CCH] = {}, szText[UI_MESSAGE_CCH] = {};
  Ui_GetMessageStr(7, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(260, szText, UI_MESSAGE_CCH);
  return szCaption[0] && szText[0];
}

void TurnStringBackOn(HWND hPage, OEMDEV *pRec) {
  Ui_FocusControl(hPage, kStringCheck);
  pRec->bStamp = 1;
  Page_CheckItem(hPage, kStringCheck, TRUE);
}

void ShowDatePreview(HWND hPage, const OEMDEV *pRec) {
  const DateTimeFormatInfo fmt = pRec->CP_DateTime;
  WCHAR szPreview[STAMP_PREVIEW_CCH] = {};
  Stamp_FormatDateTimePreview(fmt.wDateFormat, fmt.wTimeFormat, fmt.bTimeFormat != 0, szPreview, STAMP_PREVIEW_CCH);
  SetDlgItemTextW(hPage, kDatePreview, szPreview);
}

void ShowStartNumber(HWND hPage, const OEMDEV *pRec) {
  WCHAR szText[24];
  wsprintfW(szText, pRec->bDigit ? u"%d" : u"%08d", int(pRec->dwStartNumber));
  SetDlgItemTextW(hPage, kStartNumber, szText);
}

void ShowPrintItems(HWND hPage, const OEMDEV *pRec) {
  for (int nId : kItemChecks) Page_CheckItem(hPage, nId, *ItemMember(const_cast<OEMDEV *>(pRec), nId) != 0);
  Cpe_SelectStringItem(hPage, kStringList, pRec);
  ShowDatePreview(hPage, pRec);
  ShowStartNumber(hPage, pRec);
  Page_SelectRowValue(hPage, kSizeList, pRec->nPatternSize);
  Page_SelectRowValue(hPage, kAngleList, pRec->nAngle);
}

void UpdatePrintItems(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  if (NoItemChecked(hPage) && Ui_WarningBoxStrAt(hPage, 7 * UI_MESSAGE_CCH, 260 * UI_MESSAGE_CCH, 0))
    TurnStringBackOn(hPage, pRec);
  Ui_EnableIfVisible(GetDlgItem(hPage, kStringList), pRec->bStamp != 0);
  for (int nId : {2131, 2132, 2133}) Ui_EnableIfVisible(GetDlgItem(hPage, nId), pRec->bTimeDate != 0);
  for (int nId : {2136, 2137, 2138}) Ui_EnableIfVisible(GetDlgItem(hPage, nId), pRec->bDistributionNumber != 0);
  if (IsType2())
    for (int nId : {kStopIcon, 2135, 2136, 2137, 2138, 2139}) Ui_ShowControl(hPage, nId, FALSE);
  Dlg_DisableWithoutRights(hPage, pPage, kPrintItemLocked);
}

// The refresh: the constraints of the page, the lists and every member.
void RefreshPrintItems(HWND hPage, PageContext *pPage) {
  Dlg_CheckConstraints(hPage, g_hPrintItemTooltip, 0);
  Cpe_FillStringCombo(hPage, kStringList);
  Stamp_FillOptionList(hPage, kSizeList, g_Opt_CPE_TextSize);
  Stamp_FillOptionList(hPage, kAngleList, g_Opt_CPE_TextAngle);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowPrintItems(hPage, pRec);
  UpdatePrintItems(hPage, pPage);
}

INT_PTR PrintItemInit(HWND hPage, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hPage, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hPage, g_DispStr_Dlg_CopyProtectEdit);
  if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    if (!pRec->bStamp && !pRec->bTimeDate && !pRec->bSerialNo && !pRec->bDistributionNumber && !pRec->bJobNumber) {
      pRec->bStamp = 1;
      pRec->nStampType = 0;
      pRec->nFixedStamp = 1;
    }
  }
  Hint_RecreateStopIconTooltips(hPage);
  g_hPrintItemTooltip = Hint_CreateTooltipWindow(hPage);
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  RefreshPrintItems(hPage, pPage);
  return TRUE;
}

INT_PTR PrintItemCheck(HWND hPage, PageContext *pPage, int nCheck) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  uint8_t *pMember = ItemMember(pRec, nCheck);
  const uint8_t bOld = *pMember;
  *pMember = Page_IsChecked(hPage, nCheck) ? 1 : 0;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hPage, g_hPrintItemTooltip, nCheck))) {
    *ItemMember(pRec, nCheck) = bOld;
    Page_CheckItem(hPage, nCheck, bOld);
  }
  UpdatePrintItems(hPage, pPage);
  return TRUE;
}

INT_PTR PrintItemString(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  const uint8_t nType = pRec->nStampType, nFixed = pRec->nFixedStamp, nRecord = pRec->nRecordStamp;
  Cpe_ReadStringItem(hPage, kStringList, pRec);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hPage, g_hPrintItemTooltip, kStringList))) {
    pRec->nStampType = nType;
    pRec->nFixedStamp = nFixed;
    pRec->nRecordStamp = nRecord;
    Cpe_SelectStringItem(hPage, kStringList, pRec);
  }
  UpdatePrintItems(hPage, pPage);
  return TRUE;
}

INT_PTR PrintItemList(HWND hPage, PageContext *pPage, int nList) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pRow = Page_SelectedRow(hPage, nList);
  if (!pRec || !pRow) return TRUE;
  if (nList == kSizeList) {
    const uint8_t nOld = pRec->nPatternSize;
    pRec->nPatternSize = uint8_t(pRow->nValue);
    if (Dlg_IsRefused(Dlg_CheckConstraints(hPage, g_hPrintItemTooltip, nList))) {
      pRec->nPatternSize = nOld;
      Page_SelectRowValue(hPage, nList, nOld);
    }
  } else {
    const int16_t nOld = pRec->nAngle;
    pRec->nAngle = int16_t(pRow->nValue);
    if (Dlg_IsRefused(Dlg_CheckConstraints(hPage, g_hPrintItemTooltip, nList))) {
      pRec->nAngle = nOld;
      Page_SelectRowValue(hPage, nList, nOld);
    }
  }
  UpdatePrintItems(hPage, pPage);
  return TRUE;
}

INT_PTR PrintItemDateEdit(HWND hPage, PageContext *pPage) {
  if (PageWorkArea *pWork = Ui_GetPageWorkArea(pPage)) pWork->byDateTimeTarget = STAMP_TARGET_COPY_PROTECT;
  if (MyDialogBox(g_UiModule.hDlgRes, hPage, STAMP_DLG_DATETIME_FORMAT, Stamp_DateTimeFormatDlgProc,
                  reinterpret_cast<LPARAM>(pPage)) == IDOK)
    if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowDatePreview(hPage, pRec);
  return TRUE;
}

INT_PTR PrintItemDistributionEdit(HWND hPage, PageContext *pPage) {
  if (PageWorkArea *pWork = Ui_GetPageWorkArea(pPage)) pWork->byDistNumberTarget = STAMP_TARGET_COPY_PROTECT;
  if (MyDialogBox(g_UiModule.hDlgRes, hPage, STAMP_DLG_DISTRIBUTION_NUMBER, Stamp_DistributionNumberDlgProc,
                  reinterpret_cast<LPARAM>(pPage)) == IDOK)
    if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowStartNumber(hPage, pRec);
  return TRUE;
}

INT_PTR PrintItemDefault(HWND hPage, PageContext *pPage) {
  Ui_FocusControl(hPage, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  pRec->bStamp = pDef->bStamp;
  pRec->nStampType = pDef->nStampType;
  pRec->nFixedStamp = pDef->nFixedStamp;
  pRec->nRecordStamp = pDef->nRecordStamp;
  pRec->bTimeDate = pDef->bTimeDate;
  pRec->CP_DateTime = pDef->CP_DateTime;
  pRec->bSerialNo = pDef->bSerialNo;
  pRec->bDistributionNumber = pDef->bDistributionNumber;
  pRec->dwStartNumber = pDef->dwStartNumber;
  pRec->bDigit = pDef->bDigit;
  pRec->bJobNumber = pDef->bJobNumber;
  pRec->nPatternSize = pDef->nPatternSize;
  pRec->nAngle = pDef->nAngle;
  ShowPrintItems(hPage, pRec);
  Dlg_CheckConstraints(hPage, g_hPrintItemTooltip, 0);
  UpdatePrintItems(hPage, pPage);
  return TRUE;
}

// The take-over: the page's controls into the record; always 0.
INT_PTR PrintItemTakeOver(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec) {
    if (NoItemChecked(hPage) && EmptyWarningExists()) {
      TurnStringBackOn(hPage, pRec);
    } else {
      for (int nId : kItemChecks) *ItemMember(pRec, nId) = Page_IsChecked(hPage, nId) ? 1 : 0;
      Cpe_ReadStringItem(hPage, kStringList, pRec);
      if (const OptionValueRow *pRow = Page_SelectedRow(hPage, kSizeList)) pRec->nPatternSize = uint8_t(pRow->nValue);
      if (const OptionValueRow *pRow = Page_SelectedRow(hPage, kAngleList)) pRec->nAngle = int16_t(pRow->nValue);
    }
  }
  SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
  return TRUE;
}

BOOL PrintItemDrawItem(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  if (pDis->CtlID == UINT(kStopIcon)) {
    Hint_DrawStopIcons(hPage, kStopIcon, pDis, g_StopIconTable);
    return TRUE;
  }
  if (pDis->CtlID != UINT(kAngleList)) return FALSE;
  if (int(pDis->itemID) != -1 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
    const int nValue = pRow ? pRow->nValue : 1;
    const int nIndex = nValue == 0 ? 2 : nValue == 2 ? 0 : 1;
    Ui_DrawStripImageItem(pDis, 11100, 11101, nIndex, Page_ItemText(hPage, pDis).c_str(), 32, 32);
  }
  Page_DrawItemFocus(hPage, pDis);
  return TRUE;
}

// ---- the composite page --------------------------------------------------------------------

constexpr int kPicture = 2146, kGuardRadio = 2147, kStampRadio = 2148, kEffect = 2151, kGuardPlacement = 2153,
              kPattern = 2155, kGuardColor = 2157, kGuardColorButton = 2158, kStampPlacement = 2161,
              kStampColor = 2105, kStampColorButton = 2164;
const DWORD kCompositeHelp[] = {2147, 4870, 2148, 4880, 2149, 4890, 2150, 4900, 2151, 4900, 2152, 4910,
                                2153, 4910, 2154, 4920, 2155, 4920, 2156, 4930, 2157, 4930, 2158, 4940,
                                2159, 4950, 2160, 4960, 2161, 4960, 2162, 4970, 2105, 4970, 2164, 4980,
                                1032, 9510, 0,    0};
const int kCompositeLocked[] = {2147, 2148, 2149, 2150, 2151, 2152, 2153, 2154, 2155, 2156,
                                2157, 2159, 2160, 2161, 2162, 2105, 1032};

HWND g_hCompositeTooltip;

void ShowMethod(HWND hPage, const OEMDEV *pRec) {
  Page_CheckItem(hPage, kGuardRadio, pRec->bCompositeMethod != 0);
  Page_CheckItem(hPage, kStampRadio, pRec->bCompositeMethod == 0);
}

void SelectCompositeLists(HWND hPage, const OEMDEV *pRec) {
  Page_SelectRowValue(hPage, kEffect, pRec->nPattern);
  Page_SelectRowValue(hPage, kGuardPlacement, pRec->nCPE_CP_Placement);
  Page_SelectRowValue(hPage, kGuardColor, pRec->nCPE_CP_Color & 0xFF);
  if (IsType1()) {
    Cpe_SelectPatternItem(hPage, kPattern, pRec);
    Page_SelectRowValue(hPage, kStampPlacement, pRec->nCPE_SS_Placement);
    Page_SelectRowValue(hPage, kStampColor, pRec->nCPE_SS_Color & 0xFF);
  }
}

void UpdateComposite(HWND hPage, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  const bool bGuard = pRec->bCompositeMethod == 1;
  for (int nId : {2149, 2150, 2151, 2152, 2153, 2154, 2155, 2156, 2157, 2158})
    Ui_EnableIfVisible(GetDlgItem(hPage, nId), bGuard);
  for (int nId : {2159, 2160, 2161, 2162, 2105, 2164}) Ui_EnableIfVisible(GetDlgItem(hPage, nId), !bGuard);
  Dlg_DisableWithoutRights(hPage, pPage, kCompositeLocked);
}

void FillCompositeLists(HWND hPage, PageContext *pPage) {
  Stamp_FillOptionList(hPage, kEffect, g_Opt_CPE_CP_Effect);
  Stamp_FillOptionList(hPage, kGuardPlacement, g_Opt_CPE_CP_Placement);
  Cpe_FillPatternCombo(hPage, kPattern);
  Stamp_FillOptionList(hPage, kGuardColor, g_Opt_CPE_CP_Color);
  Stamp_FillOptionList(hPage, kStampPlacement, g_Opt_CPE_SS_Placement);
  Stamp_FillOptionList(hPage, kStampColor, g_Opt_CPE_SS_Color);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    ShowMethod(hPage, pRec);
    SelectCompositeLists(hPage, pRec);
  }
  UpdateComposite(hPage, pPage);
}

INT_PTR CompositeInit(HWND hPage, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hPage, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hPage, g_DispStr_Dlg_CopyProtectEdit);
  Hint_RecreateStopIconTooltips(hPage);
  g_hCompositeTooltip = Hint_CreateTooltipWindow(hPage);
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  FillCompositeLists(hPage, pPage);
  return TRUE;
}

INT_PTR CompositeMethod(HWND hPage, PageContext *pPage, int nRadio) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  Page_CheckItem(hPage, kGuardRadio, nRadio == kGuardRadio);
  Page_CheckItem(hPage, kStampRadio, nRadio != kGuardRadio);
  const uint8_t bOld = pRec->bCompositeMethod;
  pRec->bCompositeMethod = Page_IsChecked(hPage, kGuardRadio) ? 1 : 0;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hPage, g_hCompositeTooltip, nRadio))) {
    pRec->bCompositeMethod = bOld;
    ShowMethod(hPage, pRec);
  }
  InvalidateRect(GetDlgItem(hPage, kPicture), nullptr, TRUE);
  UpdateComposite(hPage, pPage);
  return TRUE;
}

// Stores a list's choice in its member; the old value comes back.
int StoreCompositeList(OEMDEV *pRec, int nList, int nValue) {
  int nOld = 0;
  switch (nList) {
    case kEffect: nOld = pRec->nPattern, pRec->nPattern = uint8_t(nValue); break;
    case kGuardPlacement: nOld = pRec->nCPE_CP_Placement, pRec->nCPE_CP_Placement = uint8_t(nValue); break;
    case kPattern: nOld = pRec->nBackPattern, pRec->nBackPattern = uint8_t(nValue); break;
    case kGuardColor: nOld = pRec->nCPE_CP_Color, pRec->nCPE_CP_Color = WithLowByte(pRec->nCPE_CP_Color, nValue); break;
    case kStampPlacement: nOld = pRec->nCPE_SS_Placement, pRec->nCPE_SS_Placement = uint8_t(nValue); break;
    case kStampColor: nOld = pRec->nCPE_SS_Color, pRec->nCPE_SS_Color = WithLowByte(pRec->nCPE_SS_Color, nValue); break;
  }
  return nOld;
}
void RestoreCompositeList(OEMDEV *pRec, int nList, int nOld) {
  switch (nList) {
    case kGuardColor: pRec->nCPE_CP_Color = int16_t(nOld); break;
    case kStampColor: pRec->nCPE_SS_Color = int16_t(nOld); break;
    default: StoreCompositeList(pRec, nList, nOld); break;
  }
}

INT_PTR CompositeList(HWND hPage, PageContext *pPage, int nList) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  int nValue = 0;
  if (nList == kPattern) {
    const OptionValueRow146 *pRow = SelectedRow146(hPage, kPattern);
    if (!pRow || !pRow->bDeviceString) return TRUE;
    nValue = pRow->Row.nValue;
  } else {
    const OptionValueRow *pRow = Page_SelectedRow(hPage, nList);
    if (!pRow) return TRUE;
    nValue = pRow->nValue;
  }
  const int nOld = StoreCompositeList(pRec, nList, nValue);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hPage, g_hCompositeTooltip, nList))) {
    RestoreCompositeList(pRec, nList, nOld);
    if (nList == kPattern) Cpe_SelectPatternItem(hPage, kPattern, pRec);
    else Page_SelectRowValue(hPage, nList, nOld & 0xFF);
  }
  UpdateComposite(hPage, pPage);
  return TRUE;
}

INT_PTR CompositeColorButton(HWND hPage, PageContext *pPage, int nButton) {
  const bool bGuard = nButton == kGuardColorButton;
  if (MyDialogBox(g_UiModule.hDlgRes, hPage, bGuard ? CPE_DLG_COPY_GUARD_COLOR : CPE_DLG_STAMP_COLOR,
                  bGuard ? Cpe_CopyGuardColorDlgProc : Cpe_StampColorDlgProc, reinterpret_cast<LPARAM>(pPage)) == IDOK)
    if (const OEMDEV *pRec = Ui_GetOemDev(pPage))
      Page_SelectRowValue(hPage, bGuard ? kGuardColor : kStampColor,
                          (bGuard ? pRec->nCPE_CP_Color : pRec->nCPE_SS_Color) & 0xFF);
  return TRUE;
}

INT_PTR CompositeDefault(HWND hPage, PageContext *pPage) {
  Ui_FocusControl(hPage, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  pRec->bCompositeMethod = pDef->bCompositeMethod;
  pRec->nPattern = pDef->nPattern;
  pRec->nBackPattern = pDef->nBackPattern;
  pRec->nCPE_CP_Placement = pDef->nCPE_CP_Placement;
  pRec->nCPE_CP_Color = pDef->nCPE_CP_Color;
  pRec->nCPE_SS_Placement = pDef->nCPE_SS_Placement;
  pRec->nCPE_SS_Color = pDef->nCPE_SS_Color;
  pRec->nCPE_CP_Density = pDef->nCPE_CP_Density;
  pRec->nCPE_CP_Contrast = pDef->nCPE_CP_Contrast;
  pRec->nCPE_SS_Density = pDef->nCPE_SS_Density;
  ShowMethod(hPage, pRec);
  SelectCompositeLists(hPage, pRec);
  Dlg_CheckConstraints(hPage, g_hCompositeTooltip, 0);
  if (IsType1()) InvalidateRect(GetDlgItem(hPage, kPicture), nullptr, TRUE);
  UpdateComposite(hPage, pPage);
  return TRUE;
}

INT_PTR CompositeTakeOver(HWND hPage, PageContext *pPage) {
  if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    const bool bType1 = IsType1();
    if (bType1) pRec->bCompositeMethod = Page_IsChecked(hPage, kGuardRadio) ? 1 : 0;
    if (const OptionValueRow *pRow = Page_SelectedRow(hPage, kEffect)) pRec->nPattern = uint8_t(pRow->nValue);
    if (const OptionValueRow *pRow = Page_SelectedRow(hPage, kGuardPlacement))
      pRec->nCPE_CP_Placement = uint8_t(pRow->nValue);
    if (const OptionValueRow *pRow = Page_SelectedRow(hPage, kGuardColor))
      pRec->nCPE_CP_Color = WithLowByte(pRec->nCPE_CP_Color, pRow->nValue);
    if (bType1) {
      Cpe_ReadPatternItem(hPage, kPattern, pRec);
      if (const OptionValueRow *pRow = Page_SelectedRow(hPage, kStampPlacement))
        pRec->nCPE_SS_Placement = uint8_t(pRow->nValue);
      if (const OptionValueRow *pRow = Page_SelectedRow(hPage, kStampColor))
        pRec->nCPE_SS_Color = WithLowByte(pRec->nCPE_SS_Color, pRow->nValue);
    }
  }
  SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
  return TRUE;
}

// The method's picture, centred at the top of its control: the mask with
// SRCAND, then the image with SRCINVERT.
void DrawMethodPicture(const DRAWITEMSTRUCT *pDis, const OEMDEV *pRec) {
  if (!g_UiModule.hImgRes || !pRec) return;
  const int nImage = pRec->bCompositeMethod == 1 ? 11110 : 11108;
  HBITMAP hImage = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nImage));
  HBITMAP hMask = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nImage + 1));
  BITMAP bm = {};
  if (hImage && hMask && GetObjectW(hImage, sizeof bm, &bm)) {
    if (HDC hMem = CreateCompatibleDC(pDis->hDC)) {
      const int x = pDis->rcItem.left + (pDis->rcItem.right - pDis->rcItem.left - bm.bmWidth) / 2;
      const int y = pDis->rcItem.top;
      HGDIOBJ hOld = SelectObject(hMem, hMask);
      BitBlt(pDis->hDC, x, y, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCAND);
      SelectObject(hMem, hImage);
      BitBlt(pDis->hDC, x, y, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCINVERT);
      SelectObject(hMem, hOld);
      DeleteDC(hMem);
    }
  }
  if (hImage) DeleteObject(hImage);
  if (hMask) DeleteObject(hMask);
}

void DrawStripRow(HWND hPage, const DRAWITEMSTRUCT *pDis, int nImage) {
  if (int(pDis->itemID) != -1 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
    const int nIndex = pRow && pRow->nValue == 1 ? 1 : 0;
    Ui_DrawStripImageItem(pDis, nImage, nImage + 1, nIndex, Page_ItemText(hPage, pDis).c_str(), 32, 32);
  }
  Page_DrawItemFocus(hPage, pDis);
}

BOOL CompositeDrawItem(HWND hPage, PageContext *pPage, const DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case kPicture: DrawMethodPicture(pDis, Ui_GetOemDev(pPage)); return TRUE;
    case kEffect: DrawStripRow(hPage, pDis, 11106); return TRUE;
    case kGuardPlacement:
    case kStampPlacement: DrawStripRow(hPage, pDis, 11104); return TRUE;
    case kGuardColor:
    case kStampColor: Stamp_DrawColorSwatchItem(hPage, pDis, FALSE); return TRUE;
    default: return FALSE;
  }
}

// ---- the colour dialogs ------------------------------------------------------------------

// The members the colour dialogs edit.
enum ColorMember { kCpColor, kCpDensity, kCpContrast, kSsColor, kSsDensity };
int16_t GetMember(const OEMDEV *pRec, int nMember) {
  switch (nMember) {
    case kCpColor: return pRec->nCPE_CP_Color;
    case kCpDensity: return pRec->nCPE_CP_Density;
    case kCpContrast: return pRec->nCPE_CP_Contrast;
    case kSsColor: return pRec->nCPE_SS_Color;
    default: return pRec->nCPE_SS_Density;
  }
}
void SetMember(OEMDEV *pRec, int nMember, int16_t nValue) {
  switch (nMember) {
    case kCpColor: pRec->nCPE_CP_Color = nValue; break;
    case kCpDensity: pRec->nCPE_CP_Density = nValue; break;
    case kCpContrast: pRec->nCPE_CP_Contrast = nValue; break;
    case kSsColor: pRec->nCPE_SS_Color = nValue; break;
    default: pRec->nCPE_SS_Density = nValue; break;
  }
}

// A value of a colour dialog: its slider, edit and up-down, its range and
// the message that names the range.
struct ColorValue {
  int nSlider, nEdit, nSpin, nMin, nMax, nMessage;
  int nMember;
};
struct ColorDialog {
  int nTemplate, nCombo, nHelp;
  const DWORD *pHelpMap;
  const int *pLocked;
  int nLocked;
  OptionValueRow *pColors;
  int nColor;
  ColorValue values[2];
  int nValues;
  const DispStringRow *pTexts;
};

const DWORD kGuardColorHelp[] = {2091, 4932, 2092, 4932, 2093, 5810, 2094, 5810, 2095, 5810, 2096, 5810,
                                 2097, 5810, 2098, 5810, 2099, 5820, 2100, 5820, 2101, 5820, 2102, 5820,
                                 2120, 5820, 2121, 5820, 1032, 9510, 0,    0};
const int kGuardColorLocked[] = {2091, 2092, 2093, 2094, 2095, 2096, 2097, 2098, 2099,
                                 2100, 2101, 2102, 2120, 2121, 1032};
const DWORD kStampColorHelp[] = {2104, 4972, 2105, 4972, 2106, 5860, 2108, 5860, 2109, 5860,
                                 2110, 5860, 2111, 5860, 2112, 5860, 1032, 9510, 0,    0};
const int kStampColorLocked[] = {2104, 2105, 2106, 2108, 2109, 2110, 2111, 2112, 1032};

const ColorDialog kGuardColorDialog = {
    CPE_DLG_COPY_GUARD_COLOR, 2092, 5800, kGuardColorHelp, kGuardColorLocked, int(std::size(kGuardColorLocked)),
    g_Opt_CPE_CP_Color_2, kCpColor,
    {{2094, 2095, 2096, -1, 1, 94, kCpDensity}, {2100, 2101, 2102, -2, 2, 95, kCpContrast}},
    2, g_DispStr_Dlg_CPE_CP_ColorSetting};
const ColorDialog kStampColorDialog = {
    CPE_DLG_STAMP_COLOR, 2105, 5850, kStampColorHelp, kStampColorLocked, int(std::size(kStampColorLocked)),
    g_Opt_CPE_SS_Color_2, kSsColor,
    {{2108, 2109, 2110, -1, 1, 94, kSsDensity}, {}},
    1, g_DispStr_Dlg_CPE_SS_ColorSetting};

// Each dialog's own Cancel copy of the whole record.
OEMDEV g_GuardColorCancel, g_StampColorCancel;
HWND g_hColorTooltip;
// While the dialog starts, the texts its up-downs write into their edits are
// not the user's.
bool g_bColorStarting;

OEMDEV &CancelCopyOf(const ColorDialog &d) {
  return d.nTemplate == CPE_DLG_COPY_GUARD_COLOR ? g_GuardColorCancel : g_StampColorCancel;
}

// The signed number of an edit (at most 64 characters read); FALSE without one.
BOOL EditNumber(HWND hDlg, int nEdit, int *pnValue) {
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, nEdit, szText, 65);
  const WCHAR *p = szText;
  bool bNegative = false;
  if (*p == u'-' || *p == u'+') bNegative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return FALSE;
  long n = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p)
    if ((n = n * 10 + (*p - u'0')) > 100000) n = 100000;
  *pnValue = int(bNegative ? -n : n);
  return TRUE;
}

void ShowColorValues(HWND hDlg, const ColorDialog &d, const OEMDEV *pRec) {
  Page_SelectRowValue(hDlg, d.nCombo, GetMember(pRec, d.nColor) & 0xFF);
  for (int i = 0; i < d.nValues; ++i) {
    const ColorValue &v = d.values[i];
    const int nValue = GetMember(pRec, v.nMember);
    WCHAR szText[16];
    wsprintfW(szText, u"%d", nValue);
    SetDlgItemTextW(hDlg, v.nEdit, szText);
    SendDlgItemMessageW(hDlg, v.nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
    SendDlgItemMessageW(hDlg, v.nSlider, TBM_SETPOS, TRUE, LPARAM(nValue));
  }
}

INT_PTR ColorInit(HWND hDlg, PageContext *pPage, const ColorDialog &d) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, d.pTexts);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hColorTooltip = Hint_CreateTooltipWindow(hDlg);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec) CancelCopyOf(d) = *pRec;
  Stamp_FillOptionList(hDlg, d.nCombo, d.pColors);
  g_bColorStarting = true;
  for (int i = 0; i < d.nValues; ++i) {
    const ColorValue &v = d.values[i];
    SendDlgItemMessageW(hDlg, v.nEdit, EM_LIMITTEXT, 2, 0);
    SendDlgItemMessageW(hDlg, v.nSpin, UDM_SETBUDDY, WPARAM(GetDlgItem(hDlg, v.nEdit)), 0);
    SendDlgItemMessageW(hDlg, v.nSpin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(hDlg, v.nSpin, UDM_SETRANGE32, WPARAM(v.nMin), LPARAM(v.nMax));
    SendDlgItemMessageW(hDlg, v.nSlider, TBM_SETRANGEMIN, FALSE, LPARAM(v.nMin));
    SendDlgItemMessageW(hDlg, v.nSlider, TBM_SETRANGEMAX, TRUE, LPARAM(v.nMax));
  }
  g_bColorStarting = false;
  if (pRec) ShowColorValues(hDlg, d, pRec);
  Dlg_DisableWithoutRights(hDlg, pPage, d.pLocked, d.nLocked);
  return TRUE;
}

INT_PTR ColorScroll(HWND hDlg, PageContext *pPage, const ColorDialog &d, HWND hSlider) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  for (int i = 0; i < d.nValues && pRec; ++i) {
    const ColorValue &v = d.values[i];
    if (GetDlgItem(hDlg, v.nSlider) != hSlider) continue;
    const int nPos = int(SendMessageW(hSlider, TBM_GETPOS, 0, 0));
    SendDlgItemMessageW(hDlg, v.nSpin, UDM_SETPOS32, 0, LPARAM(nPos));
    int nValue = 0;
    if (EditNumber(hDlg, v.nEdit, &nValue) && nValue >= v.nMin && nValue <= v.nMax) SetMember(pRec, v.nMember, int16_t(nValue));
    return TRUE;
  }
  return FALSE;
}

INT_PTR ColorEditChange(HWND hDlg, PageContext *pPage, const ColorValue &v) {
  if (g_bColorStarting) return TRUE;
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, v.nEdit, szText, 65);
  Ui_FilterNumericEdit(hDlg, v.nEdit, szText, TRUE, FALSE);
  int nValue = 0;
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec && EditNumber(hDlg, v.nEdit, &nValue) && nValue >= v.nMin && nValue <= v.nMax) {
    SetMember(pRec, v.nMember, int16_t(nValue));
    SendDlgItemMessageW(hDlg, v.nSlider, TBM_SETPOS, TRUE, LPARAM(nValue));
  }
  return TRUE;
}

INT_PTR ColorOk(HWND hDlg, PageContext *pPage, const ColorDialog &d) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pColor = Page_SelectedRow(hDlg, d.nCombo);
  if (!pColor) return Stamp_KeepOpen(hDlg, d.nCombo), TRUE;
  for (int i = 0; i < d.nValues; ++i) {
    const ColorValue &v = d.values[i];
    int nValue = 0;
    if (EditNumber(hDlg, v.nEdit, &nValue) && nValue >= v.nMin && nValue <= v.nMax) continue;
    WCHAR szRange[UI_MESSAGE_CCH] = {};
    Ui_GetMessageStr(v.nMessage, szRange, UI_MESSAGE_CCH);
    if (szRange[0]) Ui_MessageBoxStr(hDlg, 1, 2, v.nMessage, MB_OK | MB_ICONWARNING, v.nMin, v.nMax);
    Stamp_KeepOpen(hDlg, v.nEdit);
    return TRUE;
  }
  if (pRec && d.nTemplate == CPE_DLG_COPY_GUARD_COLOR)
    SetMember(pRec, d.nColor, WithLowByte(GetMember(pRec, d.nColor), pColor->nValue));
  EndDialog(hDlg, IDOK);
  return TRUE;
}

INT_PTR ColorDefault(HWND hDlg, PageContext *pPage, const ColorDialog &d) {
  Ui_FocusControl(hDlg, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  SetMember(pRec, d.nColor, GetMember(pDef, d.nColor));
  for (int i = 0; i < d.nValues; ++i) SetMember(pRec, d.values[i].nMember, GetMember(pDef, d.values[i].nMember));
  ShowColorValues(hDlg, d, pRec);
  Dlg_DisableWithoutRights(hDlg, pPage, d.pLocked, d.nLocked);
  return TRUE;
}

// The stamp colour is stored as soon as it is chosen, under the constraints.
INT_PTR StampColorChosen(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pRow = Page_SelectedRow(hDlg, kStampColor);
  if (!pRec || !pRow) return TRUE;
  const int16_t nOld = pRec->nCPE_SS_Color;
  pRec->nCPE_SS_Color = WithLowByte(nOld, pRow->nValue);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hColorTooltip, kStampColor))) {
    pRec->nCPE_SS_Color = nOld;
    Page_SelectRowValue(hDlg, kStampColor, nOld & 0xFF);
  }
  return TRUE;
}

INT_PTR CALLBACK ColorDlgProc(const ColorDialog &d, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(d.nTemplate, d.pHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return ColorInit(hDlg, pPage, d);
    case WM_HSCROLL:
      return pPage ? ColorScroll(hDlg, pPage, d, reinterpret_cast<HWND>(lParam)) : FALSE;
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis || pMis->CtlID != UINT(d.nCombo)) return FALSE;
      pMis->itemHeight = 20;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (!pDis || pDis->CtlID != UINT(d.nCombo)) return FALSE;
      Stamp_DrawColorSwatchItem(hDlg, pDis, TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      if (!pPage) return FALSE;
      for (int i = 0; i < d.nValues; ++i)
        if (wParam == MAKEWPARAM(d.values[i].nEdit, EN_CHANGE)) return ColorEditChange(hDlg, pPage, d.values[i]);
      switch (wParam) {
        case IDOK: return ColorOk(hDlg, pPage, d);
        case IDCANCEL:
          if (OEMDEV *pRec = Ui_GetOemDev(pPage)) *pRec = CancelCopyOf(d);
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, DWORD(d.nHelp)); return TRUE;
        case kDefaultButton: return ColorDefault(hDlg, pPage, d);
        case MAKEWPARAM(kStampColor, CBN_SELENDOK):
          return d.nTemplate == CPE_DLG_STAMP_COLOR ? StampColorChosen(hDlg, pPage) : FALSE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

// ---- the simple dialog -------------------------------------------------------------------

constexpr int kSimplePattern = 2155;
const DWORD kSimpleHelp[] = {2367, 4731, 2129, 4731, 2154, 4920, 2155, 4920, 1032, 9510, 0, 0};
const int kSimpleLocked[] = {2367, 2129, 2154, 2155, 1032};
HWND g_hSimpleTooltip;

void SelectSimple(HWND hDlg, PageContext *pPage) {
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    Cpe_SelectStringItem(hDlg, kStringList, pRec);
    Cpe_SelectPatternItem(hDlg, kSimplePattern, pRec);
  }
  Dlg_DisableWithoutRights(hDlg, pPage, kSimpleLocked);
}

INT_PTR SimpleInit(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_CopyProtectEdit_2);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hSimpleTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Dlg_TakeCancelBackup(pPage);
  Cpe_FillStringCombo(hDlg, kStringList);
  Cpe_FillPatternCombo(hDlg, kSimplePattern);
  Dlg_CheckConstraints(hDlg, g_hSimpleTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, CPE_DLG_SIMPLE);
  SelectSimple(hDlg, pPage);
  return TRUE;
}

INT_PTR SimpleDefault(HWND hDlg, PageContext *pPage) {
  Ui_FocusControl(hDlg, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  pRec->nStampType = pDef->nStampType;
  pRec->nFixedStamp = pDef->nFixedStamp;
  pRec->nRecordStamp = pDef->nRecordStamp;
  pRec->nBackPattern = pDef->nBackPattern;
  SelectSimple(hDlg, pPage);
  Dlg_CheckConstraints(hDlg, g_hSimpleTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, CPE_DLG_SIMPLE);
  SelectSimple(hDlg, pPage);
  return TRUE;
}

INT_PTR SimpleList(HWND hDlg, PageContext *pPage, int nList) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  const OEMDEV saved = *pRec;
  if (nList == kStringList) Cpe_ReadStringItem(hDlg, nList, pRec);
  else Cpe_ReadPatternItem(hDlg, nList, pRec);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hSimpleTooltip, nList))) {
    pRec->nStampType = saved.nStampType;
    pRec->nFixedStamp = saved.nFixedStamp;
    pRec->nRecordStamp = saved.nRecordStamp;
    pRec->nBackPattern = saved.nBackPattern;
    if (nList == kStringList) Cpe_SelectStringItem(hDlg, nList, pRec);
    else Cpe_SelectPatternItem(hDlg, nList, pRec);
  }
  Dlg_DisableWithoutRights(hDlg, pPage, kSimpleLocked);
  return TRUE;
}

// ---- the frame -----------------------------------------------------------------------------

constexpr int kTab = 2125;

// The frame's pages in tab order; the composite page's template is 192 for
// the model's type 2.
struct FramePage {
  int nTemplate;
  DLGPROC pfnPage;
};
struct FrameState {
  HWND hPages[2];
  int nPages;
  bool bRenumbered;
};
FrameState g_Frame;

DispStringRow *CompositeTitleRow() {
  for (DispStringRow *p = g_DispStr_Dlg_CopyProtectEdit; p->nControlIds[0] || p->szKey[0]; ++p)
    if (std::strcmp(p->szKey, "CPE_CompositeMethod") == 0) return p;
  return nullptr;
}

LPCWSTR TitleOf(int nTemplate) {
  for (const DispStringRow *p = g_DispStr_Dlg_CopyProtectEdit; p->nControlIds[0] || p->szKey[0]; ++p)
    if (p->nControlIds[0] == nTemplate) return p->szText;
  return u"";
}

HWND CurrentPage(HWND hDlg) {
  const LRESULT n = SendDlgItemMessageW(hDlg, kTab, TCM_GETCURSEL, 0, 0);
  return n >= 0 && n < g_Frame.nPages ? g_Frame.hPages[n] : nullptr;
}

void ShowPage(HWND hPage, bool bShow) {
  if (!hPage) return;
  ShowWindow(hPage, bShow ? SW_SHOW : SW_HIDE);
  EnableWindow(hPage, bShow);
}

void UndoRenumbering() {
  if (!g_Frame.bRenumbered) return;
  if (DispStringRow *pRow = CompositeTitleRow()) pRow->nControlIds[0] = CPE_PAGE_COMPOSITE;
  g_Frame.bRenumbered = false;
}

INT_PTR FrameInit(HWND hDlg, PageContext *pPage) {
  g_Frame = {};
  Cpe_FetchDeviceStampStrings(hDlg, pPage);
  const int nComposite = Cpe_CompositeTemplate();
  if (nComposite == CPE_PAGE_COMPOSITE_TYPE2) {
    if (DispStringRow *pRow = CompositeTitleRow()) pRow->nControlIds[0] = CPE_PAGE_COMPOSITE_TYPE2;
    g_Frame.bRenumbered = true;
  }
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_CopyProtectEdit);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  HWND hTab = GetDlgItem(hDlg, kTab);
  RECT rcArea = {};
  GetWindowRect(hTab, &rcArea);
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rcArea), 2);
  SendMessageW(hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rcArea));
  const FramePage pages[] = {{CPE_PAGE_PRINT_ITEMS, Cpe_PrintItemPageProc}, {nComposite, Cpe_CompositePageProc}};
  for (const FramePage &page : pages) {
    HWND hPage = CreateDialogParamW(g_UiModule.hDlgRes, MAKEINTRESOURCEW(page.nTemplate), hDlg, page.pfnPage,
                                    reinterpret_cast<LPARAM>(pPage));
    if (!hPage) {
      DestroyWindow(hDlg);
      return FALSE;
    }
    const int n = g_Frame.nPages++;
    g_Frame.hPages[n] = hPage;
    std::u16string title = TitleOf(page.nTemplate);
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = title.data();
    item.lParam = reinterpret_cast<LPARAM>(hPage);
    SendMessageW(hTab, TCM_INSERTITEMW, WPARAM(n), reinterpret_cast<LPARAM>(&item));
  }
  // Each page keeps its size, centred across the display area, a tab's
  // height below its top.
  RECT rcTabItem = {};
  SendMessageW(hTab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rcTabItem));
  for (int i = 0; i < g_Frame.nPages; ++i) {
    RECT rc = {};
    GetWindowRect(g_Frame.hPages[i], &rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    const int x = rcArea.left + (rcArea.right - rcArea.left - cx) / 2;
    const int y = rcArea.top + (rcTabItem.bottom - rcTabItem.top);
    SetWindowPos(g_Frame.hPages[i], HWND_TOP, x, y, cx, cy, SWP_NOACTIVATE);
    if (i == 0) {
      SendMessageW(g_Frame.hPages[i], CPE_MSG_REFRESH, 0, 0);
      ShowPage(g_Frame.hPages[i], true);
    } else {
      ShowPage(g_Frame.hPages[i], false);
    }
  }
  PostMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hTab), TRUE);
  Dlg_TakeCancelBackup(pPage);
  return FALSE;
}

INT_PTR FrameNotify(HWND hDlg, const NMHDR *pHdr) {
  if (!pHdr || pHdr->idFrom != UINT_PTR(kTab)) return FALSE;
  if (pHdr->code == UINT(TCN_SELCHANGING)) {
    HWND hPage = CurrentPage(hDlg);
    if (hPage && SendMessageW(hPage, CPE_MSG_TAKE_OVER, 0, 0)) {
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    ShowPage(hPage, false);
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (pHdr->code == UINT(TCN_SELCHANGE)) {
    if (HWND hPage = CurrentPage(hDlg)) {
      SendMessageW(hPage, CPE_MSG_REFRESH, 0, 0);
      ShowPage(hPage, true);
    }
    return TRUE;
  }
  return FALSE;
}

void FrameDestroy() {
  UndoRenumbering();
  for (int i = 0; i < g_Frame.nPages; ++i)
    if (IsWindow(g_Frame.hPages[i])) DestroyWindow(g_Frame.hPages[i]);
  g_Frame = {};
}

}  // namespace

// ---- shared --------------------------------------------------------------------------------

int Cpe_CopyProtectType(void) { return g_pDeviceModel ? g_pDeviceModel->CopyProtect_DlgType : 0; }

int Cpe_DialogTemplate(void) { return Cpe_CopyProtectType() == 3 ? CPE_DLG_SIMPLE : CPE_DLG_FRAME; }

int Cpe_CompositeTemplate(void) { return IsType2() ? CPE_PAGE_COMPOSITE_TYPE2 : CPE_PAGE_COMPOSITE; }

void Cpe_FillStringCombo(HWND hDlg, int nId) { FillRowCombo(hDlg, nId, g_CpeStringList); }

void Cpe_FillPatternCombo(HWND hDlg, int nId) { FillRowCombo(hDlg, nId, g_CpeCpPatternList); }

BOOL Cpe_SelectStringItem(HWND hDlg, int nId, const OEMDEV *pRec) {
  const bool bDevice = pRec->nStampType == 1;
  const int nValue = bDevice ? pRec->nRecordStamp : pRec->nFixedStamp;
  return Page_SelectWhere(hDlg, nId, [&](LRESULT data) {
    const auto *p = reinterpret_cast<const OptionValueRow146 *>(data);
    return data != CB_ERR && p && (p->bDeviceString != 0) == bDevice && p->Row.nValue == nValue;
  });
}

BOOL Cpe_SelectPatternItem(HWND hDlg, int nId, const OEMDEV *pRec) {
  const int nValue = pRec->nBackPattern;
  return Page_SelectWhere(hDlg, nId, [&](LRESULT data) {
    const auto *p = reinterpret_cast<const OptionValueRow146 *>(data);
    return data != CB_ERR && p && p->bDeviceString && p->Row.nValue == nValue;
  });
}

BOOL Cpe_ReadStringItem(HWND hDlg, int nId, OEMDEV *pRec) {
  const OptionValueRow146 *p = SelectedRow146(hDlg, nId);
  if (!p) return FALSE;
  if (p->bDeviceString) {
    pRec->nRecordStamp = uint8_t(p->Row.nValue);
    pRec->nStampType = 1;
  } else {
    pRec->nFixedStamp = uint8_t(p->Row.nValue);
    pRec->nStampType = 0;
  }
  return TRUE;
}

BOOL Cpe_ReadPatternItem(HWND hDlg, int nId, OEMDEV *pRec) {
  const OptionValueRow146 *p = SelectedRow146(hDlg, nId);
  if (!p || !p->bDeviceString) return FALSE;
  pRec->nBackPattern = uint8_t(p->Row.nValue);
  return TRUE;
}

// ---- the procedures ------------------------------------------------------------------------

INT_PTR CALLBACK Cpe_CopyProtectDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(CPE_DLG_FRAME, kFrameHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return FrameInit(hDlg, pPage);
    case WM_NOTIFY:
      return FrameNotify(hDlg, reinterpret_cast<const NMHDR *>(lParam));
    case WM_DESTROY:
      FrameDestroy();
      return FALSE;
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: {
          HWND hPage = CurrentPage(hDlg);
          if (!hPage || !SendMessageW(hPage, CPE_MSG_TAKE_OVER, 0, 0)) EndDialog(hDlg, IDOK);
          return TRUE;
        }
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 4700); return TRUE;
        case kDefaultButton:
        case kDateEdit:
        case kDistributionEdit:
        case kGuardColorButton:
        case kStampColorButton:
          if (HWND hPage = CurrentPage(hDlg)) {
            const int nId = LOWORD(wParam);
            SendMessageW(hPage, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hPage, nId)));
          }
          return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Cpe_PrintItemPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(CPE_PAGE_PRINT_ITEMS, kPrintItemHelp, hPage, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hPage, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return PrintItemInit(hPage, pPage);
    case CPE_MSG_TAKE_OVER:
      return PrintItemTakeOver(hPage, pPage);
    case CPE_MSG_REFRESH:
      RefreshPrintItems(hPage, pPage);
      return TRUE;
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis || pMis->CtlID != UINT(kAngleList)) return FALSE;
      pMis->itemHeight = 32;
      return TRUE;
    }
    case WM_DRAWITEM:
      return lParam ? PrintItemDrawItem(hPage, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_COMMAND:
      if (!pPage) return FALSE;
      for (int nId : kItemChecks)
        if (wParam == WPARAM(nId)) return PrintItemCheck(hPage, pPage, nId);
      switch (wParam) {
        case kDefaultButton: return PrintItemDefault(hPage, pPage);
        case kDateEdit: return PrintItemDateEdit(hPage, pPage);
        case kDistributionEdit: return PrintItemDistributionEdit(hPage, pPage);
        case MAKEWPARAM(kStringList, CBN_SELENDOK): return PrintItemString(hPage, pPage);
        case MAKEWPARAM(kSizeList, CBN_SELENDOK): return PrintItemList(hPage, pPage, kSizeList);
        case MAKEWPARAM(kAngleList, CBN_SELENDOK): return PrintItemList(hPage, pPage, kAngleList);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Cpe_CompositePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(Cpe_CompositeTemplate(), kCompositeHelp, hPage, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hPage, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return CompositeInit(hPage, pPage);
    case CPE_MSG_TAKE_OVER:
      return CompositeTakeOver(hPage, pPage);
    case CPE_MSG_REFRESH:
      Dlg_CheckConstraints(hPage, g_hCompositeTooltip, 0);
      FillCompositeLists(hPage, pPage);
      return TRUE;
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis) return FALSE;
      if (pMis->CtlID == UINT(kEffect) || pMis->CtlID == UINT(kGuardPlacement) || pMis->CtlID == UINT(kStampPlacement))
        pMis->itemHeight = 32;
      else if (pMis->CtlID == UINT(kGuardColor) || pMis->CtlID == UINT(kStampColor))
        pMis->itemHeight = 16;
      else
        return FALSE;
      return TRUE;
    }
    case WM_DRAWITEM:
      return lParam ? CompositeDrawItem(hPage, pPage, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        case kGuardRadio:
        case kStampRadio: return CompositeMethod(hPage, pPage, int(wParam));
        case kGuardColorButton:
        case kStampColorButton: return CompositeColorButton(hPage, pPage, int(wParam));
        case kDefaultButton: return CompositeDefault(hPage, pPage);
        default: break;
      }
      for (int nList : {kEffect, kGuardPlacement, kPattern, kGuardColor, kStampPlacement, kStampColor})
        if (wParam == MAKEWPARAM(nList, CBN_SELENDOK)) return CompositeList(hPage, pPage, nList);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Cpe_SimpleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(CPE_DLG_SIMPLE, kSimpleHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return SimpleInit(hDlg, pPage);
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        case IDOK:
          if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
            Cpe_ReadStringItem(hDlg, kStringList, pRec);
            Cpe_ReadPatternItem(hDlg, kSimplePattern, pRec);
          }
          EndDialog(hDlg, IDOK);
          return TRUE;
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 4700); return TRUE;
        case kDefaultButton: return SimpleDefault(hDlg, pPage);
        case MAKEWPARAM(kStringList, CBN_SELENDOK): return SimpleList(hDlg, pPage, kStringList);
        case MAKEWPARAM(kSimplePattern, CBN_SELENDOK): return SimpleList(hDlg, pPage, kSimplePattern);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Cpe_CopyGuardColorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  return ColorDlgProc(kGuardColorDialog, hDlg, uMsg, wParam, lParam);
}

INT_PTR CALLBACK Cpe_StampColorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  return ColorDlgProc(kStampColorDialog, hDlg, uMsg, wParam, lParam);
}
