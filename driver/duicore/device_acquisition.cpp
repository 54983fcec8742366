// Asking the printer which options are installed and which paper lies in
// each input tray, over the network or by a USB status job of TAVLIN_D, and
// writing the answers into a settings record's device-option block.
#include <cstring>
#include <memory>

#include "acquisition.h"
#include "ddproc_exports.h"
#include "device_query_records.h"
#include "host_and_port.h"
#include "module_path.h"
#include "page_rules.h"
#include "private_devmode.h"
#include "text_fields.h"

namespace {

// TAVLIN_U's reading of the authentication and account-track modes of a
// network device into a device-option block.
typedef int (*PFN_AuthDevOption)(HANDLE hPrinter, LPCSTR pszAddress, DevOption *pOption, int *pbChanged);
typedef BOOL (*PFN_DeviceLibraryEnabled)(void);

struct DeviceProcs {
  PFN_DDProc_GetPrinterStatus_USB pfnStatusUsb;
  PFN_DDProc_DeletePrinterStatus_USB pfnDeleteStatusUsb;
  PFN_DDProc_IsSupportModel_USB pfnSupportModelUsb;
  PFN_DeviceLibraryEnabled pfnEnabled;
  PFN_DDProc_IsCommunicateDevice pfnCommunicate;
  PFN_MIB_OptionRequest pfnOptions;
  PFN_DDProc_OptionRequest_USB pfnOptionsUsb;
  PFN_DDProc_InputTrayStatus pfnTrays;
  PFN_DDProc_InputTrayStatus_USB pfnTraysUsb;
};

template <class T>
bool BindProc(HMODULE hModule, const char *pszName, T &pfn) {
  pfn = reinterpret_cast<T>(GetProcAddress(hModule, pszName));
  return pfn != nullptr;
}

bool BindDeviceProcs(HMODULE h, DeviceProcs &p) {
  // Every one is bound, so that a library missing any of them is refused
  // whichever way the printer is reached.
  bool ok = BindProc(h, "DDProc_GetPrinterStatus_USB", p.pfnStatusUsb);
  ok = BindProc(h, "DDProc_DeletePrinterStatus_USB", p.pfnDeleteStatusUsb) && ok;
  ok = BindProc(h, "DDProc_IsSupportModel_USB", p.pfnSupportModelUsb) && ok;
  ok = BindProc(h, "DDProc_IsEnableBdcLib", p.pfnEnabled) && ok;
  ok = BindProc(h, "DDProc_IsCommunicateDevice", p.pfnCommunicate) && ok;
  ok = BindProc(h, "DDProc_OptionRequest", p.pfnOptions) && ok;
  ok = BindProc(h, "DDProc_OptionRequest_USB", p.pfnOptionsUsb) && ok;
  ok = BindProc(h, "DDProc_InputTrayStatus", p.pfnTrays) && ok;
  ok = BindProc(h, "DDProc_InputTrayStatus_USB", p.pfnTraysUsb) && ok;
  return ok;
}

// Zero-filled arrays of query records, freed on every path.
template <class T>
struct RecordArray {
  T *p = nullptr;
  explicit RecordArray(size_t n) {
    if (n) p = static_cast<T *>(GlobalAlloc(GPTR, n * sizeof(T)));
  }
  ~RecordArray() {
    if (p) GlobalFree(p);
  }
  RecordArray(const RecordArray &) = delete;
  RecordArray &operator=(const RecordArray &) = delete;
};

struct OpenedPrinter {
  HANDLE h = nullptr;
  explicit OpenedPrinter(LPCWSTR pszName) {
    if (!OpenPrinterW(const_cast<LPWSTR>(pszName), &h, nullptr)) h = nullptr;
  }
  ~OpenedPrinter() {
    if (h) ClosePrinter(h);
  }
  OpenedPrinter(const OpenedPrinter &) = delete;
  OpenedPrinter &operator=(const OpenedPrinter &) = delete;
};

int CountOptionRows(const DeviceOptionRow *pTable) {
  int n = 0;
  while (pTable[n].szKey[0]) ++n;
  return n;
}

// The model's input trays that are asked: every row but the automatic tray.
int CollectTrays(const InTrayRow *pTrays, const InTrayRow **ppAsked, int nMax) {
  if (!pTrays) return 0;
  const int16_t nAuto = Page_GetAutoTrayId();
  int n = 0;
  for (const InTrayRow *pRow = pTrays; pRow->szKey[0]; ++pRow) {
    if (pRow->nValue == nAuto) continue;
    if (n < nMax) ppAsked[n] = pRow;
    ++n;
  }
  return n;
}

// The option answers: the value whose name the device gave, among the first
// 64 rows; an unknown name keeps the index.
void TakeOptionAnswers(const DeviceOptionRow *pTable, int nRows, const OptionQueryRecord *pRecords,
                       DevOption *pWork, BOOL *pbChanged) {
  for (int i = 0; i < nRows && i < DEVOPTION_MAX_OPTIONS; ++i) {
    char szAnswer[DEVICE_QUERY_KEY_SIZE];
    Str_CopyFixed(szAnswer, sizeof szAnswer, pRecords[i].szOption, sizeof pRecords[i].szOption);
    const OptionValueRow *pValues = pTable[i].pValues;
    if (!pValues || !szAnswer[0]) continue;
    for (int k = 0; pValues[k].szKey[0]; ++k) {
      if (lstrcmpiA(pValues[k].szKey, szAnswer) != 0) continue;
      if (pWork->nOptionValue[i] != k) {
        pWork->nOptionValue[i] = k;
        *pbChanged = TRUE;
      }
      break;
    }
  }
}

template <class T>
void TakeMedia(const OptionValueRow *pList, const char (&szKey)[DEVICE_QUERY_KEY_SIZE], T *pField, BOOL *pbChanged) {
  char szText[DEVICE_QUERY_KEY_SIZE];
  Str_CopyFixed(szText, sizeof szText, szKey, sizeof szKey);
  int32_t nValue = 0;
  if (!Drv_FindMediaValue(pList, szText, &nValue)) return;
  const T value = static_cast<T>(nValue);
  memcpy(pField, &value, sizeof value);
  *pbChanged = TRUE;
}

}  // namespace

