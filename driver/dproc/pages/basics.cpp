// The Basics page of the document sheet: paper size and output size, zoom,
// orientation, tray and paper type, copies, collation, job offset, the paper
// options and job retention, run through the page skeleton.
#include <cstring>

#include <win/commctrl.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include <string>

#include "constraints/engine.h"
#include "auth_values.h"
#include "auth/auth_dialogs.h"
#include "auth/dwsa_session.h"
#include "crypt_text.h"
#include "dialog_helpers.h"
#include "dialogs/paper_dialogs.h"
#include "dproc.h"
#include "hints.h"
#include "normalizers.h"
#include "number_text.h"
#include "pages/basics.h"
#include "settings_file/member_ranges.h"
#include "page_rules.h"
#include "paper_metrics.h"
#include "presets/preset_hooks.h"
#include "preview.h"
#include "sheet/page_items.h"
#include "unit_fields.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "xdt_reader.h"

namespace {

// The page's template id, passed to hints, the preview and every change record so that they all
// address this page.
constexpr int kTemplate = PAGE_TEMPLATE_BASICS;
// The zoom range bounds the edit's digit limit, the spin range, the leave check and the too-long
// message, so one change here moves all four.
constexpr int kZoomMin = OEMDEV_SCALE_MIN, kZoomMax = OEMDEV_SCALE_MAX;
// Paper id 256 is the user-defined size. It is listed last, opens the user paper dialog, and takes
// its dimensions from the record's own size members rather than from a list row.
constexpr int kUserPaper = 256;

// The page's tooltip window, the last initialised instance's.
HWND g_hBasicsTooltip;
// Set while the page writes its own controls: the edits' EN_CHANGE is then
// the page showing a member, not the user changing it.
BOOL g_bShowing;
// Saves the previous flag and restores it on exit rather than clearing it. Nested scopes, such as
// a reselect running while the page is already showing members, therefore leave the outer scope's
// TRUE in place.
struct ShowingScope {
  BOOL bWas = g_bShowing;
  ShowingScope() { g_bShowing = TRUE; }
  ~ShowingScope() { g_bShowing = bWas; }
};

// The controls disabled without the right to change the document settings.
constexpr int kDisableList[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040,
                                1063, 1020, 1023, 1005, 1003, 1008, 1006, 1064, 1011, 1012, 1126,
                                1014, 1018, 1178, 1227, 1228, 1033, 1206, 1067, 1136, 1138, 1032};

// Help ids of the page's controls (-1: none), ending in 0, 0.
constexpr DWORD kNone = DWORD(-1);
// Each control is paired with its help id; several controls share one id. The array reaches the
// skeleton through kBasicsHandlers.
const DWORD kHelpMap[] = {
    1199, kNone, 1235, kNone, 1123, kNone, 1131, 9570, 1132, 9570, 1133, 9580, 1134, 9590, 1069, kNone,
    1140, 1110,  1136, 1110,  1138, 1110,  1285, 1130, 1063, 1010, 1211, 1010, 1020, 1020, 1023, 1030,
    1001, 1040,  1000, 1040,  1141, 1050,  1036, 1050, 1040, 1050, 1178, 1060, 1115, 1060, 1227, 1060,
    1228, 1060,  1033, 1060,  1206, 1060,  1067, 1060, 1135, kNone, 1064, 1090, 1011, 1090, 1012, 1090,
    1126, 1090,  1111, 1100,  1203, 1100,  1014, 1100, 1145, 1140, 1018, 1140, 2242, 1140, 1005, 1080,
    1003, 1080,  1108, 1080,  1110, 1070,  1008, 1070, 1006, 1070, 1898, 1160, 1287, 1150, 1195, 1135,
    1193, 1135,  1196, 1136,  1194, 1136,  2170, 1132, 2504, 1132, 1074, kNone, 1015, kNone, 1016, kNone,
    1201, 9520,  1032, 9510,  1130, 11000, 0,    0};

// Job-retention images (image, mask = image + 1) by option value.
constexpr int kRetentionImages[] = {767, 771, 773, 769, 777};
// This bitmap and its mask are drawn beside a job-retention entry whose option row is marked
// disabled.
constexpr int kFlagImage = 779, kFlagMask = 780;

// The device model can be null, so every reader below checks it before use.
const DeviceModel *Model() { return g_pDeviceModel; }

// Compares the nPaperId behind each item's data pointer and skips items with no data or CB_ERR.
// The result tells whether a match was selected, which ShowPaper uses to decide on its fallback.
BOOL SelectPaper(HWND hPage, int nId, int nPaperId) {
  return Page_SelectWhere(hPage, nId, [&](LRESULT data) {
    return data && data != CB_ERR && reinterpret_cast<const PaperSizeOptionRow *>(data)->nPaperId == nPaperId;
  });
}
// Gives null when the list has no selection, so callers must check before reading the row.
const PaperSizeOptionRow *SelectedPaper(HWND hPage, int nId) {
  LRESULT data = 0;
  return Page_SelectedData(hPage, nId, &data) ? reinterpret_cast<const PaperSizeOptionRow *>(data) : nullptr;
}

// The unsigned or signed number in an edit.
int EditNumber(HWND hPage, int nId, BOOL bSigned) {
  // A failed read (an empty edit, a non-number or an overflow) gives 0. The callers' range checks
  // then judge that 0 like any other number.
  BOOL bOk = FALSE;
  const UINT n = GetDlgItemInt(hPage, nId, &bOk, bSigned);
  return bOk ? int(n) : 0;
}

// The automatic tray's id is what tells "use the tray's own media" apart from "use nMediaType"
// below.
int16_t AutoTray() { return Page_GetAutoTrayId(); }
BOOL HasTraySetting() { return Model() && Model()->PaperSourceTraySetting; }
BOOL HasMediaDetail() { return Model() && Model()->MediaTypeDetail; }

// The paper type the list shows: the tray's own media for a specific tray
// on a model with per-tray settings, else nMediaType.
void ShowPaperType(HWND hPage, const OEMDEV *pRec) {
  // Only a model with per-tray settings and a specific tray reads the tray's own row; the
  // automatic tray always uses nMediaType.
  if (HasTraySetting() && pRec->nDefaultSource != AutoTray()) {
    const int nIndex = Page_GetTrayInfoIndex(Model(), pRec->nDefaultSource, pRec);
    // An index above 9 means the tray has no row in PTInfoEach, and the list is left as it was.
    if (nIndex > 9) return;
    Page_SelectData(hPage, 1003, pRec->PTInfoEach[nIndex].nPaperType2);
    return;
  }
  Page_SelectData(hPage, 1003, pRec->nMediaType);
}

// Runs after the enabling code in Refresh and InitDialog, so a missing right wins over any state
// set there.
void DisableWithoutRights(HWND hPage, PageContext *pPage) {
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

// The refresh of dependent control states after every handler.
void Refresh(HWND hPage, PageContext *pPage) {
  // Without a record, manual zoom is read from the manual radio button itself, so the zoom edit
  // and spin still follow what the user sees.
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const BOOL bManual = pRec ? !pRec->bScaleAuto : Page_IsChecked(hPage, 1228);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1033), bManual);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1206), bManual);
  if (HasTraySetting() && pRec) {
    // The media control depends on the model: 1898 when MediaTypeDetail is set, otherwise the
    // paper type list 1003.
    const int nMedia = HasMediaDetail() ? 1898 : 1003;
    // With the automatic tray the media control is enabled and 1108 is hidden. With a specific
    // tray, 1108 shows and the media control is disabled, because that tray's own row decides the
    // media, as ShowPaperType shows.
    if (pRec->nDefaultSource == AutoTray()) {
      Ui_ShowControl(hPage, 1108, FALSE);
      Ui_EnableIfVisible(GetDlgItem(hPage, nMedia), TRUE);
    } else {
      Ui_ShowControl(hPage, 1108, TRUE);
      EnableWindow(GetDlgItem(hPage, nMedia), FALSE);
    }
  }
  // The web button's state is refreshed with the rest of the page on every handler pass.
  Page_EnableWebButton(hPage, pPage);
  // Controls 2504 and 2170 are hidden only when the model has neither user authentication nor
  // account tracking.
  if (Model() && !Model()->UserAuthentication && !Model()->AccountTrackSetting) {
    Ui_ShowControl(hPage, 2504, FALSE);
    Ui_ShowControl(hPage, 2170, FALSE);
  }
  // Disabling comes last so that the enabling calls above cannot re-enable a control the user has
  // no right to change.
  DisableWithoutRights(hPage, pPage);
}

void NotifyChanged(HWND hPage, PageContext *pPage) { Page_NotifyChanged(hPage, pPage, TRUE); }

