// The Custom Paper Setting dialog on the shipped template over a printer
// sheet: its numbers, the list it edits, and what OK and Cancel leave in the
// printer's data and the print server's forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <win/commctrl.h>
#include <win/winspool.h>

#include "dialogs/custom_paper_dialog.h"
#include "edit_rules.h"
#include "standin/control.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

// ---- the numbers

struct NumberCase {
  const char *what;
  int nDisplayUnit;
  const char16_t *typed;
  int nMin, nMax;     // tenths of a millimetre
  int32_t nStored;    // thousandths
};

TEST(CustomPaperNumbers, TypedTextsAreStoredByTheRulesOfTheirUnit) {
  const NumberCase cases[] = {
      {"8.27 inch is 210.1 mm", UNIT_HUNDREDTH_IN, u"8.27", 900, 3200, 210100},
      {"typing 90 at a minimum of 90.3 mm", UNIT_MM, u"90", 903, 2157, 90300},
      {"typing 216 at a maximum of 215.7 mm", UNIT_MM, u"216", 903, 2157, 215700},
      {"typing 100", UNIT_MM, u"100", 903, 2157, 100000},
      {"an empty field", UNIT_MM, u"", 903, 2157, 0},
      {"fine: 8.268 inch is 210.0 mm", UNIT_THOUSANDTH_IN, u"8.268", 900, 3200, 210000},
      {"fine: typing 90.3", UNIT_TENTH_MM, u"90.3", 903, 2157, 90300},
      {"fine: typing 215.7", UNIT_TENTH_MM, u"215.7", 903, 2157, 215700},
      {"fine: typing 100", UNIT_TENTH_MM, u"100", 903, 2157, 100000},
      {"fine: typing 90 keeps 90.0", UNIT_TENTH_MM, u"90", 903, 2157, 90000},
  };
  for (const NumberCase &c : cases)
    EXPECT_EQ(Page_CustomPaperStoredSize(c.typed, c.nMin, c.nMax, c.nDisplayUnit), c.nStored) << c.what;
}

TEST(CustomPaperNumbers, StoredSizesAreShownAndTakenBackWithinTheRange) {
  struct Case {
    const char *what;
    int32_t nSize;
    int nDisplayUnit;
    const char16_t *shown;
    int32_t nTakenBack;  // the shown text through the range clamp
  } cases[] = {
      {"210 mm in hundredths of an inch", 210000, UNIT_HUNDREDTH_IN, u"8.27", 210058},
      {"210 mm in thousandths of an inch", 210000, UNIT_THOUSANDTH_IN, u"8.268", 210007},
      {"210 mm in millimetres", 210000, UNIT_MM, u"210", 210000},
      {"210.1 mm in tenths", 210100, UNIT_TENTH_MM, u"210.1", 210100},
      {"below the minimum shows the minimum in inches", 50000, UNIT_HUNDREDTH_IN, u"3.55", 90170},
      {"above the maximum shows the maximum in inches", 400000, UNIT_THOUSANDTH_IN, u"12.598", 319989},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR text[32] = {};
    Page_FormatCustomPaperValue(Page_CustomPaperShownValue(c.nSize, 900, 3200, c.nDisplayUnit), c.nDisplayUnit, text,
                                32);
    EXPECT_EQ(std::u16string(text), c.shown);
    EXPECT_EQ(Page_CustomPaperClampedSize(text, 900, 3200, c.nDisplayUnit), c.nTakenBack);
  }
  // Typed values beyond the range are taken back to its ends.
  EXPECT_EQ(Page_CustomPaperClampedSize(u"80", 900, 3200, UNIT_MM), 90000);
  EXPECT_EQ(Page_CustomPaperClampedSize(u"400.0", 900, 3200, UNIT_TENTH_MM), 320000);
}

// ---- the dialog

