// The DEVMODE contract: how a DriverDevMode and a JobSettings record are
// stamped, when a DEVMODE is this driver's own, which public fields are
// range-checked, how a printer's current settings are loaded and how a
// caller's DEVMODE is merged into them. The settings logic proper (defaults,
// the public-to-private merge) is TAVLIN_U's; this file builds the records
// around those calls.
#include <cstring>
#include <memory>

#include "duicore.h"
#include "host_and_port.h"
#include "private_devmode.h"
#include "spooler_block.h"

namespace {

constexpr DWORD kDefaultFields = 0x2003f0f;  // orientation ... duplex, Y resolution, media type
constexpr DWORD kCollateFields = kDefaultFields | DM_COLLATE;
constexpr size_t kOemDevOffset = offsetof(DriverDevMode, OemDev);
constexpr size_t kSignatureOffset = offsetof(DriverDevMode, dwSignature);
constexpr size_t kSignatureUnit = 8;  // the signature and the 4 bytes behind it travel together
static_assert(kOemDevOffset == 224 && kSignatureOffset == 10808);
constexpr size_t kAppNameOffset = offsetof(OEMDEV, szAppName);
constexpr size_t kAppVersionOffset = offsetof(OEMDEV, nAppVersion);
static_assert(kAppNameOffset == 10544 && kAppVersionOffset == 10576);

// WM_DEVMODECHANGE to every top-level window, not waiting for hung ones.
constexpr UINT kWmDevModeChange = 0x001B;
const HWND kHwndBroadcast = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFFF));
constexpr UINT kSmtoAbortIfHung = 0x0002;
constexpr UINT kBroadcastTimeout = 5000;
typedef LRESULT (*PFN_SendMessageTimeoutW)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                           UINT uTimeout, DWORD_PTR *lpdwResult);

BYTE *BytesOf(void *p) { return static_cast<BYTE *>(p); }
const BYTE *BytesOf(const void *p) { return static_cast<const BYTE *>(p); }

// The first int16 of the model's Copies range record (its maximum) is 1: the
// device cannot collate, and dmCollate is stated false.
BOOL ModelSingleCopy() { return g_Dui.pModel && g_Dui.pModel->CopiesMax == 1; }

// In the spreadsheet application with the per-user job control on, the
// DEVMODEs this library stamps do not name the duplex field.
BOOL HideDuplexFromHost(HANDLE hPrinter, LPCWSTR pszPrinterName) {
  return Reg_IsHostExcel() && Drv_GetExcelJobCtrl(hPrinter, pszPrinterName) == 1;
}

void BroadcastDevModeChange(LPCWSTR pszPrinterName) {
  HMODULE hUser = LoadLibraryW(u"USER32.DLL");
  if (!hUser) return;
  if (auto pfn = reinterpret_cast<PFN_SendMessageTimeoutW>(GetProcAddress(hUser, "SendMessageTimeoutW"))) {
    DWORD_PTR dwResult = 0;
    pfn(kHwndBroadcast, kWmDevModeChange, 0, reinterpret_cast<LPARAM>(pszPrinterName), kSmtoAbortIfHung,
        kBroadcastTimeout, &dwResult);
  }
  FreeLibrary(hUser);
}

