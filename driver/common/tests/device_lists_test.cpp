// The option lists of the device model: the record-list and item-list
// readers, the input-tray table and its aliases, and the paper lookups.
#include <gtest/gtest.h>
#include <standin/paths.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_model.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// Gives each test a fresh input-tray table: ALL_InTray rewrites that shared table, and
// Dev_ParseTrayKeyword reads it even without a loaded model, so resetting before and after each
// test keeps one test's renumbered trays from reaching another.
class DeviceListsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Dev_ResetInputTrayTable();
  }
  void TearDown() override {
    // Frees the newest model; each test keeps at most one model alive, through model_.
    Dev_FreeDeviceModel(model_);
    Dev_ResetInputTrayTable();
    StandinTest::TearDown();
  }
  // Every load writes and reads this one file in the test's home directory, so each Load replaces
  // the previous fixture file.
  std::string Path() const { return HomeDir() + "/TAVLIN_D.XDT"; }
  // Builds the model of the file at Path().
  const DeviceModel &LoadFile() {
    Dev_FreeDeviceModel(model_);
    // Cleared right after the free so that a failed load does not leave TearDown a freed pointer.
    model_ = nullptr;
    XdtFile *pFile = OpenXdtFile(Path());
    model_ = Dev_LoadDeviceModel(pFile);
    // The lists are read after the file is closed, so the model must hold its own copies of
    // everything the tests look at.
    Xdt_Close(pFile);
    EXPECT_NE(model_, nullptr);
    return *model_;
  }
  // Builds the model of a file compiled from the source.
  const DeviceModel &Load(const std::string &source) {
    EXPECT_TRUE(WriteXdtFixture(Path(), source));
    return LoadFile();
  }

  DeviceModel *model_ = nullptr;
};

// The common fields of any list row.
const OptionValueRow &Common(const void *pRow) { return *static_cast<const OptionValueRow *>(pRow); }

// Turns a null-ended wide text into a std::u16string so it compares against u"" literals and
// prints readably on failure.
std::u16string Text(const WCHAR *pszText) { return std::u16string(pszText); }

// A byte image of a compiled fixture, patched by hand for damaged files.
struct XdtImage {
  std::vector<uint8_t> bytes;
  uint32_t Get(size_t offset) const {
    uint32_t value;
    // memcpy reads the 4 bytes in host byte order and avoids unaligned access at odd offsets;
    // offset must leave 4 bytes inside the image.
    memcpy(&value, &bytes[offset], 4);
    return value;
  }
  void Put(size_t offset, uint32_t value) { memcpy(&bytes[offset], &value, 4); }
  // Offset of the header of the named section.
  size_t Section(const char *pszName) const {
    // Follows the chain of section headers from offset 8: each header begins with the section's
    // null-ended name and holds the next header's offset 48 bytes in, and the walk stops once a
    // 52-byte header would not fit.
    for (size_t offset = 8; offset + 52 <= bytes.size(); offset = Get(offset + 48))
      if (strcmp(reinterpret_cast<const char *>(&bytes[offset]), pszName) == 0) return offset;
    // An unknown name fails the test and returns 0, which later Put calls then patch instead of a
    // section.
    ADD_FAILURE() << "no section " << pszName;
    return 0;
  }
};

// A file whose only section is DevInfo leaves each of these lists null: a missing section gives no
// list at all, unlike an empty section, which the next test covers.
TEST_F(DeviceListsTest, WithoutSectionsEveryListIsNull) {
  const DeviceModel &model = Load("section DevInfo table\n  PrintRate = 45\nend\n");
  const void *lists[] = {
      model.PaperSizeList,
      model.OutPaperSizeList,
      model.MediaTypeList,
      model.InTrayList,
      model.OutputTrayList,
      model.MediaWeightList,
      model.MediaColorList,
      model.ResolutionList,
      model.CombinationList,
      model.FoldingList,
      model.HolePunchList,
      model.OutputOrderList,
      model.PerPageListPrintTypeList,
      model.MediaPrePunchedList,
      model.StapleList,
      model.PerPageListStapleList,
      model.OutputMethodList,
      model.OvlFormLocationList,
      model.ProfLocationList,
      model.FCoverTrayList,
      model.BCoverTrayList,
      model.SeparatePageTrayList,
      model.OHPIntTrayList,
      model.PIFrontCoverList,
      model.PIBackCoverList,
      model.PerPageListPaperSrcList,
      model.TabPaperPaperSizeList,
      model.CollateList,
      model.OhpInterleaveList,
      model.PaperArrangementList,
      model.MediaTypeListTray,
      model.NmeDensityList,
      model.SmoothingOpList,
      model.ThinningOpList,
      model.BindingEdgeMfpList,
  };
  for (size_t i = 0; i < std::size(lists); ++i) EXPECT_EQ(lists[i], nullptr) << "list " << i;
}

// A section and the list it becomes: its first row, and the size field the
// closing row carries (only some readers write it).
struct ListCase {
  const char *section;  // "NAME records LAYOUT" or "NAME items"
  const void *(*list)(const DeviceModel &);
  // 0 where the reader leaves the closing row's size field unset.
  uint32_t closingSize;
};

// A lambda without captures converts to the plain function pointer ListCase::list holds, so one
// table can name fields of different row types.
#define LIST(field) [](const DeviceModel &m) -> const void * { return m.field; }