CustomPaperEntry Entry(const char16_t *name, int32_t nWidth, int32_t nLength, int16_t nId, int16_t nUnit = 0) {
  CustomPaperEntry e = {};
  memcpy(e.szName, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
  e.nWidth = nWidth;
  e.nLength = nLength;
  e.nImageLeft = e.nImageTop = 4000;
  e.nImageRight = nWidth - 4000;
  e.nImageBottom = nLength - 4000;
  e.nPaperId = nId;
  e.nUnit = nUnit;
  return e;
}

std::u16string NameOf(const CustomPaperEntry &e) {
  WCHAR name[CUSTOM_PAPER_NAME_CCH + 1] = {};
  memcpy(name, e.szName, sizeof(e.szName));
  return name;
}

class CustomPaperDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    // The message texts, as process attach loads them.
    Ui_AllocMessageTables();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Ui_LoadMessageSection(pFile, kMessageSections[MSG_MESSAGE], g_MessageStrTable.hBlocks[MSG_MESSAGE]);
    Ui_LoadMessageSection(pFile, kMessageSections[MSG_HINT], g_MessageStrTable.hBlocks[MSG_HINT]);
    Xdt_Close(pFile);
    Standin_SetAdministrator(TRUE);
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &hAdmin_, &all));
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    sheet_ = std::make_unique<UiSheet>(hAdmin_, SHEET_KIND_PRINTER);
  }
  void TearDown() override {
    if (hAdmin_) ClosePrinter(hAdmin_);
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }

  void Store(const std::vector<CustomPaperEntry> &entries, bool withForms = true) {
    CustomPaperData data = {};
    data.nCount = int16_t(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) data.Entries[i] = entries[i];
    ASSERT_EQ(SetPrinterDataW(hAdmin_, const_cast<LPWSTR>(CUSTOM_PAPER_VALUE_NAME), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&data), sizeof(data)),
              DWORD(ERROR_SUCCESS));
    if (withForms)
      for (const CustomPaperEntry &e : entries) {
        std::u16string name = NameOf(e);
        FORM_INFO_1W form = {FORM_USER, name.data(), {e.nWidth, e.nLength},
                             {e.nImageLeft, e.nImageTop, e.nImageRight, e.nImageBottom}};
        ASSERT_TRUE(AddFormW(hAdmin_, 1, reinterpret_cast<LPBYTE>(&form)));
      }
  }
  CustomPaperData Stored() {
    CustomPaperData data = {};
    Page_ReadCustomPaperData(hAdmin_, &data);
    return data;
  }
  // The form's size and printable area; false when the printer has none.
  bool Form(const char16_t *name, FORM_INFO_1W *pOut = nullptr) {
    DWORD cb = 0;
    GetFormW(hAdmin_, const_cast<LPWSTR>(name), 1, nullptr, 0, &cb);
    if (!cb) return false;
    std::vector<BYTE> buffer(cb);
    if (!GetFormW(hAdmin_, const_cast<LPWSTR>(name), 1, buffer.data(), cb, &cb)) return false;
    if (pOut) *pOut = *reinterpret_cast<FORM_INFO_1W *>(buffer.data());
    if (pOut) pOut->pName = nullptr;
    return true;
  }

  // Runs the dialog with the script; checks run inside it through Check().
  INT_PTR Run(std::vector<UI_ACTION> script) {
    EXPECT_TRUE(Standin_UiSetDialogScript(CUSTOM_PAPER_DIALOG, script.data(), UINT(script.size())));
    return MyDialogBox(templates_, nullptr, CUSTOM_PAPER_DIALOG, Page_CustomPaperDlgProc,
                       reinterpret_cast<LPARAM>(sheet_->page()));
  }
  UI_ACTION Check(std::function<void(HWND)> fn) {
    checks_.push_back(std::move(fn));
    return UiCallback([](HWND h, void *p) { (*static_cast<std::function<void(HWND)> *>(p))(h); }, &checks_.back());
  }
  static std::u16string Text(HWND h, int nId) {
    WCHAR text[300] = {};
    GetDlgItemTextW(h, nId, text, 300);
    return text;
  }
  static std::u16string ItemText(HWND h, int nIndex) {
    WCHAR text[300] = {};
    SendDlgItemMessageW(h, 1547, LB_GETTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(text));
    return text;
  }
  static int Count(HWND h) { return int(SendDlgItemMessageW(h, 1547, LB_GETCOUNT, 0, 0)); }
  int MessageBoxesSince(int nBefore, const char16_t *textPart) {
    int n = 0;
    for (int i = nBefore; i < Standin_UiMessageBoxCount(); ++i) {
      UI_MESSAGEBOX_RECORD box = {};
      if (Standin_UiGetMessageBox(i, &box) && std::u16string(box.text).find(textPart) != std::u16string::npos) ++n;
    }
    return n;
  }

  HANDLE hAdmin_ = nullptr;
  std::list<std::function<void(HWND)>> checks_;
};

