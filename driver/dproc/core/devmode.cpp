// The DEVMODE life cycle: the printer's default document settings, the
// public fields refreshed from the private record, and an application's
// public fields merged into the record within the device's ranges.
#include <win/wcrt.h>
#include <win/winspool.h>

#include <cstring>

#include "devmode_fields.h"
#include "dproc.h"
#include "host_and_port.h"
#include "normalizers.h"
#include "page_rules.h"
#include "paper_list.h"
#include "paper_metrics.h"
#include "ui_queries.h"
#include "user_key.h"

namespace {

// Name of the printer-data value that Dmd_ResetDocDMode reads; its bytes replace the default
// record only when Dmd_IsUsableFirstUseRecord accepts them.
constexpr WCHAR kFirstUseRecordName[] = u"EasySetFirstOEMDev";

// Sets *phPrinter to null first, so a caller sees null on failure; a null or empty name fails
// without calling OpenPrinterW.
BOOL OpenPrinterByName(LPCWSTR pszPrinterName, HANDLE *phPrinter) {
  *phPrinter = nullptr;
  return pszPrinterName && pszPrinterName[0] && OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), phPrinter, nullptr);
}

// dmDuplex by the rule of a record whose binding is told by
// Page_IsDuplexVertical; bMusenToji counts when bUseAdhesive is set.
short DuplexFor(const DeviceModel *pModel, const OEMDEV *pRecord, BOOL bUseAdhesive) {
  // nDuplex 2 gives DMDUP_VERTICAL only when Page_IsDuplexVertical holds and otherwise
  // DMDUP_HORIZONTAL, while nDuplex 3 is always vertical; for example nDuplex 1 with bMusenToji
  // set yields DMDUP_VERTICAL when bUseAdhesive is TRUE but DMDUP_SIMPLEX when it is FALSE.
  const int d = pRecord->nDuplex;
  if (d == 2 && Page_IsDuplexVertical(pModel, pRecord->nOrientation, pRecord)) return DMDUP_VERTICAL;
  if (d == 3 || (bUseAdhesive && pRecord->bMusenToji)) return DMDUP_VERTICAL;
  if (d == 2) return DMDUP_HORIZONTAL;
  return DMDUP_SIMPLEX;
}

// Returns 1 only when dmDuplex actually changed, 0 when it already held nDuplex.
int StoreDuplex(DEVMODEW *pDevMode, short nDuplex) {
  if (pDevMode->dmDuplex == nDuplex) return 0;
  pDevMode->dmDuplex = nDuplex;
  return 1;
}

// The first model paper row whose size lies within 3 (0.1 mm) of the given
// width and length; -1 when none does.
int FindPaperRowNear(const DeviceModel *pModel, int nWidth, int nLength) {
  // The scan ends at the first row with an empty key or a zero value, so rows after such a row are
  // never matched.
  if (!pModel || !pModel->PaperSizeList) return -1;
  for (int i = 0; pModel->PaperSizeList[i].szKey[0] && pModel->PaperSizeList[i].nValue != 0; ++i) {
    const PaperSizeRow &row = pModel->PaperSizeList[i];
    // Bounds are inclusive: asked for 2100 by 2970, a row of 2103 by 2967 matches, one of 2104 by
    // 2970 does not.
    if (row.nLength >= nLength - 3 && row.nLength <= nLength + 3 && row.nWidth >= nWidth - 3 &&
        row.nWidth <= nWidth + 3)
      return i;
  }
  return -1;
}

