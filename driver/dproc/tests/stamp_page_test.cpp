// The Stamp/Composition page on templates 104 and 190: what each form
// shows, the stamp checks under the constraint engine, Default with the
// built-in watermarks, the enable rules, the watermark list's position and
// text-fit check, and the rights of two printers' sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/gdi_log.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/prsht.h>

#include "constraints/engine.h"
#include "overlay/form_lists.h"
#include "pages/stamp.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "testing/ui_sheet.h"
#include "testing/xdt_fixture.h"
#include "ui_fixture.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"
#include "watermark/store.h"

namespace {

int g_marks;
int g_constraintResult;
std::vector<int> g_constraintControls;

class StampPageTest : public UiModuleTest {
 public:
  bool Visible(int id) { return (GetWindowLongW(GetDlgItem(page_, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
  bool Checked(int id) { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }
  HWND page_ = nullptr;

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpForDialogs());
    images_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
    g_UiModule.hImgRes = images_;
    g_PageHooks.pfnMarkPresetModified = [](HWND, OEMDEV *) { ++g_marks; };
    g_PageHooks.pfnDoConstraints = [](int32_t, HWND, HWND, WORD wControl, int32_t, LONG_PTR) {
      g_constraintControls.push_back(wControl);
      return wControl ? g_constraintResult : 0;
    };
    g_marks = 0;
    g_constraintResult = 0;
    g_constraintControls.clear();
    Wm_InstallDefaultWatermarks(hPrinter_);
    OpenSheet(hPrinter_);
  }
  void TearDown() override {
    Close();
    g_PageHooks = Page_DefaultHooks();
    Standin_UiReset();
    g_UiModule.hImgRes = nullptr;
    if (images_) FreeLibrary(images_);
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }
  void LoadModel(const std::string &source) {
    const std::string path = HomeDir() + "/model.xdt";
    ASSERT_TRUE(WriteXdtFixture(path, source));
    Ui_FreeDeviceDataTables();
    XdtFile *pFile = Xdt_Open(WinPath(path).c_str());
    ASSERT_NE(pFile, nullptr);
    Ui_LoadDeviceData(pFile, nullptr);
    Xdt_Close(pFile);
    ASSERT_NE(g_pDeviceModel, nullptr);
  }
  // The page of a template over a sheet, activated.
  HWND OpenOn(UiSheet &sheet, int nTemplate, HWND *pHost) {
    *pHost = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
    sheet.page()->pszTemplate = MAKEINTRESOURCEW(nTemplate);
    HWND hPage = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), *pHost, Prc_DocWOProc,
                                    reinterpret_cast<LPARAM>(sheet.page()));
    if (hPage) {
      NMHDR hdr = {hPage, 0, UINT(PSN_SETACTIVE)};
      SendMessageW(hPage, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    }
    return hPage;
  }
  void Open(int nTemplate = 104) {
    page_ = OpenOn(*sheet_, nTemplate, &host_);
    ASSERT_NE(page_, nullptr);
    ASSERT_EQ(GetWindowLongPtrW(page_, GWLP_ID), nTemplate);
  }
  void Close() {
    if (page_) DestroyWindow(page_);
    if (host_) DestroyWindow(host_);
    page_ = host_ = nullptr;
  }
  void Click(int id) {
    if (GetWindowLongW(GetDlgItem(page_, id), GWL_STYLE) & BS_AUTOCHECKBOX)
      CheckDlgButton(page_, id, Checked(id) ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(page_, WM_COMMAND, WPARAM(id), 0);
  }
  void ChooseWatermark(int nItem) {
    SendDlgItemMessageW(page_, STAMP_WATERMARK_LIST, LB_SETCURSEL, WPARAM(nItem), 0);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(STAMP_WATERMARK_LIST, LBN_SELCHANGE), 0);
  }
  std::u16string WatermarkTitle(const OEMDEV &rec) {
    WatermarkRecord wm;
    memcpy(&wm, reinterpret_cast<const BYTE *>(&rec) + offsetof(OEMDEV, WmkInfo), sizeof wm);
    WCHAR sz[WM_TITLE_CCH];
    Wm_GetTitle(&wm, sz);
    return sz;
  }
  HMODULE images_ = nullptr;
  HWND host_ = nullptr;
};

constexpr int kStampBlock[] = {1164, 1166, 2113, 2114, 2115, 1202, 2116, 1162, 2338, 2339};

// The two templates and the two stamp groups that share a place on 104:
// the shipped model (header/footer) and a numbering model; 190 has no stamp
// control, yet Default copies the four stamp members there too.
TEST_F(StampPageTest, EachTemplateShowsItsBlocksAndDefaultCopiesTheStampMembers) {
  struct Case {
    const char *name;
    const char *model;  // null: the shipped one
    int nTemplate;
    std::vector<int> shown, hidden, absent;
  } cases[] = {
      {"shipped on 104", nullptr, 104, {1164, 1166, 1202, 2116, 1162, 2113, 2114, 2115, 1208, 1280, 1205, 1276},
       {2338, 2339, 2340}, {}},
      {"numbering model on 104",
       "section FeatureSetting table\n  HeaderFooterNumber = Number\n  NumberDlg_Type = Enable\n"
       "  Overlay = Enable\n  Overlay_DlgType = SoftOverlay\nend\n",
       104, {2338, 2339, 1164}, {1202, 2116, 1162, 2194, 2191}, {}},
      {"shipped on 190", nullptr, 190, {1208, 1280, 1255, 1205, 1326, 1279, 1032},
       {}, {kStampBlock, kStampBlock + std::size(kStampBlock)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.model) { ASSERT_NO_FATAL_FAILURE(LoadModel(c.model)); }
    OEMDEV &rec = sheet_->record();
    const OEMDEV *pDef = Ui_LoadDefaultOemDev(sheet_->page());
    ASSERT_NE(pDef, nullptr);
    rec.bHeadFooter = uint8_t(!pDef->bHeadFooter);
    rec.bNumbering = uint8_t(!pDef->bNumbering);
    rec.bCopyProtect = uint8_t(!pDef->bCopyProtect);
    rec.nHFE_DevSetting = int16_t(pDef->nHFE_DevSetting + 3);
    ASSERT_NO_FATAL_FAILURE(Open(c.nTemplate));
    for (int id : c.shown) EXPECT_TRUE(Visible(id)) << id;
    for (int id : c.hidden) EXPECT_FALSE(Visible(id)) << id;
    for (int id : c.absent) EXPECT_EQ(GetDlgItem(page_, id), nullptr) << id;
    if (c.nTemplate == 104) { EXPECT_EQ(Checked(1164), rec.bCopyProtect != 0); }
    g_marks = 0;
    Click(1032);
    EXPECT_EQ(rec.bHeadFooter, pDef->bHeadFooter);
    EXPECT_EQ(rec.bNumbering, pDef->bNumbering);
    EXPECT_EQ(rec.bCopyProtect, pDef->bCopyProtect);
    EXPECT_EQ(rec.nHFE_DevSetting, pDef->nHFE_DevSetting);
    EXPECT_EQ(g_marks, 1);
    Close();
  }
}

// A stamp check under the engine: a refusal (100) or a conflict (101) keeps
// the member and the box and sends no changed notification; an accepted
// change notifies once and the setting button follows.
TEST_F(StampPageTest, AStampCheckRefusedByTheEngineChangesNothing) {
  struct Case {
    int nResult;
    bool changed;
  } cases[] = {{CST_RESULT_REFUSED, false}, {CST_RESULT_CONFLICT, false}, {0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nResult);
    sheet_->record().bCopyProtect = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(Enabled(1166));
    g_marks = 0;
    g_constraintResult = c.nResult;
    Click(1164);
    EXPECT_EQ(sheet_->record().bCopyProtect, c.changed ? 1 : 0);
    EXPECT_EQ(Checked(1164), c.changed);
    EXPECT_EQ(g_marks, c.changed ? 1 : 0);
    EXPECT_EQ(Enabled(1166), c.changed);
    Close();
  }
}

// Default puts an edited built-in watermark back from the compiled table
// even when the watermark members are at their defaults already.
TEST_F(StampPageTest, DefaultRestoresAnEditedBuiltinWatermark) {
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(sheet_->page());
  ASSERT_NE(pDef, nullptr);
  sheet_->record().bWmk = pDef->bWmk;
  ASSERT_NO_FATAL_FAILURE(Open());
  PageWorkArea &area = sheet_->workArea();
  ASSERT_GE(area.SharedWatermarks.nCount, 3);
  WatermarkRecord *pCopy = nullptr;
  for (int i = 0; i < area.SharedWatermarks.nCount; ++i)
    if (Wm_TitleIs(&area.SharedWatermarks.pRecords[i], u"COPY")) pCopy = &area.SharedWatermarks.pRecords[i];
  ASSERT_NE(pCopy, nullptr);
  Wm_SetText(pCopy, u"Edited");
  pCopy->wSize = 300;
  Click(1032);
  const WatermarkRecord *pBuiltin = &DefaultWatermarkTable[2];
  ASSERT_TRUE(Wm_TitleIs(pBuiltin, u"COPY"));
  EXPECT_EQ(memcmp(pCopy, pBuiltin, sizeof *pCopy), 0);
  const LRESULT n = SendDlgItemMessageW(page_, STAMP_WATERMARK_LIST, LB_FINDSTRINGEXACT, WPARAM(-1),
                                        reinterpret_cast<LPARAM>(u"COPY"));
  EXPECT_GE(n, 0);
}

// Without the right to change document settings the lock list stays
// disabled after every enable run: activation, a check, Default.
TEST_F(StampPageTest, TheLockListStaysDisabledWithoutRights) {
  sheet_->state().bCanChange = 0;
  sheet_->record().bWmk = 1;
  sheet_->record().bCopyProtect = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  const int lock[] = {1235, 1123, 1130, 1326, 1276, 1205, 1032, 1208, 1280, 2113, 2114, 1202, 2116, 1164};
  for (int id : lock) EXPECT_FALSE(Enabled(id)) << id;
  SendMessageW(page_, WM_COMMAND, 2113, 0);
  for (int id : lock) EXPECT_FALSE(Enabled(id)) << "after a check: " << id;
  SendMessageW(page_, WM_COMMAND, 1032, 0);
  for (int id : lock) EXPECT_FALSE(Enabled(id)) << "after Default: " << id;
}

// A stored position beyond the list moves to 0 and marks the sheet
// changed; WmkInfo follows the record at the position.
TEST_F(StampPageTest, APositionBeyondTheListMovesToTheFirstWatermark) {
  ASSERT_TRUE(Wm_SaveSharedWatermarks(u"Office", DefaultWatermarkTable, 3));
  sheet_->record().bWmk = 1;
  sheet_->record().wWmkListPos = 5;
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(SendDlgItemMessageW(page_, STAMP_WATERMARK_LIST, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(sheet_->record().wWmkListPos, 0);
  EXPECT_EQ(SendDlgItemMessageW(page_, STAMP_WATERMARK_LIST, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(WatermarkTitle(sheet_->record()), u"CONFIDENTIAL");
  EXPECT_GE(g_marks, 1);
  g_marks = 0;
  ChooseWatermark(2);
  EXPECT_EQ(sheet_->record().wWmkListPos, 2);
  EXPECT_EQ(WatermarkTitle(sheet_->record()), u"COPY");
  EXPECT_EQ(g_marks, 1);
}

// A 600-point watermark does not fit at 1200 dpi: choosing it warns with
// the size that fits there; the Watermark Setting dialog opens only when
// the record's resolution is 1200 dpi, and its Cancel puts the previous
// position back.
TEST_F(StampPageTest, AWatermarkTooLargeAtTheCurrentResolutionOpensTheDialog) {
  const ResolutionRow *pRows = g_pDeviceModel->ResolutionList;
  int n1200 = -1;
  for (int i = 0; pRows[i].szKey[0]; ++i)
    if (pRows[i].ResoV == 1200) n1200 = i;
  ASSERT_GE(n1200, 0);
  WatermarkRecord big = DefaultWatermarkTable[0];
  Wm_SetTitle(&big, u"HUGE");
  Wm_SetFontName(&big, u"Times New Roman");
  big.wSize = 600;
  WatermarkRecord list[2] = {DefaultWatermarkTable[0], big};
  ASSERT_TRUE(Wm_SaveSharedWatermarks(u"Office", list, 2));
  // 600 points are 5000 pixels high at 600 dpi and 10000 at 1200 dpi.
  Standin_GdiFailTextExtentAbove(7000);

  struct Case {
    int16_t nResoV;
    bool dialog;
  } cases[] = {{600, false}, {1200, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nResoV);
    sheet_->record().bWmk = 1;
    sheet_->record().wWmkListPos = 0;
    sheet_->record().nResoV = c.nResoV;
    ASSERT_NO_FATAL_FAILURE(Open());
    static int s_dialogs;
    s_dialogs = 0;
    const UI_ACTION actions[] = {UiCallback([](HWND, void *) { ++s_dialogs; }, nullptr), UiEnd(IDCANCEL)};
    Standin_UiSetDialogScript(111, actions, 2);
    const int nBoxes = Standin_UiMessageBoxCount();
    ChooseWatermark(1);
    ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
    UI_MESSAGEBOX_RECORD box = {};
    ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_NE(std::u16string(box.text).find(u"1200 dpi:"), std::u16string::npos) << Standin_Utf16ToUtf8(box.text);
    EXPECT_EQ(s_dialogs, c.dialog ? 1 : 0);
    EXPECT_EQ(sheet_->record().wWmkListPos, c.dialog ? 0 : 1);
    EXPECT_EQ(SendDlgItemMessageW(page_, STAMP_WATERMARK_LIST, LB_GETCURSEL, 0, 0), c.dialog ? 0 : 1);
    Close();
    Standin_UiReset();
  }
}

// Two printers' sheets in one process: each keeps the rights of its own
// printer for the watermark rules, whichever page started last.
TEST_F(StampPageTest, TwoPrintersSheetsKeepTheirOwnRights) {
  WatermarkRecord mine = DefaultWatermarkTable[0];
  std::vector<WatermarkRecord> shared(DefaultWatermarkTable, DefaultWatermarkTable + WM_BUILTIN_COUNT);
  Wm_SetTitle(&mine, u"OURS");
  shared.push_back(mine);
  ASSERT_TRUE(Wm_SaveSharedWatermarks(u"Office", shared.data(), int(shared.size())));
  // The first sheet opens as an administrator, on the shared watermark
  // beyond the built-in ones.
  sheet_->record().bWmk = 1;
  sheet_->record().wWmkListPos = WM_BUILTIN_COUNT;
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Enabled(1255));
  // A second sheet starts without the rights.
  AddSettingsPrinter(u"Lobby", kSettingsDriver);
  HANDLE hLobby = OpenSettingsPrinter(u"Lobby");
  ASSERT_TRUE(Wm_SaveSharedWatermarks(u"Lobby", shared.data(), int(shared.size())));
  UiSheet other(hLobby);
  other.state().WorkSettings = *settings_;
  other.record().hPrinter = hLobby;
  other.record().bWmk = 1;
  other.record().wWmkListPos = WM_BUILTIN_COUNT;
  Standin_SetAdministrator(FALSE);
  HWND hOtherHost = nullptr;
  HWND hOther = OpenOn(other, 104, &hOtherHost);
  ASSERT_NE(hOther, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hOther, 1255)));
  Standin_SetAdministrator(TRUE);
  // The first page's next enable run still uses its own printer's rights.
  SendMessageW(page_, WM_COMMAND, 2113, 0);
  EXPECT_TRUE(Enabled(1255));
  SendMessageW(hOther, WM_COMMAND, 2113, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hOther, 1255)));
  DestroyWindow(hOther);
  DestroyWindow(hOtherHost);
  ClosePrinter(hLobby);
}

}  // namespace

namespace {

// ---- the overlay block

// A form file: the "WFD1" header of version 1 and nothing else.
std::u16string WriteFormFile(const std::string &dir, const std::string &name) {
  const std::string path = dir + "/" + name;
  std::vector<unsigned char> bytes(96, 0);
  memcpy(bytes.data(), "WFD1", 4);
  bytes[4] = 1;
  bytes[6] = 96;
  FILE *f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return WinPath(path);
}

class StampOverlayTest : public StampPageTest {
 protected:
  // The printer's client form list: the files, in order.
  void StoreForms(const std::vector<std::u16string> &paths) {
    WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
    ASSERT_TRUE(Ui_GetPrinterDriverName(hPrinter_, szDriver));
    FormFileList *pList = Ovl_OpenFormFileList(u"Office", szDriver);
    ASSERT_NE(pList, nullptr);
    while (pList->pFirst) Ovl_RemoveFormFile(pList, pList->pFirst);
    for (const std::u16string &path : paths) ASSERT_NE(Ovl_AddFormFile(path.c_str(), pList), nullptr);
    ASSERT_TRUE(Ovl_SaveFormFileList(pList));
    Ovl_CloseFormFileList(pList);
  }
  LRESULT Items() { return SendDlgItemMessageW(page_, STAMP_OVERLAY_LIST, LB_GETCOUNT, 0, 0); }
  LRESULT Selection() { return SendDlgItemMessageW(page_, STAMP_OVERLAY_LIST, LB_GETCURSEL, 0, 0); }
};

// Turning "Overlay" on with forms listed and none chosen (-1) chooses the
// first form; the list's texts are the files' names.
TEST_F(StampOverlayTest, TurningOverlayOnChoosesTheFirstForm) {
  StoreForms({WriteFormFile(HomeDir(), "letter.ovl"), WriteFormFile(HomeDir(), "memo.ovl")});
  sheet_->record().bOverlay = 0;
  sheet_->record().nFormListPos = -1;
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Items(), 2);
  WCHAR szText[64] = {};
  SendDlgItemMessageW(page_, STAMP_OVERLAY_LIST, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(szText));
  EXPECT_EQ(std::u16string(szText), u"memo.ovl");
  EXPECT_EQ(Selection(), -1);
  EXPECT_TRUE(Enabled(1205));
  g_marks = 0;
  Click(1205);
  EXPECT_EQ(sheet_->record().bOverlay, 1);
  EXPECT_EQ(sheet_->record().nFormListPos, 0);
  EXPECT_EQ(Selection(), 0);
  EXPECT_EQ(g_marks, 1);
  EXPECT_FALSE(Enabled(1276));  // "Create New Overlay" waits while "Overlay" is checked
  SendDlgItemMessageW(page_, STAMP_OVERLAY_LIST, LB_SETCURSEL, 1, 0);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(STAMP_OVERLAY_LIST, LBN_SELCHANGE), 0);
  EXPECT_EQ(sheet_->record().nFormListPos, 1);
  EXPECT_EQ(g_marks, 2);
}

