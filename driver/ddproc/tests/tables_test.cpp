// The keyword, option and display-string tables as the library loads them
// from its device description: built-in rows without a section, rows by
// keyword or position, loaders that stay inside their tables.
#include <gtest/gtest.h>

#include <standin/strings.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ddproc.h"
#include "dialogs/color_tables.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "text_fields.h"
#include "testing/xdt_fixture.h"

namespace {

// `szKey` may fill its array with no terminator; `strnlen` bounds the read to the array.
std::string Key(const OptionValueRow &row) { return std::string(row.szKey, strnlen(row.szKey, sizeof row.szKey)); }
// Reads at most `cch` UTF-16 units, stopping at the first zero, and returns them as UTF-8.
std::string Text(const WCHAR *p, size_t cch) {
  std::u16string s;
  for (size_t i = 0; i < cch && p[i]; ++i) s += p[i];
  return Standin_Utf16ToUtf8(s);
}
// The rows of a list as "key=value" up to its end row.
std::string Rows(const OptionValueRow *pList) {
  std::string out;
  // Stops at the first row with an empty key, the end row. For example, two rows give
  // "Text_DeviceRGB=0 Text_sRGB=1", and an end row first gives "".
  for (; pList->szKey[0]; ++pList) out += (out.empty() ? "" : " ") + Key(*pList) + "=" + std::to_string(pList->nValue);
  return out;
}

// Tables are reset before and after each test so rows loaded by one test never show in another.
class DdTablesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Dd_ResetTables();
  }
  void TearDown() override {
    if (pFile_) Xdt_Close(pFile_);
    Dd_ResetTables();
    StandinTest::TearDown();
  }
  // Closes any earlier file before writing the new source, and returns null if the fixture cannot
  // be written.
  XdtFile *Open(const std::string &source) {
    if (pFile_) Xdt_Close(pFile_);
    pFile_ = nullptr;
    if (!WriteXdtFixture(HomeDir() + "/t.xdt", source)) return nullptr;
    pFile_ = OpenXdtFile(HomeDir() + "/t.xdt");
    return pFile_;
  }
  XdtFile *pFile_ = nullptr;
};

TEST_F(DdTablesTest, OptionListsByKeywordAndPosition) {
  struct Case {
    const char *name;
    const char *source;
    const OptionValueRow *pList;
    const char *rows;
  } cases[] = {
      {"no sections: Text keeps its built-in rows", "", g_TextRgbProfList, "Text_DeviceRGB=0 Text_sRGB=1"},
      {"no Graph_RGBProf: Graphics list empty", "", g_GraphRgbProfList, ""},
      {"no Graph_RGBProf: full Graphics list empty", "", g_GraphRgbProfFullList, ""},
      {"three Text_RGBProf items: two in the sheet's list",
       "section Text_RGBProf items\n Text_DeviceRGB = \"D\"\n Text_sRGB = \"s\"\n Text_AdobeRGB1998 = \"A\"\nend\n",
       g_TextRgbProfList, "Text_DeviceRGB=0 Text_sRGB=1"},
      {"three Text_RGBProf items: all in the host's list",
       "section Text_RGBProf items\n Text_DeviceRGB = \"D\"\n Text_sRGB = \"s\"\n Text_AdobeRGB1998 = \"A\"\nend\n",
       g_TextRgbProfFullList, "Text_DeviceRGB=0 Text_sRGB=1 Text_AdobeRGB1998=128"},
      {"keys ignore case; unknown keys get 0",
       "section Text_RGBColorMatch items\n TEXT_VIVID = \"V\"\n text_proof = \"P\"\n Text_Other = \"O\"\nend\n",
       g_TextRgbColorMatchList, "TEXT_VIVID=0 text_proof=2 Text_Other=0"},
      {"a key of another group gets 0", "section Img_RGBGray items\n Text_BandG = \"x\"\n Img_BlackOnly = \"y\"\nend\n",
       g_ImgRgbGrayList, "Text_BandG=0 Img_BlackOnly=2"},
      {"graphics-only halftones", "section Graph_Halftone items\n Graph_HalftoneImage = \"i\"\n Graph_Smooth = \"s\"\nend\n",
       g_GraphHalftoneList, "Graph_HalftoneImage=4 Graph_Smooth=2"},
      {"graphics-only halftone in the Text group",
       "section Text_Halftone items\n Text_HalftoneText = \"t\"\n Text_Detail = \"d\"\nend\n", g_TextHalftoneList,
       "Text_HalftoneText=0 Text_Detail=1"},
      {"positions give the values", "section SimulationProf items\n Simu_DIC = \"d\"\n Simu_None = \"n\"\n Simu_SWOP = \"s\"\nend\n",
       g_SimulationProfList, "Simu_DIC=0 Simu_None=1 Simu_SWOP=2"},
      {"an empty section empties the list", "section Simu_CMYKGray items\nend\n", g_SimuCmykGrayList, ""},
      {"surplus items are dropped",
       "section Text_RGBGray items\n Text_4Color = \"a\"\n Text_BandG = \"b\"\n Text_BlackOnly = \"c\"\n"
       " Text_Extra1 = \"d\"\n Text_Extra2 = \"e\"\nend\n",
       g_TextRgbGrayList, "Text_4Color=0 Text_BandG=1 Text_BlackOnly=2"},
      {"keys are cut to 31 characters", "section DestinationProf items\n Dest_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 = \"x\"\nend\n",
       g_DestinationProfList, "Dest_ABCDEFGHIJKLMNOPQRSTUVWXYZ=0"},  // 31 characters
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Resets per case so rows from an earlier source cannot satisfy a later expectation.
    Dd_ResetTables();
    // Each file starts with a Dummy section. The empty-source cases therefore still open a file,
    // one that holds none of the tables' sections.
    XdtFile *pFile = Open(std::string("section Dummy items\n X = \"x\"\nend\n") + c.source);
    ASSERT_NE(pFile, nullptr);
    Dd_LoadOptionTables(pFile);
    EXPECT_EQ(Rows(c.pList), c.rows);
  }
}