// ---- WM_INITDIALOG

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  // Set-up writes texts and spin positions; the scope keeps any EN_CHANGE they send from being
  // taken as user edits.
  ShowingScope showing;
  ReplaceDlgDispStringCmnItem(hPage, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hPage, g_DispStr_Property_1);
  Hint_RecreateStopIconTooltips(hPage);
  // The tooltip handle is global, so each initialisation overwrites it and every handler uses the
  // most recent page's tooltip.
  g_hBasicsTooltip = Hint_CreateTooltipWindow(hPage);
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  DispHintControl(hPage, pPage, kTemplate);

  // The edit's text limit is the digit count of the zoom range. Typing past it sends EN_MAXTEXT,
  // which OnNumberTooLong turns into the range message.
  Page_ItemMessage(hPage, 1033, EM_LIMITTEXT, WPARAM(Ui_MaxDigitCount(kZoomMin, kZoomMax)));
  // The spin is buddied to the zoom edit and given the same range as the leave check.
  Page_ItemMessage(hPage, 1206, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hPage, 1033)));
  Page_ItemMessage(hPage, 1206, UDM_SETRANGE32, WPARAM(kZoomMin), LPARAM(kZoomMax));

  // Without a model, copies default to the range 1 to 9999.
  const int nMin = Model() ? Model()->CopiesMin : 1, nMax = Model() ? Model()->CopiesMax : 9999;
  Page_ItemMessage(hPage, 1011, EM_LIMITTEXT, WPARAM(Ui_MaxDigitCount(nMin, nMax)));
  // The spin base is switched to decimal only when it is not already 10.
  if (Page_ItemMessage(hPage, 1012, UDM_GETBASE) != 10) Page_ItemMessage(hPage, 1012, UDM_SETBASE, 10);
  Page_ItemMessage(hPage, 1012, UDM_SETRANGE32, WPARAM(nMin), LPARAM(nMax));

  // The copies range text uses the "CopiesRange" row's text as its format, if the table has one.
  // Otherwise it falls back to "[%d...%d]", so a range of 1 to 9999 reads "[1...9999]". strncmp is
  // bounded by the key array because a key may fill it without a terminator.
  WCHAR szFormat[DISP_STRING_CCH] = {}, szRange[64] = {};
  for (const DispStringRow *p = g_DispStr_Property_1; p->nControlIds[0] != 0 || p->szKey[0]; ++p)
    if (strncmp(p->szKey, "CopiesRange", sizeof p->szKey) == 0) memcpy(szFormat, p->szText, sizeof szFormat);
  wsprintfW(szRange, szFormat[0] ? szFormat : u"[%d...%d]", nMin, nMax);
  SetDlgItemTextW(hPage, 1126, szRange);

  // Rights are applied here too, because Refresh first runs only on activation.
  DisableWithoutRights(hPage, pPage);
  // Controls for features the model lacks are hidden. Nothing is hidden without a model.
  if (const DeviceModel *pModel = Model()) {
    if (!pModel->PaperOption1) Ui_ShowControl(hPage, 1193, FALSE), Ui_ShowControl(hPage, 1195, FALSE);
    if (!pModel->PaperOption2) Ui_ShowControl(hPage, 1194, FALSE), Ui_ShowControl(hPage, 1196, FALSE);
    Ui_ShowControl(hPage, 1898, pModel->MediaTypeDetail);
    Ui_ShowControl(hPage, 1005, !pModel->MediaTypeDetail);
    Ui_ShowControl(hPage, 1003, !pModel->MediaTypeDetail);
    if (!pModel->JobOffset)
      Ui_ShowControl(hPage, 2242, FALSE), Ui_ShowControl(hPage, 1145, FALSE), Ui_ShowControl(hPage, 1018, FALSE);
    if (!pModel->PaperSourceTraySetting) Ui_ShowControl(hPage, 1287, FALSE);
    if (!pModel->MediaTypeDetail && !pModel->PaperSourceTraySetting) Ui_ShowControl(hPage, 1108, FALSE);
  }
  // Returning 1 lets the dialog manager set the default focus.
  return 1;
}

// ---- PSN_SETACTIVE

void FillPaperList(HWND hPage, int nId, PaperSizeOptionRow *pList, int nCount) {
  // The list is emptied first, so an empty or null list leaves the combo with no items.
  Page_ItemMessage(hPage, nId, CB_RESETCONTENT);
  if (!pList || nCount <= 0) return;
  const PaperSizeOptionRow *pUser = nullptr;
  // Rows are added until nCount or the first row with an empty key. The user-defined row is held
  // back wherever it sits and appended last.
  for (int i = 0; i < nCount && pList[i].Row.szKey[0]; ++i) {
    if (pList[i].nPaperId == kUserPaper) {
      pUser = &pList[i];
      continue;
    }
    const LRESULT n = Page_ItemMessage(hPage, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pList[i].Row.szText));
    // The item data is a pointer into pList, not a copy. SelectedPaper and DrawItem read the work
    // area's rows through it, so those rows must outlive the combo's items.
    Page_ItemMessage(hPage, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(&pList[i]));
  }
  if (pUser) {
    const LRESULT n = Page_ItemMessage(hPage, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pUser->Row.szText));
    Page_ItemMessage(hPage, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pUser));
  }
}

// Works for any row type with a key, a text and a value. The value, not the row, becomes the item
// data, so items are selected by value with Page_SelectData.
template <typename Row>
void FillValueList(HWND hPage, int nId, const Row *pRows) {
  // A null row pointer leaves the list empty rather than failing.
  Page_ItemMessage(hPage, nId, CB_RESETCONTENT);
  for (const Row *p = pRows; p && p->szKey[0]; ++p) {
    const LRESULT n = Page_ItemMessage(hPage, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    Page_ItemMessage(hPage, nId, CB_SETITEMDATA, WPARAM(n), LPARAM(p->nValue));
  }
}

// A server or custom paper's size follows its list entry into sizServerPaper.
void TakeServerSize(PageContext *pPage, OEMDEV *pRec, const PaperSizeOptionRow *pEntry) {
  // A null entry changes nothing.
  if (!pEntry) return;
  const int nId = pEntry->nPaperId;
  // An id with bit 0x1000 carries its own width and length in the row. Ids 512 to 522 index the
  // work area's custom papers, whose stored sizes are divided by 100; for example, id 514 reads
  // custom entry 2 and only if more than two entries exist. Any other id leaves sizServerPaper
  // unchanged.
  if (nId & 0x1000) {
    pRec->sizServerPaper.cx = int16_t(pEntry->nWidth);
    pRec->sizServerPaper.cy = int16_t(pEntry->nLength);
  } else if (nId >= 512 && nId <= 522) {
    const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
    const int nIndex = nId - 512;
    if (pArea && nIndex < Page_GetCustomPaperCount(&pArea->CustomPaper)) {
      pRec->sizServerPaper.cx = int16_t(pArea->CustomPaper.Entries[nIndex].nWidth / 100);
      pRec->sizServerPaper.cy = int16_t(pArea->CustomPaper.Entries[nIndex].nLength / 100);
    }
  }
}

// Selects a paper list's member by id, falling back to the default record's.
void ShowPaper(HWND hPage, PageContext *pPage, OEMDEV *pRec, int nList, BOOL bOutput) {
  // If the record's id is not in the list, the default record's id is written into the record and
  // selected. If that id is missing too, the list keeps its old selection, and the server size
  // follows whatever is selected.
  int16_t nId = bOutput ? pRec->nOutPaperSize : pRec->nPaperSize;
  if (!SelectPaper(hPage, nList, nId)) {
    if (const OEMDEV *pDefault = Ui_LoadDefaultOemDev(pPage)) {
      nId = bOutput ? pDefault->nOutPaperSize : pDefault->nPaperSize;
      if (bOutput)
        pRec->nOutPaperSize = nId;
      else
        pRec->nPaperSize = nId;
      SelectPaper(hPage, nList, nId);
    }
  }
  // The server size is taken from the entry actually selected, which may differ from the record
  // when both lookups fail.
  TakeServerSize(pPage, pRec, SelectedPaper(hPage, nList));
}

// The edit and the spin are written together so they agree. The edit write sends EN_CHANGE, so
// callers hold a ShowingScope to keep it from counting as a user edit.
void SetNumber(HWND hPage, int nEdit, int nSpin, int nValue) {
  SetDlgItemInt(hPage, nEdit, UINT(nValue), TRUE);
  Page_ItemMessage(hPage, nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
}

// Every control is written inside the scope, so none of these writes reaches the edit handlers.
void ShowMembers(HWND hPage, PageContext *pPage, OEMDEV *pRec) {
  ShowingScope showing;
  ShowPaper(hPage, pPage, pRec, 1000, FALSE);
  ShowPaper(hPage, pPage, pRec, 1040, TRUE);
  Page_CheckItem(hPage, 1227, pRec->bScaleAuto);
  Page_CheckItem(hPage, 1228, !pRec->bScaleAuto);
  SetNumber(hPage, 1033, 1206, pRec->nScale);
  // The value 2 checks 1023; any other value checks 1020.
  Page_CheckItem(hPage, 1020, pRec->nOrientation != 2);
  Page_CheckItem(hPage, 1023, pRec->nOrientation == 2);
  Page_SelectData(hPage, 1006, pRec->nDefaultSource);
  ShowPaperType(hPage, pRec);
  SetNumber(hPage, 1011, 1012, pRec->nCopies);
  Page_CheckItem(hPage, 1014, pRec->bCollate);
  Page_CheckItem(hPage, 1018, pRec->bJobOffset);
  Page_SelectData(hPage, 1138, pRec->nOutputMethod);
  Page_CheckItem(hPage, 1193, pRec->bPaperOption1);
  Page_CheckItem(hPage, 1194, pRec->bPaperOption2);
  // Full bleed is checked for any nonzero nFBPaper.
  Page_CheckItem(hPage, 2500, pRec->nFBPaper != 0);
}

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  // The posted WM_NEXTDLGCTL, with TRUE as the handle flag, moves focus to the sheet's current
  // page once activation has finished.
  HWND hSheet = GetParent(hPage);
  if (hSheet) {
    HWND hCurrent = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    PostMessageW(hSheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hCurrent), TRUE);
  }
  // Constraints run with no particular control before the lists are refilled and the members
  // shown.
  DoConstraints(0, hPage, g_hBasicsTooltip, 0, -1, 0);
  DispHintControl(hPage, pPage, kTemplate);

  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  // The lists are rebuilt on every activation, so sizes that other pages changed in the work area
  // appear here.
  FillPaperList(hPage, 1000, pArea ? pArea->pDocPaperList : nullptr, pArea ? pArea->nDocPaperCount : 0);
  FillPaperList(hPage, 1040, pArea ? pArea->pOutPaperList : nullptr, pArea ? pArea->nOutPaperCount : 0);
  FillValueList(hPage, 1006, Model() ? Model()->InTrayList : nullptr);
  FillValueList(hPage, 1003, Model() ? Model()->MediaTypeList : nullptr);
  Page_ItemMessage(hPage, 1138, CB_RESETCONTENT);
  // The retention table's count includes its closing row, hence i + 1 < count. Each row is
  // inserted at index i, so the item data at index i is that row's value.
  for (DWORD i = 0; i + 1 < g_OptRows_JobRetention && g_Opt_JobRetention[i].szKey[0]; ++i) {
    Page_ItemMessage(hPage, 1138, CB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(g_Opt_JobRetention[i].szText));
    Page_ItemMessage(hPage, 1138, CB_SETITEMDATA, WPARAM(i), LPARAM(g_Opt_JobRetention[i].nValue));
  }
  // Without a record the lists stay filled but nothing is selected or normalised.
  if (!pRec) return 0;
  ShowMembers(hPage, pPage, pRec);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1033), !pRec->bScaleAuto);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1206), !pRec->bScaleAuto);

  // Each normaliser returns nonzero when it changed something, and each such change is reported to
  // the sheet separately.
  int (*const kPageNormalisers[])(const PageContext *) = {Odm_CheckEmfNupLayout, Odm_CheckEmfBooklet,
                                                          Odm_NormalizeBindingEdge};
  for (auto pfn : kPageNormalisers)
    if (pfn(pPage)) NotifyChanged(hPage, pPage);
  int (*const kRecordNormalisers[])(OEMDEV *) = {Odm_RemapPageLayout, Odm_RemapBookletOrder, Odm_RemapLayoutMode};
  for (auto pfn : kRecordNormalisers)
    if (pfn(pRec)) NotifyChanged(hPage, pPage);
  // Dependent control states are refreshed last, after the normalisers have settled the record.
  Refresh(hPage, pPage);
  return 0;
}

