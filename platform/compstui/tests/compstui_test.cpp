// The common property-sheet UI with a sample provider that behaves as a
// printer driver's property-sheet entry: INIT adds two pages, the header is
// asked for, the pages' PSN_APPLY sets the OK result through the sheet's
// callback, DESTROY ends it; Cancel gives RESET and the cancel result.
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "golden_picture.h"
#include "tools/tavlin/plugin_host.h"
#include "standin/ui_common.h"
#include "standin/ui_script.h"
#include "win/commctrl.h"
#include "win/compstui.h"

namespace {

// Page and provider events in order, compared whole with the expected lists.
std::vector<std::string> g_log;

// Shared by the sample provider and its pages. pages holds the handles returned by
// CPSFUNC_ADD_HPROPSHEETPAGE, and refuseKill refuses one KILLACTIVE and then clears itself.
struct SampleState {
  PFNCOMPROPSHEET callback = nullptr;
  HANDLE sheet = nullptr;
  LONG_PTR pages[2] = {};
  bool refuseKill = false;
  int apply = 0;
};

INT_PTR CALLBACK SamplePageProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    const PROPSHEETPAGEW *p = (const PROPSHEETPAGEW *)lParam;
    // Keeps the page structure in DWLP_USER, because later notifications do not carry it. Its
    // lParam leads to the SampleState.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    g_log.push_back("INITDIALOG " + std::to_string((int)(ULONG_PTR)p->pszTemplate) + " size " +
                    std::to_string(p->dwSize) + " flags " + std::to_string(p->dwFlags));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  const PROPSHEETPAGEW *p = (const PROPSHEETPAGEW *)GetWindowLongPtrW(hDlg, DWLP_USER);
  SampleState *s = (SampleState *)p->lParam;
  int id = (int)(ULONG_PTR)p->pszTemplate;
  const NMHDR *h = (const NMHDR *)lParam;
  LRESULT r = 0;
  switch (h->code) {
    case PSN_SETACTIVE: g_log.push_back("SETACTIVE " + std::to_string(id)); break;
    case PSN_KILLACTIVE:
      g_log.push_back("KILLACTIVE " + std::to_string(id) + (s->refuseKill ? " refused" : ""));
      // A nonzero result for PSN_KILLACTIVE keeps the page active. The flag is cleared, so the
      // next attempt succeeds.
      r = s->refuseKill;
      s->refuseKill = false;
      break;
    case PSN_APPLY:
      g_log.push_back("APPLY " + std::to_string(id));
      // As the printer interface's page trampoline does.
      s->callback(s->sheet, CPSFUNC_SET_RESULT, (LPARAM)s->pages[0], CPSUI_OK);
      break;
    case PSN_RESET: g_log.push_back("RESET " + std::to_string(id)); break;
  }
  // Results go through DWLP_MSGRESULT, and the TRUE return makes the sheet read them.
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, r);
  return TRUE;
}

LONG CALLBACK SampleSheetUI(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (!info) return -1;
  // Only INIT carries the state, through lParamInit. INIT stores it in UserData, where the later
  // reasons read it.
  SampleState *s = (SampleState *)(info->Reason == PROPSHEETUI_REASON_INIT ? info->lParamInit : info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_log.push_back("INIT");
      info->UserData = (ULONG_PTR)s;
      s->callback = info->pfnComPropSheet;
      s->sheet = info->hComPropSheet;
      for (int i = 0; i < 2; ++i) {
        PROPSHEETPAGEW p{};
        p.dwSize = sizeof(p);
        p.dwFlags = PSP_HASHELP | PSP_USETITLE;
        p.pszTemplate = MAKEINTRESOURCEW(100 + i);
        p.pszTitle = i ? u"Layout" : u"Basic";
        p.pfnDlgProc = SamplePageProc;
        p.lParam = (LPARAM)s;
        HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
        s->pages[i] = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)h, 0);
        // Returning -1 here leaves the provider uninitialised, so it hears no DESTROY.
        if (!s->pages[i]) return -1;
      }
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      PROPSHEETUI_INFO_HEADER *h = (PROPSHEETUI_INFO_HEADER *)lParam;
      g_log.push_back("HEADER size " + std::to_string(h->cbSize));
      // PSUIHDRF_PROPTITLE turns the title "Sample" into the caption "Sample Properties", the
      // title the scripts use to find the sheet.
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = (LPWSTR)u"Sample";
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const SETRESULT_INFO *r = (const SETRESULT_INFO *)lParam;
      g_log.push_back("SET_RESULT " + std::to_string(r->Result) + (r->hSetResult == (HANDLE)s->pages[0] ? " page" : ""));
      info->Result = r->Result;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: g_log.push_back("DESTROY " + std::to_string(lParam)); return 1;
  }
  return -1;
}