// A DEVMODE as a caller gave it, reduced to the public fields it really holds:
// bytes at and beyond its dmSize are zero and the dmFields bits of the fields
// that lie there are cleared, so that nothing behind a short DEVMODE is read.
struct PublicFieldBit {
  DWORD dwBit;
  size_t cbEnd;  // the field's end offset
};
constexpr PublicFieldBit kFieldEnds[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + 2}, {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize) + 2},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength) + 2}, {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth) + 2},
    {DM_SCALE, offsetof(DEVMODEW, dmScale) + 2},             {DM_COPIES, offsetof(DEVMODEW, dmCopies) + 2},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + 2},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality) + 2}, {DM_COLOR, offsetof(DEVMODEW, dmColor) + 2},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + 2},           {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + 2},
    {DM_TTOPTION, offsetof(DEVMODEW, dmTTOption) + 2},       {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + 2},
    {DM_FORMNAME, offsetof(DEVMODEW, dmFormName) + 64},      {DM_NUP, offsetof(DEVMODEW, dmNup) + 4},
    {DM_ICMMETHOD, offsetof(DEVMODEW, dmICMMethod) + 4},     {DM_ICMINTENT, offsetof(DEVMODEW, dmICMIntent) + 4},
    {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + 4},     {DM_DITHERTYPE, offsetof(DEVMODEW, dmDitherType) + 4},
};
constexpr size_t kFieldsEnd = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// FALSE when the DEVMODE is too short to hold its dmFields.
BOOL CopyPublicPart(const DEVMODEW *pIn, DEVMODEW *pOut) {
  memset(pOut, 0, sizeof(*pOut));
  size_t cb = pIn->dmSize < sizeof(DEVMODEW) ? pIn->dmSize : sizeof(DEVMODEW);
  if (cb < kFieldsEnd) return FALSE;
  memcpy(pOut, pIn, cb);
  for (const PublicFieldBit &f : kFieldEnds)
    if (f.cbEnd > cb) pOut->dmFields &= ~f.dwBit;
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stamping and reset
// ---------------------------------------------------------------------------

void Drv_StampPublicHeader(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  DEVMODEW &dm = pSettings->DriverDM.dmPublic;
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = Drv_GetDriverVersion();
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = DRIVERDEVMODE_EXTRA;
  dm.dmFields = kDefaultFields;
  if (ModelSingleCopy()) {
    dm.dmCollate = DMCOLLATE_FALSE;
    dm.dmFields = kCollateFields;
  }
  pSettings->DriverDM.OemDev.hPrinter = hPrinter;
  if (HideDuplexFromHost(hPrinter, pszPrinterName)) dm.dmFields &= ~DM_DUPLEX;
}

int _UdcResetSelfDMode(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  if (!pSettings) return 0;
  memset(&pSettings->DriverDM.dmPublic, 0, sizeof(DEVMODEW));
  Drv_StampPublicHeader(pSettings, hPrinter, pszPrinterName);
  auto pfnResetDoc = reinterpret_cast<PFN_Prc_ResetDocDMode>(Drv_GetUiProc("Prc_ResetDocDMode"));
  if (!pfnResetDoc) return 0;
  int nResult = pfnResetDoc(&pSettings->DriverDM.dmPublic, &pSettings->DriverDM.OemDev, 0, pszPrinterName);
  if (nResult == 0) return 0;
  auto pfnResetDev = reinterpret_cast<PFN_Prc_ResetDevDMode>(Drv_GetUiProc("Prc_ResetDevDMode"));
  if (pfnResetDev) return pfnResetDev(&pSettings->DevDM, 0, pszPrinterName);
  return nResult;
}

void Drv_UpdatePublicDevmode(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  if (!pSettings) return;
  Drv_StampPublicHeader(pSettings, hPrinter, pszPrinterName);
  if (auto pfn = reinterpret_cast<PFN_Prc_UpdateCmnDModeArea>(Drv_GetUiProc("Prc_UpdateCmnDModeArea")))
    pfn(&pSettings->DriverDM.dmPublic, &pSettings->DriverDM.OemDev, &pSettings->DevDM, 0, pszPrinterName);
}

void Drv_NormalizeDevmode(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  if (!pSettings) return;
  DEVMODEW &dm = pSettings->DriverDM.dmPublic;
  pSettings->DriverDM.OemDev.hPrinter = hPrinter;
  if (auto pfn = reinterpret_cast<PFN_Prc_NormalizeDMode>(Drv_GetUiProc("Prc_NormalizeDMode")))
    pfn(&dm, &pSettings->DriverDM.OemDev, 0, pszPrinterName);
  if (ModelSingleCopy()) {
    dm.dmFields |= DM_COLLATE;
    dm.dmCollate = DMCOLLATE_FALSE;
  }
  if (HideDuplexFromHost(hPrinter, pszPrinterName)) dm.dmFields &= ~DM_DUPLEX;
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

int Drv_ValidatePublicDevmode(const DEVMODEW *pDevMode) {
  if (!pDevMode) return 0;
  DEVMODEW dm;
  if (!CopyPublicPart(pDevMode, &dm)) return 0;
  const DWORD f = dm.dmFields;
  if ((f & DM_PAPERLENGTH) && dm.dmPaperLength <= 0) return 0;
  if ((f & DM_PAPERWIDTH) && dm.dmPaperWidth <= 0) return 0;
  if ((f & DM_SCALE) && dm.dmScale <= 0) return 0;
  if ((f & DM_NUP) && dm.dmNup != 1 && dm.dmNup != 2) return 0;
  if ((f & DM_PRINTQUALITY) && !(dm.dmPrintQuality > 0 || (dm.dmPrintQuality >= -4 && dm.dmPrintQuality <= -1)))
    return 0;
  if ((f & DM_COLOR) && dm.dmColor != DMCOLOR_MONOCHROME && dm.dmColor != DMCOLOR_COLOR) return 0;
  if ((f & DM_DUPLEX) && (dm.dmDuplex < DMDUP_SIMPLEX || dm.dmDuplex > DMDUP_HORIZONTAL)) return 0;
  if ((f & DM_YRESOLUTION) && dm.dmYResolution <= 0) return 0;
  if ((f & DM_TTOPTION) && (dm.dmTTOption < 1 || dm.dmTTOption > 4)) return 0;
  if ((f & DM_COLLATE) && dm.dmCollate != DMCOLLATE_FALSE && dm.dmCollate != DMCOLLATE_TRUE) return 0;
  return 1;
}

int Drv_IsOwnDevmode(const DEVMODEW *pDevMode) {
  if (!pDevMode) return 0;
  if (pDevMode->dmDriverVersion != Drv_GetDriverVersion()) return 0;
  if (pDevMode->dmSize != sizeof(DEVMODEW) || pDevMode->dmDriverExtra != DRIVERDEVMODE_EXTRA) return 0;
  // From here the DEVMODE says it holds a whole DriverDevMode.
  const BYTE *p = BytesOf(pDevMode);
  DWORD dwSignature = 0;
  memcpy(&dwSignature, p + kSignatureOffset, sizeof(dwSignature));
  if (dwSignature != DRIVERDEVMODE_SIGNATURE) return 0;
  return Odm_IsAcceptedRecord(reinterpret_cast<const OEMDEV *>(p + kOemDevOffset)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Printer settings and the merge
// ---------------------------------------------------------------------------

int Drv_LoadPrinterSettings(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  if (!pSettings) return 0;
  // The DriverDevMode part is the DEVMODE read, zero behind it, or all zero.
  size_t cbCopied = 0;
  DWORD cbReply = 0;
  BYTE *pInfo = hPrinter ? Spl_QueryBlock([hPrinter](BYTE *p, DWORD cb,
                                                     DWORD *pcb) { return GetPrinterW(hPrinter, 2, p, cb, pcb); },
                                          sizeof(PRINTER_INFO_2W), SPL_FIRST_BLOCK_PRINTER2, &cbReply)
                         : nullptr;
  if (pInfo) {
    const DEVMODEW *pDevMode = reinterpret_cast<const PRINTER_INFO_2W *>(pInfo)->pDevMode;
    // The DEVMODE lies inside the reply; its own sizes, the record and the
    // reply's end bound the copy.
    const uintptr_t from = reinterpret_cast<uintptr_t>(pDevMode), start = reinterpret_cast<uintptr_t>(pInfo);
    const uintptr_t end = start + cbReply;
    if (pDevMode && from >= start + sizeof(PRINTER_INFO_2W) && from <= end && end - from >= kFieldsEnd) {
      size_t cb = size_t(pDevMode->dmSize) + pDevMode->dmDriverExtra;
      if (cb > sizeof(DriverDevMode)) cb = sizeof(DriverDevMode);
      if (cb > end - from) cb = end - from;
      memcpy(pSettings, pDevMode, cb);
      cbCopied = cb;
    }
    LocalFree(pInfo);
  }
  memset(BytesOf(pSettings) + cbCopied, 0, sizeof(DriverDevMode) - cbCopied);
  const BOOL bCopied = cbCopied != 0;
  const DEVMODEW &dm = pSettings->DriverDM.dmPublic;
  if (bCopied && dm.dmSpecVersion == DM_SPECVERSION && Drv_IsOwnDevmode(&dm) &&
      Odm_ReadPrivateDevMode(hPrinter, &pSettings->DevDM))
    return 1;
  // No DEVMODE, a foreign or broken one, or a missing or short printer-wide
  // part: the defaults, marked valid at once. Nothing of what was read
  // survives, so a reset that cannot fill the record leaves zeros and not
  // the rejected bytes under a fresh checksum.
  memset(pSettings, 0, sizeof(JobSettings));
  _UdcResetSelfDMode(pSettings, hPrinter, pszPrinterName);
  pSettings->DriverDM.dwSignature = DRIVERDEVMODE_SIGNATURE;
  Odm_StoreChecksum(&pSettings->DriverDM.OemDev);
  return 1;
}

namespace {

// The printer's settings loaded into a whole record, pIn merged into them
// as the flags say (DM_IN_BUFFER) and stored back with DM_UPDATE. The part
// behind the DriverDevMode is zeroed here; the loader fills or zeroes the
// rest. 0 when the printer's settings cannot be had.
int MergeIntoRecord(JobSettings *pWork, const DEVMODEW *pIn, HANDLE hPrinter, LPCWSTR pszPrinterName,
                    DWORD dwFlags) {
  static_assert(offsetof(JobSettings, DriverDM) == 0);
  memset(BytesOf(pWork) + sizeof(DriverDevMode), 0, sizeof(JobSettings) - sizeof(DriverDevMode));
  if (!Drv_LoadPrinterSettings(pWork, hPrinter, pszPrinterName)) return 0;

  DEVMODEW source;
  if ((dwFlags & DM_IN_BUFFER) && pIn && CopyPublicPart(pIn, &source)) {
    if (pIn->dmSpecVersion == DM_SPECVERSION && Drv_IsOwnDevmode(pIn)) {
      memcpy(BytesOf(pWork) + kOemDevOffset, BytesOf(pIn) + kOemDevOffset, sizeof(OEMDEV));
      memcpy(BytesOf(pWork) + kSignatureOffset, BytesOf(pIn) + kSignatureOffset, kSignatureUnit);
    }
    Drv_NormalizeDevmode(pWork, hPrinter, pszPrinterName);
    pWork->DriverDM.OemDev.hPrinter = hPrinter;
    if (auto pfn = reinterpret_cast<PFN_Prc_MergeDMode>(Drv_GetUiProc("Prc_MergeDMode")))
      pfn(&pWork->DriverDM.dmPublic, &pWork->DriverDM.OemDev, 0, &source, pszPrinterName, &pWork->DevDM.Option);
  } else {
    Drv_NormalizeDevmode(pWork, hPrinter, pszPrinterName);
  }

  if (dwFlags & DM_UPDATE) {
    Odm_WritePrivateDevMode(pWork, hPrinter, pszPrinterName);
    BroadcastDevModeChange(pszPrinterName);
  }
  return 1;
}

// The host application's name and version into the output's record, and
// the record's checksum.
void StampHostApp(BYTE *pOutBytes) {
  WCHAR szAppName[DRV_APP_NAME_CCH];
  Drv_GetHostAppName(szAppName);
  int32_t nAppVersion = Drv_GetHostAppVersion();
  memcpy(pOutBytes + kOemDevOffset + kAppNameOffset, szAppName, sizeof(szAppName));
  memcpy(pOutBytes + kOemDevOffset + kAppVersionOffset, &nAppVersion, sizeof(nAppVersion));
  Odm_StoreChecksum(reinterpret_cast<OEMDEV *>(pOutBytes + kOemDevOffset));
}

}  // namespace

int Drv_MergeDevmode(void *pOut, DWORD cbOut, const DEVMODEW *pIn, HANDLE hPrinter, LPCWSTR pszPrinterName,
                     DWORD dwFlags) {
  // The output is bounded by the size the caller gives, never by the sizes
  // found in the output buffer.
  if (pOut) {
    DWORD cbNeeded = (dwFlags & DRV_MERGE_WHOLE_RECORD) ? sizeof(JobSettings) : sizeof(DriverDevMode);
    if (cbOut < cbNeeded) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }
  HGLOBAL hWork = GlobalAlloc(GMEM_FIXED, sizeof(JobSettings));
  if (!hWork) return 0;
  std::unique_ptr<void, HGLOBAL (*)(HGLOBAL)> work(hWork, GlobalFree);
  auto *pWork = static_cast<JobSettings *>(work.get());
  if (!MergeIntoRecord(pWork, pIn, hPrinter, pszPrinterName, dwFlags)) return 0;
  if (!pOut) return 1;
  BYTE *pOutBytes = BytesOf(pOut);
  if (dwFlags & DM_OUT_BUFFER) {
    // The whole DEVMODE of the result: the caller's buffer holds it, and the
    // private part is always the one the public part was merged with.
    memcpy(pOutBytes, pWork, sizeof(DEVMODEW));
    memcpy(pOutBytes + kOemDevOffset, BytesOf(pWork) + kOemDevOffset, sizeof(OEMDEV));
    memcpy(pOutBytes + kSignatureOffset, BytesOf(pWork) + kSignatureOffset, kSignatureUnit);
  }
  if (dwFlags & DRV_MERGE_WHOLE_RECORD) memcpy(pOutBytes, pWork, sizeof(JobSettings));
  StampHostApp(pOutBytes);
  return 1;
}

int Drv_MergeDevmodeInto(JobSettings *pRecord, const DEVMODEW *pIn, HANDLE hPrinter, LPCWSTR pszPrinterName) {
  if (!pRecord || !MergeIntoRecord(pRecord, pIn, hPrinter, pszPrinterName, DM_IN_BUFFER)) return 0;
  StampHostApp(BytesOf(pRecord));
  return 1;
}
