// List views in report mode: columns and sub-items, state changes by program
// and by the user with their notifications, the keyboard, paging and column
// widths; the header's margin; image lists.
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/ui_script.h"
#include "standin/ui_snapshot.h"
#include "win/commctrl.h"

namespace {

std::vector<std::string> g_log;

INT_PTR CALLBACK ListProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_DRAWITEM) {
    const DRAWITEMSTRUCT *d = (const DRAWITEMSTRUCT *)lParam;
    g_log.push_back("DRAW " + std::to_string(d->CtlType) + " " + std::to_string(d->CtlID) + " " +
                    std::to_string(d->itemID) + " s" + std::to_string(d->itemState) + " " +
                    std::to_string(d->rcItem.left) + "," + std::to_string(d->rcItem.top) + "-" +
                    std::to_string(d->rcItem.right) + "," + std::to_string(d->rcItem.bottom) + " p" +
                    std::to_string(d->itemData));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  const NMHDR *h = (const NMHDR *)lParam;
  if (h->code == LVN_ITEMCHANGED) {
    const NMLISTVIEW *n = (const NMLISTVIEW *)lParam;
    g_log.push_back("CHANGED " + std::to_string(n->iItem) + " " + std::to_string(n->uOldState) + ">" +
                    std::to_string(n->uNewState) + " p" + std::to_string(n->lParam));
  } else if (h->code == LVN_KEYDOWN) {
    NMLVKEYDOWN k;
    memcpy(&k, (const void *)lParam, sizeof k);
    g_log.push_back("KEYDOWN " + std::to_string(k.wVKey));
  }
  return FALSE;
}

class ListViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    DialogSpec d;
    d.style = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE;
    d.cx = 200;
    d.cy = 120;
    // 200 x 60 dialog units: 300 x 97 pixels, 97 - 20 = 77 for rows of 17.
    d.items = {{0, WC_LISTVIEWW, u"", 200, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 5, 5, 200, 60},
               {kButton, nullptr, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 100, 40, 14}};
    bytes_ = BuildTemplate(d, false);
    dlg_ = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)bytes_.data(), nullptr, ListProc, 0);
    ASSERT_NE(dlg_, nullptr);
    list_ = GetDlgItem(dlg_, 200);
    const char16_t *cols[] = {u"Tray", u"Paper size", u"Type"};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      c.pszText = (LPWSTR)cols[i];
      c.cx = 50;
      c.iSubItem = i;
      ASSERT_EQ(SendMessageW(list_, LVM_INSERTCOLUMNW, i, (LPARAM)&c), i);
    }
    for (int i = 0; i < 8; ++i) {
      std::u16string name = u"Tray " + std::u16string(1, (char16_t)(u'1' + i));
      LVITEMW it{};
      it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_INDENT;
      it.iItem = i;
      it.pszText = name.data();
      it.lParam = 10 + i;
      it.iIndent = i % 2;
      ASSERT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, (LPARAM)&it), i);
      it.mask = LVIF_TEXT;
      it.iSubItem = 1;
      it.pszText = (LPWSTR)(i == 3 ? u"Envelope Monarch" : u"A4");
      ASSERT_TRUE(SendMessageW(list_, LVM_SETITEMW, 0, (LPARAM)&it));
    }
    g_log.clear();
  }
  void run(std::vector<UI_ACTION> actions) {
    g_log.clear();
    EXPECT_TRUE(Standin_UiRunActions(dlg_, actions.data(), (UINT)actions.size()));
  }
  std::vector<BYTE> bytes_;
  HWND dlg_ = nullptr, list_ = nullptr;
};

}  // namespace

