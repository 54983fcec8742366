// Settings transfer: export, import (all or nothing), default setting and
// personal information against printers of the stand-in; result texts and the
// search for the private record in a DEVMODE.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <win/winspool.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cipher_keys.h"
#include "crypt_text.h"
#include "overlay/form_lists.h"
#include "private_devmode.h"
#include "settings_file/overlay_transfer.h"
#include "settings_file/settings_sections.h"
#include "settings_file/settings_transfer.h"
#include "text_fields.h"
#include "ui_fixture.h"
#include "user_key.h"
#include "watermark/store.h"

namespace {

std::vector<BYTE> PrinterValue(HANDLE h, LPCWSTR pszName) {
  DWORD type = 0, cb = 0;
  if (GetPrinterDataW(h, const_cast<LPWSTR>(pszName), &type, nullptr, 0, &cb) == ERROR_FILE_NOT_FOUND) return {};
  std::vector<BYTE> v(cb);
  GetPrinterDataW(h, const_cast<LPWSTR>(pszName), &type, v.data(), cb, &cb);
  return v;
}

std::vector<BYTE> DefaultDevMode(HANDLE h, DWORD level) {
  DWORD cb = 0;
  GetPrinterW(h, level, nullptr, 0, &cb);
  std::vector<BYTE> info(cb);
  if (!cb || !GetPrinterW(h, level, info.data(), cb, &cb)) return {};
  const DEVMODEW *dm = reinterpret_cast<PRINTER_INFO_9W *>(info.data())->pDevMode;
  if (!dm) return {};
  const BYTE *p = reinterpret_cast<const BYTE *>(dm);
  return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

OEMDEV RecordOf(const std::vector<BYTE> &devmode) {
  std::vector<BYTE> copy = devmode;
  OEMDEV r = {};
  if (OEMDEV *p = FindOEMDevPtr(reinterpret_cast<DEVMODEW *>(copy.data()))) memcpy(&r, p, sizeof r);
  return r;
}

class SettingsTransferTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    LoadMessageTables();
    // The printer's credential cipher, as the library's start-up reads it.
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Crypt_ReadEncryptionSettings(pFile);
    Xdt_Close(pFile);
    ASSERT_TRUE(Crypt_SetKeyFile(TestWinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
    ASSERT_NE(g_CryptSettings.EncryptionMode, CRYPT_MODE_NONE);
    ResetSettings();
    ASSERT_TRUE(Odm_WritePrivateDevMode(settings_.get(), hPrinter_, u"Office"));
    AddSettingsPrinter(u"Second", kSettingsDriver);
    hSecond_ = OpenSettingsPrinter(u"Second");
    ASSERT_TRUE(Odm_WritePrivateDevMode(settings_.get(), hSecond_, u"Second"));
  }
  void TearDown() override {
    if (hSecond_) ClosePrinter(hSecond_);
    Sprinst_FreeErrorMessages();
    Ui_FreeMessageTables();
    Crypt_SetKeyFile(nullptr);
    Crypt_ResetEncryptionSettings();
    UiModuleTest::TearDown();
  }
  std::string Path(const char *name) { return HomeDir() + "/" + name; }
  std::string WinPath(const char *name) {
    std::u16string w = TestWinPath(Path(name));
    return std::string(w.begin(), w.end());
  }
  std::string Read(const char *name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const char *name, const std::string &bytes) { std::ofstream(Path(name), std::ios::binary) << bytes; }
  // A file's text with one key's value replaced.
  void Replace(const char *name, const std::string &key, const std::string &value) {
    std::string text = Read(name);
    const size_t at = text.find("\r\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = text.find("\r\n", at + 2);
    text.replace(at + 2, end - at - 2, key + "=" + value);
    Write(name, text);
  }

  // Something an import must not lose: a private watermark "Keep me" on
  // Second.
  void KeepAWatermarkOnSecond() {
    WatermarkRecord wm = BlankWatermarkTemplate;
    Wm_SetTitle(&wm, u"Keep me");
    ASSERT_TRUE(Wm_SaveUserWatermarks(u"Second", kSettingsDriver, &wm, 1));
  }

  // Everything an import may change on "Second", as bytes.
  std::string Snapshot() {
    std::string s;
    auto add = [&](const std::vector<BYTE> &v) {
      s.append(std::to_string(v.size()) + ":");
      s.append(v.begin(), v.end());
    };
    add(DefaultDevMode(hSecond_, 8));
    add(DefaultDevMode(hSecond_, 9));
    add(PrinterValue(hSecond_, DEVDMODE_PART1_NAME));
    add(PrinterValue(hSecond_, DEVDMODE_PART2_NAME));
    add(PrinterValue(hSecond_, CUSTOM_PAPER_VALUE_NAME));
    WatermarkRecord *p = nullptr;
    int n = Wm_LoadSharedWatermarks(hSecond_, &p);
    s += "shared" + std::to_string(n);
    if (p) s.append(reinterpret_cast<char *>(p), n * sizeof(WatermarkRecord)), GlobalFree(p);
    n = Wm_LoadUserWatermarks(u"Second", kSettingsDriver, &p);
    s += "user" + std::to_string(n);
    if (p) s.append(reinterpret_cast<char *>(p), n * sizeof(WatermarkRecord)), GlobalFree(p);
    {
      WatermarkRecord *pShared = nullptr, *pUser = nullptr;
      const int nShared = Wm_LoadSharedWatermarks(hSecond_, &pShared);
      const int nUser = Wm_LoadUserWatermarks(u"Second", kSettingsDriver, &pUser);
      WatermarkOrderEntry *pOrder = nullptr;
      const int nOrder = Wm_LoadWatermarkOrder(u"Second", kSettingsDriver, nShared, pShared, nUser, pUser, &pOrder);
      s += "order" + std::to_string(nOrder);
      if (pOrder) s.append(reinterpret_cast<char *>(pOrder), nOrder * sizeof(WatermarkOrderEntry)), GlobalFree(pOrder);
      for (WatermarkRecord *q : {pShared, pUser})
        if (q) GlobalFree(q);
      OverlayListEntry *pForms = nullptr;
      uint32_t nForms = 0;
      if (Es_LoadOverlayEntries(u"Second", kSettingsDriver, &pForms, &nForms)) {
        s += "forms" + std::to_string(nForms);
        s.append(reinterpret_cast<char *>(pForms), nForms * sizeof(OverlayListEntry));
        GlobalFree(pForms);
      }
    }
    for (int i = 1; i <= 10; ++i) {
      InterSheetListData *l = Reg_LoadInterSheetList(nullptr, nullptr, nullptr, u"Second", kSettingsDriver, i);
      s += "list" + std::to_string(l ? l->nEntryCount : 99);
      if (l) s.append(reinterpret_cast<char *>(l->szListName), sizeof l->szListName);
      if (l && l->pEntries)
        s.append(reinterpret_cast<char *>(l->pEntries), l->nEntryCount * sizeof(InterSheetPageEntry));
      Reg_FreeInterSheetList(l);
    }
    return s;
  }

  HANDLE hSecond_ = nullptr;
};

TEST_F(SettingsTransferTest, ExportWritesTheWholeFile) {
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  const std::string text = Read("a.set");
  ASSERT_GT(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("[DriverInfo]\r\nmodel=\"ZT7210 PCL XL\"\r\nversion=\"1.2.6\"\r\nversionnum=1\r\n"
                      "system=\"Windows NT x64\"\r\nlanguage=\"EN-US\"\r\n\r\n[EasySetName]\r\nname=\"DD-SETTING\"\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nnOutputMethod="), std::string::npos);
  EXPECT_NE(text.find("[InterSheet10]"), std::string::npos);
  EXPECT_NE(text.find("\r\nPaperPrePunched10="), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_EQ(SPRINST_SettingExport("Nobody", WinPath("b.set").c_str()), 1u);
  EXPECT_EQ(SPRINST_SettingExport("Office", "Q:\\no\\such\\folder\\b.set"), 8u);
}

TEST_F(SettingsTransferTest, ImportTakesTheFilesValuesIntoTheDefaults) {
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  Replace("a.set", "nCopies", "7");
  Replace("a.set", "nDuplex", "1");
  Replace("a.set", "EMFSpool", "0");
  ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
  for (DWORD level : {8u, 9u}) {
    const std::vector<BYTE> dm = DefaultDevMode(hSecond_, level);
    ASSERT_FALSE(dm.empty()) << level;
    const OEMDEV r = RecordOf(dm);
    EXPECT_EQ(r.nCopies, 7) << level;
    EXPECT_EQ(r.nDuplex, 1) << level;
    EXPECT_EQ(reinterpret_cast<const DEVMODEW *>(dm.data())->dmCopies, 7) << level;
    EXPECT_EQ(r.dwCheckSum, Odm_ComputeChecksum(&r)) << level;
  }
  DevDMode stored = {};
  ASSERT_TRUE(Odm_ReadPrivateDevMode(hSecond_, &stored));
  EXPECT_EQ(stored.Option.bEMFSpool, 0);
}

struct RefusalCase {
  const char *name;
  const char *key;
  const char *value;
  DWORD expected;
};

TEST_F(SettingsTransferTest, RefusedFilesAndFailedStoresLeaveEverythingAsItWas) {
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  // Something to lose: a private watermark and a per-page list on Second.
  ASSERT_NO_FATAL_FAILURE(KeepAWatermarkOnSecond());
  const std::string original = Read("a.set");
  const RefusalCase cases[] = {
      {"a Mono driver's file", "model", "\"ZT7210 PCL XL Mono\"", 10},
      {"another language", "language", "\"DE-DE\"", 11},
      {"version 2", "versionnum", "2", 13},
      {"too many watermarks", "WMInfoCnt", "31", 7},
      {"too many custom papers", "PaperCount", "11", 7},
  };
  const std::string before = Snapshot();
  for (const RefusalCase &c : cases) {
    Write("r.set", original);
    Replace("r.set", c.key, c.value);
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("r.set").c_str()), c.expected) << c.name;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
  // A DEVMODE store that fails after the lists and stores were written:
  // everything put back.
  Write("r.set", original);
  Replace("r.set", "WMInfoCnt", "0");
  Replace("r.set", "nCopies", "9");
  Standin_FailDevModeWrites(1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("r.set").c_str()), 3u);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("missing.set").c_str()), 7u);
  EXPECT_EQ(Snapshot(), before);
}


