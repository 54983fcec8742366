// The overlay dialogs on the shipped templates: the form file dialog as the
// printer interface and Overlay Information call it (what it gives the
// system's dialog, the form name it carries, the remembered folder).
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commdlg.h>
#include <win/strsafe.h>
#include <win/commctrl.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include <cstring>
#include <functional>
#include <list>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "overlay/form_file_dialog.h"
#include "overlay/form_lists.h"
#include "overlay/manage_forms.h"
#include "overlay/overlay_info.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

class OverlayDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadMessageTables());
    ResetSettings();
    templates_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    g_UiModule.hDlgRes = templates_;
    dir_ = HomeDir() + "/forms";
    mkdir(dir_.c_str(), 0700);
  }
  void TearDown() override {
    Standin_UiReset();
    g_UiModule.hDlgRes = nullptr;
    if (templates_) FreeLibrary(templates_);
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }

  // A version-2 form file with an ANSI form name and A4 paper.
  std::u16string Form(const std::string &name, const char *formName = "Letterhead") {
    std::vector<char> b(224 + 8, 0);
    memcpy(b.data(), "WFD1", 4);
    b[4] = 2, b[6] = char(224);
    strncpy(b.data() + 16, formName, 63);
    const int32_t cx = 2100, cy = 2970;
    memcpy(b.data() + 80, &cx, 4);
    memcpy(b.data() + 84, &cy, 4);
    std::ofstream(dir_ + "/" + name, std::ios::binary).write(b.data(), std::streamsize(b.size()));
    return TestWinPath(dir_ + "/" + name);
  }
  FormFileRequest Request(int32_t nMode, const std::u16string &path = u"") {
    FormFileRequest r;
    memset(&r, 0, sizeof r);
    r.nMode = nMode;
    r.pszCompany = CompanyName;
    r.pszPrinter = u"Office";
    r.pszDriver = kSettingsDriver;
    StringCchCopyW(r.szPath, 260, path.c_str());
    for (int i = 0; i < 63; ++i) r.szFormName[i] = u'#';
    return r;
  }
  UI_FILEDIALOG_RECORD LastRecord() {
    UI_FILEDIALOG_RECORD r{};
    EXPECT_GT(Standin_UiFileDialogCount(), 0);
    Standin_UiGetFileDialog(Standin_UiFileDialogCount() - 1, &r);
    return r;
  }

  HMODULE templates_ = nullptr;
  std::string dir_;
};

