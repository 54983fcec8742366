// DrvDocumentEvent: GDI's calls around the life of a printer DC in the
// printing application's process. Foreign or broken DEVMODEs are replaced by
// the printer's own before the rendering library sees them; at the start of a
// document the job's identity, date and credentials go to the rendering
// library through its private escapes; each page end draws the watermark; a
// suppressed job is cancelled; a form-creation job gets its overlay form file.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <win/winreg.h>
#include <win/winspool.h>
#include <win/winuser.h>

#include "device_key.h"
#include "duicore.h"
#include "job_events.h"
#include "job_status.h"
#include "user_key.h"

namespace {

PFN_DrvEscape g_pfnEscape = nullptr;

// The substitute DEVMODE of the calling thread: a DEVMODE handed to GDI stays
// valid until this thread substitutes again, whatever other threads do.
struct SubstituteBuffer {
  BYTE *p = nullptr;
  DWORD cb = 0;
  ~SubstituteBuffer() {
    if (p) GlobalFree(p);
  }
};
thread_local SubstituteBuffer t_substitute;

// The overlay form file chosen and registered at the start of a document,
// per DC, until the first page hands it to the rendering library.
std::mutex g_formLock;
std::map<HDC, std::u16string> g_formPaths;

const WCHAR *SkipBackslashes(const WCHAR *psz) {
  while (*psz == u'\\') ++psz;
  return psz;
}

#define FORM_HEADER_SIZE 224

// Tells the user, through the job's status text, what became of a
// form-creation job's page: where it went, or why it was not kept.
void ReportForm(HANDLE hPrinter, DWORD dwJobId, const std::u16string &text) {
  Job_SetStatusText(hPrinter, dwJobId, text.c_str());
}

// The decimal digits of n.
std::u16string Decimal(DWORD n) {
  char num[16];
  snprintf(num, sizeof num, "%lu", static_cast<unsigned long>(n));
  return std::u16string(num, num + strlen(num));
}

std::u16string ErrorText(DWORD dwError) { return u" (error " + Decimal(dwError) + u")"; }

const char16_t kNotKept[] = u": the form's page was not kept";

BOOL NeedsSubstitute(const DEVMODEW *pdm) {
  if (pdm->dmSpecVersion != 0x401 || !Drv_IsOwnDevmode(pdm)) return TRUE;
  if (pdm->dmCopies <= 0) return TRUE;
  if (pdm->dmOrientation != 1 && pdm->dmOrientation != 2) return TRUE;
  return !Drv_ValidatePublicDevmode(pdm);
}

// ---- the start of a document ------------------------------------------------------------

// The device's encryption key, fetched through the kept TAVLIN_U when the
// model has one and the job acquires automatically, goes enciphered into the
// job's device options; they go to the rendering library in every case.
// Without the device web-service export the options are sent as they are.
// The device record copy is the caller's, taken for this step.
int Drv_SendEncryptedPassword(HANDLE hPrinter, HDC hdc, const PdevCopy &pdev) {
  if (!pdev.ok()) return 0;
  DevOption option;
  memcpy(&option, pdev.data() + PDEV_DEVOPTION_OFFSET, sizeof option);
  auto pfn = g_Dui.hUiLibrary ? reinterpret_cast<PFN_DWSA_GetEncryption>(
                                    GetProcAddress(g_Dui.hUiLibrary, "DWSA_GetEncryption"))
                              : nullptr;
  if (pfn && g_Dui.pModel && g_Dui.pModel->EncryptionKey && option.bAutoAcquisition) {
    // Not zeroed: the image fills it at once.
    if (HGLOBAL hOem = GlobalAlloc(GMEM_FIXED, sizeof(OEMDEV))) {
      auto *pOem = static_cast<OEMDEV *>(hOem);
      pdev.oemDev(pOem);
      char szKey[DEVKEY_TEXT_SIZE];
      int nLength = 0, nKind = 0;
      if (Drv_GetDeviceEncryption(hPrinter, &option, pOem, szKey, &nLength, &nKind, pfn))
        Drv_StoreDeviceEncryptionKey(hPrinter, szKey, nLength, nKind, &option);
      SecureZeroMemory(szKey, sizeof szKey);
      SecureZeroMemory(pOem, sizeof(OEMDEV));
      GlobalFree(hOem);
    }
  }
  Drv_Escape(hdc, ESC_SETDEVICEOPTION, ESC_DEVOPTION_INPUT_SIZE, &option, 0, nullptr);
  SecureZeroMemory(&option, sizeof option);
  return 1;
}

int OnStartDoc(HANDLE hPrinter, HDC hdc) {
  Drv_SendJobId(hPrinter, hdc);
  Drv_NotifyPrintStart(hPrinter);
  Drv_SendJobDate(hPrinter, hdc);
  JobNames names;
  Drv_ReadJobNames(hPrinter, &names);
  Drv_SendUserCredentials(hPrinter, hdc, names);
  if (Drv_AuthenticateJobUser(hPrinter, hdc) == 2) Drv_Escape(hdc, ESC_SUPPRESSOUTPUT, 0, nullptr, 0, nullptr);
  // The last two steps share one copy of the device record: the options
  // escape between them changes only the device options, and the user data
  // step reads the settings record and the job id.
  {
    PdevCopy pdev(hdc);
    Drv_SendEncryptedPassword(hPrinter, hdc, pdev);
    Drv_SaveJobUserData(hPrinter, names, pdev);
  }
  return 1;
}

// ---- pages -------------------------------------------------------------------------------

int OnStartPage(HANDLE hPrinter, HDC hdc) {
  // Only a DC with a form file waiting has anything to do here: the record
  // is copied (all of it) for that one alone.
  std::u16string path;
  {
    std::lock_guard<std::mutex> g(g_formLock);
    auto it = g_formPaths.find(hdc);
    if (it == g_formPaths.end()) return 1;
    path = it->second;
  }
  PdevCopy pdev(hdc);
  if (!pdev.ok()) return 1;
  const OEMDEV &o = pdev.oem();
  if (!o.bCreateForm) return 1;
  const int64_t handle = pdev.int64At(PDEV_FORM_FILE_OFFSET);
  if (handle != 0 && handle != -1) return 1;
  const DWORD dwJobId = static_cast<DWORD>(pdev.int32At(PDEV_JOBID_OFFSET));
  HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    ReportForm(hPrinter, dwJobId, u"cannot open the overlay form file " + path + ErrorText(GetLastError()) + kNotKept);
    return 1;
  }
  SetFilePointer(hFile, FORM_HEADER_SIZE, nullptr, FILE_BEGIN);
  int64_t value = reinterpret_cast<intptr_t>(hFile);
  if (Drv_Escape(hdc, ESC_SETFORMFILEHANDLE, sizeof value, &value, 0, nullptr) > 0) {
    std::lock_guard<std::mutex> g(g_formLock);
    g_formPaths.erase(hdc);
    ReportForm(hPrinter, dwJobId, u"the form's page went to the overlay form file " + path);
  } else {
    CloseHandle(hFile);  // nobody took it
  }
  return 1;
}