// A user adds "Banner 1" (210 x 900 mm) and "Card" in inches and presses OK:
// the stored value holds both with the smallest free ids, and the print
// server has one form of each with its size and printable area.
TEST_F(CustomPaperDialogTest, OkStoresTheListAndAddsItsForms) {
  const INT_PTR r = Run({
      Check([](HWND h) {
        EXPECT_EQ(Count(h), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, 1549)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 1550)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 1553)));
      }),
      UiClick(1549),
      Check([](HWND h) {
        EXPECT_EQ(Count(h), 1);
        EXPECT_EQ(GetFocus(), GetDlgItem(h, 1553));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 1549)));  // the new entry has no name yet
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK)));
        // A new entry takes the user's unit: inches in the United States.
        EXPECT_EQ(IsDlgButtonChecked(h, 1241), UINT(BST_CHECKED));
        EXPECT_EQ(Text(h, 1557), u"inch [3.55...12.59]");
        EXPECT_EQ(Text(h, 1555), u"8.27");
      }),
      UiType(1553, u"Banner 1"),
      UiClick(1240),
      Check([](HWND h) {
        EXPECT_EQ(Text(h, 1557), u"mm [90...320]");
        EXPECT_EQ(Text(h, 1555), u"210");
      }),
      Check([](HWND h) {
        SetDlgItemTextW(h, 1555, u"210");
        SetDlgItemTextW(h, 1559, u"900");
      }),
      Check([](HWND h) { EXPECT_EQ(ItemText(h, 0), u"Banner 1\t(210 x 900mm)"); }),
      UiClick(1549),
      UiType(1553, u"Card"),
      UiClick(1241),
      Check([](HWND h) {
        SetDlgItemTextW(h, 1555, u"4.00");
        SetDlgItemTextW(h, 1559, u"6.00");
        EXPECT_EQ(ItemText(h, 1), u"Card\t(4.00 x 6.00inch)");
        EXPECT_EQ(Text(h, 1557), u"inch [3.55...12.59]");
      }),
      UiClick(IDOK),
  });
  EXPECT_EQ(r, 1);
  const CustomPaperData data = Stored();
  ASSERT_EQ(+data.nCount, 2);
  EXPECT_EQ(NameOf(data.Entries[0]), u"Banner 1");
  EXPECT_EQ(+data.Entries[0].nWidth, 210000);
  EXPECT_EQ(+data.Entries[0].nLength, 900000);
  EXPECT_EQ(+data.Entries[0].nPaperId, 512);
  EXPECT_EQ(+data.Entries[0].nUnit, 0);
  EXPECT_EQ(NameOf(data.Entries[1]), u"Card");
  EXPECT_EQ(+data.Entries[1].nWidth, 101600);  // 4.00 inch
  EXPECT_EQ(+data.Entries[1].nLength, 152400);
  EXPECT_EQ(+data.Entries[1].nPaperId, 513);
  EXPECT_EQ(+data.Entries[1].nUnit, 1);
  FORM_INFO_1W form = {};
  ASSERT_TRUE(Form(u"Banner 1", &form));
  EXPECT_EQ(form.Size.cx, 210000);
  EXPECT_EQ(form.Size.cy, 900000);
  // The printable area kept the user-defined paper's margins as the size changed.
  EXPECT_EQ(form.ImageableArea.right - form.Size.cx, data.Entries[0].nImageRight - data.Entries[0].nWidth);
  EXPECT_EQ(form.ImageableArea.bottom, +data.Entries[0].nImageBottom);
  ASSERT_TRUE(Form(u"Card", &form));
  EXPECT_EQ(form.Size.cx, 101600);
}

