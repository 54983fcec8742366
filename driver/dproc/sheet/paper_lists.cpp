// The sheet's paper-size lists and their place in the feature table.
#include "sheet/paper_lists.h"

#include <cstring>

#include "constraints/feature_table.h"
#include "dproc.h"
#include "paper_list.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"

namespace {

constexpr int16_t kCustomIcon = 32515;

void CopyText(WCHAR (&dest)[48], const WCHAR *pSource, size_t cchSource) {
  size_t n = 0;
  while (n < cchSource && n < 47 && pSource[n]) {
    dest[n] = pSource[n];
    ++n;
  }
  dest[n] = 0;
}

void SetKey(PaperSizeOptionRow &row, const char *pszKey) {
  strncpy(row.Row.szKey, pszKey, sizeof(row.Row.szKey) - 1);
}

// A custom entry's row (sizes from 0.001 mm to 0.1 mm).
void FillCustomRow(PaperSizeOptionRow &row, const CustomPaperEntry &entry, const char *pszKey) {
  row.Row.dwSize = PAPER_SIZE_OPTION_ROW_SIZE;
  SetKey(row, pszKey);
  row.Row.nValue = row.nPaperId = entry.nPaperId;
  row.Row.nIcon = kCustomIcon;
  WCHAR szName[CUSTOM_PAPER_NAME_CCH];
  memcpy(szName, entry.szName, sizeof(szName));
  CopyText(row.Row.szText, szName, CUSTOM_PAPER_NAME_CCH);
  row.nWidth = entry.nWidth / 100;
  row.nLength = entry.nLength / 100;
  row.Margins[0] = entry.nImageLeft / 100;
  row.Margins[1] = entry.nImageTop / 100;
  row.Margins[2] = (entry.nWidth - entry.nImageRight) / 100;
  row.Margins[3] = (entry.nLength - entry.nImageBottom) / 100;
  row.nUnit = entry.nUnit;
}

void CopyLeading(PaperSizeOptionRow &row, const void *pSource) {
  memcpy(&row.Row, pSource, sizeof(OptionValueRow));
  row.Row.dwSize = PAPER_SIZE_OPTION_ROW_SIZE;
}

int CountOutPapers(const DeviceModel *pModel) {
  int n = 0;
  if (pModel && pModel->OutPaperSizeList)
    while (pModel->OutPaperSizeList[n].szKey[0]) ++n;
  return n;
}

PaperSizeOptionRow *AllocRows(size_t nRows) {
  return static_cast<PaperSizeOptionRow *>(LocalAlloc(LPTR, (nRows + 1) * sizeof(PaperSizeOptionRow)));
}

void PointFeatures(OptionValueRow *pPaper, OptionValueRow *pOut) {
  if (!g_pFeatureRows) return;
  if (g_FeatureRemembered.nPaperSize > 0 && g_FeatureRemembered.nPaperSize < g_nFeatureRows)
    g_pFeatureRows[g_FeatureRemembered.nPaperSize].pOptions = pPaper;
  if (g_FeatureRemembered.nOutPaperSize > 0 && g_FeatureRemembered.nOutPaperSize < g_nFeatureRows)
    g_pFeatureRows[g_FeatureRemembered.nOutPaperSize].pOptions = pOut;
}

void PointFeaturesAtModel() {
  const DeviceModel *pModel = g_pDeviceModel;
  PointFeatures(pModel ? reinterpret_cast<OptionValueRow *>(pModel->PaperSizeList) : nullptr,
                pModel ? reinterpret_cast<OptionValueRow *>(pModel->OutPaperSizeList) : nullptr);
}

}  // namespace

int Page_BuildPaperSizeList(LPCWSTR pszPrinterName, const CustomPaperData *pCustom, BOOL bServerForms,
                            PaperSizeOptionRow **ppList) {
  if (!ppList) return 0;
  *ppList = nullptr;
  const DeviceModel *pModel = g_pDeviceModel;
  const int nModel = Odm_CountModelPapers(pModel);
  const int nCustom = Page_GetCustomPaperCount(pCustom);
  BYTE *pForms = nullptr;
  DWORD cForms = 0;
  HANDLE hPrinter = nullptr;
  if (bServerForms && pszPrinterName && OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, nullptr)) {
    pForms = Odm_EnumPrinterForms(hPrinter, &cForms);
    ClosePrinter(hPrinter);
  }
  PaperSizeOptionRow *pList = AllocRows(size_t(nModel) + size_t(nCustom) + cForms);
  if (!pList) {
    if (pForms) LocalFree(pForms);
    return 0;
  }
  int n = 0;
  for (int i = 0; i < nModel; ++i, ++n) {
    const PaperSizeRow &paper = pModel->PaperSizeList[i];
    CopyLeading(pList[n], &paper);
    pList[n].nPaperId = paper.nValue;
    pList[n].nWidth = paper.nWidth;
    pList[n].nLength = paper.nLength;
    memcpy(pList[n].Margins, paper.Margins, sizeof(pList[n].Margins));
  }
  for (int i = 0; i < nCustom; ++i, ++n) FillCustomRow(pList[n], pCustom->Entries[i], "CustomPaper");
  const auto *pFormRows = reinterpret_cast<const FORM_INFO_1W *>(pForms);
  for (DWORD j = 0; j < cForms; ++j) {
    BOOL bInRange = FALSE;
    if (!Page_ValidateCustomPaper(nCustom ? pCustom : nullptr, &pFormRows[j], &bInRange)) continue;
    PaperSizeOptionRow &row = pList[n++];
    row.Row.dwSize = PAPER_SIZE_OPTION_ROW_SIZE;
    SetKey(row, "OutServerPaper");
    row.Row.nValue = row.nPaperId = int32_t(PAPER_ID_FORM_BIT + j + 1);
    row.Row.nIcon = kCustomIcon;
    if (pFormRows[j].pName) CopyText(row.Row.szText, pFormRows[j].pName, 47);
    row.nWidth = pFormRows[j].Size.cx / 100;
    row.nLength = pFormRows[j].Size.cy / 100;
    memcpy(row.Margins, pModel->UserPaperRowMargins, sizeof(row.Margins));
    row.bInCustomRange = bInRange ? 1 : 0;
  }
  if (pForms) LocalFree(pForms);
  *ppList = pList;
  return n;
}

