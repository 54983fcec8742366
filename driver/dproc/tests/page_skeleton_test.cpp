// The page skeleton's order of hooks, the common switch, the change protocol
// around the constraint engine, the sub-dialog bracket and the Enter-key
// guard.
#include <gtest/gtest.h>
#include <standin/paths.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>
#include <win/windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "dproc.h"
#include "sheet/page_skeleton.h"
#include "testing/ui_sheet.h"

namespace {

std::vector<std::string> g_calls;
PageContext *g_seenContext = nullptr;
HWND g_page = nullptr;

// Recording doubles of every hook.
PageHooks RecordingHooks() {
  PageHooks h = {};
  h.pfnTabTooltips = [](HWND) { g_calls.push_back("tabtips"); };
  h.pfnPresetCombo = [](HWND hPage, UINT, WPARAM, LPARAM) -> INT_PTR {
    g_calls.push_back("presets");
    g_seenContext = Page_GetStoredContext(hPage);
    return 77;
  };
  h.pfnViewAndWebButtons = [](int, HWND, UINT, WPARAM, LPARAM) { g_calls.push_back("common"); };
  h.pfnInstallPaperLists = [](HWND, UINT, WPARAM, LPARAM) -> BOOL {
    g_calls.push_back("install");
    return TRUE;
  };
  h.pfnFreePaperLists = [](HWND, LPARAM) { g_calls.push_back("free"); };
  h.pfnComboHook = [](HWND, UINT, WPARAM, LPARAM) { g_calls.push_back("combo"); };
  h.pfnWarnMissingUser = [](HWND, WPARAM, LPARAM) { g_calls.push_back("warn"); };
  h.pfnDoConstraints = [](int32_t, HWND, HWND, WORD, int32_t, LONG_PTR) -> int { return 0; };
  h.pfnDispHintControl = [](HWND, PROPSHEETPAGEW *, int) -> int { return 0; };
  h.pfnMarkPresetModified = [](HWND, OEMDEV *) {};
  return h;
}

BOOL g_deviceHandles = FALSE;
INT_PTR DeviceHook(int nTemplateId, HWND, UINT, WPARAM, LPARAM, BOOL *pbHandled) {
  g_calls.push_back("device " + std::to_string(nTemplateId));
  *pbHandled = g_deviceHandles;
  return 4242;
}

struct LogoCall {
  int calls = 0;
  int logo = 0;
} g_logo;
BOOL DrawLogo(HDC, HWND, const RECT *, int nLogo) {
  ++g_logo.calls;
  g_logo.logo = nLogo;
  return TRUE;
}

int g_leaveAnswer = 0;
int g_leaveFlagSeen = -1;
PageHandlers RecordingHandlers(int nTemplateId) {
  PageHandlers h = {};
  h.nTemplateId = nTemplateId;
  h.nLogo = 1;
  h.pfnInitDialog = [](HWND, PageContext *, WPARAM) -> INT_PTR {
    g_calls.push_back("own");
    return 1;
  };
  h.pfnCommand = [](HWND, PageContext *, WPARAM, LPARAM) -> INT_PTR {
    g_calls.push_back("own");
    return 1;
  };
  h.pfnOther = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
    g_calls.push_back("own");
    return 0;
  };
  h.pfnLeaveCheck = [](HWND, PageContext *pPage) -> int {
    g_leaveFlagSeen = Ui_GetPageWorkArea(pPage)->bLeaveCheck;
    return g_leaveAnswer;
  };
  return h;
}

// Records what the page's sheet is told.
int g_sheetChanged = 0;
INT_PTR CALLBACK SheetProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
  if (uMsg == PSM_CHANGED && reinterpret_cast<HWND>(wParam) == g_page) ++g_sheetChanged;
  return 0;
}

constexpr int kIdCombo = 1000, kIdCheck = 1014, kIdEdit = 1033;

class PageSkeletonTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    InitCommonControls();
    g_calls.clear();
    g_seenContext = nullptr;
    g_deviceHandles = FALSE;
    g_sheetChanged = 0;
    g_logo = {};
    g_PageHooks = RecordingHooks();
    DialogSpec sheetSpec;
    sheetSpec.style = WS_POPUP | WS_VISIBLE;
    const std::vector<BYTE> sheetBytes = BuildTemplate(sheetSpec, false);
    sheet_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(sheetBytes.data()), nullptr,
                                        SheetProc, 0);
    ASSERT_NE(sheet_, nullptr);
    DialogSpec spec;
    spec.style = DS_SETFONT | WS_CHILD | WS_VISIBLE;
    spec.items = {
        {kComboBox, nullptr, u"", kIdCombo, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 5, 80, 60},
        {kButton, nullptr, u"Collate", kIdCheck, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 25, 80, 12},
        {kEdit, nullptr, u"100", kIdEdit, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 45, 40, 12},
    };
    const std::vector<BYTE> bytes = BuildTemplate(spec, false);
    page_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), sheet_, nullptr, 0);
    ASSERT_NE(page_, nullptr) << GetLastError();
    g_page = page_;
    for (int id : {9, 11, 256}) {
      const LRESULT n = SendDlgItemMessageW(page_, kIdCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"paper"));
      SendDlgItemMessageW(page_, kIdCombo, CB_SETITEMDATA, WPARAM(n), id);
    }
  }
  void TearDown() override {
    g_PageHooks = Page_DefaultHooks();
    memset(g_UiModule.DeviceProcs.Slots, 0, sizeof(g_UiModule.DeviceProcs.Slots));
    Page_ResetEnterGuards();
    Standin_UiReset();
    StandinTest::TearDown();
  }
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
  UiSheet sheetState_;
};

std::string Joined(const std::vector<std::string> &calls) {
  std::string s;
  for (const std::string &c : calls) s += (s.empty() ? "" : ", ") + c;
  return s;
}

TEST_F(PageSkeletonTest, HooksSeeEachMessageInTheSkeletonsOrder) {
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] = reinterpret_cast<FARPROC>(DeviceHook);
  const LPARAM context = reinterpret_cast<LPARAM>(sheetState_.page());
  struct Case {
    int nTemplate;
    UINT uMsg;
    const char *expected;
  } cases[] = {
      {PAGE_TEMPLATE_BASICS, WM_INITDIALOG, "tabtips, presets, common, install, device 100, combo, warn, own"},
      {PAGE_TEMPLATE_BASICS, WM_COMMAND, "presets, common, device 100, combo, own"},
      {PAGE_TEMPLATE_BASICS, WM_DESTROY, "presets, common, free, device 100, combo, own"},
      {PAGE_TEMPLATE_OTHER, WM_INITDIALOG, "tabtips, presets, common, install, device 187, combo, warn, own"},
      {PAGE_TEMPLATE_INITIALIZE, WM_INITDIALOG, "tabtips, presets, common, install, device 161, warn, own"},
      {PAGE_TEMPLATE_VERSION, WM_INITDIALOG, "tabtips, device 106, warn, own"},
      {PAGE_TEMPLATE_VERSION, WM_COMMAND, "device 106, own"},
      {PAGE_TEMPLATE_CONFIGURE, WM_INITDIALOG, "device 102, combo, own"},
      {PAGE_TEMPLATE_SETTINGS, WM_INITDIALOG, "device 107, own"},
  };
  for (const Case &c : cases) {
    g_calls.clear();
    const PageHandlers handlers = RecordingHandlers(c.nTemplate);
    Page_RunSkeleton(&handlers, page_, c.uMsg, 0, c.uMsg == WM_INITDIALOG ? context : 0);
    EXPECT_EQ(Joined(g_calls), c.expected) << c.nTemplate << " message " << c.uMsg;
  }
  // The context is in DWLP_USER before the first hook sees WM_INITDIALOG.
  SetWindowLongPtrW(page_, DWLP_USER, 0);
  const PageHandlers basics = RecordingHandlers(PAGE_TEMPLATE_BASICS);
  Page_RunSkeleton(&basics, page_, WM_INITDIALOG, 0, context);
  EXPECT_EQ(g_seenContext, sheetState_.page());

  // A message the device library handles goes no further, with its result.
  g_deviceHandles = TRUE;
  g_calls.clear();
  EXPECT_EQ(Page_RunSkeleton(&basics, page_, WM_COMMAND, MAKEWPARAM(kIdCheck, BN_CLICKED), 0), 4242);
  EXPECT_EQ(Joined(g_calls), "presets, common, device 100");
  // Without the device library the step is skipped.
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] = nullptr;
  g_calls.clear();
  EXPECT_EQ(Page_RunSkeleton(&basics, page_, WM_COMMAND, MAKEWPARAM(kIdCheck, BN_CLICKED), 0), 1);
  EXPECT_EQ(Joined(g_calls), "presets, common, combo, own");
}

