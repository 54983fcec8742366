// The file dialogs driven by file-dialog steps through a sample hook (select,
// a refused OK, select again, OK), their records and errors; the colour
// chooser.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/ui_common.h"
#include "standin/ui_script.h"
#include "win/commdlg.h"

namespace {

// Hook events in the order they arrive. Each test compares this list whole against an expected
// list, so SetUp clears it.
std::vector<std::string> g_log;
// Number of CDN_FILEOK notifications still to refuse. Each refusal takes one off, so with 1 only
// the first OK is refused.
int g_refusals = 0;

// Copies each UTF-16 unit into one char, so the ASCII paths used here compare as plain text in the
// log.
std::string narrow(const std::u16string &s) { return std::string(s.begin(), s.end()); }

// A hook as a preset import dialog writes it: the selected path shown in a
// control of its template; CDN_FILEOK refused while g_refusals lasts.
UINT_PTR CALLBACK SampleHook(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
  // For WM_INITDIALOG, lParam is the caller's OPENFILENAMEW, which is how lCustData 77 reaches the
  // log. The hook dialog is a child of the explorer dialog, so cmb1 and stc2 are looked up on the
  // parent, while 1901 comes from the hook's own template.
  if (msg == WM_INITDIALOG) {
    const OPENFILENAMEW *o = (const OPENFILENAMEW *)lParam;
    HWND parent = GetParent(hDlg);
    g_log.push_back("INITDIALOG cust " + std::to_string(o->lCustData) + (GetDlgItem(parent, cmb1) ? " cmb1" : "") +
                    (GetDlgItem(parent, stc2) ? " stc2" : "") + (GetDlgItem(hDlg, 1901) ? " own" : ""));
    return TRUE;
  }
  // Only WM_INITDIALOG and WM_NOTIFY are handled. Returning FALSE leaves every other message to
  // the dialog.
  if (msg != WM_NOTIFY) return FALSE;
  const OFNOTIFYW *n = (const OFNOTIFYW *)lParam;
  // The size of this buffer matches the 260 sent as the count with CDM_GETFILEPATH.
  WCHAR path[260] = {};
  switch (n->hdr.code) {
    case CDN_INITDONE: g_log.push_back("INITDONE"); break;
    case CDN_SELCHANGE:
      // Asks the explorer dialog for the full path of the current selection and shows it in the
      // template's control 1901.
      SendMessageW(GetParent(hDlg), CDM_GETFILEPATH, 260, (LPARAM)path);
      SetDlgItemTextW(hDlg, 1901, path);
      g_log.push_back("SELCHANGE " + narrow(path));
      break;
    case CDN_FILEOK:
      // lpstrFile already holds the chosen path when CDN_FILEOK arrives, so the log shows the name
      // that is about to be accepted or refused.
      g_log.push_back("FILEOK " + narrow(n->lpOFN->lpstrFile) + (g_refusals ? " refused" : ""));
      // A nonzero DWLP_MSGRESULT together with a TRUE return refuses the OK. The dialog then stays
      // open, and the script goes on with its next step.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, g_refusals ? 1 : 0);
      if (g_refusals) --g_refusals;
      return TRUE;
  }
  return FALSE;
}

class FileDialogTest : public UiTest {
 protected:
  // Builds a child template with DS_CONTROL, the form an explorer hook template takes, holding one
  // static control 1901. It is registered as ordinal 108, the ordinal that ofn() names in
  // lpTemplateName.
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    g_refusals = 0;
    DialogSpec d;
    d.style = DS_SETFONT | WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    d.cx = 280;
    d.cy = 40;
    d.items = {{kStatic, nullptr, u"", 1901, WS_CHILD | WS_VISIBLE, 5, 5, 200, 10}};
    tpl_ = BuildTemplate(d, false);
    ASSERT_TRUE(Standin_UiRegisterDialogTemplate(nullptr, 108, tpl_.data(), (DWORD)tpl_.size()));
  }
  // Every structure points at the fixture's file_ and title_ buffers, so the tests read the
  // dialog's results from those members.
  OPENFILENAMEW ofn() {
    OPENFILENAMEW o{};
    o.lStructSize = sizeof(o);
    // The pairs are separated by NULs and end with a double NUL. The record shows each separator
    // as '|'.
    o.lpstrFilter = u"Preset files (*.VQS)\0*.VQS\0All files (*.*)\0*.*\0";
    o.nFilterIndex = 1;
    o.lpstrFile = file_;
    o.nMaxFile = 260;
    o.lpstrFileTitle = title_;
    o.nMaxFileTitle = 64;
    o.lpstrInitialDir = u"C:\\presets";
    o.lpstrTitle = u"Import";
    o.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
    o.lpstrDefExt = u"VQS";
    o.lCustData = 77;
    o.lpfnHook = SampleHook;
    o.lpTemplateName = MAKEINTRESOURCEW(108);
    return o;
  }
  std::vector<BYTE> tpl_;
  WCHAR file_[260] = {};
  WCHAR title_[64] = {};
};

}  // namespace