// ---- owner drawing

void DrawPicture(const DRAWITEMSTRUCT *pDis, int nImage, int nMask) {
  // The bitmap is loaded only to learn its size, then deleted; Hint_PaintMasked draws it again by
  // resource id.
  HBITMAP hImage = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nImage));
  if (!hImage) return;
  const ULONGLONG size = Ui_GetBitmapSize(hImage);
  DeleteObject(hImage);
  // Ui_GetBitmapSize packs the width in the low 32 bits and the height in the high 32.
  const int cx = int(size & 0xFFFFFFFF), cy = int(size >> 32);
  const RECT &rc = pDis->rcItem;
  // The picture is centred across the item and aligned to its top. For example, a rect from 0 to
  // 100 and a width of 40 give x = 0 + 50 - 20 = 30.
  const int x = rc.left + (rc.right - rc.left) / 2 - cx / 2;
  Hint_PaintMasked(pDis->hDC, RECT{x, rc.top, x + cx, rc.top + cy}, WORD(nImage), WORD(nMask));
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const int nId = int(pDis->CtlID);
  switch (nId) {
    case 1000:
    case 1003:
    case 1006:
    case 1040:
    case 1138: {
      // Item -1 means the combo has no item to draw, for example when it is empty, so only the
      // focus state is drawn.
      if (int(pDis->itemID) == -1) {
        Ui_DrawItemFocusIfFocused(hPage, pDis);
        return 1;
      }
      // A focus-only action skips the redraw of background and text.
      if (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT) {
        Ui_FillItemBackground(pDis, 0);
        WCHAR szText[DISP_STRING_CCH] = {};
        // Text longer than the buffer is not fetched, so such an item draws with empty text.
        if (Page_ItemMessage(hPage, nId, CB_GETLBTEXTLEN, pDis->itemID) < LRESULT(DISP_STRING_CCH))
          Page_ItemMessage(hPage, nId, CB_GETLBTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szText));
        if (nId == 1138) {
          const LRESULT nValue = LRESULT(pDis->itemData);
          const OptionValueRow *pRow = nullptr;
          // The retention row is found by the item's value. If values repeat, the last matching
          // row wins.
          for (DWORD i = 0; i + 1 < g_OptRows_JobRetention && g_Opt_JobRetention[i].szKey[0]; ++i)
            if (g_Opt_JobRetention[i].nValue == nValue) pRow = &g_Opt_JobRetention[i];
          // The image is chosen by value 0 to 4; any other value uses the first image. The mask is
          // always image + 1.
          const int nImage = nValue >= 0 && nValue < 5 ? kRetentionImages[nValue] : kRetentionImages[0];
          const BOOL bFlag = pRow && pRow->bDisabled;
          Ui_DrawIcon32Item(pDis, nImage, nImage + 1, 0, szText, bFlag ? kFlagImage : 0, bFlag ? kFlagMask : 0);
        } else {
          int nIcon = 0;
          // Only the two paper lists show icons, and only for rows marked disabled; the type and
          // tray lists draw text alone.
          if (nId == 1000 || nId == 1040) {
            const auto *pRow = reinterpret_cast<const PaperSizeOptionRow *>(pDis->itemData);
            if (pRow && pRow->Row.bDisabled) nIcon = pRow->Row.nIcon;
          }
          Ui_DrawIconTextItem(pDis, nIcon, szText);
        }
      }
      Ui_DrawItemFocusIfFocused(hPage, pDis);
      return 1;
    }
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    // These controls draw their stop icons from g_StopIconTable, the table InitDialog stored the
    // rects for.
    case 1110: case 1111: case 1115: case 1140: case 1195: case 1196: case 2242: case 2260: case 2504:
      Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    case 1108: {
      // Control 1108 is drawn from a row built here rather than from g_StopIconTable.
      const StopIconEntry row = {{}, 1108, STOP_ICON_MASK, STOP_ICON_IMAGE, 1, 0, nullptr, {}};
      Hint_PaintStopIconBitmap(hPage, pDis, &row);
      return 1;
    }
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hBasicsTooltip);
      return 1;
    case 1235:
      // The preview receives an extra flag while a sub-dialog is open.
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    case 1211:
      // Each picture follows a record member. Without a record, the picture for the other value is
      // drawn.
      if (pRec && pRec->nOrientation == 2)
        DrawPicture(pDis, 408, 409);
      else
        DrawPicture(pDis, 192, 193);
      return 1;
    case 1141:
      DrawPicture(pDis, 431, 432);
      return 1;
    case 1203:
      if (pRec && pRec->bCollate)
        DrawPicture(pDis, 194, 195);
      else
        DrawPicture(pDis, 196, 197);
      return 1;
    case 1145:
      if (pRec && pRec->bJobOffset)
        DrawPicture(pDis, 6073, 6074);
      else
        DrawPicture(pDis, 6075, 6076);
      return 1;
    default:
      return 0;
  }
}

