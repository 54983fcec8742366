// The printer-resident colour profile lists: kept per user and printer in
// the registry, shown by the Color Profile Management dialog, offered by the
// colour setting dialogs; and the device query for the profiles the printer
// actually holds.
#include "dialogs/resident_profiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "auth/dwsa_session.h"
#include "auth_values.h"
#include "ddproc_exports.h"
#include "dproc.h"
#include "port_address.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "user_key.h"
#include <win/strsafe.h>

namespace {

struct KindStore {
  LPCWSTR pszSubKey, pszCount, pszEntryPrefix;
};
// Indexed by ResidentProfileKind, so the rows must stay in the enum's order: RGB source,
// simulation, destination. Each row gives the subkey below "Printer Resident", the DWORD value
// that holds the count, and the prefix of the per-entry binary values.
constexpr KindStore kStores[PROFILE_KINDS] = {
    {u"RGB Source Profiles", u"RGBScNum", u"RGBSc"},
    {u"Simulation Profiles", u"ICCSmNum", u"ICCSm"},
    {u"Destination Profiles", u"DESTiNum", u"DESTi"},
};

// Built from the printer's driver and printer names. An empty string means a name or the path
// could not be had, and the load and save callers turn it into ERROR_INVALID_PARAMETER.
std::u16string KindKeyPath(HANDLE hPrinter, int nKind) {
  WCHAR szDriver[260] = {}, szPrinter[260] = {}, szPath[REG_KEY_PATH_CCH * 2] = {};
  if (!Ui_GetPrinterDriverName(hPrinter, szDriver) || !Ui_GetPrinterName(hPrinter, szPrinter, 260) ||
      !Dlg_ResidentKeyPath(szDriver, szPrinter, nKind, szPath, REG_KEY_PATH_CCH * 2))
    return {};
  return szPath;
}

// The value name of entry i is the kind's prefix followed by the decimal index, for example
// "RGBSc3". Sixteen characters hold the five-letter prefixes, any 32-bit index and the terminator.
std::u16string EntryName(int nKind, uint32_t i) {
  WCHAR szName[16] = {};
  StringCchPrintfW(szName, 16, u"%s%u", kStores[nKind].pszEntryPrefix, i);
  return szName;
}

// A field of entry i of the web answer as a text, cut at the field's end
// when it is not terminated within it.
std::string WebField(const BYTE *pRecord, int i, const WebProfileField &field) {
  // Entry i starts i * WEB_PROFILE_ENTRY_SIZE bytes into the record, and the field lies nOffset
  // bytes further on. strnlen stops at cbWidth, so an unterminated field gives exactly cbWidth
  // characters.
  const char *p = reinterpret_cast<const char *>(pRecord) + size_t(i) * WEB_PROFILE_ENTRY_SIZE + field.nOffset;
  return std::string(p, strnlen(p, field.cbWidth));
}

void CopyAnsiField(char *pszDest, size_t cbDest, const std::string &text) {
  Str_CopyAnsi(pszDest, cbDest, text.c_str());
}

// Converts an ANSI field of at most 127 characters and cuts it to 40.
void ToProfileName(WCHAR (&szName)[PROFILE_NAME_CCH], const char *pszAnsi, size_t cbField) {
  // Zero-initialised, so whatever MultiByteToWideChar writes into the first 127 characters stays
  // terminated. MultiByteToWideChar adds no zero when it is given an explicit length.
  WCHAR szWide[128] = {};
  // The byte count stops at the first zero or at the field's width. An empty field converts
  // nothing and leaves the name empty.
  const int cb = int(strnlen(pszAnsi, cbField));
  if (cb > 0) MultiByteToWideChar(CP_ACP, 0, pszAnsi, cb, szWide, 127);
  Str_CopyWide(szName, PROFILE_NAME_CCH, szWide);
}

// The device lists of the work area from an SnmpProfileList.
void StoreDeviceLists(PageWorkArea *pWork, const SnmpProfileList *pList) {
  // Class c fills the work-area list PROFILES_DEVICE_RGB + c, so the SNMP classes and these lists
  // must keep the same order.
  for (int c = 0; c < SNMP_PROFILE_CLASSES; ++c) {
    ProfileList &list = pWork->Profiles[PROFILES_DEVICE_RGB + c];
    // Freed first, so a class with no entries, or whose block cannot be allocated, ends empty
    // instead of keeping the previous answer.
    Dlg_FreeProfileList(&list);
    const SnmpProfileClass &source = pList->Classes[c];
    if (!source.nCount || !source.pEntries) continue;
    // Sized for every source entry. Entries dropped below leave zeroed slots past nCount.
    list.pEntries = static_cast<ResidentProfileEntry *>(LocalAlloc(LPTR, source.nCount * sizeof(ResidentProfileEntry)));
    if (!list.pEntries) continue;
    for (uint32_t i = 0; i < source.nCount; ++i) {
      const SnmpProfileEntry &e = source.pEntries[i];
      const std::string location(e.szLocation, strnlen(e.szLocation, sizeof e.szLocation));
      int32_t nCode = 0;
      // An entry with no location, or with one the model's location rows do not know, is left out.
      if (location.empty() || !Dlg_FindLocationCode(location.c_str(), &nCode)) continue;
      // nCount grows only here, so it never exceeds source.nCount, the block's size.
      ResidentProfileEntry &out = list.pEntries[list.nCount++];
      ToProfileName(out.szProfileName, e.szName, sizeof e.szName);
      ToProfileName(out.szDownloadName, e.szText2, sizeof e.szText2);
      // dwSrcType keeps the model's location code, not the location text.
      out.dwSrcType = nCode;
      out.nColorSpace = e.nColorSpace;
    }
  }
}

// The web service's list of the sheet's printer, or null.
SnmpProfileList *FetchFromWebService(HWND hDlg, const PageContext *pPage, PageWorkArea *pWork) {
  Ui_FetchPrinterHost(nullptr, pPage);
  const BOOL bMiddleServer = Auth_IsMiddleServerAuth(g_pDeviceModel, Ui_GetDevOption(pPage), nullptr);
  DwsaSession *pSession =
      DWSA_StartupAndConnect(hDlg, Ui_GetPrinterHandle(pPage), Ui_GetOemDev(pPage), pWork->szPrinterHost, bMiddleServer);
  // Without a session there is no list, and the caller keeps the device lists it had.
  if (!pSession) return nullptr;
  SnmpProfileList *pList = nullptr;
  // Zero-filled (LPTR), so when the export is missing the conversion reads a count of 0 and
  // returns an empty list rather than null.
  if (BYTE *pRecord = static_cast<BYTE *>(LocalAlloc(LPTR, WEB_PROFILE_LIST_SIZE))) {
    const int32_t query[4] = {0, 1, WEB_PROFILE_ENTRIES, 0};
    if (g_DwsaFunctions.pfnGetFileInfo)
      g_DwsaFunctions.pfnGetFileInfo(pSession->hAccess, WEB_PROFILE_FILE_KIND, query, pRecord);
    pList = Dlg_ConvertWebProfileList(pRecord);
    LocalFree(pRecord);
  }
  // Reached after every successful connect, including when the answer buffer cannot be allocated.
  DWSA_Cleanup(pSession);
  return pList;
}

}  // namespace

