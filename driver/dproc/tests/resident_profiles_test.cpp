// The printer-resident colour profile lists: the per-user store of each
// kind, the model's locations, the web service's answer and the device query
// (through the TAVLIN_O double, and over SNMP through the device-dependent
// library's exports).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/strsafe.h>

#include "auth/dwsa_session.h"
#include "dialogs/resident_profiles.h"
#include "testing/snmpd_fixture.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "text_fields.h"
#include "user_key.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

ResidentProfileEntry Entry(const char16_t *pszName, const char16_t *pszFile, int32_t nLocation) {
  ResidentProfileEntry e = {};
  Str_CopyWide(e.szProfileName, PROFILE_NAME_CCH, pszName);
  Str_CopyWide(e.szDownloadName, PROFILE_NAME_CCH, pszFile);
  e.dwSrcType = nLocation;
  return e;
}

// "name|file|location|space" of each entry of a list.
std::vector<std::string> Rows(const ResidentProfileEntry *p, uint32_t n) {
  std::vector<std::string> rows;
  for (uint32_t i = 0; p && i < n; ++i)
    rows.push_back(U8(p[i].szProfileName) + "|" + U8(p[i].szDownloadName) + "|" + std::to_string(p[i].dwSrcType) +
                   "|" + std::to_string(p[i].nColorSpace));
  return rows;
}

class ResidentProfilesTest : public UiModuleTest {
 protected:
  std::u16string KindKey(const char16_t *pszPrinter, const char16_t *pszKind) {
    return std::u16string(u"Software\\") + CompanyName + u"\\" + kSettingsDriver + u"\\" + pszPrinter +
           u"\\Printer Resident\\" + pszKind;
  }
  static bool HasValue(const std::u16string &key, const char16_t *pszValue) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    const bool bFound = RegQueryValueExW(h, pszValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(h);
    return bFound;
  }
};

TEST_F(ResidentProfilesTest, NoStoredListsGiveThreeEmptyLists) {
  UiSheet sheet(hPrinter_);
  PageWorkArea &work = sheet.workArea();
  Dlg_EnsureResidentProfiles(hPrinter_, &work);
  for (int k = 0; k < PROFILE_KINDS; ++k) {
    EXPECT_NE(+work.Profiles[PROFILES_RESIDENT_RGB + k].pEntries, nullptr) << k;
    EXPECT_EQ(work.Profiles[PROFILES_RESIDENT_RGB + k].nCount, 0u) << k;
    Dlg_FreeProfileList(&work.Profiles[PROFILES_RESIDENT_RGB + k]);
  }
}

TEST_F(ResidentProfilesTest, TheCountAloneDecidesWhatALoadReads) {
  std::vector<ResidentProfileEntry> eight;
  for (int i = 0; i < 8; ++i)
    eight.push_back(Entry((u"Profile " + std::u16string(1, char16_t(u'A' + i))).c_str(), u"p.icc", 4));
  // Each kind in its own key, with its own value names.
  const struct {
    int nKind;
    const char16_t *pszKey, *pszCount, *pszEntry3;
  } kinds[] = {{PROFILE_KIND_RGB, u"RGB Source Profiles", u"RGBScNum", u"RGBSc3"},
               {PROFILE_KIND_SIMULATION, u"Simulation Profiles", u"ICCSmNum", u"ICCSm3"},
               {PROFILE_KIND_DESTINATION, u"Destination Profiles", u"DESTiNum", u"DESTi3"}};
  for (const auto &k : kinds) {
    ASSERT_EQ(Dlg_SaveResidentProfiles(k.nKind, hPrinter_, eight.data(), 8), ERROR_SUCCESS);
    ASSERT_EQ(Dlg_SaveResidentProfiles(k.nKind, hPrinter_, eight.data() + 5, 3), ERROR_SUCCESS);
    const std::u16string key = KindKey(u"Office", k.pszKey);
    EXPECT_TRUE(HasValue(key, k.pszCount));
    EXPECT_TRUE(HasValue(key, k.pszEntry3)) << "entries 3 to 7 of the earlier save stay";
    ResidentProfileEntry *pBlock = nullptr;
    uint32_t nCount = 0;
    EXPECT_EQ(Dlg_LoadResidentProfiles(k.nKind, hPrinter_, &pBlock, &nCount), ERROR_SUCCESS);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(Rows(pBlock, nCount), (std::vector<std::string>{"Profile F|p.icc|4|0", "Profile G|p.icc|4|0",
                                                               "Profile H|p.icc|4|0"}));
    EXPECT_EQ(pBlock[3].szProfileName[0], 0) << "the rest of the block is zero";
    LocalFree(pBlock);
  }

  // A stored count above the block's 12 entries reads 12.
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, KindKey(u"Office", u"RGB Source Profiles").c_str(), 0, KEY_ALL_ACCESS, &h),
            ERROR_SUCCESS);
  const DWORD n25 = 25;
  RegSetValueExW(h, u"RGBScNum", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n25), sizeof n25);
  RegCloseKey(h);
  ResidentProfileEntry *pBlock = nullptr;
  uint32_t nCount = 0;
  Dlg_LoadRgbSourceProfiles(hPrinter_, &pBlock, &nCount);
  EXPECT_EQ(nCount, 12u);
  EXPECT_EQ(U8(pBlock[7].szProfileName), "Profile H") << "entries left from the save of 8";
  LocalFree(pBlock);
}

