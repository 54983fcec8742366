// The printer's own stamp settings read through the TAVLIN_O double (copied
// into the test's folder with the stamp fixture): the states, the
// header/footer definitions and the renaming of their option rows, the
// registered stamp strings, failures, two printers' sheets side by side, and
// the Stamp/Composition page asking at each activation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/windows.h>

#include "auth/dwsa_session.h"
#include "constraints/engine.h"
#include "hints.h"
#include "preview.h"
#include "settings_printer.h"
#include "stamp/device_stamps.h"
#include "stamp/stamp_dialogs.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

// A 145-byte row's text (its members are unaligned).
std::string RowText(const OptionValueRow145 &row) {
  WCHAR text[48];
  memcpy(text, reinterpret_cast<const BYTE *>(&row) + offsetof(OptionValueRow, szText), sizeof text);
  return U8(text);
}
BYTE RowDevice(const OptionValueRow145 &row) { return reinterpret_cast<const BYTE *>(&row)[OPTION_VALUE_ROW_SIZE]; }
std::string RowText(const OptionValueRow146 &row) {
  WCHAR text[48];
  memcpy(text, reinterpret_cast<const BYTE *>(&row) + offsetof(OptionValueRow, szText), sizeof text);
  return U8(text);
}
BYTE RowRegistered(const OptionValueRow146 &row) {
  return reinterpret_cast<const BYTE *>(&row)[OPTION_VALUE_ROW_SIZE + 1];
}

// Twenty definition rows ("Definition N") and their end row.
struct DefinitionRows {
  OptionValueRow145 rows[21] = {}, copy[21] = {};
  DefinitionRows() {
    for (int i = 0; i < 20; ++i) {
      OptionValueRow r = {};
      r.dwSize = OPTION_ROW145_SIZE;
      snprintf(r.szKey, sizeof r.szKey, "HFE_DevSetting%02d", i + 1);
      r.nValue = i + 1;
      const std::string text = "Definition " + std::to_string(i + 1);
      for (size_t k = 0; k < text.size(); ++k) r.szText[k] = WCHAR(text[k]);
      memcpy(&rows[i], &r, sizeof r);
    }
    memcpy(copy, rows, sizeof rows);
  }
};

class DeviceStampsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    hDouble_ = LoadLibraryCopy(DoublePath("TAVLIN_O.DLL"), dir_ + "/TAVLIN_O.DLL");
    ASSERT_NE(hDouble_, nullptr);
    saved_ = g_UiModule.hModule;
    g_UiModule.hModule = hDouble_;  // the library's own folder holds TAVLIN_O
    std::ifstream in(DoublePath("TAVLIN_O_STAMPS.FIXTURE"));
    std::stringstream text;
    text << in.rdbuf();
    stamps_ = text.str();
    ASSERT_FALSE(stamps_.empty());
    Fixture("");
    Stamp_ResetDeviceStamps();
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    // The copy-protect strings as the start-up copy keeps them.
    memcpy(g_Opt_CPE_String_Copy, g_CpeStringList, sizeof g_CpeStringList);
    savedStrings_.assign(reinterpret_cast<BYTE *>(g_CpeStringList),
                         reinterpret_cast<BYTE *>(g_CpeStringList) + sizeof g_CpeStringList);
  }
  void TearDown() override {
    memcpy(g_CpeStringList, savedStrings_.data(), savedStrings_.size());
    Stamp_ResetDeviceStamps();
    g_CstDialogFacts = {};
    g_UiModule.hModule = saved_;
    memset(&g_DwsaFunctions, 0, sizeof g_DwsaFunctions);
    if (hDouble_) FreeLibrary(hDouble_);
    UiModuleTest::TearDown();
  }
  // The stamp fixture followed by extra lines (later pokes win).
  void Fixture(const std::string &extra) { std::ofstream(dir_ + "/TAVLIN_O.FIXTURE") << stamps_ << extra; }
  std::vector<std::string> Calls() {
    auto pfnLog = reinterpret_cast<const char *(*)()>(GetProcAddress(hDouble_, "TavlinODouble_Log"));
    auto pfnClear = reinterpret_cast<void (*)()>(GetProcAddress(hDouble_, "TavlinODouble_ClearLog"));
    std::vector<std::string> lines;
    std::istringstream in(pfnLog());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    pfnClear();
    return lines;
  }
  static bool Has(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  const DeviceStampData &Data() { return *Stamp_GetDeviceStamps(sheet_->page()); }

  std::string dir_, stamps_;
  HMODULE hDouble_ = nullptr, saved_ = nullptr;
  std::unique_ptr<UiSheet> sheet_;
  std::vector<BYTE> savedStrings_;
};