struct DamagedCase {
  std::string name;
  std::string bytes;     // the file
  std::string fragment;  // in the message of the refusal
};

TEST_F(SettingsTransferTest, DamagedFilesAreRefusedAndChangeNothing) {
  WatermarkRecord wm = BlankWatermarkTemplate;
  Wm_SetTitle(&wm, u"Office mark");
  ASSERT_TRUE(Wm_SaveUserWatermarks(u"Office", kSettingsDriver, &wm, 1));
  Wm_SetTitle(&wm, u"Keep me");
  ASSERT_TRUE(Wm_SaveUserWatermarks(u"Second", kSettingsDriver, &wm, 1));
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  const std::string original = Read("a.set");
  ASSERT_NE(original.find("\r\nWMInfo1.szWmkStr="), std::string::npos);
  auto with = [&](const std::string &key, const std::string &value) {
    Write("w.set", original);
    Replace("w.set", key, value);
    return Read("w.set");
  };
  auto count = [&](const std::string &key) {
    const size_t at = original.find("\r\n" + key + "=");
    return std::stoi(original.substr(at + key.size() + 3));
  };

  std::vector<DamagedCase> cases;
  for (int percent : {10, 50, 80, 99})
    cases.push_back({"cut at " + std::to_string(percent) + " %", original.substr(0, original.size() * percent / 100),
                     "cut short"});
  for (const char *key : {"WMInfoCnt", "WMOrderCnt", "ISPerPageNum", "FormListNum", "OptionCount", "PaperCount"})
    cases.push_back({std::string(key) + " above its entries", with(key, std::to_string(count(key) + 1)), "cut short"});
  // Cut at a line end inside a watermark: the entry has some of its keys.
  const size_t wmText = original.find("\r\nWMInfo1.szWmkStr=");
  cases.push_back({"cut inside an entry", original.substr(0, original.find("\r\n", wmText + 2) + 2), "keys of entry 1"});
  size_t nRows = 0;
  const MemberRange *pRows = Es_MemberRanges(&nRows);
  for (size_t i = 0; i < nRows; ++i) {
    // The custom papers' rows: ValuesOutsideThePrintersChoicesAreRefused (this file has none).
    std::string key = pRows[i].pszMember;
    if (key.rfind("CustomPaper.", 0) == 0) continue;
    // The tray media's rows stand for every tray: the first one's key.
    const std::string trays = "SourceTraySetting.";
    if (key.rfind(trays, 0) == 0) key = key.substr(trays.size()) + "1";
    // The printer-wide rows: their keys, each in its own section; the device
    // option slots the printer has.
    for (const std::string section : {"InitialSetting.", "AcquistionSetting.", "Travimeld.", "DeviceOption."})
      if (key.rfind(section, 0) == 0) key = key.substr(section.size());
    // The per-page lists' rows: the first list's keys, of its first entry
    // when it has one.
    const std::string lists = "InterSheet.";
    if (key.rfind(lists, 0) == 0) {
      key = key.substr(lists.size());
      if (key.rfind("TabPaper.", 0) != 0) key = "ISPerPage1." + key;
    }
    if (original.find("\r\n" + key + "=") == std::string::npos &&
        (key.rfind("Option", 0) == 0 || key.rfind("ISPerPage", 0) == 0))
      continue;
    int32_t nMin = 0, nMax = 0;
    Es_MemberSpan(pRows[i], &nMin, &nMax);
    for (int32_t v : {nMin - 1, nMax + 1})
      cases.push_back({key + "=" + std::to_string(v), with(key, std::to_string(v)), key});
  }
  cases.push_back({"nCopies=99999", with("nCopies", "99999"), "nCopies (99999)"});
  // A number is named as the file writes it, a long one cut.
  cases.push_back({"nCopies of 1,000 nines", with("nCopies", std::string(1000, '9')),
                   "nCopies (" + std::string(20, '9') + "..., 1000 digits) does not fit its field."});
  cases.push_back({"nCopies=+0099999", with("nCopies", "+0099999"), "nCopies (+0099999) does not fit its field."});
  cases.push_back({"nCopies=abc", with("nCopies", "abc"), "nCopies is not a number"});
  cases.push_back({"nCopies=5x", with("nCopies", "5x"), "nCopies is not a number"});
  cases.push_back({"nPaperSize=9999", with("nPaperSize", "9999"), "nPaperSize"});
  cases.push_back({"nResoH=0", with("nResoH", "0"), "nResoH"});
  cases.push_back({"bNup=256", with("bNup", "256"), "bNup (256)"});
  cases.push_back({"WMInfo1.nAngle=x", with("WMInfo1.nAngle", "x"), "WMInfo1.nAngle is not a number"});
  cases.push_back({"a 200-character watermark text", with("WMInfo1.szWmkStr", "\"" + std::string(200, 'w') + "\""),
                   "WMInfo1.szWmkStr is longer than its field (128"});
  cases.push_back({"a 100-character list name", with("InterSheetListName", "\"" + std::string(100, 'l') + "\""),
                   "InterSheetListName is longer than its field (16"});
  cases.push_back({"a 100-character address", with("IPAddress", "\"" + std::string(100, '1') + "\""),
                   "IPAddress is longer than its field (62"});
  std::string lf = original, cr = original;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  for (size_t at; (at = cr.find("\r\n")) != std::string::npos;) cr.erase(at + 1, 1);
  cases.push_back({"LF-only line ends", lf, "LF only"});
  cases.push_back({"CR-only line ends", cr, "CR only"});
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 3; i < original.size(); ++i) utf16 += std::string{original[i], '\0'};
  cases.push_back({"UTF-16 with its mark", utf16, "UTF-16"});
  cases.push_back({"UTF-16 without a mark", utf16.substr(2), "UTF-16"});
  cases.push_back({"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\x80\xFF\r\n", 15), "not text"});
  cases.push_back({"not UTF-8", original.substr(0, 40) + "\xC3\x28" + original.substr(40), "not UTF-8"});
  cases.push_back({"empty", "", "empty"});

  const std::string before = Snapshot();
  for (const DamagedCase &c : cases) {
    SCOPED_TRACE(c.name);
    Write("d.set", c.bytes);
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("d.set").c_str()), 7u);
    EXPECT_NE(std::string(SPRINST_GetErrorMsg(7)).find(c.fragment), std::string::npos) << SPRINST_GetErrorMsg(7);
    EXPECT_EQ(Snapshot(), before);
  }
  // One byte past the limit, as a sparse file: refused by its size.
  {
    std::ofstream(Path("big.set"), std::ios::binary) << original;
    std::filesystem::resize_file(Path("big.set"), STX_MAX_FILE_SIZE + 1ull);
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("big.set").c_str()), 7u);
    EXPECT_NE(std::string(SPRINST_GetErrorMsg(7)).find("larger than a settings file can be"), std::string::npos)
        << SPRINST_GetErrorMsg(7);
    EXPECT_EQ(Snapshot(), before);
    std::filesystem::remove(Path("big.set"));
  }
  // The values at the ends of the spans are taken; so is the whole file.
  for (const auto &[key, value] : {std::pair{"nScale", "25"}, {"nScale", "400"}, {"nCopies", "9999"}}) {
    Write("ok.set", with(key, value));
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("ok.set").c_str()), 0u) << key << "=" << value;
  }
  EXPECT_STREQ(SPRINST_GetErrorMsg(7), "The settings file cannot be read.");
}

