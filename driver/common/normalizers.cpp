/*
 * Keeps dependent members of a settings record consistent with each other and with the device
 * model, and ties the record's watermark to the sheet's watermark lists. Several remaps read
 * g_pDeviceModel and the page's record from Ui_GetOemDev, change one byte member, and report 1
 * when it now differs. Odm_NormalizeForDevice runs them in a fixed order on a caller's buffer by
 * swapping it into the page's record. Watermark text fields are copied into aligned, terminated
 * buffers before they are compared, and fonts are validated on both records before they are
 * matched.
 */
#include "normalizers.h"

#include <win/wcrt.h>
#include <win/wingdi.h>

#include <cstring>

#include "font_face.h"
#include "page_rules.h"
#include "ui_queries.h"
#include "user_key.h"

namespace {

// Positions of a finishing row for a binding side: {available, code,
// alternative, code} at 0, 4 and 8 for the sides 15, 16 and 17.
int RemapFinishPosition(const FinishPositionRow *pRows, int nSide, uint8_t *pbyMember) {
  // Only the first row whose nValue equals the member counts, and the scan stops at a row with an
  // empty key. A zero first slot for the side leaves the member alone. Otherwise the third slot
  // replaces it, unless it already holds that value. For example, the second side reads slots 4 to
  // 7 of the row.
  if (!pRows || nSide < BINDING_LEFT || nSide > BINDING_TOP) return 0;
  for (const FinishPositionRow *pRow = pRows; pRow->szKey[0]; ++pRow) {
    if (pRow->nValue != *pbyMember) continue;
    const int32_t *pSide = pRow->Positions + (nSide - BINDING_LEFT) * 4;
    if (!pSide[0]) return 0;
    uint8_t byAlternative = static_cast<uint8_t>(pSide[2]);
    if (byAlternative == *pbyMember) return 0;
    *pbyMember = byAlternative;
    return 1;
  }
  return 0;
}

// Text fields of the packed watermark record are copied into aligned
// buffers before they are compared or looked up.
template <size_t N>
void WideField(const WatermarkRecord &record, size_t offset, WCHAR (&szOut)[N + 1]) {
  // The fields may be unterminated and unaligned in the packed record, so N characters are copied
  // and a terminator is added at index N.
  memcpy(szOut, reinterpret_cast<const BYTE *>(&record) + offset, N * sizeof(WCHAR));
  szOut[N] = 0;
}

template <size_t N>
BOOL WideFieldsEqual(const WatermarkRecord &a, const WatermarkRecord &b, size_t offset) {
  WCHAR sa[N + 1], sb[N + 1];
  WideField<N>(a, offset, sa);
  WideField<N>(b, offset, sb);
  return wcscmp(sa, sb) == 0;
}

BOOL TitleIs(const WatermarkRecord &record, const WCHAR (&szName)[33]) {
  WCHAR szTitle[33];
  WideField<32>(record, offsetof(WatermarkRecord, szWmkTitle), szTitle);
  return wcscmp(szTitle, szName) == 0;
}

// The same watermark: texts, face and drawing values agree; the background,
// first-page and multi-stamp switches are not compared.
BOOL SameWatermark(const WatermarkRecord &a, const WatermarkRecord &b) {
  // The key compare is bounded by the field size, so a key that fills its field still compares
  // correctly.
  return strncmp(a.szKey, b.szKey, sizeof(a.szKey)) == 0 &&
         WideFieldsEqual<32>(a, b, offsetof(WatermarkRecord, szWmkTitle)) &&
         WideFieldsEqual<129>(a, b, offsetof(WatermarkRecord, szWmkStr)) &&
         WideFieldsEqual<32>(a, b, offsetof(WatermarkRecord, szFontName)) && a.nStyle == b.nStyle &&
         a.wSize == b.wSize && a.crColor == b.crColor && a.nAngle == b.nAngle && a.ptWmkPos.x == b.ptWmkPos.x &&
         a.ptWmkPos.y == b.ptWmkPos.y && a.ptStrPOS.x == b.ptStrPOS.x && a.ptStrPOS.y == b.ptStrPOS.y &&
         a.wFrame == b.wFrame;
}

const WatermarkList *ListOfKind(const PageWorkArea *pWork, int32_t nKind) {
  // A nonzero kind selects the shared list; zero selects the user's list.
  return nKind ? &pWork->SharedWatermarks : &pWork->UserWatermarks;
}

void OrderName(const WatermarkOrderEntry &entry, WCHAR (&szName)[33]) {
  memcpy(szName, entry.szName, sizeof(entry.szName));
  szName[32] = 0;
}

}  // namespace

