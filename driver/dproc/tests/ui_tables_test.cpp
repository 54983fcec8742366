// The library's start-up tables: display strings, option lists, messages,
// built-in watermarks and version texts from the device descriptions, what
// a missing or damaged file leaves, and the display-string exports.
#include <gtest/gtest.h>
#include <standin/strings.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "auth_values.h"
#include "default_oemdev.h"
#include "dialog_builder.h"
#include "dproc.h"
#include "edit_rules.h"
#include "feature_table.h"
#include "hints.h"
#include "rule_table.h"
#include "settings_file/settings_transfer.h"
#include "testing/driver_fixture.h"
#include "testing/xdt_fixture.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "watermark/store.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }
// A text field of a watermark record, which may lie at an odd address.
std::string FieldAt(const WatermarkRecord &r, size_t offset, size_t cb) {
  WCHAR text[160] = {};
  memcpy(text, reinterpret_cast<const BYTE *>(&r) + offset, cb);
  return U8(text);
}
#define FIELD(record, member) \
  FieldAt(record, offsetof(WatermarkRecord, member), sizeof(WatermarkRecord::member))

// The members of a record's font substitution table.
void CopyFontTable(OEMDEV &to, const OEMDEV &from) {
  memcpy(to.SubTTFontName, from.SubTTFontName, sizeof to.SubTTFontName);
  memcpy(to.bySubPrnFontIndex, from.bySubPrnFontIndex, sizeof to.bySubPrnFontIndex);
  memcpy(to.SubPrnFontName, from.SubPrnFontName, sizeof to.SubPrnFontName);
  memcpy(to.SubTTFontNameNumber, from.SubTTFontNameNumber, sizeof to.SubTTFontNameNumber);
  to.SubFontEntryNum = from.SubFontEntryNum;
}
bool SameFontTable(const OEMDEV &a, const OEMDEV &b) {
  OEMDEV c = a;
  CopyFontTable(c, b);
  return memcmp(&c, &a, sizeof c) == 0;
}

class UiTablesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Ui_ResetSectionTables();
    g_UiVersions = kUiVersionDefaults;
    Ui_AllocMessageTables();
  }
  void TearDown() override {
    Ui_FreeMessageTables();
    Ui_FreeDeviceDataTables();
    Ui_FreeDeviceLibrary();
    g_UiModule.DeviceProcs.hModule = nullptr;
    // A test that completed the default record holds the font library: the
    // next one starts without it, as a fresh start-up does.
    if (g_UiModule.hFonts) FreeLibrary(g_UiModule.hFonts);
    g_UiModule.hFonts = nullptr;
    Ui_ResetSectionTables();
    g_UiVersions = kUiVersionDefaults;
    StandinTest::TearDown();
  }
  std::string Folder(const std::string &name) {
    std::string dir = HomeDir() + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
  }
  // A copy of TAVLIN_U loaded from `dir`, beside copies of the named
  // description files and of the device library's double; null when it does
  // not load.
  HMODULE LoadBeside(const std::string &dir, std::initializer_list<const char *> files) {
    for (const char *name : files) std::filesystem::copy_file(TestBinDir() + "/" + name, dir + "/" + name);
    std::filesystem::copy_file(DoublePath("TAVLIN_D.DLL"), dir + "/TAVLIN_D.DLL");
    return LoadLibraryCopy(TestBinDir() + "/TAVLIN_U.DLL", dir + "/TAVLIN_U.DLL");
  }
  XdtFile *OpenFixture(const std::string &source, const std::string &name = "fixture.xdt") {
    const std::string path = HomeDir() + "/" + name;
    if (!WriteXdtFixture(path, source)) return nullptr;
    return Xdt_Open(WinPath(path).c_str());
  }
  std::string Message(int table, int entry) {
    WCHAR text[MESSAGE_ENTRY_CCH + 8];
    Ui_CopyMessageEntry(table, entry, text, MESSAGE_ENTRY_CCH + 8);
    return U8(text);
  }
};

// ---- what the shipped description fills