TEST_F(ResidentProfilesTest, AServersQueueIsKeptBelowTheServer) {
  WCHAR szPath[600];
  ASSERT_TRUE(Dlg_ResidentKeyPath(kSettingsDriver, u"\\\\srv\\queue", PROFILE_KIND_SIMULATION, szPath, 600));
  EXPECT_EQ(std::u16string(szPath), KindKey(u"srv\\queue", u"Simulation Profiles"));
  ASSERT_TRUE(Dlg_ResidentKeyPath(kSettingsDriver, u"Office", PROFILE_KIND_DESTINATION, szPath, 600));
  EXPECT_EQ(std::u16string(szPath), KindKey(u"Office", u"Destination Profiles"));
  EXPECT_FALSE(Dlg_ResidentKeyPath(kSettingsDriver, u"Office", PROFILE_KIND_DESTINATION, szPath, 40)) << "too long";
}

TEST_F(ResidentProfilesTest, LocationsOfTheModel) {
  int32_t nCode = -1;
  EXPECT_EQ(Dlg_FindLocationCode("Prof_HDD", &nCode), 1);
  EXPECT_EQ(nCode, 4);
  EXPECT_EQ(Dlg_FindLocationCode("prof_hdd", &nCode), 0) << "keys compare case-sensitively";
  EXPECT_EQ(Dlg_FindLocationCode("Prof_Flash", &nCode), 0) << "not a location of this model";
  WCHAR szText[49] = u"x";
  EXPECT_EQ(Dlg_GetLocationText(3, szText, 49), 1);
  EXPECT_EQ(U8(szText), "Printer Memory");
  EXPECT_EQ(Dlg_GetLocationText(77, szText, 49), 0);
  EXPECT_EQ(szText[0], 0);
  EXPECT_STREQ(Dlg_StorageToLocationKey("DownloadHdd"), "Prof_HDD");
  EXPECT_STREQ(Dlg_StorageToLocationKey("DownloadFlashRom"), "Prof_Flash");
  EXPECT_STREQ(Dlg_StorageToLocationKey("DownloadRam"), "Prof_Memory");
  EXPECT_STREQ(Dlg_StorageToLocationKey("downloadhdd"), "");
}

// ---- the web service's answer

struct WebEntry {
  const char *status, *name, *file, *storage, *cls, *space;
};

