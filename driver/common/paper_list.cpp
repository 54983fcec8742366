#include "paper_list.h"

#include <cstring>

#include "device_options.h"
#include "text_fields.h"
#include "ui_queries.h"

int Odm_CountModelPapers(const DeviceModel *pModel) {
  int n = 0;
  if (pModel && pModel->PaperSizeList)
    while (pModel->PaperSizeList[n].szKey[0] && pModel->PaperSizeList[n].nValue != 0) ++n;
  return n;
}

BYTE *Odm_EnumPrinterForms(HANDLE hPrinter, DWORD *pcForms) {
  *pcForms = 0;
  DWORD cbNeeded = 0, cReturned = 0;
  if (EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &cReturned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      cbNeeded == 0)
    return nullptr;
  auto *pBlock = static_cast<BYTE *>(LocalAlloc(LPTR, cbNeeded));
  if (!pBlock) return nullptr;
  if (!EnumFormsW(hPrinter, 1, pBlock, cbNeeded, &cbNeeded, &cReturned) || cReturned == 0 ||
      size_t(cReturned) * sizeof(FORM_INFO_1W) > cbNeeded) {
    LocalFree(pBlock);
    return nullptr;
  }
  *pcForms = cReturned;
  return pBlock;
}

namespace {

BOOL IsCustomId(int32_t nId) { return nId >= PAPER_ID_CUSTOM_FIRST && nId <= PAPER_ID_CUSTOM_LAST; }

const FORM_INFO_1W *FormAt(const OdmPaperList *pList, DWORD nPosition) {
  return reinterpret_cast<const FORM_INFO_1W *>(pList->pFormBlock) + nPosition;
}

// The custom entry with an id, or null.
const CustomPaperEntry *FindCustom(const OdmPaperList *pList, int32_t nId) {
  if (!pList->bCustom) return nullptr;
  for (int i = 0; i < pList->nCustom; ++i)
    if (pList->Custom.Entries[i].nPaperId == nId) return &pList->Custom.Entries[i];
  return nullptr;
}

// The accepted form with an id, or null.
const FORM_INFO_1W *FindForm(const OdmPaperList *pList, int32_t nId) {
  if (!pList->bForms) return nullptr;
  for (int k = 0; k < pList->nAccepted; ++k)
    if (int32_t(PAPER_ID_FORM_BIT + pList->pAccepted[k] + 1) == nId) return FormAt(pList, pList->pAccepted[k]);
  return nullptr;
}

void CopyName(LPWSTR pszDest, DWORD cchDest, const void *pSource, size_t cchSource) {
  // Names in packed records are copied unit by unit, never pointed at.
  size_t cch = 0;
  const BYTE *p = static_cast<const BYTE *>(pSource);
  while (cch + 1 < cchDest && cch < cchSource) {
    WCHAR ch;
    memcpy(&ch, p + cch * sizeof(WCHAR), sizeof(ch));
    if (!ch) break;
    pszDest[cch++] = ch;
  }
  pszDest[cch] = 0;
}

// The DeviceOption row of "OpMachine" and the key of its current value.
BOOL CurrentMachineKey(const DevDMode *pDevDMode, char (&szKey)[OPTION_KEY_SIZE]) {
  const DeviceOptionRow *pTable = g_pDeviceOptionTable;
  if (!pDevDMode || !pTable) return FALSE;
  for (DWORD i = 0; pTable[i].szKey[0]; ++i) {
    if (!Xdt_NameEquals(pTable[i].szKey, "OpMachine")) continue;
    // An option past the block's 64 slots, or a value index outside the
    // option's list, names no machine.
    if (i >= DEVOPTION_MAX_OPTIONS || !pTable[i].pValues) return FALSE;
    int32_t nValue = pDevDMode->Option.nOptionValue[i];
    if (nValue < 0) return FALSE;
    for (int32_t j = 0; pTable[i].pValues[j].szKey[0]; ++j)
      if (j == nValue) {
        Str_CopyAnsi(szKey, sizeof(szKey), pTable[i].pValues[j].szKey);
        return TRUE;
      }
    return FALSE;
  }
  return FALSE;
}

// Names that agree, ignoring case, over the length of the shorter one.
BOOL MachineNameMatches(const char *pszName, const char *pszKey) {
  size_t cchName = strnlen(pszName, 16), cchKey = strlen(pszKey);
  size_t cch = cchName < cchKey ? cchName : cchKey;
  char a[OPTION_KEY_SIZE] = {}, b[OPTION_KEY_SIZE] = {};
  memcpy(a, pszName, cch);
  memcpy(b, pszKey, cch);
  return Xdt_NameEquals(a, b);
}

// Calls pfnEntry for the entries of every machine row that matches the
// current machine, until it returns TRUE at the end of a row.
template <typename Fn>
void ForMachineRows(const DevDMode *pDevDMode, Fn fnRow) {
  const DeviceModel *pModel = g_pDeviceModel;
  char szKey[OPTION_KEY_SIZE];
  if (!pModel || !pModel->MachineInfoList || !CurrentMachineKey(pDevDMode, szKey)) return;
  for (int32_t r = 0; r < pModel->MachineInfoCount; ++r) {
    const MachineInfoRow &row = pModel->MachineInfoList[r];
    if (!MachineNameMatches(row.szName, szKey) || !row.pEntries) continue;
    if (fnRow(row)) return;
  }
}

BOOL EntryKeyIs(const MachineInfoEntry &entry, const char *pszKey) {
  char szKey[sizeof(entry.szKey) + 1] = {};
  memcpy(szKey, entry.szKey, sizeof(entry.szKey));
  return Xdt_NameEquals(szKey, pszKey);
}

int32_t EntryValue(const MachineInfoEntry &entry) {
  char szValue[sizeof(entry.szValue) + 1] = {};
  memcpy(szValue, entry.szValue, sizeof(entry.szValue));
  return Xdt_ParseInt(szValue);
}

int32_t UnitOf(int32_t nUnit) { return (nUnit == 2 || nUnit == 3 || nUnit == 4) ? nUnit : 1; }

}  // namespace

