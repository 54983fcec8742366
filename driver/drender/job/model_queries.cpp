// Device-model queries of the rendering library.
// Which finishing the driver performs itself, which pages may be captured, and the like.
#include "job/model_queries.h"

#include <cstring>
#include <iterator>

#include "device_options.h"
#include "page_rules.h"
#include "text_fields.h"
#include "user_key.h"

namespace {

BOOL IsCustomId(int32_t nId) { return nId >= PAPER_ID_CUSTOM_FIRST && nId <= PAPER_ID_CUSTOM_LAST; }
BOOL IsFormId(int32_t nId) { return (nId & PAPER_ID_FORM_BIT) != 0; }
BOOL IsSameAsDocumentId(int32_t nOutId) {
  return nOutId == OUT_PAPER_SAME_AS_DOC_1 || nOutId == OUT_PAPER_SAME_AS_DOC_2 || nOutId == OUT_PAPER_COUNTERPART;
}

int Flag(int32_t nValue) { return nValue ? 1 : 0; }

// The job's record and the library's model of a device record; FALSE when
// either is missing.
BOOL JobAndModel(const PDEV *pDevice, const OEMDEV **ppRecord, const DeviceModel **ppModel) {
  *ppRecord = Dev_GetJobRecord(pDevice);
  *ppModel = g_Drender.pModel;
  return *ppRecord && *ppModel;
}

// A special layout applies: a booklet the printer imposes, the combination
// layout or adhesive binding.
BOOL HasSpecialLayout(const DeviceModel *pModel, const OEMDEV *pRecord) {
  return (pRecord->nDuplex == 3 && !(pModel && pModel->BookletPrint)) || pRecord->bLayout || pRecord->bMusenToji;
}

void ClearOutputs(char *pszName, int32_t *pnId, PaperGeometry *pGeometry, char *pszText) {
  if (pszName) memset(pszName, 0, DEV_PAPER_NAME_SIZE);
  if (pnId) *pnId = 0;
  if (pGeometry) memset(pGeometry, 0, sizeof(*pGeometry));
  if (pszText) memset(pszText, 0, DEV_PAPER_TEXT_SIZE);
}

// The row's margins, pixel areas, extents and their presence flags.
void CopyRowTables(const PaperSizeRow &row, PaperGeometry *pGeometry) {
  memcpy(pGeometry->Margins, row.Margins, sizeof(pGeometry->Margins));
  memcpy(pGeometry->Areas, row.Areas, sizeof(pGeometry->Areas));
  memcpy(pGeometry->Extents, row.Extents, sizeof(pGeometry->Extents));
  pGeometry->bMargins = row.bMargins;
  pGeometry->bAreas = row.bAreas;
  pGeometry->bExtents = row.bExtents;
}

// Texts of the rows are copied with their terminators inside the outputs.
void CopyName(char *pszName, const char *pszRowText, size_t cbRowText) {
  if (pszName) Str_CopyFixed(pszName, DEV_PAPER_NAME_SIZE, pszRowText, cbRowText);
}
void CopyText(char *pszText, const char *pszRowText, size_t cbRowText) {
  if (pszText) Str_CopyFixed(pszText, DEV_PAPER_TEXT_SIZE, pszRowText, cbRowText);
}

// Texts that agree, ignoring letter case, over their first n characters.
BOOL PrefixEqualsNoCase(const char *pszA, size_t cbA, const char *pszB, size_t n) {
  char a[64] = {}, b[64] = {};
  if (n >= sizeof(a)) return FALSE;
  Str_CopyFixed(a, n + 1, pszA, cbA);
  Str_CopyFixed(b, n + 1, pszB, strlen(pszB));
  return Xdt_NameEquals(a, b);
}

// The key of the value that the block selects for the option "OpMachine";
// FALSE when the table, the option or its value is missing.
BOOL SelectedMachineKey(const DevOption *pDevOption, char (&szKey)[OPTION_KEY_SIZE]) {
  const DeviceOptionRow *pTable = g_Drender.pDeviceOptions;
  if (!pDevOption || !pTable) return FALSE;
  for (int i = 0; pTable[i].szKey[0]; ++i) {
    if (strncmp(pTable[i].szKey, "OpMachine", sizeof(pTable[i].szKey)) != 0) continue;
    // An option beyond the block's slots, or a value outside the option's
    // list, selects no machine.
    if (i >= DEVOPTION_MAX_OPTIONS || !pTable[i].pValues) return FALSE;
    const int32_t nValue = pDevOption->nOptionValue[i];
    for (int32_t j = 0; nValue >= 0 && pTable[i].pValues[j].szKey[0]; ++j)
      if (j == nValue) {
        Str_CopyFixed(szKey, sizeof(szKey), pTable[i].pValues[j].szKey, sizeof(pTable[i].pValues[j].szKey));
        return TRUE;
      }
    return FALSE;
  }
  return FALSE;
}

// The duplex limits of one Dlg_ColorSetting type.
struct DuplexLimits {
  int nType;
  const int16_t *pPapers;
  size_t cPapers;
  const int16_t *pMedia;
  size_t cMedia;
  int32_t nMinLength, nMaxLength, nMinWidth, nMaxWidth;  // 0.1 mm; 0 max: none
};

constexpr int16_t kType3Papers[] = {20, 27, 28, 31, 37, 43, 70, 73, 74, 82, 88, 91, 267, 275, 283};
constexpr int16_t kType3Media[] = {265, 268, 269, 270, 271, 277, 278, 279};
constexpr int16_t kType4Papers[] = {6, 11, 20, 27, 28, 31, 37, 43, 73, 74, 82, 91, 267, 272, 275};
constexpr int16_t kType4Media[] = {265, 268, 269, 270, 271, 273, 275, 277, 282};

constexpr DuplexLimits kDuplexLimits[] = {
    {3, kType3Papers, std::size(kType3Papers), kType3Media, std::size(kType3Media), 1480, 4572, 1397, 3112},
    {4, kType4Papers, std::size(kType4Papers), kType4Media, std::size(kType4Media), 2570, 0, 1820, 0},
};

BOOL Listed(const int16_t *pList, size_t cList, int nValue) {
  for (size_t i = 0; i < cList; ++i)
    if (pList[i] == nValue) return TRUE;
  return FALSE;
}

// The tray of a tray value query: 0x7FFF stands for the record's tray.
int ResolveTray(int nTrayId, const OEMDEV *pRecord) {
  return nTrayId == TRAY_SAME_AS_DOCUMENT ? pRecord->nDefaultSource : nTrayId;
}

// The per-tray entry of a tray: 10 for the automatic tray, -1 for none.
int TrayEntry(int nTrayId, const OEMDEV *pRecord) {
  if (nTrayId == Page_GetAutoTrayId()) return ODM_TRAY_ENTRIES;
  for (int i = 0; i < ODM_TRAY_ENTRIES; ++i)
    if (pRecord->PTInfoEach[i].nValue == nTrayId) return i;
  return -1;
}

}  // namespace