TEST_F(FileDialogTest, HookSeesSelectRefuseSelectAgainAndOk) {
  // One refusal: the first OK is refused and the second is accepted.
  g_refusals = 1;
  // Steps run in order. UiFileChooseType(1) picks the second filter, which leaves nFilterIndex at
  // 2, so the step counts from zero while the structure counts from one.
  UI_FILE_STEP steps[] = {UiFileSelect(u"C:\\presets\\old.VQS"), UiFileOk(), UiFileSelect(u"C:\\presets\\office.VQS"),
                          UiFileChooseType(1), UiFileOk()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 5));
  OPENFILENAMEW o = ofn();
  ASSERT_TRUE(GetOpenFileNameW(&o));
  std::vector<std::string> want{"INITDIALOG cust 77 cmb1 stc2 own",
                                "INITDONE",
                                "SELCHANGE C:\\presets\\old.VQS",
                                "FILEOK C:\\presets\\old.VQS refused",
                                "SELCHANGE C:\\presets\\office.VQS",
                                "FILEOK C:\\presets\\office.VQS"};
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(std::u16string(file_), u"C:\\presets\\office.VQS");
  EXPECT_EQ(std::u16string(title_), u"office.VQS");
  // The file name starts after "C:\presets\", which is 11 units, and its extension starts after
  // "office.", another 7, giving 11 + 7 = 18.
  EXPECT_EQ(o.nFileOffset, 11);
  EXPECT_EQ(o.nFileExtension, 18);
  EXPECT_EQ(o.nFilterIndex, 2u);
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // The record keeps the caller's filterIndex 1 apart from chosenFilterIndex 2, the index the user
  // picked.
  ASSERT_EQ(Standin_UiFileDialogCount(), 1);
  UI_FILEDIALOG_RECORD r;
  ASSERT_TRUE(Standin_UiGetFileDialog(0, &r));
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.structSize, (DWORD)sizeof(OPENFILENAMEW));
  EXPECT_EQ(r.flags, (DWORD)(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY));
  EXPECT_EQ(r.filterIndex, 1u);
  EXPECT_EQ(r.maxFile, 260u);
  EXPECT_EQ(r.custData, 77);
  EXPECT_TRUE(r.hook);
  EXPECT_TRUE(r.templateIsOrdinal);
  EXPECT_EQ(r.templateOrdinal, 108);
  EXPECT_EQ(std::u16string(r.filter), u"Preset files (*.VQS)|*.VQS|All files (*.*)|*.*|");
  EXPECT_EQ(std::u16string(r.initialDir), u"C:\\presets");
  EXPECT_EQ(std::u16string(r.title), u"Import");
  EXPECT_EQ(std::u16string(r.defExt), u"VQS");
  EXPECT_TRUE(r.result);
  EXPECT_EQ(std::u16string(r.chosen), u"C:\\presets\\office.VQS");
  EXPECT_EQ(r.chosenFilterIndex, 2u);
}

// The typed name "office" has no folder or extension, so it takes lpstrInitialDir and lpstrDefExt.
// Flags carry no OFN_ENABLEHOOK, so the record shows no hook even though lpfnHook is still set.
TEST_F(FileDialogTest, TypedNamesTakeTheFolderAndDefaultExtension) {
  UI_FILE_STEP steps[] = {UiFileTypeName(u"office"), UiFileOk()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 2));
  OPENFILENAMEW o = ofn();
  o.Flags = OFN_EXPLORER;
  ASSERT_TRUE(GetSaveFileNameW(&o));
  EXPECT_EQ(std::u16string(file_), u"C:\\presets\\office.VQS");
  UI_FILEDIALOG_RECORD r;
  ASSERT_TRUE(Standin_UiGetFileDialog(0, &r));
  EXPECT_TRUE(r.save);
  EXPECT_FALSE(r.hook);
}