int Page_BuildOutPaperSizeList(const CustomPaperData *pCustom, const PaperSizeOptionRow *pPaperList,
                               PaperSizeOptionRow **ppList) {
  if (!ppList) return 0;
  *ppList = nullptr;
  const DeviceModel *pModel = g_pDeviceModel;
  const int nModel = CountOutPapers(pModel);
  const int nCustom = Page_GetCustomPaperCount(pCustom);
  int nServer = 0;
  for (const PaperSizeOptionRow *p = pPaperList; p && p->Row.szKey[0]; ++p)
    if (p->bInCustomRange == 1 && strcmp(p->Row.szKey, "OutServerPaper") == 0) ++nServer;
  PaperSizeOptionRow *pList = AllocRows(size_t(nModel) + size_t(nCustom) + size_t(nServer));
  if (!pList) return 0;
  int n = 0;
  for (int i = 0; i < nModel; ++i, ++n) {
    CopyLeading(pList[n], &pModel->OutPaperSizeList[i]);
    pList[n].nPaperId = pModel->OutPaperSizeList[i].nValue;
  }
  for (int i = 0; i < nCustom; ++i, ++n) FillCustomRow(pList[n], pCustom->Entries[i], "OutCustomPaper");
  for (const PaperSizeOptionRow *p = pPaperList; p && p->Row.szKey[0]; ++p)
    if (p->bInCustomRange == 1 && strcmp(p->Row.szKey, "OutServerPaper") == 0) pList[n++] = *p;
  *ppList = pList;
  return n;
}

BOOL Page_InstallPaperSizeLists(HWND, UINT, WPARAM, LPARAM lParam) {
  auto *pPage = reinterpret_cast<PageContext *>(lParam);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea || pArea->bPaperListsInstalled) return FALSE;
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  const CustomPaperData *pCustom = nullptr;
  LPCWSTR pszPrinter = nullptr;
  if (forms.pUi) {
    pszPrinter = forms.pUi->szPrinterName;
    if (Page_ReadCustomPaperData(Ui_GetPrinterHandle(pPage), &pArea->CustomPaper)) pCustom = &pArea->CustomPaper;
  }
  const DevOption *pOption = Ui_GetDevOption(pPage);
  const BOOL bServerForms = Ui_GetSheetModeFlag(pPage) == 0 && pOption && pOption->bUseServerForm != 0;
  // The work area's pointers need not be aligned for their type: they are
  // built in locals and stored as members.
  if (!pArea->pDocPaperList) {
    PaperSizeOptionRow *pList = nullptr;
    pArea->nDocPaperCount = Page_BuildPaperSizeList(pszPrinter, pCustom, bServerForms, &pList);
    pArea->pDocPaperList = pList;
  }
  if (!pArea->pOutPaperList) {
    PaperSizeOptionRow *pList = nullptr;
    pArea->nOutPaperCount = Page_BuildOutPaperSizeList(pCustom, pArea->pDocPaperList, &pList);
    pArea->pOutPaperList = pList;
  }
  // A list that could not be built leaves its feature with the model's list.
  const DeviceModel *pModel = g_pDeviceModel;
  OptionValueRow *pModelPaper = pModel ? reinterpret_cast<OptionValueRow *>(pModel->PaperSizeList) : nullptr;
  OptionValueRow *pModelOut = pModel ? reinterpret_cast<OptionValueRow *>(pModel->OutPaperSizeList) : nullptr;
  PointFeatures(pArea->pDocPaperList ? &pArea->pDocPaperList->Row : pModelPaper,
                pArea->pOutPaperList ? &pArea->pOutPaperList->Row : pModelOut);
  pArea->bPaperListsInstalled = 1;
  return TRUE;
}

void Page_FreePaperSizeLists(HWND hPage, LPARAM) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(Page_GetStoredContext(hPage));
  PointFeaturesAtModel();
  if (!pArea) return;
  if (pArea->pDocPaperList) LocalFree(pArea->pDocPaperList);
  if (pArea->pOutPaperList) LocalFree(pArea->pOutPaperList);
  pArea->pDocPaperList = pArea->pOutPaperList = nullptr;
  pArea->nDocPaperCount = pArea->nOutPaperCount = 0;
  pArea->bPaperListsInstalled = 0;
}
