// The device's stamp states, header/footer definitions and registered stamp
// strings: the session reads, the bounded parsing of their answers, the
// per-printer results and the renaming of the option rows that show them.
#include "stamp/device_stamps.h"

#include <win/winspool.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "auth/dwsa_session.h"
#include "constraints/engine.h"
#include "sheet_state.h"
#include "ui_queries.h"

namespace {

// One record for each printer name, created on first use by DataOf; the empty name is also a key,
// used when no name can be had. Records live until Stamp_ResetDeviceStamps.
std::map<std::u16string, std::unique_ptr<DeviceStampData>> g_DeviceStamps;
// Value-initialized, so it reads as fetched nothing and all states off; it is returned for unknown
// printers and copied into every new record.
const DeviceStampData kNoStamps = {};

// The sheet's printer name; empty when it cannot be had.
std::u16string PrinterNameOf(const PageContext *pPage) {
  // A name kept in the sheet's forms comes first; otherwise the spooler is asked, first for the
  // size of level 2 information and then for the information itself.
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  if (forms.pUi && forms.pUi->szPrinterName[0]) return std::u16string(forms.pUi->szPrinterName);
  const HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE) return u"";
  DWORD cb = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &cb);
  if (cb < sizeof(PRINTER_INFO_2W)) return u"";
  std::unique_ptr<BYTE[]> buffer(new BYTE[cb]);
  if (!GetPrinterW(hPrinter, 2, buffer.get(), cb, &cb)) return u"";
  const auto *pInfo = reinterpret_cast<const PRINTER_INFO_2W *>(buffer.get());
  return pInfo->pPrinterName ? std::u16string(pInfo->pPrinterName) : u"";
}

DeviceStampData *DataOf(const PageContext *pPage) {
  // operator[] inserts an empty pointer for a new name, which is replaced here, so the result is
  // never null. Map nodes do not move, so the pointer stays valid until the map is cleared.
  std::unique_ptr<DeviceStampData> &p = g_DeviceStamps[PrinterNameOf(pPage)];
  if (!p) p = std::make_unique<DeviceStampData>(kNoStamps);
  return p.get();
}

// A switch field is on when it holds "On" and its terminator.
bool IsOn(const BYTE *p) { return memcmp(p, "On", 3) == 0; }

// The UTF-8 text of a field of cbField bytes (up to its terminator, never past
// the field) into pszOut, at most cchMax characters and a terminator.
void FieldText(const BYTE *pField, size_t cbField, WCHAR *pszOut, int cchMax) {
  // The output is emptied first so every early return leaves an empty string, and pszOut must hold
  // cchMax characters plus the terminator.
  pszOut[0] = 0;
  const void *pEnd = memchr(pField, 0, cbField);
  // Without a terminator the whole field is converted; for example a 326-byte name with no zero
  // byte converts all 326 bytes and is then cut to cchMax characters.
  const int cb = int(pEnd ? static_cast<const BYTE *>(pEnd) - pField : cbField);
  if (cb == 0) return;
  const int cch = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(pField), cb, nullptr, 0);
  if (cch <= 0) return;
  std::u16string text(size_t(cch), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(pField), cb, text.data(), cch);
  const size_t n = text.size() < size_t(cchMax) ? text.size() : size_t(cchMax);
  memcpy(pszOut, text.data(), n * sizeof(WCHAR));
  pszOut[n] = 0;
}

// Within a definition entry: the field at nOffset up to the next field.
struct EntryField {
  // A field's bytes run from nOffset up to nOffset + cb, and FieldText never reads past that
  // bound.
  size_t nOffset, cb;
};
// Each field ends where the next begins; for example the name runs from 34 to 360, where the date
// starts.
constexpr EntryField kState = {0, 34}, kName = {34, 326}, kDate = {360, 32}, kTime = {392, 32},
                     kHeader = {424, 160}, kFooter = {712, 160};
// Four 32-byte switches follow each text: the header switches fill 584 to 712, where the footer
// text begins, and the footer switches fill 872 to 1000.
constexpr size_t kHeaderSwitches = 584, kFooterSwitches = 872, kSwitchSize = 32;