// The hook's child dialog inside the file dialog.
HWND HookOf(HWND hFileDlg) {
  for (HWND h = GetWindow(hFileDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    WCHAR cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (std::u16string(cls) == u"#32770") return h;
  }
  return nullptr;
}

struct Seen {
  std::u16string label, name;
  BOOL enabled = FALSE;
  LONG labelLeft = 0, typeLabelLeft = 0, editRight = 0, listRight = 0;
  std::u16string typed;
};

void Look(HWND hFileDlg, void *context) {
  Seen &s = *static_cast<Seen *>(context);
  HWND hHook = HookOf(hFileDlg);
  ASSERT_NE(hHook, nullptr);
  WCHAR sz[128] = {};
  GetDlgItemTextW(hHook, OVL_FORM_NAME_LABEL, sz, 128);
  s.label = sz;
  GetDlgItemTextW(hHook, OVL_FORM_NAME_EDIT, sz, 128);
  s.name = sz;
  s.enabled = IsWindowEnabled(GetDlgItem(hHook, OVL_FORM_NAME_EDIT));
  RECT r;
  GetWindowRect(GetDlgItem(hHook, OVL_FORM_NAME_LABEL), &r);
  s.labelLeft = r.left;
  GetWindowRect(GetDlgItem(hHook, OVL_FORM_NAME_EDIT), &r);
  s.editRight = r.right;
  GetWindowRect(GetDlgItem(hFileDlg, stc2), &r);
  s.typeLabelLeft = r.left;
  GetWindowRect(GetDlgItem(hFileDlg, cmb1), &r);
  s.listRight = r.right;
  if (!s.typed.empty() && s.enabled) SetDlgItemTextW(hHook, OVL_FORM_NAME_EDIT, s.typed.c_str());
}

TEST_F(OverlayDialogTest, NewFormIsNamedInTheSaveDialog) {
  const std::u16string path = TestWinPath(dir_ + "/Form1.wfd");
  Seen seen;
  seen.typed = u"Letterhead";
  const UI_FILE_STEP steps[] = {UiFileTypeName(path.c_str()), UiFileCallback(Look, &seen), UiFileOk()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 3));
  FormFileRequest request = Request(0);
  ASSERT_TRUE(GetFormFileName(&request));
  EXPECT_EQ(std::u16string(request.szPath), path);
  EXPECT_EQ(std::u16string(request.szFormName), u"Letterhead");
  EXPECT_EQ(seen.label, u"Form Name:");
  EXPECT_TRUE(seen.enabled);
  // The row lines up with the file-type row.
  EXPECT_EQ(seen.labelLeft, seen.typeLabelLeft);
  EXPECT_EQ(seen.editRight, seen.listRight);

  const UI_FILEDIALOG_RECORD r = LastRecord();
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.structSize, sizeof(OPENFILENAMEW));
  EXPECT_EQ(r.flags & ~DWORD(OFN_EXTENSIONDIFFERENT),
            DWORD(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_TRUE(r.hook);
  EXPECT_TRUE(r.templateIsOrdinal);
  EXPECT_EQ(r.templateOrdinal, DLG_TEMPLATE_FORM_FILE);
  EXPECT_EQ(r.instance, templates_);
  EXPECT_EQ(r.custData, reinterpret_cast<LPARAM>(&request));
  EXPECT_EQ(std::u16string(r.filter), u"Form file(*.WFD)|*.WFD|");
  EXPECT_EQ(r.filterIndex, 1u);
  EXPECT_EQ(r.maxFile, 260u);
  EXPECT_EQ(std::u16string(r.title), u"Create New Overlay Form File");
  EXPECT_EQ(std::u16string(r.defExt), u"WFD");
  // No path and no remembered folder: the drive root of the Windows directory.
  EXPECT_EQ(std::u16string(r.initialDir), u"C:\\");
  // The chosen folder is remembered for the next time.
  WCHAR szDir[OVL_PATH_CCH];
  Ovl_GetFormInitialDir(CompanyName, u"Office", kSettingsDriver, szDir);
  EXPECT_EQ(std::u16string(szDir), TestWinPath(dir_) + u"\\");
}

TEST_F(OverlayDialogTest, ImportShowsTheFormNameAndLeavesTheRequestsName) {
  const std::u16string old = Form("old.wfd", "Memo"), chosen = Form("logo.wfd", "Company logo");
  Seen seen;
  seen.typed = u"typed";
  const UI_FILE_STEP steps[] = {UiFileSelect(chosen.c_str()), UiFileCallback(Look, &seen), UiFileOk()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 3));
  FormFileRequest request = Request(1, old);
  ASSERT_TRUE(GetFormFileName(&request));
  EXPECT_EQ(std::u16string(request.szPath), chosen);
  EXPECT_FALSE(seen.enabled);
  EXPECT_EQ(seen.name, u"Company logo");
  EXPECT_EQ(std::u16string(request.szFormName), std::u16string(63, u'#'));
  const UI_FILEDIALOG_RECORD r = LastRecord();
  EXPECT_FALSE(r.save);
  EXPECT_TRUE(r.flags & OFN_PATHMUSTEXIST);
  EXPECT_FALSE(r.flags & OFN_OVERWRITEPROMPT);
  EXPECT_EQ(std::u16string(r.title), u"Import Overlay Form File");
  // The folder of the proposed file.
  EXPECT_EQ(std::u16string(r.initialDir), TestWinPath(dir_) + u"\\");
  EXPECT_EQ(std::u16string(r.file), old);
}

TEST_F(OverlayDialogTest, CancelAndNullRequestChooseNothing) {
  EXPECT_FALSE(GetFormFileName(nullptr));
  const UI_FILE_STEP steps[] = {UiFileCancel()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 1));
  FormFileRequest request = Request(0);
  // A path of 260 units without a terminator is read within its field.
  for (WCHAR &c : request.szPath) c = u'x';
  EXPECT_FALSE(GetFormFileName(&request));
  HKEY hKey = nullptr;
  WCHAR szPath[512];
  StringCchPrintfW(szPath, 512, u"Software\\%s\\%s\\Office", CompanyName, kSettingsDriver);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
    EXPECT_NE(RegQueryValueExW(hKey, u"FormInitialDir", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(hKey);
  }
}

TEST_F(OverlayDialogTest, OlderSystemsGetTheShorterStructure) {
  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  const UI_FILE_STEP steps[] = {UiFileCancel()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 1));
  FormFileRequest request = Request(0);
  EXPECT_FALSE(GetFormFileName(&request));
  EXPECT_EQ(LastRecord().structSize, DWORD(OPENFILENAME_SIZE_VERSION_400W));
}