// What the device answers, case by case: the states, the definitions, the
// rows they rename, and the registered strings.
TEST_F(DeviceStampsTest, TheDevicesAnswersBecomeStatesDefinitionsAndRowNames) {
  struct Case {
    const char *what;
    std::string extra;
    int nQuery;  // what Stamp_QueryDeviceStampStates returns
    std::function<void(const DeviceStampData &, const DefinitionRows &)> check;
  } cases[] = {
      {"definitions On, Off, On", "", 1,
       [](const DeviceStampData &d, const DefinitionRows &t) {
         EXPECT_EQ(d.States.bCopyProtect, 1);
         EXPECT_EQ(d.States.bHeaderFooter, 1);
         EXPECT_EQ(d.States.bDateTime, 1);
         EXPECT_EQ(d.States.bPageNumber, 0);
         EXPECT_TRUE(d.bFetched);
         EXPECT_FALSE(d.bNoneDefined);
         const DeviceHeaderFooter &r = d.Records[0];
         EXPECT_EQ(r.bDefined, 1);
         EXPECT_EQ(U8(r.szName), "Meeting");
         EXPECT_EQ(r.nDateFormat, 1);  // "Date2"
         EXPECT_EQ(r.nTimeFormat, 1);  // "Time1"
         EXPECT_EQ(U8(r.szHeader), "Confidential");
         EXPECT_EQ(U8(r.szFooter), "Internal use");
         EXPECT_EQ(r.bHeaderDateTime, 1);
         EXPECT_EQ(r.bFooterDateTime, 0);
         EXPECT_EQ(r.bFooterSerialNum, 1);
         EXPECT_EQ(d.Records[1].bDefined, 0);
         EXPECT_EQ(U8(d.Records[1].szName), "");  // an entry that is off keeps nothing
         EXPECT_EQ(RowText(t.rows[0]), "Meeting");
         EXPECT_EQ(RowDevice(t.rows[0]), 1);
         EXPECT_EQ(RowText(t.rows[1]), "Definition 2");
         EXPECT_EQ(RowDevice(t.rows[1]), 0);
         EXPECT_EQ(RowText(t.rows[2]), "Draft");
         EXPECT_EQ(RowDevice(t.rows[2]), 1);
         EXPECT_EQ(RowText(t.rows[3]), "Definition 4");
       }},
      {"an unknown date format", "", 1,
       [](const DeviceStampData &d, const DefinitionRows &) {
         EXPECT_EQ(d.Records[2].nDateFormat, 0);  // "Date9"
         EXPECT_EQ(d.Records[2].nTimeFormat, 0);
         EXPECT_EQ(d.Records[2].bHeaderJobNum, 1);
         EXPECT_EQ(d.Records[2].bHeaderUserName, 1);
         EXPECT_EQ(d.Records[2].bHeaderDateTime, 0);
       }},
      {"no definitions", "permanent = 5 0 i16 0\n", 1,
       [](const DeviceStampData &d, const DefinitionRows &t) {
         EXPECT_TRUE(d.bFetched);
         EXPECT_TRUE(d.bNoneDefined);
         for (int i = 0; i < 20; ++i) {
           EXPECT_EQ(d.Records[i].bDefined, 0);
           EXPECT_EQ(RowText(t.rows[i]), "Definition " + std::to_string(i + 1));
           EXPECT_EQ(RowDevice(t.rows[i]), 0);
         }
       }},
      {"a negative count", "permanent = 5 0 i16 -2\n", 1,
       [](const DeviceStampData &d, const DefinitionRows &t) {
         EXPECT_TRUE(d.bNoneDefined);
         EXPECT_EQ(RowText(t.rows[0]), "Definition 1");
       }},
      {"a name that fills its field reads no further", "permanent = 5 38 text " + std::string(326, 'N') + "\n", 1,
       [](const DeviceStampData &d, const DefinitionRows &t) {
         EXPECT_EQ(U8(d.Records[0].szName), std::string(31, 'N'));
         EXPECT_EQ(d.Records[0].nDateFormat, 1);  // the next field is its own
         EXPECT_EQ(RowText(t.rows[0]), std::string(31, 'N'));
       }},
      {"the definitions cannot be read", "result = DWSAGetDevicePermanentSetting 4 ReadFailed\n", 0,
       [](const DeviceStampData &d, const DefinitionRows &t) {
         EXPECT_FALSE(d.bFetched);
         EXPECT_EQ(d.States.bCopyProtect, 0);
         EXPECT_EQ(RowText(t.rows[0]), "Definition 1");
       }},
      {"no session", "configuration = 1\n", 0,
       [](const DeviceStampData &d, const DefinitionRows &t) {
         EXPECT_FALSE(d.bFetched);
         EXPECT_EQ(d.States.bCopyProtect, 0);
         EXPECT_EQ(d.States.bHeaderFooter, 0);
         EXPECT_EQ(d.States.bDateTime, 0);
         EXPECT_EQ(RowText(t.rows[0]), "Definition 1");
         EXPECT_EQ(RowDevice(t.rows[0]), 0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Stamp_ResetDeviceStamps();
    Fixture(c.extra);
    EXPECT_EQ(Stamp_QueryDeviceStampStates(nullptr, sheet_->page()), c.nQuery);
    EXPECT_EQ(sheet_->workArea().bDeviceStampsValid, c.nQuery);
    DefinitionRows table;
    Stamp_RenameHeaderFooterRows(&Data(), table.rows, table.copy, 21);
    c.check(Data(), table);
  }
  // The stop icons see the states of the sheet that asked last.
  Fixture("");
  ASSERT_EQ(Stamp_QueryDeviceStampStates(nullptr, sheet_->page()), 1);
  EXPECT_EQ(g_CstDialogFacts.bEnforceCopyProtect, 1);
  EXPECT_EQ(g_CstDialogFacts.bEnforcePageNumber, 0);
  const std::vector<std::string> calls = Calls();
  EXPECT_TRUE(Has(calls, "DWSAGetDevicePermanentSetting 4"));
  EXPECT_TRUE(Has(calls, "DWSAGetDevicePermanentSetting 5"));
}

// A second read of fewer definitions leaves no record of the first behind,
// so the details never show a definition the device no longer has.
TEST_F(DeviceStampsTest, AShorterReadClearsTheRecordsPastItsCount) {
  ASSERT_EQ(Stamp_FetchDeviceHeaderFooters(nullptr, sheet_->page()), 1);
  ASSERT_EQ(Data().Records[2].bDefined, 1);
  Fixture("permanent = 5 0 i16 1\n");
  ASSERT_EQ(Stamp_FetchDeviceHeaderFooters(nullptr, sheet_->page()), 1);
  EXPECT_EQ(Data().Records[0].bDefined, 1);
  for (int i = 1; i < 20; ++i) {
    EXPECT_EQ(Data().Records[i].bDefined, 0) << i;
    EXPECT_EQ(U8(Data().Records[i].szName), "") << i;
  }
  DefinitionRows table;
  Stamp_RenameHeaderFooterRows(&Data(), table.rows, table.copy, 21);
  EXPECT_EQ(RowText(table.rows[2]), "Definition 3");
  EXPECT_EQ(RowDevice(table.rows[2]), 0);
}

// Two printers' sheets in one process keep the definitions of their own
// printers; a failed read of one leaves the other's alone.
TEST_F(DeviceStampsTest, TwoPrintersSheetsKeepTheirOwnDefinitions) {
  AddSettingsPrinter(u"Annex", kSettingsDriver);
  HANDLE hAnnex = OpenSettingsPrinter(u"Annex");
  ASSERT_NE(hAnnex, nullptr);
  UiSheet annex(hAnnex);
  ASSERT_EQ(Stamp_FetchDeviceHeaderFooters(nullptr, sheet_->page()), 1);
  Fixture("permanent = 5 0 i16 1\npermanent = 5 38 text Annex only\n");
  ASSERT_EQ(Stamp_FetchDeviceHeaderFooters(nullptr, annex.page()), 1);
  EXPECT_EQ(U8(Data().Records[0].szName), "Meeting");
  EXPECT_EQ(Data().Records[2].bDefined, 1);
  const DeviceStampData &other = *Stamp_GetDeviceStamps(annex.page());
  EXPECT_EQ(U8(other.Records[0].szName), "Annex only");
  EXPECT_EQ(other.Records[2].bDefined, 0);
  Fixture("configuration = 1\n");
  EXPECT_EQ(Stamp_FetchDeviceHeaderFooters(nullptr, annex.page()), 0);
  EXPECT_FALSE(Stamp_GetDeviceStamps(annex.page())->bFetched);
  EXPECT_TRUE(Data().bFetched);
  // A printer never read shows nothing.
  UiSheet unread(nullptr);
  EXPECT_FALSE(Stamp_GetDeviceStamps(unread.page())->bFetched);
  ClosePrinter(hAnnex);
}

// The registered stamp strings rename the device-string rows by their own
// numbering; at most eight entries are taken, the room of the answer.
TEST_F(DeviceStampsTest, RegisteredStringsRenameTheDeviceStringRowsByNumber) {
  const int kMachine1 = 8;  // "CPE_MachineSetting1"
  struct Case {
    const char *what, *extra;
    std::vector<std::pair<int, std::string>> registered;  // row, text
  } cases[] = {
      {"string 3", "", {{kMachine1 + 2, "Approved"}}},
      {"a count of 9 takes 8", "files = 6 0 i16 9\nfiles = 6 340 i32 1\nfiles = 6 344 u8 1\nfiles = 6 345 text Seventh\n",
       {{kMachine1, "Seventh"}, {kMachine1 + 2, "Approved"}}},
      {"a failed read restores the start-up rows", "result = DWSAGetFileInfo 4 Failed\n", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture(c.extra);
    EXPECT_EQ(Cpe_FetchDeviceStampStrings(nullptr, sheet_->page()), 1);
    EXPECT_TRUE(Has(Calls(), "DWSAGetFileInfo 6 0 1 8 0"));
    for (int r = 0; r < 16; ++r) {
      std::string expected = RowText(g_Opt_CPE_String_Copy[r]);
      BYTE bRegistered = 0;
      for (const auto &[row, text] : c.registered)
        if (row == r) expected = text, bRegistered = 1;
      EXPECT_EQ(RowText(g_CpeStringList[r]), expected) << r;
      EXPECT_EQ(RowRegistered(g_CpeStringList[r]), bRegistered) << r;
    }
  }
  // Without a session the rows stay as the last read left them.
  Fixture("");
  ASSERT_EQ(Cpe_FetchDeviceStampStrings(nullptr, sheet_->page()), 1);
  Fixture("configuration = 1\n");
  EXPECT_EQ(Cpe_FetchDeviceStampStrings(nullptr, sheet_->page()), 0);
  EXPECT_EQ(RowText(g_CpeStringList[kMachine1 + 2]), "Approved");
}

// The document pages' common handler reads the definitions when the model
// prints the device's headers and footers, and only then.
TEST_F(DeviceStampsTest, ThePageCommonHandlerFetchesOnlyForHeaderFooterModels) {
  HWND hPage = CreateWindowExW(0, u"Static", u"Page", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const int32_t saved = g_pDeviceModel->HeaderFooterNumberHF;
  for (int bHeaderFooter : {1, 0}) {
    SCOPED_TRACE(bHeaderFooter);
    g_pDeviceModel->HeaderFooterNumberHF = bHeaderFooter;
    Calls();
    Page_HandleViewAndWebButtons(100, hPage, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(sheet_->page()));
    EXPECT_EQ(Has(Calls(), "DWSAGetDevicePermanentSetting 5"), bHeaderFooter == 1);
    EXPECT_EQ(Data().bFetched, bHeaderFooter == 1);
    Stamp_ResetDeviceStamps();
  }
  g_pDeviceModel->HeaderFooterNumberHF = saved;
  DestroyWindow(hPage);
}

// Without TAVLIN_O beside the library nothing is read.
TEST_F(DeviceStampsTest, WithoutTheLibraryNothingIsRead) {
  g_UiModule.hModule = saved_;
  EXPECT_EQ(Stamp_QueryDeviceStampStates(nullptr, sheet_->page()), 0);
  EXPECT_EQ(Stamp_FetchDeviceHeaderFooters(nullptr, sheet_->page()), 0);
  EXPECT_FALSE(Data().bFetched);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace

namespace {

// The Header / Footer Detail dialog beside the double: it reads the
// definitions when it opens and shows the chosen one's contents cell by cell.
class HeaderFooterDialogTest : public DeviceStampsTest {
 protected:
  void SetUp() override {
    DeviceStampsTest::SetUp();
    ResetSettings();
    sheet_->state().WorkSettings = *settings_;
    templates_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    g_UiModule.hDlgRes = templates_;
  }
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    g_UiModule.hDlgRes = nullptr;
    if (templates_) FreeLibrary(templates_);
    Standin_UiReset();
    DeviceStampsTest::TearDown();
  }
  OEMDEV &Rec() { return sheet_->record(); }
  void Open() {
    if (dlg_) DestroyWindow(dlg_);
    dlg_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(185), nullptr, Stamp_HeaderFooterDlgProc,
                              reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(dlg_, nullptr);
  }
  std::string Cell(int nRow, int nColumn) {
    WCHAR text[128] = {};
    LVITEMW item = {};
    item.iSubItem = nColumn;
    item.pszText = text;
    item.cchTextMax = 128;
    SendDlgItemMessageW(dlg_, 2245, LVM_GETITEMTEXTW, WPARAM(nRow), reinterpret_cast<LPARAM>(&item));
    return U8(text);
  }
  // The five rows: header and footer cells.
  std::vector<std::string> Cells() {
    std::vector<std::string> cells;
    for (int r = 0; r < 5; ++r) cells.push_back(Cell(r, 1) + "|" + Cell(r, 2));
    return cells;
  }
  std::string Text(int nId) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg_, nId, text, 64);
    return U8(text);
  }

  HMODULE templates_ = nullptr;
  HWND dlg_ = nullptr;
};

TEST_F(HeaderFooterDialogTest, TheDetailsShowTheChosenDefinitionCellByCell) {
  struct Case {
    const char *what, *extra;
    int16_t nDefinition;
    std::vector<std::string> cells;
  } cases[] = {
      {"definition 1: the date in the header", "", 1,
       {"Confidential|Internal use", "Mon DD, YYYY h:mm AM|Off", "Off|On", "Off|Off", "Off|Off"}},
      {"definition 3: an unknown date format", "permanent = 5 2620 text On\n", 3,
       {"DRAFT|", "YY/MM/DD|Off", "Off|Off", "On|Off", "On|Off"}},
      {"a definition that is off", "", 2, {"Off|Off", "Off|Off", "Off|Off", "Off|Off", "Off|Off"}},
      {"no such definition: the first one's", "", 25,
       {"Confidential|Internal use", "Mon DD, YYYY h:mm AM|Off", "Off|On", "Off|Off", "Off|Off"}},
      {"no definitions", "permanent = 5 0 i16 0\n", 1, {"|", "|", "|", "|", "|"}},
      {"no session", "configuration = 1\n", 1,
       {"Unknown|Unknown", "Unknown|Unknown", "Unknown|Unknown", "Unknown|Unknown", "Unknown|Unknown"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A definition other than the first is found through its option row.
    if (c.nDefinition > 1 && c.nDefinition <= 20 && g_OptRows_HFE_SelectDevSetting <= DWORD(c.nDefinition)) continue;
    Stamp_ResetDeviceStamps();
    Fixture(c.extra);
    Rec().nHFE_DevSetting = c.nDefinition;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Cells(), c.cells);
  }
  // The heads.
  EXPECT_EQ(Cell(0, 0), "Text");
  EXPECT_EQ(Cell(4, 0), "User Name");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, 2245)));
}

TEST_F(HeaderFooterDialogTest, TheStartNumberShowsEightDigitsUnlessOnlyTheNeededOnes) {
  Rec().dwHFE_StartNumber = 42;
  for (uint8_t bDigit : {0, 1}) {
    Rec().bHFE_Digit = bDigit;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Text(2250), bDigit ? "42" : "00000042");
  }
  // Cancel restores what the dialog changed.
  Rec().bHFE_PrintFooter = 1;
  const OEMDEV opened = Rec();
  ASSERT_NO_FATAL_FAILURE(Open());
  CheckDlgButton(dlg_, 2248, BST_UNCHECKED);
  SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(2248, BN_CLICKED), 0);
  EXPECT_EQ(Rec().bHFE_PrintFooter, 0);
  SendMessageW(dlg_, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(memcmp(&opened, &Rec(), sizeof opened), 0);
}

}  // namespace