void Odm_OpenPaperList(const OEMDEV *pRecord, const DevDMode *pDevDMode, OdmPaperList *pList) {
  memset(pList, 0, sizeof(*pList));
  pList->pModel = g_pDeviceModel;
  pList->pRecord = pRecord;
  pList->nModel = Odm_CountModelPapers(pList->pModel);
  HANDLE hPrinter = pRecord ? pRecord->hPrinter : nullptr;
  if (!hPrinter) return;
  pList->bCustom = TRUE;
  if (Page_ReadCustomPaperData(hPrinter, &pList->Custom)) pList->nCustom = Page_GetCustomPaperCount(&pList->Custom);
  if (!pDevDMode || pDevDMode->Option.bUseServerForm == 0) return;

  pList->pFormBlock = Odm_EnumPrinterForms(hPrinter, &pList->cForms);
  if (!pList->pFormBlock) return;
  pList->pAccepted = static_cast<DWORD *>(LocalAlloc(LPTR, pList->cForms * sizeof(DWORD)));
  if (!pList->pAccepted) {
    LocalFree(pList->pFormBlock);
    pList->pFormBlock = nullptr;
    pList->cForms = 0;
    return;
  }
  const CustomPaperData *pCustom = pList->nCustom ? &pList->Custom : nullptr;
  for (DWORD j = 0; j < pList->cForms; ++j)
    if (Page_ValidateCustomPaper(pCustom, FormAt(pList, j), nullptr)) pList->pAccepted[pList->nAccepted++] = j;
  pList->bForms = TRUE;
}

void Odm_ClosePaperList(OdmPaperList *pList) {
  if (!pList) return;
  if (pList->pAccepted) LocalFree(pList->pAccepted);
  if (pList->pFormBlock) LocalFree(pList->pFormBlock);
  pList->pAccepted = nullptr;
  pList->pFormBlock = nullptr;
  pList->bForms = FALSE;
  pList->nAccepted = 0;
  pList->cForms = 0;
}

