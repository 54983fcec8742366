// The job's settings block of a device record: the printer's stored settings
// or the printer interface's defaults, the application's private record and
// its public fields, and the paper lookups the merge needs.
#include "job/job_settings.h"

#include <cstddef>
#include <cstring>

#include "devmode_fields.h"
#include "drender.h"
#include "duplex_rules.h"
#include "job/model_queries.h"
#include "module_path.h"
#include "page_rules.h"
#include "paper_metrics.h"
#include "ui_queries.h"
#include "job/spooler_lookup.h"

namespace {

typedef int (*PFN_UdcResetSelfDMode)(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

constexpr size_t kSignatureOffset = offsetof(DriverDevMode, dwSignature);
constexpr size_t kOemDevOffset = offsetof(DriverDevMode, OemDev);

BOOL IsCustomId(int32_t nId) { return nId >= PAPER_ID_CUSTOM_FIRST && nId <= PAPER_ID_CUSTOM_LAST; }
BOOL IsFormId(int32_t nId) { return (nId & PAPER_ID_FORM_BIT) != 0; }

const DeviceModel *Model() { return g_Drender.pModel; }

// The rows of the model's paper list before its closing empty row.
int PaperRowCount(const DeviceModel *pModel) {
  if (!pModel || !pModel->PaperSizeList) return 0;
  int n = 0;
  while (pModel->PaperSizeList[n].szKey[0]) ++n;
  return n;
}

// The printer's forms (EnumFormsW level 1) in a block of their own; names are
// read only where they end inside the block.
struct FormList {
  BYTE *pData = nullptr;
  DWORD cbData = 0;
  DWORD nCount = 0;

  ~FormList() {
    if (pData) GlobalFree(pData);
  }

  BOOL Read(HANDLE hPrinter) {
    DWORD cbNeeded = 0, nReturned = 0;
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &nReturned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded == 0)
      return FALSE;
    pData = static_cast<BYTE *>(GlobalAlloc(GPTR, cbNeeded));
    if (!pData) return FALSE;
    cbData = cbNeeded;
    if (!EnumFormsW(hPrinter, 1, pData, cbData, &cbNeeded, &nReturned)) return FALSE;
    // Only the entries that lie whole inside the block count.
    const DWORD nRoom = cbData / sizeof(FORM_INFO_1W);
    nCount = nReturned < nRoom ? nReturned : nRoom;
    return TRUE;
  }

  FORM_INFO_1W At(DWORD n) const {
    FORM_INFO_1W form;
    memcpy(&form, pData + size_t(n) * sizeof(FORM_INFO_1W), sizeof(form));
    return form;
  }

  // The position of the form whose paper id 0x1000 | (n + 1) is nId; -1 for none.
  int Find(int32_t nId) const {
    for (DWORD n = 0; n < nCount; ++n)
      if (int32_t(PAPER_ID_FORM_BIT | (n + 1)) == nId) return int(n);
    return -1;
  }

  // A form's name into 32 units (at most 31 characters); FALSE when it does
  // not end inside the block.
  BOOL CopyName(LPCWSTR pszName, LPWSTR pszOut) const {
    const uintptr_t u = reinterpret_cast<uintptr_t>(pszName), start = reinterpret_cast<uintptr_t>(pData);
    if (!pszName || u < start || u - start >= cbData) return FALSE;
    const size_t cchRoom = (cbData - (u - start)) / sizeof(WCHAR);
    WCHAR szName[PDEV_FORM_NAME_CCH] = {};
    for (size_t i = 0;; ++i) {
      if (i >= cchRoom) return FALSE;
      WCHAR ch;
      memcpy(&ch, pszName + i, sizeof(ch));
      if (!ch) break;
      if (i < PDEV_FORM_NAME_CCH - 1) szName[i] = ch;
    }
    memcpy(pszOut, szName, sizeof(szName));
    return TRUE;
  }
};

// The spooler-forms switch of the printer-wide part.
BOOL UsesServerForms(const DevDMode *pDevDMode) { return pDevDMode && pDevDMode->Option.bUseServerForm != 0; }

// The first custom paper with the id among the entries the image holds; -1
// for none.
int FindCustomPaper(const CustomPaperData &data, int32_t nId) {
  const int nCount = Page_GetCustomPaperCount(&data);
  for (int i = 0; i < nCount; ++i)
    if (data.Entries[i].nPaperId == nId) return i;
  return -1;
}

// A text of at most cchSource units (need not be terminated) into 32 units,
// cut to 31 characters.
void CopyFormName(LPWSTR pszOut, const WCHAR *pSource, size_t cchSource) {
  WCHAR szName[PDEV_FORM_NAME_CCH] = {};
  for (size_t i = 0; i < cchSource && i < PDEV_FORM_NAME_CCH - 1; ++i) {
    WCHAR ch;
    memcpy(&ch, pSource + i, sizeof(ch));
    if (!ch) break;
    szName[i] = ch;
  }
  memcpy(pszOut, szName, sizeof(szName));
}

// Loads the printer interface library beside this one for the call and lets
// it reset the whole block; its result, 0 when it cannot be had.
int ResetToDefaults(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  HMODULE hC = Mod_LoadSibling(g_Drender.hModule, u"TAVLIN_C.DLL");
  if (!hC) return 0;
  int nResult = 0;
  if (auto pfn = reinterpret_cast<PFN_UdcResetSelfDMode>(GetProcAddress(hC, "_UdcResetSelfDMode")))
    nResult = pfn(pSettings, hPrinter, pszPrinterName);
  FreeLibrary(hC);
  return nResult;
}

void SetDuplex(DEVMODEW &dm, short nDuplex, int *pnChanged) {
  if (dm.dmDuplex != nDuplex) *pnChanged = 1;
  dm.dmDuplex = nDuplex;
}

}  // namespace

