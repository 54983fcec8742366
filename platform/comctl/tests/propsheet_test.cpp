// Property sheets: pages made on their first activation with the sheet's own
// copy of their record, the page notifications in order for tab changes, OK,
// Apply, Cancel and Help, and the sheet's messages.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/ui_common.h"
#include "standin/ui_script.h"
#include "win/commctrl.h"

namespace {

// The sheet's copy of a page record keeps the size the caller gave. dwSize is set to the whole
// struct, so the tag after the record travels with that copy to the page's WM_INITDIALOG.
struct PageExtra {
  PROPSHEETPAGEW psp;
  int tag;  // data a caller appends after the record
};

// Each page message in arrival order, as "P<tag> <name>". The tests compare it with an expected
// list, and SetUp clears it because it outlives each test.
std::vector<std::string> g_log;
// A one-shot answer for each tag's next PSN_KILLACTIVE. A nonzero value keeps the page from being
// left, and it goes back to zero once used, so only one tab change is refused.
LRESULT g_killRefuse[2] = {};
// A one-shot PSN_APPLY answer for each tag, set to PSNRET_INVALID by ApplyRefuse. It is cleared
// after use.
LRESULT g_applyAnswer[2] = {};
HWND g_sheet = nullptr;

// Codes without a name are logged as their decimal value, so an unexpected notification still
// shows up as a mismatch in the log.
std::string notifyName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_HELP: return "HELP";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
  }
  return std::to_string((int)code);
}

// On WM_INITDIALOG, lParam is the sheet's copy of the page record. It is kept in DWLP_USER so
// later notifications can find the tag. The size and lParam are logged to show the copy carries
// the caller's dwSize and data.
INT_PTR CALLBACK PageProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    const PageExtra *p = (const PageExtra *)lParam;
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    g_log.push_back("P" + std::to_string(p->tag) + " INITDIALOG size " + std::to_string(p->psp.dwSize) + " lParam " +
                    std::to_string(p->psp.lParam));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  const PSHNOTIFY *n = (const PSHNOTIFY *)lParam;
  const PageExtra *p = (const PageExtra *)GetWindowLongPtrW(hDlg, DWLP_USER);
  // A notification arriving before WM_INITDIALOG has no record, so it is logged with tag -1 and
  // never answered from the one-shot arrays.
  int tag = p ? p->tag : -1;
  g_sheet = n->hdr.hwndFrom;
  std::string line = "P" + std::to_string(tag) + " " + notifyName(n->hdr.code);
  // PSN_APPLY's lParam is nonzero when OK closes the sheet and zero for the Apply button. That is
  // how the logs tell "ok" from "apply".
  if (n->hdr.code == PSN_APPLY) line += n->lParam ? " ok" : " apply";
  g_log.push_back(line);
  LRESULT r = 0;
  if (n->hdr.code == PSN_KILLACTIVE && tag >= 0 && tag < 2) {
    r = g_killRefuse[tag];
    g_killRefuse[tag] = 0;
  }
  if (n->hdr.code == PSN_APPLY && tag >= 0 && tag < 2) {
    r = g_applyAnswer[tag];
    g_applyAnswer[tag] = 0;
  }
  // A dialog procedure answers WM_NOTIFY through DWLP_MSGRESULT and returns TRUE. Zero accepts the
  // change or apply.
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, r);
  return TRUE;
}