// Four-edge models keep two codes per orientation: landscape sheets use 2 to 5 and portrait sheets
// use 0, 1, 6 and 7. The two branches map the codes back and forth between them. Any result of
// Page_IsSheetLandscape other than 0 or 1 leaves the value as it is.
int Odm_RemapBindingEdge(OEMDEV *pRecord) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pRecord || !pModel) return 0;
  const uint8_t nOld = pRecord->nBinding;
  uint8_t n = nOld;
  if (pModel->BindingEdge) {
    // Worked example: code 6 on a landscape sheet becomes 4, and when the sheet turns portrait
    // again, 4 becomes 6. A landscape value outside every pair becomes 2, and a portrait value of
    // 8 or more becomes 0.
    switch (Page_IsSheetLandscape(pRecord)) {
      case 1:
        if (n == 1)
          n = 3;
        else if (n == 6)
          n = 4;
        else if (n == 7)
          n = 5;
        else if (n < 2 || n > 5)
          n = 2;
        break;
      case 0:
        if (n == 2)
          n = 0;
        else if (n == 3)
          n = 1;
        else if (n == 4)
          n = 6;
        else if (n == 5)
          n = 7;
        else if (n >= 8)
          n = 0;
        break;
      default:
        break;
    }
  } else if (n < BINDING_AUTO || n > BINDING_TOP) {
    n = BINDING_AUTO;
  }
  pRecord->nBinding = n;
  return n != nOld;
}

int Odm_NormalizeBindingEdge(const PageContext *pPage) {
  OEMDEV *pRecord = Ui_GetOemDev(pPage);
  // The check on BindingEdge means this entry never reaches the clamp branch of
  // Odm_RemapBindingEdge.
  if (!pRecord || !g_pDeviceModel || !g_pDeviceModel->BindingEdge) return 0;
  return Odm_RemapBindingEdge(pRecord);
}

int Odm_RemapPageLayout(OEMDEV *pRecord) {
  if (!pRecord) return 0;
  const uint8_t nOld = pRecord->nPageLayout;
  uint8_t n = nOld;
  // Each layout class owns its own codes. Class 0 keeps 0 and 1 and turns 3 into 1, class 1 keeps
  // 2 and 3 and turns 1 into 3, and class 2 keeps 4 to 7, with any other value becoming 4. A class
  // outside these three changes nothing.
  switch (Ui_GetNupLayoutClass(pRecord)) {
    case 0:
      if (n == 3)
        n = 1;
      else if (n != 0 && n != 1)
        n = 0;
      break;
    case 1:
      if (n == 1)
        n = 3;
      else if (n != 2 && n != 3)
        n = 2;
      break;
    case 2:
      if (n < 4 || n > 7) n = 4;
      break;
    default:
      break;
  }
  pRecord->nPageLayout = n;
  return n != nOld;
}

int Odm_RemapStaplePosition(const PageContext *pPage) {
  OEMDEV *pRecord = Ui_GetOemDev(pPage);
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pRecord || !pModel) return 0;
  // The side comes from the record's orientation and binding state. The mode is copied into a byte
  // so RemapFinishPosition can rewrite it in place.
  int nSide = Page_GetBindingPosition(pModel, pRecord->nOrientation, pRecord);
  uint8_t byMode = pRecord->nStapleMode;
  int nChanged = RemapFinishPosition(pModel->StapleList, nSide, &byMode);
  pRecord->nStapleMode = byMode;
  return nChanged;
}

int Odm_RemapPunchPosition(OEMDEV *pRecord) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pRecord || !pModel) return 0;
  int nSide = Page_GetBindingPosition(pModel, pRecord->nOrientation, pRecord);
  uint8_t byNum = pRecord->nPunchNum;
  int nChanged = RemapFinishPosition(pModel->HolePunchList, nSide, &byNum);
  pRecord->nPunchNum = byNum;
  return nChanged;
}