TEST_F(DeviceListsTest, AnEmptySectionGivesOnlyTheClosingRow) {
  // An empty section still gives a list of one closing row with an empty key; the record readers
  // of PaperSize, OutPaperSize, MediaType, InTray, Resolution, TabPaperPaperSize and Collate write
  // their row size into it, the OptionRecord and item readers leave 0.
  const ListCase cases[] = {
      {"PaperSize records PaperSizeRecord", LIST(PaperSizeList), PAPER_SIZE_ROW_SIZE},
      {"OutPaperSize records OutPaperSizeRecord", LIST(OutPaperSizeList), OUT_PAPER_SIZE_ROW_SIZE},
      {"MediaType records TrayRecord", LIST(MediaTypeList), OPTION_TEXT_ROW_SIZE},
      {"InTray records TrayRecord", LIST(InTrayList), IN_TRAY_ROW_SIZE},
      {"Resolution records ResolutionRecord", LIST(ResolutionList), RESOLUTION_ROW_SIZE},
      {"TabPaperPaperSize records TabPaperSizeRecord", LIST(TabPaperPaperSizeList), TAB_PAPER_SIZE_ROW_SIZE},
      {"Collate records CollateRecord", LIST(CollateList), COLLATE_ROW_SIZE},
      {"OutputTray records OptionRecord", LIST(OutputTrayList), 0},
      {"Staple records OptionRecord", LIST(StapleList), 0},
      {"Combination records OptionRecord", LIST(CombinationList), 0},
      {"NME_Density items", LIST(NmeDensityList), 0},
      {"SeparatePageTray items", LIST(SeparatePageTrayList), 0},
      {"Smoothing_op items", LIST(SmoothingOpList), 0},
      {"BindingEdge_MFP items", LIST(BindingEdgeMfpList), 0},
  };
  for (const ListCase &c : cases) {
    const DeviceModel &model = Load(std::string("section ") + c.section + "\nend\n");
    const void *pList = c.list(model);
    ASSERT_NE(pList, nullptr) << c.section;
    EXPECT_STREQ(Common(pList).szKey, "") << c.section;
    EXPECT_EQ(Common(pList).dwSize, c.closingSize) << c.section;
  }
}

// An option section of two records and where its row type keeps each field.
struct OptionListCase {
  const char *section;
  const char *layout;
  const void *(*list)(const DeviceModel &);
  size_t rowSize;
  int16_t icon;
  size_t textChars;           // room of the row's display text
  size_t deviceTextOffset;    // position of the device text in the row
  size_t deviceTextOnRecord;  // 0: the layout's DeviceText field is not read
  uint32_t closingSize;
};

TEST_F(DeviceListsTest, OptionRecordsBecomeRowsOfTheirType) {
  // Row layouts fall into four groups: 240-byte rows with 32 text characters and the device text
  // at byte 110, 288-byte HolePunch and Staple rows with the same text layout, 272-byte rows with
  // 48 characters and the device text at byte 142, and 256-byte in-tray rows; Combination and
  // Folding rows get icon 0.
  const OptionListCase cases[] = {
      {"MediaType", "TrayRecord", LIST(MediaTypeList), 240, OPTION_ROW_ICON, 32, 110, 1, 240},
      {"MediaWeight", "OptionRecord", LIST(MediaWeightList), 240, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"MediaColor", "OptionRecord", LIST(MediaColorList), 240, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"Combination", "OptionRecord", LIST(CombinationList), 240, 0, 32, 110, 1, 0},
      {"Folding", "OptionRecord", LIST(FoldingList), 240, 0, 32, 110, 1, 0},
      {"OutputOrder", "OptionRecord", LIST(OutputOrderList), 240, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"PerPageListPrintType", "OptionRecord", LIST(PerPageListPrintTypeList), 240, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"MediaPrePunched", "OptionRecord", LIST(MediaPrePunchedList), 240, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"PerPageListStaple", "OptionRecord", LIST(PerPageListStapleList), 240, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"HolePunch", "OptionRecord", LIST(HolePunchList), 288, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"Staple", "OptionRecord", LIST(StapleList), 288, OPTION_ROW_ICON, 32, 110, 1, 0},
      {"OutputTray", "OptionRecord", LIST(OutputTrayList), 272, OPTION_ROW_ICON, 48, 142, 1, 0},
      {"OutputMethod", "OptionRecord", LIST(OutputMethodList), 272, OPTION_ROW_ICON, 48, 142, 1, 0},
      {"OvlForm_Location", "OptionRecord", LIST(OvlFormLocationList), 272, OPTION_ROW_ICON, 48, 142, 1, 0},
      {"Prof_Location", "OptionRecord", LIST(ProfLocationList), 272, OPTION_ROW_ICON, 48, 142, 1, 0},
      {"OHP_Interleave", "OptionRecord", LIST(OhpInterleaveList), 272, OPTION_ROW_ICON, 48, 142, 1, 0},
      {"PaperArrangement", "OptionRecord", LIST(PaperArrangementList), 272, OPTION_ROW_ICON, 48, 142, 1, 0},
      {"InTray", "TrayRecord", LIST(InTrayList), 256, OPTION_ROW_ICON, 32, 110, 1, 256},
  };
  const std::string longKey(40, 'k');
  const std::string longText(60, 't');
  // The 40-character key and 60-character text overflow every row, so the rows show truncation to
  // 31 key characters and textChars - 1 text characters, while the 127-character device text is
  // expected whole.
  const std::string deviceText(127, 'd');
  for (const OptionListCase &c : cases) {
    std::string source = std::string("section ") + c.section + " records " + c.layout + "\n" +
                         "  record\n    Key = " + longKey + "\n    Text = \"" + longText +
                         "\"\n    Value = 7\n    DeviceText = " + deviceText +
                         "\n    EntryFlag = 1\n  end\n"
                         "  record\n    Key = Second\n    Text = \"Zweite\"\n    Value = -3\n"
                         "    DeviceText = DEV2\n    EntryFlag = 1\n  end\nend\n";
    if (strcmp(c.layout, "OptionRecord") == 0) {  // no entry flag in this layout
      // OptionRecord has no EntryFlag field, so every 18-character EntryFlag line, indent and
      // newline included, is cut before compiling.
      for (size_t at; (at = source.find("    EntryFlag = 1\n")) != std::string::npos;) source.erase(at, 18);
    }
    const DeviceModel &model = Load(source);
    const BYTE *pRows = static_cast<const BYTE *>(c.list(model));
    ASSERT_NE(pRows, nullptr) << c.section;
    const OptionValueRow &first = Common(pRows);
    // The first row carries its own type's size, even where the closing row's size is 0.
    EXPECT_EQ(first.dwSize, c.rowSize) << c.section;
    EXPECT_EQ(first.szKey, longKey.substr(0, 31)) << c.section;
    EXPECT_EQ(first.nValue, 7) << c.section;
    EXPECT_EQ(first.bDisabled, 0) << c.section;
    EXPECT_EQ(first.nIcon, c.icon) << c.section;
    // One character of the text field is kept for the terminating null, e.g. 31 't' characters in
    // a 32-character field.
    EXPECT_EQ(Text(first.szText), std::u16string(c.textChars - 1, u't')) << c.section;
    // The device text lies past the common fields, so it is read at its raw byte offset in the
    // row.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pRows + c.deviceTextOffset)), deviceText) << c.section;

    // Rows lie end to end, so the second row starts rowSize bytes after the first, e.g. at byte
    // 240 for MediaType and 272 for OutputTray.
    const OptionValueRow &second = Common(pRows + c.rowSize);
    EXPECT_STREQ(second.szKey, "Second") << c.section;
    EXPECT_EQ(second.nValue, -3) << c.section;
    EXPECT_EQ(Text(second.szText), u"Zweite") << c.section;
    EXPECT_STREQ(reinterpret_cast<const char *>(pRows + c.rowSize + c.deviceTextOffset), "DEV2") << c.section;

    // The closing row follows the two records, e.g. at byte 576 for Staple's 288-byte rows.
    const OptionValueRow &closing = Common(pRows + 2 * c.rowSize);
    EXPECT_STREQ(closing.szKey, "") << c.section;
    EXPECT_EQ(closing.dwSize, c.closingSize) << c.section;
    // The finishing positions stay empty until the start-up fills them.
    if (c.rowSize == FINISH_POSITION_ROW_SIZE) {
      for (int32_t position : static_cast<const FinishPositionRow *>(c.list(model))->Positions) {
        EXPECT_EQ(position, 0) << c.section;
      }
    }
  }
}