class PropSheetTest : public UiTest {
 protected:
  // Registers templates 100 and 101 so that page(tag) can name them as MAKEINTRESOURCE(100 + tag).
  // Page 0 is 200 x 150 and page 1 is 180 x 170 dialog units, so the sheet must take the widest
  // and the tallest: 200 x 170.
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    g_killRefuse[0] = g_killRefuse[1] = 0;
    g_applyAnswer[0] = g_applyAnswer[1] = 0;
    for (int i = 0; i < 2; ++i) {
      DialogSpec d;
      d.style = DS_SETFONT | WS_CHILD | WS_CAPTION;
      d.title = i == 0 ? u"Basic" : u"Layout";
      d.cx = i == 0 ? 200 : 180;
      d.cy = i == 0 ? 150 : 170;
      d.items = {{kEdit, nullptr, u"", (DWORD)(1000 + i), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 12}};
      std::vector<BYTE> t = BuildTemplate(d, false);
      ASSERT_TRUE(Standin_UiRegisterDialogTemplate(nullptr, 100 + i, t.data(), (DWORD)t.size()));
    }
  }
  // The record lives on the stack and dies before the sheet runs. CreatePropertySheetPageW must
  // therefore keep its own copy, which the INITDIALOG log lines confirm. PSP_HASHELP is the
  // default so the sheet shows a Help button.
  HPROPSHEETPAGE page(int tag, DWORD flags = PSP_HASHELP) {
    PageExtra e{};
    e.psp.dwSize = sizeof(e);
    e.psp.dwFlags = flags;
    e.psp.pszTemplate = MAKEINTRESOURCEW(100 + tag);
    e.psp.pfnDlgProc = PageProc;
    e.psp.lParam = 500 + tag;
    e.tag = tag;
    return CreatePropertySheetPageW(&e.psp);
  }
  // The script is set before PropertySheetW because the sheet runs modally and the script drives
  // it. PSH_PROPTITLE turns the caption "Printer" into "Printer Properties".
  INT_PTR run(std::vector<UI_ACTION> actions, DWORD flags = 0) {
    EXPECT_TRUE(Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, actions.data(), (UINT)actions.size()));
    HPROPSHEETPAGE pages[2] = {page(0), page(1)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.dwFlags = flags | PSH_PROPTITLE;
    h.pszCaption = u"Printer";
    h.nPages = 2;
    h.phpage = pages;
    return PropertySheetW(&h);
  }
};

// 200 x 170 dialog units give the 300 x 276 pixel page, placed 4 pixels right of and 24 below the
// tab control's corner. Apply stays disabled until a page sends PSM_CHANGED.
void ExpectLayout(HWND sheet, void *) {
  HWND tab = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(GetDlgCtrlID(tab), IDC_PROPSHEET_TAB);
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
  WCHAR buf[32];
  GetWindowTextW(sheet, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"Printer Properties");
  TCITEMW it{};
  it.mask = TCIF_TEXT;
  it.pszText = buf;
  it.cchTextMax = 32;
  SendMessageW(tab, TCM_GETITEMW, 1, (LPARAM)&it);
  EXPECT_EQ(std::u16string(buf), u"Layout");
  // The page fills the tab's display area, which holds the largest page
  // (200 x 170 dialog units: 300 x 276 pixels).
  HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  RECT pr, tr;
  GetWindowRect(page, &pr);
  GetWindowRect(tab, &tr);
  EXPECT_EQ(pr.right - pr.left, 300);
  EXPECT_EQ(pr.bottom - pr.top, 276);
  EXPECT_EQ(pr.left - tr.left, 4);
  EXPECT_EQ(pr.top - tr.top, 24);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDD_APPLYNOW)));
  SendMessageW(sheet, PSM_CHANGED, (WPARAM)page, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDD_APPLYNOW)));
  EXPECT_NE(GetDlgItem(sheet, IDHELP), nullptr);
}

// The tag travels through the void pointer as an integer, 0 or 1.
void RefuseNextKill(HWND, void *tag) { g_killRefuse[(intptr_t)tag] = 1; }
void ApplyRefuse(HWND, void *tag) { g_applyAnswer[(intptr_t)tag] = PSNRET_INVALID; }
// Tells which page is current by the tag found in its DWLP_USER record.
void ExpectCurrent(HWND sheet, void *tag) {
  HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  const PageExtra *p = (const PageExtra *)GetWindowLongPtrW(page, DWLP_USER);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tag, (int)(intptr_t)tag);
  EXPECT_TRUE(IsWindowVisible(page));
}

}  // namespace