// The stored choice is checked when the page starts: a chosen form whose
// file is gone falls back to the first form, or to none with an empty list.
TEST_F(StampOverlayTest, AChosenFormThatIsGoneFallsBack) {
  struct Case {
    const char *name;
    bool keepOther;  // a second form that is still there
    int16_t nPos;
    uint8_t bOverlay;
  } cases[] = {{"no form is left", false, -1, 0}, {"another form is left", true, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = HomeDir() + "/" + (c.keepOther ? "a" : "b");
    std::filesystem::create_directories(dir);
    const std::u16string gone = WriteFormFile(dir, "gone.ovl");
    std::vector<std::u16string> forms = {gone};
    if (c.keepOther) forms.push_back(WriteFormFile(dir, "kept.ovl"));
    StoreForms(forms);
    std::filesystem::remove(dir + "/gone.ovl");
    sheet_->record().bOverlay = 1;
    sheet_->record().nFormListPos = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(sheet_->record().nFormListPos, c.nPos);
    EXPECT_EQ(sheet_->record().bOverlay, c.bOverlay);
    EXPECT_EQ(Items(), c.keepOther ? 1 : 0);
    Close();
  }
}

// The overlay checks and list by the other check and the list: "Create New
// Overlay" and "Overlay" exclude each other, "Overlay" needs a form, the
// list follows "Overlay" (and stays enabled while empty), "Overlay
// Information" waits while a form is being created.
TEST_F(StampOverlayTest, TheOverlayEnableMatrix) {
  struct Case {
    bool forms;
    uint8_t bOverlay, bCreateForm;
    bool overlay, create, list, info;
  } cases[] = {
      {false, 0, 0, false, true, true, true}, {true, 0, 0, true, true, false, true},
      {true, 1, 0, true, false, true, true},  {true, 0, 1, false, true, false, false},
  };
  bool stored = false;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.forms << int(c.bOverlay) << int(c.bCreateForm));
    if (c.forms && !stored) StoreForms({WriteFormFile(HomeDir(), "letter.ovl")}), stored = true;
    sheet_->record().bOverlay = c.bOverlay;
    sheet_->record().bCreateForm = c.bCreateForm;
    sheet_->record().nFormListPos = c.forms ? 0 : -1;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Enabled(1205), c.overlay);
    EXPECT_EQ(Enabled(1276), c.create);
    EXPECT_EQ(Enabled(STAMP_OVERLAY_LIST), c.list);
    EXPECT_EQ(Enabled(1279), c.info);
    Close();
  }
}