bool EntryOn(const BYTE *pEntry, size_t nOffset) { return IsOn(pEntry + nOffset); }

// Six bytes are compared so the terminator must match as well. "Date1" to "Date5" give 0 to 4, and
// an unknown value also gives 0.
int16_t DateFormatOf(const BYTE *pEntry) {
  static const char *const kDates[] = {"Date1", "Date2", "Date3", "Date4", "Date5"};
  for (int i = 0; i < 5; ++i)
    if (memcmp(pEntry + kDate.nOffset, kDates[i], 6) == 0) return int16_t(i);
  return 0;
}
// "Time1" gives 1 and "Time2" gives 2; any other value gives 0.
int16_t TimeFormatOf(const BYTE *pEntry) {
  if (memcmp(pEntry + kTime.nOffset, "Time1", 6) == 0) return 1;
  if (memcmp(pEntry + kTime.nOffset, "Time2", 6) == 0) return 2;
  return 0;
}

void TakeEntry(const BYTE *pEntry, DeviceHeaderFooter *pRec) {
  FieldText(pEntry + kName.nOffset, kName.cb, pRec->szName, 31);
  pRec->nDateFormat = DateFormatOf(pEntry);
  pRec->nTimeFormat = TimeFormatOf(pEntry);
  FieldText(pEntry + kHeader.nOffset, kHeader.cb, pRec->szHeader, 127);
  FieldText(pEntry + kFooter.nOffset, kFooter.cb, pRec->szFooter, 127);
  BYTE *pHeader[] = {&pRec->bHeaderUserName, &pRec->bHeaderDateTime, &pRec->bHeaderSerialNum, &pRec->bHeaderJobNum};
  BYTE *pFooter[] = {&pRec->bFooterUserName, &pRec->bFooterDateTime, &pRec->bFooterSerialNum, &pRec->bFooterJobNum};
  // Switch i lies i * 32 bytes past the start of its block; for example the header date/time
  // switch is at 584 + 32 = 616.
  for (size_t i = 0; i < 4; ++i) {
    *pHeader[i] = EntryOn(pEntry, kHeaderSwitches + i * kSwitchSize);
    *pFooter[i] = EntryOn(pEntry, kFooterSwitches + i * kSwitchSize);
  }
}

// With a work area the host is fetched once and marked as fetched. Without one it is fetched on
// every call and an empty host is passed. Callers treat a null result as no session.
DwsaSession *OpenSession(HWND hwnd, const PageContext *pPage) {
  // The printer's address, fetched once for the sheet as its pages do.
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (!pWork || !pWork->bPrinterHostFetched) {
    Ui_FetchPrinterHost(nullptr, pPage);
    if (pWork) pWork->bPrinterHostFetched = 1;
  }
  const BOOL bMiddle = Auth_IsMiddleServerAuth(g_pDeviceModel, Ui_GetDevOption(pPage), nullptr);
  return DWSA_StartupAndConnect(hwnd, Ui_GetPrinterHandle(pPage), Ui_GetOemDev(pPage),
                                pWork ? pWork->szPrinterHost : "", bMiddle);
}

// Runs on both the success and failure paths, so the constraint facts always match the stored
// states.
void PublishStates(const DeviceStampStates &states) {
  g_CstDialogFacts.bEnforceCopyProtect = states.bCopyProtect;
  g_CstDialogFacts.bEnforceHeaderFooter = states.bHeaderFooter;
  g_CstDialogFacts.bEnforceDateStamp = states.bDateTime;
  g_CstDialogFacts.bEnforcePageNumber = states.bPageNumber;
}

}  // namespace

const DeviceStampData *Stamp_GetDeviceStamps(const PageContext *pPage) {
  // A lookup only: an unknown printer gets kNoStamps and no record is created.
  const auto it = g_DeviceStamps.find(PrinterNameOf(pPage));
  return it == g_DeviceStamps.end() ? &kNoStamps : it->second.get();
}

// Frees every record, so pointers from DataOf or Stamp_GetDeviceStamps must not be used
// afterwards; pointers to kNoStamps stay valid.
void Stamp_ResetDeviceStamps(void) { g_DeviceStamps.clear(); }