TEST_F(UiTablesTest, TheShippedDescriptionFillsTheTables) {
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  Ui_LoadDeviceData(pFile, nullptr);
  ASSERT_NE(g_pDeviceModel, nullptr);
  EXPECT_EQ(U8(g_DispStr_Property_0[0].szText), "Printer View");
  EXPECT_EQ(U8(g_DispStr_Property_0[15].szText), "Help");
  EXPECT_EQ(U8(g_UiTexts.szDefaultPresetName), "Default");
  EXPECT_EQ(Message(MSG_MESSAGE, 8), "Authentication");
  EXPECT_EQ(Message(MSG_MESSAGE, 9), "");
  EXPECT_EQ(U8(g_UiVersions.szBasic), "6");
  EXPECT_EQ(g_UiDeviceSettings.bConsumShopButton, 1);
  EXPECT_STREQ(g_UiDeviceSettings.szDLManagerFile, "TXPROFDL.EXE");
  EXPECT_EQ(U8(g_ColorSettingList[1].szText), "Document");
  EXPECT_EQ(g_UiWatermarks.nFonts, 4);
  EXPECT_EQ(U8(g_UiTexts.szDefaultWatermarkFont), "Arial");
  EXPECT_EQ(U8(g_UiTexts.szWatermarkNone), "<None>");

  // The layout lists keep their compiled-in keys and values and take their
  // texts, the n-up list's 146-byte rows included; its second copy gets every row.
  struct LayoutRow {
    const void *list;
    DWORD cbRow;
    const char *key;
    int32_t value;
    const char *text;
  } const layout[] = {
      {g_Opt_Nup, sizeof(NupOptionRow), "2up", 1, "2 Pages per Sheet"},
      {g_Opt_Nup, sizeof(NupOptionRow), "16up", 5, "16 Pages per Sheet"},
      {g_Opt_Nup, sizeof(NupOptionRow), "4x4", 9, "Poster (4 x 4 Sheets)"},
      {g_Opt_DoubleSides, sizeof(OptionValueRow), "Simplex", 1, "1-Sided"},
      {g_Opt_DoubleSides, sizeof(OptionValueRow), "Booklet", 3, "Booklet"},
      {g_Opt_BindingEdge_PRN_Portrait, sizeof(OptionValueRow), "ShortEdgeBottom", 7, "Short Edge (Bottom)"},
      {g_Opt_BindingEdge_PRN_Landscape, sizeof(OptionValueRow), "LongEdgeTop", 2, "Long Edge (Top)"},
  };
  for (const LayoutRow &c : layout) {
    OptionValueRow row = {};
    ASSERT_TRUE(Opt_FindRow(c.list, c.cbRow, c.key, &row)) << c.key;
    EXPECT_EQ(row.nValue, c.value) << c.key;
    EXPECT_EQ(U8(row.szText), c.text) << c.key;
    EXPECT_EQ(row.dwSize, c.cbRow) << c.key;
  }
  EXPECT_EQ(g_Opt_Nup[1].wStringId, 64867);
  EXPECT_EQ(g_Opt_Nup[5].wStringId, 0);
  EXPECT_EQ(memcmp(g_Opt_Nup_Plugin, g_Opt_Nup, sizeof(g_Opt_Nup)), 0);

  // The built-in watermarks are the six default rows, red on a colour model
  // and grey on a monochrome one.
  struct Row {
    const char *key, *title, *text;
    int style, size, angle, x, y, frame;
  } const rows[] = {
      {"WM_001", "CONFIDENTIAL", "Confidential", 1, 200, 0, 0, 0, 2},
      {"WM_002", "TOP SECRET", "Top Secret", 3, 48, 0, 28, -36, 3},
      {"WM_003", "COPY", "Copy", 3, 48, 0, 28, -36, 3},
      {"WM_004", "DO NOT COPY", "Do Not Copy", 3, 48, -45, 50, -50, 3},
      {"WM_005", "DRAFT", "Draft", 1, 114, 45, 0, 0, 1},
      {"WM_006", "FINAL", "Final", 1, 88, 45, 0, 0, 1},
  };
  for (uint32_t color : {0x0000FFu, uint32_t(UI_GREY_COLOR)}) {
    if (color == UI_GREY_COLOR) {
      g_pDeviceModel->ColorDevice = 0;
      Ui_LoadWatermarks(pFile, g_pDeviceModel);
    }
    ASSERT_EQ(g_UiWatermarks.nCount, 6);
    EXPECT_EQ(+g_UiWatermarks.crDefaultColor, color);
    for (int i = 0; i < 6; ++i) {
      const WatermarkRecord &r = g_UiWatermarks.Records[i];
      SCOPED_TRACE(rows[i].key);
      EXPECT_STREQ(r.szKey, rows[i].key);
      EXPECT_EQ(FIELD(r, szWmkTitle), rows[i].title);
      EXPECT_EQ(FIELD(r, szWmkStr), rows[i].text);
      EXPECT_EQ(FIELD(r, szFontName), "Arial");
      EXPECT_EQ(+r.nStyle, rows[i].style);
      EXPECT_EQ(+r.wSize, rows[i].size);
      EXPECT_EQ(+r.crColor, color);
      EXPECT_EQ(+r.nAngle, rows[i].angle);
      EXPECT_EQ(+r.ptWmkPos.x, rows[i].x);
      EXPECT_EQ(+r.ptWmkPos.y, rows[i].y);
      EXPECT_EQ(+r.ptStrPOS.x, 0);
      EXPECT_EQ(+r.wFrame, rows[i].frame);
      EXPECT_EQ(r.bBkGrnd + r.bFstPg + r.bMultiStamp, 0);
      // The compiled table that the installer and Default take agrees with
      // the loaded row field by field (the colour aside on a monochrome model).
      WatermarkRecord compiled = DefaultWatermarkTable[i];
      compiled.crColor = r.crColor;
      EXPECT_EQ(memcmp(&compiled, &r, sizeof r), 0);
      EXPECT_EQ(+DefaultWatermarkTable[i].crColor, 0x0000FFu);
    }
    EXPECT_EQ(Wm_CountTable(DefaultWatermarkTable), g_UiWatermarks.nCount);
  }
  Xdt_Close(pFile);
}

// ---- the item walk of the display-string, option and message loaders