TEST_F(DdTablesTest, RowsGetSizeIconAndTextsCutTo47) {
  const std::string longText(60, 'w');
  XdtFile *pFile = Open("section RGBProf items\n DeviceRGB = \"" + longText + "\"\n sRGB = \"\"\nend\n");
  ASSERT_NE(pFile, nullptr);
  Dd_LoadOptionTables(pFile);
  // Each loaded row carries the fixed size 144 and icon 32515 whatever the file says.
  EXPECT_EQ(g_RgbProfList[0].dwSize, 144u);
  EXPECT_EQ(g_RgbProfList[0].nIcon, 32515);
  // 60 characters are cut to 47 so the terminator fits in 48 units.
  EXPECT_EQ(Text(g_RgbProfList[0].szText, 48), std::string(47, 'w'));
  // Two items fill rows 0 and 1; row 2 keeps its empty key and still ends the list.
  EXPECT_EQ(g_RgbProfList[2].szKey[0], 0);  // the end row stays
}

TEST_F(DdTablesTest, DestinationTables) {
  struct Case {
    const char *name;
    const char *source;
    int group;
    int result;
    const char *rows;
    const char *text;
  } cases[] = {
      {"known key with its text", "section Img_Destination items\n img_destauto = \"Auto\"\nend\n", 2, 1,
       "Img_DestAuto=0", "Auto"},
      {"unknown key ends the list", "section Graph_Destination items\n Graph_Other = \"?\"\n Graph_DestAuto = \"A\"\nend\n",
       4, 1, "", ""},
      {"missing section", "", 1, 0, "Text_DestAuto=0", ""},
      {"another group", "section Text_Destination items\n Text_DestAuto = \"A\"\nend\n", 3, 0, "Text_DestAuto=0", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Dd_ResetTables();
    XdtFile *pFile = Open(std::string("section Dummy items\n X = \"x\"\nend\n") + c.source);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(Dd_LoadDestinationTable(pFile, c.group), c.result);
    const OptionValueRow *pList = c.group == 2 ? g_ImgDestinationList : c.group == 4 ? g_GraphDestinationList
                                                                                      : g_TextDestinationList;
    EXPECT_EQ(Rows(pList), c.rows);
    // Row 0's text is empty both when the list is empty and when the row kept its built-in state.
    EXPECT_EQ(Text(pList[0].szText, 48), c.text);
  }
}

TEST_F(DdTablesTest, DisplayStringsAndMediaHeadings) {
  XdtFile *pFile = Open(
      "section Dlg_ColorSetting items\n dlg_colorsetting = \"Color Setting\"\n Nobody = \"x\"\n"
      " Graph_Edge = \"" + std::string(50, 'e') + "\"\nend\n"
      "section Dlg_PaperSourceTraySetting items\n MediaTypeList_Size = \"Paper Size\"\n"
      " MediaTypeList_Hole = \"\"\n MediaType_Info = \"Info\"\nend\n");
  ASSERT_NE(pFile, nullptr);
  // A section the file lacks gives 0 and leaves the table as it was.
  EXPECT_EQ(Dd_LoadDispStrings(pFile, "Property_0", g_DdDispStr_Property_0), 0);
  // The key matches case-blind and Nobody matches no row. Control id 2530 comes from the built-in
  // row, not from the file.
  EXPECT_EQ(Dd_LoadDispStrings(pFile, "Dlg_ColorSetting", g_DdDispStr_Dlg_ColorSetting), 1);
  EXPECT_EQ(Text(g_DdDispStr_Dlg_ColorSetting[0].szText, 48), "Color Setting");
  EXPECT_EQ(g_DdDispStr_Dlg_ColorSetting[0].nControlIds[10], 2530);
  // Graph_Edge is the last row; its 50-character text is cut to 47.
  EXPECT_EQ(Text(g_DdDispStr_Dlg_ColorSetting[DD_COLOR_SETTING_ROWS - 1].szText, 48), std::string(47, 'e'));
  EXPECT_EQ(g_DdDispStr_Dlg_ColorSetting[1].szText[0], 0);
  EXPECT_EQ(Dd_LoadDispStrings(pFile, "Dlg_PaperSourceTraySetting", g_DdDispStr_Dlg_PaperSourceTraySetting), 1);
  // A row keyed in another case would not name a heading.
  strcpy(g_DdDispStr_Dlg_PaperSourceTraySetting[4].szKey, "mediatypelist_orient");
  Str_CopyWide(g_DdDispStr_Dlg_PaperSourceTraySetting[4].szText, 48, u"Direction");
  Dd_ApplyMediaHeadings();
  EXPECT_EQ(Text(g_DdMediaHeadings[1].szText, 48), "Paper Size");
  EXPECT_EQ(Text(g_DdMediaHeadings[2].szText, 48), "Orientation");
  // MediaTypeList_Hole has an empty text in the file, so heading 6 keeps its built-in text.
  EXPECT_EQ(Text(g_DdMediaHeadings[6].szText, 48), "Hole");  // an empty text keeps the built-in one
  // No row names heading 0, so it keeps "Tray".
  EXPECT_EQ(Text(g_DdMediaHeadings[0].szText, 48), "Tray");
}

// The shipped description fills the model, the tables and the media lists;
// a second start from nothing finds the same.
TEST_F(DdTablesTest, ModuleDataFromTheShippedFile) {
  // A copy of the library is loaded from the home directory, and the shipped description is copied
  // beside it before `Dd_LoadModuleData` runs.
  HMODULE hSelf = LoadLibraryCopy(TestBinDir() + "/TAVLIN_D.DLL", HomeDir() + "/TAVLIN_D.DLL");
  ASSERT_NE(hSelf, nullptr);
  std::filesystem::copy_file(TestBinDir() + "/TAVLIN_D.XDT", HomeDir() + "/TAVLIN_D.XDT");
  Dd_LoadModuleData(hSelf);
  ASSERT_NE(g_DdModule.pModel, nullptr);
  EXPECT_NE(g_DdModule.pMediaTypeLists, nullptr);
  // These values come from the shipped file, not from built-in rows.
  EXPECT_EQ(g_DdModule.pModel->Dlg_ColorSetting, 3);
  EXPECT_EQ(Text(g_DdDispStr_Property_0[0].szText, 48), "Printer View");
  EXPECT_EQ(Rows(g_RgbProfList), "DeviceRGB=0 sRGB=1");
  // Only checks that the full list contains the AdobeRGB row, not its position in the list.
  EXPECT_NE(Rows(g_TextRgbProfFullList).find("Text_AdobeRGB1998=128"), std::string::npos);
  // Detaching must release the model and the media lists and null both pointers, so a later load
  // starts from nothing.
  Dd_ProcessDetach();
  EXPECT_EQ(g_DdModule.pModel, nullptr);
  EXPECT_EQ(g_DdModule.pMediaTypeLists, nullptr);
  FreeLibrary(hSelf);
}

}  // namespace