const OEMDEV *Dev_GetJobRecord(const PDEV *pDevice) {
  if (!pDevice) return nullptr;
  // The job's settings block lies at byte 8 of the record (a fixed position:
  // the record also travels whole to the printer interface).
  const auto *pSettings = reinterpret_cast<const JobSettings *>(reinterpret_cast<const BYTE *>(pDevice) + 8);
  return &pSettings->DriverDM.OemDev;
}

int Dev_GetModelFlag(int nIndex) {
  const DeviceModel *pModel = g_Drender.pModel;
  if (nIndex < DEV_FLAG_BOOKLET_PRINT || nIndex > DEV_FLAG_SEPARATE_PAGE_PRINT) return 1;
  if (!pModel) return 0;
  switch (nIndex) {
    case DEV_FLAG_BOOKLET_PRINT:
      return Flag(pModel->BookletPrint);
    case DEV_FLAG_IMAGE_SHIFT_PRINT:
      return Flag(pModel->ImageShiftPrint);
    case DEV_FLAG_FCOVER_PRINT:
      return Flag(pModel->FCoverPrint);
    case DEV_FLAG_BCOVER_PRINT:
      return Flag(pModel->BCoverPrint);
    case DEV_FLAG_OHP_PRINT:
      return Flag(pModel->OHPPrint);
    case DEV_FLAG_SEPARATE_PAGE_BY_DRIVER:
      return Flag(pModel->SeparatePageByDriver);
    case DEV_FLAG_ACCOUNT_TRACK_SETTING:
      return Flag(pModel->AccountTrackSetting);
    case DEV_FLAG_MULTI_DEPARTMENT_MNG:
      return Flag(pModel->MultiDepartmentMng);
    default:
      return Flag(pModel->SeparatePagePrint);
  }
}

