// The overlay dialogs on the shipped templates: the form file dialog as the
// printer interface and Overlay Information call it (what it gives the
// system's dialog, the form name it carries, the remembered folder).
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commdlg.h>
#include <win/strsafe.h>
#include <win/winreg.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "overlay/form_file_dialog.h"
#include "overlay/form_lists.h"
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

}  // namespace