int OnEndPage(HDC hdc) {
  PdevCopy pdev(hdc);
  if (!pdev.ok()) return -1;
  const OEMDEV &o = pdev.oem();
  if (!o.bWmk) return 1;
  const BOOL booklet = o.nDuplex == 3 && g_Dui.pModel && g_Dui.pModel->BookletPrint;
  bool first;
  if (o.bNup || booklet) first = pdev.int16At(PDEV_CELL_COUNTER_OFFSET) == 1;
  else first = pdev.int32At(PDEV_SIDE_COUNTER_OFFSET) == 0;
  if (o.WmkInfo.bFstPg && !first) return 1;
  DWORD mode = 1;
  if (Drv_Escape(hdc, ESC_SETWATERMARKMODE, sizeof mode, &mode, 0, nullptr) <= 0) return -1;
  int width = pdev.int32At(PDEV_PRINTABLE_WIDTH_OFFSET);
  int height = pdev.int32At(PDEV_PRINTABLE_HEIGHT_OFFSET);
  if ((o.bNup && (o.nNup == 1 || o.nNup == 3)) || booklet) {
    const int t = width;
    width = height;
    height = t;
  }
  mode = 0;
  if (!Drv_DrawPageWatermark(hdc, g_Dui.hModule, &o, width, height))
    Drv_Escape(hdc, ESC_SETWATERMARKMODE, sizeof mode, &mode, 0, nullptr);
  if (Drv_Escape(hdc, ESC_SETWATERMARKMODE, sizeof mode, &mode, 0, nullptr) <= 0) return -1;
  return 1;
}

