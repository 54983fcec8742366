// The settings-transfer exports: a printer's settings to a settings file, a
// file back into the printer's defaults (all or nothing), a file as the
// administrator defaults; the search for the private record in a DEVMODE.
#include <algorithm>
#include <standin/transaction.h>
#include <win/strsafe.h>
#include <win/winspool.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/layout_dialogs.h"
#include "dproc.h"
#include "settings_file/overlay_transfer.h"
#include "settings_file/settings_sections.h"
#include "settings_file/settings_transfer.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "watermark/store.h"

namespace {

// Room for 259 characters and the terminator, for both the printer name and the file path.
#define SPRINST_PATH_CCH 260

// The buffer is zeroed first, so a null or failed input leaves an empty string. The terminator is
// converted too, so a text that does not fit with its terminator makes MultiByteToWideChar return
// 0, and the result is false rather than a cut path.
bool ToWide(LPCSTR psz, WCHAR (&sz)[SPRINST_PATH_CCH]) {
  memset(sz, 0, sizeof sz);
  if (!psz) return false;
  return MultiByteToWideChar(CP_ACP, 0, psz, -1, sz, SPRINST_PATH_CCH) > 0;
}

// The handle is closed when the export's scope ends, so every early return of the exports releases
// the printer.
struct PrinterHandle {
  HANDLE h = nullptr;
  ~PrinterHandle() {
    if (h) ClosePrinter(h);
  }
};

using Doc = SettingTextPtr;

// The bundle of one call, its lists released at the end.
struct Bundle : SettingsBundle {
  // Value-initialised, so every list pointer of the bundle starts null and every count zero; the
  // destructor hands whatever lists were loaded to Es_FreeBundleLists on every path out.
  Bundle() : SettingsBundle{} {}
  ~Bundle() { Es_FreeBundleLists(this); }
};

// The printer's current DEVMODE and the record inside it.
DWORD GetCurrentDevMode(HANDLE hPrinter, LPWSTR pszPrinter, std::vector<BYTE> *pBytes, OEMDEV **ppOemDev) {
  // The first call, with no output buffer, asks for the size needed; zero or a negative result
  // means no DEVMODE can be had.
  const LONG cb = DocumentPropertiesW(nullptr, hPrinter, pszPrinter, nullptr, nullptr, 0);
  if (cb <= 0) return SPRINST_E_DEVMODE;
  try {
    // A failed allocation is turned into SPRINST_E_MEMORY instead of leaving the export by an
    // exception.
    pBytes->assign(static_cast<size_t>(cb), 0);
  } catch (const std::bad_alloc &) {
    return SPRINST_E_MEMORY;
  }
  auto *pDm = reinterpret_cast<DEVMODEW *>(pBytes->data());
  if (DocumentPropertiesW(nullptr, hPrinter, pszPrinter, pDm, nullptr, DM_OUT_BUFFER) != IDOK)
    return SPRINST_E_DEVMODE;
  // The public part and the driver-extra bytes must both lie within the bytes returned, because
  // FindOEMDevPtr searches dmDriverExtra bytes starting dmSize bytes in.
  if (static_cast<size_t>(pDm->dmSize) + pDm->dmDriverExtra > pBytes->size()) return SPRINST_E_DEVMODE;
  *ppOemDev = FindOEMDevPtr(pDm);
  return *ppOemDev ? SPRINST_OK : SPRINST_E_DEVMODE;
}

// The stored printer-wide part: "Private DevMode01" then "...02" into the
// 1,244-byte block, each read with the room left.
DWORD ReadPrivateDevMode(HANDLE hPrinter, DevDMode *pBlock, DWORD *pdwError) {
  // The values are read back to back into the block: each one lands after what the earlier ones
  // gave, with room capped at DEVDMODE_PART1_SIZE and at what is left of the block.
  BYTE *p = reinterpret_cast<BYTE *>(pBlock);
  DWORD dwAt = 0;
  for (LPCWSTR pszName : {DEVDMODE_PART1_NAME, DEVDMODE_PART2_NAME}) {
    const DWORD cbRoom = std::min<DWORD>(DEVDMODE_PART1_SIZE, sizeof(DevDMode) - dwAt);
    DWORD dwType = 0, cbNeeded = 0;
    const DWORD dwError =
        GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), &dwType, p + dwAt, cbRoom, &cbNeeded);
    // Any result but ERROR_SUCCESS fails, ERROR_MORE_DATA included, and the code is handed out so
    // ReadDevOption can tell a missing value from other errors.
    if (dwError != ERROR_SUCCESS) {
      if (pdwError) *pdwError = dwError;
      return SPRINST_E_READ_DEVOPTION;
    }
    // The offset moves by the smaller of the size needed and the room, so it never passes the end
    // of the block.
    dwAt += std::min(cbNeeded, cbRoom);
  }
  return SPRINST_OK;
}