// A procedure serves its template's variants: the steps and the device
// library's hook follow the template the page window shows (its
// identifier), the page-common handler keeps the procedure's own number.
TEST_F(PageSkeletonTest, TheShownTemplateChoosesTheStepsAndTellsTheDeviceHook) {
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] = reinterpret_cast<FARPROC>(DeviceHook);
  static int commonId = 0;
  g_PageHooks.pfnViewAndWebButtons = [](int nTemplate, HWND, UINT, WPARAM, LPARAM) {
    commonId = nTemplate;
    g_calls.push_back("common");
  };
  const LPARAM context = reinterpret_cast<LPARAM>(sheetState_.page());
  struct Case {
    int nShown;      // the page window's identifier
    int nProcedure;  // the handlers' template
    const char *expected;
  } cases[] = {
      {PAGE_TEMPLATE_CONFIGURE, PAGE_TEMPLATE_CONFIGURE, "device 102, combo, own"},
      {PAGE_TEMPLATE_CONFIGURE_TRAYS, PAGE_TEMPLATE_CONFIGURE, "device 156, combo, own"},
      {PAGE_TEMPLATE_CONFIGURE_NO_PICTURE, PAGE_TEMPLATE_CONFIGURE, "device 177, combo, own"},
      {PAGE_TEMPLATE_OVERLAY, PAGE_TEMPLATE_OVERLAY, "tabtips, presets, common, install, device 104, combo, warn, own"},
      {PAGE_TEMPLATE_OVERLAY_NO_STAMPS, PAGE_TEMPLATE_OVERLAY,
       "tabtips, presets, common, install, device 190, combo, warn, own"},
      {PAGE_TEMPLATE_FINISH_BINDING, PAGE_TEMPLATE_FINISH,
       "tabtips, presets, common, install, device 109, combo, warn, own"},
      // A page window without an identifier counts as the procedure's template.
      {0, PAGE_TEMPLATE_OTHER, "tabtips, presets, common, install, device 187, combo, warn, own"},
  };
  for (const Case &c : cases) {
    g_calls.clear();
    commonId = 0;
    SetWindowLongPtrW(page_, GWLP_ID, c.nShown);
    const PageHandlers handlers = RecordingHandlers(c.nProcedure);
    Page_RunSkeleton(&handlers, page_, WM_INITDIALOG, 0, context);
    EXPECT_EQ(Joined(g_calls), c.expected) << c.nShown;
    if (Page_GetSkeletonSteps(c.nProcedure) & PAGE_STEP_COMMON) {
      EXPECT_EQ(commonId, c.nProcedure) << c.nShown;
    }
    EXPECT_EQ(Page_GetSkeletonSteps(c.nShown ? c.nShown : c.nProcedure), Page_GetSkeletonSteps(c.nProcedure));
  }
  SetWindowLongPtrW(page_, GWLP_ID, 0);
}

// The variants of the template library opened in a sheet as a hosting core
// driver adds them (no trampoline gives the page its identifier): the page
// takes its template's number, and the Configure, Stamp/Composition and
// Finish procedures run the skeleton row of the variant shown.
TEST_F(PageSkeletonTest, TheLibrarysVariantsRunTheirRowsInASheet) {
  HMODULE templates = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
  ASSERT_NE(templates, nullptr);
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] = reinterpret_cast<FARPROC>(DeviceHook);
  static int procedure = 0;
  static std::vector<std::string> initCalls;
  struct Case {
    int nTemplate;
    int nProcedure;
    const char *expected;
  } cases[] = {
      {102, PAGE_TEMPLATE_CONFIGURE, "device 102, combo, own"},
      {156, PAGE_TEMPLATE_CONFIGURE, "device 156, combo, own"},
      {177, PAGE_TEMPLATE_CONFIGURE, "device 177, combo, own"},
      {104, PAGE_TEMPLATE_OVERLAY, "tabtips, presets, common, install, device 104, combo, warn, own"},
      {190, PAGE_TEMPLATE_OVERLAY, "tabtips, presets, common, install, device 190, combo, warn, own"},
      {109, PAGE_TEMPLATE_FINISH, "tabtips, presets, common, install, device 109, combo, warn, own"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nTemplate);
    procedure = c.nProcedure;
    initCalls.clear();
    g_calls.clear();
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.hInstance = templates;
    page.pszTemplate = MAKEINTRESOURCEW(c.nTemplate);
    page.lParam = reinterpret_cast<LPARAM>(sheetState_.page());
    page.pfnDlgProc = [](HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      if (uMsg == WM_INITDIALOG) g_calls.clear();
      const PageHandlers handlers = RecordingHandlers(procedure);
      const INT_PTR r = Page_RunSkeleton(&handlers, hPage, uMsg, wParam, lParam);
      if (uMsg == WM_INITDIALOG) initCalls = g_calls;
      return r;
    };
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof(sheet);
    sheet.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    sheet.pszCaption = u"";
    sheet.nPages = 1;
    sheet.ppsp = &page;
    const UI_ACTION cancel[] = {UiEnd(IDCANCEL)};
    ASSERT_TRUE(Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, cancel, 1));
    PropertySheetW(&sheet);
    EXPECT_EQ(Joined(initCalls), c.expected);
  }
  FreeLibrary(templates);
}