struct ValueCase {
  const char *key;
  const char *value;
};

// One line of an export edited to a value the printer does not offer: a
// tray, cover, separator or interleave tray, output tray, media (of the
// document, of the trays, of the printer's tray media), staple, punch or
// fold outside the model's lists, a choice outside its page's list or radio
// group, a switch other than 0 or 1, a watermark size, user-defined or
// custom paper, stamp start, margin, shift or count outside its range, a
// device option outside its values. Each is refused with 7, names its key
// and value, and stores nothing; the values at the ends of what the printer
// takes are stored.
TEST_F(SettingsTransferTest, ValuesOutsideThePrintersChoicesAreRefused) {
  // A custom paper on Office for the file to carry.
  CustomPaperData papers = {};
  papers.nCount = 1;
  CustomPaperEntry &paper = papers.Entries[0];
  memcpy(paper.szName, u"Banner", sizeof u"Banner");
  paper.nWidth = paper.nImageRight = 210000;
  paper.nLength = paper.nImageBottom = 900000;
  paper.nPaperId = 512;
  ASSERT_EQ(SetPrinterDataW(hPrinter_, const_cast<LPWSTR>(CUSTOM_PAPER_VALUE_NAME), REG_BINARY,
                            reinterpret_cast<LPBYTE>(&papers), sizeof papers),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  ASSERT_NO_FATAL_FAILURE(KeepAWatermarkOnSecond());
  const std::string original = Read("a.set");
  const ValueCase refused[] = {
      {"nDefaultSource", "262"},  // a tray id the model does not have
      {"nDefaultSource", "-1"},
      {"nOutBin", "-1"},
      {"nOutBin", "273"},
      {"nMediaType", "-1"},
      {"nMediaType", "0"},
      {"nStapleMode", "2"},
      {"nPunchNum", "200"},
      {"nFoldingMode", "4"},
      {"bWmk", "7"},
      {"bPunch", "2"},
      {"CP_DateTime.bTimeFormat", "-1"},
      {"byUnitInUserDefPaper", "2"},
      {"WmkInfo.wSize", "0"},
      {"WmkInfo.wSize", "65535"},
      {"WMInfo1.wSize", "6"},
      {"WMInfo1.bBkGrnd", "2"},
      {"width1", "2147483647"},
      {"width1", "89999"},
      {"length1", "-2147483648"},
      {"length1", "1200001"},
      {"unit1", "77"},
      {"paper1", "523"},
      {"nNumberingStartNum", "0"},
      {"nNumberingStartNum", "10000"},
      {"DateTimePageNo.nPN_StartPage", "0"},
      {"DateTimePageNo.nPN_StartNum", "100000"},
      {"dwHFE_StartNumber", "0"},
      {"dwStartNumber", "100000000"},
      // Cover, separator and transparency trays of their own lists.
      {"nFrontCoverTray", "7"},
      {"nBackCoverTray", "1001"},
      {"CoverPrinter.nSeparatorTray", "1000"},  // the large capacity tray is no separator tray
      {"nOHPTray", "32767"},
      // The media of the trays, as the Paper Setting dialog offers them.
      {"PTInfoAuto.nPaperType2", "-1"},
      {"PTInfoEach[3].nPaperType2", "273"},
      {"PTInfoEach[9].nPaperWeight", "-1"},
      {"PTInfoAuto.nPaperColor", "264"},
      {"PTInfoEach[0].nPaperPrePunched", "255"},
      // The printer's tray media: the model's choices or the unknown.
      {"PaperSize3", "2"},
      {"PaperSize10", "0"},
      {"PaperDir2", "0"},
      {"PaperDir2", "3"},
      {"PaperType4", "0"},
      {"PaperWeight5", "-2"},
      {"PaperColor6", "300"},
      {"PaperPrePunched7", "2"},
      // The user-defined papers within the model's range, in both units.
      {"sizInUserDefPaperMM.cx", "899"},
      {"sizInUserDefPaperMM.cx", "-2100"},
      {"sizInUserDefPaperMM.cy", "12001"},
      {"sizInUserDefPaperIN.cx", "1261"},
      {"sizInUserDefPaperIN.cy", "582"},
      {"sizOutUserDefPaperMM.cx", "3201"},
      {"sizOutUserDefPaperIN.cy", "4725"},
      // The choices of the pages' lists and radio groups: job retention,
      // n-up and poster, page order, border line, booklet, binding edge,
      // print position, output order, combination, paper arrangement.
      {"nOutputMethod", "5"},
      {"nNup", "6"},  // between 16 pages and the first poster
      {"nPageLayout", "8"},
      {"bPageBorder", "0"},
      {"bNupBorder", "3"},
      {"nBookletOrder", "5"},
      {"nBinding", "13"},
      {"nPrintPosition", "3"},
      {"nOutputMode", "1"},
      {"nLayoutMode", "6"},
      {"bPaperArrangement", "2"},
      // Covers, separator pages and transparency interleaves: the driver's
      // own covers are no choice of a model whose printer makes them.
      {"nFrontCoverMode", "1"},
      {"nBackCoverMode", "6"},
      {"CoverPrinter.nSeparatorMode", "0"},
      {"nOHPMode", "3"},
      // Watermarks: style, frame, angle and position, in the record and
      // in the lists.
      {"WmkInfo.nStyle", "5"},
      {"WMInfo1.wFrame", "0"},
      {"WmkInfo.nAngle", "181"},
      {"WMInfo1.ptWmkPos.y", "-101"},
      // Numbering, header/footer, copy protect, date and page number.
      {"nNumberingColor", "3"},
      {"nHFE_DevSetting", "21"},
      {"nHFE_TextColor", "0"},
      {"bHFE_Digit", "2"},
      {"nStampType", "2"},
      {"nFixedStamp", "9"},
      {"nPatternSize", "2"},
      {"nBackPattern", "0"},
      {"nCPE_CP_Color", "2"},  // a colour of the date's list, not of the pattern's
      {"nCPE_CP_Density", "2"},
      {"nCPE_CP_Contrast", "-3"},
      {"DateTimePageNo.nDT_Position", "10"},
      {"DateTimePageNo.nPN_PrintNumColor", "8"},
      {"CP_DateTime.wDateFormat", "5"},
      {"DPE_DateTime.wTimeFormat", "0"},
      // Overlay pages and placement.
      {"nOverlay", "1"},
      {"nFormLaying", "2"},
      // Colour and quality: a two-colour print the model does not offer, a
      // halftone of the graphics' list for images.
      {"nColorMode", "2"},
      {"nColorMatch", "10"},
      {"nSelectTwoColors", "6"},
      {"byResolution", "2"},
      {"nColorPattern", "2"},
      {"nCompressMode", "5"},
      {"nEdgeType", "3"},
      {"ColorImage.nScreen", "3"},
      {"ColorGraphics.nScreen", "5"},
      {"nColorGraphics", "2"},
      {"nCommonRGBColor", "2"},
      {"nSimCMYKGray", "3"},
      {"ColorICM.nMethod", "0"},
      {"ColorICM.nIntent", "5"},
      {"nMonoBrightness", "-101"},
      {"nMonoContrast", "101"},
      // Fonts.
      {"nFontDownLoad", "4"},
      {"nTTFont", "2"},
      {"SubFontEntryNum", "28"},
      // Margins, shifts and counts of the pages' edits, in both units.
      {"nBindingUp", "51"},
      {"nBindingDown_Inch", "198"},
      {"nFrontImgShiftX", "-501"},
      {"nBackImgShiftY_Inch", "198"},
      {"nPageLoopNum", "1000"},
      // The printer-wide switches, acquisition, utility and device options.
      {"EMFSpool", "2"},
      {"AutoAcquisition", "-1"},
      {"CustomAcquisition", "1"},
      {"Travimeld", "1"},
      {"Option1", "3"},
      {"Option10", "9"},
  };
  const std::string before = Snapshot();
  for (const ValueCase &c : refused) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    Write("r.set", original);
    ASSERT_NO_FATAL_FAILURE(Replace("r.set", c.key, c.value));
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("r.set").c_str()), 7u);
    const std::string message = SPRINST_GetErrorMsg(7);
    EXPECT_NE(message.find(std::string(c.key) + " (" + c.value + ") is outside what the printer takes."),
              std::string::npos)
        << message;
    EXPECT_EQ(Snapshot(), before);
  }
  const ValueCase taken[] = {
      {"nDefaultSource", "4"},   {"nDefaultSource", "1000"}, {"nOutBin", "274"},
      {"nMediaType", "256"},     {"nMediaType", "272"},      {"nStapleMode", "7"},
      {"nPunchNum", "12"},       {"nFoldingMode", "2"},      {"bWmk", "1"},
      {"WmkInfo.wSize", "7"},    {"WmkInfo.wSize", "600"},   {"WMInfo1.wSize", "600"},
      {"width1", "90000"},       {"width1", "320000"},       {"length1", "148000"},
      {"length1", "1200000"},    {"unit1", "1"},             {"paper1", "522"},
      {"nNumberingStartNum", "9999"}, {"DateTimePageNo.nPN_StartPage", "99999"},
      {"DateTimePageNo.nPN_StartNum", "1"}, {"dwHFE_StartNumber", "99999999"}, {"dwStartNumber", "1"},
      {"nFrontCoverTray", "32767"},  // the body paper's tray
      {"nBackCoverTray", "1000"},    {"CoverPrinter.nSeparatorTray", "4"}, {"nOHPTray", "261"},
      {"PTInfoAuto.nPaperType2", "256"}, {"PTInfoEach[9].nPaperWeight", "263"},
      {"PTInfoEach[0].nPaperPrePunched", "1"}, {"PTInfoAuto.nPaperColor", "263"},
      {"PaperSize1", "-1"},          {"PaperSize3", "301"},      {"PaperDir2", "-1"}, {"PaperDir2", "2"},
      {"PaperType4", "-1"},          {"PaperWeight5", "263"},    {"PaperPrePunched7", "255"},
      {"sizInUserDefPaperMM.cx", "900"}, {"sizInUserDefPaperMM.cy", "12000"},
      {"sizInUserDefPaperIN.cx", "354"},  // 90 mm typed in millimetres
      {"sizInUserDefPaperIN.cx", "1260"}, {"sizOutUserDefPaperIN.cy", "4724"},
      {"nOutputMethod", "4"},        {"nNup", "9"},              {"nPageLayout", "7"},
      {"bPageBorder", "2"},          {"bNupBorder", "2"},        {"nBookletOrder", "4"},
      {"nBinding", "14"},            {"nBinding", "17"},         {"nPrintPosition", "2"},
      {"nOutputMode", "2"},          {"nLayoutMode", "5"},       {"nFrontCoverMode", "5"},
      {"CoverPrinter.nSeparatorMode", "3"}, {"nOHPMode", "2"},   {"WmkInfo.nStyle", "4"},
      {"WMInfo1.wFrame", "3"},       {"WmkInfo.nAngle", "-180"}, {"WMInfo1.ptWmkPos.y", "100"},
      {"nHFE_DevSetting", "20"},     {"nHFE_TextColor", "7"},    {"nFixedStamp", "8"},
      {"nPatternSize", "3"},         {"nCPE_CP_Color", "7"},     {"nCPE_CP_Contrast", "-2"},
      {"DateTimePageNo.nDT_Position", "9"}, {"CP_DateTime.wDateFormat", "4"}, {"nOverlay", "5"},
      {"nColorMatch", "9"},          {"byResolution", "1"},      {"ColorGraphics.nScreen", "4"},
      {"ColorICM.nMethod", "4"},     {"nMonoBrightness", "-100"}, {"nFontDownLoad", "3"},
      {"SubFontEntryNum", "27"},     {"nBindingUp", "50"},       {"nBindingDown_Inch", "197"},
      {"nFrontImgShiftX", "-500"},   {"nBackImgShiftY_Inch", "197"}, {"nPageLoopNum", "999"},
      {"CustomAcquisition", "2"},    {"Option10", "8"},
  };
  for (const ValueCase &c : taken) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    Write("ok.set", original);
    ASSERT_NO_FATAL_FAILURE(Replace("ok.set", c.key, c.value));
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("ok.set").c_str()), 0u) << SPRINST_GetErrorMsg(7);
  }
  EXPECT_EQ(+RecordOf(DefaultDevMode(hSecond_, 9)).dwStartNumber, 1);
  CustomPaperData stored = {};
  ASSERT_TRUE(Page_ReadCustomPaperData(hSecond_, &stored));
  EXPECT_EQ(+stored.nCount, 1);
  EXPECT_EQ(+stored.Entries[0].nWidth, 210000);
}