HMODULE Drv_LoadDeviceLibrary() { return Mod_LoadSibling(g_Dui.hModule, u"TAVLIN_D.DLL"); }

BOOL Drv_FindMediaValue(const OptionValueRow *pList, LPCSTR pszKey, int32_t *pnValue) {
  if (!pList || !pszKey || !pszKey[0]) return FALSE;
  for (const OptionValueRow *pRow = pList; pRow->szKey[0]; ++pRow) {
    if (lstrcmpiA(pRow->szKey, pszKey) != 0) continue;
    if (pnValue) *pnValue = pRow->nValue;
    return TRUE;
  }
  return FALSE;
}

int Drv_GetPrinterAddress(BOOL bUsbTest, HMODULE hDevice, LPCWSTR pszPrinterName, const DevOption *pDevOption,
                          int *pnUsb, char szAddress[ACQ_ADDRESS_SIZE]) {
  if (!hDevice || !pszPrinterName || !pDevOption) return ACQ_BAD_ARGUMENTS;
  char szFound[PORT_ADDRESS_SIZE] = {};
  int nUsb = 0;
  int nResult = Port_GetPrinterAddress(0, hDevice, pszPrinterName, pDevOption, &nUsb, szFound);
  // Without the USB test a printer without a network address is never
  // queried, whatever its port.
  const bool bAddressStepFailed = nResult >= ACQ_BAD_ARGUMENTS && nResult <= ACQ_CANNOT_OPEN;
  if (!bUsbTest && !bAddressStepFailed && (nResult != ACQ_OK || nUsb)) return ACQ_NO_ADDRESS;
  if (nResult != ACQ_OK) return nResult;
  if (szAddress) {
    memset(szAddress, 0, ACQ_ADDRESS_SIZE);
    memcpy(szAddress, szFound, strnlen(szFound, sizeof szFound));
  }
  if (pnUsb) *pnUsb = nUsb;
  return ACQ_OK;
}