// ---- the registry store

BOOL Dlg_ResidentKeyPath(LPCWSTR pszDriver, LPCWSTR pszPrinter, int nKind, LPWSTR pszPath, DWORD cchPath) {
  // A null argument, or a kind outside 0 to PROFILE_KINDS - 1, fails before the buffer is touched.
  if (!pszDriver || !pszPrinter || !pszPath || nKind < 0 || nKind >= PROFILE_KINDS) return FALSE;
  while (*pszPrinter == u'\\') ++pszPrinter;
  // StringCchPrintfW fails when the text has to be cut to cchPath, so a truncated path is never
  // returned as success.
  return SUCCEEDED(StringCchPrintfW(pszPath, cchPath, u"Software\\%s\\%s\\%s\\Printer Resident\\%s", CompanyName,
                                    pszDriver, pszPrinter, kStores[nKind].pszSubKey));
}

LONG Dlg_LoadResidentProfiles(int nKind, HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount) {
  // Checked before allocating, so an invalid call leaves *ppBlock untouched.
  if (nKind < 0 || nKind >= PROFILE_KINDS || !ppBlock || !pnCount) return ERROR_INVALID_PARAMETER;
  *ppBlock = static_cast<ResidentProfileEntry *>(LocalAlloc(LPTR, PROFILE_BLOCK_ENTRIES * sizeof(ResidentProfileEntry)));
  // Out of memory returns success with a null block and an untouched count.
  // Dlg_EnsureResidentProfiles then retries on its next call.
  if (!*ppBlock) return ERROR_SUCCESS;
  const std::u16string path = KindKeyPath(hPrinter, nKind);
  // From here on, every return leaves the allocated block in *ppBlock for the caller to free,
  // errors included.
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  HKEY hKey = nullptr;
  LONG err = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey);
  // A key that does not exist yet, as before the first save for this printer, returns the
  // registry's error with the zeroed block and an untouched count.
  if (err != ERROR_SUCCESS) return err;
  DWORD nStored = 0, cb = sizeof nStored;
  err = RegQueryValueExW(hKey, kStores[nKind].pszCount, nullptr, nullptr, reinterpret_cast<LPBYTE>(&nStored), &cb);
  // The count must be exactly a DWORD. A value of another size gives ERROR_INVALID_DATA, and other
  // query errors pass through unchanged.
  if (err == ERROR_SUCCESS && cb == sizeof nStored) {
    // The block holds 12 entries: a larger stored count reads as 12.
    *pnCount = nStored > PROFILE_BLOCK_ENTRIES ? PROFILE_BLOCK_ENTRIES : nStored;
    // Each entry goes through a zeroed local and is copied only when the read succeeds. A missing
    // or oversized value leaves its slot zeroed, and a shorter value fills only the slot's leading
    // bytes.
    for (uint32_t i = 0; i < *pnCount; ++i) {
      ResidentProfileEntry entry = {};
      DWORD cbEntry = sizeof entry;
      if (RegQueryValueExW(hKey, EntryName(nKind, i).c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(&entry),
                           &cbEntry) == ERROR_SUCCESS)
        (*ppBlock)[i] = entry;
    }
  } else if (err == ERROR_SUCCESS) {
    err = ERROR_INVALID_DATA;
  }
  RegCloseKey(hKey);
  return err;
}

