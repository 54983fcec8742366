// The page context's accessors over the printer interface's sheet state and
// a core driver's plug-in states, their empty values, the context of a
// window before its dialog is initialised, and the sub-dialog snapshot.
#include "page_context.h"

#include <gtest/gtest.h>
#include <win/winddiui.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/tavlin/plugin_host.h"
#include "testing/standin_fixture.h"
#include "testing/ui_sheet.h"

static_assert(PluginHost::kStateSize == sizeof(PluginSheetState));

namespace {

// Everything the accessors answer for one context.
struct Answers {
  OEMDEV *oemDev;
  DEVMODEW *publicDm;
  DevOption *devOption;
  HANDLE hPrinter;
  DWORD pluginFlags;
  BOOL canChangeDoc, canChangePrinter, documentSheet;
  DWORD sheetMode;
  PageWorkArea *workArea;
  OEMDEV *cancel;
  AcquiredDeviceState *acquired;
  OEMDEV *snapshot;
  BOOL subDialog;
};

Answers Ask(const PageContext *page) {
  return {Ui_GetOemDev(page),           Ui_GetPublicDevMode(page),         Ui_GetDevOption(page),
          Ui_GetPrinterHandle(page),    Ui_GetPluginFlags(page),           Ui_CanChangeDocSettings(page),
          Ui_CanChangePrinterSettings(page), Ui_IsDocumentSheet(page),    Ui_GetSheetModeFlag(page),
          Ui_GetPageWorkArea(page),     Ui_GetCancelBackup(page),          Ui_GetAcquiredDeviceState(page),
          Ui_GetSnapshotOemDev(page),   Ui_IsSubDialogOpen(page)};
}

void ExpectAnswers(const Answers &got, const Answers &want, const std::string &what) {
  EXPECT_EQ(got.oemDev, want.oemDev) << what;
  EXPECT_EQ(got.publicDm, want.publicDm) << what;
  EXPECT_EQ(got.devOption, want.devOption) << what;
  EXPECT_EQ(got.hPrinter, want.hPrinter) << what;
  EXPECT_EQ(got.pluginFlags, want.pluginFlags) << what;
  EXPECT_EQ(got.canChangeDoc, want.canChangeDoc) << what;
  EXPECT_EQ(got.canChangePrinter, want.canChangePrinter) << what;
  EXPECT_EQ(got.documentSheet, want.documentSheet) << what;
  EXPECT_EQ(got.sheetMode, want.sheetMode) << what;
  EXPECT_EQ(got.workArea, want.workArea) << what;
  EXPECT_EQ(got.cancel, want.cancel) << what;
  EXPECT_EQ(got.acquired, want.acquired) << what;
  EXPECT_EQ(got.snapshot, want.snapshot) << what;
  EXPECT_EQ(got.subDialog, want.subDialog) << what;
}

const Answers kEmpty = {nullptr, nullptr, nullptr, INVALID_HANDLE_VALUE, 0, 0, 0, 0, 0,
                        nullptr, nullptr, nullptr, nullptr, 0};

PageContext PageOf(void *state) {
  PageContext page = {};
  page.lParam = reinterpret_cast<LPARAM>(state);
  return page;
}

// A secondary state over a core driver's primary state.
std::unique_ptr<PluginSheetStateSecondary> Secondary(PluginHost &host) {
  auto second = std::make_unique<PluginSheetStateSecondary>();
  second->byForm = 1;
  second->byKind = PLUGIN_STATE_SECONDARY;
  second->hPrinter = reinterpret_cast<HANDLE>(0x2222);
  second->nSheetModeFlag = 7;
  second->bSubDialogOpen = 1;
  second->pPrimary = reinterpret_cast<PluginSheetState *>(host.state());
  return second;
}

TEST(PageContext, EachFormAnswersFromItsOwnPlaces) {
  UiSheet sheet(reinterpret_cast<HANDLE>(0x1111));
  UiState &ui = sheet.state();
  ui.dwSheetModeFlag = 3;
  ui.bSubDialogOpen = 1;
  ExpectAnswers(Ask(sheet.page()),
                {&ui.WorkSettings.DriverDM.OemDev, &ui.WorkSettings.DriverDM.dmPublic, &ui.WorkSettings.DevDM.Option,
                 ui.hPrinter, 0, 1, 1, 1, 3, &ui.PageWorkArea, &ui.CancelOemDev, &ui.AcquiredDevice,
                 &ui.SnapshotOemDev, 1},
                "the printer interface's sheet");
  ui.pWorkSettings = nullptr;
  Answers noSettings = Ask(sheet.page());
  EXPECT_EQ(noSettings.oemDev, nullptr);
  EXPECT_EQ(noSettings.publicDm, nullptr);
  EXPECT_EQ(noSettings.devOption, nullptr);
  EXPECT_EQ(noSettings.workArea, &ui.PageWorkArea);

  PluginHost host;
  auto *primary = reinterpret_cast<PluginSheetState *>(host.state());
  primary->nSheetModeFlag = 5;
  PageContext primaryPage = PageOf(primary);
  const Answers primaryAnswers = {reinterpret_cast<OEMDEV *>(host.oemDm().data()),
                                  host.cuiParam().pPublicDM,
                                  &primary->DevOption,
                                  host.uiParam().hPrinter,
                                  0,
                                  1,
                                  1,
                                  1,
                                  5,
                                  &primary->PageWorkArea,
                                  &primary->CancelOemDev,
                                  &primary->AcquiredDevice,
                                  &primary->SnapshotOemDev,
                                  0};
  ExpectAnswers(Ask(&primaryPage), primaryAnswers, "a primary plug-in state");

  // A secondary state: its own record, options, printer, mode, work area,
  // snapshot and flag; the public DEVMODE, rights, cancel backup and acquired
  // values are its primary's.
  auto second = Secondary(host);
  PageContext secondPage = PageOf(second.get());
  Answers secondAnswers = primaryAnswers;
  secondAnswers.oemDev = &second->Settings;
  secondAnswers.devOption = &second->DevOption;
  secondAnswers.hPrinter = second->hPrinter;
  secondAnswers.sheetMode = 7;
  secondAnswers.workArea = &second->PageWorkArea;
  secondAnswers.snapshot = &second->SnapshotOemDev;
  secondAnswers.subDialog = 1;
  ExpectAnswers(Ask(&secondPage), secondAnswers, "a secondary plug-in state");

  second->pPrimary = nullptr;
  Answers orphan = secondAnswers;
  orphan.publicDm = nullptr;
  orphan.canChangeDoc = orphan.canChangePrinter = orphan.documentSheet = 0;
  orphan.cancel = nullptr;
  orphan.acquired = nullptr;
  ExpectAnswers(Ask(&secondPage), orphan, "a secondary state without its primary");
}

TEST(PageContext, NoContextOrAStateOfNeitherFormGivesTheEmptyValues) {
  ExpectAnswers(Ask(nullptr), kEmpty, "null context");
  PageContext noState = {};
  ExpectAnswers(Ask(&noState), kEmpty, "context without a state");
  PluginHost host;
  for (BYTE kind : {0, 3, 255}) {
    host.state()[1] = kind;
    PageContext page = PageOf(host.state());
    ExpectAnswers(Ask(&page), kEmpty, "plug-in form kind " + std::to_string(kind));
  }
  // A primary whose host gave no records.
  host.state()[1] = PLUGIN_STATE_PRIMARY;
  auto *primary = reinterpret_cast<PluginSheetState *>(host.state());
  primary->pUiParam = nullptr;
  primary->pCuiParam = nullptr;
  PageContext page = PageOf(primary);
  Answers bare = Ask(&page);
  EXPECT_EQ(bare.oemDev, nullptr);
  EXPECT_EQ(bare.publicDm, nullptr);
  EXPECT_EQ(bare.hPrinter, INVALID_HANDLE_VALUE);
  EXPECT_EQ(bare.canChangeDoc, 0);
  EXPECT_EQ(bare.documentSheet, 0);
  EXPECT_EQ(bare.workArea, &primary->PageWorkArea);
}

TEST(PageContext, RightsAndDocumentSheetFollowTheSheetKindOrTheHostFlags) {
  struct Kind {
    int kind;
    BOOL document;
  } kinds[] = {{SHEET_KIND_DOCUMENT, 1}, {SHEET_KIND_DOCUMENT_ADVANCED, 1}, {SHEET_KIND_PRINTER_DEFAULTS, 0},
               {SHEET_KIND_PRINTER, 0}};
  for (const Kind &k : kinds) {
    UiSheet sheet(nullptr, k.kind);
    EXPECT_EQ(Ui_IsDocumentSheet(sheet.page()), k.document) << k.kind;
    EXPECT_EQ(reinterpret_cast<BYTE *>(&sheet.state())[1] != 0, k.kind == SHEET_KIND_PRINTER) << k.kind;
    sheet.state().bCanChange = 0;
    EXPECT_EQ(Ui_CanChangeDocSettings(sheet.page()), 0);
    EXPECT_EQ(Ui_CanChangePrinterSettings(sheet.page()), 0);
  }
  struct Flags {
    DWORD flags;
    BOOL document, canDoc, canPrinter;
  } flags[] = {
      {0, 1, 1, 1},
      {DM_USER_DEFAULT, 0, 1, 1},
      {DM_USER_DEFAULT | DM_ADVANCED, 1, 1, 1},
      {DM_ADVANCED, 1, 1, 1},
      {DM_NOPERMISSION, 1, 0, 1},
      {DPS_NOPERMISSION, 1, 1, 0},
  };
  for (const Flags &f : flags) {
    PluginHost host;
    host.uiParam().dwFlags = f.flags;
    auto second = Secondary(host);
    for (void *state : {static_cast<void *>(host.state()), static_cast<void *>(second.get())}) {
      PageContext page = PageOf(state);
      EXPECT_EQ(Ui_GetPluginFlags(&page), f.flags);
      EXPECT_EQ(Ui_IsDocumentSheet(&page), f.document) << f.flags;
      EXPECT_EQ(Ui_CanChangeDocSettings(&page), f.canDoc) << f.flags;
      EXPECT_EQ(Ui_CanChangePrinterSettings(&page), f.canPrinter) << f.flags;
    }
  }
}

TEST(PageContext, OpeningASubDialogTakesASnapshotOfTheRecordBeingEdited) {
  UiSheet sheet;
  sheet.record().nNup = 4;
  Ui_SetSubDialogOpen(sheet.page(), 1);
  EXPECT_EQ(Ui_IsSubDialogOpen(sheet.page()), 1);
  EXPECT_EQ(sheet.state().SnapshotOemDev.nNup, 4);
  // The sub-dialog edits the record; the snapshot keeps the state from before.
  sheet.record().nNup = 2;
  EXPECT_EQ(Ui_GetSnapshotOemDev(sheet.page())->nNup, 4);
  Ui_SetSubDialogOpen(sheet.page(), 0);
  EXPECT_EQ(Ui_IsSubDialogOpen(sheet.page()), 0);
  EXPECT_EQ(sheet.state().SnapshotOemDev.nNup, 4) << "closing takes no snapshot and copies nothing back";
  EXPECT_EQ(sheet.record().nNup, 2);

  // Without settings only the flag is stored.
  sheet.state().pWorkSettings = nullptr;
  Ui_SetSubDialogOpen(sheet.page(), 1);
  EXPECT_EQ(sheet.state().bSubDialogOpen, 1);
  EXPECT_EQ(sheet.state().SnapshotOemDev.nNup, 4);

  PluginHost host;
  reinterpret_cast<OEMDEV *>(host.oemDm().data())->nNup = 3;
  auto second = Secondary(host);
  second->bSubDialogOpen = 0;
  second->Settings.nNup = 5;
  PageContext primaryPage = PageOf(host.state()), secondPage = PageOf(second.get());
  auto *primary = reinterpret_cast<PluginSheetState *>(host.state());
  Ui_SetSubDialogOpen(&primaryPage, 1);
  EXPECT_EQ(primary->bSubDialogOpen, 1);
  EXPECT_EQ(primary->SnapshotOemDev.nNup, 3);
  Ui_SetSubDialogOpen(&secondPage, 1);
  EXPECT_EQ(second->bSubDialogOpen, 1);
  EXPECT_EQ(second->SnapshotOemDev.nNup, 5);
  EXPECT_EQ(primary->SnapshotOemDev.nNup, 3);

  Ui_SetSubDialogOpen(nullptr, 1);  // nothing to store
}

// A dialog that looks at its context at every message: the font arrives
// before WM_INITDIALOG stores the context.
struct Seen {
  bool atFont = false;
  Answers font{};
  Answers init{};
  const PageContext *fontContext = nullptr;
};
Seen *g_seen = nullptr;

INT_PTR CALLBACK LookingProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_SETFONT) {
    PageContext *page = Ui_GetPageContext(hwnd);
    g_seen->atFont = true;
    g_seen->fontContext = page;
    g_seen->font = Ask(page);
    // Whatever a handler writes into the stand-in context does not outlive the call.
    if (PageWorkArea *work = Ui_GetPageWorkArea(page)) work->dwFlags = 0xFFFF;
    page->lParam = 0;
  }
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    g_seen->init = Ask(Ui_GetPageContext(hwnd));
    return TRUE;
  }
  return FALSE;
}