// Only combo boxes are measured. The retention list gets 32-pixel rows to fit the 32-pixel icons
// drawn by Ui_DrawIcon32Item.
INT_PTR MeasureItem(HWND, MEASUREITEMSTRUCT *pMis) {
  if (pMis->CtlType != ODT_COMBOBOX) return 0;
  switch (pMis->CtlID) {
    case 1000: case 1003: case 1006: case 1040:
      pMis->itemHeight = 16;
      return 1;
    case 1138:
      pMis->itemHeight = 32;
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// ---- the leave check and its readers

namespace basics_page {

// Declared here so that ReadPaperSize and the paper handlers can call it before its definition at
// the end of the file.
void UpdatePaperMetrics(HWND, PageContext *pPage);

}  // namespace basics_page

namespace {

// Declared ahead because LeaveCheck and the read callbacks call it before its definition.
BOOL OhpInterleaveCheck(HWND hPage, PageContext *pPage);

// The text of a list's selection; empty without one.
std::u16string SelectedText(HWND hPage, int nId) {
  WCHAR szText[DISP_STRING_CCH] = {};
  // With no selection (CB_ERR) or text longer than the buffer, the result is an empty string.
  const LRESULT nSel = Page_ItemMessage(hPage, nId, CB_GETCURSEL);
  if (nSel >= 0 && Page_ItemMessage(hPage, nId, CB_GETLBTEXTLEN, WPARAM(nSel)) < LRESULT(DISP_STRING_CCH))
    Page_ItemMessage(hPage, nId, CB_GETLBTEXT, WPARAM(nSel), reinterpret_cast<LPARAM>(szText));
  return szText;
}

// Returns 1, which keeps the user on the page. A focus id of 0 leaves the focus where it is.
int KeepPage(HWND hPage, int nFocus) {
  if (nFocus) Ui_FocusControl(hPage, nFocus);
  return 1;
}

// Reads a check box that the template may lack: a missing control leaves the
// member as it is.
template <typename T>
void ReadOptionalCheck(HWND hPage, int nId, T *pMember) {
  // The member is written only when the template has the control, so a member whose check box is
  // absent keeps its value.
  if (GetDlgItem(hPage, nId)) *pMember = T(Page_IsChecked(hPage, nId) ? 1 : 0);
}

// Fails without a document paper list or a selection, and the caller then keeps the page. On
// success it writes the record, the plug-in's form item and the public devmode in that order.
BOOL ReadPaperSize(HWND hPage, PageContext *pPage, OEMDEV *pRec) {
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea || !pArea->pDocPaperList || pArea->nDocPaperCount <= 0) return FALSE;
  const PaperSizeOptionRow *pEntry = SelectedPaper(hPage, 1000);
  if (!pEntry) return FALSE;
  pRec->nPaperSize = int16_t(pEntry->nPaperId);
  DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
  // The user-defined size selects the plug-in's last form; any other size is selected by the row's
  // text.
  if (pEntry->nPaperId == kUserPaper)
    Ui_PluginSelectLastForm(pPage);
  else
    Ui_PluginSelectItemValue(pPage, DMPUB_FORMNAME, pEntry->Row.szText);
  if (pDm) {
    pDm->dmPaperSize = int16_t(pEntry->nPaperId);
    // While the sheet mode flag is set, dmFields is left as it is and only the values change.
    const BOOL bMode = Ui_GetSheetModeFlag(pPage) != 0;
    if (pEntry->nPaperId == kUserPaper) {
      pDm->dmPaperLength = pRec->sizInUserDefPaperMM.cy;
      pDm->dmPaperWidth = pRec->sizInUserDefPaperMM.cx;
      if (!bMode) pDm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    } else {
      // For a listed size the explicit length and width are zeroed and their field bits cleared.
      // UpdatePaperMetrics then writes sizPaper into them whenever it has its inputs, so the zeros
      // remain only when it returns early.
      pDm->dmPaperLength = 0;
      pDm->dmPaperWidth = 0;
      if (!bMode) pDm->dmFields = (pDm->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
    }
  }
  TakeServerSize(pPage, pRec, pEntry);
  basics_page::UpdatePaperMetrics(hPage, pPage);
  return TRUE;
}

// Returns 0 to let the page go; each failed step returns 1 through KeepPage. Steps run in order,
// so members read before a failing step stay written. Without a record the page always lets go.
int LeaveCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
  if (!pRec) return 0;
  // 1-2: the paper sizes.
  if (!ReadPaperSize(hPage, pPage, pRec)) return KeepPage(hPage, 1000);
  // The output size is taken only when its list has a selection. The metrics are recomputed after
  // it, because they depend on both sizes.
  if (const PaperSizeOptionRow *pOut = SelectedPaper(hPage, 1040)) pRec->nOutPaperSize = int16_t(pOut->nPaperId);
  basics_page::UpdatePaperMetrics(hPage, pPage);
  // 3-4: zoom.
  pRec->bScaleAuto = uint8_t(Page_IsChecked(hPage, 1227) ? 1 : 0);
  // Zoom is read unsigned, so a failed read gives 0, which the range check then measures.
  const int nZoom = EditNumber(hPage, 1033, FALSE);
  if (nZoom < kZoomMin || nZoom > kZoomMax) {
    Ui_MessageBoxStr(hPage, 1, 2, 10, MB_ICONWARNING, kZoomMin, kZoomMax);
    return KeepPage(hPage, 1033);
  }
  pRec->nScale = int16_t(nZoom);
  // 5: orientation.
  const uint8_t nOldOrientation = pRec->nOrientation;
  // Checked 1020 gives 1; otherwise 2.
  pRec->nOrientation = uint8_t(Page_IsChecked(hPage, 1020) ? 1 : 2);
  if (pDm) pDm->dmOrientation = pRec->nOrientation;
  Ui_PluginSelectItemValue(pPage, DMPUB_ORIENTATION, MAKEINTRESOURCEW(pRec->nOrientation == 1 ? 64753 : 64754));
  // Only an actual orientation change runs the binding-edge normaliser and the three remaps. Each
  // one that changes something notifies the sheet and repaints.
  if (pRec->nOrientation != nOldOrientation) {
    if (Odm_NormalizeBindingEdge(pPage)) NotifyChanged(hPage, pPage), InvalidateRect(hPage, nullptr, TRUE);
    int (*const kRemaps[])(OEMDEV *) = {Odm_RemapPageLayout, Odm_RemapBookletOrder, Odm_RemapLayoutMode};
    for (auto pfn : kRemaps)
      if (pfn(pRec)) NotifyChanged(hPage, pPage), InvalidateRect(hPage, nullptr, TRUE);
    Refresh(hPage, pPage);
  }
  // 6: paper type.
  LRESULT data = 0;
  // The paper type list is read only without MediaTypeDetail; with it, media comes from the 1898
  // dialog.
  if (!HasMediaDetail() && Page_SelectedData(hPage, 1003, &data)) {
    const int16_t nOldMedia = pRec->nMediaType;
    pRec->nMediaType = int16_t(data);
    if (pDm) pDm->dmMediaType = DWORD(data);
    Ui_PluginSelectItemValue(pPage, DMPUB_MEDIATYPE, SelectedText(hPage, 1003).c_str());
    // If a changed type is refused by the transparency check, the record, the devmode and the list
    // go back to the old type.
    if (pRec->nMediaType != nOldMedia && !OhpInterleaveCheck(hPage, pPage)) {
      pRec->nMediaType = nOldMedia;
      if (pDm) pDm->dmMediaType = DWORD(nOldMedia);
      ShowPaperType(hPage, pRec);
      return KeepPage(hPage, 1003);
    }
  }
  // 7: tray.
  if (Page_SelectedData(hPage, 1006, &data)) {
    pRec->nDefaultSource = int16_t(data);
    if (pDm) pDm->dmDefaultSource = int16_t(data);
    Ui_PluginSelectItemValue(pPage, DMPUB_DEFSOURCE, SelectedText(hPage, 1006).c_str());
  }
  // 8: copies.
  const int nMin = Model() ? Model()->CopiesMin : 1, nMax = Model() ? Model()->CopiesMax : 9999;
  const int nCopies = EditNumber(hPage, 1011, TRUE);
  if (nCopies < nMin || nCopies > nMax) {
    Ui_MessageBoxStr(hPage, 1, 2, 11, MB_ICONWARNING, nMin, nMax);
    return KeepPage(hPage, 1011);
  }
  const uint16_t nOldCopies = pRec->nCopies;
  pRec->nCopies = uint16_t(LOWORD(Page_ItemMessage(hPage, 1012, UDM_GETPOS)));
  // If a changed count is refused by the transparency check, the count is reverted in both
  // controls and the focus is left alone.
  if (pRec->nCopies != nOldCopies && !OhpInterleaveCheck(hPage, pPage)) {
    pRec->nCopies = nOldCopies;
    SetNumber(hPage, 1011, 1012, nOldCopies);
    return KeepPage(hPage, 0);
  }
  if (pDm) pDm->dmCopies = int16_t(pRec->nCopies);
  // Copies reach the plug-in only after the transparency check has passed.
  Ui_PluginSetItemSel(pPage, DMPUB_COPIES_COLLATE, LONG(pRec->nCopies));
  // 9: collation.
  const uint8_t nOldCollate = pRec->bCollate;
  pRec->bCollate = uint8_t(Page_IsChecked(hPage, 1014) ? 1 : 0);
  // Collation follows the same rule as copies: a refused change restores the check box and keeps
  // the page.
  if (pRec->bCollate != nOldCollate && !OhpInterleaveCheck(hPage, pPage)) {
    pRec->bCollate = nOldCollate;
    Page_CheckItem(hPage, 1014, nOldCollate);
    return KeepPage(hPage, 0);
  }
  Ui_PluginSetCollateCheck(pPage, nullptr, pRec->bCollate);
  // 10: job retention.
  if (!Page_SelectedData(hPage, 1138, &data)) return KeepPage(hPage, 0);
  pRec->nOutputMethod = uint8_t(data);
  // 11: the paper options; check boxes the template lacks leave their members.
  ReadOptionalCheck(hPage, 1193, &pRec->bPaperOption1);
  ReadOptionalCheck(hPage, 1194, &pRec->bPaperOption2);
  // nFBPaper is read through a local of its own type, so the template writes a whole int16_t.
  int16_t nFullBleed = pRec->nFBPaper;
  ReadOptionalCheck(hPage, 2500, &nFullBleed);
  pRec->nFBPaper = nFullBleed;
  return 0;
}

// ---- command handlers

BOOL AskChange(int nEntry) { return Page_AskChangeQuestion(nEntry); }

// The page counts as hosted when its context resolves to a primary context.
BOOL IsPlugin(const PageContext *pPage) { return Ui_ResolvePageContext(pPage).pPrimary != nullptr; }

// Transparency interleave with uncollated copies: the check passes unless a
// hosting core driver's transparency interleave would meet uncollated copies
// on a transparency; then the user decides whether the interleave goes.
BOOL OhpInterleaveCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The check passes outright unless the page is hosted, the model supports both transparency
  // interleave and transparency printing, and the record has bOHP set.
  if (!pRec || !IsPlugin(pPage) || !Model() || !Model()->OHP_Interleave || !Model()->OHPPrint || !pRec->bOHP)
    return TRUE;
  // Collated copies, or a single copy, never conflict.
  if (pRec->bCollate || pRec->nCopies <= 1) return TRUE;
  const int16_t nMedia = Page_GetTrayMediaType(Model(), 0x7FFF, pRec);
  BOOL bTransparency = FALSE;
  for (const OptionTextRow *p = Model()->MediaTypeList; p && p->szKey[0]; ++p) {
    // The key is copied into a buffer one longer than the key array, so it is terminated even when
    // it fills the array.
    char szKey[sizeof p->szKey + 1] = {};
    memcpy(szKey, p->szKey, sizeof p->szKey);
    // The media counts as a transparency when a media list row with its value has the name "OHP"
    // or "OHP2".
    if (p->nValue == nMedia && (Xdt_NameEquals(szKey, "OHP") || Xdt_NameEquals(szKey, "OHP2"))) bTransparency = TRUE;
  }
  if (!bTransparency) return TRUE;
  // If the user declines question 132, the caller rolls its change back. If the user agrees,
  // interleave is dropped and the change stands.
  if (!AskChange(132)) return FALSE;
  pRec->bOHP = 0;
  NotifyChanged(hPage, pPage);
  Refresh(hPage, pPage);
  return TRUE;
}

// Binds a check box to a one-byte OEMDEV member by offset. nPicture names the picture control that
// the change protocol is given for the check; 0 means none.
struct CheckBinding {
  int nId;
  size_t offMember;
  int nPicture;
};
// Command checks these ids before its switch, so these check boxes never reach the switch.
constexpr CheckBinding kChecks[] = {
    {1014, offsetof(OEMDEV, bCollate), 1203},
    {1018, offsetof(OEMDEV, bJobOffset), 1145},
    {1193, offsetof(OEMDEV, bPaperOption1), 0},
    {1194, offsetof(OEMDEV, bPaperOption2), 0},
};

BOOL ReadCheck(const PageChange *pChange) {
  // The member is read as one byte, matching the size 1 that OnCheck records.
  auto *pMember = static_cast<uint8_t *>(pChange->Members[0].pValue);
  const uint8_t nOld = *pMember;
  *pMember = uint8_t(Page_IsChecked(pChange->hPage, pChange->wControl) ? 1 : 0);
  // Collation may not leave uncollated copies on interleaved transparencies.
  if (pChange->wControl == 1014 && *pMember != nOld && !OhpInterleaveCheck(pChange->hPage, pChange->pPage)) {
    *pMember = nOld;
    Page_CheckItem(pChange->hPage, 1014, nOld);
    return FALSE;
  }
  return TRUE;
}
void ReselectCheck(const PageChange *pChange) {
  Page_CheckItem(pChange->hPage, pChange->wControl, *static_cast<uint8_t *>(pChange->Members[0].pValue));
}
// The default refresh for every change that BaseChange builds.
void RefreshPage(const PageChange *pChange) { Refresh(pChange->hPage, pChange->pPage); }

// Fills the fields that every change on this page shares; each handler then adds its members and
// callbacks. bMarkPreset is set for all of them.
PageChange BaseChange(HWND hPage, PageContext *pPage, WORD wControl) {
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = g_hBasicsTooltip;
  change.nTemplateId = kTemplate;
  change.wControl = wControl;
  change.bMarkPreset = TRUE;
  change.pfnRefresh = RefreshPage;
  return change;
}

INT_PTR OnCheck(HWND hPage, PageContext *pPage, const CheckBinding &binding) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, WORD(binding.nId));
  change.nMembers = 1;
  // The member size is 1 and there is no preview override slot, so the preview keeps using the
  // record.
  change.Members[0] = {reinterpret_cast<BYTE *>(pRec) + binding.offMember, 1, PAGE_NO_OVERRIDE};
  change.nPictureId = binding.nPicture;
  change.pfnRead = ReadCheck;
  change.pfnReselect = ReselectCheck;
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