// Looks up the asked paper in the record's paper list and, only when found and new, rewrites the
// record's paper id, size, margins and the values derived from them; an unknown paper leaves the
// record as it was.
void MergePaperSize(OEMDEV *pRecord, const DEVMODEW *pSource, const DevDMode *pDevDMode) {
  const DeviceModel *pModel = g_pDeviceModel;
  OdmPaperList list;
  Odm_OpenPaperList(pRecord, pDevDMode, &list);
  int nNearRow = -1;
  int nIndex;
  // dmPaperSize 0 means the application gave only a width and length: the nearest model row stands
  // in for it, else the user-defined entry.
  if (pSource->dmPaperSize == 0) {
    nNearRow = FindPaperRowNear(pModel, pSource->dmPaperWidth, pSource->dmPaperLength);
    nIndex = nNearRow >= 0 ? nNearRow : Odm_PaperListFind(&list, PAPER_ID_USER_DEFINED);
  } else {
    nIndex = Odm_PaperListFind(&list, pSource->dmPaperSize);
  }
  // The user-defined size applies its width and length again even when it
  // is the record's paper already.
  const BOOL bNewPaper = pSource->dmPaperSize != pRecord->nPaperSize || pSource->dmPaperSize == PAPER_ID_USER_DEFINED;
  if (nIndex >= 0 && bNewPaper) {
    int32_t nPaperId = pSource->dmPaperSize;
    // A size-only request is stored under the id of the matched model row, or as user-defined when
    // none matched.
    if (nPaperId == 0) nPaperId = nNearRow >= 0 ? pModel->PaperSizeList[nNearRow].nValue : PAPER_ID_USER_DEFINED;
    pRecord->nPaperSize = static_cast<int16_t>(nPaperId);

    int32_t nWidth = 0, nLength = 0;
    Odm_PaperListSize(&list, nIndex, &nWidth, &nLength);
    if (nPaperId == PAPER_ID_USER_DEFINED && pModel) {
      // The asked size becomes the record's user-defined paper, which the
      // job prints on.
      Odm_SetUserDefinedPaper(pModel, pRecord, pSource->dmPaperWidth, pSource->dmPaperLength);
      nWidth = pRecord->sizInUserDefPaperMM.cx;
      nLength = pRecord->sizInUserDefPaperMM.cy;
    }
    int32_t margins[4] = {};
    // List positions below list.nModel are taken as the model's own paper rows, so their margins
    // come from PaperSizeList; any other position gets the user paper row margins, or zeros
    // without a model.
    if (nIndex < list.nModel)
      memcpy(margins, pModel->PaperSizeList[nIndex].Margins, sizeof(margins));
    else if (pModel)
      memcpy(margins, pModel->UserPaperRowMargins, sizeof(margins));

    pRecord->sizPaper.cx = static_cast<int16_t>(nWidth);
    pRecord->sizPaper.cy = static_cast<int16_t>(nLength);
    pRecord->rcMargin.left = static_cast<int16_t>(margins[0]);
    pRecord->rcMargin.top = static_cast<int16_t>(margins[1]);
    pRecord->rcMargin.right = static_cast<int16_t>(margins[2]);
    pRecord->rcMargin.bottom = static_cast<int16_t>(margins[3]);
    // The fit scale depends on the paper size, so it is recomputed whenever the paper changes
    // under automatic scaling.
    if (pRecord->bScaleAuto) pRecord->nScale = static_cast<int16_t>(Odm_CalcFitScale(nullptr, pRecord, 0));
    // In either same-as-document mode the output paper follows the new document paper.
    if (pRecord->nOutPaperSize == OUT_PAPER_SAME_AS_DOC_1 || pRecord->nOutPaperSize == OUT_PAPER_SAME_AS_DOC_2) {
      pRecord->sizOutPaper.cx = pRecord->sizPaper.cx;
      pRecord->sizOutPaper.cy = pRecord->sizPaper.cy;
    }
  }
  // Reached on every path, so the list is closed even when the paper was not found.
  Odm_ClosePaperList(&list);
}

void MergeResolution(OEMDEV *pRecord, const DEVMODEW *pSource) {
  const DeviceModel *pModel = g_pDeviceModel;
  // Only a row whose horizontal and vertical values both equal the request is taken; no match
  // leaves the record untouched, and the first match ends the search.
  if (!pModel || !pModel->ResolutionList) return;
  for (const ResolutionRow *pRow = pModel->ResolutionList; pRow->szKey[0]; ++pRow) {
    if (pRow->ResoH != pSource->dmPrintQuality || pRow->ResoV != pSource->dmYResolution) continue;
    // The record is rewritten only when it does not hold that resolution already.
    if (pRow->ResoH != pRecord->nResoH || pRow->ResoV != pRecord->nResoV) {
      pRecord->nResoH = pSource->dmPrintQuality;
      pRecord->nResoV = pSource->dmYResolution;
      pRecord->nResoHV = pRow->ResoHV;
      pRecord->byResolution = static_cast<uint8_t>(pRow->nValue);
    }
    return;
  }
}

}  // namespace

BOOL Dmd_IsUsableFirstUseRecord(const BYTE *pData, DWORD cbData) {
  // Only a buffer of exactly ODM_RECORD_SIZE bytes is considered; the header is copied into a
  // local OEMDEV so its fields are read from a properly aligned object.
  if (!pData || cbData != ODM_RECORD_SIZE) return FALSE;
  OEMDEV header;
  memcpy(&header, pData, sizeof(header));
  return header.dwSize == ODM_RECORD_SIZE && memcmp(header.dwSignature, ODM_SIGNATURE, 4) == 0 &&
         header.dwVersion == ODM_VERSION && Odm_IsAcceptedRecord(&header);
}