// Under LVS_OWNERDRAWFIXED the parent draws each visible row across all
// columns; the header's items are buttons unless LVS_NOSORTHEADER; the
// text colours are kept for the owner.
TEST_F(ListViewTest, OwnerDrawnRowsHeaderButtonsAndTextColours) {
  HWND header = (HWND)SendMessageW(list_, LVM_GETHEADER, 0, 0);
  EXPECT_TRUE(GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS);
  EXPECT_EQ(SendMessageW(list_, LVM_GETTEXTBKCOLOR, 0, 0), LRESULT(CLR_DEFAULT));
  EXPECT_TRUE(SendMessageW(list_, LVM_SETTEXTBKCOLOR, 0, RGB(1, 2, 3)));
  EXPECT_EQ(SendMessageW(list_, LVM_GETTEXTBKCOLOR, 0, 0), LRESULT(RGB(1, 2, 3)));
  SetWindowLongW(list_, GWL_STYLE, GetWindowLongW(list_, GWL_STYLE) | LVS_OWNERDRAWFIXED);
  LVITEMW it{};
  it.stateMask = it.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list_, LVM_SETITEMSTATE, 1, (LPARAM)&it);
  SetFocus(list_);
  g_log.clear();
  HBITMAP picture = Standin_UiDrawWindow(dlg_);
  ASSERT_NE(picture, nullptr);
  DeleteObject(picture);
  // 77 pixels under the header hold rows 0 to 4 (the last one in part).
  ASSERT_EQ(g_log.size(), 5u);
  EXPECT_EQ(g_log[0], "DRAW 102 200 0 s0 0,20-150,37 p10");
  EXPECT_EQ(g_log[1], "DRAW 102 200 1 s17 0,37-150,54 p11");  // selected and focused
}

TEST_F(ListViewTest, ItemsAndSubItemsReadBack) {
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 8);
  WCHAR buf[32];
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_INDENT;
  it.iItem = 3;
  it.iSubItem = 1;
  it.pszText = buf;
  it.cchTextMax = 9;
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, (LPARAM)&it));
  EXPECT_EQ(std::u16string(buf), u"Envelope");
  it.iSubItem = 0;
  it.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, (LPARAM)&it));
  EXPECT_EQ(std::u16string(buf), u"Tray 4");
  EXPECT_EQ(it.lParam, 13);
  EXPECT_EQ(it.iIndent, 1);
  it.iSubItem = 2;
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMTEXTW, 3, (LPARAM)&it), 0);
  it.iItem = 8;
  EXPECT_FALSE(SendMessageW(list_, LVM_GETITEMW, 0, (LPARAM)&it));
  LVFINDINFOW fi{};
  fi.flags = LVFI_PARAM;
  fi.lParam = 15;
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&fi), 5);
  EXPECT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&fi), 4);
}

TEST_F(ListViewTest, SelectionByProgramAndByUserNotifies) {
  LVITEMW st{};
  st.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  st.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list_, LVM_SETITEMSTATE, 1, (LPARAM)&st);
  EXPECT_EQ(g_log, std::vector<std::string>{"CHANGED 1 0>3 p11"});
  // Setting the same state again changes nothing.
  g_log.clear();
  SendMessageW(list_, LVM_SETITEMSTATE, 1, (LPARAM)&st);
  EXPECT_TRUE(g_log.empty());
  // Single selection: a new selection takes it from the old one.
  g_log.clear();
  st.stateMask = LVIS_SELECTED;
  st.state = LVIS_SELECTED;
  SendMessageW(list_, LVM_SETITEMSTATE, 2, (LPARAM)&st);
  std::vector<std::string> want{"CHANGED 1 3>1 p11", "CHANGED 2 0>2 p12"};
  EXPECT_EQ(g_log, want);

  run({UiChooseMouse(200, 4)});
  want = {"CHANGED 2 2>0 p12", "CHANGED 1 1>0 p11", "CHANGED 4 0>3 p14"};
  EXPECT_EQ(g_log, want);
  run({UiKey(VK_DOWN)});
  want = {"KEYDOWN 40", "CHANGED 4 3>1 p14", "CHANGED 4 1>0 p14", "CHANGED 5 0>3 p15"};
  EXPECT_EQ(g_log, want);
  run({UiChooseKeys(200, 3)});
  EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 3);
  EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 3, LVIS_FOCUSED), LVIS_FOCUSED);
}