namespace {

// The Stamp/Composition page beside the double: every activation asks the
// device for its stamp states and definitions, and the stop icons of the
// stamp controls show what the device enforces.
class StampActivationTest : public DeviceStampsTest {
 protected:
  void SetUp() override {
    DeviceStampsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadMessageTables());
    ResetSettings();
    sheet_->state().WorkSettings = *settings_;
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    images_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
    g_UiModule.hImgRes = images_;
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    sheet_->page()->pszTemplate = MAKEINTRESOURCEW(104);
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(104), host_, Prc_DocWOProc,
                               reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    for (HWND h : {page_, host_})
      if (h) DestroyWindow(h);
    g_UiModule.hImgRes = nullptr;
    if (images_) FreeLibrary(images_);
    Ui_FreeMessageTables();
    Standin_UiReset();
    DeviceStampsTest::TearDown();
  }
  void Activate() {
    NMHDR hdr = {page_, 0, UINT(PSN_SETACTIVE)};
    SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  static const StopIconEntry &Icon(int nControlId) {
    static const StopIconEntry kNone = {};
    for (const StopIconEntry *p = g_StopIconTable; p->nControlId; ++p)
      if (p->nControlId == nControlId) return *p;
    return kNone;
  }
  static bool Says(const StopIconEntry &icon, const char16_t *pszText) {
    return std::u16string(icon.szText).find(pszText) != std::u16string::npos;
  }
  std::string ComboItem(int nId, int nItem) {
    WCHAR text[64] = {};
    SendDlgItemMessageW(page_, nId, CB_GETLBTEXT, WPARAM(nItem), reinterpret_cast<LPARAM>(text));
    return U8(text);
  }

  HMODULE images_ = nullptr;
  HWND host_ = nullptr, page_ = nullptr;
};

// The device's page-number stamp raises icon 2193 with its information; the
// device's failure answer, and then a missing library, clear every state
// (also those an earlier activation read) and lower the icons.
TEST_F(StampActivationTest, EachActivationShowsWhatTheDeviceEnforcesOrClearsIt) {
  struct Case {
    const char *what;
    std::string extra;
    bool bLibrary, bRead;
  } cases[] = {
      {"the page-number stamp on", "permanent = 4 624 u8 1\n", true, true},
      {"the device's failure answer", "result = DWSAGetDevicePermanentSetting 4 ReadFailed\n", true, false},
      {"the page-number stamp on again", "permanent = 4 624 u8 1\n", true, true},
      {"no web-service library", "permanent = 4 624 u8 1\n", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture(c.extra);
    g_UiModule.hModule = c.bLibrary ? hDouble_ : saved_;
    Calls();
    Activate();
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(Has(calls, "DWSAGetDevicePermanentSetting 4"), c.bLibrary);
    EXPECT_EQ(Has(calls, "DWSAGetDevicePermanentSetting 5"), c.bLibrary);
    EXPECT_EQ(sheet_->workArea().bDeviceStampsValid, c.bRead ? 1 : 0);
    EXPECT_EQ(Data().bFetched, c.bRead ? 1 : 0);
    // The fixture's states: page number as the case sets it, date/time, copy
    // protect and header/footer on.
    EXPECT_EQ(g_CstDialogFacts.bEnforcePageNumber, c.bRead ? 1 : 0);
    EXPECT_EQ(g_CstDialogFacts.bEnforceDateStamp, c.bRead ? 1 : 0);
    EXPECT_EQ(g_CstDialogFacts.bEnforceCopyProtect, c.bRead ? 1 : 0);
    EXPECT_EQ(g_CstDialogFacts.bEnforceHeaderFooter, c.bRead ? 1 : 0);
    EXPECT_EQ(Icon(2193).bShown, c.bRead ? 1 : 0);
    EXPECT_EQ(Says(Icon(2193), u"The printer enforces page numbering."), c.bRead);
    EXPECT_EQ(Says(Icon(2192), u"The printer enforces the date stamp."), c.bRead);
    if (c.bRead) EXPECT_EQ(ComboItem(2116, 0), "Meeting");  // the device's definition names the row
  }
}

}  // namespace