int Dev_IsBookletOn(const PDEV *pDevice) {
  const OEMDEV *pRecord;
  const DeviceModel *pModel;
  if (!JobAndModel(pDevice, &pRecord, &pModel)) return 0;
  return pRecord->nDuplex == 3 && pModel->BookletPrint;
}

int Dev_IsImposed(const PDEV *pDevice) {
  const OEMDEV *pRecord = Dev_GetJobRecord(pDevice);
  if (!pRecord) return 0;
  return Page_GetNupIndex(pRecord) != 0 || Dev_IsBookletOn(pDevice);
}

int Dev_IsOhpInterleaveOn(const PDEV *pDevice) {
  const OEMDEV *pRecord;
  const DeviceModel *pModel;
  if (!JobAndModel(pDevice, &pRecord, &pModel)) return 0;
  return pRecord->bOHP && pModel->OHPPrint;
}

int Dev_IsSeparatorPageOn(const PDEV *pDevice) {
  const OEMDEV *pRecord;
  const DeviceModel *pModel;
  if (!JobAndModel(pDevice, &pRecord, &pModel)) return 0;
  return pModel->SeparatePagePrint && pRecord->CoverPrinter.bSeparator && pModel->SeparatePageByDriver;
}

int Dev_IsFrontCoverOn(const PDEV *pDevice) {
  const OEMDEV *pRecord;
  const DeviceModel *pModel;
  if (!JobAndModel(pDevice, &pRecord, &pModel)) return 0;
  return pRecord->bFrontCover && pModel->FCoverPrint;
}

int Dev_IsBackCoverOn(const PDEV *pDevice) {
  const OEMDEV *pRecord;
  const DeviceModel *pModel;
  if (!JobAndModel(pDevice, &pRecord, &pModel)) return 0;
  return pRecord->bBackCover && pModel->BCoverPrint;
}

int Dev_PageFitsDuplex(const PDEV *, const PageSettingsSnapshot *pSnapshot) {
  const DeviceModel *pModel = g_Drender.pModel;
  if (!pModel || !pSnapshot) return 1;
  const DuplexLimits *pLimits = nullptr;
  for (const DuplexLimits &limits : kDuplexLimits)
    if (limits.nType == pModel->Dlg_ColorSetting) pLimits = &limits;
  if (!pLimits) return 1;

  // The page is judged by its output paper, or by its document paper when
  // the output follows the document.
  int nId = pSnapshot->nOutPaperSize, nWidth = pSnapshot->nOutPaperWidth, nLength = pSnapshot->nOutPaperLength;
  if (nId == OUT_PAPER_SAME_AS_DOC_1 || nId == OUT_PAPER_SAME_AS_DOC_2) {
    nId = pSnapshot->nPaperSize;
    nWidth = pSnapshot->nPaperWidth;
    nLength = pSnapshot->nPaperLength;
  }
  if (Listed(pLimits->pPapers, pLimits->cPapers, nId)) return 0;
  if (nLength < pLimits->nMinLength || (pLimits->nMaxLength && nLength > pLimits->nMaxLength)) return 0;
  if (nWidth < pLimits->nMinWidth || (pLimits->nMaxWidth && nWidth > pLimits->nMaxWidth)) return 0;
  if (Listed(pLimits->pMedia, pLimits->cMedia, pSnapshot->nMediaType)) return 0;
  return 1;
}

int Dev_ResolveAutoBindingPosition(const DeviceModel *pModel, int nPaperId, int nOrientation, const OEMDEV *pRecord) {
  if (!pRecord) return BINDING_LEFT;
  if (pRecord->bLayout) {
    if (nOrientation == DMORIENT_PORTRAIT)
      nOrientation = DMORIENT_LANDSCAPE;
    else if (nOrientation == DMORIENT_LANDSCAPE)
      nOrientation = DMORIENT_PORTRAIT;
  }
  return Page_GetAutoBindingPosition(pModel, nPaperId, nOrientation, pRecord);
}

int Dev_IsDuplexVertical(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord) {
  if (!pRecord) return 0;
  return Page_IsDuplexVertical(pModel, nOrientation, pRecord);
}

