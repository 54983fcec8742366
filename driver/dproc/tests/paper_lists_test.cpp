// The sheet's paper-size lists over a small model, the printer's custom
// papers and the spooler's forms, and their place in the feature table.
#include <gtest/gtest.h>
#include <standin/strings.h>
#include <win/winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "constraints/feature_table.h"
#include "dialog_builder.h"
#include "paper_list_fixture.h"
#include "settings_printer.h"
#include "sheet/paper_lists.h"
#include "testing/ui_sheet.h"

namespace {

// Converts a row's UTF-16 text to UTF-8 so it can be compared with the narrow string literals in
// the tests.
std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

// A copy of one list row's fields, so rows can still be compared after the list itself is freed
// with LocalFree.
struct Listed {
  std::string key, text;
  int32_t id, width, length, margins[4], unit, inRange;
};

// Walks the list up to the ending row, whose key starts with a NUL. For each row it checks the
// size field and that the option value equals the paper id. A null list gives no rows. The count
// the builder returned must match the rows found, so a count that drops or adds the ending row
// fails here.
std::vector<Listed> Rows(const PaperSizeOptionRow *pList, int nRows) {
  std::vector<Listed> rows;
  for (int i = 0; pList && pList[i].Row.szKey[0]; ++i) {
    const PaperSizeOptionRow &r = pList[i];
    EXPECT_EQ(r.Row.dwSize, PAPER_SIZE_OPTION_ROW_SIZE);
    EXPECT_EQ(r.Row.nValue, r.nPaperId);
    rows.push_back({r.Row.szKey, U8(r.Row.szText), r.nPaperId, r.nWidth, r.nLength,
                    {r.Margins[0], r.Margins[1], r.Margins[2], r.Margins[3]}, r.nUnit, r.bInCustomRange});
  }
  EXPECT_EQ(int(rows.size()), nRows) << "rows before the ending row";
  return rows;
}

// The server form row of a name.
const Listed *Find(const std::vector<Listed> &rows, const std::string &text) {
  // Only rows keyed OutServerPaper count, so a model paper that shares a form's name, such as
  // Letter Small, is never taken for a server form.
  for (const Listed &r : rows)
    if (r.text == text && r.key == "OutServerPaper") return &r;
  return nullptr;
}

class PaperListsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // Only the first two of the three output rows are filled; the zeroed third row is the list's
    // ending row.
    strcpy(out_[0].szKey, "SameAsPaper");
    out_[0].nValue = 356;
    SetText(out_[0].szText, 48, u"Same as Paper Size");
    strcpy(out_[1].szKey, "A4");
    out_[1].nValue = 9;
    SetText(out_[1].szText, 48, u"A4");
    // The model's output list points into this fixture, so the install test can check that the
    // output feature gets this same array back.
    model_.model().OutPaperSizeList = out_;
    InstallSettingsDriver(kSettingsDriver);
    AddSettingsPrinter(u"Office", kSettingsDriver);
    hPrinter_ = OpenSettingsPrinter(u"Office");
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    // sizeof of the literal includes its terminating NUL, so the copied name is terminated.
    memcpy(sheet_->state().szPrinterName, u"Office", sizeof(u"Office"));
  }
  void TearDown() override {
    if (hPrinter_) ClosePrinter(hPrinter_);
    StandinTest::TearDown();
  }
  // Registers a level-1 spooler form on the printer, with the whole sheet as its imageable area.
  // Sizes are in thousandths of a millimetre, so 200000 by 150000 is 200 by 150 mm. A failed
  // ASSERT here leaves only this helper, not the test.
  void AddForm(const char16_t *name, LONG cx, LONG cy) {
    FORM_INFO_1W form = {};
    form.pName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name));
    form.Size = {cx, cy};
    form.ImageableArea = {0, 0, cx, cy};
    ASSERT_TRUE(AddFormW(hPrinter_, 1, reinterpret_cast<LPBYTE>(&form)));
  }

  ListModel model_;
  OutPaperSizeRow out_[3] = {};
  HANDLE hPrinter_ = nullptr;
  std::unique_ptr<UiSheet> sheet_;
};