TEST_F(PageSkeletonTest, CommonSwitchAnswers) {
  const PageHandlers handlers = RecordingHandlers(PAGE_TEMPLATE_BASICS);
  // No page context: WM_COMMAND does nothing.
  SetWindowLongPtrW(page_, DWLP_USER, 0);
  EXPECT_EQ(Page_RunSkeleton(&handlers, page_, WM_COMMAND, MAKEWPARAM(kIdCheck, BN_CLICKED), 0), 0);
  EXPECT_EQ(Joined(g_calls), "presets, common, combo") << "the page's handler is not reached";

  SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(sheetState_.page()));
  // The leave check keeps the page with DWLP_MSGRESULT 1, the flag set only meanwhile.
  PSHNOTIFY notify = {};
  notify.hdr.hwndFrom = sheet_;
  notify.hdr.code = PSN_KILLACTIVE;
  for (int answer : {1, 0}) {
    g_leaveAnswer = answer;
    g_leaveFlagSeen = -1;
    SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
    EXPECT_EQ(Page_RunSkeleton(&handlers, page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify)), answer);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), answer);
    EXPECT_EQ(g_leaveFlagSeen, 1);
    EXPECT_EQ(sheetState_.workArea().bLeaveCheck, 0);
  }
  // Other notifications: 0.
  notify.hdr.code = PSN_RESET;
  EXPECT_EQ(Page_RunSkeleton(&handlers, page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify)), 0);

  // WM_PAINT draws the page's logo when the device library offers it.
  EXPECT_EQ(Page_RunSkeleton(&handlers, page_, WM_PAINT, 0, 0), 1);
  EXPECT_EQ(g_logo.calls, 0);
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DRAW_LOGO_IMAGE] = reinterpret_cast<FARPROC>(DrawLogo);
  EXPECT_EQ(Page_RunSkeleton(&handlers, page_, WM_PAINT, 0, 0), 1);
  EXPECT_EQ(g_logo.calls, 1);
  EXPECT_EQ(g_logo.logo, 1);
  // A null handler table answers nothing.
  EXPECT_EQ(Page_RunSkeleton(nullptr, page_, WM_COMMAND, 0, 0), 0);
}

// ---- the change protocol

int g_engineResult = 0;
int g_engineCalls = 0;
WORD g_engineControl = 0;
std::string g_slotDuring;
int g_marks = 0;
int g_hints = 0;
int g_reselects = 0;
int g_refreshes = 0;
PageWorkArea *g_area = nullptr;

struct ProtocolCase {
  const char *what;
  int control;
  int result;
  bool reverted, reselected, focusBack, changed;
};

class ChangeProtocolTest : public PageSkeletonTest {
 protected:
  void SetUp() override {
    PageSkeletonTest::SetUp();
    g_engineResult = g_engineCalls = g_marks = g_hints = g_reselects = g_refreshes = 0;
    g_slotDuring.clear();
    g_area = &sheetState_.workArea();
    g_PageHooks.pfnDoConstraints = [](int32_t bBindOnly, HWND, HWND, WORD wControl, int32_t nOption,
                                      LONG_PTR) -> int {
      ++g_engineCalls;
      g_engineControl = wControl;
      EXPECT_EQ(bBindOnly, 0);
      EXPECT_EQ(nOption, -1);
      const PreviewSlot16 slot = g_area->Overrides.nPaperSize;
      g_slotDuring = std::to_string(slot.bSet) + ":" + std::to_string(slot.value);
      return g_engineResult;
    };
    g_PageHooks.pfnDispHintControl = [](HWND, PROPSHEETPAGEW *, int nId) -> int {
      EXPECT_EQ(nId, PAGE_TEMPLATE_BASICS);
      return ++g_hints;
    };
    g_PageHooks.pfnMarkPresetModified = [](HWND, OEMDEV *) { ++g_marks; };
  }