int Dev_PaperAllowsPrintPosition(int nPaperSize, int nOutPaperSize) {
  const DeviceModel *pModel = g_Drender.pModel;
  const int32_t c = Dev_GetEffectiveOutPaperSize(pModel, nPaperSize, nOutPaperSize);
  if (c == PAPER_ID_USER_DEFINED || IsCustomId(c) || IsFormId(c)) return 1;
  const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, c);
  return pRow ? Flag(pRow->Values[1]) : 1;
}

int Dev_IsSpecialOutputSize(const DeviceModel *pModel, int nPaperId) {
  if (!pModel || IsFormId(nPaperId) || IsCustomId(nPaperId)) return 0;
  if (pModel->OutPaperSizeList)
    for (const OutPaperSizeRow *pRow = pModel->OutPaperSizeList; pRow->szKey[0]; ++pRow)
      if (pRow->nValue == nPaperId) return 0;
  return Dev_FindPaperSize(pModel, nPaperId) ? 0 : 1;
}

int Dev_GetSpecialLayoutEntry(const DeviceModel *pModel, int nPaperId, BOOL bOutput, const OEMDEV *pRecord,
                              char *pszName, int32_t *pnId, PaperGeometry *pGeometry, char *pszText) {
  ClearOutputs(pszName, pnId, pGeometry, pszText);
  if (!pModel || !pRecord) return 0;
  if (nPaperId == PAPER_ID_USER_DEFINED || IsCustomId(nPaperId) || IsFormId(nPaperId)) {
    // The user-defined row, with the paper's size halved across its length.
    const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, PAPER_ID_USER_DEFINED);
    if (!pRow) return 0;
    int32_t cx, cy;
    if (nPaperId == PAPER_ID_USER_DEFINED) {
      cx = bOutput ? pRecord->sizOutUserDefPaperMM.cx : pRecord->sizInUserDefPaperMM.cx;
      cy = bOutput ? pRecord->sizOutUserDefPaperMM.cy : pRecord->sizInUserDefPaperMM.cy;
    } else {
      cx = bOutput ? pRecord->sizOutPaper.cx : pRecord->sizPaper.cx;
      cy = bOutput ? pRecord->sizOutPaper.cy : pRecord->sizPaper.cy;
    }
    CopyName(pszName, pRow->szKey, sizeof(pRow->szKey));
    if (pnId) *pnId = PAPER_ID_USER_DEFINED;
    if (pGeometry) {
      pGeometry->nWidth = cy / 2;
      pGeometry->nLength = cx;
      CopyRowTables(*pRow, pGeometry);
    }
    CopyText(pszText, pRow->szDeviceText, sizeof(pRow->szDeviceText));
    return 1;
  }
  const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, nPaperId);
  if (!pRow || !pRow->bCounterpart) return 0;
  CopyName(pszName, pRow->szCounterpartName, sizeof(pRow->szCounterpartName));
  if (pnId) *pnId = pRow->CounterpartValues[0];
  if (pGeometry) {
    pGeometry->nWidth = pRow->CounterpartValues[1];
    pGeometry->nLength = pRow->CounterpartValues[2];
    CopyRowTables(*pRow, pGeometry);
  }
  CopyText(pszText, pRow->szCounterpartText, sizeof(pRow->szCounterpartText));
  return 1;
}

int Dev_GetSpecialLayoutPaper(const DeviceModel *pModel, const OEMDEV *pRecord, char *pszName, int32_t *pnId,
                              PaperGeometry *pGeometry, char *pszText) {
  ClearOutputs(pszName, pnId, pGeometry, pszText);
  if (!pRecord || !HasSpecialLayout(pModel, pRecord)) return 0;
  const int32_t nPaper = Dev_GetEffectiveOutPaperSize(pModel, pRecord->nPaperSize, pRecord->nOutPaperSize);
  return Dev_GetSpecialLayoutEntry(pModel, nPaper, !IsSameAsDocumentId(pRecord->nOutPaperSize), pRecord, pszName,
                                   pnId, pGeometry, pszText);
}