TEST_F(UiTablesTest, ItemsFillTheFirstRowOfTheirKey) {
  std::vector<uint8_t> bytes = BuildXdtFixture(
      "section T items\n"
      "  Caption = \"First\"\n"
      "  Again = \"Later\"\n"
      "  zoom = \"Zoom text\"\n"
      "  Twice = \"Twice text\"\n"
      "  Long = \"" + std::string(60, 'L') + "\"\n"
      "  Empty =\n"
      "  Unknown = \"nobody's\"\n"
      "end\n");
  ASSERT_FALSE(bytes.empty());
  // The compiler refuses a repeated key: the second item is given the first's.
  uint32_t first, second;
  memcpy(&first, &bytes[8 + 32], 4);
  memcpy(&second, &bytes[first + 12], 4);
  memcpy(&bytes[second], &bytes[first], 4);
  ASSERT_TRUE(WriteXdtBytes(HomeDir() + "/items.xdt", bytes));
  XdtFile *pFile = Xdt_Open(WinPath(HomeDir() + "/items.xdt").c_str());
  ASSERT_NE(pFile, nullptr);
  DispStringRow table[10] = {
      {{100}, u"", "Caption"}, {{1178}, u"", "Zoom"},  {{1227}, u"Auto", "ZoomAuto"}, {{1}, u"", "Twice"},
      {{2}, u"", "Twice"},     {{3}, u"", "Long"},     {{4}, u"Kept", "Empty"},       {},
      {{5}, u"", "Unknown"},  // behind the end row: never reached
  };
  EXPECT_EQ(Ui_LoadDispStrings(pFile, "T", table), 1);
  EXPECT_EQ(Ui_LoadDispStrings(pFile, "Missing", table), 0);
  const struct {
    int row;
    std::string text;
  } cases[] = {
      {0, "Later"},                 // two items of one key: the later text stays
      {1, "Zoom text"},             // another letter case fills the row
      {2, "Auto"},                  // "Zoom" is no key of "ZoomAuto"
      {3, "Twice text"},            // of two rows of one key only the first
      {4, ""},
      {5, std::string(47, 'L')},    // cut to the row's 47 characters
      {6, ""},                      // an item without a text
      {8, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(U8(table[c.row].szText), c.text) << c.row;
  Xdt_Close(pFile);
}

TEST_F(UiTablesTest, OrderedSectionsReorderShortenAndDrop) {
  XdtFile *pFile = OpenFixture(
      "section Reorder items\n  C = \"c\"\n  A = \"a\"\n  d = \"d\"\n  B = \"b\"\nend\n"
      "section Shorten items\n  B = \"b\"\n  D = \"d\"\nend\n"
      "section Drop items\n  X = \"x\"\n  A = \"a\"\nend\n");
  ASSERT_NE(pFile, nullptr);
  const struct {
    const char *section;
    std::vector<std::string> keys;
  } cases[] = {
      {"Reorder", {"C", "A", "D", "B"}},
      {"Shorten", {"B", "D"}},
      {"Drop", {"A"}},  // an item without a row adds nothing
  };
  for (const auto &c : cases) {
    auto row = [](const char *key, int value) {
      OptionValueRow r = {};
      r.dwSize = 144;
      strcpy(r.szKey, key);
      r.nValue = value;
      return r;
    };
    OptionValueRow list[6] = {row("A", 1), row("B", 2), row("C", 3), row("D", 4), {}, row("Guard", 9)};
    EXPECT_EQ(Ui_LoadOrderedOptionList(pFile, c.section, list, sizeof(OptionValueRow)), 1);
    std::vector<std::string> keys;
    for (const OptionValueRow *p = list; p->szKey[0]; ++p) {
      keys.push_back(p->szKey);
      EXPECT_EQ(p->nValue, p->szKey[0] - 'A' + 1) << "the row moves whole";
    }
    EXPECT_EQ(keys, c.keys) << c.section;
    EXPECT_STREQ(list[5].szKey, "Guard");
  }
  Xdt_Close(pFile);
}

TEST_F(UiTablesTest, MessageKeysNameTheirEntries) {
  XdtFile *pFile = OpenFixture(
      "section HintStr items\n"
      "  Hint000 = \"zero\"\n"
      "  NoNumber = \"also zero\"\n"
      "  Hint998 = \"last\"\n"
      "  Hint999 = \"past the end\"\n"
      "  Hint1500 = \"far past\"\n"
      "  Hint010 = \"" + std::string(290, 'x') + "\"\n"
      "end\n");
  ASSERT_NE(pFile, nullptr);
  EXPECT_EQ(Ui_LoadMessageSection(pFile, "HintStr", g_MessageStrTable.hBlocks[MSG_HINT]), 1);
  EXPECT_EQ(Message(MSG_HINT, 0), "also zero");
  EXPECT_EQ(Message(MSG_HINT, 998), "last");
  EXPECT_EQ(Message(MSG_HINT, 10), std::string(289, 'x'));
  EXPECT_EQ(Message(MSG_HINT, 11), "") << "the cut text leaves the next entry alone";
  EXPECT_EQ(Ui_LoadMessageSection(pFile, "Missing", g_MessageStrTable.hBlocks[MSG_HINT]), 0);
  Xdt_Close(pFile);
}

// A description with texts, keys and counts beyond every table, and a chain
// that turns back, loads inside the tables.
TEST_F(UiTablesTest, AMalformedDescriptionStaysInsideTheTables) {
  std::string source = "section Property_0 items\n  ViewPrinter = \"" + std::string(200, 'V') + "\"\nend\n";
  source += "section MessageStr items\n  Msg1500 = \"x\"\n  Msg2 = \"" + std::string(290, 'm') + "\"\nend\n";
  source += "section WM_Font items\n";
  for (int i = 0; i < 40; ++i) source += "  F" + std::to_string(i) + " = \"" + std::string(40, char('a' + i % 26)) + "\"\n";
  source += "  default F39\nend\nsection Watermark records WatermarkRecord\n";
  for (int i = 0; i < 25; ++i)
    source += "  record W" + std::to_string(i) + "\n    Key = WM_" + std::to_string(i) + "\n    Title = \"" +
              std::string(40, 'T') + "\"\n    String = \"" + std::string(150, 'S') + "\"\n    FontName = \"" +
              std::string(40, 'F') + "\"\n  end\n";
  source += "end\nsection Version items\n  Ver_Basic = \"" + std::string(40, '9') + "\"\n  Ver_UISetup = \"7\"\nend\n";
  source += "section HintStr items\n  H1 = \"one\"\n  H2 = \"two\"\n  H3 = \"three\"\nend\n";
  std::vector<uint8_t> bytes = BuildXdtFixture(source);
  ASSERT_FALSE(bytes.empty());
  // The hint chain's second item links back to the first.
  auto u32 = [&](size_t at) { uint32_t v; memcpy(&v, &bytes[at], 4); return v; };
  uint32_t header = 8;
  while (std::string(reinterpret_cast<char *>(&bytes[header])) != "HintStr") header = u32(header + 48);
  const uint32_t first = u32(header + 32), second = u32(first + 12);
  memcpy(&bytes[second + 12], &first, 4);
  ASSERT_TRUE(WriteXdtBytes(HomeDir() + "/bad.xdt", bytes));
  XdtFile *pFile = Xdt_Open(WinPath(HomeDir() + "/bad.xdt").c_str());
  ASSERT_NE(pFile, nullptr);

  Ui_LoadSectionTables(pFile, nullptr);
  for (int i = 0; i < MSG_TABLE_COUNT; ++i)
    Ui_LoadMessageSection(pFile, kMessageSections[i], g_MessageStrTable.hBlocks[i]);
  Ui_ReadVersionTexts(pFile);
  EXPECT_EQ(U8(g_DispStr_Property_0[0].szText), std::string(47, 'V'));
  EXPECT_EQ(U8(g_DispStr_Property_0[1].szText), "") << "the next row is untouched";
  EXPECT_EQ(Message(MSG_MESSAGE, 2), std::string(289, 'm'));
  EXPECT_EQ(Message(MSG_HINT, 1), "one");
  EXPECT_EQ(Message(MSG_HINT, 2), "two");
  EXPECT_EQ(Message(MSG_HINT, 3), "") << "the walk stops where the chain turns back";
  EXPECT_EQ(g_UiWatermarks.nFonts, UI_WATERMARK_FONTS);
  EXPECT_EQ(U8(g_UiWatermarks.szFonts[31]), std::string(31, char('a' + 31 % 26)));
  EXPECT_EQ(U8(g_UiTexts.szDefaultWatermarkFont), std::string(31, char('a' + 39 % 26)));
  EXPECT_EQ(g_UiWatermarks.nCount, UI_BUILTIN_WATERMARKS);
  EXPECT_STREQ(g_UiWatermarks.Records[19].szKey, "WM_19");
  EXPECT_EQ(FIELD(g_UiWatermarks.Records[19], szWmkStr), std::string(128, 'S'));
  EXPECT_EQ(FIELD(g_UiWatermarks.Records[19], szWmkTitle), std::string(31, 'T'));
  const WatermarkRecord empty = {};
  EXPECT_EQ(memcmp(&g_UiWatermarks.Records[20], &empty, sizeof empty), 0) << "the end record stays empty";
  EXPECT_EQ(U8(g_UiVersions.szBasic), std::string(31, '9'));
  EXPECT_EQ(U8(g_UiVersions.szUISetup), "7");
  Xdt_Close(pFile);
}

// ---- display strings on a dialog

TEST_F(UiTablesTest, DisplayStringsReachTheirControls) {
  DialogSpec spec;
  spec.title = u"Template caption";
  for (DWORD id : {1130u, 1201u, 1u, 9u})
    spec.items.push_back({kButton, nullptr, u"Template", id, WS_CHILD | WS_VISIBLE, 0, 0, 40, 12});
  const std::vector<BYTE> tpl = BuildTemplate(spec, false);
  DispStringRow table[] = {
      {{1130}, u"View 0", "ViewPrinter"}, {{1130}, u"View 1", "ViewPaper"}, {{1130}, u"View 2", "ViewCover"},
      {{1130}, u"View 3", "ViewOverlay"}, {{1130}, u"View 4", "ViewWatermark"}, {{1130}, u"View 5", "ViewQuality"},
      {{1201}, u"", "PrinterInfoBT"},    {{-1, 9}, u"Hidden", "EasySetDefaults"}, {{1}, u"OK!", "OK"}, {},
  };
  const struct {
    bool common;
    std::string caption, view, info, ok, help;
  } cases[] = {
      // Row 0 on the caption, rows 1 to 5 on the view button (the last wins),
      // an empty text keeps the template's, -1 ends nothing but sets nothing.
      {false, "View 0", "View 5", "Template", "OK!", "Hidden"},
      // The common form: row 0 on its control, rows 1 to 5 and the caption never.
      {true, "Template caption", "View 0", "Template", "OK!", "Hidden"},
  };
  for (const auto &c : cases) {
    HWND hDlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr,
                                           [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(hDlg, nullptr);
    EXPECT_EQ(c.common ? ReplaceDlgDispStringCmnItem(hDlg, table, 0, nullptr) : ReplaceDlgDispString(hDlg, table), 1);
    auto text = [&](HWND h) {
      WCHAR buffer[64] = {};
      GetWindowTextW(h, buffer, 64);
      return U8(buffer);
    };
    EXPECT_EQ(text(hDlg), c.caption);
    EXPECT_EQ(text(GetDlgItem(hDlg, 1130)), c.view);
    EXPECT_EQ(text(GetDlgItem(hDlg, 1201)), c.info);
    EXPECT_EQ(text(GetDlgItem(hDlg, 1)), c.ok);
    EXPECT_EQ(text(GetDlgItem(hDlg, 9)), c.help);
    DestroyWindow(hDlg);
  }
}

// ---- start-up and shutdown, and the exports of a loaded copy

TEST_F(UiTablesTest, StartUpWithMissingFilesAndLibraries) {
  Ui_FreeMessageTables();
  // Alone in a folder: every load fails, the library still loads.
  const std::string bare = Folder("bare");
  HMODULE hBare = LoadLibraryCopy(TestBinDir() + "/TAVLIN_U.DLL", bare + "/TAVLIN_U.DLL");
  ASSERT_NE(hBare, nullptr);
  Ui_ModuleStartup(hBare);
  Ui_EnsureUiLoaded();  // as every export but the DEVMODE ones does first
  EXPECT_EQ(g_UiModule.hImgRes, nullptr);
  EXPECT_EQ(g_UiModule.hDlgRes, nullptr);
  EXPECT_EQ(Ui_DeviceProcs().hModule, nullptr);
  for (FARPROC slot : Ui_DeviceProcs().Slots) EXPECT_EQ(slot, nullptr);
  for (HGLOBAL h : g_MessageStrTable.hBlocks) EXPECT_NE(h, nullptr);
  EXPECT_EQ(Message(MSG_MESSAGE, 8), "") << "no data file: the blocks stay empty";
  EXPECT_EQ(g_DispStr_Property_0[0].szText[0], 0) << "no data file: the templates' texts stay";
  EXPECT_EQ(std::memcmp(&g_UiVersions, &kUiVersionDefaults, sizeof g_UiVersions), 0);
  EXPECT_EQ(U8(g_UiVersions.szDriver), "1.2.6");
  EXPECT_EQ(U8(g_UiVersions.szConstraint), "5");
  Ui_ModuleShutdown();
  for (HGLOBAL h : g_MessageStrTable.hBlocks) EXPECT_EQ(h, nullptr);
  Ui_ModuleShutdown();  // nothing left to free
  WCHAR text[XDT_STRING_BUFFER] = u"unchanged";
  auto single = reinterpret_cast<PFN_SetDispStringSingle>(GetProcAddress(hBare, "SetDispStringSingle"));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single(hBare, "Property_1", "Prop_Basic", text), 0);
  EXPECT_EQ(U8(text), "unchanged");
  EXPECT_TRUE(FreeLibrary(hBare));

  // Beside the shipped files and a device library: bound once, texts read.
  const std::string full = Folder("full");
  HMODULE hFull = LoadBeside(full, {"TAVLIN_D.XDT", "TAVLIN_M.XDT", "TAVLIN__.XDT"});
  ASSERT_NE(hFull, nullptr);
  Ui_ModuleStartup(hFull);
  // Start-up loads what the print calls read; the pages' texts and messages
  // wait for the first export that shows them.
  ASSERT_NE(g_pDeviceModel, nullptr);
  EXPECT_EQ(U8(g_UiVersions.szLocalize), "6");
  EXPECT_EQ(g_DispStr_Property_0[0].szText[0], 0);
  EXPECT_EQ(Message(MSG_MESSAGE, 8), "");
  Ui_EnsureUiLoaded();
  EXPECT_EQ(U8(g_DispStr_Property_0[0].szText), "Printer View");
  // The device library waits for the first reader of its slots.
  EXPECT_EQ(g_UiModule.DeviceProcs.hModule, nullptr);
  const HMODULE hDevice = Ui_DeviceProcs().hModule;
  ASSERT_NE(hDevice, nullptr);
  FARPROC slots[DDPROC_SLOT_COUNT];
  memcpy(slots, g_UiModule.DeviceProcs.Slots, sizeof slots);
  Ui_LoadDeviceLibrary(hFull);
  EXPECT_EQ(g_UiModule.DeviceProcs.hModule, hDevice) << "bound once per process";
  EXPECT_EQ(memcmp(slots, g_UiModule.DeviceProcs.Slots, sizeof slots), 0);
  EXPECT_EQ(Message(MSG_MESSAGE, 8), "Authentication");
  EXPECT_EQ(U8(g_UiVersions.szCommand), "6");
  EXPECT_EQ(U8(g_UiVersions.szDriver), "1.2.6");
  EXPECT_EQ(U8(g_UiVersions.szLocalize), "6");
  Ui_ModuleShutdown();
  for (FARPROC slot : g_UiModule.DeviceProcs.Slots) EXPECT_EQ(slot, nullptr);
  single = reinterpret_cast<PFN_SetDispStringSingle>(GetProcAddress(hFull, "SetDispStringSingle"));
  ASSERT_NE(single, nullptr);
  const struct {
    const char *section, *key;
    int result;
    std::string text;
  } cases[] = {
      {"Property_1", "prop_basic", 1, "Basic"},
      {"property_other", "Prop_Other", 1, "Other"},
      {"Property_1", "Prop_Bas", 0, "unchanged"},
      {"NoSection", "Prop_Basic", 0, "unchanged"},
  };
  for (const auto &c : cases) {
    WCHAR buffer[XDT_STRING_BUFFER] = u"unchanged";
    EXPECT_EQ(single(hFull, c.section, c.key, buffer), c.result) << c.key;
    EXPECT_EQ(U8(buffer), c.text) << c.key;
  }
  // The loaded copy's own start-up left its tables waiting too: its exports
  // load them before they answer.
  auto errorText = reinterpret_cast<PFN_SPRINST_GetErrorMsg>(GetProcAddress(hFull, "SPRINST_GetErrorMsg"));
  ASSERT_NE(errorText, nullptr);
  EXPECT_STREQ(errorText(0), "The operation completed successfully.");
  auto images = reinterpret_cast<PFN_GetImgResInst>(GetProcAddress(hFull, "GetImgResInst"));
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images(), nullptr) << "no image library beside the copy";
  EXPECT_TRUE(FreeLibrary(hFull));
}

// Start-up loads what the print calls read and leaves the pages' and
// dialogs' tables for their first use; once loaded they are what a whole
// load gives, and a second use loads nothing again.
TEST_F(UiTablesTest, TablesLeftForTheirFirstUseMatchAWholeLoad) {
  HMODULE beside = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
  ASSERT_NE(beside, nullptr);
  struct Region {
    const char *name;
    void *p;
    size_t cb;
    std::vector<BYTE> whole;
  };
  std::vector<Region> regions = {
      {"quality strings", g_DispStr_Property_6, sizeof g_DispStr_Property_6, {}},
      {"basics strings", g_DispStr_Property_1, sizeof g_DispStr_Property_1, {}},
      {"job retention", g_Opt_JobRetention, sizeof g_Opt_JobRetention, {}},
      {"edge types (reordered)", g_EdgeTypeOpList, sizeof g_EdgeTypeOpList, {}},
      {"stamp strings", g_CpeStringList, sizeof g_CpeStringList, {}},
      {"colour settings", g_ColorSettingList, sizeof g_ColorSettingList, {}},
      {"text profiles", g_TextRgbProfFullList, sizeof g_TextRgbProfFullList, {}},
      {"ranges", &g_UiRanges, sizeof g_UiRanges, {}},
      {"fixed texts", &g_UiTexts, sizeof g_UiTexts, {}},
      {"watermarks", &g_UiWatermarks, sizeof g_UiWatermarks, {}},
      {"device settings", &g_UiDeviceSettings, sizeof g_UiDeviceSettings, {}},
      {"tab tips", g_TabTipTable, sizeof g_TabTipTable, {}},
      {"default record", &g_DefaultOemDev, sizeof g_DefaultOemDev, {}},
  };
  // The edit-field rules by their records and character lists (each rule in
  // a block of its own).
  auto editRules = [] {
    std::vector<BYTE> all;
    for (const EditFieldRuleEntry *pRow = g_EditFieldRules; pRow->nControlId; ++pRow) {
      all.push_back(pRow->pRule ? 1 : 0);
      if (!pRow->pRule) continue;
      EditFieldRule rule;
      memcpy(&rule, pRow->pRule, sizeof rule);  // with its padding, zero in a zeroed block
      for (EditCharRule &chars : rule.CharRules) {
        if (chars.pData) all.insert(all.end(), chars.pData, chars.pData + chars.cbData);
        chars.pData = nullptr;
      }
      const BYTE *p = reinterpret_cast<const BYTE *>(&rule);
      all.insert(all.end(), p, p + sizeof rule);
    }
    return all;
  };
  // The authentication messages by their texts (each in a block of its own).
  auto authTexts = [] {
    std::vector<std::string> texts;
    for (const AuthMessageRow &row : AuthMessageTable) texts.push_back(row.pszText ? U8(row.pszText) : "(none)");
    return texts;
  };
  // The media-type lists row by row, each up to its zero end row.
  auto mediaLists = [] {
    std::vector<BYTE> all;
    const MediaTypeListSet *pSet = g_UiModule.pMediaTypeLists;
    if (!pSet) return all;
    const OptionValueRow zero = {};
    for (const OptionValueRow *pList :
         {pSet->SizeList, pSet->OrientList, pSet->TypeList, pSet->WeightList, pSet->ColorList, pSet->HoleList}) {
      for (const OptionValueRow *p = pList; p && memcmp(p, &zero, sizeof zero) != 0; ++p) {
        const BYTE *b = reinterpret_cast<const BYTE *>(p);
        all.insert(all.end(), b, b + sizeof *p);
      }
      all.push_back(0xEE);  // the list's end
    }
    return all;
  };
  auto messages = [] {
    std::vector<BYTE> all;
    for (HGLOBAL h : g_MessageStrTable.hBlocks) {
      const BYTE *p = static_cast<const BYTE *>(GlobalLock(h));
      if (!p) return std::vector<BYTE>();
      all.insert(all.end(), p, p + MESSAGE_BLOCK_SIZE);
      GlobalUnlock(h);
    }
    return all;
  };

  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  Ui_LoadDeviceData(pFile, beside);
  Xdt_Close(pFile);
  ASSERT_NE(g_pDeviceModel, nullptr);
  Ui_ApplyLocaleToDefaultOemDev(g_pDeviceModel, nullptr);
  Str_CopyWide(g_UiTexts.szTabTextFontName, UI_NAME_CCH, u"Arial");  // the start-up's face for tab texts
  for (Region &r : regions) r.whole.assign(static_cast<BYTE *>(r.p), static_cast<BYTE *>(r.p) + r.cb);
  const std::vector<BYTE> wholeMessages = messages();
  const std::vector<std::string> wholeAuthTexts = authTexts();
  const std::vector<BYTE> wholeEditRules = editRules();
  const std::vector<BYTE> wholeMediaLists = mediaLists();
  ASSERT_GT(wholeMediaLists.size(), 6 * sizeof(OptionValueRow)) << "every list holds rows";
  ASSERT_NE(Ui_FindEditFieldRule(1011), nullptr);
  ASSERT_NE(wholeAuthTexts, std::vector<std::string>(AUTH_MESSAGE_ROWS, "(none)"));
  const std::string errorText = SPRINST_GetErrorMsg(12);
  ASSERT_EQ(errorText, "The settings cannot be transferred.");
  Ui_FreeDeviceDataTables();
  Ui_FreeMessageTables();
  Ui_AllocMessageTables();

  Ui_LoadDeviceDataTables(beside);
  ASSERT_NE(g_pDeviceModel, nullptr);
  // The default record as the whole load's but for its font substitutes,
  // which keep the template's rows until the record's first whole use.
  OEMDEV wholeRecord;
  memcpy(&wholeRecord, regions.back().whole.data(), sizeof wholeRecord);
  EXPECT_FALSE(SameFontTable(g_DefaultOemDev, wholeRecord)) << "the font library's rows wait";
  OEMDEV startRecord = g_DefaultOemDev;
  CopyFontTable(startRecord, wholeRecord);
  EXPECT_EQ(memcmp(&startRecord, &wholeRecord, sizeof startRecord), 0);
  EXPECT_EQ(g_DispStr_Property_0[0].szText[0], 0) << "waits for its first use";
  EXPECT_EQ(Message(MSG_MESSAGE, 8), "");
  EXPECT_EQ(authTexts(), std::vector<std::string>(AUTH_MESSAGE_ROWS, "(none)")) << "wait for the dialog";
  EXPECT_EQ(Ui_FindEditFieldRule(1011), nullptr) << "waits for the dialogs";
  EXPECT_EQ(g_UiModule.pMediaTypeLists, nullptr) << "wait for the tray media dialog";
  Ui_EnsureUiLoaded();
  for (const Region &r : regions) EXPECT_EQ(memcmp(r.p, r.whole.data(), r.cb), 0) << r.name;
  EXPECT_TRUE(messages() == wholeMessages);
  EXPECT_EQ(authTexts(), wholeAuthTexts);
  EXPECT_TRUE(editRules() == wholeEditRules);
  EXPECT_TRUE(mediaLists() == wholeMediaLists);
  EXPECT_EQ(SPRINST_GetErrorMsg(12), errorText);

  g_DispStr_Property_0[0].szText[0] = u'X';
  Ui_EnsureUiLoaded();
  EXPECT_EQ(g_DispStr_Property_0[0].szText[0], u'X') << "loaded once";
  Ui_FreeDeviceDataTables();
  FreeLibrary(beside);
}

// Start-up leaves the font library unloaded and the default record's font
// substitutes as the template's rows. The record's first whole use (a
// DEVMODE reset, the pages and dialogs, a direct read of the whole record)
// loads and holds the library and completes the record to what start-up
// used to build: a whole load's record, locale applied. Another start-up
// leaves them waiting again.
TEST_F(UiTablesTest, FontSubstitutesLeftForTheRecordsFirstWholeUseMatchAStartUpBuild) {
  const std::string dir = Folder("fonts");
  HMODULE hLibrary = LoadBeside(dir, {"TAVLIN_D.XDT", "TAVLIN_F.DLL"});
  ASSERT_NE(hLibrary, nullptr);
  XdtFile *pFile = Xdt_Open(WinPath(dir + "/TAVLIN_D.XDT").c_str());
  ASSERT_NE(pFile, nullptr);
  Ui_LoadDeviceData(pFile, hLibrary);
  Xdt_Close(pFile);
  ASSERT_NE(g_pDeviceModel, nullptr);
  Ui_ApplyLocaleToDefaultOemDev(g_pDeviceModel, nullptr);
  OEMDEV built = g_DefaultOemDev;
  built.hPrinter = nullptr;
  Ui_FreeDeviceDataTables();
  ASSERT_GT(built.SubFontEntryNum, 0);

  const struct {
    const char *what;
    OEMDEV (*use)();
  } cases[] = {
      {"a DEVMODE reset",
       [] {
         DEVMODEW dm = {};
         OEMDEV record = {};
         EXPECT_EQ(Prc_ResetDocDMode(&dm, &record, 0, nullptr), 1);
         return record;
       }},
      {"the pages and dialogs",
       [] {
         Ui_EnsureUiLoaded();
         return g_DefaultOemDev;
       }},
      {"the whole record read", [] { return Ui_DefaultOemDev(); }},
  };
  for (const auto &c : cases) {
    Ui_ModuleStartup(hLibrary);
    ASSERT_NE(g_pDeviceModel, nullptr) << c.what;
    EXPECT_EQ(g_UiModule.hFonts, nullptr) << c.what << ": start-up loads no font library";
    EXPECT_FALSE(SameFontTable(g_DefaultOemDev, built)) << c.what << ": the font library's rows wait";
    OEMDEV startRecord = g_DefaultOemDev;
    CopyFontTable(startRecord, built);
    startRecord.hPrinter = nullptr;
    EXPECT_EQ(memcmp(&startRecord, &built, sizeof built), 0) << c.what << ": the rest is built";

    OEMDEV used = c.use();
    used.hPrinter = nullptr;
    EXPECT_EQ(memcmp(&used, &built, sizeof built), 0) << c.what;
    EXPECT_NE(g_UiModule.hFonts, nullptr) << c.what << ": held from its first use";
    // Completed once: a record changed since is not completed again.
    g_DefaultOemDev.SubFontEntryNum = 1;
    EXPECT_EQ(Ui_DefaultOemDev().SubFontEntryNum, 1) << c.what;
    Ui_ModuleShutdown();
    EXPECT_EQ(g_UiModule.hFonts, nullptr) << c.what;
  }
  EXPECT_TRUE(FreeLibrary(hLibrary));
}

// The constraint engine's rule file, feature table and rule binding, and the
// driver's and the command-template file's versions, wait for the first use
// of the pages and dialogs too. They are then what start-up used to build before any print
// call: on the binding edge start-up chose (a default record changed since
// does not choose again), row for row and rule for rule what a build on
// another edge turned to that one gives, with the rule file's header and
// version text and the two versions.
TEST_F(UiTablesTest, ConstraintTablesLeftForTheirFirstUseMatchAStartUpBuild) {
  const std::string dir = Folder("constraints");
  HMODULE hLibrary = LoadBeside(dir, {"TAVLIN_C.XDT", "TAVLIN_D.XDT", "TAVLIN_M.XDT", "TAVLIN__.XDT"});
  ASSERT_NE(hLibrary, nullptr);
  Ui_ModuleStartup(hLibrary);
  ASSERT_NE(g_pDeviceModel, nullptr);
  EXPECT_EQ(g_pFeatureRows, nullptr) << "waits for its first use";
  EXPECT_EQ(g_pCstRules, nullptr);
  EXPECT_EQ(g_pCstRuleMap, nullptr);
  EXPECT_EQ(std::u16string(g_UiVersions.szConstraint), std::u16string(kUiVersionDefaults.szConstraint));
  memcpy(g_UiVersions.szCommand, u"unread", sizeof u"unread");
  memcpy(g_UiVersions.szDriver, u"unread", sizeof u"unread");
  // A four-edge device, so that the record's orientation chooses the edge,
  // chosen as start-up does.
  g_pDeviceModel->BindingEdge = 1;
  Cst_SelectBindingEdgeFeature();
  const std::string edge = Cst_GetBindingEdgeKeyword();
  const OEMDEV startRecord = g_DefaultOemDev;
  g_DefaultOemDev.nOrientation =
      g_DefaultOemDev.nOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;

  Ui_EnsureUiLoaded();
  ASSERT_NE(g_pFeatureRows, nullptr);
  ASSERT_GT(g_nCstRules, 0);
  ASSERT_EQ(g_nCstRuleMap, g_nCstRules);
  EXPECT_EQ(Cst_GetBindingEdgeKeyword(), edge);
  EXPECT_NE(std::u16string(g_UiVersions.szConstraint), u"");
  EXPECT_EQ(U8(g_UiVersions.szCommand), "6") << "read at the first use";
  EXPECT_EQ(U8(g_UiVersions.szDriver), "1.2.6") << "read at the first use";
  // What a build left: the rows (a check box's own option copy by its
  // content), the remembered rows but the binding edge's (found on first
  // need), the rules' rows, the header and the version text.
  struct Build {
    std::vector<BYTE> rows, ownOptions, remembered, header;
    std::vector<int32_t> rules;
    std::u16string version, command, driver;
  };
  auto take = [] {
    Build b;
    for (int32_t i = 0; i <= g_nFeatureRows; ++i) {
      FeatureRow row = g_pFeatureRows[i];
      if (row.pOwnOptions) {
        const BYTE *p = reinterpret_cast<const BYTE *>(row.pOwnOptions);
        b.ownOptions.insert(b.ownOptions.end(), p, p + sizeof(g_CstCheckBoxOptions));
        if (row.pOptions == row.pOwnOptions) row.pOptions = nullptr;
        row.pOwnOptions = nullptr;
      }
      const BYTE *p = reinterpret_cast<const BYTE *>(&row);
      b.rows.insert(b.rows.end(), p, p + sizeof row);
    }
    FeatureRememberedRows remembered = g_FeatureRemembered;
    remembered.nBindingEdge = 0;
    const BYTE *r = reinterpret_cast<const BYTE *>(&remembered);
    b.remembered.assign(r, r + sizeof remembered);
    b.header.assign(g_CstFileHeader, g_CstFileHeader + CST_FILE_HEADER_SIZE);
    for (int32_t i = 0; i < g_nCstRuleMap; ++i) {
      const RuleFeatureMap &m = g_pCstRuleMap[i];
      b.rules.insert(b.rules.end(), {m.nTerms, m.nTarget, m.bPaper});
      b.rules.insert(b.rules.end(), m.pTermRows, m.pTermRows + (m.nTerms > 0 ? m.nTerms : 0));
    }
    b.version = g_UiVersions.szConstraint;
    b.command = g_UiVersions.szCommand;
    b.driver = g_UiVersions.szDriver;
    return b;
  };
  const Build deferred = take();

  // Start-up's former steps, with its record: the table built on another
  // edge first, then turned to the chosen one.
  g_DefaultOemDev = startRecord;
  Cst_FreeRuleMap();
  Cst_FreeRuleArrays();
  Cst_FreeFeatureTable();
  g_UiVersions = kUiVersionDefaults;
  memset(g_CstFileHeader, 0, sizeof g_CstFileHeader);
  Cst_SetBindingEdgeFeature(edge == CST_BINDING_EDGE_PORTRAIT ? CST_BINDING_EDGE_LANDSCAPE : CST_BINDING_EDGE_PORTRAIT);
  Cst_LoadRuleFile(hLibrary, g_CstFileHeader);
  Cst_BuildFeatureTable();
  Cst_SelectBindingEdgeFeature();
  Cst_BindRules();
  Ui_ReadDriverVersion(hLibrary);
  Ui_ReadCommandVersion(hLibrary);
  Ui_SetConstraintVersion(g_CstFileHeader);
  EXPECT_EQ(Cst_GetBindingEdgeKeyword(), edge);
  const Build whole = take();
  EXPECT_TRUE(deferred.rows == whole.rows);
  EXPECT_TRUE(deferred.ownOptions == whole.ownOptions);
  EXPECT_TRUE(deferred.remembered == whole.remembered);
  EXPECT_TRUE(deferred.header == whole.header);
  EXPECT_EQ(deferred.rules, whole.rules);
  EXPECT_EQ(deferred.version, whole.version);
  EXPECT_EQ(deferred.command, whole.command);
  EXPECT_EQ(deferred.driver, whole.driver);

  // Built once: a second use keeps the table as it is.
  const FeatureRow *pRows = g_pFeatureRows;
  Ui_EnsureUiLoaded();
  EXPECT_EQ(g_pFeatureRows, pRows);
  Ui_ModuleShutdown();
  EXPECT_EQ(g_pFeatureRows, nullptr);
  EXPECT_EQ(g_pCstRuleMap, nullptr);
  EXPECT_TRUE(FreeLibrary(hLibrary));
}

// A detach releases the device library once and forgets it: a second detach
// frees nothing more (the handle may by then name another module), and a
// later attach binds the library anew instead of keeping the dead handle.
TEST_F(UiTablesTest, AReleasedDeviceLibraryIsForgotten) {
  const std::string dir = Folder("device");
  std::filesystem::copy_file(DoublePath("TAVLIN_D.DLL"), dir + "/TAVLIN_D.DLL");
  // The test's own reference, which the library's release must leave alive.
  HMODULE hDevice = LoadLibraryW(WinPath(dir + "/TAVLIN_D.DLL").c_str());
  ASSERT_NE(hDevice, nullptr);
  g_UiModule.DeviceProcs.hModule = nullptr;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Ui_LoadDeviceLibrary(hDevice);
    ASSERT_EQ(g_UiModule.DeviceProcs.hModule, hDevice);
    Ui_FreeDeviceLibrary();
    EXPECT_EQ(g_UiModule.DeviceProcs.hModule, nullptr);
    for (FARPROC slot : g_UiModule.DeviceProcs.Slots) EXPECT_EQ(slot, nullptr);
    Ui_FreeDeviceLibrary();
    Ui_ModuleShutdown();
  }
  EXPECT_TRUE(FreeLibrary(hDevice)) << "the test's reference outlived the library's releases";
}