int Odm_PaperListCount(const OdmPaperList *pList) {
  return pList->nModel + (pList->bCustom ? pList->nCustom : 0) + (pList->bForms ? pList->nAccepted : 0);
}

int32_t Odm_PaperListId(const OdmPaperList *pList, int nIndex) {
  if (nIndex >= 0 && nIndex < pList->nModel) return pList->pModel->PaperSizeList[nIndex].nValue;
  int i = nIndex - pList->nModel;
  if (nIndex >= 0 && pList->bCustom && i < pList->nCustom) return pList->Custom.Entries[i].nPaperId;
  i -= pList->nCustom;
  if (nIndex >= 0 && pList->bForms && i < pList->nAccepted) return int32_t(PAPER_ID_FORM_BIT + pList->pAccepted[i] + 1);
  return pList->pRecord ? pList->pRecord->nPaperSize : 0;
}

int Odm_PaperListFind(const OdmPaperList *pList, int32_t nPaperId) {
  for (int i = 0; i < pList->nModel; ++i)
    if (pList->pModel->PaperSizeList[i].nValue == nPaperId) return i;
  if (IsCustomId(nPaperId) && pList->bCustom)
    for (int i = 0; i < pList->nCustom; ++i)
      if (pList->Custom.Entries[i].nPaperId == nPaperId) return pList->nModel + i;
  if (pList->bForms)
    for (int k = 0; k < pList->nAccepted; ++k)
      if (int32_t(PAPER_ID_FORM_BIT + pList->pAccepted[k] + 1) == nPaperId) return pList->nModel + pList->nCustom + k;
  return -1;
}

BOOL Odm_PaperListName(const OdmPaperList *pList, int nIndex, LPWSTR pszName, DWORD cchName) {
  if (!pszName || cchName == 0 || nIndex < 0 || nIndex >= Odm_PaperListCount(pList)) return FALSE;
  int32_t nId = Odm_PaperListId(pList, nIndex);
  if (IsCustomId(nId)) {
    const CustomPaperEntry *pEntry = FindCustom(pList, nId);
    if (!pEntry) return FALSE;
    CopyName(pszName, cchName, reinterpret_cast<const BYTE *>(pEntry) + offsetof(CustomPaperEntry, szName),
             CUSTOM_PAPER_NAME_CCH);
    return TRUE;
  }
  if (nId & PAPER_ID_FORM_BIT) {
    const FORM_INFO_1W *pForm = FindForm(pList, nId);
    if (!pForm) return FALSE;
    Str_CopyWide(pszName, cchName, pForm->pName);
    return TRUE;
  }
  if (nIndex >= pList->nModel) return FALSE;
  const PaperSizeRow &row = pList->pModel->PaperSizeList[nIndex];
  CopyName(pszName, cchName, row.szText, sizeof(row.szText) / sizeof(WCHAR));
  return TRUE;
}

BOOL Odm_PaperListSize(const OdmPaperList *pList, int nIndex, int32_t *pnWidth, int32_t *pnLength) {
  if (!pnWidth || !pnLength || nIndex < 0 || nIndex >= Odm_PaperListCount(pList)) return FALSE;
  int32_t nId = Odm_PaperListId(pList, nIndex);
  if (IsCustomId(nId)) {
    const CustomPaperEntry *pEntry = FindCustom(pList, nId);
    if (!pEntry) return FALSE;
    *pnWidth = pEntry->nWidth / 100;
    *pnLength = pEntry->nLength / 100;
    return TRUE;
  }
  if (nId == PAPER_ID_USER_DEFINED) {
    *pnWidth = pList->pRecord->sizInUserDefPaperMM.cx;
    *pnLength = pList->pRecord->sizInUserDefPaperMM.cy;
    return TRUE;
  }
  if (nId & PAPER_ID_FORM_BIT) {
    const FORM_INFO_1W *pForm = FindForm(pList, nId);
    if (!pForm) return FALSE;
    *pnWidth = pForm->Size.cx / 100;
    *pnLength = pForm->Size.cy / 100;
    return TRUE;
  }
  if (nIndex >= pList->nModel) return FALSE;
  *pnWidth = pList->pModel->PaperSizeList[nIndex].nWidth;
  *pnLength = pList->pModel->PaperSizeList[nIndex].nLength;
  return TRUE;
}