// Device forms: only the forms the user listed are shown, with their
// comment and location; choosing one stores its name and location.
TEST_F(StampOverlayTest, OnlyListedDeviceFormsAreShown) {
  ASSERT_NO_FATAL_FAILURE(LoadModel("section FeatureSetting table\n  Overlay = Enable\n  Overlay_DlgType = Device\n"
                                    "  CopyProtect = Enable\n  HeaderFooterNumber = HeaderFooter\nend\n"));
  WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
  ASSERT_TRUE(Ui_GetPrinterDriverName(hPrinter_, szDriver));
  DeviceFormList *pList = Ovl_OpenDeviceFormList(u"Office", szDriver);
  ASSERT_NE(pList, nullptr);
  DeviceFormNode *pHidden = Ovl_AddDeviceForm(pList, "Hidden", 2);
  DeviceFormNode *pShown = Ovl_AddDeviceForm(pList, "Logo", 3);
  ASSERT_TRUE(pHidden && pShown);
  pShown->bListed = 1;
  strcpy(pShown->szComment, "Company");
  sheet_->workArea().pDeviceForms = pList;
  sheet_->record().nFormListPos = -1;
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(Visible(1276));
  ASSERT_EQ(Items(), 1);
  WCHAR szText[64] = {};
  SendDlgItemMessageW(page_, STAMP_OVERLAY_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(szText));
  EXPECT_EQ(std::u16string(szText).rfind(u"Logo (Company) ", 0), 0u) << Standin_Utf16ToUtf8(szText);
  SendDlgItemMessageW(page_, STAMP_OVERLAY_LIST, LB_SETCURSEL, 0, 0);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(STAMP_OVERLAY_LIST, LBN_SELCHANGE), 0);
  EXPECT_STREQ(sheet_->record().szOvlFname_PS, "Logo");
  EXPECT_EQ(sheet_->record().dwOvlSrcType, 3);
  // The page that loaded the sheet's stores closes the form list with them.
  Close();
  EXPECT_EQ(+sheet_->workArea().pDeviceForms, nullptr);
  if (sheet_->workArea().pDeviceForms) Ovl_CloseDeviceFormList(sheet_->workArea().pDeviceForms);
  sheet_->workArea().pDeviceForms = nullptr;
}

}  // namespace