TEST_F(DeviceListsTest, InTrayEntryWithoutItsFlagKeepsOnlyTheDeviceText) {
  const DeviceModel &model = Load(
      "section InTray records TrayRecord\n"
      "  record\n    Key = InTray1\n    Text = \"Tray 1\"\n    Value = 257\n    EntryFlag = 1\n"
      "    DeviceText = TRAY1\n  end\n"
      "  record\n    Key = InTray2\n    Text = \"Tray 2\"\n    Value = 258\n    EntryFlag = 0\n"
      "    DeviceText = TRAY2\n  end\n"
      "  record\n    Key = InTray3\n    Text = \"Tray 3\"\n    Value = 259\n    EntryFlag = 1\n  end\n"
      "end\n");
  ASSERT_NE(model.InTrayList, nullptr);
  EXPECT_STREQ(model.InTrayList[0].szKey, "InTray1");
  EXPECT_EQ(model.InTrayList[0].nValue, 257);
  // A record with EntryFlag 0 keeps its slot in the array but gets an empty key, value 0, empty
  // text and icon 0, with only its size and device text kept.
  const InTrayRow &hidden = model.InTrayList[1];
  EXPECT_STREQ(hidden.szKey, "");  // walkers end the list here
  EXPECT_EQ(hidden.nValue, 0);
  EXPECT_EQ(Text(hidden.szText), u"");
  EXPECT_EQ(hidden.nIcon, 0);
  EXPECT_EQ(hidden.dwSize, static_cast<uint32_t>(IN_TRAY_ROW_SIZE));
  EXPECT_STREQ(hidden.szDeviceText, "TRAY2");
  // InTray3 is still there behind the hidden row, reachable by index but not by a walk that stops
  // at the first empty key.
  EXPECT_STREQ(model.InTrayList[2].szKey, "InTray3");
}

TEST_F(DeviceListsTest, NmeDensityValuesByKey) {
  // Values follow the key, compared without case: Light gives 1, Normal 2 and dark 3, while any
  // other key, NoText with its empty text included, gets 2; the closing row has an empty key and
  // value 0.
  const DeviceModel &model = Load(
      "section NME_Density items\n"
      "  NME_Density_Light = \"Light\"\n  NME_Density_Normal = \"Normal\"\n  nme_density_dark = \"Dark\"\n"
      "  NME_Density_Extra = \"Extra\"\n  NoText =\nend\n");
  const struct {
    const char *key;
    int32_t value;
  } expected[] = {{"NME_Density_Light", 1},
                  {"NME_Density_Normal", 2},
                  {"nme_density_dark", 3},
                  {"NME_Density_Extra", 2},
                  {"NoText", 2},
                  {"", 0}};
  ASSERT_NE(model.NmeDensityList, nullptr);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const OptionValueRow &row = model.NmeDensityList[i];
    EXPECT_STREQ(row.szKey, expected[i].key);
    EXPECT_EQ(row.nValue, expected[i].value) << expected[i].key;
    // The closing row's size and icon are not checked, since readers of item lists leave its size
    // 0.
    if (expected[i].key[0]) {
      EXPECT_EQ(row.dwSize, static_cast<uint32_t>(OPTION_VALUE_ROW_SIZE));
      EXPECT_EQ(row.nIcon, OPTION_ROW_ICON);
    }
  }
  EXPECT_EQ(Text(model.NmeDensityList[0].szText), u"Light");
  EXPECT_EQ(Text(model.NmeDensityList[4].szText), u"");
}