// A record of exactly WEB_PROFILE_LIST_SIZE bytes (so that a read past it is
// seen by the sanitizer).
std::vector<BYTE> WebRecord(int16_t nCount, const std::vector<WebEntry> &entries) {
  std::vector<BYTE> record(WEB_PROFILE_LIST_SIZE);
  memcpy(record.data(), &nCount, 2);
  auto put = [&](size_t i, const WebProfileField &f, const char *text) {
    memcpy(record.data() + i * WEB_PROFILE_ENTRY_SIZE + f.nOffset, text, std::min(strlen(text), f.cbWidth));
  };
  for (size_t i = 0; i < entries.size() && i < WEB_PROFILE_ENTRIES; ++i) {
    const WebEntry &e = entries[i];
    put(i, kWebProfileStatus, e.status);
    put(i, kWebProfileName, e.name);
    put(i, kWebProfileFile, e.file);
    put(i, kWebProfileStorage, e.storage);
    put(i, kWebProfileClass, e.cls);
    put(i, kWebProfileSpace, e.space);
  }
  return record;
}

std::vector<std::string> Classes(const SnmpProfileList *p, int c) {
  std::vector<std::string> rows;
  for (uint32_t i = 0; i < p->Classes[c].nCount; ++i) {
    const SnmpProfileEntry &e = p->Classes[c].pEntries[i];
    rows.push_back(std::string(e.szName) + "|" + e.szText2 + "|" + e.szLocation + "|" + std::to_string(e.nColorSpace));
  }
  return rows;
}

TEST(WebProfileList, UsableFilesByClassAndColourSpace) {
  const std::string longName(64, 'N');  // fills its field: no terminator within it
  std::vector<WebEntry> entries = {
      {"On", "Office", "office.icc", "DownloadHdd", "Scnr", "RGB"},
      {"On", "Screen", "screen.icc", "DownloadRam", "Mntr", "RGB"},
      {"On", "Press", "press.icc", "DownloadHdd", "Prtr", "CMYK"},
      {"Off", "Off", "off.icc", "DownloadHdd", "Scnr", "RGB"},
      {"on", "Lower", "lower.icc", "DownloadHdd", "Scnr", "RGB"},
      {"On", "RgbPrinter", "x.icc", "DownloadHdd", "Prtr", "RGB"},
      {"On", "CmykScanner", "y.icc", "DownloadHdd", "Scnr", "CMYK"},
      {"On", "Flash", "flash.icc", "DownloadFlashRom", "Mntr", "RGB"},
      {"On", "Elsewhere", "z.icc", "Somewhere", "Scnr", "RGB"},
  };
  while (entries.size() < 19) entries.push_back({"Off", "", "", "", "", ""});
  entries.push_back({"On", longName.c_str(), "last.icc", "DownloadRam", "Prtr", "CMYK"});  // entry 19
  for (int16_t nCount : {int16_t(25), int16_t(-1)}) {
    // A count of 25 (or -1, 65,535 unsigned) reads the 20 entries the record has.
    std::vector<BYTE> record = WebRecord(nCount, entries);
    SnmpProfileList *p = Dlg_ConvertWebProfileList(record.data());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Classes(p, 0), (std::vector<std::string>{"Office|office.icc|Prof_HDD|6", "Screen|screen.icc|Prof_Memory|6",
                                                       "Flash|flash.icc|Prof_Flash|6", "Elsewhere|z.icc||6"}))
        << nCount;
    const std::vector<std::string> cmyk = {"Press|press.icc|Prof_HDD|10", longName + "|last.icc|Prof_Memory|10"};
    EXPECT_EQ(Classes(p, 1), cmyk);
    EXPECT_EQ(Classes(p, 2), cmyk);
    LocalFree(p);
  }
  std::vector<BYTE> empty = WebRecord(0, entries);
  SnmpProfileList *p = Dlg_ConvertWebProfileList(empty.data());
  ASSERT_NE(p, nullptr);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(p->Classes[c].nCount, 0u);
  LocalFree(p);
}

// ---- the device query