namespace {

// ---- the overlay block's buttons and dialogs

// A form file of version 2 with an ANSI form name.
std::u16string WriteNamedForm(const std::string &dir, const std::string &name, const char *formName) {
  std::vector<unsigned char> bytes(224 + 8, 0);
  memcpy(bytes.data(), "WFD1", 4);
  bytes[4] = 2;
  bytes[6] = 224;
  strncpy(reinterpret_cast<char *>(bytes.data()) + 16, formName, 63);
  const std::string path = dir + "/" + name;
  if (FILE *f = fopen(path.c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return WinPath(path);
}

// What the page opened: the modal dialogs (their captions and control ids;
// each ended at once with Cancel), and how many file dialogs, message boxes
// and launches there were before.
struct Opened {
  std::vector<std::u16string> captions;
  std::vector<std::set<int>> controls;
};
Opened g_opened;

BOOL EndEveryDialog(HWND hDlg, UI_ACTION *, void *) {
  WCHAR sz[128] = {};
  GetWindowTextW(hDlg, sz, 128);
  g_opened.captions.push_back(sz);
  std::set<int> ids;
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ids.insert(GetDlgCtrlID(h));
  g_opened.controls.push_back(ids);
  return FALSE;
}

class StampOverlayButtonsTest : public StampOverlayTest {
 protected:
  void TearDown() override {
    Standin_UiSetActionSource(nullptr, nullptr);
    StampOverlayTest::TearDown();
  }
  void UseDeviceForms(int nMgrType = 0) {
    g_pDeviceModel->Overlay_DlgType = 0;
    g_pDeviceModel->PrinterOverlay_MgrType = nMgrType;
  }
  // The printer's device form list: each name listed with a comment, in the
  // printer's memory (location 3; the default location is the hard disk, 4).
  void StoreDeviceForms(const std::vector<const char *> &names) {
    WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
    ASSERT_TRUE(Ui_GetPrinterDriverName(hPrinter_, szDriver));
    DeviceFormList *pList = Ovl_OpenDeviceFormList(u"Office", szDriver);
    ASSERT_NE(pList, nullptr);
    while (pList->pFirst) Ovl_RemoveDeviceForm(pList, pList->pFirst);
    for (const char *name : names) {
      DeviceFormNode *p = Ovl_AddDeviceForm(pList, name, 3);
      ASSERT_NE(p, nullptr);
      p->bListed = 1;
      snprintf(p->szComment, sizeof p->szComment, "%s comment", name);
    }
    ASSERT_TRUE(Ovl_SaveDeviceFormList(pList));
    Ovl_CloseDeviceFormList(pList);
  }
  // The stored lists as a new sheet would load them.
  int StoredFormFiles() {
    WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
    Ui_GetPrinterDriverName(hPrinter_, szDriver);
    FormFileList *pList = Ovl_OpenFormFileList(u"Office", szDriver);
    const int n = Ovl_CountFormFiles(pList);
    Ovl_CloseFormFileList(pList);
    return n;
  }
  std::vector<std::string> StoredDeviceForms() {
    WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
    Ui_GetPrinterDriverName(hPrinter_, szDriver);
    DeviceFormList *pList = Ovl_OpenDeviceFormList(u"Office", szDriver);
    std::vector<std::string> names;
    for (DeviceFormNode *p = pList ? pList->pFirst : nullptr; p; p = p->pNext) names.push_back(p->szName);
    Ovl_CloseDeviceFormList(pList);
    return names;
  }
  std::u16string ItemText(int n) {
    WCHAR sz[300] = {};
    SendDlgItemMessageW(page_, STAMP_OVERLAY_LIST, LB_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(sz));
    return sz;
  }
  // A click on a control of the page (BN_CLICKED), or another notification.
  void Command(int id, int code = 0) { SendMessageW(page_, WM_COMMAND, MAKEWPARAM(id, code), 0); }
  UI_MESSAGEBOX_RECORD LastBox() {
    UI_MESSAGEBOX_RECORD box = {};
    Standin_UiGetMessageBox(Standin_UiMessageBoxCount() - 1, &box);
    return box;
  }
};

// Every labelled push button of the page, on both templates, with form
// files and with device forms, and the commands of the overlay-information
// layout that a template may carry: each opens what its label says, or
// does its own action without a dialog, or (the check boxes of other
// layouts) does nothing at all.
TEST_F(StampOverlayButtonsTest, EveryButtonOpensWhatItsLabelSays) {
  enum Kind { kDialog, kFileDialog, kBox, kLaunch, kView, kDefaults, kInert };
  struct Row {
    int id;
    const char16_t *label;  // null: a command of another layout, sent as its control would
    Kind kind;
    const char16_t *soft, *device;  // the caption or title (kDialog, kFileDialog, kBox), the file (kLaunch)
    int softMarker, deviceMarker;   // a control the dialog must carry (0: none asked)
  };
  const Row rows[] = {
      {1133, u"Save...", kDialog, u"Save Easy Set", u"Save Easy Set", 0, 0},
      {1134, u"Edit...", kDialog, u"Edit Easy Set", u"Edit Easy Set", 0, 0},
      {1201, u"Printer Information...", kLaunch, u"http://192.0.2.7/", u"http://192.0.2.7/", 0, 0},
      {1255, u"Edit / New...", kDialog, u"Watermark Setting", u"Watermark Setting", 0, 0},
      {1279, u"Overlay Information...", kDialog, u"Overlay Information", u"Overlay Information", 1277, 1143},
      {1166, u"Copy Protect Setting...", kDialog, u"Copy Protect", u"Copy Protect", 0, 0},
      {2115, u"Date/Time Setting...", kDialog, u"Date/Time/Page Edit", u"Date/Time/Page Edit", 0, 0},
      {1162, u"Header / Footer Setting...", kDialog, u"Header / Footer Detail", u"Header / Footer Detail", 0, 0},
      {1143, nullptr, kDialog, nullptr, u"Overlay Form file Management", 0, 1563},
      {1277, nullptr, kDialog, nullptr, u"Overlay Form file Management", 0, 1563},
      {1143, nullptr, kFileDialog, u"Import Overlay Form File", nullptr, 0, 0},
      {1277, nullptr, kFileDialog, u"Import Overlay Form File", nullptr, 0, 0},
      {1278, nullptr, kBox, u"Confirm Delete", u"Confirm Delete", 0, 0},
      {1210, nullptr, kBox, u"Download Manager", u"Download Manager", 0, 0},
      {1054, nullptr, kInert, nullptr, nullptr, 0, 0},
      {1056, nullptr, kInert, nullptr, nullptr, 0, 0},
      {1234, nullptr, kInert, nullptr, nullptr, 0, 0},
      {1130, u"Printer View", kView, nullptr, nullptr, 0, 0},
      {1032, u"Restore Defaults", kDefaults, nullptr, nullptr, 0, 0},
  };
  const std::u16string form = WriteNamedForm(HomeDir(), "letter.wfd", "Letter");
  const int32_t nSoftType = g_pDeviceModel->Overlay_DlgType;
  ASSERT_NE(nSoftType, 0);
  for (int nTemplate : {104, 190})
    for (bool device : {false, true}) {
      SCOPED_TRACE(testing::Message() << nTemplate << (device ? " device forms" : " form files"));
      if (device) {
        UseDeviceForms();
        ASSERT_NO_FATAL_FAILURE(StoreDeviceForms({"Logo"}));
      } else {
        ASSERT_NO_FATAL_FAILURE(StoreForms({form}));
      }
      OEMDEV &rec = sheet_->record();
      rec.bWmk = 1;
      rec.bCopyProtect = 1;
      rec.bHeadFooter = 1;
      rec.DateTimePageNo.bDateTime = 1;
      rec.bOverlay = 1;
      rec.bCreateForm = 0;
      rec.nFormListPos = 0;
      sheet_->workArea().bPrinterView = 0;
      strcpy(sheet_->workArea().szPrinterHost, "192.0.2.7");
      sheet_->workArea().bPrinterHostFetched = 1;
      ASSERT_NO_FATAL_FAILURE(Open(nTemplate));
      ASSERT_EQ(Selection(), 0);

      Standin_UiSetActionSource(EndEveryDialog, nullptr);
      // Every labelled push button the user sees has its row.
      for (HWND h = GetWindow(page_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        WCHAR szText[128] = {};
        GetWindowTextW(h, szText, 128);
        WCHAR szClass[32] = {};
        GetClassNameW(h, szClass, 32);
        const LONG style = GetWindowLongW(h, GWL_STYLE);
        if (std::u16string(szClass) != u"Button" || (style & 0xF) != BS_PUSHBUTTON || !szText[0] ||
            !(style & WS_VISIBLE))
          continue;
        bool listed = false;
        for (const Row &row : rows) listed |= row.label && row.id == GetDlgCtrlID(h);
        EXPECT_TRUE(listed) << GetDlgCtrlID(h) << " " << Standin_Utf16ToUtf8(szText);
      }
      for (const Row &row : rows) {
        const char16_t *expected = device ? row.device : row.soft;
        if ((row.kind == kDialog || row.kind == kFileDialog) && !expected) continue;
        HWND hButton = GetDlgItem(page_, row.id);
        if (row.label && !hButton) continue;  // not on this template
        SCOPED_TRACE(row.id);
        g_opened = {};
        const int nFiles = Standin_UiFileDialogCount(), nBoxes = Standin_UiMessageBoxCount(),
                  nLaunches = Standin_UiLaunchCount();
        const OEMDEV before = rec;
        const int32_t bView = sheet_->workArea().bPrinterView;
        if (row.id == 1278) Standin_UiAnswerMessageBox(u"Confirm", nullptr, IDNO, nullptr, nullptr);
        if (row.label) {
          WCHAR szText[128] = {};
          GetWindowTextW(hButton, szText, 128);
          EXPECT_EQ(std::u16string(szText), row.label);
          ASSERT_TRUE(GetWindowLongW(hButton, GWL_STYLE) & WS_VISIBLE);
          // The preset buttons are held off where the preset stores cannot
          // be written (the printer has no key of its own, as this
          // fixture's printer); their dialogs are the presets' tests'.
          if ((row.id == 1133 || row.id == 1134) && !IsWindowEnabled(hButton)) continue;
          ASSERT_TRUE(IsWindowEnabled(hButton));
          Command(row.id);
        } else {
          Command(row.id);
        }
        const int nNewDialogs = int(g_opened.captions.size());
        const int nNewFiles = Standin_UiFileDialogCount() - nFiles, nNewBoxes = Standin_UiMessageBoxCount() - nBoxes,
                  nNewLaunches = Standin_UiLaunchCount() - nLaunches;
        switch (row.kind) {
          case kDialog: {
            ASSERT_EQ(nNewDialogs, 1);
            EXPECT_EQ(g_opened.captions[0], std::u16string(expected));
            const int marker = device ? row.deviceMarker : row.softMarker;
            if (marker) { EXPECT_EQ(g_opened.controls[0].count(marker), 1u) << marker; }
            break;
          }
          case kFileDialog: {
            ASSERT_EQ(nNewFiles, 1);
            UI_FILEDIALOG_RECORD file = {};
            Standin_UiGetFileDialog(nFiles, &file);
            EXPECT_EQ(std::u16string(file.title), std::u16string(expected));
            EXPECT_FALSE(file.save);
            EXPECT_EQ(file.owner, page_);
            EXPECT_EQ(std::u16string(file.file), form);  // the selected form proposed
            // The file dialog's own window is the only other one.
            ASSERT_LE(nNewDialogs, 1);
            if (nNewDialogs) { EXPECT_EQ(g_opened.captions[0], std::u16string(expected)); }
            break;
          }
          case kBox:
            ASSERT_EQ(nNewBoxes, 1);
            EXPECT_EQ(std::u16string(LastBox().caption), std::u16string(expected));
            EXPECT_EQ(nNewDialogs, 0);
            break;
          case kLaunch: {
            ASSERT_EQ(nNewLaunches, 1);
            UI_LAUNCH_RECORD launch = {};
            Standin_UiGetLaunch(nLaunches, &launch);
            EXPECT_EQ(std::u16string(launch.file), std::u16string(expected));
            EXPECT_EQ(nNewDialogs, 0);
            break;
          }
          case kView:
            EXPECT_NE(sheet_->workArea().bPrinterView, bView);
            EXPECT_EQ(nNewDialogs + nNewFiles + nNewBoxes, 0);
            break;
          case kDefaults:
            EXPECT_EQ(rec.bCopyProtect, Ui_LoadDefaultOemDev(sheet_->page())->bCopyProtect);
            EXPECT_EQ(nNewDialogs + nNewFiles + nNewBoxes, 0);
            break;
          case kInert:
            EXPECT_EQ(nNewDialogs + nNewFiles + nNewBoxes + nNewLaunches, 0);
            EXPECT_EQ(memcmp(&before, &rec, sizeof rec), 0);
            break;
        }
        if (row.kind != kView && row.kind != kDefaults && row.kind != kLaunch) { EXPECT_EQ(nNewLaunches, 0); }
      }
      // The forms are where they were.
      EXPECT_EQ(Items(), 1);
      Standin_UiSetActionSource(nullptr, nullptr);
      Close();
      g_pDeviceModel->Overlay_DlgType = nSoftType;
    }
}


// Overlay Information from the page: the dialog shows the page's selection
// (or the first form without one); after OK, or after Cancel when the
// dialog changed the stored forms (an import, a deletion), the page rebuilds
// its list, keeps the choice valid and marks the settings changed; an empty
// list switches the overlay off. Cancel without a change leaves the page.
TEST_F(StampOverlayButtonsTest, OverlayInformationRefreshesThePageAfterAChange) {
  static std::vector<UI_ACTION> s_actions;
  static int s_shownSelection;
  struct Case {
    const char *name;
    bool device;
    int forms;           // stored before
    int16_t position;    // nFormListPos at the start (-1: none, overlay off)
    const char *script;  // "choose1 ok", "import cancel", "ok", "cancel", "delete ok"
    int shownSelection;  // the dialog's list selection when it opened
    int itemsAfter, positionAfter;
    uint8_t overlayAfter;
    bool refreshed;
  } cases[] = {
      {"OK after choosing the second form", false, 2, 0, "choose1 ok", 0, 2, 1, 1, true},
      {"no selection: the first form shown", false, 2, -1, "ok", 0, 2, 0, 0, true},
      {"Cancel after an import that added a form", false, 2, 0, "import cancel", 0, 3, 2, 1, true},
      {"Cancel without a change", false, 2, 1, "cancel", 1, 2, 1, 1, false},
      {"deleting the only form, then OK", false, 1, 0, "delete ok", 0, 0, -1, 0, true},
      {"device forms: OK after choosing the second", true, 2, 0, "choose1 ok", 0, 2, 1, 1, true},
  };
  const std::u16string memo = WriteNamedForm(HomeDir(), "memo.wfd", "Memo"),
                       letter = WriteNamedForm(HomeDir(), "letter.wfd", "Letter"),
                       added = WriteNamedForm(HomeDir(), "added.wfd", "Added");
  const int32_t nSoftType = g_pDeviceModel->Overlay_DlgType;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_pDeviceModel->Overlay_DlgType = c.device ? 0 : nSoftType;
    if (c.device)
      ASSERT_NO_FATAL_FAILURE(StoreDeviceForms({"Logo", "Sign"}));
    else
      ASSERT_NO_FATAL_FAILURE(StoreForms(c.forms == 1 ? std::vector<std::u16string>{memo}
                                                      : std::vector<std::u16string>{memo, letter}));
    sheet_->record().nFormListPos = c.position;
    sheet_->record().bOverlay = c.position >= 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    s_actions = {UiCallback([](HWND h, void *) {
      s_shownSelection = int(SendDlgItemMessageW(h, 1326, LB_GETCURSEL, 0, 0));
    }, nullptr)};
    const std::string script = c.script;
    if (script.rfind("choose1", 0) == 0) s_actions.push_back(UiChooseMouse(1326, 1));
    if (script.rfind("import", 0) == 0) {
      const UI_FILE_STEP steps[] = {UiFileSelect(added.c_str()), UiFileOk()};
      ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 2));
      s_actions.push_back(UiClick(1277));
    }
    if (script.rfind("delete", 0) == 0) {
      Standin_UiAnswerMessageBox(u"Confirm", nullptr, IDYES, nullptr, nullptr);
      s_actions.push_back(UiClick(1278));
    }
    s_actions.push_back(UiClick(script.find("ok") != std::string::npos ? IDOK : IDCANCEL));
    ASSERT_TRUE(Standin_UiSetDialogScript(c.device ? 195 : 119, s_actions.data(), UINT(s_actions.size())));
    g_marks = 0;
    g_constraintControls.clear();
    s_shownSelection = -2;
    ASSERT_TRUE(Enabled(1279));
    Command(1279);
    EXPECT_EQ(s_shownSelection, c.shownSelection);
    EXPECT_EQ(Items(), c.itemsAfter);
    EXPECT_EQ(sheet_->record().nFormListPos, c.positionAfter);
    EXPECT_EQ(Selection(), c.positionAfter);
    EXPECT_EQ(sheet_->record().bOverlay, c.overlayAfter);
    EXPECT_EQ(Checked(1205), c.overlayAfter != 0);
    const bool wholePage = std::find(g_constraintControls.begin(), g_constraintControls.end(), 0) !=
                           g_constraintControls.end();
    EXPECT_EQ(wholePage, c.refreshed);
    EXPECT_EQ(g_marks > 0, c.refreshed || script.find("import") != std::string::npos);
    if (c.itemsAfter == 3) { EXPECT_EQ(ItemText(2), u"added.wfd (Added)"); }
    if (c.device) {
      EXPECT_STREQ(sheet_->record().szOvlFname_PS, "Sign");
      EXPECT_EQ(sheet_->record().dwOvlSrcType, 3);
    }
    Close();
  }
  g_pDeviceModel->Overlay_DlgType = nSoftType;
}

// Import (1277, as a template that carries it sends it): the form file
// dialog in import mode over the page, proposing the selected form; a new
// form file joins the end of the list, chosen and stored; one the list has
// (its path in other case) is only chosen; a file that is not a form file,
// or Cancel, adds nothing.
TEST_F(StampOverlayButtonsTest, ImportAddsOrChoosesAFormFile) {
  const std::u16string memo = WriteNamedForm(HomeDir(), "memo.wfd", "Memo"),
                       letter = WriteNamedForm(HomeDir(), "letter.wfd", "Letter"),
                       added = WriteNamedForm(HomeDir(), "added.wfd", "Added");
  const std::string junkPath = HomeDir() + "/junk.wfd";
  if (FILE *f = fopen(junkPath.c_str(), "wb")) {
    fputs("not a form", f);
    fclose(f);
  }
  std::u16string upperMemo = memo;
  for (char16_t &ch : upperMemo)
    if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
  struct Case {
    const char *name;
    std::u16string chosen;  // empty: Cancel
    int items, position, stored;
  } cases[] = {
      {"a new form file", added, 3, 2, 3},
      {"a listed file in other case", upperMemo, 2, 0, 2},
      {"not a form file", WinPath(junkPath), 2, 1, 2},
      {"Cancel", u"", 2, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StoreForms({memo, letter}));
    sheet_->record().bOverlay = 1;
    sheet_->record().nFormListPos = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    if (c.chosen.empty()) {
      const UI_FILE_STEP steps[] = {UiFileCancel()};
      ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 1));
    } else {
      const UI_FILE_STEP steps[] = {UiFileSelect(c.chosen.c_str()), UiFileOk()};
      ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 2));
    }
    const int nFiles = Standin_UiFileDialogCount();
    g_marks = 0;
    Command(1277);
    ASSERT_EQ(Standin_UiFileDialogCount(), nFiles + 1);
    UI_FILEDIALOG_RECORD file = {};
    Standin_UiGetFileDialog(nFiles, &file);
    EXPECT_FALSE(file.save);
    EXPECT_EQ(file.owner, page_);
    EXPECT_EQ(std::u16string(file.file), letter);
    EXPECT_EQ(Items(), c.items);
    EXPECT_EQ(sheet_->record().nFormListPos, c.position);
    EXPECT_EQ(Selection(), c.position);
    EXPECT_EQ(StoredFormFiles(), c.stored);
    EXPECT_EQ(g_marks, 1);
    Close();
  }
}