LONG Dlg_SaveResidentProfiles(int nKind, HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount) {
  // A zero count may come with null entries, and then only the count is written.
  if (nKind < 0 || nKind >= PROFILE_KINDS || (nCount && !pEntries)) return ERROR_INVALID_PARAMETER;
  const std::u16string path = KindKeyPath(hPrinter, nKind);
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  HKEY hKey = nullptr;
  // Opens the key when it exists, and otherwise creates it together with any missing parent keys.
  LONG err = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &hKey, nullptr);
  if (err != ERROR_SUCCESS) return err;
  const DWORD nStored = nCount;
  // The count is written before the entries, so a failed entry write leaves a count covering slots
  // that a later load finds zeroed.
  err = RegSetValueExW(hKey, kStores[nKind].pszCount, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&nStored),
                       sizeof nStored);
  // Counts above PROFILE_BLOCK_ENTRIES are written in full, but a load reads only the first
  // PROFILE_BLOCK_ENTRIES of them.
  for (uint32_t i = 0; err == ERROR_SUCCESS && i < nCount; ++i)
    err = RegSetValueExW(hKey, EntryName(nKind, i).c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE *>(&pEntries[i]),
                         sizeof(ResidentProfileEntry));
  RegCloseKey(hKey);
  return err;
}

LONG Dlg_LoadRgbSourceProfiles(HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount) {
  return Dlg_LoadResidentProfiles(PROFILE_KIND_RGB, hPrinter, ppBlock, pnCount);
}
LONG Dlg_LoadSimulationProfiles(HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount) {
  return Dlg_LoadResidentProfiles(PROFILE_KIND_SIMULATION, hPrinter, ppBlock, pnCount);
}
LONG Dlg_LoadDestinationProfiles(HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount) {
  return Dlg_LoadResidentProfiles(PROFILE_KIND_DESTINATION, hPrinter, ppBlock, pnCount);
}
LONG Dlg_SaveRgbSourceProfiles(HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount) {
  return Dlg_SaveResidentProfiles(PROFILE_KIND_RGB, hPrinter, pEntries, nCount);
}
LONG Dlg_SaveSimulationProfiles(HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount) {
  return Dlg_SaveResidentProfiles(PROFILE_KIND_SIMULATION, hPrinter, pEntries, nCount);
}
// Unlike the other wrappers, this one drops the registry result.
void Dlg_SaveDestinationProfiles(HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount) {
  Dlg_SaveResidentProfiles(PROFILE_KIND_DESTINATION, hPrinter, pEntries, nCount);
}