class DeviceProfilesTest : public ResidentProfilesTest {
 protected:
  void TearDown() override {
    for (ProfileList &list : sheet_.workArea().Profiles) Dlg_FreeProfileList(&list);
    memset(g_UiModule.DeviceProcs.Slots, 0, sizeof g_UiModule.DeviceProcs.Slots);
    ResidentProfilesTest::TearDown();
  }
  std::vector<std::string> Device(int c) {
    const ProfileList &list = sheet_.workArea().Profiles[PROFILES_DEVICE_RGB + c];
    return Rows(list.pEntries, list.nCount);
  }
  // A printer of the driver on a TCP/IP port whose monitor knows the
  // address, opened as the sheet's printer, for a model whose profiles are
  // not asked of the web service; null when it cannot be added.
  HANDLE NetworkPrinter(LPCWSTR pszName, LPCWSTR pszPort, LPCWSTR pszAddress) {
    Standin_SetAdministrator(TRUE);
    if (!Standin_AddPort(pszPort, u"Standard TCP/IP Port") || !Standin_SetXcvAnswer(pszPort, u"IPAddress", pszAddress))
      return nullptr;
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(pszName);
    info.pPortName = const_cast<LPWSTR>(pszPort);
    info.pDriverName = const_cast<LPWSTR>(kSettingsDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!hAdded) return nullptr;
    ClosePrinter(hAdded);
    sheet_.state().hPrinter = OpenSettingsPrinter(pszName);
    g_pDeviceModel->ColorProfileSource = 0;
    return sheet_.state().hPrinter;
  }
  UiSheet sheet_{nullptr};
};

// The SNMP path: the device-dependent library's answer, for a model whose
// profiles are not asked of the web service.
struct SnmpScript {
  bool bModelOk = true;
  SnmpProfileList *pList = nullptr;
  int nFreed = 0;
  std::string agent;
} g_Snmp;
BOOL SnmpModelOk(LPCSTR pszAgent) {
  g_Snmp.agent = pszAgent;
  return g_Snmp.bModelOk;
}
SnmpProfileList *SnmpProfiles(LPCSTR) { return g_Snmp.pList; }
void SnmpFree(void *p) {
  ++g_Snmp.nFreed;
  LocalFree(p);
}

TEST_F(DeviceProfilesTest, OverSnmpOnlyKnownLocationsAreOffered) {
  HANDLE hNet = NetworkPrinter(u"Net", u"IP_10.0.0.9", u"10.0.0.9");
  ASSERT_NE(hNet, nullptr);

  auto list = [] {
    // Class 1: a known and an unknown location and one without; class 3: one.
    auto *p = static_cast<SnmpProfileList *>(LocalAlloc(LPTR, sizeof(SnmpProfileList) + 4 * sizeof(SnmpProfileEntry)));
    auto *e = reinterpret_cast<SnmpProfileEntry *>(p + 1);
    auto set = [](SnmpProfileEntry &x, const char *name, const char *file, const char *loc, int space) {
      strcpy(x.szName, name), strcpy(x.szText2, file), strcpy(x.szLocation, loc), x.nColorSpace = space;
    };
    set(e[0], "Office with a name longer than forty characters", "office.icc", "Prof_HDD", 6);
    set(e[1], "Lost", "lost.icc", "internalROM", 6);
    set(e[2], "Nowhere", "nowhere.icc", "", 6);
    set(e[3], "Press", "press.icc", "Prof_MemoryCard1", 10);
    p->Classes[0] = {3, e};
    p->Classes[2] = {1, e + 3};
    return p;
  };
  FARPROC *s = g_UiModule.DeviceProcs.Slots;
  s[DDPROC_SLOT_MIB_IS_MODEL_OK] = reinterpret_cast<FARPROC>(SnmpModelOk);
  s[DDPROC_SLOT_MIB_PROFILE_REQUEST] = reinterpret_cast<FARPROC>(SnmpProfiles);
  s[DDPROC_SLOT_MIB_FREE_PROFILE_INFO] = reinterpret_cast<FARPROC>(SnmpFree);
  g_Snmp = {};
  g_Snmp.pList = list();
  Dlg_FetchDeviceProfiles(nullptr, sheet_.page());
  EXPECT_EQ(g_Snmp.agent, "10.0.0.9");
  EXPECT_EQ(g_Snmp.nFreed, 1);
  EXPECT_EQ(Device(0), std::vector<std::string>{"Office with a name longer than forty cha|office.icc|4|6"});
  EXPECT_EQ(Device(1), std::vector<std::string>{});
  EXPECT_EQ(Device(2), std::vector<std::string>{"Press|press.icc|5|10"});

  // An unsupported model, or a library without the export: the old lists go
  // only when a new answer comes.
  g_Snmp.bModelOk = false;
  g_Snmp.pList = nullptr;
  Dlg_FetchDeviceProfiles(nullptr, sheet_.page());
  EXPECT_EQ(g_Snmp.nFreed, 1);
  s[DDPROC_SLOT_MIB_PROFILE_REQUEST] = nullptr;
  g_Snmp.bModelOk = true;
  Dlg_FetchDeviceProfiles(nullptr, sheet_.page());
  EXPECT_EQ(g_Snmp.nFreed, 1);
  ClosePrinter(hNet);
}

