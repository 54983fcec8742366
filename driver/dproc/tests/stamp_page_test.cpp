// The Stamp/Composition page on templates 104 and 190: what each form
// shows, the stamp checks under the constraint engine, Default with the
// built-in watermarks, the enable rules, the watermark list's position and
// text-fit check, and the rights of two printers' sheets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/gdi_log.h>
#include <standin/strings.h>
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
    if (c.model) ASSERT_NO_FATAL_FAILURE(LoadModel(c.model));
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
    if (c.nTemplate == 104) EXPECT_EQ(Checked(1164), rec.bCopyProtect != 0);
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
  // The printer's client form list with the files, in order.
  void StoreForms(const std::vector<std::u16string> &paths) {
    WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
    ASSERT_TRUE(Ui_GetPrinterDriverName(hPrinter_, szDriver));
    FormFileList *pList = Ovl_OpenFormFileList(u"Office", szDriver);
    ASSERT_NE(pList, nullptr);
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