TEST_F(ListViewTest, PagingAndTheTopIndexFollowTheFocus) {
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0), 4);
  EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), 0);
  run({UiChooseMouse(200, 0), UiKey(VK_NEXT)});
  EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED), 3);
  EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), 0);
  run({UiKey(VK_END)});
  EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), 4);
  RECT r{};
  r.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMRECT, 7, (LPARAM)&r));
  EXPECT_EQ(r.top, 20 + 3 * 17);
  EXPECT_EQ(r.right, 150);
  SendMessageW(list_, LVM_ENSUREVISIBLE, 1, FALSE);
  EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), 1);
}

// The width of a text in the dialog's font (8 points of "MS Shell Dlg"),
// which the list's rows and header are drawn in.
int DialogTextWidth(const char16_t *text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           u"MS Shell Dlg");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, int(std::char_traits<char16_t>::length(text)), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size.cx;
}

// Texts are measured in the font they are drawn in: a proportional face
// gives "Envelope Monarch" more room than "Tray 1" and "iiii" less than
// "WWWW".
TEST_F(ListViewTest, ColumnWidthsFollowTextsAndHeader) {
  HWND header = (HWND)SendMessageW(list_, LVM_GETHEADER, 0, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0), 6);
  const int tray = DialogTextWidth(u"Tray"), monarch = DialogTextWidth(u"Envelope Monarch");
  int tray1 = 0;  // the widest of "Tray 1" .. "Tray 8"
  for (const char16_t *name : {u"Tray 1", u"Tray 2", u"Tray 3", u"Tray 4", u"Tray 5", u"Tray 6", u"Tray 7", u"Tray 8"})
    tray1 = std::max(tray1, DialogTextWidth(name));
  EXPECT_GT(tray, 0);
  EXPECT_EQ(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, (LPARAM)u"Tray"), tray);
  EXPECT_LT(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, (LPARAM)u"iiii"),
            SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, (LPARAM)u"WWWW"));
  EXPECT_EQ(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, (LPARAM)u""), 0);
  // Column 0: the widest text + 12; no image list.
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), tray1 + 12);
  // Column 1: "Envelope Monarch" + 12 is wider than its header.
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), monarch + 12);
  // Column 2 is empty: its header "Type" + 2 x 6, but as the last column it
  // fills the rest of the client area.
  RECT client;
  GetClientRect(list_, &client);
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 2, 0), client.right - (tray1 + 12) - (monarch + 12));
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 2, 0), 12);
  RECT hr{};
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, 1, (LPARAM)&hr));
  EXPECT_EQ(hr.left, tray1 + 12);
  EXPECT_EQ(hr.right, tray1 + 12 + monarch + 12);
  WCHAR buf[16];
  HDITEMW hi{};
  hi.mask = HDI_TEXT | HDI_WIDTH;
  hi.pszText = buf;
  hi.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 1, (LPARAM)&hi));
  EXPECT_EQ(std::u16string(buf), u"Paper size");
  EXPECT_EQ(hi.cxy, monarch + 12);

  // A small image list makes the rows taller and the first column wider.
  HIMAGELIST il = ImageList_Create(16, 20, ILC_COLOR32 | ILC_MASK, 2, 2);
  ASSERT_NE(il, nullptr);
  EXPECT_EQ(SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)il), 0);
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), tray1 + 12 + 16 + 16);  // indent 1 on odd rows
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0), 3);
}

TEST(ImageListTest, KeepsItsIconsInOrder) {
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  ASSERT_NE(il, nullptr);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(ImageList_AddIcon(il, nullptr), -1);
  EXPECT_EQ(ImageList_ReplaceIcon(il, 3, (HICON)0x1234), -1);
  EXPECT_TRUE(ImageList_Destroy(il));
  EXPECT_FALSE(ImageList_Destroy(il));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
}