// One item of a tray feature's section and the tray id it stands for there.
struct TrayCase {
  const char *feature;
  // A pointer to member, so one table can pick any of the tray lists in the model.
  OptionValueRow *DeviceModel::*list;
  const char *key;
  int32_t trayId;
};

// Each tray list maps only its own feature's aliases to tray ids; a key of another feature's
// column, a missing alias such as SPage_LCT, or a plain InTray key still gets its row, key, text
// and icon, but value 0.
TEST_F(DeviceListsTest, TrayListsMapAliasesOfTheirOwnColumn) {
  const TrayCase cases[] = {
      {"FCoverTray", &DeviceModel::FCoverTrayList, "FCover_Tray1", 257},
      {"FCoverTray", &DeviceModel::FCoverTrayList, "fcover_manual", 4},
      {"FCoverTray", &DeviceModel::FCoverTrayList, "SPage_Tray2", 0},  // another feature's alias
      {"BCoverTray", &DeviceModel::BCoverTrayList, "BCover_Auto", 32767},
      {"BCoverTray", &DeviceModel::BCoverTrayList, "BCover_LCT", 1000},
      {"SeparatePageTray", &DeviceModel::SeparatePageTrayList, "SPage_Tray2", 258},
      {"SeparatePageTray", &DeviceModel::SeparatePageTrayList, "SPage_LCT", 0},  // no LCT alias there
      {"OHPIntTray", &DeviceModel::OHPIntTrayList, "OHPInt_Tray5", 261},
      {"OHPIntTray", &DeviceModel::OHPIntTrayList, "InTray1", 0},  // a tray key is no alias
      {"PIFrontCover", &DeviceModel::PIFrontCoverList, "PIFTray2", 1002},
      {"PIBackCover", &DeviceModel::PIBackCoverList, "PIBTray1", 1001},
      {"PIBackCover", &DeviceModel::PIBackCoverList, "PIFTray1", 0},
      {"PerPageListPaperSrc", &DeviceModel::PerPageListPaperSrcList, "PPSTraySameAsBody", 32767},
      {"PerPageListPaperSrc", &DeviceModel::PerPageListPaperSrcList, "PPSPITray1", 1001},
  };
  for (const TrayCase &c : cases) {
    const DeviceModel &model =
        Load(std::string("section ") + c.feature + " items\n  " + c.key + " = \"Choice\"\nend\n");
    const OptionValueRow *pList = model.*c.list;
    ASSERT_NE(pList, nullptr) << c.feature;
    EXPECT_STREQ(pList[0].szKey, c.key);
    EXPECT_EQ(pList[0].nValue, c.trayId) << c.feature << " " << c.key;
    EXPECT_EQ(Text(pList[0].szText), u"Choice");
    EXPECT_EQ(pList[0].nIcon, OPTION_ROW_ICON);
    EXPECT_STREQ(pList[1].szKey, "");
  }
}

TEST_F(DeviceListsTest, ParseTrayKeyword) {
  const struct {
    const char *feature;
    const char *key;
    int found;
    int16_t trayId;
  } cases[] = {
      {"SeparatePageTray", "SPage_Tray2", 1, 258},
      {"separatepagetray", "spage_tray2", 1, 258},
      {"FCoverTray", "SPage_Tray2", 0, -5},
      {"UnknownTray", "FCover_Tray1", 0, -5},
      {"FCoverTray", "", 0, -5},
      {"PerPageListPaperSrc", "PPSMANUAL", 1, 4},
  };
  for (const auto &c : cases) {
    int16_t trayId = -5;
    // Returns 1 and writes the tray id when the feature and key match, both compared without case;
    // on no match it returns 0 and leaves the output alone, which the -5 left in trayId shows.
    EXPECT_EQ(Dev_ParseTrayKeyword(c.feature, c.key, &trayId), c.found) << c.feature << " " << c.key;
    EXPECT_EQ(trayId, c.trayId) << c.feature << " " << c.key;
  }
}