int Drv_AcquireDeviceOptions(BOOL bUsbTest, HMODULE hDevice, LPCWSTR pszPrinterName, HMODULE hUi,
                             DevOption *pDevOption, BOOL *pbOptionsChanged, BOOL *pbTraysChanged) {
  if (!hDevice || !pszPrinterName || !pDevOption || !g_Dui.pModel || !g_Dui.pDeviceOptions || !Drv_GetMediaTypeLists())
    return ACQ_BAD_ARGUMENTS;
  DeviceProcs procs;
  if (!BindDeviceProcs(hDevice, procs)) return ACQ_NO_PROCEDURE;
  OpenedPrinter printer(pszPrinterName);
  if (!printer.h) return ACQ_CANNOT_OPEN;
  int nUsb = 0;
  char szAddress[ACQ_ADDRESS_SIZE] = {};
  int nResult = Drv_GetPrinterAddress(bUsbTest, hDevice, pszPrinterName, pDevOption, &nUsb, szAddress);
  if (nResult != ACQ_OK) return nResult;

  DevOption work;
  memcpy(&work, pDevOption, sizeof work);
  std::unique_ptr<UsbStatusList, PFN_DDProc_DeletePrinterStatus_USB> status(nullptr, procs.pfnDeleteStatusUsb);
  if (nUsb) {
    status.reset(procs.pfnStatusUsb(printer.h));
    if (!status) return ACQ_NO_STATUS;
    if (!procs.pfnSupportModelUsb(printer.h, status.get())) return ACQ_NO_ANSWER;
  } else {
    if (!procs.pfnEnabled()) return ACQ_COMMUNICATION_OFF;
    int32_t bAnswered = 0;
    if (!procs.pfnCommunicate(szAddress, &bAnswered)) return ACQ_NO_STATUS;
    if (!bAnswered) return ACQ_NO_ANSWER;
  }

  BOOL bOptionsChanged = FALSE, bTraysChanged = FALSE;
  const DeviceOptionRow *pTable = g_Dui.pDeviceOptions;
  const int nOptions = CountOptionRows(pTable);
  if (nOptions > 0) {
    RecordArray<OptionQueryRecord> options(nOptions);
    if (!options.p) return ACQ_NO_MEMORY;
    for (int i = 0; i < nOptions; ++i)
      Str_CopyAnsi(options.p[i].szFeature, sizeof options.p[i].szFeature, pTable[i].szKey);
    BOOL bDone = nUsb ? procs.pfnOptionsUsb(printer.h, status.get(), nOptions, options.p)
                      : procs.pfnOptions(szAddress, nOptions, options.p);
    if (!bDone) return ACQ_OPTION_REQUEST;
    TakeOptionAnswers(pTable, nOptions, options.p, &work, &bOptionsChanged);
  }
  if (!nUsb && hUi) {
    if (auto pfn = reinterpret_cast<PFN_AuthDevOption>(GetProcAddress(hUi, "DWSA_GetAuthDevOption"))) {
      int bChanged = 0;
      pfn(printer.h, szAddress, &work, &bChanged);
      if (bChanged) bOptionsChanged = TRUE;
    }
  }

  const InTrayRow *asked[DEVOPTION_TRAYS] = {};
  const int nTrays = CollectTrays(g_Dui.pModel->InTrayList, asked, DEVOPTION_TRAYS);
  if (nTrays > 0) {
    RecordArray<TrayStatusRecord> trays(nTrays);
    if (!trays.p) return ACQ_NO_MEMORY;
    const int16_t nAuto = Page_GetAutoTrayId();
    int k = 0;
    for (const InTrayRow *pRow = g_Dui.pModel->InTrayList; pRow->szKey[0]; ++pRow) {
      if (pRow->nValue == nAuto) continue;
      Str_CopyAnsi(trays.p[k].szTray, sizeof trays.p[k].szTray, pRow->szKey);
      if (k < DEVOPTION_TRAYS) {
        TrayMediaEntry &entry = work.TrayMedia[k];
        Str_CopyAnsi(entry.szKey, sizeof entry.szKey, pRow->szKey);
        const int32_t nId = pRow->nValue;
        memcpy(&entry.nTrayId, &nId, sizeof nId);
      }
      ++k;
    }
    BOOL bDone = nUsb ? procs.pfnTraysUsb(printer.h, status.get(), nTrays, trays.p)
                      : procs.pfnTrays(szAddress, nTrays, trays.p);
    if (!bDone) return ACQ_TRAY_REQUEST;
    const MediaTypeListSet &lists = *Drv_GetMediaTypeLists();
    for (int t = 0; t < nTrays && t < DEVOPTION_TRAYS; ++t) {
      TrayMediaEntry &entry = work.TrayMedia[t];
      const TrayStatusRecord &r = trays.p[t];
      TakeMedia(lists.SizeList, r.szSize, &entry.nSize, &bTraysChanged);
      TakeMedia(lists.OrientList, r.szOrient, &entry.nOrientation, &bTraysChanged);
      TakeMedia(lists.TypeList, r.szMediaType, &entry.nMediaType, &bTraysChanged);
      TakeMedia(lists.WeightList, r.szWeight, &entry.nWeight, &bTraysChanged);
      TakeMedia(lists.ColorList, r.szColor, &entry.nColor, &bTraysChanged);
      TakeMedia(lists.HoleList, r.szHole, &entry.nHole, &bTraysChanged);
    }
  }

  if (pbOptionsChanged) *pbOptionsChanged = bOptionsChanged;
  if (pbTraysChanged) *pbTraysChanged = bTraysChanged;
  memcpy(pDevOption, &work, sizeof work);
  return ACQ_OK;
}