// First every row's text and device flag are restored from the start-up copy, then row i takes the
// name of device record i when that record is defined and gets its device flag set. The device
// flag is the byte right after the OptionValueRow members.
void Stamp_RenameHeaderFooterRows(const DeviceStampData *pData, OptionValueRow145 *pTable,
                                  const OptionValueRow145 *pCopyTable, DWORD cRows) {
  // Rows of 145 bytes keep their members unaligned: they are reached by bytes.
  constexpr size_t kText = offsetof(OptionValueRow, szText), cbText = sizeof(OptionValueRow::szText);
  constexpr size_t kKey = offsetof(OptionValueRow, szKey), kDeviceFlag = sizeof(OptionValueRow);
  BYTE *pRows = reinterpret_cast<BYTE *>(pTable);
  const BYTE *pCopy = reinterpret_cast<const BYTE *>(pCopyTable);
  if (!pRows || cRows == 0) return;
  // Whether the copy was taken is judged from the key of its first row.
  if (pCopy && pCopy[kKey]) {  // the start-up copy was taken
    for (DWORD i = 0; i < cRows; ++i) {
      memcpy(pRows + i * OPTION_ROW145_SIZE + kText, pCopy + i * OPTION_ROW145_SIZE + kText, cbText);
      pRows[i * OPTION_ROW145_SIZE + kDeviceFlag] = pCopy[i * OPTION_ROW145_SIZE + kDeviceFlag];
    }
  }
  if (!pData || !pData->bFetched) return;
  for (DWORD i = 0; i < STAMP_DEVICE_RECORDS && i < cRows; ++i) {
    BYTE *pRow = pRows + i * OPTION_ROW145_SIZE;
    if (!pRow[kKey]) break;  // the end of the table: no later row is renamed
    const DeviceHeaderFooter &rec = pData->Records[i];
    if (!rec.bDefined) continue;
    memset(pRow + kText, 0, cbText);
    memcpy(pRow + kText, rec.szName, sizeof rec.szName);  // at most 31 characters and the terminator
    pRow[kDeviceFlag] = 1;
  }
}

void Stamp_RenameHeaderFooterRows(const DeviceStampData *pData) {
  // The smaller of the two row counts is used, so neither table is indexed past its end.
  const DWORD cRows = g_OptRows_HFE_SelectDevSetting < g_OptRows_HFE_SelectDevSetting_Copy
                          ? g_OptRows_HFE_SelectDevSetting
                          : g_OptRows_HFE_SelectDevSetting_Copy;
  Stamp_RenameHeaderFooterRows(pData, g_Opt_HFE_SelectDevSetting, g_Opt_HFE_SelectDevSetting_Copy, cRows);
}

void Stamp_ApplyHeaderFooterAnswer(const BYTE *pAnswer, DeviceStampData *pData) {
  int16_t nCount = 0;
  // The count is copied out byte by byte because the answer gives no alignment.
  memcpy(&nCount, pAnswer, 2);
  pData->bNoneDefined = nCount <= 0;
  // The count is clamped: for example -1 takes no entries and sets bNoneDefined, while a count
  // above STAMP_DEVICE_RECORDS takes only that many.
  const int nTaken = nCount < 0 ? 0 : nCount > STAMP_DEVICE_RECORDS ? STAMP_DEVICE_RECORDS : nCount;
  for (int i = 0; i < STAMP_DEVICE_RECORDS; ++i) {
    DeviceHeaderFooter &rec = pData->Records[i];
    memset(&rec, 0, sizeof rec);
    if (i >= nTaken) continue;  // a record past the count keeps nothing of an earlier read
    const BYTE *pEntry = pAnswer + STAMP_KIND5_ENTRIES + size_t(i) * STAMP_KIND5_ENTRY_SIZE;
    // An entry whose state field is not "On" leaves its record zeroed, so it is not defined.
    if (!EntryOn(pEntry, kState.nOffset)) continue;
    rec.bDefined = 1;
    TakeEntry(pEntry, &rec);
  }
  // bFetched is set even when no record is defined.
  pData->bFetched = 1;
}