// Manage Form File (1143) with device forms: the Form file Management
// dialog of the model's kind (127 with the device's forms beside the
// driver's list, 194 with the driver's list alone); after OK the page lists
// the new form, the list is stored, and the chosen form keeps its location
// although the dialog works from the default one.
TEST_F(StampOverlayButtonsTest, ManageFormFileOpensTheModelsManagementDialog) {
  static bool s_available;
  for (int nMgrType : {0, 2}) {
    SCOPED_TRACE(nMgrType);
    UseDeviceForms(nMgrType);
    ASSERT_NO_FATAL_FAILURE(StoreDeviceForms({"Logo"}));
    sheet_->record().bOverlay = 1;
    sheet_->record().nFormListPos = 0;
    strcpy(sheet_->record().szOvlFname_PS, "Logo");
    sheet_->record().dwOvlSrcType = 3;
    ASSERT_NO_FATAL_FAILURE(Open());
    const UI_ACTION actions[] = {
        UiCallback([](HWND h, void *) { s_available = GetDlgItem(h, 1563) != nullptr; }, nullptr), UiClick(1569),
        UiType(1572, u"Stamp"), UiClick(IDOK)};
    ASSERT_TRUE(Standin_UiSetDialogScript(nMgrType == 2 ? 194 : 127, actions, 4));
    g_marks = 0;
    Command(1143);
    EXPECT_EQ(s_available, nMgrType != 2);
    ASSERT_EQ(Items(), 2);
    EXPECT_EQ(ItemText(1).rfind(u"Stamp ", 0), 0u) << Standin_Utf16ToUtf8(ItemText(1).c_str());
    EXPECT_EQ(StoredDeviceForms(), (std::vector<std::string>{"Logo", "Stamp"}));
    EXPECT_EQ(Selection(), 0);
    EXPECT_STREQ(sheet_->record().szOvlFname_PS, "Logo");
    EXPECT_EQ(sheet_->record().dwOvlSrcType, 3);
    EXPECT_GE(g_marks, 1);
    Close();
  }
}