// Marks the current page's state so that its next KILLACTIVE is refused.
void RefuseKill(HWND sheet, void *) {
  HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  const PROPSHEETPAGEW *p = (const PROPSHEETPAGEW *)GetWindowLongPtrW(page, DWLP_USER);
  ((SampleState *)p->lParam)->refuseKill = true;
}

// PSUIHDRF_NOAPPLYNOW must leave the sheet without an Apply button.
void NoApplyButton(HWND sheet, void *) { EXPECT_EQ(GetDlgItem(sheet, IDD_APPLYNOW), nullptr); }

class CompstuiTest : public UiTest {
 protected:
  // Registers templates 100 and 101, each with one edit control. SampleSheetUI names these ids for
  // its two pages.
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    for (int i = 0; i < 2; ++i) {
      DialogSpec d;
      d.style = DS_SETFONT | WS_CHILD;
      d.items = {{kEdit, nullptr, u"", (DWORD)(1000 + i), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 12}};
      std::vector<BYTE> t = BuildTemplate(d, false);
      ASSERT_TRUE(Standin_UiRegisterDialogTemplate(nullptr, 100 + i, t.data(), (DWORD)t.size()));
    }
  }
};

}  // namespace

// Clicking tab 1 creates page 101. The refused KILLACTIVE keeps 101 active when tab 0 is clicked,
// so SETACTIVE 100 does not happen again. OK then leaves 101, applies both pages and reports
// DESTROY 1.
TEST_F(CompstuiTest, OkRunsTheProvidersProtocol) {
  std::vector<UI_ACTION> script = {UiCallback(NoApplyButton, nullptr), UiChooseMouse(IDC_PROPSHEET_TAB, 1),
                                   UiCallback(RefuseKill, nullptr), UiChooseMouse(IDC_PROPSHEET_TAB, 0),
                                   UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScriptByTitle(u"Sample Properties", script.data(), (UINT)script.size()));
  SampleState s;
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, SampleSheetUI, (LPARAM)&s, &result), CPSUI_OK);
  EXPECT_EQ(result, (DWORD)CPSUI_OK);
  std::vector<std::string> want{
      "INIT",
      "HEADER size 40",
      "INITDIALOG 100 size 96 flags 40",
      "SETACTIVE 100",
      "KILLACTIVE 100",
      "INITDIALOG 101 size 96 flags 40",
      "SETACTIVE 101",
      "KILLACTIVE 101 refused",
      "KILLACTIVE 101",
      "APPLY 100",
      "SET_RESULT 1 page",
      "APPLY 101",
      "SET_RESULT 1 page",
      "DESTROY 1",
  };
  EXPECT_EQ(g_log, want);
}

// Page 101 is never created, so only page 100 gets RESET. The cancel SET_RESULT has no page
// handle.
TEST_F(CompstuiTest, CancelGivesResetAndTheCancelResult) {
  std::vector<UI_ACTION> script = {UiClick(IDCANCEL)};
  ASSERT_TRUE(Standin_UiSetDialogScriptByTitle(u"Sample Properties", script.data(), (UINT)script.size()));
  SampleState s;
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, SampleSheetUI, (LPARAM)&s, &result), CPSUI_CANCEL);
  EXPECT_EQ(result, (DWORD)CPSUI_CANCEL);
  std::vector<std::string> want{"INIT",          "HEADER size 40", "INITDIALOG 100 size 96 flags 40",
                                "SETACTIVE 100", "RESET 100",      "SET_RESULT 0",
                                "DESTROY 0"};
  EXPECT_EQ(g_log, want);
}