BOOL Pdev_IsValidDevMode(const DEVMODEW *pDevMode, LPCWSTR) {
  if (!pDevMode) return FALSE;
  if (pDevMode->dmSpecVersion != DM_SPECVERSION || pDevMode->dmSize != sizeof(DEVMODEW) ||
      pDevMode->dmDriverExtra != DRIVERDEVMODE_EXTRA)
    return FALSE;
  // From here the DEVMODE says it holds a whole DriverDevMode.
  const BYTE *p = reinterpret_cast<const BYTE *>(pDevMode);
  DWORD dwSignature = 0;
  memcpy(&dwSignature, p + kSignatureOffset, sizeof(dwSignature));
  if (dwSignature != DRIVERDEVMODE_SIGNATURE) return FALSE;
  return Odm_IsAcceptedRecord(reinterpret_cast<const OEMDEV *>(p + kOemDevOffset));
}

BOOL Pdev_ReadPrinterSettings(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName,
                              const PrinterInfoReply *pReply) {
  if (!pSettings) return FALSE;
  // The DriverDevMode part starts zeroed: the lookup zeroes its destination
  // before anything is copied into it.
  const BOOL bDevMode =
      pReply ? pReply->Item(&pSettings->DriverDM, sizeof(DriverDevMode), PRINTER_ITEM_DEVMODE)
             : Reg_GetPrinterInfoItem(hPrinter, &pSettings->DriverDM, sizeof(DriverDevMode), PRINTER_ITEM_DEVMODE);
  if (bDevMode &&
      Pdev_IsValidDevMode(&pSettings->DriverDM.dmPublic, pszPrinterName) &&
      Odm_ReadPrivateDevMode(hPrinter, &pSettings->DevDM))
    return TRUE;

  // All or nothing: the whole block takes the printer interface's defaults.
  // Nothing of what was read survives, so a reset that cannot be had leaves
  // zeros rather than rejected bytes under a fresh signature and checksum.
  memset(pSettings, 0, sizeof(JobSettings));
  if (!ResetToDefaults(pSettings, hPrinter, pszPrinterName)) {
    memset(pSettings, 0, sizeof(JobSettings));
    return FALSE;
  }
  pSettings->DriverDM.dwSignature = DRIVERDEVMODE_SIGNATURE;
  Odm_StoreChecksum(&pSettings->DriverDM.OemDev);
  return TRUE;
}