BOOL ReadOrientation(const PageChange *pChange) {
  *static_cast<uint8_t *>(pChange->Members[0].pValue) = uint8_t(Page_IsChecked(pChange->hPage, 1020) ? 1 : 2);
  // The devmode orientation is written from the radio button, not from the member, so both get the
  // same 1 or 2.
  if (DEVMODEW *pDm = Ui_GetPublicDevMode(pChange->pPage)) pDm->dmOrientation = Page_IsChecked(pChange->hPage, 1020) ? 1 : 2;
  return TRUE;
}
void ReselectOrientation(const PageChange *pChange) {
  const uint8_t n = *static_cast<uint8_t *>(pChange->Members[0].pValue);
  Page_CheckItem(pChange->hPage, 1020, n != 2);
  Page_CheckItem(pChange->hPage, 1023, n == 2);
  if (DEVMODEW *pDm = Ui_GetPublicDevMode(pChange->pPage)) pDm->dmOrientation = n;
}
void RefreshAfterOrientation(const PageChange *pChange) {
  OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  // pContext points at OnOrientation's local copy of the old value, which lives only while
  // Page_RunChangeProtocol runs. Normalising runs only when the orientation really changed.
  if (pRec && pChange->pContext && *static_cast<uint8_t *>(pChange->pContext) != pRec->nOrientation) {
    Odm_NormalizeBindingEdge(pChange->pPage);
    Odm_RemapPageLayout(pRec);
    Odm_RemapBookletOrder(pRec);
    Odm_RemapLayoutMode(pRec);
  }
  Refresh(pChange->hPage, pChange->pPage);
}

INT_PTR OnOrientation(HWND hPage, PageContext *pPage, WORD wControl) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  uint8_t nOld = pRec->nOrientation;
  PageChange change = BaseChange(hPage, pPage, wControl);
  change.nMembers = 1;
  // The preview override slot for orientation lets the preview show the old value while the change
  // is checked.
  change.Members[0] = {reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, nOrientation), 1,
                       int(offsetof(PreviewOverrides, nOrientation))};
  change.nPictureId = 1211;
  change.pContext = &nOld;
  change.pfnRead = ReadOrientation;
  change.pfnReselect = ReselectOrientation;
  change.pfnRefresh = RefreshAfterOrientation;
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

// Only with automatic zoom. A positive fit scale that differs from the edit is written into the
// edit. Unless g_bShowing is set, the edit's EN_CHANGE then reaches OnZoomChange, which stores the
// number in nScale.
void WriteFitScale(HWND hPage, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
  if (!pRec || !pDm || !pRec->bScaleAuto) return;
  const int nFit = Odm_CalcFitScale(pDm, pRec, 0);
  if (nFit > 0 && nFit != EditNumber(hPage, 1033, TRUE)) SetDlgItemInt(hPage, 1033, UINT(nFit), TRUE);
}

// Also ends OnManualZoom. It reads the automatic radio button, so after a manual click it stores
// 0.
INT_PTR OnAutoZoom(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  const uint8_t nOld = pRec->bScaleAuto;
  pRec->bScaleAuto = uint8_t(Page_IsChecked(hPage, 1227) ? 1 : 0);
  if (pRec->bScaleAuto != nOld) NotifyChanged(hPage, pPage);
  WriteFitScale(hPage, pPage);
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// Any number is stored here, even one out of range; the leave check and the kill-focus constraints
// judge it later.
INT_PTR OnZoomChange(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  const int16_t nOld = pRec->nScale;
  pRec->nScale = int16_t(EditNumber(hPage, 1033, FALSE));
  if (pRec->nScale != nOld) NotifyChanged(hPage, pPage);
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

INT_PTR OnZoomKillFocus(HWND hPage, PageContext *pPage) {
  // A refused zoom puts the focus back in the edit, and the message result of 1 is what the dialog
  // returns for this notification.
  if (DoConstraints(0, hPage, g_hBasicsTooltip, 1033, -1, 0) == CST_RESULT_REFUSED) {
    Ui_FocusControl(hPage, 1033);
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 1);
  } else {
    DispHintControl(hPage, pPage, kTemplate);
  }
  return 1;
}

BOOL ReadCopies(const PageChange *pChange) {
  auto *pCopies = static_cast<uint16_t *>(pChange->Members[0].pValue);
  const uint16_t nOld = *pCopies;
  *pCopies = uint16_t(LOWORD(Page_ItemMessage(pChange->hPage, 1012, UDM_GETPOS)));
  if (*pCopies != nOld && !OhpInterleaveCheck(pChange->hPage, pChange->pPage)) {
    *pCopies = nOld;
    return FALSE;
  }
  if (DEVMODEW *pDm = Ui_GetPublicDevMode(pChange->pPage)) pDm->dmCopies = int16_t(*pCopies);
  return TRUE;
}
void ReselectCopies(const PageChange *pChange) {
  // Writing the old count back under the scope keeps the edit's EN_CHANGE from starting another
  // change.
  ShowingScope showing;
  SetNumber(pChange->hPage, 1011, 1012, *static_cast<uint16_t *>(pChange->Members[0].pValue));
}

INT_PTR OnCopiesChange(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, 1011);
  change.nMembers = 1;
  change.Members[0] = {reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, nCopies), 2, PAGE_NO_OVERRIDE};
  // Marked as an edit field, since this change starts from typing rather than from a selection.
  change.bEditField = TRUE;
  change.pfnRead = ReadCopies;
  change.pfnReselect = ReselectCopies;
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

// A number typed past the edit's length limit would be cut without a word:
// the range message the leave check gives tells the user instead, and the
// focus stays in the edit.
INT_PTR OnNumberTooLong(HWND hPage, int nEdit) {
  // The same message ids, 10 and 11, and the same ranges as the leave check, so the user sees one
  // wording for both.
  if (nEdit == 1033) {
    Ui_MessageBoxStr(hPage, 1, 2, 10, MB_ICONWARNING, kZoomMin, kZoomMax);
  } else {
    const int nMin = Model() ? Model()->CopiesMin : 1, nMax = Model() ? Model()->CopiesMax : 9999;
    Ui_MessageBoxStr(hPage, 1, 2, 11, MB_ICONWARNING, nMin, nMax);
  }
  Ui_FocusControl(hPage, nEdit);
  return 1;
}

// The conversion divisor passed is 1000 when the model sets PaperSizeFigureMFP, otherwise 100.
int32_t TenthMmToInch(int v) { return Ui_PaperTenthMmToInch(v, Model() && Model()->PaperSizeFigureMFP ? 1000 : 100); }