// Only reason 0, INIT, is logged, because a provider whose INIT fails hears nothing more. A null
// provider fails before any call.
TEST_F(CompstuiTest, AFailedInitShowsNoSheet) {
  struct Failing {
    static LONG CALLBACK Proc(PPROPSHEETUI_INFO info, LPARAM) {
      g_log.push_back("reason " + std::to_string(info->Reason));
      return -1;
    }
  };
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, Failing::Proc, 0, &result), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(result, (DWORD)CPSUI_CANCEL);
  EXPECT_EQ(g_log, std::vector<std::string>{"reason 0"});
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, &result), ERR_CPSUI_GETLASTERROR);
}

namespace {

struct Shot {
  const char *name;
  std::string home;
};

void CompareWithGolden(HWND sheet, void *context) {
  const Shot *shot = (const Shot *)context;
  EXPECT_TRUE(MatchesGoldenPicture(sheet, COMPSTUI_GOLDEN_DIR, shot->name, shot->home));
}

}  // namespace

// The sample sheet's two pages, each shown through the user's click on its
// tab, match their golden pictures.
TEST_F(CompstuiTest, EachTabOfTheSampleSheetMatchesItsGoldenPicture) {
  // These templates replace the ones from SetUp for ids 100 and 101, so the pictures show real
  // controls.
  const DWORD child = WS_CHILD | WS_VISIBLE;
  DialogSpec basic;
  basic.style = DS_SETFONT | WS_CHILD;
  basic.cx = 170;
  basic.cy = 90;
  basic.items = {
      {kStatic, nullptr, u"Copies:", 1000, child | SS_LEFT, 7, 9, 40, 8},
      {kEdit, nullptr, u"", 1001, child | WS_BORDER | WS_TABSTOP | ES_NUMBER, 50, 7, 40, 12},
      {0, UPDOWN_CLASSW, u"", 1002, child | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 0, 10, 12},
      {kButton, nullptr, u"Collate", 1003, child | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 26, 80, 10},
      {kButton, nullptr, u"Orientation", 1004, child | BS_GROUPBOX, 7, 42, 156, 40},
      {kButton, nullptr, u"Portrait", 1005, child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 14, 54, 60, 10},
      {kButton, nullptr, u"Landscape", 1006, child | BS_AUTORADIOBUTTON, 14, 66, 60, 10},
  };
  DialogSpec layout;
  layout.style = DS_SETFONT | WS_CHILD;
  layout.cx = 170;
  layout.cy = 90;
  layout.items = {
      {kStatic, nullptr, u"Pages per sheet:", 1100, child | SS_LEFT, 7, 9, 80, 8},
      {0, TRACKBAR_CLASSW, u"", 1101, child | WS_TABSTOP, 7, 20, 120, 18},
      {kStatic, nullptr, u"Progress:", 1102, child | SS_LEFT, 7, 46, 80, 8},
      {0, PROGRESS_CLASSW, u"", 1103, child, 7, 57, 120, 9},
  };
  for (int i = 0; i < 2; ++i) {
    std::vector<BYTE> t = BuildTemplate(i ? layout : basic, false);
    ASSERT_TRUE(Standin_UiRegisterDialogTemplate(nullptr, 100 + i, t.data(), (DWORD)t.size()));
  }
  // Each shot is compared from inside the script while its page is showing.
  Shot first{"sample_sheet_basic", HomeDir()}, second{"sample_sheet_layout", HomeDir()};
  struct Fill {
    static void Layout(HWND sheet, void *) {
      HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
      // Range 1 to 4 with position 2 on the trackbar, and 40 on the progress bar, give the layout
      // page fixed content for its picture.
      SendDlgItemMessageW(page, 1101, TBM_SETRANGE, FALSE, MAKELONG(1, 4));
      SendDlgItemMessageW(page, 1101, TBM_SETPOS, TRUE, 2);
      SendDlgItemMessageW(page, 1103, PBM_SETPOS, 40, 0);
    }
    // A click on a tab leaves the focus on the tabs, also when the page is made by it.
    static void FocusOnTabs(HWND sheet, void *) {
      EXPECT_EQ((HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0), GetFocus());
    }
  };
  // Checking Collate and choosing Landscape change the basic page before its picture is taken.
  // Cancel then ends the sheet.
  std::vector<UI_ACTION> script = {UiClick(1003),
                                   UiClick(1006),
                                   UiCallback(CompareWithGolden, &first),
                                   UiChooseMouse(IDC_PROPSHEET_TAB, 1),
                                   UiCallback(Fill::FocusOnTabs, nullptr),
                                   UiCallback(Fill::Layout, nullptr),
                                   UiCallback(CompareWithGolden, &second),
                                   UiClick(IDCANCEL)};
  ASSERT_TRUE(Standin_UiSetDialogScriptByTitle(u"Sample Properties", script.data(), (UINT)script.size()));
  SampleState s;
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, SampleSheetUI, (LPARAM)&s, &result), CPSUI_CANCEL);
  // Page 101 is activated once, by the tab click alone.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "SETACTIVE 101"), 1);
}