// The members the pages set and the rendering core reads that the range
// table covers last: the numbering and grey-scale densities, smoothing,
// JPEG quality and sampling, black print, the stamps' covers, date and time
// formats, the layout's members for the rendering core, and a per-page
// list's print type, staple, tab flag and tab paper size. The values at the
// ends of what the printer takes are stored; one step outside, and the
// values the pages never offer, are refused with 7 and change nothing.
TEST_F(SettingsTransferTest, TheLastMembersAreTakenAtTheirEndsAndRefusedOutside) {
  // A per-page list with one entry on Office, for the file to carry.
  InterSheetPageEntry entry = {};
  memcpy(entry.szPageNumber, u"2", sizeof u"2");
  entry.nPrintType = 3;
  InterSheetListData list = {};
  memcpy(list.szListName, u"Chapters", sizeof u"Chapters");
  list.nEntryCount = 1;
  list.pEntries = &entry;
  list.TabSetting.nPaperSize = 9;
  list.TabSetting.nNumberOfTab = 5;
  ASSERT_TRUE(Reg_SaveInterSheetList(nullptr, u"Office", kSettingsDriver, 1, &list));
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  ASSERT_NO_FATAL_FAILURE(KeepAWatermarkOnSecond());
  const std::string original = Read("a.set");
  struct Span {
    const char *key;
    int low, high;
  };
  const Span spans[] = {
      {"nNumberingDensity", 1, 3},  {"nMonoDensity", -4, 4},    {"nSmoothing", 1, 3},
      {"nJpegCompressRatio", 1, 100}, {"nJpegSamplingRate", 0, 2}, {"nPrintBlack", 0, 1},
      {"nDateStampMode", 0, 2},     {"nPageStampMode", 0, 2},   {"nDateFormat", 0, 4},
      {"nTimeFormat", 0, 2},        {"byNupPages", 0, 1},       {"byPosterPages", 1, 4},
      {"byBookletOrder", 1, 4},     {"ISPerPage1.nPrintType", 0, 3}, {"ISPerPage1.nStaple", 0, 265},
      {"ISPerPage1.fgUseTabPaper", 0, 1}, {"TabPaper.nPaperSize", 1, 9},
  };
  std::vector<std::pair<std::string, std::string>> outside;
  for (const Span &sp : spans)
    for (int v : {sp.low - 1, sp.high + 1}) outside.push_back({sp.key, std::to_string(v)});
  // Values inside the spans that no list offers, and the values of the
  // reports.
  for (const auto &[key, value] : {std::pair{"ISPerPage1.nStaple", "100"}, {"TabPaper.nPaperSize", "5"},
                                   {"ISPerPage1.nPrintType", "777"}, {"TabPaper.nPaperSize", "-77"},
                                   {"nNumberingDensity", "200"}, {"nMonoDensity", "99"}})
    outside.push_back({key, value});
  const std::string before = Snapshot();
  for (const auto &[key, value] : outside) {
    SCOPED_TRACE(key + "=" + value);
    Write("r.set", original);
    ASSERT_NO_FATAL_FAILURE(Replace("r.set", key, value));
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("r.set").c_str()), 7u);
    const std::string message = SPRINST_GetErrorMsg(7);
    // Below an unsigned field's 0 the value does not even fit its field.
    EXPECT_TRUE(message.find(key + " (" + value + ") is outside what the printer takes.") != std::string::npos ||
                message.find(key + " (" + value + ") does not fit its field.") != std::string::npos)
        << message;
    EXPECT_EQ(Snapshot(), before);
  }
  for (const Span &sp : spans)
    for (int v : {sp.low, sp.high}) {
      const std::string line = std::string(sp.key) + "=" + std::to_string(v);
      SCOPED_TRACE(line);
      Write("ok.set", original);
      ASSERT_NO_FATAL_FAILURE(Replace("ok.set", sp.key, std::to_string(v)));
      EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("ok.set").c_str()), 0u) << SPRINST_GetErrorMsg(7);
      // Stored: the printer's next export holds the value.
      ASSERT_EQ(SPRINST_SettingExport("Second", WinPath("back.set").c_str()), 0u);
      EXPECT_NE(Read("back.set").find("\r\n" + line + "\r\n"), std::string::npos);
    }
}