namespace {

// The settings built in a whole record, all but the checksum; FALSE when the
// printer's settings cannot be read.
BOOL BuildInto(JobSettings *pWork, const DEVMODEW *pAppDevMode, HANDLE hPrinter, LPCWSTR pszPrinterName,
               const PrinterInfoReply *pReply) {
  // The reader zeroes the DriverDevMode part itself; only the rest of the
  // record is zeroed here.
  static_assert(offsetof(JobSettings, DriverDM) == 0);
  memset(reinterpret_cast<BYTE *>(pWork) + sizeof(DriverDevMode), 0, sizeof(JobSettings) - sizeof(DriverDevMode));
  if (!Pdev_ReadPrinterSettings(pWork, hPrinter, pszPrinterName, pReply)) return FALSE;
  if (pAppDevMode) {
    if (Pdev_IsValidDevMode(pAppDevMode, pszPrinterName)) {
      const BYTE *p = reinterpret_cast<const BYTE *>(pAppDevMode);
      memcpy(&pWork->DriverDM.OemDev, p + kOemDevOffset, sizeof(OEMDEV));
      memcpy(reinterpret_cast<BYTE *>(pWork) + kSignatureOffset, p + kSignatureOffset, 8);
    }
    Pdev_MergePublicFields(pWork, pAppDevMode, hPrinter, pszPrinterName);
  }
  return TRUE;
}

}  // namespace

BOOL Pdev_BuildJobSettings(JobSettings *pSettings, const DEVMODEW *pAppDevMode, HANDLE hPrinter,
                           LPCWSTR pszPrinterName, const PrinterInfoReply *pReply) {
  if (!pSettings) return FALSE;
  auto *pWork = static_cast<JobSettings *>(GlobalAlloc(GMEM_FIXED, sizeof(JobSettings)));
  if (!pWork) return FALSE;
  if (!BuildInto(pWork, pAppDevMode, hPrinter, pszPrinterName, pReply)) {
    GlobalFree(pWork);
    return FALSE;
  }
  memcpy(pSettings, pWork, sizeof(JobSettings));
  GlobalFree(pWork);
  Odm_StoreChecksum(&pSettings->DriverDM.OemDev);
  return TRUE;
}

BOOL Pdev_BuildJobSettingsInPlace(JobSettings *pSettings, const DEVMODEW *pAppDevMode, HANDLE hPrinter,
                                  LPCWSTR pszPrinterName, const PrinterInfoReply *pReply) {
  if (!pSettings || !BuildInto(pSettings, pAppDevMode, hPrinter, pszPrinterName, pReply)) return FALSE;
  Odm_StoreChecksum(&pSettings->DriverDM.OemDev);
  return TRUE;
}