// The web-service path, through the TAVLIN_O double beside the library.
TEST_F(DeviceProfilesTest, FromTheWebServiceOnlyUsableProfilesAtKnownLocations) {
  const std::string dir = HomeDir() + "/driver";
  std::filesystem::create_directories(dir);
  HMODULE hDouble = LoadLibraryCopy(DoublePath("TAVLIN_O.DLL"), dir + "/TAVLIN_O.DLL");
  ASSERT_NE(hDouble, nullptr);
  const HMODULE saved = g_UiModule.hModule;
  g_UiModule.hModule = hDouble;
  sheet_.state().hPrinter = hPrinter_;
  sheet_.state().WorkSettings = *settings_;
  g_pDeviceModel->ColorProfileSource = 1;
  // Entries: an RGB source profile on the hard disk, a CMYK printer profile
  // in memory, one in flash memory (no location of this model), one off.
  std::string fixture = "files = 8 0 i16 4\n";
  auto entry = [&](int i, const char *status, const char *name, const char *file, const char *storage,
                   const char *cls, const char *space) {
    const int base = i * WEB_PROFILE_ENTRY_SIZE;
    for (auto [field, text] : {std::pair{kWebProfileStatus, status}, {kWebProfileName, name}, {kWebProfileFile, file},
                               {kWebProfileStorage, storage}, {kWebProfileClass, cls}, {kWebProfileSpace, space}})
      fixture += "files = 8 " + std::to_string(base + field.nOffset) + " text " + text + "\n";
  };
  entry(0, "On", "Office", "office.icc", "DownloadHdd", "Scnr", "RGB");
  entry(1, "On", "Press", "press.icc", "DownloadRam", "Prtr", "CMYK");
  entry(2, "On", "Flash", "flash.icc", "DownloadFlashRom", "Mntr", "RGB");
  entry(3, "Off", "Old", "old.icc", "DownloadHdd", "Scnr", "RGB");
  std::ofstream(dir + "/TAVLIN_O.FIXTURE") << fixture;
  Dlg_FetchDeviceProfiles(nullptr, sheet_.page());
  EXPECT_EQ(Device(0), std::vector<std::string>{"Office|office.icc|4|6"});
  EXPECT_EQ(Device(1), std::vector<std::string>{"Press|press.icc|3|10"});
  EXPECT_EQ(Device(2), std::vector<std::string>{"Press|press.icc|3|10"});
  auto pfnLog = reinterpret_cast<const char *(*)()>(GetProcAddress(hDouble, "TavlinODouble_Log"));
  ASSERT_NE(pfnLog, nullptr);
  EXPECT_NE(std::string(pfnLog()).find("DWSAGetFileInfo 8 0 1 20 0"), std::string::npos) << pfnLog();
  g_UiModule.hModule = saved;
  memset(&g_DwsaFunctions, 0, sizeof g_DwsaFunctions);
  FreeLibrary(hDouble);
}