// A file without a list's section keeps the printer's list; a section with
// a count of 0 empties it.
TEST_F(SettingsTransferTest, AListTheFileLacksIsKept) {
  ASSERT_NO_FATAL_FAILURE(KeepAWatermarkOnSecond());
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  std::string text = Read("a.set");
  const size_t from = text.find("[Watermark_Private]"), to = text.find("[Watermark_Public]");
  ASSERT_LT(from, to);
  Write("a.set", text.substr(0, from) + text.substr(to));
  Replace("a.set", "nCopies", "6");
  ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
  WatermarkRecord *p = nullptr;
  EXPECT_EQ(Wm_LoadUserWatermarks(u"Second", kSettingsDriver, &p), 1);
  if (p) GlobalFree(p);
  EXPECT_EQ(RecordOf(DefaultDevMode(hSecond_, 9)).nCopies, 6);
  Write("a.set", text);
  ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
  p = nullptr;
  EXPECT_EQ(Wm_LoadUserWatermarks(u"Second", kSettingsDriver, &p), 0);
  if (p) GlobalFree(p);
}

struct PageListCase {
  const char *name;
  std::string section;     // what stands in the file for [InterSheet1]'s lines; the file ends after it when cut
  bool cut;                // the file ends with the section
  const char16_t *listName;
  uint32_t nEntries;       // 2: Second's entries kept
  int nTabKeysFromFile;    // the leading tab-paper keys the file holds; the others keep Second's
};

// A per-page list's keys that the file lacks keep the printer's values, in a
// file cut at a line end inside the list's section as in one that only
// renames the list; a count brings the file's own entries.
TEST_F(SettingsTransferTest, APageListsKeysTheFileLacksKeepThePrintersValues) {
  // Second's list 1: named, two entries, tab paper unlike the defaults.
  InterSheetPageEntry entries[2] = {};
  Str_CopyWide(entries[0].szPageNumber, 33, u"1");
  Str_CopyWide(entries[1].szPageNumber, 33, u"3-4");
  entries[1].nPrintType = 2;
  InterSheetListData mine = {};
  Str_CopyWide(mine.szListName, 17, u"Mine");
  mine.nEntryCount = 2;
  mine.pEntries = entries;
  mine.TabSetting = {3, {1000, 1500}, 77, 2, 11, 12, 4, 1};
  // A list's nine tab-paper values (the record is packed: copied out).
  auto Tabs = [](const InterSheetListData &list) {
    std::array<int32_t, 9> v;
    memcpy(v.data(), &list.TabSetting, sizeof v);
    return v;
  };
  const std::array<int32_t, 9> kept = Tabs(mine);
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  const std::string original = Read("a.set");
  const size_t from = original.find("[InterSheet1]\r\n") + 15, to = original.find("\r\n[InterSheet2]");
  ASSERT_LT(from, to);
  const std::string lines = original.substr(from, to - from);  // each line with its CR LF
  ASSERT_EQ(lines.rfind("InterSheetListName=\"List 1\"\r\nISPerPageNum=0\r\nTabPaper.nPaperSize=", 0), 0u) << lines;
  auto upTo = [&](const std::string &key) { return lines.substr(0, lines.find("\r\n", lines.find(key)) + 2); };
  // The export's tab paper, the model's defaults: none of them Second's.
  int32_t fromFile[9];
  const char *kTabKeys[9] = {"nPaperSize", "sizPaper.cx", "sizPaper.cy", "ofsHorzTab", "nNumberOfTab",
                             "nSpaceAbove", "nSpaceBelow", "nGap", "nTextPosition"};
  for (int k = 0; k < 9; ++k) {
    const std::string key = std::string("TabPaper.") + kTabKeys[k] + "=";
    ASSERT_NE(lines.find(key), std::string::npos) << key;
    fromFile[k] = std::stoi(lines.substr(lines.find(key) + key.size()));
    ASSERT_NE(fromFile[k], kept[k]) << key;
  }
  const PageListCase cases[] = {
      {"cut after the count", upTo("ISPerPageNum="), true, u"List 1", 0, 0},
      {"cut inside the tab-paper keys", upTo("TabPaper.nNumberOfTab="), true, u"List 1", 0, 5},
      {"cut after the name", upTo("InterSheetListName="), true, u"List 1", 2, 0},
      {"only a new name", "InterSheetListName=\"Renamed\"\r\n", false, u"Renamed", 2, 0},
      {"a new name and a count", "InterSheetListName=\"Renamed\"\r\nISPerPageNum=0\r\n", false, u"Renamed", 0, 0},
      {"the whole section", lines, false, u"List 1", 0, 9},
  };
  for (const PageListCase &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Reg_SaveInterSheetList(nullptr, u"Second", kSettingsDriver, 1, &mine));
    Write("p.set", original.substr(0, from) + c.section + (c.cut ? "" : original.substr(to)));
    ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("p.set").c_str()), 0u) << SPRINST_GetErrorMsg(7);
    InterSheetListData *l = Reg_LoadInterSheetList(nullptr, nullptr, nullptr, u"Second", kSettingsDriver, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::u16string(l->szListName), c.listName);
    const uint32_t nEntries = l->nEntryCount;  // a member of a packed record: copied
    ASSERT_EQ(nEntries, c.nEntries);
    for (uint32_t j = 0; j < c.nEntries; ++j)
      EXPECT_EQ(memcmp(&l->pEntries[j], &entries[j], sizeof entries[j]), 0) << j;
    const std::array<int32_t, 9> got = Tabs(*l);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], k < c.nTabKeysFromFile ? fromFile[k] : kept[k]) << "tab-paper key " << k;
    Reg_FreeInterSheetList(l);
  }
}