  // The protocol for one of the three controls, on the sheet's record.
  PageChange ChangeOf(int control) {
    PageChange c = {};
    c.hPage = page_;
    c.pPage = sheetState_.page();
    c.nTemplateId = PAGE_TEMPLATE_BASICS;
    c.wControl = WORD(control);
    c.nMembers = 1;
    c.bMarkPreset = TRUE;
    c.bEditField = control == kIdEdit;
    OEMDEV &r = sheetState_.record();
    c.pfnReselect = [](const PageChange *p) {
      ++g_reselects;
      OEMDEV &rec = *Ui_GetOemDev(p->pPage);
      if (p->wControl == kIdCombo) {
        int16_t id;
        memcpy(&id, &rec.nPaperSize, sizeof(id));
        for (int i = 0; i < 3; ++i)
          if (SendDlgItemMessageW(p->hPage, kIdCombo, CB_GETITEMDATA, i, 0) == id)
            SendDlgItemMessageW(p->hPage, kIdCombo, CB_SETCURSEL, i, 0);
      } else if (p->wControl == kIdCheck) {
        CheckDlgButton(p->hPage, kIdCheck, rec.bCollate ? BST_CHECKED : BST_UNCHECKED);
      } else {
        SetDlgItemInt(p->hPage, kIdEdit, UINT(uint16_t(rec.nScale)), FALSE);
      }
    };
    c.pfnRefresh = [](const PageChange *) { ++g_refreshes; };
    if (control == kIdCombo) {
      c.Members[0] = {&r.nPaperSize, sizeof(r.nPaperSize), int(offsetof(PreviewOverrides, nPaperSize))};
      c.pfnRead = [](const PageChange *p) -> BOOL {
        const LRESULT sel = SendDlgItemMessageW(p->hPage, kIdCombo, CB_GETCURSEL, 0, 0);
        if (sel < 0) return FALSE;
        const int16_t id = int16_t(SendDlgItemMessageW(p->hPage, kIdCombo, CB_GETITEMDATA, WPARAM(sel), 0));
        memcpy(p->Members[0].pValue, &id, sizeof(id));
        return TRUE;
      };
    } else if (control == kIdCheck) {
      c.Members[0] = {&r.bCollate, sizeof(r.bCollate), PAGE_NO_OVERRIDE};
      c.pfnRead = [](const PageChange *p) -> BOOL {
        *static_cast<uint8_t *>(p->Members[0].pValue) = IsDlgButtonChecked(p->hPage, kIdCheck) == BST_CHECKED;
        return TRUE;
      };
    } else {
      c.Members[0] = {&r.nScale, sizeof(r.nScale), PAGE_NO_OVERRIDE};
      c.pfnRead = [](const PageChange *p) -> BOOL {
        BOOL ok = FALSE;
        const int16_t v = int16_t(GetDlgItemInt(p->hPage, kIdEdit, &ok, FALSE));
        if (ok) memcpy(p->Members[0].pValue, &v, sizeof(v));
        return ok;
      };
    }
    return c;
  }
};