// ---- Overlay Information over form files

class OverlayInfoTest : public OverlayDialogTest {
 protected:
  void SetUp() override {
    OverlayDialogTest::SetUp();
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    sheet_->state().WorkSettings = *settings_;
  }
  void TearDown() override {
    if (sheet_ && sheet_->workArea().pFormFiles) Ovl_CloseFormFileList(sheet_->workArea().pFormFiles);
    OverlayDialogTest::TearDown();
  }
  // The stored list: the paths in order under "Form1" ... and their count.
  void Store(const std::vector<std::u16string> &paths) {
    FormFileList *pList = Ovl_OpenFormFileList(u"Office", kSettingsDriver);
    ASSERT_NE(pList, nullptr);
    while (pList->pFirst) Ovl_RemoveFormFile(pList, pList->pFirst);
    Ovl_SaveFormFileList(pList);
    HKEY hKey = pList->hKey;
    for (size_t i = 0; i < paths.size(); ++i) {
      WCHAR szName[16];
      StringCchPrintfW(szName, 16, u"Form%d", int(i + 1));
      RegSetValueExW(hKey, szName, 0, REG_SZ, reinterpret_cast<const BYTE *>(paths[i].c_str()),
                     DWORD((paths[i].size() + 1) * 2));
    }
    const DWORD n = DWORD(paths.size());
    RegSetValueExW(hKey, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), 4);
    Ovl_CloseFormFileList(pList);
  }
  // The sheet's list as the page opens it, then the dialog.
  INT_PTR Run(std::vector<UI_ACTION> script) {
    PageWorkArea &a = sheet_->workArea();
    if (!a.pFormFiles) a.pFormFiles = Ovl_OpenFormFileList(u"Office", kSettingsDriver);
    a.pSelectedForm = Ovl_GetFormFileAt(a.pFormFiles, sheet_->record().nFormListPos);
    EXPECT_TRUE(Standin_UiSetDialogScript(DLG_TEMPLATE_OVERLAY_INFO, script.data(), UINT(script.size())));
    return MyDialogBox(templates_, nullptr, DLG_TEMPLATE_OVERLAY_INFO, Ovl_OverlayInfoDlgProc,
                       reinterpret_cast<LPARAM>(sheet_->page()));
  }
  UI_ACTION Check(std::function<void(HWND)> fn) {
    checks_.push_back(std::move(fn));
    return UiCallback([](HWND h, void *p) { (*static_cast<std::function<void(HWND)> *>(p))(h); }, &checks_.back());
  }
  static int Count(HWND h) { return int(SendDlgItemMessageW(h, 1326, LB_GETCOUNT, 0, 0)); }
  static int Selection(HWND h) { return int(SendDlgItemMessageW(h, 1326, LB_GETCURSEL, 0, 0)); }
  static std::u16string Item(HWND h, int n) {
    WCHAR sz[300] = {};
    SendDlgItemMessageW(h, 1326, LB_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(sz));
    return sz;
  }

  std::unique_ptr<UiSheet> sheet_;
  std::list<std::function<void(HWND)>> checks_;
};