// Order matters: the locale-adjusted defaults are copied first, the mono rule is applied, then a
// usable stored record overrides both, and the caller's handle is put back last; always returns 1.
int Dmd_ResetDocDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, LPCWSTR pszPrinterName) {
  if (pOemDev) {
    // The record's printer handle is the caller's for this call; no default
    // or stored record brings one of its own.
    HANDLE hCaller = pOemDev->hPrinter;
    Ui_ApplyLocaleToDefaultOemDev(g_pDeviceModel, nullptr);
    memcpy(pOemDev, &Ui_DefaultOemDev(), sizeof(*pOemDev));
    // Set before the stored record is read, so an accepted stored record replaces this color mode
    // too.
    if (Odm_IsMonoDriver(nullptr, pszPrinterName)) pOemDev->nColorMode = 1;
    HANDLE hPrinter;
    if (OpenPrinterByName(pszPrinterName, &hPrinter)) {
      // LPTR gives zeroed memory; without the allocation the stored record is simply skipped.
      auto *pStored = static_cast<BYTE *>(LocalAlloc(LPTR, ODM_RECORD_SIZE));
      DWORD dwType = 0, cbStored = 0;
      if (pStored &&
          GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kFirstUseRecordName), &dwType, pStored, ODM_RECORD_SIZE,
                          &cbStored) == ERROR_SUCCESS &&
          Dmd_IsUsableFirstUseRecord(pStored, cbStored))
        memcpy(pOemDev, pStored, ODM_RECORD_SIZE);
      if (pStored) LocalFree(pStored);
      ClosePrinter(hPrinter);
    }
    pOemDev->hPrinter = hCaller;
  }
  // A null pOemDev makes the whole call do nothing but still return 1.
  if (pDevMode && pOemDev) Dmd_UpdateCmnDModeArea(pDevMode, pOemDev, nullptr, reserved, pszPrinterName);
  return 1;
}

int Odm_SetDmDuplex(DEVMODEW *pDevMode, const OEMDEV *pRecord) {
  return Odm_SetDmDuplexFor(g_pDeviceModel, pDevMode, pRecord);
}

int Odm_UpdateDmDuplex(DEVMODEW *pDevMode, const OEMDEV *pRecord, BOOL bUseDefault, const OEMDEV *pDefault) {
  const DeviceModel *pModel = g_pDeviceModel;
  // With bUseDefault the default record decides, with bMusenToji counting; a model without
  // BindingEdge falls back to Odm_SetDmDuplex.
  if (bUseDefault && pDefault) return StoreDuplex(pDevMode, DuplexFor(pModel, pDefault, TRUE));
  if (!pModel || !pModel->BindingEdge) return Odm_SetDmDuplex(pDevMode, pRecord);
  return StoreDuplex(pDevMode, DuplexFor(pModel, pRecord, FALSE));
}

int Odm_MapDuplexToAutoBinding(OEMDEV *pRecord, const DEVMODEW *pSource) {
  return Odm_MapDuplexToAutoBindingFor(g_pDeviceModel, pRecord, pSource);
}

