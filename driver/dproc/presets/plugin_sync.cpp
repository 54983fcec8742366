// After a preset is chosen on a page hosted by a core driver as its plug-in,
// the core driver's standard items follow the new settings: paper,
// orientation, copies and collation, pages per sheet, duplex, colour
// management, TrueType handling and print quality.
#include <win/compstui.h>
#include <win/windows.h>

#include "dproc.h"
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

}  // namespace

void Es_SyncPluginItems(PageContext *pPage) {
  if (!IsPluginHost(pPage)) return;
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
  if (!pRec) return;
  if (pRec->nPaperSize == 256) Ui_PluginSelectLastForm(pPage);
  Ui_PluginSelectItemValue(pPage, DMPUB_ORIENTATION,
                           MAKEINTRESOURCEW(pRec->nOrientation == 1 ? kPortraitString : kLandscapeString));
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
  WORD wDuplex = kDuplexNone;
  if (pRec->nDuplex == 2 || pRec->nDuplex == 3)
    wDuplex = Page_IsDuplexVertical(g_pDeviceModel, pRec->nOrientation, pRec) ? kDuplexNoTumble : kDuplexTumble;
  Ui_PluginSelectItemValue(pPage, DMPUB_DUPLEX, MAKEINTRESOURCEW(wDuplex));
  if (pDm && (pDm->dmFields & DM_DUPLEX)) Odm_UpdateDmDuplex(pDm, pRec, FALSE, nullptr);
  Ui_PluginSetItemSel(pPage, DMPUB_ICMMETHOD, 0);
  Ui_PluginSetItemSel(pPage, DMPUB_ICMINTENT, LONG(pRec->ColorICM.nIntent) - 1);
  Ui_PluginSetItemSel(pPage, DMPUB_TTOPTION, pRec->nTTFont ? 1 : 0);
  Ui_PluginSetItemSel(pPage, DMPUB_PRINTQUALITY, LONG(pRec->byResolution));
}