// The start check reads the stored entry of the chosen position: the third
// file gone, the position falls back to 0 and the stored list is renumbered;
// with no form left, the overlay is switched off.
TEST_F(OverlayInfoTest, TheStartCheckFallsBackWhenTheChosenFileIsGone) {
  struct Case {
    std::vector<const char *> files;  // stored; those named "gone*" do not exist
    int position;
    int positionAfter, items;
    uint8_t overlayAfter;
  } cases[] = {
      {{"a.wfd", "b.wfd", "gone.wfd"}, 2, 0, 2, 1},
      {{"a.wfd", "b.wfd", "c.wfd"}, 2, 2, 3, 1},
      {{"gone1.wfd", "gone2.wfd"}, 1, -1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    std::vector<std::u16string> paths;
    for (const char *f : c.files)
      paths.push_back(std::string(f).rfind("gone", 0) == 0 ? TestWinPath(dir_ + "/" + f) : Form(f));
    Store(paths);
    if (sheet_->workArea().pFormFiles) Ovl_CloseFormFileList(sheet_->workArea().pFormFiles);
    sheet_->workArea().pFormFiles = nullptr;
    sheet_->record().bOverlay = 1;
    sheet_->record().nFormListPos = int16_t(c.position);
    int items = -1, selection = -1;
    BOOL deleteEnabled = TRUE;
    EXPECT_EQ(Run({Check([&](HWND h) {
                     items = Count(h);
                     selection = Selection(h);
                     deleteEnabled = IsWindowEnabled(GetDlgItem(h, 1278));
                   }),
                   UiClick(IDCANCEL)}),
              2);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(deleteEnabled, selection >= 0);  // Delete waits for a form chosen
    EXPECT_EQ(sheet_->record().nFormListPos, c.positionAfter);
    EXPECT_EQ(sheet_->record().bOverlay, c.overlayAfter);
    FormFileList *pStored = Ovl_OpenFormFileList(u"Office", kSettingsDriver);
    EXPECT_EQ(Ovl_CountFormFiles(pStored), c.items);
    Ovl_CloseFormFileList(pStored);
  }
}

// Importing a file already listed (its path in other case) selects it and
// adds nothing; Cancel after it ends with 1 and puts back the pages chosen.
TEST_F(OverlayInfoTest, ReimportInOtherCaseSelectsAndCancelKeepsTheListButNotThePages) {
  const std::u16string a = Form("a.wfd", "Memo"), b = Form("b.wfd", "Letterhead");
  Store({a, b});
  sheet_->record().nFormListPos = 0;
  sheet_->record().nOverlay = 2;
  sheet_->record().nFormLaying = 0;
  std::u16string upper = b;
  for (WCHAR &c : upper) c = (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c;
  const UI_FILE_STEP steps[] = {UiFileSelect(upper.c_str()), UiFileOk()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 2));
  int items = 0, selection = -1;
  std::u16string info;
  EXPECT_EQ(Run({UiChooseMouse(1272, 2), UiChooseMouse(1275, 1), UiClick(1277), Check([&](HWND h) {
                   items = Count(h);
                   selection = Selection(h);
                   WCHAR sz[1024] = {};
                   GetDlgItemTextW(h, 1436, sz, 1024);
                   info = sz;
                 }),
                 UiClick(IDCANCEL)}),
            1);
  EXPECT_EQ(items, 2);
  EXPECT_EQ(selection, 1);
  EXPECT_NE(info.find(u"Letterhead"), std::u16string::npos);
  EXPECT_EQ(sheet_->record().nFormListPos, 1);
  EXPECT_EQ(sheet_->record().nOverlay, 2);
  EXPECT_EQ(sheet_->record().nFormLaying, 0);
  EXPECT_EQ(sheet_->workArea().bFormsChanged, 1);
}

// OK takes the list's selection, pages and placement.
TEST_F(OverlayInfoTest, OkTakesSelectionPagesAndPlacement) {
  Store({Form("a.wfd"), Form("b.wfd")});
  sheet_->record().nFormListPos = 0;
  std::u16string second;
  EXPECT_EQ(Run({UiChooseMouse(1326, 1), UiChooseMouse(1272, 3), UiChooseMouse(1275, 1),
                 Check([&](HWND h) { second = Item(h, 1); }), UiClick(IDOK)}),
            1);
  EXPECT_EQ(second, u"b.wfd (Letterhead)");
  EXPECT_EQ(sheet_->record().nFormListPos, 1);
  EXPECT_EQ(sheet_->record().nOverlay, 5);
  EXPECT_EQ(sheet_->record().nFormLaying, 1);
  EXPECT_EQ(+sheet_->workArea().pSelectedForm, Ovl_GetFormFileAt(sheet_->workArea().pFormFiles, 1));
}

// The information: a paper size no row has shows the custom size's name; a
// header that fails the check shows empty values.
TEST_F(OverlayInfoTest, InformationNamesThePaperOrTheCustomSize) {
  BYTE header[FORM_HEADER_SIZE_V2] = {};
  memcpy(header, "WFD1", 4);
  header[4] = 2, header[6] = 224;
  strcpy(reinterpret_cast<char *>(header) + 16, "Odd");
  const int32_t sizes[][2] = {{2100, 2970}, {1234, 2345}};
  const char16_t *expected[] = {u"A4", nullptr};
  for (int i = 0; i < 2; ++i) {
    memcpy(header + 80, &sizes[i][0], 4);
    memcpy(header + 84, &sizes[i][1], 4);
    WCHAR sz[1024];
    Ovl_FormInfoText(u"C:\\Forms\\odd.wfd", header, sz, 1024);
    const std::u16string text = sz;
    const size_t at = text.find(u"Paper Size:\t");
    ASSERT_NE(at, std::u16string::npos) << i;
    const std::u16string paper = text.substr(at + 12, text.find(u"\r", at) - at - 12);
    if (expected[i]) EXPECT_EQ(paper.rfind(expected[i], 0), 0u) << std::string(paper.begin(), paper.end());
    else {
      const PaperSizeRow *pCustom = nullptr;
      for (const PaperSizeRow *p = g_pDeviceModel->PaperSizeList; p->szKey[0]; ++p)
        if (lstrcmpiA(p->szKey, "UserPaper") == 0) pCustom = p;
      ASSERT_NE(pCustom, nullptr);
      EXPECT_EQ(paper, std::u16string(pCustom->szText));
    }
    EXPECT_NE(text.find(u"Folder:\tC:\\Forms\r\n\r\n"), std::u16string::npos);
  }
  WCHAR sz[1024];
  Ovl_FormInfoText(u"C:\\gone.wfd", nullptr, sz, 1024);
  EXPECT_NE(std::u16string(sz).find(u"Resolution:\t0 dpi"), std::u16string::npos);
  EXPECT_NE(std::u16string(sz).find(u"Orientation:\t\r\n"), std::u16string::npos);
}


// ---- Overlay Form file Management

// The device-dependent library's overlay query, answering with the forms the
// test gives (each "name|comment|location key").
struct DeviceForms {
  std::vector<std::string> forms;
  int nRequests = 0, nFreed = 0;
} g_Device;
BOOL DeviceReachable(LPCSTR) { return TRUE; }
SnmpOverlayList *DeviceRequest(LPCSTR, int nSelector) {
  ++g_Device.nRequests;
  if (nSelector != 1) return nullptr;
  const size_t n = g_Device.forms.size();
  auto *pList = static_cast<SnmpOverlayList *>(LocalAlloc(LPTR, sizeof(SnmpOverlayList) + n * sizeof(SnmpOverlayEntry)));
  pList->nCount = uint32_t(n);
  pList->pEntries = n ? reinterpret_cast<SnmpOverlayEntry *>(pList + 1) : nullptr;
  for (size_t i = 0; i < n; ++i) {
    const std::string &f = g_Device.forms[i];
    const size_t a = f.find('|'), b = f.find('|', a + 1);
    strncpy(pList->pEntries[i].szText2, f.substr(0, a).c_str(), SNMP_LIST_NAME_SIZE - 1);
    strncpy(pList->pEntries[i].szName, f.substr(a + 1, b - a - 1).c_str(), SNMP_LIST_NAME_SIZE - 1);
    strncpy(pList->pEntries[i].szLocation, f.substr(b + 1).c_str(), DEVICE_QUERY_KEY_SIZE - 1);
  }
  return pList;
}
void DeviceFree(void *p) {
  ++g_Device.nFreed;
  LocalFree(p);
}

// The dialog over a printer on a TCP/IP port, its stored device form list
// and the device's answer.
class ManageFormsTest : public OverlayDialogTest {
 protected:
  void SetUp() override {
    OverlayDialogTest::SetUp();
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Standin_AddPort(u"IP_10.0.0.9", u"Standard TCP/IP Port"));
    ASSERT_TRUE(Standin_SetXcvAnswer(u"IP_10.0.0.9", u"IPAddress", u"10.0.0.9"));
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(u"Net");
    info.pPortName = const_cast<LPWSTR>(u"IP_10.0.0.9");
    info.pDriverName = const_cast<LPWSTR>(kSettingsDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(hAdded, nullptr);
    ClosePrinter(hAdded);
    hNet_ = OpenSettingsPrinter(u"Net");
    Standin_SetAdministrator(FALSE);
    ASSERT_NE(hNet_, nullptr);
    sheet_ = std::make_unique<UiSheet>(hNet_);
    sheet_->state().WorkSettings = *settings_;
    g_Device = DeviceForms{};
    FARPROC *s = g_UiModule.DeviceProcs.Slots;
    s[1] = reinterpret_cast<FARPROC>(DeviceReachable);
    s[5] = reinterpret_cast<FARPROC>(DeviceRequest);
    s[6] = reinterpret_cast<FARPROC>(DeviceFree);
    mgrType_ = g_pDeviceModel->PrinterOverlay_MgrType;
  }
  void TearDown() override {
    memset(g_UiModule.DeviceProcs.Slots, 0, sizeof g_UiModule.DeviceProcs.Slots);
    if (g_pDeviceModel) g_pDeviceModel->PrinterOverlay_MgrType = mgrType_;
    if (sheet_ && sheet_->workArea().pDeviceForms) Ovl_CloseDeviceFormList(sheet_->workArea().pDeviceForms);
    sheet_.reset();
    if (hNet_) ClosePrinter(hNet_);
    OverlayDialogTest::TearDown();
  }
  // The stored list: each "name,comment,location" as the store keeps it.
  void Store(const std::vector<std::u16string> &values) {
    DeviceFormList *pList = Ovl_OpenDeviceFormList(u"Net", kSettingsDriver);
    ASSERT_NE(pList, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
      WCHAR szName[16];
      StringCchPrintfW(szName, 16, u"Form%d", int(i + 1));
      RegSetValueExW(pList->hKey, szName, 0, REG_SZ, reinterpret_cast<const BYTE *>(values[i].c_str()),
                     DWORD((values[i].size() + 1) * 2));
    }
    const DWORD n = DWORD(values.size());
    RegSetValueExW(pList->hKey, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), 4);
    Ovl_CloseDeviceFormList(pList);
  }
  // The sheet's list as the page opens it, then the dialog as the page runs it.
  INT_PTR Run(std::vector<UI_ACTION> script) {
    PageWorkArea &a = sheet_->workArea();
    if (!a.pDeviceForms) a.pDeviceForms = Ovl_OpenDeviceFormList(u"Net", kSettingsDriver);
    EXPECT_TRUE(Standin_UiSetDialogScript(Ovl_ManageFormsTemplate(), script.data(), UINT(script.size())));
    return Ovl_RunManageForms(nullptr, sheet_->page());
  }
  UI_ACTION Check(std::function<void(HWND)> fn) {
    checks_.push_back(std::move(fn));
    return UiCallback([](HWND h, void *p) { (*static_cast<std::function<void(HWND)> *>(p))(h); }, &checks_.back());
  }
  // A list view's rows, cells joined by '|'.
  static std::vector<std::string> Rows(HWND h, int nList) {
    std::vector<std::string> rows;
    for (int i = 0, n = int(SendDlgItemMessageW(h, nList, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
      std::string row;
      for (int c = 0; c < 3; ++c) {
        WCHAR sz[128] = {};
        LVITEMW item = {};
        item.iSubItem = c;
        item.pszText = sz;
        item.cchTextMax = 128;
        SendDlgItemMessageW(h, nList, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        row += (c ? "|" : "") + std::string(sz, sz + lstrlenW(sz));
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The sheet's list: "name|comment|location" of every node, listed or not.
  std::vector<std::string> Nodes() {
    std::vector<std::string> out;
    if (DeviceFormList *pList = sheet_->workArea().pDeviceForms)
      for (const DeviceFormNode *p = pList->pFirst; p; p = p->pNext)
        out.push_back(std::string(p->szName) + "|" + p->szComment + "|" + std::to_string(p->nLocation) +
                      (p->bListed ? "" : " unlisted"));
    return out;
  }
  static BOOL Enabled(HWND h, int nId) { return IsWindowEnabled(GetDlgItem(h, nId)); }

  HANDLE hNet_ = nullptr;
  std::unique_ptr<UiSheet> sheet_;
  std::list<std::function<void(HWND)>> checks_;
  int32_t mgrType_ = 0;
};

// What the device reports beside the stored list: a form already listed is
// shown only in the driver's list, a form reported twice once, a name at
// another location is another form; Add moves a form over, Remove moves a
// device form back and deletes a hand-made entry; OK rebuilds the sheet's
// list, and forms never listed are dropped at the end.
TEST_F(ManageFormsTest, TheDevicesFormsBesideTheDriversList) {
  Store({u"Logo,Company logo,4", u"Sign,,3"});
  g_Device.forms = {"Logo|Company logo|OvlForm_HDD", "Invoice|Invoice form|OvlForm_MemoryCard1",
                    "Invoice|Invoice form|OvlForm_MemoryCard1", "Logo|Logo in memory|OvlForm_Memory"};
  for (int i = 0; i < 2; ++i) Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr);
  std::vector<std::string> available, driver, afterAdd, afterRemove;
  BOOL nameEditable = TRUE, locationEditable = TRUE;
  EXPECT_EQ(Run({Check([&](HWND h) {
                   available = Rows(h, 1563);
                   driver = Rows(h, 1568);
                 }),
                 UiChooseMouse(1568, 0), Check([&](HWND h) {
                   // A form on the device keeps its name and location.
                   nameEditable = Enabled(h, 1572);
                   locationEditable = Enabled(h, 1619);
                 }),
                 UiChooseMouse(1563, 0), UiClick(1564), Check([&](HWND h) { afterAdd = Rows(h, 1568); }),
                 // Remove the hand-made "Sign" (gone) and the device form "Logo" (back to the available list).
                 UiChooseMouse(1568, 1), UiClick(1566), UiChooseMouse(1568, 0), UiClick(1566),
                 Check([&](HWND h) {
                   afterRemove = Rows(h, 1563);
                   driver = Rows(h, 1568);
                 }),
                 UiClick(IDOK)}),
            1);
  EXPECT_EQ(available, (std::vector<std::string>{"Invoice|Invoice form|Memory Card", "Logo|Logo in memory|Printer Memory"}));
  EXPECT_FALSE(nameEditable);
  EXPECT_FALSE(locationEditable);
  EXPECT_EQ(afterAdd, (std::vector<std::string>{"Logo|Company logo|Hard Disk", "Sign||Printer Memory",
                                                "Invoice|Invoice form|Memory Card"}));
  EXPECT_EQ(afterRemove, (std::vector<std::string>{"Logo|Logo in memory|Printer Memory", "Logo|Company logo|Hard Disk"}));
  EXPECT_EQ(driver, std::vector<std::string>{"Invoice|Invoice form|Memory Card"});
  EXPECT_EQ(g_Device.nRequests, 1);
  EXPECT_EQ(g_Device.nFreed, 1);
  // The sheet's list after the end: the listed forms only.
  EXPECT_EQ(Nodes(), std::vector<std::string>{"Invoice|Invoice form|5"});
}

// New entries and the duplicate rule: a name typed that another entry has
// at the same location (case ignored) disables OK and the moves until it is
// changed; the same name at another location is allowed.
TEST_F(ManageFormsTest, ATypedDuplicateBlocksOkUntilChanged) {
  Store({u"Logo,Company logo,4"});
  struct Case {
    const char16_t *name;
    int locationRow;  // -1: the new entry's own (the default, Hard Disk)
    BOOL okEnabled;
  } cases[] = {
      {u"LOGO", -1, FALSE},
      {u"Logo2", -1, TRUE},
      {u"", -1, FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + lstrlenW(c.name)));
    BOOL ok = !c.okEnabled, add = TRUE, list = TRUE;
    EXPECT_EQ(Run({UiClick(1569), UiType(1572, c.name), Check([&](HWND h) {
                     ok = Enabled(h, IDOK);
                     add = Enabled(h, 1569);
                     list = Enabled(h, 1568);
                   }),
                   UiClick(IDCANCEL)}),
              2);
    EXPECT_EQ(ok, c.okEnabled);
    EXPECT_EQ(add, c.okEnabled);
    EXPECT_EQ(list, c.okEnabled);
  }
  // The same name at another location is another form.
  std::vector<std::string> rows;
  EXPECT_EQ(Run({UiClick(1569), UiChooseMouse(1619, 1), UiType(1572, u"Logo"), UiType(1574, u"Memory copy"),
                 Check([&](HWND h) { rows = Rows(h, 1568); }), UiClick(IDOK)}),
            1);
  EXPECT_EQ(rows, (std::vector<std::string>{"Logo|Company logo|Hard Disk", "Logo|Memory copy|Printer Memory"}));
  EXPECT_EQ(Nodes(), (std::vector<std::string>{"Logo|Company logo|4", "Logo|Memory copy|3"}));
}

// Cancel leaves the stored and the sheet's list as they were (forms the
// device reported are dropped) and puts back the location the dialog set
// to the default when it opened; OK keeps the default.
TEST_F(ManageFormsTest, CancelPutsBackTheLocationAndKeepsTheList) {
  Store({u"Logo,Company logo,3"});
  g_Device.forms = {"Invoice|Invoice form|OvlForm_HDD"};
  for (const int result : {2, 1}) {
    SCOPED_TRACE(result);
    sheet_->record().dwOvlSrcType = 5;
    int32_t during = 0;
    EXPECT_EQ(Run({Check([&](HWND) { during = sheet_->record().dwOvlSrcType; }),
                   UiClick(result == 1 ? IDOK : IDCANCEL)}),
              result);
    EXPECT_EQ(during, 4);
    EXPECT_EQ(+sheet_->record().dwOvlSrcType, result == 1 ? 4 : 5);
    EXPECT_EQ(Nodes(), std::vector<std::string>{"Logo|Company logo|3"});
  }
}

// Overlay Information over the device forms: after Manage Form File adds
// the first form, the list shows it selected with Delete enabled, and
// Delete removes it. With forms listed and none selected Delete waits for a
// choice.
TEST_F(ManageFormsTest, OverlayInformationSelectsTheFormManageAdded) {
  struct Case {
    std::vector<std::u16string> stored;
    std::vector<UI_ACTION> manage;  // the Form file Management dialog's script; empty: not opened
    int selectionAfter;             // after Manage Form File, or after choosing
  } cases[] = {
      {{}, {UiClick(1569), UiType(1572, u"Stamp"), UiClick(IDOK)}, 0},
      {{u"Logo,Company logo,4"}, {UiClick(1569), UiType(1572, u"Stamp"), UiClick(IDOK)}, 1},
      {{u"Logo,Company logo,4", u"Sign,,4"}, {}, 1},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.stored.size());
    Store(c.stored);
    PageWorkArea &a = sheet_->workArea();
    if (a.pDeviceForms) Ovl_CloseDeviceFormList(a.pDeviceForms);
    a.pDeviceForms = Ovl_OpenDeviceFormList(u"Net", kSettingsDriver);
    a.pSelectedForm = nullptr;
    sheet_->record().nFormListPos = -1;
    if (!c.manage.empty()) {
      ASSERT_TRUE(Standin_UiSetDialogScript(Ovl_ManageFormsTemplate(), c.manage.data(), UINT(c.manage.size())));
    }
    Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr);
    int opened = 0, selection = -1, items = -1;
    BOOL deleteOpened = TRUE, deleteChosen = FALSE, deleteAfter = TRUE;
    int16_t position = -1;
    std::vector<UI_ACTION> info = {
        Check([&](HWND h) {
          opened = int(SendDlgItemMessageW(h, 1326, LB_GETCURSEL, 0, 0));
          deleteOpened = Enabled(h, 1278);
        }),
        c.manage.empty() ? UiChooseMouse(1326, c.selectionAfter) : UiClick(1143),
        Check([&](HWND h) {
          selection = int(SendDlgItemMessageW(h, 1326, LB_GETCURSEL, 0, 0));
          deleteChosen = Enabled(h, 1278);
          position = sheet_->record().nFormListPos;
        }),
        UiClick(1278),
        Check([&](HWND h) {
          items = int(SendDlgItemMessageW(h, 1326, LB_GETCOUNT, 0, 0));
          deleteAfter = Enabled(h, 1278);
        }),
        UiClick(IDCANCEL)};
    ASSERT_TRUE(Standin_UiSetDialogScript(DLG_TEMPLATE_OVERLAY_INFO_DEVICE, info.data(), UINT(info.size())));
    EXPECT_EQ(MyDialogBox(templates_, nullptr, DLG_TEMPLATE_OVERLAY_INFO_DEVICE, Ovl_OverlayInfoDlgProc,
                          reinterpret_cast<LPARAM>(sheet_->page())),
              1);
    EXPECT_EQ(opened, -1);
    EXPECT_FALSE(deleteOpened);
    EXPECT_EQ(selection, c.selectionAfter);
    EXPECT_TRUE(deleteChosen);
    if (!c.manage.empty()) {
      EXPECT_EQ(position, c.selectionAfter);
    }
    // The chosen form is gone; what remains is listed with the first selected.
    const int remaining = int(c.stored.size()) + (c.manage.empty() ? 0 : 1) - 1;
    EXPECT_EQ(items, remaining);
    EXPECT_EQ(deleteAfter, remaining > 0);
    EXPECT_EQ(int(Nodes().size()), remaining);
    for (const std::string &node : Nodes()) EXPECT_EQ(node.find("Stamp"), std::string::npos) << node;
  }
}

// Template 194: the driver's list alone, with New and Remove; the device is
// not shown.
TEST_F(ManageFormsTest, TheDriverListOnlyTemplate) {
  g_pDeviceModel->PrinterOverlay_MgrType = 2;
  Store({u"Logo,Company logo,4"});
  Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr);
  std::vector<std::string> rows;
  bool hasAvailable = true;
  EXPECT_EQ(Run({Check([&](HWND h) { hasAvailable = GetDlgItem(h, 1563) != nullptr; }), UiClick(1569),
                 UiType(1572, u"Stamp"), UiChooseMouse(1568, 0), UiClick(1566),
                 Check([&](HWND h) { rows = Rows(h, 1568); }), UiClick(IDOK)}),
            1);
  EXPECT_FALSE(hasAvailable);
  EXPECT_EQ(rows, std::vector<std::string>{"Stamp||Hard Disk"});
  EXPECT_EQ(Nodes(), std::vector<std::string>{"Stamp||4"});
}

}  // namespace