// The document or output paper size: the same steps for both lists.
INT_PTR OnPaperSize(HWND hPage, PageContext *pPage, BOOL bOutput) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pRec) return 1;
  const int nList = bOutput ? 1040 : 1000;
  const int16_t nOld = bOutput ? pRec->nOutPaperSize : pRec->nPaperSize;
  const OdmSize16 oldMM = bOutput ? pRec->sizOutUserDefPaperMM : pRec->sizInUserDefPaperMM;
  const OdmSize32 oldIN = bOutput ? pRec->sizOutUserDefPaperIN : pRec->sizInUserDefPaperIN;
  // While the change is checked, the old id and both user-defined sizes sit in the work area's
  // preview override slots. setSlots(FALSE) zeroes them on every exit path.
  PreviewOverrides *pSlots = pArea ? &pArea->Overrides : nullptr;
  auto setSlots = [&](BOOL bSet) {
    if (!pSlots) return;
    PreviewSlot16 &size = bOutput ? pSlots->nOutPaperSize : pSlots->nPaperSize;
    PreviewSlotSize16 &mm = bOutput ? pSlots->sizOutUserDefPaperMM : pSlots->sizInUserDefPaperMM;
    PreviewSlotSize32 &in = bOutput ? pSlots->sizOutUserDefPaperIN : pSlots->sizInUserDefPaperIN;
    size = {uint8_t(bSet), bSet ? nOld : int16_t(0)};
    mm = {uint8_t(bSet), bSet ? oldMM : OdmSize16{}};
    in = {uint8_t(bSet), bSet ? oldIN : OdmSize32{}};
  };
  // Puts back the id and both user-defined sizes of the list being changed.
  auto restore = [&]() {
    if (bOutput) {
      pRec->nOutPaperSize = nOld, pRec->sizOutUserDefPaperMM = oldMM, pRec->sizOutUserDefPaperIN = oldIN;
    } else {
      pRec->nPaperSize = nOld, pRec->sizInUserDefPaperMM = oldMM, pRec->sizInUserDefPaperIN = oldIN;
    }
  };
  setSlots(TRUE);
  const PaperSizeOptionRow *pEntry = SelectedPaper(hPage, nList);
  if (!pEntry) {
    setSlots(FALSE);
    return 1;
  }
  const int nNew = pEntry->nPaperId;
  BOOL bConfirmed = FALSE, bSkipCheck = FALSE;
  // Reselecting the same document size does nothing. The output list always continues, because its
  // metrics may still need updating.
  if (nNew != kUserPaper) {
    if (!bOutput && nNew == nOld) {
      setSlots(FALSE);
      return 1;
    }
    if (bOutput) {
      pRec->nOutPaperSize = int16_t(nNew);
      basics_page::UpdatePaperMetrics(hPage, pPage);
    } else if (!ReadPaperSize(hPage, pPage, pRec)) {
      pRec->nPaperSize = nOld;
      setSlots(FALSE);
      return 1;
    }
  } else {
    if (bOutput)
      pRec->nOutPaperSize = kUserPaper;
    else
      pRec->nPaperSize = kUserPaper;
    // A disabled user-defined document entry that the constraints call a conflict is reverted
    // without opening the dialog, and the later check is skipped.
    if (!bOutput && pEntry->Row.bDisabled &&
        DoConstraints(0, hPage, g_hBasicsTooltip, WORD(nList), -1, 0) == CST_RESULT_CONFLICT) {
      restore();
      SelectPaper(hPage, nList, nOld);
      bSkipCheck = TRUE;
    } else if (Page_EnterGuardAllows(bOutput ? PAGE_GUARD_OUT_PAPER_SIZE : PAGE_GUARD_PAPER_SIZE)) {
      // The work-area flag tells the user paper dialog which list opened it, and it is cleared
      // again once the dialog closes.
      if (pArea) pArea->dwFlags = (pArea->dwFlags & ~DWORD(WORKAREA_OUTPUT_PAPER)) | (bOutput ? 2u : 0u);
      if (Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_USER_PAPER, Dlg_UserPaperProc) == 1) {
        bConfirmed = TRUE;
        NotifyChanged(hPage, pPage);
      } else {
        restore();
        SelectPaper(hPage, nList, nOld);
      }
      if (pArea) pArea->dwFlags &= ~DWORD(WORKAREA_OUTPUT_PAPER);
    } else {
      // The second report of one Enter press: the dialog it would open was
      // answered on the first, so the size stays as that answer left it.
      restore();
      SelectPaper(hPage, nList, nOld);
      bSkipCheck = TRUE;
    }
    // Output metrics are recomputed after the user-defined path too; the document path already did
    // this inside ReadPaperSize.
    if (bOutput) basics_page::UpdatePaperMetrics(hPage, pPage);
  }
  if (bOutput) WriteFitScale(hPage, pPage);
  if (!bSkipCheck) {
    const int nResult = DoConstraints(0, hPage, g_hBasicsTooltip, WORD(nList), -1, 0);
    // On refusal or conflict the old values return. After a confirmed dialog, SetActive reshows
    // every list and member from the record; otherwise only the list is reselected.
    if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
      restore();
      if (bConfirmed)
        SetActive(hPage, pPage);
      else
        SelectPaper(hPage, nList, nOld);
    } else if (nResult == CST_RESULT_UPDATED && bConfirmed) {
      // When a confirmed user size is updated by the constraints, its inch size is recomputed from
      // the millimetre size.
      OdmSize32 &in = bOutput ? pRec->sizOutUserDefPaperIN : pRec->sizInUserDefPaperIN;
      const OdmSize16 mm = bOutput ? pRec->sizOutUserDefPaperMM : pRec->sizInUserDefPaperMM;
      in = {TenthMmToInch(mm.cx), TenthMmToInch(mm.cy)};
    }
  }
  setSlots(FALSE);
  DispHintControl(hPage, pPage, kTemplate);
  const int16_t nNow = bOutput ? pRec->nOutPaperSize : pRec->nPaperSize;
  // The sheet is notified only when the id finally differs from the old one, whatever happened in
  // between.
  if (nNow != nOld) NotifyChanged(hPage, pPage);
  if (!bOutput) WriteFitScale(hPage, pPage);
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// The media of a tray's own row, for a tray other than the automatic one.
BOOL TrayMedia(const OEMDEV *pRec, int16_t *pnMedia) {
  const int nIndex = Page_GetTrayInfoIndex(Model(), pRec->nDefaultSource, pRec);
  if (nIndex > 9) return FALSE;
  *pnMedia = pRec->PTInfoEach[nIndex].nPaperType2;
  return TRUE;
}

INT_PTR OnTray(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  LRESULT data = 0;
  if (!pRec || !Page_SelectedData(hPage, 1006, &data)) return 1;
  const int16_t nOldTray = pRec->nDefaultSource, nOldMedia = pRec->nMediaType;
  // The old tray sits in the preview override slot until the constraints have run.
  if (pArea) pArea->Overrides.nDefaultSource = {1, nOldTray};
  pRec->nDefaultSource = int16_t(data);
  if (DEVMODEW *pDm = Ui_GetPublicDevMode(pPage)) pDm->dmDefaultSource = int16_t(data);
  // Coupled means the media follows the tray: the model has per-tray settings but no detailed
  // media type.
  const BOOL bCoupled = Model() && !Model()->MediaTypeDetail && Model()->PaperSourceTraySetting;
  if (bCoupled && pRec->nDefaultSource != AutoTray()) {
    int16_t nMedia = 0;
    if (TrayMedia(pRec, &nMedia)) pRec->nMediaType = nMedia;
    ShowPaperType(hPage, pRec);
  }
  const int nResult = DoConstraints(0, hPage, g_hBasicsTooltip, 1006, -1, 0);
  // A refused tray puts back the old tray. Media is restored here only when the old tray was
  // automatic. For an old specific tray, the block below takes media from that tray's row again,
  // because the selection still differs from the old tray.
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->nDefaultSource = nOldTray;
    if (DEVMODEW *pDm = Ui_GetPublicDevMode(pPage)) pDm->dmDefaultSource = nOldTray;
    if (HasTraySetting() && nOldTray == AutoTray()) pRec->nMediaType = nOldMedia;
    Page_SelectData(hPage, 1006, nOldTray);
  }
  if (pArea) pArea->Overrides.nDefaultSource = {};
  DispHintControl(hPage, pPage, kTemplate);
  if (pRec->nDefaultSource != nOldTray) NotifyChanged(hPage, pPage);
  // The tray is compared using the selected value, so this block runs even after a refusal has
  // reverted the tray.
  if (bCoupled && int16_t(data) != nOldTray) {
    ShowPaperType(hPage, pRec);
    int16_t nMedia = 0;
    if (pRec->nDefaultSource != AutoTray() && TrayMedia(pRec, &nMedia)) pRec->nMediaType = nMedia;
  }
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

void ReselectPaperType(const PageChange *pChange) {
  if (const OEMDEV *pRec = Ui_GetOemDev(pChange->pPage)) ShowPaperType(pChange->hPage, pRec);
}
BOOL ReadPaperType(const PageChange *pChange) {
  LRESULT data = 0;
  if (!Page_SelectedData(pChange->hPage, 1003, &data)) return FALSE;
  auto *pMedia = static_cast<int16_t *>(pChange->Members[0].pValue);
  const int16_t nOld = *pMedia;
  *pMedia = int16_t(data);
  if (*pMedia != nOld && !OhpInterleaveCheck(pChange->hPage, pChange->pPage)) {
    *pMedia = nOld;
    ReselectPaperType(pChange);
    return FALSE;
  }
  if (DEVMODEW *pDm = Ui_GetPublicDevMode(pChange->pPage)) pDm->dmMediaType = DWORD(data);
  return TRUE;
}