int Odm_CheckEmfNupLayout(const PageContext *pPage) {
  return pPage ? Ui_PluginCheckEmfNupLayout(reinterpret_cast<void *>(pPage->lParam)) : 0;
}

int Odm_CheckEmfBooklet(const PageContext *pPage) {
  OEMDEV *pRecord = Ui_GetOemDev(pPage);
  if (!pRecord || pRecord->nDuplex != 3) return 0;
  // Lacking EMF only counts when Ui_GetOsVersionClass is 1 or more. A RAW-only queue always forces
  // the reset.
  BOOL bEmfOff = Ui_GetOsVersionClass() >= 1 && !Ui_PluginIsEmfEnabled(reinterpret_cast<void *>(pPage->lParam));
  if (!bEmfOff && !Ui_IsRawOnlyPrinter(Ui_GetPrinterHandle(pPage))) return 0;
  // The booklet falls back to the default's nDuplex. A change is reported only when that default
  // is not itself a booklet.
  pRecord->nDuplex = g_DefaultOemDev.nDuplex;
  return pRecord->nDuplex != 3;
}

int Odm_RemapBookletOrder(OEMDEV *pRecord) {
  if (!pRecord) return 0;
  const BOOL bPortrait = pRecord->nOrientation == DMORIENT_PORTRAIT;
  const uint8_t nOld = pRecord->nBookletOrder;
  uint8_t n = nOld;
  // Codes 1 and 2 are for portrait and 3 and 4 for landscape, so changing orientation shifts the
  // code by 2. For example, 2 on a landscape document becomes 4. Any other value restarts at 1 or
  // 3.
  if (n == 1 || n == 2) {
    if (!bPortrait) n += 2;
  } else if (n == 3 || n == 4) {
    if (bPortrait) n -= 2;
  } else {
    n = bPortrait ? 1 : 3;
  }
  pRecord->nBookletOrder = n;
  return n != nOld;
}

int Odm_RemapLayoutMode(OEMDEV *pRecord) {
  if (!pRecord) return 0;
  const BOOL bPortrait = Page_IsPortraitAfterLayout(g_pDeviceModel, pRecord, FALSE);
  const uint8_t nOld = pRecord->nLayoutMode;
  uint8_t n = nOld;
  // Only 2 to 5 move: 2 and 3 become 4 and 5 when the sheet is portrait after layout, and move
  // back on landscape. Other modes stay as they are.
  if (bPortrait && (n == 2 || n == 3))
    n += 2;
  else if (!bPortrait && (n == 4 || n == 5))
    n -= 2;
  pRecord->nLayoutMode = n;
  return n != nOld;
}

int Odm_NormalizeForDevice(const PageContext *pPage, OEMDEV *pBuffer) {
  OEMDEV *pRecord = Ui_GetOemDev(pPage);
  if (!pPage || !pBuffer || !pRecord) return 0;
  OEMDEV saved;
  const BOOL bOther = pBuffer != pRecord;
  // Several steps read the record through the page rather than through a parameter. The caller's
  // buffer is therefore copied into the page's record, and the original is kept in saved so it can
  // be put back.
  if (bOther) {
    memcpy(&saved, pRecord, sizeof(saved));
    memcpy(pRecord, pBuffer, sizeof(*pRecord));
  }
  // The EMF checks run first so that the layout, staple and booklet steps see the final nNup and
  // nDuplex. The binding edge is settled before the staple side is derived from the record.
  int nResult = Odm_CheckEmfNupLayout(pPage);
  nResult |= Odm_CheckEmfBooklet(pPage);
  nResult |= Odm_NormalizeBindingEdge(pPage);
  nResult |= Odm_RemapPageLayout(pRecord);
  nResult |= Odm_RemapStaplePosition(pPage);
  nResult |= Odm_RemapBookletOrder(pRecord);
  nResult |= Odm_RemapLayoutMode(pRecord);

  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  WCHAR szPrinter[REG_KEY_PATH_CCH] = {};
  Ui_GetPrinterName(hPrinter, szPrinter, REG_KEY_PATH_CCH);
  // The colour change is not ORed into the result, so a caller sees 0 even if only nColorMode
  // changed.
  if (Odm_IsMonoDriver(hPrinter, szPrinter)) pRecord->nColorMode = 1;

  if (bOther) {
    memcpy(pBuffer, pRecord, sizeof(*pBuffer));
    memcpy(pRecord, &saved, sizeof(*pRecord));
  }
  return nResult;
}