// Switching an entry of 210 mm to inches shows 8.27 and stores 210.1 mm; with
// fine precision 8.268 and 210.0 mm.
TEST_F(CustomPaperDialogTest, UnitSwitchStoresTheSizeAsShown) {
  for (const bool fine : {false, true}) {
    SCOPED_TRACE(fine ? "fine" : "normal");
    g_pDeviceModel->PaperSizeFigureMFP = fine;
    Store({Entry(u"Wide", 210000, 297000, 512)}, false);
    Run({UiClick(1241),
         Check([fine](HWND h) {
           EXPECT_EQ(Text(h, 1555), fine ? u"8.268" : u"8.27");
           EXPECT_EQ(Text(h, 1559), fine ? u"11.693" : u"11.69");
         }),
         UiClick(IDOK)});
    const CustomPaperData data = Stored();
    ASSERT_EQ(+data.nCount, 1);
    EXPECT_EQ(+data.Entries[0].nWidth, fine ? 210000 : 210100);
    EXPECT_EQ(+data.Entries[0].nUnit, 1);
    // The printable area moved with the size.
    EXPECT_EQ(+data.Entries[0].nImageRight, data.Entries[0].nWidth - 4000);
  }
}

// Add takes the smallest free id after a Delete; deleting asks first; the
// last entry deleted leaves the focus on Add.
TEST_F(CustomPaperDialogTest, AddAndDelete) {
  Store({Entry(u"One", 100000, 200000, 512), Entry(u"Two", 100000, 200000, 513), Entry(u"Three", 100000, 200000, 514)});
  const int nBoxes = Standin_UiMessageBoxCount();
  Standin_UiAnswerMessageBox(nullptr, u"Two", IDNO, nullptr, nullptr);
  Standin_UiAnswerMessageBox(nullptr, u"Two", IDYES, nullptr, nullptr);
  Run({UiChooseMouse(1547, 1), UiClick(1550), Check([](HWND h) { EXPECT_EQ(Count(h), 3); }), UiClick(1550),
       Check([](HWND h) {
         EXPECT_EQ(Count(h), 2);
         EXPECT_EQ(ItemText(h, 1), u"Three\t(100 x 200mm)");  // the item at the same index
       }),
       UiClick(1549), UiType(1553, u"Four"),
       Check([this](HWND h) {
         const auto *pEntry = reinterpret_cast<const CustomPaperEntry *>(SendDlgItemMessageW(h, 1547, LB_GETITEMDATA, 2, 0));
         EXPECT_EQ(+pEntry->nPaperId, 513);
         EXPECT_EQ(+pEntry->nWidth, 100000);  // a copy of the selected entry
         EXPECT_EQ(+sheet_->workArea().CustomPaper.nCount, 3);
       }),
       UiEnd(2)});
  EXPECT_EQ(MessageBoxesSince(nBoxes, u"Two"), 2);
  Store({Entry(u"Only", 100000, 200000, 512)}, false);
  Standin_UiAnswerMessageBox(nullptr, u"Only", IDYES, nullptr, nullptr);
  Run({UiClick(1550), Check([](HWND h) {
         EXPECT_EQ(Count(h), 0);
         EXPECT_EQ(GetFocus(), GetDlgItem(h, 1549));
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 1553)));
         EXPECT_EQ(Text(h, 1553), u"");
       }),
       UiEnd(2)});
}

// With ten entries Add is disabled and the stop icon beside the list shown.
TEST_F(CustomPaperDialogTest, TenEntriesDisableAdd) {
  std::vector<CustomPaperEntry> ten;
  for (int i = 0; i < 10; ++i) {
    const std::u16string name = u"Size " + std::u16string(1, char16_t(u'0' + i));
    ten.push_back(Entry(name.c_str(), 100000, 200000, int16_t(512 + i)));
  }
  Store(ten, false);
  Run({Check([](HWND h) {
         EXPECT_EQ(Count(h), 10);
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 1549)));
         EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, 1548)));
         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, 1550)));
       }),
       UiEnd(2)});
}