INT_PTR OnPaperType(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, 1003);
  change.nMembers = 1;
  // nMediaType is a two-byte member with no preview override slot.
  change.Members[0] = {reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, nMediaType), 2, PAGE_NO_OVERRIDE};
  change.pfnRead = ReadPaperType;
  change.pfnReselect = ReselectPaperType;
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

INT_PTR OnJobRetention(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  LRESULT data = 0;
  if (!pRec) return 1;
  const uint8_t nOld = pRec->nOutputMethod;
  // Without a selection the old method stays, but the constraints still run.
  if (Page_SelectedData(hPage, 1138, &data)) pRec->nOutputMethod = uint8_t(data);
  const int nResult = DoConstraints(0, hPage, g_hBasicsTooltip, 1138, -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->nOutputMethod = nOld;
    Page_SelectData(hPage, 1138, nOld);
  }
  DispHintControl(hPage, pPage, kTemplate);
  // For the method with value 3, the stored password is decrypted into a local copy only to see
  // whether it is empty, and the copy is zeroed at once. A length of zero, or one larger than the
  // buffer, counts as empty.
  if (pRec->nOutputMethod == 3) {
    BYTE plain[sizeof pRec->bySecPassword] = {};
    memcpy(plain, pRec->bySecPassword, sizeof plain);
    const int cbCipher = pRec->nSecPasswordLen;
    int cchPlain = 0;
    if (cbCipher > 0 && cbCipher <= int(sizeof plain))
      cchPlain = Crypt_DecryptText(Ui_GetPrinterHandle(pPage), plain, cbCipher, int(sizeof plain));
    const BOOL bEmpty = cchPlain <= 0 || plain[0] == 0;
    SecureZeroMemory(plain, sizeof plain);
    // An empty password opens user settings in job mode. Cancelling that dialog puts back the old
    // method.
    if (bEmpty && Page_EnterGuardAllows(PAGE_GUARD_JOB_RETENTION)) {
      if (pArea) pArea->dwFlags = (pArea->dwFlags & ~DWORD(WORKAREA_USER_SETTING_PASS)) | WORKAREA_USER_SETTING_JOB;
      if (Page_RunSubDialog(hPage, pPage, 131, Auth_UserSettingDlgProc) == 1) {
        NotifyChanged(hPage, pPage);
      } else {
        pRec->nOutputMethod = nOld;
        Page_SelectData(hPage, 1138, nOld);
      }
      if (pArea) pArea->dwFlags &= ~DWORD(WORKAREA_USER_SETTING_JOB | WORKAREA_USER_SETTING_PASS);
    }
  }
  if (pRec->nOutputMethod != nOld) {
    NotifyChanged(hPage, pPage);
    Refresh(hPage, pPage);
    InvalidateRect(hPage, nullptr, TRUE);
  }
  return 1;
}

// Manual zoom ends a booklet of a hosting core driver and a poster layout,
// after the user agrees where the printer settings ask.
INT_PTR OnManualZoom(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec || !Model()) return OnAutoZoom(hPage, pPage);
  // Booklet means a hosted page with nDuplex 3 on a model with booklet printing. Poster means N-up
  // values 7 to 9 on a model with posters.
  const BOOL bBooklet = IsPlugin(pPage) && pRec->nDuplex == 3 && Model()->BookletPrint;
  const BOOL bPoster = pRec->bNup && pRec->nNup >= 7 && pRec->nNup <= 9 && Model()->Poster;
  if (bBooklet || bPoster) {
    const DevOption *pOption = Ui_GetDevOption(pPage);
    // When the device options ask for confirmation and the user declines, automatic zoom is
    // checked again and the handler returns without storing anything.
    if (pOption && pOption->bDisplayConstMsg && !AskChange(bBooklet ? 72 : 73)) {
      Page_CheckItem(hPage, 1227, TRUE);
      Page_CheckItem(hPage, 1228, FALSE);
      Ui_FocusControl(hPage, 1227);
      return 1;
    }
    if (bBooklet) {
      pRec->nDuplex = 1;
      // Ending a booklet sets duplex to 1 in the record and the devmode, and gives the plug-in the
      // text of string 9015.
      if (DEVMODEW *pDm = Ui_GetPublicDevMode(pPage)) pDm->dmDuplex = 1;
      WCHAR szNone[64] = {};
      LoadStringW(g_UiModule.hImgRes, 9015, szNone, 64);
      Ui_PluginSelectItemValue(pPage, DMPUB_DUPLEX, szNone);
    } else {
      pRec->bNup = 0;
    }
  }
  // Reading the now-unchecked automatic button stores manual zoom.
  return OnAutoZoom(hPage, pPage);
}

// Default: the default record's values of the page's members.
INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  BOOL bChanged = FALSE;
  // Page_TakeDefault returns whether the member changed and sets bChanged on any change. Each
  // control is rewritten only for members that changed.
  auto take = [&](auto &member, const auto &value) { return Page_TakeDefault(member, value, &bChanged); };
  ShowingScope showing;
  take(pRec->nFBPaper, pDef->nFBPaper);
  if (take(pRec->nPaperSize, pDef->nPaperSize)) SelectPaper(hPage, 1000, pRec->nPaperSize);
  if (take(pRec->nOutPaperSize, pDef->nOutPaperSize)) SelectPaper(hPage, 1040, pRec->nOutPaperSize);
  take(pRec->byUnitInUserDefPaper, pDef->byUnitInUserDefPaper);
  take(pRec->byUnitOutUserDefPaper, pDef->byUnitOutUserDefPaper);
  if (take(pRec->nDefaultSource, pDef->nDefaultSource)) Page_SelectData(hPage, 1006, pRec->nDefaultSource);
  if (take(pRec->nMediaType, pDef->nMediaType)) ShowPaperType(hPage, pRec);
  // Copies are rewritten also when the edit shows a number other than the record's, for example
  // after an unfinished edit.
  if (take(pRec->nCopies, pDef->nCopies) || EditNumber(hPage, 1011, TRUE) != pRec->nCopies)
    SetNumber(hPage, 1011, 1012, pRec->nCopies);
  if (take(pRec->bCollate, pDef->bCollate)) Page_CheckItem(hPage, 1014, pRec->bCollate), InvalidateRect(GetDlgItem(hPage, 1203), nullptr, TRUE);
  if (take(pRec->bJobOffset, pDef->bJobOffset)) Page_CheckItem(hPage, 1018, pRec->bJobOffset), InvalidateRect(GetDlgItem(hPage, 1145), nullptr, TRUE);
  // Orientation is taken before zoom, because the fit scale below depends on the record as it then
  // stands.
  if (take(pRec->nOrientation, pDef->nOrientation)) {
    Page_CheckItem(hPage, 1020, pRec->nOrientation != 2);
    Page_CheckItem(hPage, 1023, pRec->nOrientation == 2);
    Odm_NormalizeBindingEdge(pPage);
    Odm_RemapPageLayout(pRec);
    Odm_RemapBookletOrder(pRec);
    Odm_RemapLayoutMode(pRec);
  }
  if (take(pRec->bScaleAuto, pDef->bScaleAuto)) Page_CheckItem(hPage, 1227, pRec->bScaleAuto), Page_CheckItem(hPage, 1228, !pRec->bScaleAuto);
  int16_t nScale = pDef->nScale;
  // With automatic zoom the fit scale replaces the default scale. If the fit cannot be computed,
  // the current scale is kept.
  if (pRec->bScaleAuto) {
    const DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
    const int nFit = pDm ? Odm_CalcFitScale(pDm, pRec, 0) : 0;
    nScale = nFit > 0 ? int16_t(nFit) : pRec->nScale;
  }
  if (take(pRec->nScale, nScale)) SetNumber(hPage, 1033, 1206, pRec->nScale);
  if (take(pRec->nOutputMethod, pDef->nOutputMethod)) Page_SelectData(hPage, 1138, pRec->nOutputMethod);
  if (take(pRec->bPaperOption1, pDef->bPaperOption1)) Page_CheckItem(hPage, 1193, pRec->bPaperOption1);
  if (take(pRec->bPaperOption2, pDef->bPaperOption2)) Page_CheckItem(hPage, 1194, pRec->bPaperOption2);
  // Staple and punch positions are remapped, and constraints run, only when some member changed.
  if (bChanged) {
    Odm_RemapStaplePosition(pPage);
    Odm_RemapPunchPosition(pRec);
    DoConstraints(0, hPage, g_hBasicsTooltip, 0, -1, 0);
    DispHintControl(hPage, pPage, kTemplate);
    NotifyChanged(hPage, pPage);
  }
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// The detail dialogs of the page's buttons.
INT_PTR OnDialogButton(HWND hPage, PageContext *pPage, int nButton) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  switch (nButton) {
    case 1285:
      // The user settings button returns at once, clearing the job and password flags, without the
      // SetActive that the other buttons end with.
      if (Page_RunSubDialog(hPage, pPage, 131, Auth_UserSettingDlgProc) == 1) NotifyChanged(hPage, pPage);
      if (pArea) pArea->dwFlags &= ~DWORD(WORKAREA_USER_SETTING_JOB | WORKAREA_USER_SETTING_PASS);
      Refresh(hPage, pPage);
      InvalidateRect(hPage, nullptr, TRUE);
      return 1;
    case 1287:
      if (Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_PAPER_SETTING, Dlg_PaperSettingProc) == 1) {
        // After the paper settings dialog, a specific tray's media is taken from its row when the
        // model has no detailed media type.
        if (pRec && !HasMediaDetail()) {
          ShowPaperType(hPage, pRec);
          int16_t nMedia = 0;
          if (pRec->nDefaultSource != AutoTray() && TrayMedia(pRec, &nMedia)) pRec->nMediaType = nMedia;
        }
        NotifyChanged(hPage, pPage);
      }
      break;
    case 1898:
      if (Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_AUTO_TRAY_MEDIA, Dlg_AutoTrayMediaProc) == 1) NotifyChanged(hPage, pPage);
      break;
  }
  // SetActive refills the lists and reshows every member, so values the dialogs changed appear on
  // the page.
  SetActive(hPage, pPage);
  Refresh(hPage, pPage);
  return 1;
}