// Delete (1278) asks first, naming the form; No keeps it. Yes takes a form
// file out of the list, or a device form out of the forms the user listed,
// stores the list and chooses the first form.
TEST_F(StampOverlayButtonsTest, DeleteAsksAndTakesTheFormOut) {
  const std::u16string memo = WriteNamedForm(HomeDir(), "memo.wfd", "Memo"),
                       letter = WriteNamedForm(HomeDir(), "letter.wfd", "Letter");
  const int32_t nSoftType = g_pDeviceModel->Overlay_DlgType;
  for (bool device : {false, true}) {
    SCOPED_TRACE(device ? "device forms" : "form files");
    if (device) {
      UseDeviceForms();
      ASSERT_NO_FATAL_FAILURE(StoreDeviceForms({"Logo", "Sign"}));
    } else {
      ASSERT_NO_FATAL_FAILURE(StoreForms({memo, letter}));
    }
    sheet_->record().bOverlay = 1;
    sheet_->record().nFormListPos = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    if (device) {
      strcpy(sheet_->record().szOvlFname_PS, "Sign");
      sheet_->record().dwOvlSrcType = 3;
    }
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(answer);
      const int nBoxes = Standin_UiMessageBoxCount();
      Standin_UiAnswerMessageBox(u"Confirm", nullptr, answer, nullptr, nullptr);
      g_marks = 0;
      Command(1278);
      ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
      const UI_MESSAGEBOX_RECORD box = LastBox();
      EXPECT_EQ(box.type & (MB_ICONMASK | MB_TYPEMASK), UINT(MB_ICONQUESTION | MB_YESNO));
      const std::u16string text = box.text;
      const std::u16string named = device ? u"Sign (Sign comment)" : u"letter.wfd (Letter)";
      EXPECT_NE(text.find(named), std::u16string::npos) << Standin_Utf16ToUtf8(box.text);
      const bool gone = answer == IDYES;
      EXPECT_EQ(Items(), gone ? 1 : 2);
      EXPECT_EQ(Selection(), gone ? 0 : 1);
      EXPECT_EQ(sheet_->record().nFormListPos, gone ? 0 : 1);
      EXPECT_EQ(g_marks, gone ? 1 : 0);
      if (device) {
        const std::vector<std::string> stored = gone ? std::vector<std::string>{"Logo"}
                                                     : std::vector<std::string>{"Logo", "Sign"};
        EXPECT_EQ(StoredDeviceForms(), stored);
        EXPECT_STREQ(sheet_->record().szOvlFname_PS, gone ? "Logo" : "Sign");
      } else {
        EXPECT_EQ(StoredFormFiles(), gone ? 1 : 2);
        EXPECT_EQ(ItemText(0), u"memo.wfd (Memo)");
      }
    }
    Close();
    g_pDeviceModel->Overlay_DlgType = nSoftType;
  }
}