TEST(PluginHostTest, OffersTheCoreDriversRecordsAndLogsTheUpdates) {
  PluginHost host(true);
  const BYTE *state = host.state();
  EXPECT_EQ(state[0], 1);
  EXPECT_EQ(state[1], 1);
  void *ptrs[3];
  // The three pointers at offset 32 are copied out with memcpy, so the byte buffer's alignment
  // does not matter.
  memcpy(ptrs, state + 32, sizeof ptrs);
  OEMCUIPPARAM *cui = (OEMCUIPPARAM *)ptrs[0];
  IPrintOemDriverUI *helper = (IPrintOemDriverUI *)ptrs[1];
  OEMUIPSPARAM *ui = (OEMUIPSPARAM *)ptrs[2];
  EXPECT_EQ(cui, &host.cuiParam());
  EXPECT_EQ(ui->pOEMDM, host.oemDm().data());
  EXPECT_EQ(cui->cDrvOptItems, (DWORD)host.items().size());
  int form = host.itemByPubId(DMPUB_FORMNAME);
  ASSERT_GE(form, 0);
  EXPECT_EQ(std::u16string(host.items()[form].pOptType->pOptParam[2].pData), u"Custom Size");
  EXPECT_GE(host.itemByResource(464), 0);
  EXPECT_GE(host.itemByName(u"PaperCassette5"), 0);
  // Five is the highest cassette name the host offers.
  EXPECT_EQ(host.itemByName(u"PaperCassette6"), -1);

  // What a plug-in's setter does with a core-driver item, then its apply.
  OPTITEM &item = cui->pDrvOptItems[form];
  // The setter shows the item and marks it changed before updating. The recorded flags are
  // OPTIF_CHANGED alone.
  item.Flags = (item.Flags & ~OPTIF_HIDE) | OPTIF_CHANGED;
  item.Sel = 2;
  helper->lpVtbl->DrvUpdateUISetting(helper, ui->poemuiobj, &item, 0, OEMCUIP_DOCPROP);
  // Hidden again after the update, which leaves the recorded flags unchanged.
  item.Flags |= OPTIF_HIDE;
  // Only the first byte is 7 and the other 47 are zero. The record keeps all 48 bytes of UserData.
  BYTE apply[48] = {7};
  CPSUICBPARAM cb{};
  cb.cbSize = sizeof(cb);
  cb.Reason = CPSUICB_REASON_APPLYNOW;
  cb.UserData = (ULONG_PTR)apply;
  cui->OEMCUIPCallback(&cb, cui);
  ASSERT_EQ(host.calls().size(), 2u);
  EXPECT_EQ(host.calls()[0].kind, PluginHostCall::UPDATE_UI_SETTING);
  EXPECT_EQ(host.calls()[0].item, form);
  EXPECT_EQ(host.calls()[0].sel, 2);
  EXPECT_EQ(host.calls()[0].flags, (DWORD)OPTIF_CHANGED);
  EXPECT_EQ(host.calls()[0].mode, (DWORD)OEMCUIP_DOCPROP);
  EXPECT_EQ(host.calls()[1].reason, CPSUICB_REASON_APPLYNOW);
  ASSERT_EQ(host.calls()[1].userData.size(), 48u);
  EXPECT_EQ(host.calls()[1].userData[0], 7);
}