// Only the Option member of the stored block is taken. A value never stored (ERROR_FILE_NOT_FOUND)
// gives g_DefaultDevOption; any other error fails.
DWORD ReadDevOption(HANDLE hPrinter, DevOption *pOption) {
  DevDMode block = {};
  DWORD dwError = 0;
  if (ReadPrivateDevMode(hPrinter, &block, &dwError) == SPRINST_OK) {
    *pOption = block.Option;
    return SPRINST_OK;
  }
  if (dwError == ERROR_FILE_NOT_FOUND) {
    *pOption = g_DefaultDevOption;
    return SPRINST_OK;
  }
  return SPRINST_E_READ_DEVOPTION;
}

// Part 1 is written from the block's start and part 2 right after it; the && stops at the first
// failure, and the callers' transaction undoes a part already written.
BOOL WritePrivateDevMode(HANDLE hPrinter, const DevDMode *pBlock) {
  BYTE *p = reinterpret_cast<BYTE *>(const_cast<DevDMode *>(pBlock));
  return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(DEVDMODE_PART1_NAME), REG_BINARY, p, DEVDMODE_PART1_SIZE) ==
             ERROR_SUCCESS &&
         SetPrinterDataW(hPrinter, const_cast<LPWSTR>(DEVDMODE_PART2_NAME), REG_BINARY, p + DEVDMODE_PART1_SIZE,
                         DEVDMODE_PART2_SIZE) == ERROR_SUCCESS;
}

// A file whose version is not 1: what of its [DriverInfo] section is missing
// is noted, when something is.
DWORD RefuseVersion(const SettingText *pDoc) {
  // Only the first cause that applies is noted. When versionnum is present but not 1, nothing is
  // noted and only the code is returned.
  if (Stx_BeginsWithMark(pDoc))
    Stx_NoteFileProblem("It begins with two byte-order marks: its first line is no section header, and it has no "
                        "[DriverInfo] section to give its version.");
  else if (!Stx_HasSection(pDoc, u"DriverInfo"))
    Stx_NoteFileProblem("It has no [DriverInfo] section to give its version.");
  else if (!Stx_HasValue(pDoc, u"DriverInfo", u"versionnum"))
    Stx_NoteFileProblem("Its [DriverInfo] section has no versionnum to give its version.");
  return SPRINST_E_VERSION;
}

DWORD CheckFileHeader(HANDLE hPrinter, const SettingText *pDoc, const PresetHeader &header) {
  // The checks run in order (version, model, language), and the first mismatch is the result.
  if (header.versionnum != 1) return RefuseVersion(pDoc);
  WCHAR szModel[32] = {};
  // The fields are copied and terminated at their last unit, so a field filled to its full width
  // without a terminator still compares as a string. The model is compared exactly against the
  // driver name; the language is compared without regard to case.
  memcpy(szModel, header.szModel, sizeof szModel);
  szModel[31] = 0;
  if (std::u16string(szModel) != std::u16string(Dev_GetDriverName(hPrinter))) return SPRINST_E_MODEL;
  WCHAR szLanguage[8] = {};
  memcpy(szLanguage, header.szLanguage, sizeof szLanguage);
  szLanguage[7] = 0;
  if (lstrcmpiW(szLanguage, Dev_GetLanguageTag()) != 0) return SPRINST_E_LANGUAGE;
  return SPRINST_OK;
}