int Odm_GetPaperCount(const OEMDEV *pRecord, const DevDMode *pDevDMode) {
  OdmPaperList list;
  Odm_OpenPaperList(pRecord, pDevDMode, &list);
  int n = Odm_PaperListCount(&list);
  Odm_ClosePaperList(&list);
  return n;
}

int32_t Odm_GetPaperId(const OEMDEV *pRecord, const DevDMode *pDevDMode, int nIndex) {
  OdmPaperList list;
  Odm_OpenPaperList(pRecord, pDevDMode, &list);
  int32_t nId = Odm_PaperListId(&list, nIndex);
  Odm_ClosePaperList(&list);
  return nId;
}

int Odm_FindPaperIndex(const OEMDEV *pRecord, const DevDMode *pDevDMode, int32_t nPaperId) {
  OdmPaperList list;
  Odm_OpenPaperList(pRecord, pDevDMode, &list);
  int nIndex = Odm_PaperListFind(&list, nPaperId);
  Odm_ClosePaperList(&list);
  return nIndex;
}

BOOL Odm_GetPaperName(const OEMDEV *pRecord, const DevDMode *pDevDMode, int nIndex, LPWSTR pszName, DWORD cchName) {
  OdmPaperList list;
  Odm_OpenPaperList(pRecord, pDevDMode, &list);
  BOOL bOk = Odm_PaperListName(&list, nIndex, pszName, cchName);
  Odm_ClosePaperList(&list);
  return bOk;
}

BOOL Odm_GetPaperSize(const OEMDEV *pRecord, const DevDMode *pDevDMode, int nIndex, int32_t *pnWidth,
                      int32_t *pnLength) {
  OdmPaperList list;
  Odm_OpenPaperList(pRecord, pDevDMode, &list);
  BOOL bOk = Odm_PaperListSize(&list, nIndex, pnWidth, pnLength);
  Odm_ClosePaperList(&list);
  return bOk;
}

DWORD Odm_GetPaperCapability(WORD wCapability, const OEMDEV *pRecord, const DevDMode *pDevDMode, void *pOutput) {
  OdmPaperList list;
  Odm_OpenPaperList(pRecord, pDevDMode, &list);
  const int n = Odm_PaperListCount(&list);
  BYTE *pOut = static_cast<BYTE *>(pOutput);
  for (int i = 0; pOut && i < n; ++i) {
    switch (wCapability) {
      case 2: {  // DC_PAPERS
        int16_t nId = static_cast<int16_t>(Odm_PaperListId(&list, i));
        memcpy(pOut + i * sizeof(int16_t), &nId, sizeof(nId));
        break;
      }
      case 3: {  // DC_PAPERSIZE
        int32_t size[2] = {0, 0};
        if (Odm_PaperListSize(&list, i, &size[0], &size[1])) memcpy(pOut + i * sizeof(size), size, sizeof(size));
        break;
      }
      case 16:    // DC_PAPERNAMES
      case 29: {  // DC_MEDIAREADY
        WCHAR szName[ODM_PAPER_NAME_CCH] = {};
        Odm_PaperListName(&list, i, szName, ODM_PAPER_NAME_CCH);
        memcpy(pOut + i * sizeof(szName), szName, sizeof(szName));
        break;
      }
      default:
        break;
    }
  }
  Odm_ClosePaperList(&list);
  return static_cast<DWORD>(n);
}