int Dev_GetOutputPaperGeometry(const DeviceModel *pModel, const OEMDEV *pRecord, SIZE *pSize, RECT *pMargins) {
  if (pSize) *pSize = {};
  if (pMargins) *pMargins = {};
  if (!pRecord) return 0;
  SIZE size = {};
  RECT margins = {};
  const int32_t nOut = pRecord->nOutPaperSize;
  const BOOL bSpecial = HasSpecialLayout(pModel, pRecord);
  PaperGeometry special;
  if (nOut == OUT_PAPER_COUNTERPART || (IsSameAsDocumentId(nOut) && !bSpecial)) {
    size = {pRecord->sizPaper.cx, pRecord->sizPaper.cy};
    margins = {pRecord->rcMargin.left, pRecord->rcMargin.top, pRecord->rcMargin.right, pRecord->rcMargin.bottom};
  } else if (bSpecial && Dev_GetSpecialLayoutPaper(pModel, pRecord, nullptr, nullptr, &special, nullptr)) {
    size = {special.nWidth, special.nLength};
    margins = {special.Margins[0], special.Margins[1], special.Margins[2], special.Margins[3]};
  } else if (IsFormId(nOut) || IsCustomId(nOut) || nOut == PAPER_ID_USER_DEFINED) {
    if (!pModel) return 0;
    if (nOut == PAPER_ID_USER_DEFINED)
      size = {pRecord->sizOutUserDefPaperMM.cx, pRecord->sizOutUserDefPaperMM.cy};
    else
      size = {pRecord->sizOutPaper.cx, pRecord->sizOutPaper.cy};
    const int32_t *m = pModel->UserPaperRowMargins;
    margins = {m[0], m[1], m[2], m[3]};
  } else {
    const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, nOut);
    if (!pRow) return 0;
    size = {pRow->nWidth, pRow->nLength};
    margins = {pRow->Margins[0], pRow->Margins[1], pRow->Margins[2], pRow->Margins[3]};
  }
  if (pSize) *pSize = size;
  if (pMargins) *pMargins = margins;
  return 1;
}

int Dev_GetOutputPaperEntry(const DeviceModel *pModel, const OEMDEV *pRecord, char *pszName, int32_t *pnId,
                            PaperGeometry *pGeometry, char *pszText) {
  ClearOutputs(pszName, pnId, pGeometry, pszText);
  if (!pRecord) return 0;
  if (HasSpecialLayout(pModel, pRecord) && Dev_GetSpecialLayoutPaper(pModel, pRecord, pszName, pnId, pGeometry, pszText))
    return 1;
  int32_t nId = IsSameAsDocumentId(pRecord->nOutPaperSize) ? pRecord->nPaperSize : pRecord->nOutPaperSize;
  if (IsFormId(nId) || IsCustomId(nId)) nId = PAPER_ID_USER_DEFINED;
  const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, nId);
  if (!pRow) return 0;
  CopyName(pszName, pRow->szKey, sizeof(pRow->szKey));
  if (pnId) *pnId = nId;
  if (pGeometry) {
    SIZE size;
    RECT margins;
    Dev_GetOutputPaperGeometry(pModel, pRecord, &size, &margins);
    CopyRowTables(*pRow, pGeometry);
    pGeometry->nWidth = size.cx;
    pGeometry->nLength = size.cy;
    pGeometry->Margins[0] = margins.left;
    pGeometry->Margins[1] = margins.top;
    pGeometry->Margins[2] = margins.right;
    pGeometry->Margins[3] = margins.bottom;
  }
  CopyText(pszText, pRow->szDeviceText, sizeof(pRow->szDeviceText));
  return 1;
}

int Dev_IsOutputSameAsDocument(const DeviceModel *pModel, const OEMDEV *pRecord) {
  if (!pRecord) return 0;
  const int32_t nOut = pRecord->nOutPaperSize;
  if (nOut == OUT_PAPER_COUNTERPART) return 1;
  if (nOut == OUT_PAPER_SAME_AS_DOC_1 || nOut == OUT_PAPER_SAME_AS_DOC_2) return !HasSpecialLayout(pModel, pRecord);
  return 0;
}

int Dev_GetSnapshotPaperEntry(const DeviceModel *pModel, const PDEV *pDevice, const PageSettingsSnapshot *pSnapshot,
                              char *pszName, int32_t *pnId, PaperGeometry *pGeometry) {
  ClearOutputs(pszName, pnId, pGeometry, nullptr);
  const OEMDEV *pRecord = Dev_GetJobRecord(pDevice);
  if (!pRecord || !pSnapshot) return 0;
  auto *pCopy = static_cast<OEMDEV *>(GlobalAlloc(GPTR, sizeof(OEMDEV)));
  if (!pCopy) return 0;
  memcpy(pCopy, pRecord, sizeof(OEMDEV));
  Imp_ApplyPageSettings(pCopy, pSnapshot);
  int nResult = Dev_GetOutputPaperEntry(pModel, pCopy, pszName, pnId, pGeometry, nullptr);
  GlobalFree(pCopy);
  return nResult;
}