class PageContextWindow : public StandinTest {};

TEST_F(PageContextWindow, AMessageBeforeTheDialogIsInitialisedReadsAZeroContext) {
  // A classic template with a font and no controls.
  std::vector<DWORD> storage(32, 0);
  auto *t = reinterpret_cast<DLGTEMPLATE *>(storage.data());
  t->style = DS_SETFONT | WS_POPUP;
  t->cx = 100;
  t->cy = 50;
  WORD *p = reinterpret_cast<WORD *>(reinterpret_cast<BYTE *>(t) + 18);
  *p++ = 0;  // menu
  *p++ = 0;  // class
  *p++ = 0;  // title
  *p++ = 8;  // point size
  for (char16_t ch : std::u16string(u"MS Shell Dlg")) *p++ = ch;
  *p = 0;

  UiSheet sheet(reinterpret_cast<HANDLE>(0x1111));
  Seen seen;
  g_seen = &seen;
  HWND hwnd = CreateDialogIndirectParamW(nullptr, t, nullptr, LookingProc, reinterpret_cast<LPARAM>(sheet.page()));
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(seen.atFont);
  EXPECT_NE(seen.fontContext, sheet.page());
  EXPECT_EQ(seen.font.oemDev, nullptr);
  EXPECT_EQ(seen.font.publicDm, nullptr);
  EXPECT_EQ(seen.font.devOption, nullptr);
  EXPECT_EQ(seen.font.hPrinter, nullptr) << "printer handle 0";
  EXPECT_EQ(seen.font.canChangeDoc, 0);
  EXPECT_EQ(seen.font.canChangePrinter, 0);
  EXPECT_EQ(seen.font.subDialog, 0);
  ASSERT_NE(seen.font.workArea, nullptr) << "inline areas point into the zero state";
  EXPECT_EQ(seen.init.oemDev, &sheet.record());
  EXPECT_EQ(seen.init.hPrinter, sheet.state().hPrinter);
  EXPECT_EQ(Ui_GetPageContext(hwnd), sheet.page());
  DestroyWindow(hwnd);

  // The next window without a context finds the stand-in zero again.
  PageContext *fallback = Ui_GetPageContext(nullptr);
  EXPECT_NE(fallback->lParam, 0);
  EXPECT_EQ(Ui_GetPageWorkArea(fallback)->dwFlags, 0u);
  PageWorkArea zero;
  memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(memcmp(Ui_GetPageWorkArea(fallback), &zero, sizeof(zero)), 0);
  g_seen = nullptr;
}

}  // namespace