// An import killed at any of its store writes leaves the old settings whole;
// one that runs to its end leaves the new ones whole.
TEST_F(SettingsTransferTest, AnImportKilledAtAnyWriteLeavesTheOldSettingsOrTheNew) {
  ASSERT_NO_FATAL_FAILURE(KeepAWatermarkOnSecond());
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  Replace("a.set", "nCopies", "9");
  const std::string before = Snapshot();
  int nKilled = 0;
  bool bImported = false;
  for (int nWrites : {1, 4, 12, 30, 1000000}) {
    SCOPED_TRACE("killed at write " + std::to_string(nWrites));
    const StoreKillRun run = RunKilledAtStoreWrite(
        nWrites, [&] { return SPRINST_SettingImport("Second", WinPath("a.set").c_str()) == 0 ? 0 : 1; });
    if (run.killed) {
      ++nKilled;
      EXPECT_EQ(Snapshot(), before);
      continue;
    }
    ASSERT_EQ(run.exitCode, 0);
    bImported = true;
    for (DWORD level : {8u, 9u}) EXPECT_EQ(RecordOf(DefaultDevMode(hSecond_, level)).nCopies, 9) << level;
    WatermarkRecord *p = nullptr;
    EXPECT_EQ(Wm_LoadUserWatermarks(u"Second", kSettingsDriver, &p), 0);
    if (p) GlobalFree(p);
    break;
  }
  EXPECT_GE(nKilled, 3);
  EXPECT_TRUE(bImported);
}

struct FullDiskCase {
  const char *name;
  void (*inject)(int nSkip);
};

// A store write that fails half-way (a full disk) fails the import with the
// code of what failed and leaves everything as it was.
TEST_F(SettingsTransferTest, AnImportOnAFullDiskStoresNothingAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(KeepAWatermarkOnSecond());
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  Replace("a.set", "nCopies", "9");
  const FullDiskCase cases[] = {
      {"registry", [](int n) { Standin_FailRegistryWritesAfter(n, 1, ERROR_DISK_FULL); }},
      {"printer data", [](int n) { Standin_FailPrinterDataWritesAfter(n, 1, ERROR_DISK_FULL); }},
      {"default DEVMODE", [](int n) {
         if (n < 2) Standin_FailDevModeWrites(n + 1, ERROR_DISK_FULL);
       }},
  };
  const std::string original = Snapshot();
  int nFailed = 0;
  for (const FullDiskCase &c : cases)
    for (int nSkip : {0, 1, 3, 10}) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(nSkip));
      const std::string before = Snapshot();
      c.inject(nSkip);
      const DWORD dw = SPRINST_SettingImport("Second", WinPath("a.set").c_str());
      Standin_FailRegistryWrites(0, 0);
      Standin_FailPrinterDataWrites(0, 0);
      Standin_FailDevModeWrites(0, 0);
      if (dw == 0) continue;  // the fault came after the import's last write of that kind
      ++nFailed;
      EXPECT_TRUE(dw == 3 || dw == 5) << dw;
      EXPECT_EQ(Snapshot(), before);
    }
  EXPECT_GE(nFailed, 6);
  ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
  EXPECT_NE(Snapshot(), original);
}

TEST_F(SettingsTransferTest, ImportWithoutFullAccessChangesOnlyTheUsersStores) {
  WatermarkRecord wm = BlankWatermarkTemplate;
  Wm_SetTitle(&wm, u"Office shared");
  ASSERT_TRUE(Wm_SaveSharedWatermarks(u"Office", &wm, 1));
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  Replace("a.set", "nCopies", "5");
  const std::vector<BYTE> printerDefault = DefaultDevMode(hSecond_, 8);
  const std::vector<BYTE> wide1 = PrinterValue(hSecond_, DEVDMODE_PART1_NAME);
  WatermarkRecord *p = nullptr;
  const int nShared = Wm_LoadSharedWatermarks(hSecond_, &p);
  if (p) GlobalFree(p);
  Standin_SetAdministrator(FALSE);
  ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
  Standin_SetAdministrator(TRUE);
  EXPECT_EQ(RecordOf(DefaultDevMode(hSecond_, 9)).nCopies, 5);
  EXPECT_EQ(DefaultDevMode(hSecond_, 8), printerDefault);
  EXPECT_EQ(PrinterValue(hSecond_, DEVDMODE_PART1_NAME), wide1);
  EXPECT_EQ(Wm_LoadSharedWatermarks(hSecond_, &p), nShared);
  if (p) GlobalFree(p);
}

TEST_F(SettingsTransferTest, DefaultSettingStoresTheFileAsItWasWritten) {
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  std::string text = Read("a.set");
  text.insert(3, "; written by the deployment team\r\n\r\n");
  Write("a.set", text);
  Replace("a.set", "nCopies", "4");
  const std::string before = Snapshot();
  ASSERT_EQ(SPRINST_DefaultSetting("Second", WinPath("a.set").c_str()), 0u);
  const std::vector<BYTE> easy = PrinterValue(hSecond_, SPRINST_DEFAULT_EASYSET);
  const std::u16string body(reinterpret_cast<const char16_t *>(easy.data()), easy.size() / 2);
  EXPECT_EQ(body.rfind(u"; written by the deployment team\r\n\r\n[DriverInfo]\r\n", 0), 0u);
  const std::vector<BYTE> rec = PrinterValue(hSecond_, SPRINST_DEFAULT_OEMDEV);
  ASSERT_EQ(rec.size(), sizeof(OEMDEV));
  OEMDEV r;
  memcpy(&r, rec.data(), sizeof r);
  EXPECT_EQ(r.nCopies, 4);
  EXPECT_EQ(r.nEasySetState, 0);
  EXPECT_EQ(r.dwCheckSum, Odm_ComputeChecksum(&r));
  EXPECT_EQ(PrinterValue(hSecond_, DEFAULT_DEVOPTION_NAME).size(), sizeof(DevOption));
  EXPECT_EQ(Snapshot(), before);  // the printer's DEVMODEs and stores untouched
  Replace("a.set", "model", "\"ZT7210 PCL XL Mono\"");
  EXPECT_EQ(SPRINST_DefaultSetting("Second", WinPath("a.set").c_str()), 10u);
}

struct VersionCase {
  const char *name;
  std::string bytes;
  const char *message;  // the whole text of the refusal
};