// Names: a standard paper's name in another letter case is refused with the
// name message and keeps the dialog open; the name of a form that the stored
// list put there is accepted.
TEST_F(CustomPaperDialogTest, NamesOfPapersAndForms) {
  Store({Entry(u"Card", 88900, 152400, 512, 1)});
  WCHAR szA4[48] = {};
  for (const PaperSizeRow *p = g_pDeviceModel->PaperSizeList; p->szKey[0]; ++p)
    if (strcmp(p->szKey, "A4") == 0) memcpy(szA4, p->szText, sizeof(szA4));
  ASSERT_NE(szA4[0], 0);
  const int nBoxes = Standin_UiMessageBoxCount();
  const INT_PTR r = Run({
      // Rename the stored entry, then add one with the stored form's name.
      Check([](HWND h) { SetDlgItemTextW(h, 1553, u"Postcard"); }),
      UiClick(1549),
      Check([](HWND h) { SetDlgItemTextW(h, 1553, u"LETTER"); }),  // the print server's own form
      UiClick(IDOK),
      Check([](HWND h) {
        EXPECT_EQ(GetFocus(), GetDlgItem(h, 1553));
        SetDlgItemTextW(h, 1553, u"Card");
      }),
      UiClick(IDOK),
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(MessageBoxesSince(nBoxes, u"\"LETTER\""), 1);
  const CustomPaperData data = Stored();
  ASSERT_EQ(+data.nCount, 2);
  EXPECT_EQ(NameOf(data.Entries[0]), u"Postcard");
  EXPECT_EQ(NameOf(data.Entries[1]), u"Card");
  EXPECT_TRUE(Form(u"Postcard"));
  EXPECT_TRUE(Form(u"Card"));
  // A model paper's name, in other letters, is refused too.
  HWND hDlgSeen = nullptr;
  const int nBefore = Standin_UiMessageBoxCount();
  Run({UiClick(1549),
       Check([&](HWND h) {
         hDlgSeen = h;
         std::u16string name = szA4;
         for (char16_t &c : name) c = char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c);
         int nOwn = int(SendDlgItemMessageW(h, 1547, LB_GETCOUNT, 0, 0)) - 1;
         EXPECT_EQ(Page_IsCustomPaperNameFree(h, sheet_->page(), nOwn, name.c_str()), 0);
         EXPECT_EQ(Page_IsCustomPaperNameFree(h, sheet_->page(), nOwn, u"card"), 0);  // another entry
         EXPECT_EQ(Page_IsCustomPaperNameFree(h, sheet_->page(), 1, u"Card"), 1);     // its own
       }),
       UiEnd(2)});
  EXPECT_NE(hDlgSeen, nullptr);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBefore);
}

// Cancel leaves the printer's data and forms as they were.
TEST_F(CustomPaperDialogTest, CancelLeavesThePrinterUntouched) {
  Store({Entry(u"Card", 88900, 152400, 512, 1)});
  const CustomPaperData before = Stored();
  EXPECT_EQ(Run({UiClick(1549), UiType(1553, u"New"), UiClick(1550), UiClick(IDCANCEL)}), 2);
  const CustomPaperData after = Stored();
  EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
  EXPECT_TRUE(Form(u"Card"));
  EXPECT_FALSE(Form(u"New"));
}

// When the list cannot be written the dialog says so and stays open; the
// stored list and the forms are as before.
TEST_F(CustomPaperDialogTest, AFailedWriteKeepsTheStoredListAndTheForms) {
  Store({Entry(u"Card", 88900, 152400, 512, 1)});
  const CustomPaperData before = Stored();
  const int nBoxes = Standin_UiMessageBoxCount();
  const INT_PTR r = Run({
      Check([](HWND h) { SetDlgItemTextW(h, 1553, u"Postcard"); }),
      Check([](HWND) { Standin_FailPrinterDataWrites(1, 0); }),
      UiClick(IDOK),
      Check([](HWND h) { EXPECT_TRUE(IsWindowVisible(h)); }),
      UiClick(IDCANCEL),
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(MessageBoxesSince(nBoxes, u"could not be saved"), 1);
  const CustomPaperData after = Stored();
  EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
  EXPECT_TRUE(Form(u"Card"));
  EXPECT_FALSE(Form(u"Postcard"));
}

}  // namespace