// ---- after the start of a document --------------------------------------------------------

void CancelJob(HANDLE hPrinter, DWORD dwJobId) {
  DWORD cbNeeded = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded);
  if (cbNeeded < sizeof(PRINTER_INFO_2W)) return;
  BYTE *p = static_cast<BYTE *>(GlobalAlloc(GPTR, cbNeeded));
  if (!p) return;
  if (GetPrinterW(hPrinter, 2, p, cbNeeded, &cbNeeded)) {
    PRINTER_INFO_2W info;
    memcpy(&info, p, sizeof info);
    HANDLE hJobPrinter = nullptr;
    if (info.pPrinterName && OpenPrinterW(info.pPrinterName, &hJobPrinter, nullptr)) {
      SetJobW(hJobPrinter, dwJobId, 0, nullptr, JOB_CONTROL_CANCEL);
      ClosePrinter(hJobPrinter);
    }
  }
  GlobalFree(p);
}

// Writes the version-2 header of a new overlay form file.
BOOL WriteFormHeader(HANDLE hFile, const OEMDEV &o, const WCHAR *pszFormName) {
  BYTE header[FORM_HEADER_SIZE] = {};
  memcpy(header, "WFD1", 4);
  const uint16_t version = 2, size = FORM_HEADER_SIZE;
  memcpy(header + 4, &version, 2);
  memcpy(header + 6, &size, 2);
  WCHAR szName[64] = {};
  int cch = 0;
  for (; cch < 63 && pszFormName[cch]; ++cch) szName[cch] = pszFormName[cch];
  char szAnsi[64] = {};
  BOOL usedDefault = FALSE;
  const int cb = WideCharToMultiByte(CP_ACP, 0, szName, cch, szAnsi, 63, nullptr, &usedDefault);
  if (usedDefault || (cch > 0 && cb <= 0)) memcpy(header + 96, szName, cch * sizeof(WCHAR));
  else memcpy(header + 16, szAnsi, cb > 0 ? static_cast<size_t>(cb) : 0);
  const int32_t cx = o.sizOutPaper.cx, cy = o.sizOutPaper.cy;
  memcpy(header + 80, &cx, 4);
  memcpy(header + 84, &cy, 4);
  const uint16_t color = o.nColorMode == 1 ? 1 : 2;
  const uint16_t orientation = o.nOrientation == 2 ? 2 : 1;
  const int16_t reso = o.nResoH;
  memcpy(header + 88, &color, 2);
  memcpy(header + 90, &orientation, 2);
  memcpy(header + 92, &reso, 2);
  DWORD written = 0;
  return WriteFile(hFile, header, sizeof header, &written, nullptr) && written == sizeof header;
}

// TRUE when the path is one of the user's overlay form list entries
// "Form1" .. "Form<count>" (letters compared without regard to case).
BOOL IsFormListed(HKEY hKey, DWORD dwCount, const std::u16string &path) {
  for (DWORD i = 1; i <= dwCount; ++i) {
    const std::u16string name = u"Form" + Decimal(i);
    WCHAR szValue[261] = {};
    DWORD cbValue = 260 * sizeof(WCHAR);
    if (RegQueryValueExW(hKey, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(szValue), &cbValue) !=
        ERROR_SUCCESS)
      continue;
    szValue[260] = 0;
    if (lstrcmpiW(szValue, path.c_str()) == 0) return TRUE;
  }
  return FALSE;
}