// The download tool (1210) that is not installed: a warning whose text's
// line breaks come from the message's backslashes.
TEST_F(StampOverlayButtonsTest, TheDownloadToolWarnsWhenItCannotStart) {
  UseDeviceForms();
  ASSERT_NO_FATAL_FAILURE(Open());
  const int nBoxes = Standin_UiMessageBoxCount();
  Command(1210);
  ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  const UI_MESSAGEBOX_RECORD box = LastBox();
  EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
  EXPECT_EQ(std::u16string(box.caption), u"Download Manager");
  const std::u16string text = box.text;
  EXPECT_EQ(text.find(u'\\'), std::u16string::npos);
  EXPECT_NE(text.find(u"\nInstall"), std::u16string::npos) << Standin_Utf16ToUtf8(box.text);
}

// "Pages" and "Placement" on a page that carries them: filled and chosen
// from the members at activation; a choice sets the member and marks the
// settings changed, one the constraint engine refuses is taken back.
TEST_F(StampOverlayButtonsTest, PagesAndPlacementFollowTheMembers) {
  sheet_->record().nOverlay = 3;
  sheet_->record().nFormLaying = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  for (int id : {1272, 1275})
    CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, page_,
                    reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
  NMHDR hdr = {page_, 0, UINT(PSN_SETACTIVE)};
  SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  auto selected = [&](int id) {
    const LRESULT n = SendDlgItemMessageW(page_, id, CB_GETCURSEL, 0, 0);
    const LRESULT data = SendDlgItemMessageW(page_, id, CB_GETITEMDATA, WPARAM(n), 0);
    return n < 0 || data == CB_ERR ? -1 : reinterpret_cast<const OptionValueRow *>(data)->nValue;
  };
  EXPECT_EQ(SendDlgItemMessageW(page_, 1272, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendDlgItemMessageW(page_, 1275, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(selected(1272), 3);
  EXPECT_EQ(selected(1275), 1);
  struct Case {
    int id, index, result;
    int expected;
  } cases[] = {{1272, 3, 0, 5}, {1275, 0, 0, 0}, {1272, 0, CST_RESULT_REFUSED, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.index);
    g_constraintResult = c.result;
    g_marks = 0;
    SendDlgItemMessageW(page_, c.id, CB_SETCURSEL, WPARAM(c.index), 0);
    Command(c.id, CBN_SELENDOK);
    EXPECT_EQ(c.id == 1272 ? sheet_->record().nOverlay : sheet_->record().nFormLaying, c.expected);
    EXPECT_EQ(selected(c.id), c.expected);
    EXPECT_EQ(g_marks, c.result ? 0 : 1);
  }
}

}  // namespace