// Whether the printer authenticates through a middle server: only for a
// model that offers it, with the device options acquired from the device or
// set to the middle server; the device itself answers when it can, else the
// device option decides.
bool UsesMiddleServer(PageContext *pPage, const DevOption *pOption) {
  if (!Model() || !Model()->InterimAuthenticSetting) return false;
  const bool bOption = Auth_IsMiddleServerAuth(Model(), pOption, nullptr);
  // Without the middle-server option and without automatic acquisition, the answer is false
  // without contacting the device.
  if (!bOption && !(pOption && pOption->bAutoAcquisition)) return false;
  char szHost[WORKAREA_PRINTER_HOST_SIZE] = {};
  const HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  Ui_GetPrinterHost(nullptr, hPrinter, pOption, szHost);
  // The device's own answer wins when a session starts, and the session is cleaned up before
  // returning.
  if (DwsaSession *pSession = DWSA_StartupAndGetAuth(hPrinter, szHost)) {
    const bool bMiddle = DWSA_GetAuthType(pSession) == DWSA_AUTH_MIDDLE_SERVER;
    DWSA_Cleanup(pSession);
    return bMiddle;
  }
  return bOption;
}

// Authentication/Department: the middle server's own dialog when the printer
// authenticates through one, else the authentication dialog.
INT_PTR OnAuthentication(HWND hPage, PageContext *pPage) {
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (UsesMiddleServer(pPage, pOption)) {
    // The sub-dialog flag is set around the middle-server dialog, the same flag the preview reads
    // in DrawItem.
    Ui_SetSubDialogOpen(pPage, 1);
    const int nResult = Auth_RunMiddleServerDialog(hPage, Ui_GetOemDev(pPage), Ui_GetDevOption(pPage),
                                                   Ui_GetPrinterHandle(pPage));
    Ui_SetSubDialogOpen(pPage, 0);
    if (nResult == 1) {
      Page_NotifyChanged(hPage, pPage, FALSE);
      Refresh(hPage, pPage);
    }
    InvalidateRect(hPage, nullptr, TRUE);
    return 1;
  }
  if (Page_RunSubDialog(hPage, pPage, 2171, Auth_AuthDepartmentDlgProc) == 1) {
    Page_NotifyChanged(hPage, pPage, FALSE);
    Refresh(hPage, pPage);
  }
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// wParam is compared whole, so button clicks (notification code 0) match the bare id, and list and
// edit notifications match MAKEWPARAM values.
INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  for (const CheckBinding &binding : kChecks)
    if (wParam == WPARAM(binding.nId)) return OnCheck(hPage, pPage, binding);
  switch (wParam) {
    case 1020:
    case 1023:
      return OnOrientation(hPage, pPage, WORD(wParam));
    case 1227:
      return OnAutoZoom(hPage, pPage);
    case 1228:
      return OnManualZoom(hPage, pPage);
    case 1032:
      return OnDefault(hPage, pPage);
    case 2170:
      return OnAuthentication(hPage, pPage);
    case 1285:
    case 1287:
    case 1898:
      return OnDialogButton(hPage, pPage, int(wParam));
    // Full bleed is written directly, without the change protocol or constraints.
    case 2500: {
      OEMDEV *pRec = Ui_GetOemDev(pPage);
      if (pRec) pRec->nFBPaper = int16_t(Page_IsChecked(hPage, 2500) ? 1 : 0);
      Page_NotifyChanged(hPage, pPage, FALSE);
      return 1;
    }
    case MAKEWPARAM(1000, CBN_SELENDOK):
      return OnPaperSize(hPage, pPage, FALSE);
    case MAKEWPARAM(1040, CBN_SELENDOK):
      return OnPaperSize(hPage, pPage, TRUE);
    case MAKEWPARAM(1006, CBN_SELENDOK):
      return OnTray(hPage, pPage);
    case MAKEWPARAM(1003, CBN_SELENDOK):
      return OnPaperType(hPage, pPage);
    case MAKEWPARAM(1138, CBN_SELENDOK):
      return OnJobRetention(hPage, pPage);
    case MAKEWPARAM(1033, EN_CHANGE):
      // While the page writes its own edits, EN_CHANGE is ignored.
      return g_bShowing ? 1 : OnZoomChange(hPage, pPage);
    case MAKEWPARAM(1033, EN_KILLFOCUS):
      return OnZoomKillFocus(hPage, pPage);
    case MAKEWPARAM(1011, EN_CHANGE):
      return g_bShowing ? 1 : OnCopiesChange(hPage, pPage);
    // The copies edit's kill focus is taken without action; copies are judged in the leave check.
    case MAKEWPARAM(1011, EN_KILLFOCUS):
      return 1;
    case MAKEWPARAM(1033, EN_MAXTEXT):
    case MAKEWPARAM(1011, EN_MAXTEXT):
      return OnNumberTooLong(hPage, LOWORD(wParam));
    default:
      return 0;
  }
}

// On apply, the paper metrics are recomputed so the record and devmode sizes match the selected
// papers.
void Apply(HWND hPage, PageContext *pPage) { basics_page::UpdatePaperMetrics(hPage, pPage); }

// The skeleton dispatches through this table. The three trailing handlers are null.
const PageHandlers kBasicsHandlers = {kTemplate, 1,     1000,     kHelpMap, InitDialog, Command, DrawItem,
                                      MeasureItem, Apply, LeaveCheck, SetActive, nullptr, nullptr, nullptr};

}  // namespace

namespace basics_page {

void UpdatePaperMetrics(HWND, PageContext *pPage) {
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
  // Needs the output list, the record and the devmode. Without any of them, no member changes.
  if (!pArea || !pArea->pOutPaperList || pArea->nOutPaperCount <= 0 || !pRec || !pDm) return;
  SIZEL size = {};
  RECTL margins = {};
  // If the document metrics cannot be read, sizPaper and the margins keep their old values and are
  // still used below.
  if (Odm_GetPaperMetrics(pDm, pRec, 0, pRec->nPaperSize, FALSE, &size, &margins)) {
    pRec->sizPaper = {int16_t(size.cx), int16_t(size.cy)};
    pRec->rcMargin = {int16_t(margins.left), int16_t(margins.top), int16_t(margins.right), int16_t(margins.bottom)};
  }
  // Output ids 356 and 357 reuse the document size.
  if (pRec->nOutPaperSize == 356 || pRec->nOutPaperSize == 357) {
    pRec->sizOutPaper = pRec->sizPaper;
  } else {
    const int e = Dev_GetEffectiveOutPaperSize(Model(), pRec->nPaperSize, pRec->nOutPaperSize);
    // Server or custom output sizes come from the output list's row. For output id 358, the row's
    // length becomes the width and twice its width the length; for example, a row of 2100 by 2970
    // gives 2970 by 4200. No matching row leaves sizOutPaper unchanged.
    if ((e & 0x1000) || (e >= 512 && e <= 522)) {
      for (int i = 0; i < pArea->nOutPaperCount && pArea->pOutPaperList[i].Row.szKey[0]; ++i) {
        const PaperSizeOptionRow &row = pArea->pOutPaperList[i];
        if (row.nPaperId != e) continue;
        if (pRec->nOutPaperSize == 358)
          pRec->sizOutPaper = {int16_t(row.nLength), int16_t(2 * row.nWidth)};
        else
          pRec->sizOutPaper = {int16_t(row.nWidth), int16_t(row.nLength)};
        break;
      }
    } else {
      int32_t nWidth = 0, nLength = 0;
      // Other sizes use Ui_GetPaperDimensions, falling back to the document size.
      if (Ui_GetPaperDimensions(Model(), pRec, &nWidth, &nLength))
        pRec->sizOutPaper = {int16_t(nWidth), int16_t(nLength)};
      else
        pRec->sizOutPaper = pRec->sizPaper;
    }
  }
  // The devmode always ends with the document size, whatever the output size.
  pDm->dmPaperLength = pRec->sizPaper.cy;
  pDm->dmPaperWidth = pRec->sizPaper.cx;
}

}  // namespace basics_page

INT_PTR Prc_DocPaper1Proc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The UI is ensured loaded on every message, before the skeleton handles it.
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kBasicsHandlers, hPage, uMsg, wParam, lParam);
}

// Unlike OhpInterleaveCheck, this clears transparency interleave without asking and without
// checking the model or the media, whenever a hosted page has uncollated copies above 1.
void Page_DropOhpForUncollatedCopies(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec || !IsPlugin(pPage) || pRec->nCopies < 2 || pRec->bCollate || !pRec->bOHP) return;
  pRec->bOHP = 0;
  NotifyChanged(hPage, pPage);
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
}