void Dlg_EnsureResidentProfiles(HANDLE hPrinter, PageWorkArea *pWork) {
  if (!pWork) return;
  for (int k = 0; k < PROFILE_KINDS; ++k) {
    // The resident lists start at PROFILES_RESIDENT_RGB and follow the kind order.
    ProfileList &list = pWork->Profiles[PROFILES_RESIDENT_RGB + k];
    // A loaded kind keeps its block, and only a null block triggers a load, so after
    // Dlg_FreeProfileList the next call reloads that kind.
    if (list.pEntries) continue;
    // The list's members are packed: loaded into locals, then stored.
    ResidentProfileEntry *pEntries = nullptr;
    uint32_t nCount = 0;
    // The result is ignored. When the key is missing the list still gets the zeroed block and a
    // count of 0, so the kind counts as loaded and is not asked again.
    Dlg_LoadResidentProfiles(k, hPrinter, &pEntries, &nCount);
    list.pEntries = pEntries;
    list.nCount = nCount;
  }
}

void Dlg_FreeProfileList(ProfileList *pList) {
  if (!pList) return;
  // The pointer and count are reset, so freeing twice is harmless and Dlg_EnsureResidentProfiles
  // reloads the list.
  if (pList->pEntries) LocalFree(pList->pEntries);
  pList->pEntries = nullptr;
  pList->nCount = 0;
}

// ---- locations

LPCSTR Dlg_StorageToLocationKey(LPCSTR pszStorage) {
  // Null, and any text not in this table, gives "". Dlg_ConvertWebProfileList stores that empty
  // location, and StoreDeviceLists then drops the entry.
  static constexpr struct {
    const char *pszStorage, *pszKey;
  } kTable[] = {{"DownloadHdd", "Prof_HDD"}, {"DownloadFlashRom", "Prof_Flash"}, {"DownloadRam", "Prof_Memory"}};
  for (const auto &row : kTable)
    if (pszStorage && strcmp(pszStorage, row.pszStorage) == 0) return row.pszKey;
  return "";
}

// The model's list has no length: callers walk i upward from 0 and stop at the first null. A model
// without the list gives null for every i.
const OptionWideTextRow *Dlg_NthLocationRow(int i) {
  const OptionWideTextRow *pList = g_pDeviceModel ? g_pDeviceModel->ProfLocationList : nullptr;
  if (!pList || i < 0) return nullptr;
  const OptionWideTextRow *pRow = pList + i;
  return pRow->szKey[0] ? pRow : nullptr;
}

int Dlg_FindLocationCode(LPCSTR pszKey, int32_t *pnCode) {
  if (!pszKey || !pnCode) return 0;
  for (int i = 0; const OptionWideTextRow *pRow = Dlg_NthLocationRow(i); ++i) {
    // strncmp looks at no more than the key field's width. The strlen test refuses a pszKey longer
    // than the field, whose tail the comparison would not see.
    if (strncmp(pRow->szKey, pszKey, sizeof pRow->szKey) != 0 || strlen(pszKey) > sizeof pRow->szKey) continue;
    *pnCode = pRow->nValue;
    return 1;
  }
  return 0;
}

int Dlg_GetLocationText(int32_t nCode, LPWSTR pszText, DWORD cchText) {
  if (!pszText || !cchText) return 0;
  pszText[0] = 0;
  for (int i = 0; const OptionWideTextRow *pRow = Dlg_NthLocationRow(i); ++i) {
    if (pRow->nValue != nCode) continue;
    // The row's text is copied into a zero-filled 49-character buffer. The result is therefore
    // terminated even when the field is full, provided the field is at most 48 characters.
    WCHAR szText[49] = {};
    memcpy(szText, pRow->szText, sizeof pRow->szText);
    Str_CopyWide(pszText, cchText, szText);
    return 1;
  }
  // With no matching row, pszText is left empty.
  return 0;
}

// ---- the device query