// ---- version texts

TEST_F(UiTablesTest, VersionTextsAndTheirDamagedFiles) {
  const std::string dir = Folder("versions");
  HMODULE h = LoadLibraryCopy(TestBinDir() + "/TAVLIN_U.DLL", dir + "/TAVLIN_U.DLL");
  ASSERT_NE(h, nullptr);
  const std::vector<uint8_t> good = BuildXdtFixture(
      "section BeginPage templates\n  entry E\n    R = x\n  end\nend\n"
      "section Version items\n  Other = \"x\"\n  VER_COMMAND = \"" + std::string(40, '7') + "\"\nend\n");
  ASSERT_FALSE(good.empty());
  auto u32 = [](const std::vector<uint8_t> &b, size_t at) { uint32_t v; memcpy(&v, &b[at], 4); return v; };
  auto put = [](std::vector<uint8_t> b, size_t at, uint32_t v) { memcpy(&b[at], &v, 4); return b; };
  const uint32_t version = u32(good, 8 + 36), item = u32(good, version + 32);
  const struct {
    const char *what;
    std::vector<uint8_t> bytes;
    std::string command;
  } cases[] = {
      {"read and cut to 31", good, std::string(31, '7')},
      {"header chain turns back", put(good, 8 + 36, 8), "6"},
      {"header beyond the end", put(good, 4, 8 + 40), "6"},
      {"first item past the file", put(good, version + 32, uint32_t(good.size())), "6"},
      {"item chain turns back", put(good, item + 12, item), "6"},
      {"count of one", put(good, version + 40, 1), "6"},
      {"huge count", put(good, version + 40, 0xFFFFFFFF), std::string(31, '7')},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 60), "6"},
  };
  for (const auto &c : cases) {
    g_UiVersions = kUiVersionDefaults;
    ASSERT_TRUE(WriteXdtBytes(dir + "/TAVLIN_M.XDT", c.bytes));
    Ui_ReadCommandVersion(h);
    EXPECT_EQ(U8(g_UiVersions.szCommand), c.command) << c.what;
  }
  // Missing files keep the defaults; the driver version's own file.
  g_UiVersions = kUiVersionDefaults;
  std::filesystem::remove(dir + "/TAVLIN_M.XDT");
  Ui_ReadCommandVersion(h);
  Ui_ReadDriverVersion(h);
  EXPECT_EQ(memcmp(&g_UiVersions, &kUiVersionDefaults, sizeof g_UiVersions), 0);
  ASSERT_TRUE(WriteXdtFixture(dir + "/TAVLIN__.XDT", "section Version items\n  ver_DRIVER = \"2.0\"\nend\n"));
  Ui_ReadDriverVersion(h);
  EXPECT_EQ(U8(g_UiVersions.szDriver), "2.0");

  // The constraint version: only under the key "Ver_Cst", in any letter case.
  BYTE header[CST_FILE_HEADER_SIZE] = {};
  memcpy(header + 48, "VER_cst", 7);
  memset(header + 112, '4', 128);  // no terminator in its field
  Ui_SetConstraintVersion(header);
  EXPECT_EQ(U8(g_UiVersions.szConstraint), std::string(31, '4'));
  memcpy(header + 48, "Ver_Cs", 7);
  memcpy(header + 112, "9", 2);
  Ui_SetConstraintVersion(header);
  EXPECT_EQ(U8(g_UiVersions.szConstraint), std::string(31, '4'));
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