// Each case gives the expected return and the CommDlgExtendedError code. Cancelling, or running
// out of steps, returns FALSE with code 0.
TEST_F(FileDialogTest, CancelErrorsAndShortBuffers) {
  struct Case {
    const char *name;
    std::vector<UI_FILE_STEP> steps;
    DWORD structSize;
    DWORD maxFile;
    DWORD flags;
    BOOL result;
    DWORD error;
  } cases[] = {
      {"cancel", {UiFileSelect(u"C:\\a.VQS"), UiFileCancel()}, sizeof(OPENFILENAMEW), 260, 0, FALSE, 0},
      {"no steps", {}, sizeof(OPENFILENAMEW), 260, 0, FALSE, 0},
      {"old size", {UiFileSelect(u"C:\\a.VQS"), UiFileOk()}, OPENFILENAME_SIZE_VERSION_400W, 260, 0, TRUE, 0},
      {"bad size", {}, 100, 260, 0, FALSE, CDERR_STRUCTSIZE},
      {"short buffer", {UiFileSelect(u"C:\\presets\\a.VQS"), UiFileOk()}, sizeof(OPENFILENAMEW), 8, 0, FALSE,
       FNERR_BUFFERTOOSMALL},
      {"no file buffer", {}, sizeof(OPENFILENAMEW), 0, 0, FALSE, CDERR_INITIALIZATION},
      {"hook missing", {}, sizeof(OPENFILENAMEW), 260, OFN_ENABLEHOOK, FALSE, CDERR_NOHOOK},
      {"template missing", {}, sizeof(OPENFILENAMEW), 260, OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | 0x1000000, FALSE,
       CDERR_FINDRESFAILURE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Resets per case so that the script, records and error from the previous case cannot carry
    // over.
    Standin_UiReset();
    if (!c.steps.empty()) {
      ASSERT_TRUE(Standin_UiSetFileDialogScript(c.steps.data(), (UINT)c.steps.size()));
    }
    OPENFILENAMEW o = ofn();
    o.lStructSize = c.structSize;
    o.nMaxFile = c.maxFile;
    // Bit 0x1000000 is a marker local to this table and is masked off here. It only selects the
    // unregistered template ordinal 999 below.
    o.Flags = c.flags & 0xFFFFFF;
    // The hook is kept only for the template case. With OFN_ENABLEHOOK alone it is cleared, which
    // gives CDERR_NOHOOK.
    if (!(c.flags & OFN_ENABLEHOOK)) o.lpfnHook = nullptr;
    else if (c.flags == OFN_ENABLEHOOK) o.lpfnHook = nullptr;
    if (c.flags & 0x1000000) o.lpTemplateName = MAKEINTRESOURCEW(999);
    EXPECT_EQ(GetOpenFileNameW(&o), c.result);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    if (c.error == FNERR_BUFFERTOOSMALL) {
      // On FNERR_BUFFERTOOSMALL the first unit receives the size needed. "C:\presets\a.VQS" is 16
      // units plus the terminator, which makes 17.
      EXPECT_EQ(file_[0], 17);
    }
  }
}

// The missing file raises a message box whose caption is the dialog's title. The dialog then asks
// again, and the third step cancels, so the call returns FALSE.
TEST_F(FileDialogTest, FileMustExistAsksAgain) {
  UI_FILE_STEP steps[] = {UiFileSelect(u"Z:\\no\\such\\file.VQS"), UiFileOk(), UiFileCancel()};
  ASSERT_TRUE(Standin_UiSetFileDialogScript(steps, 3));
  OPENFILENAMEW o = ofn();
  o.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
  EXPECT_FALSE(GetOpenFileNameW(&o));
  ASSERT_EQ(Standin_UiMessageBoxCount(), 1);
  UI_MESSAGEBOX_RECORD m;
  ASSERT_TRUE(Standin_UiGetMessageBox(0, &m));
  EXPECT_EQ(std::u16string(m.caption), u"Import");
  EXPECT_NE(std::u16string(m.text).find(u"file.VQS\nFile not found."), std::u16string::npos);
}

// The first call has no answer queued, returns FALSE and is still recorded, so there are two
// records and index 1 is the answered call.
TEST(ColorDialogTest, AnswersAndRecords) {
  Standin_UiReset();
  COLORREF custom[16] = {};
  custom[3] = RGB(1, 2, 3);
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.rgbResult = RGB(10, 20, 30);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  EXPECT_FALSE(ChooseColorW(&cc));  // no answer: cancelled
  // Answers the next call with OK and red, storing red into custom slot 5 as well.
  ASSERT_TRUE(Standin_UiAnswerColorDialog(TRUE, RGB(200, 0, 0), 5));
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(200, 0, 0));
  EXPECT_EQ(custom[5], RGB(200, 0, 0));
  ASSERT_EQ(Standin_UiColorDialogCount(), 2);
  UI_COLORDIALOG_RECORD r;
  ASSERT_TRUE(Standin_UiGetColorDialog(1, &r));
  // The record keeps rgbResult as it was before the call, not the answered colour.
  EXPECT_EQ(r.initial, RGB(10, 20, 30));
  EXPECT_EQ(r.custom[3], RGB(1, 2, 3));
  EXPECT_EQ(r.flags, (DWORD)(CC_RGBINIT | CC_FULLOPEN));
  EXPECT_TRUE(r.result);
  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_INITIALIZATION);
  // lpCustColors is still null, yet the error is CDERR_STRUCTSIZE, so the size is checked before
  // the colour array.
  cc.lStructSize = 10;
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
}