TEST_F(DeviceListsTest, AllInTrayRenumbersTheInputTrays) {
  // The ALL_InTray record keyed intray3 finds InTray3 without regard to case and replaces that
  // tray's id and device text in the shared table; InTray9 finds no tray and changes nothing.
  const DeviceModel &model = Load(
      "section ALL_InTray records TrayRecord\n"
      "  record\n    Key = intray3\n    Value = 300\n    DeviceText = UPPER\n  end\n"
      "  record\n    Key = InTray9\n    Value = 999\n  end\n"
      "end\n"
      "section FCoverTray items\n  FCover_Tray3 = \"Tray 3\"\nend\n");
  int16_t trayId = 0;
  ASSERT_EQ(Dev_ParseTrayKeyword("FCoverTray", "FCover_Tray3", &trayId), 1);
  EXPECT_EQ(trayId, 300);
  // The tray lists are read after ALL_InTray, so they see the new id.
  ASSERT_NE(model.FCoverTrayList, nullptr);
  EXPECT_EQ(model.FCoverTrayList[0].nValue, 300);
  // InputTrayTable is searched by exact key and InTray3 must be in it, as the loop has no end
  // check of its own.
  const InputTrayEntry *pTray = InputTrayTable;
  while (strcmp(pTray->szKey, "InTray3") != 0) ++pTray;
  EXPECT_STREQ(pTray->szDeviceText, "UPPER");
  // A record without a tray of its key changes nothing.
  ASSERT_EQ(Dev_ParseTrayKeyword("FCoverTray", "FCover_Tray4", &trayId), 1);
  // FCover_Tray4 keeps its built-in id, showing that only the named tray was renumbered.
  EXPECT_EQ(trayId, 260);

  // A model built again from a file without the section starts from the
  // built-in trays.
  Load("section FCoverTray items\n  FCover_Tray3 = \"Tray 3\"\nend\n");
  // The new load from a file without ALL_InTray restored the built-in trays: FCover_Tray3 maps to
  // 259 again and the device text UPPER is gone; pTray still points into the same table, so it
  // sees the reset.
  ASSERT_EQ(Dev_ParseTrayKeyword("FCoverTray", "FCover_Tray3", &trayId), 1);
  EXPECT_EQ(trayId, 259);
  // model_ is read here because the reference from the first Load names a model that this Load
  // freed.
  EXPECT_EQ(model_->FCoverTrayList[0].nValue, 259);
  EXPECT_STREQ(pTray->szDeviceText, "");
}

// Three input trays with ids 257, 258 and 4, for the tests that need the InTray list.
constexpr char kInTrays[] =
    "section InTray records TrayRecord\n"
    "  record\n    Key = InTray1\n    Text = \"Tray 1\"\n    Value = 257\n    EntryFlag = 1\n  end\n"
    "  record\n    Key = InTray2\n    Text = \"Tray 2\"\n    Value = 258\n    EntryFlag = 1\n  end\n"
    "  record\n    Key = InTrayManual\n    Text = \"Bypass\"\n    Value = 4\n    EntryFlag = 1\n  end\n"
    "end\n";

TEST_F(DeviceListsTest, MediaTypeListTrayRenamesTraysByKeySuffix) {
  // An item whose key is longer than a tray key and ends with it, compared without case, becomes a
  // row with that tray's id and its own text; a key equal to a tray key keeps the tray id but gets
  // empty text; an unrelated key yields no row, so Unrelated is absent and row 3 closes the list.
  const DeviceModel &model = Load(std::string(kInTrays) +
                                  "section MediaTypeList_Tray items\n"
                                  "  MediaTypeList_InTray1 = \"Tray 1 media\"\n"
                                  "  InTray2 = \"Exact key\"\n"              // same length: renames nothing
                                  "  MTL_intraymanual = \"Bypass media\"\n"  // ignoring case
                                  "  Unrelated = \"Nothing\"\n"
                                  "end\n");
  const TrayMediaRow *pRows = model.MediaTypeListTray;
  ASSERT_NE(pRows, nullptr);
  EXPECT_STREQ(pRows[0].szKey, "MediaTypeList_InTray1");
  EXPECT_EQ(Text(pRows[0].szText), u"Tray 1 media");
  EXPECT_EQ(pRows[0].nValue, 257);
  EXPECT_EQ(pRows[0].nIcon, OPTION_ROW_ICON);
  EXPECT_STREQ(pRows[1].szKey, "InTray2");
  EXPECT_EQ(Text(pRows[1].szText), u"");  // the tray's own text is not copied
  EXPECT_EQ(pRows[1].nValue, 258);
  EXPECT_STREQ(pRows[2].szKey, "MTL_intraymanual");
  EXPECT_EQ(Text(pRows[2].szText), u"Bypass media");
  EXPECT_STREQ(pRows[3].szKey, "");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pRows[i].dwSize, static_cast<uint32_t>(TRAY_MEDIA_ROW_SIZE)) << i;
}

TEST_F(DeviceListsTest, MediaTypeListTrayNeedsTheInputTrays) {
  // Both sections are needed: the tray-media section alone gives no list, and neither do the input
  // trays alone.
  const DeviceModel &model = Load("section MediaTypeList_Tray items\n  MediaTypeList_InTray1 = \"Tray 1\"\nend\n");
  EXPECT_EQ(model.MediaTypeListTray, nullptr);
  // Input trays without the section: no list either.
  EXPECT_EQ(Load(kInTrays).MediaTypeListTray, nullptr);
}