// A file that gives no version says what is missing; one of another version
// says so. Each is refused with 13 by the import and the default setting and
// changes nothing.
TEST_F(SettingsTransferTest, AFileWithoutItsVersionSaysWhatIsMissing) {
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  const std::string original = Read("a.set");
  ASSERT_EQ(original.rfind("\xEF\xBB\xBF[DriverInfo]\r\n", 0), 0u);
  auto without = [&](const std::string &piece, const std::string &by = "") {
    std::string text = original;
    const size_t at = text.find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    return at == std::string::npos ? text : text.replace(at, piece.size(), by);
  };
  const VersionCase cases[] = {
      {"two byte-order marks", "\xEF\xBB\xBF" + original,
       "The settings file cannot be read. It begins with two byte-order marks: its first line is no section "
       "header, and it has no [DriverInfo] section to give its version."},
      {"a header without its bracket", without("[DriverInfo]\r\n", "[DriverInfo\r\n"),
       "The settings file cannot be read. It has no [DriverInfo] section to give its version."},
      {"no versionnum", without("versionnum=1\r\n"),
       "The settings file cannot be read. Its [DriverInfo] section has no versionnum to give its version."},
      {"version 2", without("versionnum=1\r\n", "versionnum=2\r\n"),
       "The settings file has a version this driver cannot read."},
  };
  const std::string before = Snapshot();
  for (const VersionCase &c : cases) {
    SCOPED_TRACE(c.name);
    Write("v.set", c.bytes);
    EXPECT_EQ(SPRINST_SettingImport("Second", WinPath("v.set").c_str()), 13u);
    EXPECT_STREQ(SPRINST_GetErrorMsg(13), c.message);
    EXPECT_EQ(SPRINST_DefaultSetting("Second", WinPath("v.set").c_str()), 13u);
    EXPECT_STREQ(SPRINST_GetErrorMsg(13), c.message);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(PrinterValue(hSecond_, SPRINST_DEFAULT_OEMDEV).empty());
  }
}

TEST_F(SettingsTransferTest, ErrorTexts) {
  Sprinst_FreeErrorMessages();
  EXPECT_STREQ(SPRINST_GetErrorMsg(12), "");
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  Sprinst_LoadErrorMessages(pFile);
  Xdt_Close(pFile);
  EXPECT_STREQ(SPRINST_GetErrorMsg(0), "The operation completed successfully.");
  EXPECT_STREQ(SPRINST_GetErrorMsg(12), "The settings cannot be transferred.");
  EXPECT_STREQ(SPRINST_GetErrorMsg(15), "An unknown error occurred.");
  EXPECT_STREQ(SPRINST_GetErrorMsg(static_cast<DWORD>(-1)), "An unknown error occurred.");
}

struct FindCase {
  const char *name;
  DWORD offset;       // of the header in the driver-extra bytes
  WORD extraBeyond;   // driver-extra bytes beyond the record
  int shortBy;        // bytes the record lacks at the end
  bool found;
};