BOOL Pdev_MergePublicFields(JobSettings *pSettings, const DEVMODEW *pAppDevMode, HANDLE hPrinter,
                            LPCWSTR pszPrinterName) {
  if (!pSettings) return FALSE;
  // Only what lies within the application's dmSize is read.
  DEVMODEW app;
  if (!Dm_CopyPublicFields(pAppDevMode, &app)) return Pdev_UpdatePublicFields(pSettings, hPrinter, pszPrinterName);
  OEMDEV &r = pSettings->DriverDM.OemDev;
  const DeviceModel *pModel = Model();
  const DWORD f = app.dmFields;

  if ((f & DM_ORIENTATION) && (app.dmOrientation == DMORIENT_PORTRAIT || app.dmOrientation == DMORIENT_LANDSCAPE))
    r.nOrientation = static_cast<uint8_t>(app.dmOrientation);

  if ((f & DM_PAPERSIZE) && (app.dmPaperSize != r.nPaperSize || app.dmPaperSize == PAPER_ID_USER_DEFINED)) {
    const int nIndex = Pdev_FindPaperIndex(hPrinter, &pSettings->DriverDM.dmPublic, &pSettings->DevDM, app.dmPaperSize);
    if (nIndex != -1) {
      r.nPaperSize = app.dmPaperSize;
      // A user-defined size the DEVMODE gives becomes the record's.
      if (app.dmPaperSize == PAPER_ID_USER_DEFINED && (f & (DM_PAPERWIDTH | DM_PAPERLENGTH)))
        Odm_SetUserDefinedPaper(pModel, &r, (f & DM_PAPERWIDTH) ? app.dmPaperWidth : r.sizInUserDefPaperMM.cx,
                                (f & DM_PAPERLENGTH) ? app.dmPaperLength : r.sizInUserDefPaperMM.cy);
      // The size is looked up through the block's own DEVMODE, so that the
      // user-defined size is the job record's and nothing is read behind an
      // application DEVMODE of another driver.
      pSettings->DriverDM.dmPublic.dmPaperSize = app.dmPaperSize;
      int16_t cx = r.sizPaper.cx, cy = r.sizPaper.cy;
      Pdev_GetPaperDimensions(hPrinter, &pSettings->DriverDM, &pSettings->DevDM, nIndex, &cx, &cy);
      r.sizPaper.cx = cx;
      r.sizPaper.cy = cy;
      const int32_t *pMargins = nullptr;
      if (pModel && nIndex < PaperRowCount(pModel))
        pMargins = pModel->PaperSizeList[nIndex].Margins;
      else if (pModel)
        pMargins = pModel->UserPaperRowMargins;
      if (pMargins) {
        r.rcMargin.left = static_cast<int16_t>(pMargins[0]);
        r.rcMargin.top = static_cast<int16_t>(pMargins[1]);
        r.rcMargin.right = static_cast<int16_t>(pMargins[2]);
        r.rcMargin.bottom = static_cast<int16_t>(pMargins[3]);
      }
    }
  }

  if ((f & DM_MEDIATYPE) && pModel && pModel->MediaTypeList) {
    for (const OptionTextRow *pRow = pModel->MediaTypeList; pRow->szKey[0]; ++pRow)
      if (DWORD(pRow->nValue) == app.dmMediaType) {
        r.nMediaType = static_cast<int16_t>(app.dmMediaType);
        break;
      }
  }

  if (f & DM_SCALE) Odm_MergeDmScale(&r, app.dmScale);

  if (f & DM_COLOR) {
    // Whether the printer takes greyscale only matters, and the spooler is
    // asked, only when a colour DEVMODE meets a record set to greyscale.
    const bool bColorOverGrey = app.dmColor == DMCOLOR_COLOR && r.nColorMode == 1;
    Odm_MergeDmColor(&r, app.dmColor,
                     bColorOverGrey && ((pModel && pModel->DmColor == 2) || Odm_IsMonoDriver(hPrinter, pszPrinterName)));
  }

  // Collation first: it decides how copies beyond the model's range are read.
  if ((f & DM_COLLATE) && (app.dmCollate == DMCOLLATE_TRUE || app.dmCollate == DMCOLLATE_FALSE))
    r.bCollate = app.dmCollate == DMCOLLATE_TRUE && !(pModel && pModel->CopiesMax == 1);

  if ((f & DM_COPIES) && pModel) {
    const int nMax = pModel->CopiesMax;
    int nCopies;
    if (r.bCollate) {
      nCopies = app.dmCopies < nMax ? app.dmCopies : nMax;
      if (nCopies < 1) nCopies = 1;
    } else {
      nCopies = uint16_t(app.dmCopies) > nMax ? 1 : (app.dmCopies > 1 ? app.dmCopies : 1);
    }
    r.nCopies = static_cast<uint16_t>(nCopies);
  }

  if ((f & DM_DEFAULTSOURCE) && pModel && pModel->InTrayList) {
    for (const InTrayRow *pRow = pModel->InTrayList; pRow->szKey[0]; ++pRow)
      if (pRow->nValue == app.dmDefaultSource) {
        r.nDefaultSource = app.dmDefaultSource;
        break;
      }
  }

  if ((f & DM_DUPLEX) && r.nDuplex != 3) {
    const BOOL bTwoSided = app.dmDuplex == DMDUP_VERTICAL || app.dmDuplex == DMDUP_HORIZONTAL;
    r.nDuplex = bTwoSided ? 2 : 1;
    if (pModel && pModel->BindingEdge == 1)
      Odm_MapDuplexToBindingEdge(&r, bTwoSided ? app.dmDuplex : DMDUP_SIMPLEX);
    else if (pModel && pModel->BindingEdge == 0 && bTwoSided)
      Pdev_MapDuplexToBinding(&r, &app);
  }

  if ((f & (DM_PRINTQUALITY | DM_YRESOLUTION)) && pModel && pModel->ResolutionList) {
    for (const ResolutionRow *pRow = pModel->ResolutionList; pRow->szKey[0]; ++pRow)
      if (pRow->ResoH == app.dmPrintQuality && pRow->ResoV == app.dmYResolution) {
        r.nResoH = app.dmPrintQuality;
        r.nResoV = app.dmYResolution;
        r.nResoHV = pRow->ResoHV;
      }
  }

  return Pdev_UpdatePublicFields(pSettings, hPrinter, pszPrinterName);
}