TEST_F(PaperListsTest, CustomEntryOfA4WithFourMillimetreMargins) {
  CustomPaperData custom = {};
  custom.nCount = 1;
  custom.Entries[0] = Custom(u"Report", 210000, 297000, 515);
  // The image area sits 4 mm inside each edge of the 210 by 297 mm sheet: 4000 to 206000 across
  // and 4000 to 293000 down.
  custom.Entries[0].nImageLeft = custom.Entries[0].nImageTop = 4000;
  custom.Entries[0].nImageRight = 206000;
  custom.Entries[0].nImageBottom = 293000;
  custom.Entries[0].nUnit = 1;

  PaperSizeOptionRow *pList = nullptr, *pOut = nullptr;
  const int n = Page_BuildPaperSizeList(u"Office", &custom, FALSE, &pList);
  const std::vector<Listed> rows = Rows(pList, n);
  // The three model papers plus the one custom entry.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(rows[0].key, "A4");
  EXPECT_EQ(rows[0].id, 9);
  EXPECT_EQ(rows[0].width, 2100);
  EXPECT_EQ(rows[0].margins[2], 42) << "model rows keep their margins";
  const Listed &report = rows[3];
  EXPECT_EQ(report.key, "CustomPaper");
  EXPECT_EQ(report.text, "Report");
  EXPECT_EQ(report.id, 515);
  // List sizes are in tenths of a millimetre: 210000 thousandths become 2100, and each 4000 margin
  // becomes 40.
  EXPECT_EQ(report.width, 2100);
  EXPECT_EQ(report.length, 2970);
  for (int m : report.margins) EXPECT_EQ(m, 40);
  EXPECT_EQ(report.unit, 1);
  EXPECT_EQ(pList[3].Row.nIcon, 32515);

  // Built from the document list: the model's two output rows, then the custom paper again under
  // the output key, keeping its size and margins.
  const int nOut = Page_BuildOutPaperSizeList(&custom, pList, &pOut);
  const std::vector<Listed> outRows = Rows(pOut, nOut);
  ASSERT_EQ(nOut, 3);
  EXPECT_EQ(outRows[0].key, "SameAsPaper");
  EXPECT_EQ(outRows[0].id, 356);
  EXPECT_EQ(outRows[2].key, "OutCustomPaper");
  EXPECT_EQ(outRows[2].width, 2100);
  EXPECT_EQ(outRows[2].margins[3], 40);
  // Both builders allocate their lists for the caller to free with LocalFree.
  LocalFree(pList);
  LocalFree(pOut);
}

TEST_F(PaperListsTest, ServerFormsThatFitAreOfferedAndOnlyThoseInRangeAsOutputSizes) {
  // A4 (2100 wide) lies outside a width range ending at 2000: its form is a
  // standard size only.
  model_.model().UserPaperWidthMax = 2000;
  // A 200 by 150 mm form, wider than it is long.
  AddForm(u"Wide", 200000, 150000);
  struct Case {
    BOOL lengthAtLeastWidth;
    const char *form;
    bool inPaperList, inOutList;
  } cases[] = {
      {FALSE, "Letter Small", false, false},  // a model paper's name
      {FALSE, "Ledger", false, false},        // outside the ranges, no standard size
      {FALSE, "A4", true, false},             // standard size outside the ranges
      {FALSE, "Wide", true, true},            // landscape shape, within the ranges
      {TRUE, "Wide", false, false},           // not on a model whose length must not be smaller
      {TRUE, "A4", true, false},
  };
  for (const Case &c : cases) {
    // Each case rebuilds both lists, so the model switch applies to that case alone.
    model_.model().Paper_L_LargerThan_W = c.lengthAtLeastWidth;
    PaperSizeOptionRow *pList = nullptr, *pOut = nullptr;
    // TRUE lets spooler forms into the list; no custom papers are passed.
    const int n = Page_BuildPaperSizeList(u"Office", nullptr, TRUE, &pList);
    const int nOut = Page_BuildOutPaperSizeList(nullptr, pList, &pOut);
    const std::vector<Listed> rows = Rows(pList, n), outRows = Rows(pOut, nOut);
    const Listed *pRow = Find(rows, c.form);
    EXPECT_EQ(pRow != nullptr, c.inPaperList) << c.form << " " << c.lengthAtLeastWidth;
    if (pRow) {
      EXPECT_GT(pRow->id, 0x1000);
      EXPECT_EQ(pRow->margins[0], 50) << "the margins of the model's user paper";
    }
    const Listed *pOutRow = Find(outRows, c.form);
    EXPECT_EQ(pOutRow != nullptr, c.inOutList) << c.form << " " << c.lengthAtLeastWidth;
    // A form offered in both lists keeps the same id in each.
    if (pOutRow && pRow) {
      EXPECT_EQ(pOutRow->id, pRow->id);
    }
    LocalFree(pList);
    LocalFree(pOut);
  }
  // Without the switch, or for a printer that does not open, no forms.
  PaperSizeOptionRow *pList = nullptr;
  // 3 is the model papers alone.
  EXPECT_EQ(Page_BuildPaperSizeList(u"Office", nullptr, FALSE, &pList), 3);
  LocalFree(pList);
  EXPECT_EQ(Page_BuildPaperSizeList(u"No Such Printer", nullptr, TRUE, &pList), 3);
  LocalFree(pList);
}

