// The authentication dialogs and the owner-drawn rows of device-defined
// lists.
#include <gtest/gtest.h>
#include <standin/gdi_log.h>
#include <standin/ui_common.h>
#include <win/commctrl.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include <cstring>
#include <string>
#include <vector>

#include "auth/auth_dialogs.h"
#include "core/ui_tables.h"
#include "device_lists.h"
#include "dialog_builder.h"
#include "testing/standin_fixture.h"

namespace {

// ---- owner-drawn rows marked by the device

class MarkedItemTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    InitCommonControls();
    DialogSpec spec;
    spec.style = WS_POPUP | DS_MODALFRAME;
    spec.items = {
        {kComboBox, nullptr, u"", kCombo, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
         5, 5, 120, 80},
        {kListBox, nullptr, u"", kList, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 5, 30, 120, 60},
    };
    const std::vector<BYTE> bytes = BuildTemplate(spec, false);
    dlg_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
    ASSERT_NE(dlg_, nullptr);
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 160, 20);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    Standin_GdiSetDetailedLog(dc_, TRUE);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    Standin_UiReset();
    StandinTest::TearDown();
  }
  static OptionValueRow145 Row(const char16_t *text, BYTE device, BOOL disabled, int16_t icon = OPTION_ROW_ICON) {
    OptionValueRow145 row = {};
    row.Row.dwSize = sizeof row;
    std::char_traits<char16_t>::copy(row.Row.szText, text, std::char_traits<char16_t>::length(text));
    row.Row.bDisabled = disabled;
    row.Row.nIcon = icon;
    row.bDevice = device;
    return row;
  }
  // Draws item nItem of the control as the window manager asks for it and
  // returns the context's detailed log.
  std::string Draw(UINT type, int id, int item, UINT action = ODA_DRAWENTIRE) {
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = type;
    dis.CtlID = UINT(id);
    dis.itemID = UINT(item);
    dis.itemAction = action;
    dis.hwndItem = GetDlgItem(dlg_, id);
    dis.hDC = dc_;
    dis.rcItem = {0, 0, 160, 16};
    dis.itemData = ULONG_PTR(SendDlgItemMessageW(dlg_, id, type == ODT_LISTBOX ? LB_GETITEMDATA : CB_GETITEMDATA,
                                                 WPARAM(item), 0));
    Standin_GdiClearDrawLog(dc_);
    EXPECT_TRUE(Auth_DrawMarkedComboItem(dlg_, &dis));
    std::string log(Standin_GdiDrawLog(dc_, nullptr, 0), '\0');
    Standin_GdiDrawLog(dc_, log.data(), log.size() + 1);
    log.resize(strlen(log.c_str()));
    return log;
  }
  static constexpr int kCombo = 2180, kList = 2181;
  HWND dlg_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(MarkedItemTest, DeviceRowsGetAStarAndDisabledRowsTheirIcon) {
  OptionValueRow145 rows[] = {Row(u"Server 1", 0, FALSE), Row(u"Main", 1, FALSE), Row(u"Server 3", 0, TRUE),
                              Row(u"Backup", 1, TRUE), Row(u"Server 5", 0, TRUE, 0)};
  struct Case {
    const char *expectText;
    bool icon;
  } cases[] = {{"\"Server 1\"", false}, {"\"*Main\"", false}, {"\"Server 3\"", true},
               {"\"*Backup\"", true},   {"\"Server 5\"", false}};
  for (OptionValueRow145 &row : rows) {
    const LRESULT i = SendDlgItemMessageW(dlg_, kCombo, CB_ADDSTRING, 0, LPARAM(row.Row.szText));
    SendDlgItemMessageW(dlg_, kCombo, CB_SETITEMDATA, WPARAM(i), LPARAM(&row));
    // The list box holds no strings: its rows' own texts are drawn.
    SendDlgItemMessageW(dlg_, kList, LB_ADDSTRING, 0, LPARAM(&row));
  }
  for (int i = 0; i < int(std::size(cases)); ++i) {
    for (auto [type, id] : {std::pair{UINT(ODT_COMBOBOX), kCombo}, std::pair{UINT(ODT_LISTBOX), kList}}) {
      const std::string log = Draw(type, id, i);
      EXPECT_NE(log.find(std::string("TextOutW 20,1 ") + cases[i].expectText), std::string::npos)
          << i << " " << type << "\n" << log;
      EXPECT_EQ(log.find("StretchBlt") != std::string::npos, cases[i].icon) << i << " " << type << "\n" << log;
      EXPECT_EQ(log.find("FillRect"), 0u) << "the background first\n" << log;
    }
  }
}

TEST_F(MarkedItemTest, EmptyComboAndFocusDrawNoText) {
  // No item (an empty selection box) and a focus change draw no text; a row
  // without data keeps its text unmarked.
  EXPECT_EQ(Draw(ODT_COMBOBOX, kCombo, -1).find("TextOutW"), std::string::npos);
  SendDlgItemMessageW(dlg_, kCombo, CB_ADDSTRING, 0, LPARAM(u"Plain"));
  const std::string focus = Draw(ODT_COMBOBOX, kCombo, 0, ODA_FOCUS);
  EXPECT_EQ(focus.find("TextOutW"), std::string::npos) << focus;
  EXPECT_NE(focus.find("PatBlt"), std::string::npos) << "the focus rectangle\n" << focus;
  EXPECT_NE(Draw(ODT_COMBOBOX, kCombo, 0).find("\"Plain\""), std::string::npos);
  EXPECT_FALSE(Auth_DrawMarkedComboItem(dlg_, nullptr));
}

}  // namespace
