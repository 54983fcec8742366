// After a preset is chosen on a page hosted by a core driver as its plug-in,
// the core driver's standard items follow the new settings: paper,
// orientation, media type and tray, copies and collation, pages per sheet,
// duplex, colour management, TrueType handling and print quality.
#include <win/compstui.h>
#include <win/windows.h>

#include <cstddef>
#include <cstring>

#include "custom_paper.h"
#include "dproc.h"
#include "host_and_port.h"
#include "option_tables.h"
#include "page_context.h"
#include "page_rules.h"
#include "pages/basics.h"
#include "presets/preset_hooks.h"
#include "sheet_state.h"
#include "ui_queries.h"

namespace {

constexpr WORD kNoNupString = 64865, kPortraitString = 64753, kLandscapeString = 64754;
constexpr WORD kDuplexNone = 9015, kDuplexNoTumble = 9016, kDuplexTumble = 9017;

BOOL IsPluginHost(const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  return forms.pPrimary || forms.pSecondary;
}

// The string id of the n-up row whose value is nNup; 0 when none.
WORD NupString(const PageContext *pPage, int nNup) {
  const NupOptionRow *pRows = Ui_GetNupOptionTable(pPage, nullptr);
  for (const NupOptionRow *p = pRows; p && p->Row.szKey[0]; ++p) {
    NupOptionRow row;
    memcpy(&row, p, sizeof row);
    if (row.Row.nValue == nNup) return row.wStringId;
  }
  return 0;
}

// The display text of the first row whose value is nValue; false when none.
// Rows end with an empty key; their texts are copied out (rows are packed).
template <typename Row>
bool RowText(const Row *pRows, int nValue, WCHAR (&szText)[32]) {
  for (const Row *p = pRows; p && p->szKey[0]; ++p) {
    int32_t v;
    memcpy(&v, reinterpret_cast<const BYTE *>(p) + offsetof(Row, nValue), sizeof v);
    if (v != nValue) continue;
    memcpy(szText, reinterpret_cast<const BYTE *>(p) + offsetof(Row, szText), sizeof szText);
    szText[31] = 0;
    return true;
  }
  return false;
}

// The name of the sheet's custom paper entry with the id; false when none.
bool CustomPaperName(const PageContext *pPage, int nPaperId, WCHAR (&szName)[CUSTOM_PAPER_NAME_CCH]) {
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea) return false;
  const CustomPaperData &data = pArea->CustomPaper;
  const int nCount = data.nCount < CUSTOM_PAPER_MAX_ENTRIES ? data.nCount : CUSTOM_PAPER_MAX_ENTRIES;
  for (int i = 0; i < nCount; ++i) {
    CustomPaperEntry entry;
    memcpy(&entry, &data.Entries[i], sizeof entry);
    if (entry.nPaperId != nPaperId) continue;
    memcpy(szName, entry.szName, sizeof szName);
    szName[CUSTOM_PAPER_NAME_CCH - 1] = 0;
    return szName[0] != 0;
  }
  return false;
}

BOOL IsNt4() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 4;
}

}  // namespace

void Es_SyncPluginItems(PageContext *pPage) {
  if (!IsPluginHost(pPage)) return;
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
  if (!pRec) return;
  WCHAR szPaper[CUSTOM_PAPER_NAME_CCH] = {};
  if (pRec->nPaperSize == 256) Ui_PluginSelectLastForm(pPage);
  else if (CustomPaperName(pPage, pRec->nPaperSize, szPaper)) Ui_PluginSelectItemValue(pPage, DMPUB_FORMNAME, szPaper);
  Ui_PluginSelectItemValue(pPage, DMPUB_ORIENTATION,
                           MAKEINTRESOURCEW(pRec->nOrientation == 1 ? kPortraitString : kLandscapeString));
  WCHAR szText[32] = {};
  if (g_pDeviceModel && RowText(g_pDeviceModel->MediaTypeList, pRec->nMediaType, szText))
    Ui_PluginSelectItemValue(pPage, DMPUB_MEDIATYPE, szText);
  if (g_pDeviceModel && RowText(g_pDeviceModel->InTrayList, pRec->nDefaultSource, szText))
    Ui_PluginSelectItemValue(pPage, DMPUB_DEFSOURCE, szText);
  if (pDm) {
    pDm->dmMediaType = DWORD(pRec->nMediaType);
    pDm->dmDefaultSource = int16_t(pRec->nDefaultSource);
  }
  Page_DropOhpForUncollatedCopies(nullptr, pPage);
  Ui_PluginSetItemSel(pPage, DMPUB_COPIES_COLLATE, LONG(pRec->nCopies));
  Ui_PluginSetCollateCheck(pPage, nullptr, pRec->bCollate != 0);
  Page_DropOhpForUncollatedCopies(nullptr, pPage);
  const WORD wNup = pRec->bNup ? NupString(pPage, pRec->nNup) : kNoNupString;
  if (wNup) Ui_PluginSelectItemValue(pPage, DMPUB_NUP, MAKEINTRESOURCEW(wNup));
  if (IsNt4()) Ui_PluginSetNupItemSel(pPage, nullptr, pRec->bNup && pRec->nNup >= 1 && pRec->nNup <= 5 ? pRec->nNup : 0);
  WORD wDuplex = kDuplexNone;
  if (pRec->nDuplex == 2 || pRec->nDuplex == 3)
    wDuplex = Page_IsDuplexVertical(g_pDeviceModel, pRec->nOrientation, pRec) ? kDuplexNoTumble : kDuplexTumble;
  Ui_PluginSelectItemValue(pPage, DMPUB_DUPLEX, MAKEINTRESOURCEW(wDuplex));
  if (pDm && (pDm->dmFields & DM_DUPLEX)) {
    // In a spreadsheet host whose user lets the driver keep its job settings,
    // the default settings' duplex.
    const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
    const BOOL bExcel = Reg_IsHostExcel() && pArea && pArea->ExcelJobCtrl == 1;
    const OEMDEV *pDefault = bExcel ? Ui_LoadDefaultOemDev(pPage) : nullptr;
    Odm_UpdateDmDuplex(pDm, pRec, pDefault != nullptr, pDefault);
  }
  Ui_PluginSetItemSel(pPage, DMPUB_ICMMETHOD, 0);
  Ui_PluginSetItemSel(pPage, DMPUB_ICMINTENT, LONG(pRec->ColorICM.nIntent) - 1);
  Ui_PluginSetItemSel(pPage, DMPUB_TTOPTION, pRec->nTTFont ? 1 : 0);
  Ui_PluginSetItemSel(pPage, DMPUB_PRINTQUALITY, LONG(pRec->byResolution));
}