void Odm_ValidateWatermarkFont(WatermarkRecord *pWatermark) {
  if (!pWatermark) return;
  BOOL bFound = FALSE;
  // GetDC with a null window gives the screen's device context. If it cannot be had, bFound stays
  // FALSE and the face is replaced.
  if (HDC hdc = GetDC(nullptr)) {
    WCHAR szFace[33];
    WideField<32>(*pWatermark, offsetof(WatermarkRecord, szFontName), szFace);
    LOGFONTW lf = {};
    bFound = Odm_FindFontFace(hdc, nullptr, szFace, FALSE, &lf);
    ReleaseDC(nullptr, hdc);
  }
  if (bFound) return;
  static constexpr WCHAR kArial[32] = u"Arial";
  // All 32 characters are copied, so the rest of the field is zeroed behind "Arial".
  memcpy(reinterpret_cast<BYTE *>(pWatermark) + offsetof(WatermarkRecord, szFontName), kArial, sizeof(kArial));
}

void Odm_ResyncWatermark(const PageContext *pPage, OEMDEV *pRecord) {
  Odm_ResyncWatermarkToLists(Ui_GetPageWorkArea(pPage), pRecord);
}

void Odm_ResyncWatermarkToLists(const PageWorkArea *pWork, OEMDEV *pRecord) {
  if (!pWork || !pRecord) return;
  // A missing order array counts as an empty order.
  const int32_t nOrder = pWork->pOrder ? pWork->nOrderCount : 0;

  // The search looks for a stored entry with the same title and the same content. Both sides are
  // font-validated first, so an entry whose face was swapped for Arial still matches a record that
  // had the same swap.
  if (pRecord->bWmk && nOrder > 0) {
    WatermarkRecord mine;
    memcpy(&mine, &pRecord->WmkInfo, sizeof(mine));
    Odm_ValidateWatermarkFont(&mine);
    for (int32_t i = 0; i < nOrder; ++i) {
      const WatermarkList *pList = ListOfKind(pWork, pWork->pOrder[i].nKind);
      if (!pList->pRecords) continue;
      WCHAR szName[33];
      OrderName(pWork->pOrder[i], szName);
      for (int32_t j = 0; j < pList->nCount; ++j) {
        if (!TitleIs(pList->pRecords[j], szName)) continue;
        WatermarkRecord candidate;
        memcpy(&candidate, &pList->pRecords[j], sizeof(candidate));
        Odm_ValidateWatermarkFont(&candidate);
        if (!SameWatermark(candidate, mine)) continue;
        pRecord->wWmkListPos = static_cast<uint16_t>(i);
        // The validated copy is written back, so WmkInfo leaves here with an installed face.
        memcpy(&pRecord->WmkInfo, &mine, sizeof(mine));
        return;
      }
    }
  }

  // Fallback step: a position beyond the order list falls back to entry 0. With an empty order
  // list, nothing is changed.
  const int32_t e = pRecord->wWmkListPos < nOrder ? pRecord->wWmkListPos : 0;
  if (e >= nOrder) return;
  const WatermarkList *pList = ListOfKind(pWork, pWork->pOrder[e].nKind);
  if (!pList->pRecords) return;
  WCHAR szName[33];
  OrderName(pWork->pOrder[e], szName);
  // The first record with the entry's title replaces WmkInfo. A title that is not found leaves the
  // record unchanged.
  for (int32_t j = 0; j < pList->nCount; ++j) {
    if (!TitleIs(pList->pRecords[j], szName)) continue;
    WatermarkRecord chosen;
    memcpy(&chosen, &pList->pRecords[j], sizeof(chosen));
    Odm_ValidateWatermarkFont(&chosen);
    memcpy(&pRecord->WmkInfo, &chosen, sizeof(chosen));
    pRecord->wWmkListPos = static_cast<uint16_t>(e);
    return;
  }
}