SnmpProfileList *Dlg_ConvertWebProfileList(const BYTE *pRecord) {
  if (!pRecord) return nullptr;
  uint16_t nRaw = 0;
  // The first two bytes hold the entry count. memcpy reads them without relying on the record's
  // alignment.
  memcpy(&nRaw, pRecord, sizeof nRaw);
  const int n = nRaw >= WEB_PROFILE_ENTRIES ? WEB_PROFILE_ENTRIES : nRaw;
  // Entry indices per class: 0 for RGB sources, 1 for simulation, 2 for destination.
  std::vector<int> classes[SNMP_PROFILE_CLASSES];
  for (int i = 0; i < n; ++i) {
    if (WebField(pRecord, i, kWebProfileStatus) != "On") continue;
    const std::string cls = WebField(pRecord, i, kWebProfileClass), space = WebField(pRecord, i, kWebProfileSpace);
    // Comparisons are exact and case-sensitive, so "rgb" or "On " does not match.
    if ((cls == "Scnr" || cls == "Mntr") && space == "RGB") {
      classes[0].push_back(i);
    } else if (cls == "Prtr" && space == "CMYK") {
      // A printer CMYK profile goes into both lists and is copied twice below.
      classes[1].push_back(i);
      classes[2].push_back(i);
    }
  }
  // For example, 2 RGB and 3 CMYK matches give 2 + 3 + 3 = 8 entries.
  const size_t total = classes[0].size() + classes[1].size() + classes[2].size();
  // One block holds the header followed by every entry, so one LocalFree releases it. LPTR zeroes
  // it, which keeps a class with no matches at a count of 0.
  auto *pList = static_cast<SnmpProfileList *>(LocalAlloc(LPTR, sizeof(SnmpProfileList) + total * sizeof(SnmpProfileEntry)));
  if (!pList) return nullptr;
  auto *pEntry = reinterpret_cast<SnmpProfileEntry *>(pList + 1);
  for (int c = 0; c < SNMP_PROFILE_CLASSES; ++c) {
    pList->Classes[c].nCount = uint32_t(classes[c].size());
    // Each class points at its own run inside the block. An empty class gets null, which
    // StoreDeviceLists skips.
    pList->Classes[c].pEntries = classes[c].empty() ? nullptr : pEntry;
    for (int i : classes[c]) {
      CopyAnsiField(pEntry->szName, sizeof pEntry->szName, WebField(pRecord, i, kWebProfileName));
      CopyAnsiField(pEntry->szText2, sizeof pEntry->szText2, WebField(pRecord, i, kWebProfileFile));
      CopyAnsiField(pEntry->szLocation, sizeof pEntry->szLocation,
                    Dlg_StorageToLocationKey(WebField(pRecord, i, kWebProfileStorage).c_str()));
      // The colour space follows the class, not the entry's space field.
      pEntry->nColorSpace = c == 0 ? PROFILE_SPACE_RGB : PROFILE_SPACE_CMYK;
      ++pEntry;
    }
  }
  return pList;
}

void Dlg_FetchDeviceProfiles(HWND hDlg, const PageContext *pPage) {
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (!pWork || !g_pDeviceModel) return;
  if (g_pDeviceModel->ColorProfileSource == 1) {
    if (SnmpProfileList *pList = FetchFromWebService(hDlg, pPage, pWork)) {
      StoreDeviceLists(pWork, pList);
      // The converted list is one LocalAlloc block and is freed here. The SNMP list goes back to
      // the library's own free function instead.
      LocalFree(pList);
    }
  } else {
    WCHAR szPrinter[260] = {};
    char szHost[64] = {};
    DWORD cbHost = 0;
    auto pfnModelOk = reinterpret_cast<PFN_MIB_IsModelOK>(Ui_DeviceProcs().Slots[DDPROC_SLOT_MIB_IS_MODEL_OK]);
    auto pfnRequest =
        reinterpret_cast<PFN_MIB_ProfileRequest>(Ui_DeviceProcs().Slots[DDPROC_SLOT_MIB_PROFILE_REQUEST]);
    auto pfnFree = reinterpret_cast<PFN_MIB_FreeInfo>(Ui_DeviceProcs().Slots[DDPROC_SLOT_MIB_FREE_PROFILE_INFO]);
    // A printer name and a non-empty host address from its port are both required; otherwise the
    // lists stay as they were.
    if (!Ui_GetPrinterName(Ui_GetPrinterHandle(pPage), szPrinter, 260) ||
        !Port_GetPrinterHostAddress(szPrinter, szHost, sizeof szHost, &cbHost) || !szHost[0])
      return;
    // Forces termination even when the address filled the whole buffer.
    szHost[sizeof szHost - 1] = 0;
    // All three slots must exist and the model check must accept the host before any request is
    // sent.
    if (!pfnModelOk || !pfnRequest || !pfnFree || !pfnModelOk(szHost)) return;
    if (SnmpProfileList *pList = pfnRequest(szHost)) {
      StoreDeviceLists(pWork, pList);
      pfnFree(pList);
    }
  }
}