TEST_F(SettingsTransferTest, FindOEMDevPtrOffsets) {
  const FindCase cases[] = {
      {"at the start", 0, 0, 0, true},
      {"after four other bytes", 4, 0, 0, true},
      {"at an odd offset", 7, 12, 0, true},
      {"record cut short by one byte", 4, 0, 1, false},
      {"header only", 0, 0, 10584 - 12, false},
  };
  for (const FindCase &c : cases) {
    const DWORD extra = c.offset + sizeof(OEMDEV) + c.extraBeyond - c.shortBy;
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra + 64, 0);
    auto *dm = reinterpret_cast<DEVMODEW *>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = static_cast<WORD>(extra);
    const BYTE header[12] = {0x58, 0x29, 0, 0, 'S', 'P', 'L', 'X', 1, 0, 0, 0};
    memcpy(bytes.data() + sizeof(DEVMODEW) + c.offset, header, sizeof header);
    OEMDEV *p = FindOEMDevPtr(dm);
    if (c.found) EXPECT_EQ(reinterpret_cast<BYTE *>(p), bytes.data() + sizeof(DEVMODEW) + c.offset) << c.name;
    else EXPECT_EQ(p, nullptr) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(FindOEMDevPtr(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

struct PersonalCase {
  const char *name;
  const char *ini;  // the [PersonalInfo] lines
  DWORD expected;
  void (*check)(const OEMDEV &before, const OEMDEV &after);
};

std::u16string UserName(const OEMDEV &r) {
  WCHAR sz[81];
  memcpy(sz, reinterpret_cast<const BYTE *>(&r) + offsetof(OEMDEV, szRecipientUserName), sizeof sz);
  sz[80] = 0;
  return sz;
}
int16_t ServerOf(const OEMDEV &r) {
  int16_t n;
  memcpy(&n, reinterpret_cast<const BYTE *>(&r) + offsetof(OEMDEV, nServerSetting), sizeof n);
  return n;
}

TEST_F(SettingsTransferTest, PersonalInformationCases) {
  const PersonalCase cases[] = {
      {"Public is the public user", "QDUserName=Public\r\nQDUserKey=anything\r\n", 0,
       [](const OEMDEV &, const OEMDEV &a) {
         EXPECT_EQ(a.nRecipientUserType, 0);
         EXPECT_EQ(a.bRecipientAuth, 1);
       }},
      {"public is a user name", "qdusername=public\r\n", 0,
       [](const OEMDEV &, const OEMDEV &a) {
         EXPECT_EQ(a.nRecipientUserType, 1);
         EXPECT_EQ(UserName(a), u"public");
       }},
      {"server 0", "ServerSetting=0\r\n", 14, [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(ServerOf(a), ServerOf(b)); }},
      {"server 21", "ServerSetting=21\r\n", 14, [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(ServerOf(a), ServerOf(b)); }},
      {"server 20", "SERVERSETTING=20\r\n", 0, [](const OEMDEV &, const OEMDEV &a) { EXPECT_EQ(ServerOf(a), 20); }},
      {"81-character name", nullptr, 14, [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(UserName(a), UserName(b)); }},
      {"name with an escape", "QDUserName=al\x1Bice\r\n", 14,
       [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(UserName(a), UserName(b)); }},
      {"name with a UEL and a command", "QDUserName=\x1B%-12345X@PJL SET QTY=77\r\n", 14,
       [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(UserName(a), UserName(b)); }},
      {"name with a tab", "QDUserName=al\tice\r\n", 14,
       [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(UserName(a), UserName(b)); }},
      {"name with DEL", "QDUserName=al\x7Fice\r\n", 14,
       [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(UserName(a), UserName(b)); }},
      {"name with a quote", "QDUserName=al\"ice\r\n", 14,
       [](const OEMDEV &b, const OEMDEV &a) { EXPECT_EQ(UserName(a), UserName(b)); }},
      {"expense code of a model without it", "ExpenseCode=1234\r\n", 0,
       [](const OEMDEV &b, const OEMDEV &a) { EXPECT_STREQ(a.szExpenseCode, b.szExpenseCode); }},
      {"department name without key", "QDSectionName=1234\r\n", 0,
       [](const OEMDEV &b, const OEMDEV &a) {
         EXPECT_STREQ(a.szDepartmentName, "1234");
         EXPECT_EQ(a.bDepartmentAuth, b.bDepartmentAuth);
       }},
      {"passwords stored enciphered", "QDUserName=alice\r\nQDUserKey=secret\r\nQDSectionName=12\r\nQDSectionKey=9876\r\n", 0,
       [](const OEMDEV &, const OEMDEV &a) {
         int16_t n = 0;
         memcpy(&n, reinterpret_cast<const BYTE *>(&a) + offsetof(OEMDEV, nRecipientPasswordLen), 2);
         EXPECT_GT(n, 6);
         EXPECT_NE(memcmp(a.byRecipientPassword, "secret", 6), 0);
         EXPECT_NE(memcmp(a.byDepartmentPassword, "9876", 4), 0);
         EXPECT_EQ(a.bRecipientAuth, 1);
         EXPECT_EQ(a.bDepartmentAuth, 1);
       }},
  };
  for (const PersonalCase &c : cases) {
    const OEMDEV before = RecordOf(DefaultDevMode(hSecond_, 9));
    const std::string ini = c.ini ? c.ini : "QDUserName=" + std::string(81, 'n') + "\r\n";
    Write("p.ini", "[PersonalInfo]\r\n" + ini);
    EXPECT_EQ(SPRINST_PersonalInfoImport("Second", WinPath("p.ini").c_str()), c.expected) << c.name;
    const OEMDEV after = RecordOf(DefaultDevMode(hSecond_, 9));
    c.check(before, after);
    EXPECT_EQ(after.dwCheckSum, Odm_ComputeChecksum(&after)) << c.name;
  }
  // A missing file stores the credentials as they are.
  EXPECT_EQ(SPRINST_PersonalInfoImport("Second", WinPath("missing.ini").c_str()), 0u);
  EXPECT_EQ(SPRINST_PersonalInfoImport("Nobody", WinPath("p.ini").c_str()), 1u);
}

// A form file with a version-2 header.
std::u16string MakeForm(const std::string &path) {
  std::vector<unsigned char> b(224 + 16, 0);
  memcpy(b.data(), "WFD1", 4);
  b[4] = 2;
  b[6] = 224;
  strncpy(reinterpret_cast<char *>(b.data() + 16), "Letterhead", 63);
  const int32_t cx = 2100, cy = 2970;
  memcpy(b.data() + 80, &cx, 4);
  memcpy(b.data() + 84, &cy, 4);
  b[88] = 2, b[90] = 1, b[92] = 600 & 0xFF, b[93] = 600 >> 8;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
  return TestWinPath(path);
}

TEST_F(SettingsTransferTest, OverlayListTravelsWithItsPositions) {
  ASSERT_TRUE(Es_OverlayListIsFormFiles());
  const std::u16string form = MakeForm(Path("letter.wfd"));
  FormFileList *pList = Ovl_OpenFormFileList(u"Office", kSettingsDriver);
  ASSERT_NE(pList, nullptr);
  ASSERT_NE(Ovl_AddFormFile(form.c_str(), pList), nullptr);
  ASSERT_TRUE(Ovl_SaveFormFileList(pList));
  Ovl_CloseFormFileList(pList);
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  const std::string text = Read("a.set");
  EXPECT_NE(text.find("[Overlay]\r\nFormListNum=1\r\nForm1.szPath=\""), std::string::npos);
  Replace("a.set", "nFormListPos", "5");
  Replace("a.set", "bOverlay", "1");
  ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
  pList = Ovl_OpenFormFileList(u"Second", kSettingsDriver);
  ASSERT_NE(pList, nullptr);
  ASSERT_EQ(Ovl_CountFormFiles(pList), 1);
  EXPECT_EQ(std::u16string(pList->pFirst->pszPath), form);
  Ovl_CloseFormFileList(pList);
  OEMDEV r = RecordOf(DefaultDevMode(hSecond_, 9));
  EXPECT_EQ(r.nFormListPos, 0);  // within the one entry
  EXPECT_EQ(r.bOverlay, 1);
  // A file whose form no longer passes its check: no entry, no overlay.
  std::ofstream(Path("letter.wfd"), std::ios::binary) << "broken";
  ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
  r = RecordOf(DefaultDevMode(hSecond_, 9));
  EXPECT_EQ(r.nFormListPos, -1);
  EXPECT_EQ(r.bOverlay, 0);
}

// Forms of the file that this machine cannot take, missing or damaged, are
// left out of the imported list, each named with its cause in the line of
// the import's result; the rest of the file is taken. The chosen form
// follows its form to its new place; when it is itself left out, the
// overlay is turned off and its line says so, so that no job lays another
// form in its place.
TEST_F(SettingsTransferTest, FormsLeftOutOfAnImportAreNamedAndTheChoiceKeepsItsForm) {
  ASSERT_TRUE(Es_OverlayListIsFormFiles());
  const std::u16string a = MakeForm(Path("a.wfd")), b = MakeForm(Path("b.wfd"));
  const std::u16string lying = MakeForm(Path("lying.wfd"));
  {
    // A version-2 header that says it is 96 bytes long.
    std::fstream f(Path("lying.wfd"), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(6);
    f.put(96);
  }
  const std::u16string gone = TestWinPath(Path("gone.wfd"));
  ASSERT_EQ(SPRINST_SettingExport("Office", WinPath("a.set").c_str()), 0u);
  const std::string exported = Read("a.set");
  auto quoted = [](const std::u16string &w) {
    std::string s;
    for (char16_t c : w) s += c == u'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
    return "\"" + s + "\"";
  };
  const std::u16string kMissing = u"the file is missing", kDamaged = u"its header is damaged";
  const std::u16string kOff = u", and the overlay that chose it is turned off";
  struct LeftOut {
    std::u16string path, cause;
  };
  struct Case {
    const char *name;
    std::vector<std::u16string> forms;  // the file's list
    int chosen;                         // nFormListPos in the file
    int overlay;                        // bOverlay in the file
    std::vector<std::u16string> stored;
    int storedPos, storedOverlay;
    std::vector<LeftOut> lines;
  };
  const Case cases[] = {
      {"missing before the chosen", {gone, a, b}, 1, 1, {a, b}, 0, 1, {{gone, kMissing}}},
      {"damaged before the chosen", {lying, a, b}, 2, 1, {a, b}, 1, 1, {{lying, kDamaged}}},
      {"missing after the chosen", {a, b, gone}, 1, 1, {a, b}, 1, 1, {{gone, kMissing}}},
      {"damaged after the chosen", {a, lying, b}, 0, 1, {a, b}, 0, 1, {{lying, kDamaged}}},
      {"the chosen one missing", {a, gone, b}, 1, 1, {a, b}, -1, 0, {{gone, kMissing + kOff}}},
      {"the chosen one damaged", {lying, a, b}, 0, 1, {a, b}, -1, 0, {{lying, kDamaged + kOff}}},
      {"the chosen one damaged, the overlay off", {a, lying}, 1, 0, {a}, -1, 0, {{lying, kDamaged}}},
      {"every form left out", {gone, lying}, 1, 1, {}, -1, 0, {{gone, kMissing}, {lying, kDamaged + kOff}}},
      {"nothing left out", {a, b}, 1, 1, {a, b}, 1, 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = exported;
    std::string list = "[Overlay]\r\nFormListNum=" + std::to_string(c.forms.size()) + "\r\n";
    for (size_t i = 0; i < c.forms.size(); ++i)
      list += "Form" + std::to_string(i + 1) + ".szPath=" + quoted(c.forms[i]) + "\r\n";
    const size_t at = text.find("[Overlay]\r\nFormListNum=0\r\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 26, list);
    Write("a.set", text);
    Replace("a.set", "bOverlay", std::to_string(c.overlay));
    Replace("a.set", "nFormListPos", std::to_string(c.chosen));
    Replace("a.set", "nCopies", "4");
    ASSERT_EQ(SPRINST_SettingImport("Second", WinPath("a.set").c_str()), 0u);
    std::u16string line = u"The operation completed successfully.";
    for (const LeftOut &l : c.lines) line += u" Overlay form (" + l.path + u") left out: " + l.cause + u".";
    EXPECT_EQ(std::string(SPRINST_GetErrorMsg(0)), std::string(line.begin(), line.end()));
    FormFileList *pList = Ovl_OpenFormFileList(u"Second", kSettingsDriver);
    ASSERT_NE(pList, nullptr);
    std::vector<std::u16string> stored;
    for (FormFileNode *p = pList->pFirst; p; p = p->pNext) stored.push_back(p->pszPath);
    Ovl_CloseFormFileList(pList);
    EXPECT_EQ(stored, c.stored);
    const OEMDEV r = RecordOf(DefaultDevMode(hSecond_, 9));
    EXPECT_EQ(r.nFormListPos, c.storedPos);
    EXPECT_EQ(r.bOverlay, c.storedOverlay);
    EXPECT_EQ(r.nCopies, 4);
  }
  // The next transfer starts without the lines.
  ASSERT_EQ(SPRINST_SettingExport("Second", WinPath("b.set").c_str()), 0u);
  EXPECT_STREQ(SPRINST_GetErrorMsg(0), "The operation completed successfully.");
}

} // namespace