TEST_F(DeviceListsTest, LevelsAndBindingEdges) {
  // Smoothing and thinning values follow from the keys as shown, Smooth_12 giving 2, Level3 3 and
  // Thin9x 9, while a key without digits gives 0; binding keys are matched without case, and
  // CenterBinding matches none of them and gets 0.
  const DeviceModel &model = Load(
      "section Smoothing_op items\n  Smooth_12 = \"A\"\n  Level3 = \"B\"\n  None = \"C\"\nend\n"
      "section Thinning_op items\n  Thin9x = \"A\"\nend\n"
      "section BindingEdge_MFP items\n  leftbinding = \"Left\"\n  TopBinding = \"Top\"\n"
      "  AutoBinding = \"Auto\"\n  RightBinding = \"Right\"\n  CenterBinding = \"Other\"\nend\n");
  ASSERT_NE(model.SmoothingOpList, nullptr);
  EXPECT_EQ(model.SmoothingOpList[0].nValue, 2);
  EXPECT_EQ(model.SmoothingOpList[1].nValue, 3);
  EXPECT_EQ(model.SmoothingOpList[2].nValue, 0);
  ASSERT_NE(model.ThinningOpList, nullptr);
  EXPECT_EQ(model.ThinningOpList[0].nValue, 9);
  ASSERT_NE(model.BindingEdgeMfpList, nullptr);
  const int32_t bindings[] = {15, 17, 14, 16, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(model.BindingEdgeMfpList[i].nValue, bindings[i]) << i;
  EXPECT_EQ(Text(model.BindingEdgeMfpList[0].szText), u"Left");
}

TEST_F(DeviceListsTest, ResolutionsTakeTheirIndexAndLowHalves) {
  // nValue is each record's index in the section, not a field of it; ResoHV keeps only the low 16
  // bits, so 0x10258 gives 0x258 = 600; ResoBit is read from the key past its first five
  // characters, so Reso_2bit gives 2 and 600dpi_4 gives 4.
  const DeviceModel &model = Load(
      "section Resolution records ResolutionRecord\n"
      "  record\n    Key = Reso_2bit\n    Text = \"600 dpi\"\n    ResoH = 600\n    ResoV = 600\n"
      "    ResoHV = 0x10258\n  end\n"
      "  record\n    Key = Reso\n    ResoH = 1200\n  end\n"
      "  record\n    Key = 600dpi_4\n  end\n"
      "end\n");
  const ResolutionRow *pRows = model.ResolutionList;
  ASSERT_NE(pRows, nullptr);
  EXPECT_EQ(pRows[0].nValue, 0);
  EXPECT_EQ(pRows[0].ResoH, 600);
  EXPECT_EQ(pRows[0].ResoV, 600);
  EXPECT_EQ(pRows[0].ResoHV, 600);  // the low 16 bits
  EXPECT_EQ(pRows[0].ResoBit, 2);
  EXPECT_EQ(pRows[0].nMark, 0);
  EXPECT_EQ(Text(pRows[0].szText), u"600 dpi");
  EXPECT_EQ(pRows[1].nValue, 1);
  EXPECT_EQ(pRows[1].ResoH, 1200);
  // Reso has just four characters, so there is nothing past the first five to read.
  EXPECT_EQ(pRows[1].ResoBit, 0);  // a key of five characters or fewer
  EXPECT_EQ(pRows[2].nValue, 2);
  EXPECT_EQ(pRows[2].ResoBit, 4);  // the number after the first five characters
  EXPECT_EQ(pRows[3].dwSize, static_cast<uint32_t>(RESOLUTION_ROW_SIZE));
}

TEST_F(DeviceListsTest, TabPapersCollationAndOutputPapers) {
  // Tab rows take PaperId as value together with width, height and tab offset; a 63-character
  // TextB comes back whole; output paper rows copy each text into its matching Copy field as well.
  const DeviceModel &model = Load(
      "section TabPaperPaperSize records TabPaperSizeRecord\n"
      "  record\n    Key = TabA4\n    Text = \"A4 tab\"\n    PaperId = 9\n    Width = 2230\n    Height = 2970\n"
      "    TabOffset = 130\n  end\nend\n"
      "section Collate records CollateRecord\n"
      "  record\n    Key = CollateOn\n    Value = 1\n    SecondValue = 5\n    TextA = ON\n    TextB = " +
      std::string(63, 'b') +
      "\n  end\nend\n"
      "section OutPaperSize records OutPaperSizeRecord\n"
      "  record\n    Key = OutSameAsDoc\n    Text = \"Same\"\n    PaperId = 357\n    SecondText = \"Second\"\n"
      "    Values = 3 4\n  end\nend\n");
  ASSERT_NE(model.TabPaperPaperSizeList, nullptr);
  const TabPaperSizeRow &tab = model.TabPaperPaperSizeList[0];
  EXPECT_EQ(tab.nValue, 9);
  EXPECT_EQ(tab.nWidth, 2230);
  EXPECT_EQ(tab.nHeight, 2970);
  EXPECT_EQ(tab.nTabOffset, 130);
  EXPECT_EQ(Text(tab.szText), u"A4 tab");

  ASSERT_NE(model.CollateList, nullptr);
  const CollateRow &collate = model.CollateList[0];
  EXPECT_STREQ(collate.szKey, "CollateOn");
  EXPECT_EQ(collate.nValue, 1);
  EXPECT_EQ(collate.nSecondValue, 5);
  EXPECT_STREQ(collate.szTextA, "ON");
  EXPECT_EQ(std::string(collate.szTextB), std::string(63, 'b'));
  EXPECT_EQ(collate.nIcon, OPTION_ROW_ICON);

  ASSERT_NE(model.OutPaperSizeList, nullptr);
  const OutPaperSizeRow &out = model.OutPaperSizeList[0];
  EXPECT_EQ(out.nValue, 357);
  EXPECT_EQ(Text(out.szText), u"Same");
  EXPECT_EQ(Text(out.szTextCopy), u"Same");
  EXPECT_EQ(Text(out.szSecondText), u"Second");
  EXPECT_EQ(Text(out.szSecondTextCopy), u"Second");
  EXPECT_EQ(out.Values[0], 3);
  EXPECT_EQ(out.Values[1], 4);
  EXPECT_EQ(model.OutPaperSizeList[1].dwSize, static_cast<uint32_t>(OUT_PAPER_SIZE_ROW_SIZE));
}

TEST_F(DeviceListsTest, PaperRowsCopyWhatTheirFlagsSayIsPresent) {
  // Each optional group of a paper record is copied only when its Present flag is 1; A4 gives Pair
  // and Areas values but no flag for them, so those fields of its row stay zero, and bCounterpart
  // is 0 without counterpart fields.
  const DeviceModel &model = Load(
      "section PaperSize records PaperSizeRecord\n"
      "  record\n    Key = A4\n    Text = \"A4 (210 x 297 mm)\"\n    PaperId = 9\n    Width = 2100\n"
      "    Length = 2970\n    TriplesPresent = 1\n    Triples = 600 4960 7016\n    PairPresent = 0\n    Pair = 5 6\n"
      "    Margins = 42 42 42 42\n    MarginsPresent = 1\n    Areas = 600 100 100 100 100\n"
      "    Extents = 1 2 3 4\n    ExtentsPresent = 1\n    SecondText = \"A4\"\n    DeviceText = A4\n"
      "    Values = 1 0\n  end\n"
      "  record\n    Key = userpaper\n    PaperId = 256\n    Width = 900\n    Length = 1390\n    MaxWidth = 3200\n"
      "    MaxLength = 12000\n    Margins = 50 51 52 53\n    MarginsPresent = 1\n    Areas = 600 7 8 9 10\n"
      "    AreasPresent = 1\n    Extents = 9 9 9 9\n  end\n"
      "end\n");
  const PaperSizeRow *pRows = model.PaperSizeList;
  ASSERT_NE(pRows, nullptr);
  const PaperSizeRow &a4 = pRows[0];
  EXPECT_STREQ(a4.szKey, "A4");
  EXPECT_EQ(a4.nValue, 9);
  EXPECT_EQ(Text(a4.szText), u"A4 (210 x 297 mm)");
  EXPECT_EQ(Text(a4.szTextCopy), u"A4 (210 x 297 mm)");
  EXPECT_EQ(Text(a4.szSecondText), u"A4");
  EXPECT_EQ(Text(a4.szSecondTextCopy), u"A4");
  EXPECT_STREQ(a4.szDeviceText, "A4");
  EXPECT_EQ(a4.nWidth, 2100);
  EXPECT_EQ(a4.nLength, 2970);
  EXPECT_EQ(a4.bTriples, 1);
  EXPECT_EQ(a4.Triples[0][1], 4960);
  EXPECT_EQ(a4.bPair, 0);
  EXPECT_EQ(a4.Pair[0], 0);  // not present: not copied
  EXPECT_EQ(a4.bMargins, 1);
  EXPECT_EQ(a4.Margins[3], 42);
  EXPECT_EQ(a4.bAreas, 0);
  EXPECT_EQ(a4.Areas[0][0], 0);
  EXPECT_EQ(a4.bExtents, 1);
  EXPECT_EQ(a4.Extents[3], 4);
  EXPECT_EQ(a4.Values[0], 1);
  EXPECT_EQ(a4.bCounterpart, 0);

  // The user-defined paper row also gives the model its limits, and its
  // margins, areas and extents where present.
  EXPECT_EQ(model.UserPaperRowLimits[0], 900);
  EXPECT_EQ(model.UserPaperRowLimits[1], 3200);
  EXPECT_EQ(model.UserPaperRowLimits[2], 1390);
  EXPECT_EQ(model.UserPaperRowLimits[3], 12000);
  EXPECT_EQ(model.UserPaperRowMargins[0], 50);
  EXPECT_EQ(model.UserPaperRowMargins[3], 53);
  EXPECT_EQ(model.UserPaperRowAreas[0][4], 10);
  EXPECT_EQ(model.UserPaperRowExtents[0], 0);
  // Two records, so row 2 is the closing row and carries the paper row size.
  EXPECT_EQ(pRows[2].dwSize, static_cast<uint32_t>(PAPER_SIZE_ROW_SIZE));
}

// Papers whose counterpart names are the papers of half their size.
constexpr char kCounterpartPapers[] =
    "section PaperSize records PaperSizeRecord\n"
    "  record\n    Key = A3\n    PaperId = 8\n    CounterpartName = a4\n    CounterpartValues = 9 2100 2970\n"
    "    CounterpartText = A4\n  end\n"
    "  record\n    Key = A4\n    PaperId = 9\n    CounterpartName = A5\n    CounterpartValues = 11 1480 0\n"
    "    CounterpartText = A5\n  end\n"  // a value 0: not a valid counterpart
    "  record\n    Key = A5\n    PaperId = 11\n  end\n"
    "  record\n    Key = Letter\n    PaperId = 1\n  end\n"
    "  record\n    Key = Ledger\n    PaperId = 4\n    CounterpartName = Letter\n    CounterpartValues = 1 2159 2794\n"
    "  end\n"  // no text: not valid
    "end\n";

TEST_F(DeviceListsTest, CounterpartPapers) {
  // A3's counterpart is valid, while A4's (a value of 0) and Ledger's (no text) are not, so only
  // the first row gets bCounterpart 1.
  const DeviceModel &model = Load(kCounterpartPapers);
  ASSERT_NE(model.PaperSizeList, nullptr);
  EXPECT_EQ(model.PaperSizeList[0].bCounterpart, 1);
  EXPECT_EQ(model.PaperSizeList[1].bCounterpart, 0);
  EXPECT_EQ(model.PaperSizeList[4].bCounterpart, 0);

  const struct {
    int32_t paper;
    int32_t counterpart;
  } cases[] = {{9, 8}, {11, 0}, {1, 0}, {8, 0}, {77, 0}, {512, 512}, {522, 522}, {256, 256}, {0x1003, 0x1003}};
  for (const auto &c : cases) EXPECT_EQ(Dev_FindCounterpartPaper(&model, c.paper), c.counterpart) << c.paper;
  // Custom papers come back without a list to look at.
  EXPECT_EQ(Dev_FindCounterpartPaper(nullptr, 512), 512);
  // Without a model any id other than those returned unchanged gives 0.
  EXPECT_EQ(Dev_FindCounterpartPaper(nullptr, 9), 0);

  // The result points into the model's list, here at row 2 for id 11, and is null for an id
  // without a row.
  EXPECT_EQ(Dev_FindPaperSize(&model, 11), &model.PaperSizeList[2]);
  EXPECT_EQ(Dev_FindPaperSize(&model, 77), nullptr);
}

TEST_F(DeviceListsTest, EffectiveOutputPaper) {
  const DeviceModel &model = Load(kCounterpartPapers);
  // Output ids 356 and 357 keep the document's paper, while 358 gives the paper that names the
  // document's paper as counterpart, or the document's paper when none does; the output id is
  // compared in its low 16 bits, so 0x10000 + 358 acts as 358, and any other id, 0x10000 + 8
  // included, is returned as given.
  const struct {
    int32_t doc, out, expected;
  } cases[] = {
      {9, 356, 9},
      {9, 357, 9},
      {9, 358, 8},            // A4 doubled is A3
      {1, 358, 1},            // no counterpart: the document's paper
      {9, 0x10000 + 358, 8},  // compared as a 16-bit value
      {9, 8, 8},
      {9, 0x10000 + 8, 0x10000 + 8},  // any other id unchanged
  };
  for (const auto &c : cases)
    EXPECT_EQ(Dev_GetEffectiveOutPaperSize(&model, c.doc, c.out), c.expected) << c.doc << " " << c.out;
}

TEST_F(DeviceListsTest, DamagedCountsAndRecordOffsetsStayInsideTheFile) {
  // Builds a valid image and then damages it: each named section's item count, 52 bytes into its
  // header, becomes 0x7FFFFFFF, and the second entry of MediaWeight's record table, found through
  // the value 8 bytes past that count, is set 100 bytes beyond the end of the file.
  XdtImage image{BuildXdtFixture(
      "section MediaWeight records OptionRecord\n"
      "  record\n    Key = Plain\n    Value = 1\n  end\n  record\n    Key = Heavy\n    Value = 2\n  end\nend\n"
      "section NME_Density items\n  NME_Density_Light = \"Light\"\nend\n"
      "section MediaTypeList_Tray items\n  X_InTray1 = \"T\"\nend\n" +
      std::string(kInTrays))};
  ASSERT_FALSE(image.bytes.empty());
  // A huge item count in every section, and the second record past the end.
  for (const char *pszSection : {"MediaWeight", "NME_Density", "MediaTypeList_Tray"})
    image.Put(image.Section(pszSection) + 52, 0x7FFFFFFF);
  size_t table = image.Get(image.Section("MediaWeight") + 52 + 8);
  image.Put(table + 4, static_cast<uint32_t>(image.bytes.size() + 100));
  ASSERT_TRUE(WriteXdtBytes(Path(), image.bytes));

  // Despite the huge counts, each list still begins with its first real entry, so the readers stay
  // within the data the file holds.
  const DeviceModel &model = LoadFile();
  ASSERT_NE(model.MediaWeightList, nullptr);
  EXPECT_STREQ(model.MediaWeightList[0].szKey, "Plain");
  // The unreadable record gives a row with only its size and icon.
  const OptionTextRow &lost = model.MediaWeightList[1];
  EXPECT_STREQ(lost.szKey, "");
  EXPECT_EQ(lost.nValue, 0);
  EXPECT_EQ(lost.dwSize, static_cast<uint32_t>(OPTION_TEXT_ROW_SIZE));
  EXPECT_EQ(lost.nIcon, OPTION_ROW_ICON);
  ASSERT_NE(model.NmeDensityList, nullptr);
  EXPECT_STREQ(model.NmeDensityList[0].szKey, "NME_Density_Light");
  ASSERT_NE(model.MediaTypeListTray, nullptr);
  EXPECT_STREQ(model.MediaTypeListTray[0].szKey, "X_InTray1");
}

// Every list of the product's description ends properly and every row
// carries the size of its type.
TEST_F(DeviceListsTest, ShippedDescriptionListsAreWellFormed) {
  // The model goes straight into model_ so TearDown frees it, since this test does not use Load.
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  model_ = Dev_LoadDeviceModel(pFile);
  Xdt_Close(pFile);
  ASSERT_NE(model_, nullptr);
  ASSERT_NE(model_->PaperSizeList, nullptr);
  const struct {
    const void *list;
    size_t rowSize;
  } lists[] = {
      {model_->PaperSizeList, sizeof(PaperSizeRow)},       {model_->OutPaperSizeList, sizeof(OutPaperSizeRow)},
      {model_->MediaTypeList, sizeof(OptionTextRow)},      {model_->InTrayList, sizeof(InTrayRow)},
      {model_->OutputTrayList, sizeof(OptionWideTextRow)}, {model_->ResolutionList, sizeof(ResolutionRow)},
      {model_->StapleList, sizeof(FinishPositionRow)},     {model_->HolePunchList, sizeof(FinishPositionRow)},
      {model_->MediaTypeListTray, sizeof(TrayMediaRow)},   {model_->FCoverTrayList, sizeof(OptionValueRow)},
      {model_->CollateList, sizeof(CollateRow)},           {model_->TabPaperPaperSizeList, sizeof(TabPaperSizeRow)},
  };
  for (const auto &l : lists) {
    // Lists absent from the shipped description are skipped.
    if (!l.list) continue;
    const BYTE *pRow = static_cast<const BYTE *>(l.list);
    // Walks each list by key up to the closing row and checks that every row carries the sizeof of
    // its row type, so the row structs and the sizes the readers write must change together; the
    // closing row is not checked.
    for (; Common(pRow).szKey[0]; pRow += l.rowSize) EXPECT_EQ(Common(pRow).dwSize, l.rowSize) << Common(pRow).szKey;
  }
}

}  // namespace