DWORD Odm_GetMediaCapability(WORD wCapability, const OEMDEV *pRecord, const DevDMode *pDevDMode, void *pOutput) {
  if (wCapability == 29) return Odm_GetPaperCapability(29, pRecord, pDevDMode, pOutput);
  const DeviceModel *pModel = g_pDeviceModel;
  const OptionTextRow *pRows = pModel ? pModel->MediaTypeList : nullptr;
  DWORD n = 0;
  while (pRows && pRows[n].szKey[0] && pRows[n].nValue != 0) ++n;
  BYTE *pOut = static_cast<BYTE *>(pOutput);
  for (DWORD i = 0; pOut && i < n; ++i) {
    if (wCapability == 34) {  // DC_MEDIATYPENAMES
      WCHAR szName[ODM_PAPER_NAME_CCH] = {};
      CopyName(szName, ODM_PAPER_NAME_CCH, pRows[i].szText, sizeof(pRows[i].szText) / sizeof(WCHAR));
      memcpy(pOut + i * sizeof(szName), szName, sizeof(szName));
    } else if (wCapability == 35) {  // DC_MEDIATYPES
      int32_t nValue = pRows[i].nValue;
      memcpy(pOut + i * sizeof(nValue), &nValue, sizeof(nValue));
    }
  }
  return n;
}

DWORD Odm_EnumResolutions(int32_t *pPairs) {
  const DeviceModel *pModel = g_pDeviceModel;
  const ResolutionRow *pRows = pModel ? pModel->ResolutionList : nullptr;
  DWORD nKept = 0;
  for (DWORD i = 0; pRows && pRows[i].szKey[0]; ++i) {
    BOOL bSeen = FALSE;
    for (DWORD j = 0; j < i && !bSeen; ++j)
      bSeen = pRows[j].ResoH == pRows[i].ResoH && pRows[j].ResoV == pRows[i].ResoV;
    if (bSeen) continue;
    if (pPairs) {
      pPairs[nKept * 2] = pRows[i].ResoH;
      pPairs[nKept * 2 + 1] = pRows[i].ResoV;
    }
    ++nKept;
  }
  return nKept;
}

BOOL Odm_GetPrintRate(const DevDMode *pDevDMode, int32_t *pnRate, int32_t *pnUnit) {
  const DeviceModel *pModel = g_pDeviceModel;
  int32_t nRate = pModel ? pModel->PrintRate : 0;
  int32_t nUnit = UnitOf(pModel ? pModel->PrintRateUnit : 1);
  ForMachineRows(pDevDMode, [&](const MachineInfoRow &row) {
    BOOL bFound = FALSE;
    for (int32_t e = 0; e < row.nEntries && row.pEntries[e].szKey[0]; ++e) {
      const MachineInfoEntry &entry = row.pEntries[e];
      if (EntryKeyIs(entry, "PrintRate")) {
        nRate = EntryValue(entry);
        bFound = TRUE;
      } else if (EntryKeyIs(entry, "PrintRateUnit")) {
        char szValue[sizeof(entry.szValue) + 1] = {};
        memcpy(szValue, entry.szValue, sizeof(entry.szValue));
        if (Xdt_NameEquals(szValue, "CPS"))
          nUnit = 2, bFound = TRUE;
        else if (Xdt_NameEquals(szValue, "LPM"))
          nUnit = 3, bFound = TRUE;
        else if (Xdt_NameEquals(szValue, "IPM"))
          nUnit = 4, bFound = TRUE;
        else if (Xdt_NameEquals(szValue, "PPM"))
          nUnit = 1, bFound = TRUE;
      }
    }
    return bFound;
  });
  if (pnRate) *pnRate = nRate;
  if (pnUnit) *pnUnit = nUnit;
  return TRUE;
}

BOOL Odm_GetPrintRatePpm(const DevDMode *pDevDMode, int32_t *pnRate) {
  const DeviceModel *pModel = g_pDeviceModel;
  int32_t nRate = pModel ? pModel->PrintRatePPM : 0;
  ForMachineRows(pDevDMode, [&](const MachineInfoRow &row) {
    for (int32_t e = 0; e < row.nEntries && row.pEntries[e].szKey[0]; ++e)
      if (EntryKeyIs(row.pEntries[e], "PrintRatePPM")) {
        nRate = EntryValue(row.pEntries[e]);
        return TRUE;
      }
    return FALSE;
  });
  if (pnRate) *pnRate = nRate;
  return TRUE;
}