TEST_F(ChangeProtocolTest, ResultsAgainstAComboACheckBoxAndAnEdit) {
  const ProtocolCase cases[] = {
      {"combo, nothing done", kIdCombo, 0, false, false, false, true},
      {"combo, refused", kIdCombo, 100, true, true, false, false},
      {"combo, conflict", kIdCombo, 101, true, true, false, false},
      {"combo, page updated", kIdCombo, 199, false, false, false, true},
      {"check box, nothing done", kIdCheck, 0, false, false, false, true},
      {"check box, refused", kIdCheck, 100, true, true, false, false},
      {"check box, conflict", kIdCheck, 101, true, true, false, false},
      {"check box, page updated", kIdCheck, 199, false, false, false, true},
      {"edit, nothing done", kIdEdit, 0, false, false, false, true},
      {"edit, refused", kIdEdit, 100, true, true, true, false},
      {"edit, conflict keeps the typed value", kIdEdit, 101, false, false, false, true},
      {"edit, page updated", kIdEdit, 199, false, false, false, true},
  };
  OEMDEV &r = sheetState_.record();
  for (const ProtocolCase &c : cases) {
    // Old state: paper 9, collate off, zoom 100; the user picks 11, checks, types 250.
    const int16_t oldPaper = 9, oldScale = 100;
    memcpy(&r.nPaperSize, &oldPaper, sizeof(oldPaper));
    r.bCollate = 0;
    memcpy(&r.nScale, &oldScale, sizeof(oldScale));
    SendDlgItemMessageW(page_, kIdCombo, CB_SETCURSEL, 1, 0);
    CheckDlgButton(page_, kIdCheck, BST_CHECKED);
    SetDlgItemInt(page_, kIdEdit, 250, FALSE);
    SetFocus(GetDlgItem(page_, kIdCheck));
    SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
    g_engineResult = c.result;
    g_engineCalls = g_marks = g_hints = g_reselects = g_refreshes = g_sheetChanged = 0;
    g_slotDuring.clear();

    BOOL bChanged = -1;
    EXPECT_EQ(Page_RunChangeProtocol(&(const PageChange &)ChangeOf(c.control), &bChanged), c.result) << c.what;

    int16_t paper, scale;
    memcpy(&paper, &r.nPaperSize, sizeof(paper));
    memcpy(&scale, &r.nScale, sizeof(scale));
    if (c.control == kIdCombo) {
      EXPECT_EQ(paper, c.reverted ? 9 : 11) << c.what;
      EXPECT_EQ(SendDlgItemMessageW(page_, kIdCombo, CB_GETCURSEL, 0, 0), c.reverted ? 0 : 1) << c.what;
      EXPECT_EQ(g_slotDuring, "1:9") << c.what << ": the preview keeps the old paper while checked";
    } else {
      EXPECT_EQ(g_slotDuring, "0:0") << c.what << ": no slot for this member";
    }
    if (c.control == kIdCheck) {
      EXPECT_EQ(r.bCollate, c.reverted ? 0 : 1) << c.what;
      EXPECT_EQ(IsDlgButtonChecked(page_, kIdCheck), c.reverted ? BST_UNCHECKED : BST_CHECKED) << c.what;
    }
    if (c.control == kIdEdit) {
      EXPECT_EQ(scale, c.reverted ? 100 : 250) << c.what;
    }
    EXPECT_EQ(g_engineCalls, 1) << c.what;
    EXPECT_EQ(g_engineControl, c.control) << c.what;
    EXPECT_EQ(g_reselects, c.reselected ? 1 : 0) << c.what;
    EXPECT_EQ(GetFocus() == GetDlgItem(page_, kIdEdit), c.focusBack) << c.what;
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), c.focusBack ? 1 : 0) << c.what;
    EXPECT_EQ(g_sheetChanged, c.changed ? 1 : 0) << c.what;
    EXPECT_EQ(g_marks, c.changed ? 1 : 0) << c.what;
    EXPECT_EQ(bChanged, c.changed ? TRUE : FALSE) << c.what;
    EXPECT_EQ(g_hints, 1) << c.what;
    EXPECT_EQ(g_refreshes, 1) << c.what;
    const PreviewSlot16 slot = sheetState_.workArea().Overrides.nPaperSize;
    EXPECT_EQ(slot.bSet, 0) << c.what << ": slot cleared";
    EXPECT_EQ(int(slot.value), 0) << c.what;
  }
}