int OnStartDocPost(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID pvIn) {
  DWORD suppressed = 0;
  Drv_Escape(hdc, ESC_QUERYSUPPRESSOUTPUT, 0, nullptr, sizeof suppressed, &suppressed);
  if (suppressed && pvIn && cbIn >= sizeof(DWORD)) {
    DWORD dwJobId;
    memcpy(&dwJobId, pvIn, sizeof dwJobId);
    CancelJob(hPrinter, dwJobId);
  }
  {
    std::lock_guard<std::mutex> g(g_formLock);
    g_formPaths.erase(hdc);
  }
  PdevCopy pdev(hdc);
  if (!pdev.ok()) return 1;
  const OEMDEV &o = pdev.oem();
  if (!o.bCreateForm) return 1;
  const DWORD dwJobId = static_cast<DWORD>(pdev.int32At(PDEV_JOBID_OFFSET));

  auto pfnGetFormFileName = reinterpret_cast<PFN_GetFormFileName>(Drv_GetUiProc("GetFormFileName"));
  auto pfnGetCompanyName = reinterpret_cast<PFN_GetCompanyName>(Drv_GetUiProc("GetCompanyName"));
  if (!pfnGetFormFileName || !pfnGetCompanyName) {
    ReportForm(hPrinter, dwJobId, std::u16string(u"the overlay form file dialog is not available") + kNotKept);
    return 1;
  }
  WCHAR szCompany[260] = {};
  pfnGetCompanyName(szCompany, 260);
  szCompany[259] = 0;
  WCHAR szPrinter[260] = {};
  WCHAR szDriver[260] = {};
  Ui_GetPrinterName(hPrinter, szPrinter, 260);
  Ui_GetPrinterDriverName(hPrinter, szDriver);
  FormFileRequest request;
  memset(&request, 0, sizeof request);
  request.pszCompany = szCompany;
  request.pszPrinter = szPrinter;
  request.pszDriver = szDriver;
  request.hwndOwner = GetActiveWindow();
  const BOOL bChosen = pfnGetFormFileName(&request);
  request.szPath[259] = 0;
  request.szFormName[63] = 0;
  const std::u16string path = bChosen ? std::u16string(request.szPath) : std::u16string();
  if (path.empty()) {
    ReportForm(hPrinter, dwJobId, std::u16string(u"no overlay form file was chosen") + kNotKept);
    return 1;
  }

  std::u16string keyPath = u"Software\\";
  keyPath += szCompany;
  keyPath += u"\\";
  keyPath += szDriver;
  keyPath += u"\\";
  keyPath += SkipBackslashes(szPrinter);
  HKEY hKey = nullptr;
  if (keyPath.size() >= REG_KEY_PATH_CCH || Reg_CreateUserKey(nullptr, nullptr, keyPath.c_str(), &hKey) != 0 ||
      !hKey) {
    ReportForm(hPrinter, dwJobId, std::u16string(u"the user's overlay form list cannot be opened") + kNotKept);
    return 1;
  }
  // The list is checked before anything is created: a list that cannot be
  // read gets no file, and an existing file is not truncated. A user who
  // never had a list (no "FormCount") starts an empty one.
  DWORD dwCount = 0, cb = sizeof dwCount, dwType = 0;
  const LONG lCount =
      RegQueryValueExW(hKey, u"FormCount", nullptr, &dwType, reinterpret_cast<BYTE *>(&dwCount), &cb);
  if (lCount == ERROR_FILE_NOT_FOUND) {
    dwCount = 0;
  } else if (lCount != ERROR_SUCCESS || cb != sizeof dwCount) {
    RegCloseKey(hKey);
    ReportForm(hPrinter, dwJobId,
               std::u16string(u"the user's overlay form list cannot be read (\"FormCount\" is damaged)") + kNotKept);
    return 1;
  }
  // The list holds at most as many entries as the key holds values, as the
  // form dialogs read it: a damaged count cannot make the search run on.
  DWORD dwValues = 0;
  if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dwValues, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS &&
      dwCount > dwValues)
    dwCount = dwValues;
  HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    const DWORD dwError = GetLastError();
    RegCloseKey(hKey);
    ReportForm(hPrinter, dwJobId, u"cannot create the overlay form file " + path + ErrorText(dwError) + kNotKept);
    return 1;
  }
  LONG status = ERROR_SUCCESS;
  if (!IsFormListed(hKey, dwCount, path)) {
    const std::u16string name = u"Form" + Decimal(dwCount + 1);
    status = RegSetValueExW(hKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                            static_cast<DWORD>(path.size() * sizeof(WCHAR)));
    if (status == ERROR_SUCCESS) ++dwCount;
  }
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(hKey, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwCount),
                            sizeof dwCount);
  if (status != ERROR_SUCCESS) {
    ReportForm(hPrinter, dwJobId,
               u"cannot add the overlay form file " + path + u" to the form list" + ErrorText(status) + kNotKept);
  } else if (!WriteFormHeader(hFile, o, request.szFormName)) {
    ReportForm(hPrinter, dwJobId, u"cannot write the overlay form file " + path + ErrorText(GetLastError()) + kNotKept);
  } else {
    std::lock_guard<std::mutex> g(g_formLock);
    g_formPaths[hdc] = path;
  }
  RegCloseKey(hKey);
  CloseHandle(hFile);
  return 1;
}