int Dev_GetTrayPaperWeight(const DeviceModel *, int nTrayId, const OEMDEV *pRecord) {
  if (!pRecord) return 0;
  int i = TrayEntry(ResolveTray(nTrayId, pRecord), pRecord);
  if (i == ODM_TRAY_ENTRIES) return pRecord->PTInfoAuto.nPaperWeight;
  return i < 0 ? 0 : pRecord->PTInfoEach[i].nPaperWeight;
}

int Dev_GetTrayPaperColor(const DeviceModel *, int nTrayId, const OEMDEV *pRecord) {
  if (!pRecord) return 0;
  int i = TrayEntry(ResolveTray(nTrayId, pRecord), pRecord);
  if (i == ODM_TRAY_ENTRIES) return pRecord->PTInfoAuto.nPaperColor;
  return i < 0 ? 0 : pRecord->PTInfoEach[i].nPaperColor;
}

int Dev_GetTrayPrePunched(const DeviceModel *, int nTrayId, const OEMDEV *pRecord) {
  if (!pRecord) return 0;
  int i = TrayEntry(ResolveTray(nTrayId, pRecord), pRecord);
  if (i == ODM_TRAY_ENTRIES) return pRecord->PTInfoAuto.nPaperPrePunched;
  return i < 0 ? 0 : pRecord->PTInfoEach[i].nPaperPrePunched;
}

int Dev_FindTrayMediaRow(const DeviceModel *pModel, const OEMDEV *pRecord, int *pnIndex) {
  if (pnIndex) *pnIndex = 0;
  if (!pModel || !pRecord || !pModel->MediaTypeList) return 0;
  const int nMedia = pModel->MediaTypeDetail ? Page_GetTrayMediaType(pModel, pRecord->nDefaultSource, pRecord)
                                             : pRecord->nMediaType;
  const int nDefault = pModel->MediaTypeDetail ? g_OemDevTemplate.PTInfoAuto.nPaperType2 : g_OemDevTemplate.nMediaType;
  const OptionTextRow *pRow = Dev_FindRowOrDefault(pModel->MediaTypeList, nMedia, nDefault);
  if (!pRow) return 0;
  if (pnIndex) *pnIndex = static_cast<int>(pRow - pModel->MediaTypeList);
  return 1;
}

BOOL Reg_GetPrinterName(HANDLE hPrinter, LPWSTR pszName) {
  return Ui_GetPrinterName(hPrinter, pszName, DEV_PRINTER_NAME_CCH);
}

void Dev_ApplyMachinePrintableWidth(const DevOption *pDevOption, void *) {
  DeviceModel *pModel = g_Drender.pModel;
  char szMachine[OPTION_KEY_SIZE];
  if (!pModel || !pModel->MachineInfoList || !SelectedMachineKey(pDevOption, szMachine)) return;
  const size_t cchMachine = strlen(szMachine);
  for (int32_t r = 0; r < pModel->MachineInfoCount; ++r) {
    const MachineInfoRow &row = pModel->MachineInfoList[r];
    const size_t cchName = strnlen(row.szName, sizeof(row.szName));
    // The closing row has no name; an empty name matches nothing.
    if (cchName == 0) continue;
    if (!PrefixEqualsNoCase(row.szName, cchName, szMachine, cchName < cchMachine ? cchName : cchMachine)) continue;
    for (int32_t e = 0; row.pEntries && e < row.nEntries && row.pEntries[e].szKey[0]; ++e) {
      const MachineInfoEntry &entry = row.pEntries[e];
      if (!PrefixEqualsNoCase(entry.szKey, sizeof(entry.szKey), "PrintableWidth", 14)) continue;
      char szValue[sizeof(entry.szValue) + 1];
      Str_CopyFixed(szValue, sizeof(szValue), entry.szValue, sizeof(entry.szValue));
      pModel->PrintableWidth = Xdt_ParseInt(szValue);
      return;
    }
    return;
  }
}