// Choosing tab 1 kills P0 and creates P1. Then P1 refuses to be left. Apply kills P1, and P0
// refuses its apply, so P0 becomes current. Help goes to the current page. OK kills P0 and applies
// both pages in order.
TEST_F(PropSheetTest, TabsOkAndApplyNotifyThePagesInOrder) {
  INT_PTR r = run({UiCallback(ExpectLayout, nullptr), UiChooseMouse(IDC_PROPSHEET_TAB, 1),
                   UiCallback(ExpectCurrent, (void *)1), UiCallback(RefuseNextKill, (void *)1),
                   UiChooseMouse(IDC_PROPSHEET_TAB, 0), UiCallback(ExpectCurrent, (void *)1),
                   UiCallback(ApplyRefuse, (void *)0), UiClick(IDD_APPLYNOW), UiCallback(ExpectCurrent, (void *)0),
                   UiClick(IDHELP), UiClick(IDOK)});
  EXPECT_EQ(r, 1);
  std::vector<std::string> want{
      "P0 INITDIALOG size 104 lParam 500", "P0 SETACTIVE",
      "P0 KILLACTIVE",                     "P1 INITDIALOG size 104 lParam 501",
      "P1 SETACTIVE",                      "P1 KILLACTIVE",  // refused: page 1 stays
      "P1 KILLACTIVE",                     "P0 APPLY apply",  // page 0 refuses and is shown
      "P0 SETACTIVE",                      "P0 HELP",
      "P0 KILLACTIVE",                     "P0 APPLY ok",
      "P1 APPLY ok",
  };
  EXPECT_EQ(g_log, want);
}

// Escape asks only the current page with QUERYCANCEL, then resets every page created so far, in
// order. The sheet returns 0.
TEST_F(PropSheetTest, CancelResetsEveryCreatedPage) {
  INT_PTR r = run({UiChooseMouse(IDC_PROPSHEET_TAB, 1), UiKey(VK_ESCAPE)}, PSH_NOAPPLYNOW);
  EXPECT_EQ(r, 0);
  std::vector<std::string> want{"P0 INITDIALOG size 104 lParam 500", "P0 SETACTIVE", "P0 KILLACTIVE",
                                "P1 INITDIALOG size 104 lParam 501", "P1 SETACTIVE", "P1 QUERYCANCEL",
                                "P0 RESET", "P1 RESET"};
  EXPECT_EQ(g_log, want);
}

TEST_F(PropSheetTest, PagesAreReleasedAndBadInputRefused) {
  // Static because CB::Proc is a plain function pointer and cannot capture. It is reset on each
  // run.
  static int released = 0;
  released = 0;
  struct CB {
    static UINT CALLBACK Proc(HWND, UINT msg, PROPSHEETPAGEW *) {
      if (msg == PSPCB_RELEASE) ++released;
      // A nonzero return to PSPCB_CREATE lets the page be created.
      return 1;
    }
  };
  PageExtra e{};
  e.psp.dwSize = sizeof(e);
  e.psp.dwFlags = PSP_USECALLBACK;
  e.psp.pszTemplate = MAKEINTRESOURCEW(100);
  e.psp.pfnDlgProc = PageProc;
  e.psp.pfnCallback = CB::Proc;
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&e.psp);
  ASSERT_NE(h, nullptr);
  PROPSHEETHEADERW hdr{};
  hdr.dwSize = sizeof(hdr);
  hdr.nPages = 1;
  hdr.phpage = &h;
  UI_ACTION end = UiKey(VK_ESCAPE);
  Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, &end, 1);
  EXPECT_EQ(PropertySheetW(&hdr), 0);
  EXPECT_EQ(released, 1);
  // The sheet released the page when it closed, so destroying the handle again fails.
  EXPECT_FALSE(DestroyPropertySheetPage(h));  // the sheet destroyed it

  PROPSHEETPAGEW small{};
  small.dwSize = 20;
  EXPECT_EQ(CreatePropertySheetPageW(&small), nullptr);
  hdr.dwSize = 10;
  EXPECT_EQ(PropertySheetW(&hdr), -1);
  hdr.dwSize = sizeof(hdr);
  hdr.nPages = 0;
  EXPECT_EQ(PropertySheetW(&hdr), -1);
}