int Dmd_UpdateCmnDModeArea(DEVMODEW *pDevMode, OEMDEV *pOemDev, const DevDMode *pDevDMode, LONG_PTR,
                           LPCWSTR pszPrinterName) {
  // Returns 0 and changes nothing when either structure is missing.
  if (!pDevMode || !pOemDev) return 0;
  const DeviceModel *pModel = g_pDeviceModel;
  if (pszPrinterName) {
    // The name is cut to CCHDEVICENAME - 1 characters into a zeroed field, so it stays terminated;
    // a 40-character name keeps its first 31.
    memset(pDevMode->dmDeviceName, 0, sizeof(pDevMode->dmDeviceName));
    size_t cch = wcsnlen(pszPrinterName, REG_KEY_PATH_CCH);
    if (cch > CCHDEVICENAME - 1) cch = CCHDEVICENAME - 1;
    memcpy(pDevMode->dmDeviceName, pszPrinterName, cch * sizeof(WCHAR));
  }
  OdmPaperList list;
  Odm_OpenPaperList(pOemDev, pDevDMode, &list);
  const int nIndex = Odm_PaperListFind(&list, pOemDev->nPaperSize);

  pDevMode->dmOrientation = pOemDev->nOrientation;
  pDevMode->dmPaperSize = pOemDev->nPaperSize;
  pDevMode->dmPaperLength = pOemDev->sizPaper.cy;
  pDevMode->dmPaperWidth = pOemDev->sizPaper.cx;
  pDevMode->dmScale = Odm_DmScaleOf(pOemDev);
  pDevMode->dmCopies = static_cast<short>(pOemDev->nCopies);
  pDevMode->dmDefaultSource = pOemDev->nDefaultSource;
  pDevMode->dmPrintQuality = pOemDev->nResoH;
  pDevMode->dmColor = Odm_DmColorOf(pModel, pOemDev);
  pDevMode->dmCollate = pOemDev->bCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;

  // The per-user switch counts only in the spreadsheet application; elsewhere
  // it is not read (the calls around the read are made all the same).
  const BOOL bExcelHost = Reg_IsHostExcel();
  // Without a printer handle the model's default, or 0 without a model, is used.
  int32_t nExcel = pModel ? pModel->ExcelJobCtrlDefault : 0;
  HANDLE hPrinter;
  if (OpenPrinterByName(pszPrinterName, &hPrinter)) {
    nExcel = Ui_ReadExcelJobCtrlIfNeeded(hPrinter, CompanyName, bExcelHost);
    ClosePrinter(hPrinter);
  }
  // Both the host test and a nonzero setting are needed before the default record decides
  // dmDuplex.
  const BOOL bUseDefault = Reg_IsHostExcel() && nExcel != 0;
  Odm_UpdateDmDuplex(pDevMode, pOemDev, bUseDefault, &g_DefaultOemDev);

  pDevMode->dmYResolution = pOemDev->nResoV;
  // Any other nTTFont value leaves dmTTOption as the caller had it.
  if (pOemDev->nTTFont == 0)
    pDevMode->dmTTOption = DMTT_SUBDEV;
  else if (pOemDev->nTTFont == 1)
    pDevMode->dmTTOption = DMTT_DOWNLOAD;
  // Going through int32_t sign-extends a negative media type, so -1 becomes 0xFFFFFFFF.
  pDevMode->dmMediaType = static_cast<DWORD>(static_cast<int32_t>(pOemDev->nMediaType));
  pDevMode->dmICMMethod = pOemDev->ColorICM.nMethod;
  pDevMode->dmICMIntent = pOemDev->ColorICM.nIntent;

  // A paper the list does not hold (a form id while forms are not listed)
  // leaves the form name as it was.
  WCHAR szName[CCHFORMNAME];
  if (nIndex >= 0 && Odm_PaperListName(&list, nIndex, szName, CCHFORMNAME)) {
    memset(pDevMode->dmFormName, 0, sizeof(pDevMode->dmFormName));
    // The field is zeroed and the terminator copied too, so no earlier form name remains.
    memcpy(pDevMode->dmFormName, szName, (wcslen(szName) + 1) * sizeof(WCHAR));
  }
  Odm_ClosePaperList(&list);
  return 1;
}