int Drv_AcquirePrinterOptions(LPCWSTR pszPrinterName, DevOption *pBefore, DevOption *pAfter) {
  if (!pszPrinterName) return ACQ_BAD_ARGUMENTS;
  FullAccessPrinter printer(pszPrinterName);
  if (!printer.h) return ACQ_CANNOT_OPEN;
  const HANDLE hPrinter = printer.h;
  HGLOBAL hRecord = GlobalAlloc(GPTR, sizeof(JobSettings));
  if (!hRecord) return -2;
  std::unique_ptr<void, HGLOBAL (*)(HGLOBAL)> record(hRecord, GlobalFree);
  auto *pSettings = static_cast<JobSettings *>(record.get());
  Drv_LoadPrinterSettings(pSettings, hPrinter, pszPrinterName);
  DevOption &option = pSettings->DevDM.Option;
  if (pBefore) memcpy(pBefore, &option, sizeof option);
  int nResult = -1;
  if (option.bAutoAcquisition) {
    HMODULE hDevice = Drv_LoadDeviceLibrary();
    if (!hDevice) {
      nResult = -2;
    } else {
      BOOL bOptions = FALSE, bTrays = FALSE;
      nResult = Drv_AcquireDeviceOptions(TRUE, hDevice, pszPrinterName, Drv_GetUiLibrary(), &option, &bOptions,
                                         &bTrays);
      FreeLibrary(hDevice);
      if (nResult == ACQ_OK) {
        if (g_Dui.pModel && g_Dui.pModel->EncryptionKey) Drv_ReadDeviceEncryptionKey(hPrinter, pSettings);
        Odm_WritePrivateDevMode(pSettings, hPrinter, pszPrinterName);
        SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(pszPrinterName));
      }
    }
  }
  if (pAfter) memcpy(pAfter, &option, sizeof option);
  SecureZeroMemory(pSettings, sizeof(JobSettings));
  return nResult;
}