int Stamp_ReadDeviceHeaderFooters(DwsaSession *pSession, const PageContext *pPage) {
  DeviceStampData *pData = DataOf(pPage);
  // The flags are cleared first, so a failed read leaves bFetched at 0 and the renaming then only
  // restores the rows from the copy.
  pData->bFetched = 0;
  pData->bNoneDefined = 0;
  // The trailing () zero-fills the buffer, and nothrow turns a failed allocation into a result of
  // 0.
  std::unique_ptr<BYTE[]> answer(new (std::nothrow) BYTE[DWSA_PERMANENT_SETTING5_SIZE]());
  int nResult = 0;
  if (answer && Dwsa_GetDevicePermanentSetting(pSession, 5, answer.get()) == DWSA_RESULT_OK) {
    Stamp_ApplyHeaderFooterAnswer(answer.get(), pData);
    nResult = 1;
  }
  Stamp_RenameHeaderFooterRows(pData);
  return nResult;
}

int Stamp_FetchDeviceHeaderFooters(HWND hwnd, const PageContext *pPage) {
  DwsaSession *pSession = OpenSession(hwnd, pPage);
  if (!pSession) {
    DeviceStampData *pData = DataOf(pPage);
    pData->bFetched = 0;
    pData->bNoneDefined = 0;
    Stamp_RenameHeaderFooterRows(pData);
    return 0;
  }
  const int nResult = Stamp_ReadDeviceHeaderFooters(pSession, pPage);
  DWSA_Cleanup(pSession);
  return nResult;
}

// States and definitions are read in one session. bDeviceStampsValid reflects only the state read,
// and the result is 1 only when both reads succeed. A failed state read with a session leaves
// States as an earlier read left them.
int Stamp_QueryDeviceStampStates(HWND hPage, const PageContext *pPage) {
  DeviceStampData *pData = DataOf(pPage);
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  DwsaSession *pSession = OpenSession(hPage, pPage);
  if (!pSession) {
    pData->States = {};
    pData->bFetched = 0;
    pData->bNoneDefined = 0;
    Stamp_RenameHeaderFooterRows(pData);
    if (pWork) pWork->bDeviceStampsValid = 0;
    PublishStates(pData->States);
    return 0;
  }
  int bStates = 0;
  std::unique_ptr<BYTE[]> answer(new (std::nothrow) BYTE[DWSA_PERMANENT_SETTING4_SIZE]());
  if (answer && Dwsa_GetDevicePermanentSetting(pSession, 4, answer.get()) == DWSA_RESULT_OK) {
    const BYTE *p = answer.get();
    pData->States.bCopyProtect = IsOn(p + STAMP_KIND4_COPYPROTECT);
    pData->States.bHeaderFooter = IsOn(p + STAMP_KIND4_HEADERFOOTER);
    // The copy-protect and header/footer states are "On" strings, while page number and date/time
    // are single bytes compared with 1.
    pData->States.bPageNumber = p[STAMP_KIND4_PAGENUMBER] == 1;
    pData->States.bDateTime = p[STAMP_KIND4_DATETIME] == 1;
    bStates = 1;
  }
  const int bDefinitions = Stamp_ReadDeviceHeaderFooters(pSession, pPage);
  DWSA_Cleanup(pSession);
  if (pWork) pWork->bDeviceStampsValid = bStates;
  PublishStates(pData->States);
  return bStates && bDefinitions;
}

// Does the same resetting as the failure path of Stamp_QueryDeviceStampStates, without opening a
// session.
void Stamp_ClearDeviceStampStates(const PageContext *pPage) {
  DeviceStampData *pData = DataOf(pPage);
  pData->States = {};
  pData->bFetched = 0;
  pData->bNoneDefined = 0;
  if (PageWorkArea *pWork = Ui_GetPageWorkArea(pPage)) pWork->bDeviceStampsValid = 0;
  PublishStates(pData->States);
}