TEST_F(ChangeProtocolTest, UnchangedRefusedReadAndPagesWithoutPresetsOrContext) {
  OEMDEV &r = sheetState_.record();
  const int16_t paper9 = 9;
  memcpy(&r.nPaperSize, &paper9, sizeof(paper9));
  // The same paper again: checked, but no change is reported.
  SendDlgItemMessageW(page_, kIdCombo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Page_RunChangeProtocol(&(const PageChange &)ChangeOf(kIdCombo), nullptr), 0);
  EXPECT_EQ(g_sheetChanged, 0);
  EXPECT_EQ(g_marks, 0);

  // No selection: the handler stops, the engine is not asked, the slot is clear.
  SendDlgItemMessageW(page_, kIdCombo, CB_SETCURSEL, WPARAM(-1), 0);
  g_engineCalls = g_hints = 0;
  EXPECT_EQ(Page_RunChangeProtocol(&(const PageChange &)ChangeOf(kIdCombo), nullptr), PAGE_CHANGE_NOT_READ);
  EXPECT_EQ(g_engineCalls, 0);
  EXPECT_EQ(g_hints, 0);
  EXPECT_EQ(sheetState_.workArea().Overrides.nPaperSize.bSet, 0);

  // A page without presets reports the change to the sheet only.
  CheckDlgButton(page_, kIdCheck, BST_CHECKED);
  r.bCollate = 0;
  PageChange change = ChangeOf(kIdCheck);
  change.bMarkPreset = FALSE;
  EXPECT_EQ(Page_RunChangeProtocol(&change, nullptr), 0);
  EXPECT_EQ(g_sheetChanged, 1);
  EXPECT_EQ(g_marks, 0);

  // Without a context the work area is not touched and the member still changes.
  SendDlgItemMessageW(page_, kIdCombo, CB_SETCURSEL, 2, 0);
  change = ChangeOf(kIdCombo);
  change.pPage = nullptr;
  g_area = nullptr;
  g_PageHooks.pfnDoConstraints = [](int32_t, HWND, HWND, WORD, int32_t, LONG_PTR) -> int { return 0; };
  g_PageHooks.pfnMarkPresetModified = [](HWND, OEMDEV *pOemDev) { EXPECT_EQ(pOemDev, nullptr); };
  int16_t paper;
  change.Members[0].pValue = &paper;
  paper = 9;
  EXPECT_EQ(Page_RunChangeProtocol(&change, nullptr), 0);
  EXPECT_EQ(paper, 256);

  // Malformed requests change nothing.
  change.nMembers = 0;
  EXPECT_EQ(Page_RunChangeProtocol(&change, nullptr), PAGE_CHANGE_NOT_READ);
  EXPECT_EQ(Page_RunChangeProtocol(nullptr, nullptr), PAGE_CHANGE_NOT_READ);
}

// ---- detail dialogs and the Enter-key guard

int g_subDialogFlag = -1;
INT_PTR CALLBACK SubDialogProc(HWND hDlg, UINT uMsg, WPARAM, LPARAM lParam) {
  if (uMsg != WM_INITDIALOG) return 0;
  g_subDialogFlag = Ui_IsSubDialogOpen(reinterpret_cast<PageContext *>(lParam));
  EndDialog(hDlg, 1);
  return 1;
}

TEST_F(PageSkeletonTest, SubDialogsRunWithTheFlagSetAndTheContextAsParameter) {
  std::u16string path;
  ASSERT_TRUE(Standin_PosixPathToWin(DLGFIX_DLL, path));
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  const HMODULE saved = g_UiModule.hDlgRes;
  g_UiModule.hDlgRes = module;
  EXPECT_EQ(Page_RunSubDialog(page_, sheetState_.page(), 300, SubDialogProc), 1);
  EXPECT_EQ(g_subDialogFlag, 1);
  EXPECT_FALSE(Ui_IsSubDialogOpen(sheetState_.page()));
  // A template that is missing: -1, and the flag is cleared again.
  EXPECT_EQ(Page_RunSubDialog(page_, sheetState_.page(), 9999, SubDialogProc), -1);
  EXPECT_FALSE(Ui_IsSubDialogOpen(sheetState_.page()));
  g_UiModule.hDlgRes = saved;
  FreeLibrary(module);
}

TEST_F(PageSkeletonTest, OneEnterPressOpensTheDialogOnce) {
  // Key up: always.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Page_EnterGuardAllows(PAGE_GUARD_PAPER_SIZE));
  // Key down: the selection is reported twice, the dialog opens on the first.
  Standin_UiSetKeyState(VK_RETURN, TRUE, FALSE);
  EXPECT_TRUE(Page_EnterGuardAllows(PAGE_GUARD_PAPER_SIZE));
  EXPECT_FALSE(Page_EnterGuardAllows(PAGE_GUARD_PAPER_SIZE));
  // Each handler has its own toggle.
  EXPECT_TRUE(Page_EnterGuardAllows(PAGE_GUARD_JOB_RETENTION));
  EXPECT_TRUE(Page_EnterGuardAllows(PAGE_GUARD_PAPER_SIZE)) << "the next press";
  Standin_UiSetKeyState(VK_RETURN, FALSE, FALSE);
  EXPECT_TRUE(Page_EnterGuardAllows(PAGE_GUARD_OUT_PAPER_SIZE));
}

}  // namespace