int Drv_DocumentEventWorker(HANDLE hPrinter, HDC hdc, int nEvent, ULONG cbIn, PVOID pvIn) {
  switch (nEvent) {
    case DOCUMENTEVENT_STARTDOC:
      return OnStartDoc(hPrinter, hdc);
    case DOCUMENTEVENT_STARTPAGE:
      return OnStartPage(hPrinter, hdc);
    case DOCUMENTEVENT_ENDPAGE:
      return OnEndPage(hdc);
    case DOCUMENTEVENT_STARTDOCPOST:
      return OnStartDocPost(hPrinter, hdc, cbIn, pvIn);
    case DOCUMENTEVENT_DELETEDC: {
      std::lock_guard<std::mutex> g(g_formLock);
      g_formPaths.erase(hdc);
      return 1;
    }
    default:
      return 1;
  }
}

}  // namespace

void Drv_SetEscapeHandler(PFN_DrvEscape pfn) { g_pfnEscape = pfn; }

int Drv_Escape(HDC hdc, int nEscape, int cbIn, const void *pIn, int cbOut, void *pOut) {
  if (g_pfnEscape) return g_pfnEscape(hdc, nEscape, cbIn, pIn, cbOut, pOut);
  return ExtEscape(hdc, nEscape, cbIn, static_cast<LPCSTR>(pIn), cbOut, static_cast<LPSTR>(pOut));
}

PDEVMODEW Drv_GetSubstituteDevmode(HANDLE hPrinter) {
  SubstituteBuffer &cache = t_substitute;
  DWORD cbNeeded = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded);
  BYTE *pInfo = cbNeeded >= sizeof(PRINTER_INFO_2W) ? static_cast<BYTE *>(GlobalAlloc(GPTR, cbNeeded)) : nullptr;
  if (!pInfo) return reinterpret_cast<PDEVMODEW>(cache.p);
  if (GetPrinterW(hPrinter, 2, pInfo, cbNeeded, &cbNeeded)) {
    PRINTER_INFO_2W info;
    memcpy(&info, pInfo, sizeof info);
    if (info.pDevMode) {
      DEVMODEW head;
      memcpy(&head, info.pDevMode, offsetof(DEVMODEW, dmFields));
      const DWORD n = static_cast<DWORD>(head.dmSize) + head.dmDriverExtra;
      if (cache.p && cache.cb < n) {
        GlobalFree(cache.p);
        cache.p = nullptr;
        cache.cb = 0;
      }
      if (!cache.p) {
        cache.p = static_cast<BYTE *>(GlobalAlloc(GPTR, n));
        if (cache.p) cache.cb = n;
      }
      if (cache.p) memcpy(cache.p, info.pDevMode, n);
    }
  }
  GlobalFree(pInfo);
  return reinterpret_cast<PDEVMODEW>(cache.p);
}

DWORD Drv_SubstituteCapacity() { return t_substitute.cb; }

int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  const int nEvent = DOCUMENTEVENT_EVENT(iEsc);
  if (nEvent == DOCUMENTEVENT_CREATEDCPRE || nEvent == DOCUMENTEVENT_RESETDCPRE) {
    const DEVMODEW *pdm = nullptr;
    if (nEvent == DOCUMENTEVENT_CREATEDCPRE) {
      if (pvIn && cbIn >= sizeof(DOCEVENT_CREATEDCPRE)) {
        DOCEVENT_CREATEDCPRE pre;
        memcpy(&pre, pvIn, sizeof pre);
        pdm = pre.pdm;
      }
    } else {
      pdm = static_cast<const DEVMODEW *>(pvIn);
    }
    if (pdm && NeedsSubstitute(pdm)) {
      if (cbOut < sizeof(PDEVMODEW) || !pvOut) return DOCUMENTEVENT_FAILURE;
      PDEVMODEW pSubstitute = Drv_GetSubstituteDevmode(hPrinter);
      memcpy(pvOut, &pSubstitute, sizeof pSubstitute);
    }
  }
  Drv_DocumentEventWorker(hPrinter, hdc, nEvent, cbIn, pvIn);
  return DOCUMENTEVENT_SUCCESS;
}