void Cpe_ApplyDeviceStampStrings(const BYTE *pAnswer) {
  // Rows of 146 bytes keep their members unaligned: they are reached by bytes.
  constexpr size_t kText = offsetof(OptionValueRow, szText), cbText = sizeof(OptionValueRow::szText);
  constexpr size_t kDeviceFlag = sizeof(OptionValueRow), kRegistered = sizeof(OptionValueRow) + 1;
  constexpr int kRows = int(sizeof g_CpeStringList / sizeof g_CpeStringList[0]);
  BYTE *pRows = reinterpret_cast<BYTE *>(g_CpeStringList);
  const BYTE *pCopy = reinterpret_cast<const BYTE *>(g_Opt_CPE_String_Copy);
  // Only the text and the registered byte are restored from the copy; the device flag of each row
  // is left as it is.
  if (pCopy[offsetof(OptionValueRow, szKey)]) {  // a start-up copy was taken
    for (int i = 0; i < kRows && DWORD(i) < g_OptRows_CPE_String_Copy; ++i) {
      memcpy(pRows + i * OPTION_ROW146_SIZE + kText, pCopy + i * OPTION_ROW146_SIZE + kText, cbText);
      pRows[i * OPTION_ROW146_SIZE + kRegistered] = pCopy[i * OPTION_ROW146_SIZE + kRegistered];
    }
  }
  if (!pAnswer) return;
  int16_t nCount = 0;
  memcpy(&nCount, pAnswer, 2);
  // The count is clamped to 0 through STAMP_KIND6_MAX_ENTRIES. Each entry holds a number in bytes
  // 0 to 3, a flag in byte 4 and the name from byte 5.
  const int nTaken = nCount < 0 ? 0 : nCount > STAMP_KIND6_MAX_ENTRIES ? STAMP_KIND6_MAX_ENTRIES : nCount;
  for (int i = 0; i < nTaken; ++i) {
    const BYTE *pEntry = pAnswer + STAMP_KIND6_ENTRIES + size_t(i) * STAMP_KIND6_ENTRY_SIZE;
    int32_t nNumber = 0;
    memcpy(&nNumber, pEntry, 4);
    if (!pEntry[4]) continue;
    int nSeen = 0;
    for (int r = 0; r < kRows && pRows[r * OPTION_ROW146_SIZE + offsetof(OptionValueRow, szKey)]; ++r) {
      BYTE *pRow = pRows + r * OPTION_ROW146_SIZE;
      // The number counts only rows with the device flag, starting at 1: with flags 0, 1, 1 the
      // number 2 names the third row. A number of 0 or less matches no row.
      if (!pRow[kDeviceFlag] || ++nSeen != nNumber) continue;
      WCHAR szName[32] = {};
      // The name is cut to 31 characters, and the zeroed 32-character buffer keeps the terminator.
      FieldText(pEntry + 5, STAMP_KIND6_ENTRY_SIZE - 5, szName, 31);
      memset(pRow + kText, 0, cbText);
      memcpy(pRow + kText, szName, sizeof szName);
      pRow[kRegistered] = 1;
      break;
    }
  }
}

int Cpe_FetchDeviceStampStrings(HWND hwnd, const PageContext *pPage) {
  DwsaSession *pSession = OpenSession(hwnd, pPage);
  // The result is 1 whenever a session opens, even when allocation or the request fails.
  if (!pSession) return 0;
  std::unique_ptr<BYTE[]> answer(new (std::nothrow) BYTE[DWSA_FILE_INFO6_SIZE]());
  if (answer) {
    static const int32_t kRequest[4] = {0, 1, 8, 0};
    Dwsa_GetFileInfo(pSession, 6, kRequest, answer.get());
    Cpe_ApplyDeviceStampStrings(answer.get());  // also after a failed call: the answer is then all zero
  }
  DWSA_Cleanup(pSession);
  return 1;
}

LPCWSTR Stamp_GetHeaderFooterText(LPCSTR pszKey) {
  // A row with a zero first control identifier and an empty key ends the table. Keys are compared
  // up to the key field's size, and an unknown key gives an empty string.
  for (const DispStringRow *p = g_DispStr_Dlg_HeaderFooterEdit; p->nControlIds[0] != 0 || p->szKey[0]; ++p)
    if (strncmp(p->szKey, pszKey, sizeof p->szKey) == 0) return p->szText;
  return u"";
}