// Each public field is merged only when its dmFields bit is set and its value passes the device's
// checks; rejected values are ignored silently, then the remaps run and the public fields are
// refreshed from the result.
int Dmd_MergeDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, const DEVMODEW *pSource,
                   LPCWSTR pszPrinterName, const DevOption *pDevOption) {
  if (!pDevMode || !pOemDev || !pSource) return 0;
  const DeviceModel *pModel = g_pDeviceModel;
  // Only the device-option block of the local printer-wide block is read (the
  // server forms switch).
  DevDMode local;
  // Only the Option block is filled; a null pDevOption makes the paper list open with no
  // printer-wide block at all.
  memset(&local, 0, sizeof(local));
  if (pDevOption) memcpy(&local.Option, pDevOption, sizeof(local.Option));
  const DevDMode *pLocal = pDevOption ? &local : nullptr;
  const DWORD dwFields = pSource->dmFields;

  // Orientations other than portrait and landscape are ignored.
  if ((dwFields & DM_ORIENTATION) &&
      (pSource->dmOrientation == DMORIENT_PORTRAIT || pSource->dmOrientation == DMORIENT_LANDSCAPE))
    pOemDev->nOrientation = static_cast<uint8_t>(pSource->dmOrientation);

  if (dwFields & DM_PAPERSIZE) MergePaperSize(pOemDev, pSource, pLocal);

  // A media type is taken only when the model's list has a row with that value.
  if ((dwFields & DM_MEDIATYPE) && pModel && pModel->MediaTypeList)
    for (const OptionTextRow *pRow = pModel->MediaTypeList; pRow->szKey[0] && pRow->nValue != 0; ++pRow)
      if (static_cast<DWORD>(pRow->nValue) == pSource->dmMediaType) {
        pOemDev->nMediaType = static_cast<int16_t>(pSource->dmMediaType);
        break;
      }

  if (dwFields & DM_SCALE) Odm_MergeDmScale(pOemDev, pSource->dmScale);

  if (dwFields & DM_COLOR)
    Odm_MergeDmColor(pOemDev, pSource->dmColor,
                     (pModel && pModel->DmColor == 2) || Odm_IsMonoDriver(nullptr, pszPrinterName));

  if ((dwFields & DM_COLLATE) && (pSource->dmCollate == DMCOLLATE_TRUE || pSource->dmCollate == DMCOLLATE_FALSE))
    pOemDev->bCollate = pSource->dmCollate == DMCOLLATE_TRUE && !(pModel && pModel->CopiesMax == 1);

  if ((dwFields & DM_COPIES) && pModel) {
    // Copies are clamped into [1, CopiesMax]: 0 becomes 1, 500 with a maximum of 99 becomes 99,
    // and a maximum below 1 still yields 1.
    int nCopies = pSource->dmCopies < pModel->CopiesMax ? pSource->dmCopies : pModel->CopiesMax;
    pOemDev->nCopies = static_cast<uint16_t>(nCopies < 1 ? 1 : nCopies);
  }

  // A source is taken only when the model's tray list has it.
  if ((dwFields & DM_DEFAULTSOURCE) && pModel && pModel->InTrayList)
    for (const InTrayRow *pRow = pModel->InTrayList; pRow->szKey[0] && pRow->nValue != 0; ++pRow)
      if (pRow->nValue == pSource->dmDefaultSource) {
        pOemDev->nDefaultSource = pSource->dmDefaultSource;
        break;
      }

  // Either bit starts the merge, yet MergeResolution needs both requested values to match a single
  // row.
  if (dwFields & (DM_PRINTQUALITY | DM_YRESOLUTION)) MergeResolution(pOemDev, pSource);

  if (dwFields & DM_DUPLEX) {
    // Any value other than vertical or horizontal counts as simplex.
    const int b = (pSource->dmDuplex == DMDUP_VERTICAL || pSource->dmDuplex == DMDUP_HORIZONTAL) ? pSource->dmDuplex
                                                                                                 : DMDUP_SIMPLEX;
    if (pOemDev->nDuplex != 3) {  // a booklet stays a booklet
      // The record keeps 1 for simplex and 2 for duplex; without BindingEdge only a duplex request
      // maps to an automatic binding.
      pOemDev->nDuplex = static_cast<uint8_t>(b == DMDUP_SIMPLEX ? 1 : 2);
      if (pModel && pModel->BindingEdge)
        Odm_MapDuplexToBindingEdge(pOemDev, b);
      else if (b != DMDUP_SIMPLEX)
        Odm_MapDuplexToAutoBinding(pOemDev, pSource);
    }
  }

  // These remaps run on every merge, even when no flagged field was taken.
  Odm_RemapBindingEdge(pOemDev);
  Odm_RemapPageLayout(pOemDev);
  Odm_RemapBookletOrder(pOemDev);
  Odm_RemapLayoutMode(pOemDev);
  return Dmd_UpdateCmnDModeArea(pDevMode, pOemDev, pLocal, reserved, pszPrinterName);
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

int Prc_ResetDocDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, LPCWSTR pszPrinterName) {
  return Dmd_ResetDocDMode(pDevMode, pOemDev, reserved, pszPrinterName);
}

// The other arguments are ignored; the result is 1 exactly when Dom_ResetDevDMode succeeds.
int Prc_ResetDevDMode(DevDMode *pDevDMode, LONG_PTR, LPCWSTR) { return Dom_ResetDevDMode(pDevDMode) ? 1 : 0; }

void Prc_ResetDevOption(DevOption *pDevOption) {
  // A null pointer is ignored.
  if (pDevOption) memcpy(pDevOption, &g_DefaultDevOption, sizeof(*pDevOption));
}

int Prc_UpdateCmnDModeArea(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode, LONG_PTR reserved,
                           LPCWSTR pszPrinterName) {
  return Dmd_UpdateCmnDModeArea(pDevMode, pOemDev, pDevDMode, reserved, pszPrinterName);
}

int Prc_MergeDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, const DEVMODEW *pSource,
                   LPCWSTR pszPrinterName, const DevOption *pDevOption) {
  return Dmd_MergeDMode(pDevMode, pOemDev, reserved, pSource, pszPrinterName, pDevOption);
}

// Does nothing and leaves all its arguments untouched.
void Prc_NormalizeDMode(DEVMODEW *, OEMDEV *, LONG_PTR, LPCWSTR) {}