BOOL Pdev_UpdatePublicFields(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszDeviceName) {
  if (!pSettings) return FALSE;
  DEVMODEW &dm = pSettings->DriverDM.dmPublic;
  const OEMDEV &r = pSettings->DriverDM.OemDev;
  const DeviceModel *pModel = Model();

  if (pszDeviceName) {
    // The name up to its first comma, at most 31 characters.
    constexpr size_t kCchField = sizeof(dm.dmDeviceName) / sizeof(WCHAR);
    WCHAR szName[kCchField] = {};
    for (size_t i = 0; i < MAX_PATH && pszDeviceName[i] && pszDeviceName[i] != u','; ++i)
      if (i < kCchField - 1) szName[i] = pszDeviceName[i];
    memcpy(dm.dmDeviceName, szName, sizeof(szName));
  }

  const int nIndex = Pdev_FindPaperIndex(hPrinter, &dm, &pSettings->DevDM, r.nPaperSize);
  dm.dmOrientation = r.nOrientation;
  dm.dmPaperSize = r.nPaperSize;
  dm.dmPaperLength = r.sizPaper.cy;
  dm.dmPaperWidth = r.sizPaper.cx;
  dm.dmScale = Odm_DmScaleOf(&r);
  dm.dmCopies = static_cast<short>(r.nCopies);
  dm.dmDefaultSource = r.nDefaultSource;
  dm.dmPrintQuality = r.nResoH;
  dm.dmColor = Odm_DmColorOf(pModel, &r);
  dm.dmCollate = r.bCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  if (dm.dmFields & DM_DUPLEX) Pdev_SetDmDuplex(pSettings, &pSettings->DriverDM.OemDev);
  dm.dmYResolution = r.nResoV;
  dm.dmTTOption = DMTT_BITMAP;
  dm.dmMediaType = static_cast<DWORD>(r.nMediaType);
  dm.dmICMMethod = DMICMMETHOD_NONE;
  dm.dmICMIntent = DMICM_CONTRAST;
  Pdev_GetFormName(hPrinter, &pSettings->DriverDM, &pSettings->DevDM, nIndex, dm.dmFormName);
  return TRUE;
}

int Pdev_SetDmDuplex(JobSettings *pSettings, const OEMDEV *pRecord) {
  if (!pSettings || !pRecord) return 0;
  const DeviceModel *pModel = Model();
  DEVMODEW &dm = pSettings->DriverDM.dmPublic;
  if (!pModel || pModel->BindingEdge == 0) return Odm_SetDmDuplexFor(pModel, &dm, pRecord);
  int nChanged = 0;
  if (pRecord->nDuplex == 3 ||
      (pRecord->nDuplex == 2 && Dev_IsDuplexVertical(pModel, pRecord->nOrientation, pRecord)))
    SetDuplex(dm, DMDUP_VERTICAL, &nChanged);
  else if (pRecord->nDuplex == 2)
    SetDuplex(dm, DMDUP_HORIZONTAL, &nChanged);
  else
    SetDuplex(dm, DMDUP_SIMPLEX, &nChanged);
  return nChanged;
}

int Pdev_MapDuplexToBinding(OEMDEV *pRecord, const DEVMODEW *pAppDevMode) {
  if (!pRecord || !pAppDevMode) return 0;
  return Odm_MapDuplexToAutoBindingFor(Model(), pRecord, pAppDevMode);
}

BOOL Pdev_ReadCustomPaperData(HANDLE hPrinter, CustomPaperData *pData) {
  return Page_ReadCustomPaperData(hPrinter, pData);
}

int Pdev_FindPaperIndex(HANDLE hPrinter, const DEVMODEW *, const DevDMode *pDevDMode, int32_t nPaperId) {
  const DeviceModel *pModel = Model();
  const int nRows = PaperRowCount(pModel);
  for (int i = 0; i < nRows; ++i)
    if (pModel->PaperSizeList[i].nValue == nPaperId) return i;

  if (IsCustomId(nPaperId)) {
    CustomPaperData data;
    if (hPrinter && Pdev_ReadCustomPaperData(hPrinter, &data)) {
      const int i = FindCustomPaper(data, nPaperId);
      if (i >= 0) return nRows + i;
    }
  }

  if (!UsesServerForms(pDevDMode) || !hPrinter) return -1;
  FormList forms;
  if (!forms.Read(hPrinter)) return -1;
  const int n = forms.Find(nPaperId);
  return n < 0 ? -1 : nRows + n;
}