TEST_F(PaperListsTest, InstalledOncePerSheetFromDamagedDataAndFreedBackToTheModel) {
  // Three local feature rows stand in for the global table. The remembered indices send the paper
  // size to row 1 and the output size to row 2. The globals are put back at the end.
  FeatureRow rows[3] = {};
  FeatureRow *savedRows = g_pFeatureRows;
  const int32_t savedCount = g_nFeatureRows;
  const FeatureRememberedRows savedRemembered = g_FeatureRemembered;
  g_pFeatureRows = rows;
  g_nFeatureRows = 3;
  g_FeatureRemembered.nPaperSize = 1;
  g_FeatureRemembered.nOutPaperSize = 2;

  // Each stored value is a 2-byte count followed by entries at a 68-byte stride, in a 682-byte
  // buffer that holds ten. A 100-byte value (2 + 68 + 30) holds one whole entry. A count of 99 is
  // met by only the ten entries present. custom is how many entries get installed.
  struct Case {
    const char *what;
    int16_t count;
    DWORD cbStored;
    int custom;
  } cases[] = {
      {"short value with one whole entry", 2, 2 + 68 + 30, 1},
      {"count 99", 99, 682, 10},
  };
  for (const Case &c : cases) {
    std::vector<BYTE> stored(682, 0);
    memcpy(stored.data(), &c.count, sizeof(c.count));
    for (int i = 0; i < 10; ++i) {
      CustomPaperEntry e = Custom(u"Card", 100000, 150000, static_cast<int16_t>(512 + i));
      memcpy(stored.data() + 2 + i * 68, &e, sizeof(e));
    }
    SetPrinterBinary(hPrinter_, CUSTOM_PAPER_VALUE_NAME, stored.data(), c.cbStored);
    // A fresh sheet for each case, so the first install call of every case finds nothing installed
    // yet.
    UiSheet sheet(hPrinter_);
    memcpy(sheet.state().szPrinterName, u"Office", sizeof(u"Office"));
    const LPARAM context = reinterpret_cast<LPARAM>(sheet.page());
    // The page pointer is the context, passed as the lParam of WM_INITDIALOG.
    ASSERT_TRUE(Page_InstallPaperSizeLists(nullptr, WM_INITDIALOG, 0, context)) << c.what;
    PageWorkArea &area = sheet.workArea();
    // Model rows plus the installed custom papers: 3 document and 2 output model rows.
    EXPECT_EQ(area.nDocPaperCount, 3 + c.custom) << c.what;
    EXPECT_EQ(area.nOutPaperCount, 2 + c.custom) << c.what;
    Rows(area.pDocPaperList, 3 + c.custom);
    // Both feature rows now point at the first row of the installed lists.
    EXPECT_EQ(rows[1].pOptions, &area.pDocPaperList->Row) << c.what;
    EXPECT_EQ(rows[2].pOptions, &area.pOutPaperList->Row) << c.what;
    // The second page of the sheet installs nothing.
    PaperSizeOptionRow *pFirst = area.pDocPaperList;
    // A second install returns FALSE and keeps the lists already in place.
    EXPECT_FALSE(Page_InstallPaperSizeLists(nullptr, WM_INITDIALOG, 0, context)) << c.what;
    PaperSizeOptionRow *pAgain = area.pDocPaperList;  // the member need not be aligned
    EXPECT_EQ(pAgain, pFirst);

    // WM_DESTROY of the page frees them and gives the features the model's lists.
    const std::vector<BYTE> bytes = BuildTemplate(DialogSpec{}, false);
    HWND hPage = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
    ASSERT_NE(hPage, nullptr);
    SetWindowLongPtrW(hPage, DWLP_USER, context);
    Page_FreePaperSizeLists(hPage, 0);
    DestroyWindow(hPage);
    PaperSizeOptionRow *pFreed = area.pDocPaperList;
    EXPECT_EQ(pFreed, nullptr);
    EXPECT_EQ(area.nDocPaperCount, 0);
    EXPECT_EQ(area.bPaperListsInstalled, 0);
    // The features get the model's own lists back, cast to the shared row type.
    EXPECT_EQ(rows[1].pOptions, reinterpret_cast<OptionValueRow *>(model_.model().PaperSizeList)) << c.what;
    EXPECT_EQ(rows[2].pOptions, reinterpret_cast<OptionValueRow *>(out_)) << c.what;
  }
  // No work area: nothing is installed.
  EXPECT_FALSE(Page_InstallPaperSizeLists(nullptr, WM_INITDIALOG, 0, 0));

  // Restores the real feature table for the tests that follow.
  g_pFeatureRows = savedRows;
  g_nFeatureRows = savedCount;
  g_FeatureRemembered = savedRemembered;
}

}  // namespace