// The SNMP path against an SNMP agent, through the device-dependent
// library's own exports.
TEST_F(DeviceProfilesTest, OverSnmpFromTheAgent) {
  if (SnmpdFixture::SnmpdPath().empty()) GTEST_SKIP() << "snmpd (net-snmp) is not installed; ./build.sh installs it";
  SnmpdFixture agent;
  std::string error;
  ASSERT_TRUE(agent.Start(HomeDir() + "/agent", &error)) << error;
#define PROF ".1.3.6.1.4.1.32473.1.1.1.1.6.13.1.1"
  ASSERT_TRUE(agent.SetTable(".1.3.6.1.2.1.1.1.0 string ZERIDA PALUVEX quillaton 7210\n"
                             ".1.3.6.1.2.1.1.2.0 objectid .1.3.6.1.4.1.32473.2.1\n"
                             PROF ".2.1.1 integer 4\n" PROF ".3.1.1 string Office\n" PROF ".4.1.1 string office.icc\n"
                             PROF ".5.1.1 integer 1\n" PROF ".6.1.1 integer 6\n"
                             PROF ".2.1.2 integer 5\n" PROF ".3.1.2 string Press\n" PROF ".4.1.2 string press.icc\n"
                             PROF ".5.1.2 integer 3\n" PROF ".6.1.2 integer 10\n"));
#undef PROF
  const std::u16string address = Standin_Utf8ToUtf16(("127.0.0.1:" + std::to_string(agent.Port())).c_str());
  HANDLE hAgent = NetworkPrinter(u"Agent", u"IP_127.0.0.1", address.c_str());
  ASSERT_NE(hAgent, nullptr);

  HMODULE hDevice = LoadLibraryW((TestBinDirWin() + u"TAVLIN_D.DLL").c_str());
  ASSERT_NE(hDevice, nullptr);
  FARPROC *s = g_UiModule.DeviceProcs.Slots;
  s[DDPROC_SLOT_MIB_IS_MODEL_OK] = GetProcAddress(hDevice, "MIB_IsModelOK");
  s[DDPROC_SLOT_MIB_PROFILE_REQUEST] = GetProcAddress(hDevice, "MIB_ProfileRequest");
  s[DDPROC_SLOT_MIB_FREE_PROFILE_INFO] = GetProcAddress(hDevice, "MIB_FreeProfileInfo");
  Dlg_FetchDeviceProfiles(nullptr, sheet_.page());
  EXPECT_EQ(Device(0), std::vector<std::string>{"Office|office.icc|4|6"});
  EXPECT_EQ(Device(1), std::vector<std::string>{"Press|press.icc|5|10"});
  EXPECT_EQ(Device(2), std::vector<std::string>{"Press|press.icc|5|10"});

  // Once the agent is gone the lists stay as they were. Nothing answers a
  // request then: the library is loaded again with the shortest query
  // deadline a machine may set, so that the query gives up at once.
  agent.Stop();
  memset(g_UiModule.DeviceProcs.Slots, 0, sizeof g_UiModule.DeviceProcs.Slots);
  FreeLibrary(hDevice);
  Standin_SetAdministrator(TRUE);
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVLIN\\DeviceQuery", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &hKey, nullptr),
            ERROR_SUCCESS);
  const DWORD dwDeadline = 100;
  RegSetValueExW(hKey, u"SnmpQueryDeadline", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwDeadline),
                 sizeof dwDeadline);
  RegCloseKey(hKey);
  Standin_SetAdministrator(FALSE);
  hDevice = LoadLibraryW((TestBinDirWin() + u"TAVLIN_D.DLL").c_str());
  ASSERT_NE(hDevice, nullptr);
  s[DDPROC_SLOT_MIB_IS_MODEL_OK] = GetProcAddress(hDevice, "MIB_IsModelOK");
  s[DDPROC_SLOT_MIB_PROFILE_REQUEST] = GetProcAddress(hDevice, "MIB_ProfileRequest");
  s[DDPROC_SLOT_MIB_FREE_PROFILE_INFO] = GetProcAddress(hDevice, "MIB_FreeProfileInfo");
  Dlg_FetchDeviceProfiles(nullptr, sheet_.page());
  EXPECT_EQ(Device(0), std::vector<std::string>{"Office|office.icc|4|6"});
  memset(g_UiModule.DeviceProcs.Slots, 0, sizeof g_UiModule.DeviceProcs.Slots);
  FreeLibrary(hDevice);
  ClosePrinter(hAgent);
}

}  // namespace