// The whole destination is zeroed and at most cchDest - 1 units are copied, so the result is
// always terminated; a null source gives an empty text. With cchDest 8, "DD-SETTING" becomes
// "DD-SETT".
void CopyText(WCHAR *pDest, size_t cchDest, LPCWSTR pszSource) {
  memset(pDest, 0, cchDest * sizeof(WCHAR));
  for (size_t i = 0; pszSource && pszSource[i] && i + 1 < cchDest; ++i) pDest[i] = pszSource[i];
}

// The user's ten per-page lists as the sheet shows them: an unnamed list
// with its defaults. A list for which memory cannot be had stays null.
void LoadInterSheetLists(LPCWSTR pszPrinter, LPCWSTR pszDriver, SettingsBundle *pBundle) {
  // List n goes into slot n - 1. A loaded list with an empty name gets the defaults of its number.
  for (int n = 1; n <= ES_INTERSHEET_LISTS; ++n) {
    InterSheetListData *pList = Reg_LoadInterSheetList(nullptr, nullptr, nullptr, pszPrinter, pszDriver, n);
    if (pList && !pList->szListName[0]) Dlg_DefaultInterSheetList(pList, n);
    pBundle->pInterSheet[n - 1] = pList;
  }
}

} // namespace

OEMDEV *FindOEMDevPtr(DEVMODEW *pDevMode) {
  Ui_EnsureUiLoaded();
  if (!pDevMode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only a record that lies whole within the driver-extra bytes is taken.
  OEMDEV *pOemDev = Odm_FindInDriverExtra(reinterpret_cast<BYTE *>(pDevMode) + pDevMode->dmSize,
                                          pDevMode->dmDriverExtra);
  if (!pOemDev) SetLastError(ERROR_INVALID_DATA);
  return pOemDev;
}

DWORD SPRINST_SettingExport(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  Ui_EnsureUiLoaded();
  // The thread's file problem and notes are cleared, so the text of this call's result carries
  // nothing from an earlier call.
  Stx_ClearFileProblem();
  Sprinst_ClearNotes();
  WCHAR szPrinter[SPRINST_PATH_CCH], szPath[SPRINST_PATH_CCH];
  // A path that cannot be converted is reported only at the end, as SPRINST_E_WRITE_FILE, after
  // everything has been gathered.
  const bool bPath = ToWide(pszFilePath, szPath);
  PrinterHandle printer;
  if (!ToWide(pszPrinterName, szPrinter) || !OpenPrinterW(szPrinter, &printer.h, nullptr))
    return SPRINST_E_OPEN_PRINTER;
  WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
  CopyText(szDriver, UI_DRIVER_NAME_CCH, Dev_GetDriverName(printer.h));

  Bundle bundle;
  // The header written here is what CheckFileHeader asks for on import: version 1, this printer's
  // driver name and this language tag.
  memcpy(bundle.Header.magic, "QDES", 4);
  bundle.Header.versionnum = 1;
  CopyText(bundle.Header.szName, 32, u"DD-SETTING");
  CopyText(bundle.Header.szModel, 32, szDriver);
  // An empty driver version falls back to kUiVersionDefaults.
  CopyText(bundle.Header.szVersion, 16, g_UiVersions.szDriver[0] ? g_UiVersions.szDriver : kUiVersionDefaults.szDriver);
  CopyText(bundle.Header.szSystem, 32, u"Windows NT x64");
  CopyText(bundle.Header.szLanguage, 8, Dev_GetLanguageTag());

  std::vector<BYTE> devmode;
  OEMDEV *pOemDev = nullptr;
  if (const DWORD dw = GetCurrentDevMode(printer.h, szPrinter, &devmode, &pOemDev)) return dw;
  bundle.pOemDev = pOemDev;

  LoadInterSheetLists(szPrinter, szDriver, &bundle);
  if (!Es_LoadOverlayEntries(szPrinter, szDriver, &bundle.pOverlay, &bundle.nOverlay)) return SPRINST_E_MEMORY;

  WatermarkRecord *pShared = nullptr, *pUser = nullptr;
  const int nShared = Wm_LoadSharedWatermarks(printer.h, &pShared);
  const int nUser = Wm_LoadUserWatermarks(szPrinter, szDriver, &pUser);
  bundle.pSharedWm = pShared;
  // A count is kept only when its list was loaded; otherwise it is 0, so the writer sees no
  // entries.
  bundle.nSharedWm = pShared ? static_cast<uint32_t>(nShared) : 0;
  bundle.pUserWm = pUser;
  bundle.nUserWm = pUser ? static_cast<uint32_t>(nUser) : 0;
  WatermarkOrderEntry *pOrder = nullptr;
  // The order is loaded against the counts just settled, so a null list is passed with count 0.
  const int nOrder = Wm_LoadWatermarkOrder(szPrinter, szDriver, bundle.nSharedWm, pShared, bundle.nUserWm, pUser,
                                           &pOrder);
  bundle.pWmOrder = pOrder;
  bundle.nWmOrder = pOrder ? static_cast<uint32_t>(nOrder) : 0;

  if (ReadDevOption(printer.h, &bundle.Option) != SPRINST_OK) return SPRINST_E_READ_DEVOPTION;
  // Custom paper that cannot be read is written as zeros instead of failing the export.
  if (!Page_ReadCustomPaperData(printer.h, &bundle.CustomPaper)) memset(&bundle.CustomPaper, 0, sizeof bundle.CustomPaper);

  Doc doc(Stx_CreateDocument());
  if (!doc) return SPRINST_E_MEMORY;
  // Es_XferSettingsFile runs with 1 here to fill the document from the bundle; the imports pass 0
  // and then read bundle.Header.
  if (!Es_XferSettingsFile(1, doc.get(), &bundle) || !bPath || !Stx_WriteFile(doc.get(), szPath))
    return SPRINST_E_WRITE_FILE;
  return SPRINST_OK;
}

DWORD SPRINST_SettingImport(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  Ui_EnsureUiLoaded();
  Stx_ClearFileProblem();
  Sprinst_ClearNotes();
  WCHAR szPrinter[SPRINST_PATH_CCH], szPath[SPRINST_PATH_CCH];
  const bool bPath = ToWide(pszFilePath, szPath);
  PrinterHandle printer;
  if (!ToWide(pszPrinterName, szPrinter)) return SPRINST_E_OPEN_PRINTER;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Full access is tried first. Without it the import still runs, but the stored block, custom
  // paper, shared watermarks and the level 8 default are not written.
  bool bFull = OpenPrinterW(szPrinter, &printer.h, &all);
  if (!bFull && !OpenPrinterW(szPrinter, &printer.h, nullptr)) return SPRINST_E_OPEN_PRINTER;
  WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
  CopyText(szDriver, UI_DRIVER_NAME_CCH, Dev_GetDriverName(printer.h));

  Bundle bundle;
  std::vector<BYTE> devmode;
  OEMDEV *pOemDev = nullptr;
  if (const DWORD dw = GetCurrentDevMode(printer.h, szPrinter, &devmode, &pOemDev)) return dw;
  bundle.pOemDev = pOemDev;
  auto *pDevMode = reinterpret_cast<DEVMODEW *>(devmode.data());

  // The printer's current values are loaded into the bundle before the file is read, so any key
  // the file lacks keeps the printer's value.
  if (ReadDevOption(printer.h, &bundle.Option) != SPRINST_OK) return SPRINST_E_READ_DEVOPTION;
  Page_ReadCustomPaperData(printer.h, &bundle.CustomPaper);
  // The per-page lists too: a list's keys that the file lacks keep the
  // printer's values.
  LoadInterSheetLists(szPrinter, szDriver, &bundle);

  if (!bPath) return SPRINST_E_READ_FILE;
  Doc doc(Stx_ReadFile(szPath));
  if (!doc || !Es_XferSettingsFile(0, doc.get(), &bundle)) return SPRINST_E_READ_FILE;
  if (const DWORD dw = CheckFileHeader(printer.h, doc.get(), bundle.Header)) return dw;

  // Everything that can fail is read and checked before the first write.
  DevDMode stored = {};
  // With full access the stored block is read whole so that its other members survive: only Option
  // is replaced below.
  if (bFull && ReadPrivateDevMode(printer.h, &stored, nullptr) != SPRINST_OK) return SPRINST_E_PRINTER_WIDE;
  // The watermarks the printer keeps where the file has no list of its own.
  uint32_t nKeptShared = 0, nKeptUser = 0;
  {
    WatermarkRecord *pShared = nullptr, *pUser = nullptr;
    const int nShared = Wm_LoadSharedWatermarks(printer.h, &pShared);
    const int nUser = Wm_LoadUserWatermarks(szPrinter, szDriver, &pUser);
    // Only the counts are kept, and the lists are freed at once; a negative count is taken as 0.
    if (pShared) nKeptShared = static_cast<uint32_t>(std::max(nShared, 0)), GlobalFree(pShared);
    if (pUser) nKeptUser = static_cast<uint32_t>(std::max(nUser, 0)), GlobalFree(pUser);
  }

  // The writes, in one transaction of the store: a failed or interrupted
  // import leaves every store as it was.
  HANDLE hTransaction = Standin_BeginStoreTransaction();
  // A transaction that cannot be begun fails the import before any write.
  if (!hTransaction) return SPRINST_E_STORE_DEVMODE;
  DWORD dwResult = SPRINST_OK;
  // Only the first failure's code is kept. Later steps still run, and the rollback below undoes
  // all of them.
  auto Fail = [&](DWORD dwCode) {
    if (dwResult == SPRINST_OK) dwResult = dwCode;
  };
  // The lists the file has a section for; the others stay as they are stored.
  for (int n = 1; n <= ES_INTERSHEET_LISTS; ++n) {
    WCHAR szSection[16];
    // The section names are "InterSheet1" to "InterSheet10". A list is saved only if it was loaded
    // and the file has its section.
    StringCchPrintfW(szSection, 16, u"InterSheet%d", n);
    if (bundle.pInterSheet[n - 1] && Stx_HasSection(doc.get(), szSection) &&
        !Reg_SaveInterSheetList(nullptr, szPrinter, szDriver, n, bundle.pInterSheet[n - 1]))
      Fail(SPRINST_E_STORE_DEVMODE);
  }
  // The chosen form follows its form to its place in the stored list.
  uint32_t nForms = ES_OVERLAY_UNCHANGED;
  // This is the record's form position before the list is replaced. Es_ReplaceOverlayList moves
  // nChosen to that form's new place, and a negative nChosen means the form was left out.
  const int32_t nChosenEntry = pOemDev->nFormListPos;
  int32_t nChosen = nChosenEntry;
  if (bundle.pOverlay) {
    BOOL bStored = FALSE;
    nForms = Es_ReplaceOverlayList(szPrinter, szDriver, bundle.pOverlay, bundle.nOverlay, &bStored, &nChosen,
                                   pOemDev->bOverlay == 1);
    if (!bStored) Fail(SPRINST_E_STORE_DEVMODE);
  }
  if (bFull && bundle.pSharedWm &&
      !Wm_SaveSharedWatermarks(szPrinter, bundle.pSharedWm, static_cast<int>(bundle.nSharedWm)))
    Fail(SPRINST_E_PRINTER_WIDE);
  if (bundle.pUserWm && !Wm_SaveUserWatermarks(szPrinter, szDriver, bundle.pUserWm, static_cast<int>(bundle.nUserWm)))
    Fail(SPRINST_E_STORE_DEVMODE);
  if (bundle.pWmOrder &&
      !Wm_SaveWatermarkOrder(szPrinter, szDriver, bundle.pWmOrder, static_cast<int>(bundle.nWmOrder)))
    Fail(SPRINST_E_STORE_DEVMODE);

  // The watermarks the printer now holds: the file's lists where it has
  // them (the shared one only with full access), else the kept ones.
  const uint32_t nWatermarks =
      (bFull && bundle.pSharedWm ? bundle.nSharedWm : nKeptShared) + (bundle.pUserWm ? bundle.nUserWm : nKeptUser);
  // When the forms are unchanged, only the watermark position is checked. For example, with 3
  // watermarks a position of 5 becomes 0.
  if (nForms == ES_OVERLAY_UNCHANGED) {
    if (pOemDev->wWmkListPos >= nWatermarks) pOemDev->wWmkListPos = 0;
  } else if (nChosenEntry >= 0 && static_cast<uint32_t>(nChosenEntry) < bundle.nOverlay && nChosen < 0) {
    // The chosen form was left out: no other form takes its place.
    pOemDev->bOverlay = 0;
    pOemDev->nFormListPos = -1;
    if (pOemDev->wWmkListPos >= nWatermarks) pOemDev->wWmkListPos = 0;
  } else {
    pOemDev->nFormListPos = static_cast<int16_t>(nChosen);
    Es_NormalizeListPositions(pOemDev, nForms, nWatermarks);
  }
  // Without full access, stored stays zeroed apart from Option, and it is never written.
  stored.Option = bundle.Option;
  Prc_UpdateCmnDModeArea(pDevMode, pOemDev, &stored, 0, szPrinter);

  // Printer-wide values are written only with full access and only after no earlier failure.
  if (bFull && dwResult == SPRINST_OK) {
    if (!WritePrivateDevMode(printer.h, &stored) ||
        SetPrinterDataW(printer.h, const_cast<LPWSTR>(CUSTOM_PAPER_VALUE_NAME), REG_BINARY,
                        reinterpret_cast<LPBYTE>(&bundle.CustomPaper), sizeof(CustomPaperData)) != ERROR_SUCCESS)
      Fail(SPRINST_E_PRINTER_WIDE);
  }
  if (dwResult == SPRINST_OK) {
    // The checksum is stored after the last change to the record and before the record becomes the
    // default, so it covers the final bytes.
    Odm_StoreChecksum(pOemDev);
    PRINTER_INFO_9W info9 = {pDevMode};
    PRINTER_INFO_8W info8 = {pDevMode};
    // Level 9 sets the user's default DEVMODE; level 8, the printer's global default, needs full
    // access.
    if (!SetPrinterW(printer.h, 9, reinterpret_cast<LPBYTE>(&info9), 0) ||
        (bFull && !SetPrinterW(printer.h, 8, reinterpret_cast<LPBYTE>(&info8), 0)))
      Fail(SPRINST_E_STORE_DEVMODE);
  }
  if (dwResult != SPRINST_OK) {
    Standin_RollbackStoreTransaction(hTransaction);
    return dwResult;
  }
  // A failed commit is reported as SPRINST_E_STORE_DEVMODE.
  return Standin_CommitStoreTransaction(hTransaction) ? SPRINST_OK : SPRINST_E_STORE_DEVMODE;
}

DWORD SPRINST_DefaultSetting(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  Ui_EnsureUiLoaded();
  Stx_ClearFileProblem();
  Sprinst_ClearNotes();
  WCHAR szPrinter[SPRINST_PATH_CCH], szPath[SPRINST_PATH_CCH];
  const bool bPath = ToWide(pszFilePath, szPath);
  PrinterHandle printer;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Administrator defaults need full access; there is no fallback to lesser access.
  if (!ToWide(pszPrinterName, szPrinter) || !OpenPrinterW(szPrinter, &printer.h, &all))
    return SPRINST_E_OPEN_PRINTER;

  Bundle bundle;
  std::vector<BYTE> devmode;
  OEMDEV *pCurrent = nullptr;
  if (const DWORD dw = GetCurrentDevMode(printer.h, szPrinter, &devmode, &pCurrent)) return dw;
  auto record = std::make_unique<OEMDEV>();
  // The record is copied out of the DEVMODE buffer so that the changes below touch a separate
  // record and not the printer's current DEVMODE.
  memcpy(record.get(), pCurrent, sizeof(OEMDEV));
  bundle.pOemDev = record.get();
  // Option starts from g_DefaultDevOption and not from stored values, so keys the file lacks take
  // defaults.
  bundle.Option = g_DefaultDevOption;

  if (!bPath) return SPRINST_E_READ_FILE;
  Doc doc(Stx_ReadFile(szPath));
  if (!doc || !Es_XferSettingsFile(0, doc.get(), &bundle)) return SPRINST_E_READ_FILE;
  if (const DWORD dw = CheckFileHeader(printer.h, doc.get(), bundle.Header)) return dw;

  // The easy-set state and its 32-unit name are cleared before the checksum, so the stored default
  // carries no easy-set choice.
  record->nEasySetState = 0;
  memset(reinterpret_cast<BYTE *>(record.get()) + offsetof(OEMDEV, szEasySetName), 0, sizeof(WCHAR) * 32);
  Odm_StoreChecksum(record.get());

  DWORD cbText = 0;
  // The whole document, serialised as UTF-16 of cbText bytes, is stored as DefaultEasySet; the
  // unique_ptr frees it on every return.
  LPWSTR pText = Stx_Serialize(doc.get(), &cbText);
  if (!pText) return SPRINST_E_ADMIN_DEFAULTS;
  std::unique_ptr<WCHAR, void (*)(LPWSTR)> text(pText, Stx_FreeText);
  // The three values are written in one transaction of the store: all of
  // them or none.
  HANDLE hTransaction = Standin_BeginStoreTransaction();
  if (!hTransaction) return SPRINST_E_ADMIN_DEFAULTS;
  // The || chain stops at the first failed write, and the rollback undoes any written before it.
  if (SetPrinterDataW(printer.h, const_cast<LPWSTR>(SPRINST_DEFAULT_OEMDEV), REG_BINARY,
                      reinterpret_cast<LPBYTE>(record.get()), sizeof(OEMDEV)) != ERROR_SUCCESS ||
      SetPrinterDataW(printer.h, const_cast<LPWSTR>(DEFAULT_DEVOPTION_NAME), REG_BINARY,
                      reinterpret_cast<LPBYTE>(&bundle.Option), sizeof(DevOption)) != ERROR_SUCCESS ||
      SetPrinterDataW(printer.h, const_cast<LPWSTR>(SPRINST_DEFAULT_EASYSET), REG_BINARY,
                      reinterpret_cast<LPBYTE>(pText), cbText) != ERROR_SUCCESS) {
    Standin_RollbackStoreTransaction(hTransaction);
    return SPRINST_E_ADMIN_DEFAULTS;
  }
  if (!Standin_CommitStoreTransaction(hTransaction)) return SPRINST_E_ADMIN_DEFAULTS;
  return SPRINST_OK;
}