void Pdev_GetPaperDimensions(HANDLE hPrinter, const DriverDevMode *pDevMode, const DevDMode *pDevDMode, int nIndex,
                             int16_t *pnWidth, int16_t *pnLength) {
  if (!pDevMode || !pnWidth || !pnLength) return;
  const int32_t nId = pDevMode->dmPublic.dmPaperSize;
  const DeviceModel *pModel = Model();

  if (IsCustomId(nId)) {
    CustomPaperData data;
    if (!hPrinter || !Pdev_ReadCustomPaperData(hPrinter, &data)) return;
    const int i = FindCustomPaper(data, nId);
    if (i < 0) return;
    *pnWidth = static_cast<int16_t>(data.Entries[i].nWidth / 100);
    *pnLength = static_cast<int16_t>(data.Entries[i].nLength / 100);
    return;
  }
  if (IsFormId(nId)) {
    FormList forms;
    if (!UsesServerForms(pDevDMode) || !hPrinter || !forms.Read(hPrinter)) return;
    const int n = forms.Find(nId);
    if (n < 0) return;
    const FORM_INFO_1W form = forms.At(DWORD(n));
    *pnWidth = static_cast<int16_t>(form.Size.cx / 100);
    *pnLength = static_cast<int16_t>(form.Size.cy / 100);
    return;
  }
  if (nId == PAPER_ID_USER_DEFINED) {
    int32_t cx = pDevMode->OemDev.sizInUserDefPaperMM.cx;
    const int32_t cy = pDevMode->OemDev.sizInUserDefPaperMM.cy;
    if (pModel && pModel->CustomPaperType == 2) {
      // The selected machine's printable width bounds the user-defined width.
      if (pDevDMode) Dev_ApplyMachinePrintableWidth(&pDevDMode->Option, nullptr);
      if (cx > pModel->PrintableWidth) cx = pModel->PrintableWidth;
    }
    *pnWidth = static_cast<int16_t>(cx);
    *pnLength = static_cast<int16_t>(cy);
    return;
  }
  if (nIndex >= 0 && nIndex < PaperRowCount(pModel)) {
    *pnWidth = static_cast<int16_t>(pModel->PaperSizeList[nIndex].nWidth);
    *pnLength = static_cast<int16_t>(pModel->PaperSizeList[nIndex].nLength);
  }
}

void Pdev_GetFormName(HANDLE hPrinter, const DriverDevMode *pDevMode, const DevDMode *pDevDMode, int nIndex,
                      LPWSTR pszName) {
  if (!pDevMode || !pszName) return;
  const int32_t nId = pDevMode->dmPublic.dmPaperSize;
  const DeviceModel *pModel = Model();

  if (IsCustomId(nId)) {
    CustomPaperData data;
    if (!hPrinter || !Pdev_ReadCustomPaperData(hPrinter, &data)) return;
    const int i = FindCustomPaper(data, nId);
    if (i >= 0) CopyFormName(pszName, data.Entries[i].szName, CUSTOM_PAPER_NAME_CCH);
    return;
  }
  if (IsFormId(nId)) {
    FormList forms;
    if (!UsesServerForms(pDevDMode) || !hPrinter || !forms.Read(hPrinter)) return;
    const int n = forms.Find(nId);
    if (n >= 0) forms.CopyName(forms.At(DWORD(n)).pName, pszName);
    return;
  }
  const int nRows = PaperRowCount(pModel);
  if (nId == PAPER_ID_USER_DEFINED) {
    // The model's row with id 256 names the user-defined size.
    nIndex = -1;
    for (int i = 0; i < nRows; ++i)
      if (pModel->PaperSizeList[i].nValue == PAPER_ID_USER_DEFINED) {
        nIndex = i;
        break;
      }
  }
  if (nIndex >= 0 && nIndex < nRows) {
    const PaperSizeRow &row = pModel->PaperSizeList[nIndex];
    CopyFormName(pszName, row.szText, sizeof(row.szText) / sizeof(WCHAR));
  }
}
