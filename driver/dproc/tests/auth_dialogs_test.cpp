// The authentication dialogs and the owner-drawn rows of device-defined
// lists.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/gdi_log.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "auth/auth_dialogs.h"
#include "auth/auth_hooks.h"
#include "auth/dwsa_session.h"
#include "core/ui_tables.h"
#include "crypt_text.h"
#include "device_lists.h"
#include "device_options.h"
#include "middle_server.h"
#include "dialog_builder.h"
#include "sheet/page_skeleton.h"
#include "testing/standin_fixture.h"
#include "testing/ui_sheet.h"
#include "ui_exports.h"
#include "ui_fixture.h"
#include "user_key.h"

namespace {

// ---- owner-drawn rows marked by the device

class MarkedItemTest : public StandinTest {
 protected:
  // The dialog is built in memory: an owner-drawn drop-down list that keeps strings, and an
  // owner-drawn list box without LBS_HASSTRINGS, whose items are only their data.
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    InitCommonControls();
    DialogSpec spec;
    spec.style = WS_POPUP | DS_MODALFRAME;
    spec.items = {
        {kComboBox, nullptr, u"", kCombo, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
         5, 5, 120, 80},
        {kListBox, nullptr, u"", kList, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 5, 30, 120, 60},
    };
    const std::vector<BYTE> bytes = BuildTemplate(spec, false);
    dlg_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
    ASSERT_NE(dlg_, nullptr);
    // A memory context holding a 160 by 20 bitmap gives the drawing calls room for one 160 by 16
    // item rectangle; the detailed log records each GDI call with its arguments.
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 160, 20);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    Standin_GdiSetDetailedLog(dc_, TRUE);
  }
  void TearDown() override {
    // The original object goes back into the context before the bitmap is deleted, so the bitmap
    // is no longer selected when freed.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    Standin_UiReset();
    StandinTest::TearDown();
  }
  // The text is copied without its terminator; the zero-filled row supplies it. Rows default to
  // the standard icon; icon 0 makes a disabled row draw without one, as the fifth case shows.
  static OptionValueRow145 Row(const char16_t *text, BYTE device, BOOL disabled, int16_t icon = OPTION_ROW_ICON) {
    OptionValueRow145 row = {};
    row.Row.dwSize = sizeof row;
    std::char_traits<char16_t>::copy(row.Row.szText, text, std::char_traits<char16_t>::length(text));
    row.Row.bDisabled = disabled;
    row.Row.nIcon = icon;
    row.bDevice = device;
    return row;
  }
  // Draws item nItem of the control as the window manager asks for it and
  // returns the context's detailed log.
  std::string Draw(UINT type, int id, int item, UINT action = ODA_DRAWENTIRE, UINT state = 0) {
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = type;
    dis.CtlID = UINT(id);
    dis.itemID = UINT(item);
    dis.itemAction = action;
    dis.itemState = state;
    dis.hwndItem = GetDlgItem(dlg_, id);
    dis.hDC = dc_;
    dis.rcItem = {0, 0, 160, 16};
    // The item data is read back from the control as the window manager would fill it in; for the
    // list box this is the row pointer given to LB_ADDSTRING.
    dis.itemData = ULONG_PTR(SendDlgItemMessageW(dlg_, id, type == ODT_LISTBOX ? LB_GETITEMDATA : CB_GETITEMDATA,
                                                 WPARAM(item), 0));
    // Cleared so the log holds only this item's calls, which the tests expect to begin with
    // FillRect.
    Standin_GdiClearDrawLog(dc_);
    EXPECT_TRUE(Auth_DrawMarkedComboItem(dlg_, &dis));
    // The first call, without a buffer, gives the log's length; the second writes the log and its
    // terminator into the string's own final slot, and the resize cuts at the first zero.
    std::string log(Standin_GdiDrawLog(dc_, nullptr, 0), '\0');
    Standin_GdiDrawLog(dc_, log.data(), log.size() + 1);
    log.resize(strlen(log.c_str()));
    return log;
  }
  // Control ids of the combo box and the list box in the built template.
  static constexpr int kCombo = 2180, kList = 2181;
  HWND dlg_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(MarkedItemTest, DeviceRowsGetAStarAndDisabledRowsTheirIcon) {
  // In order: plain, device, disabled, disabled device, and disabled with icon 0.
  OptionValueRow145 rows[] = {Row(u"Server 1", 0, FALSE), Row(u"Main", 1, FALSE), Row(u"Server 3", 0, TRUE),
                              Row(u"Backup", 1, TRUE), Row(u"Server 5", 0, TRUE, 0)};
  struct Case {
    const char *expectText;
    bool icon;
  } cases[] = {{"\"Server 1\"", false}, {"\"*Main\"", false}, {"\"Server 3\"", true},
               {"\"*Backup\"", true},   {"\"Server 5\"", false}};
  // Each row goes into both controls at the same index, so item i of either control is case i.
  for (OptionValueRow145 &row : rows) {
    WCHAR szText[sizeof row.Row.szText / sizeof(WCHAR)];  // the packed row's text, aligned
    memcpy(szText, row.Row.szText, sizeof szText);
    const LRESULT i = SendDlgItemMessageW(dlg_, kCombo, CB_ADDSTRING, 0, LPARAM(szText));
    SendDlgItemMessageW(dlg_, kCombo, CB_SETITEMDATA, WPARAM(i), LPARAM(&row));
    // The list box holds no strings: its rows' own texts are drawn.
    SendDlgItemMessageW(dlg_, kList, LB_ADDSTRING, 0, LPARAM(&row));
  }
  for (int i = 0; i < int(std::size(cases)); ++i) {
    // Each case is drawn in both controls; in the open list the text starts at x 20, past the icon
    // column, whether an icon is drawn or not.
    for (auto [type, id] : {std::pair{UINT(ODT_COMBOBOX), kCombo}, std::pair{UINT(ODT_LISTBOX), kList}}) {
      const std::string log = Draw(type, id, i);
      EXPECT_NE(log.find(std::string("TextOutW 20,1 ") + cases[i].expectText), std::string::npos)
          << i << " " << type << "\n" << log;
      // An icon shows in the log as StretchBlt; only the disabled rows with a nonzero icon draw
      // one.
      EXPECT_EQ(log.find("StretchBlt") != std::string::npos, cases[i].icon) << i << " " << type << "\n" << log;
      // Position 0 in the log: the background fill is the first call made.
      EXPECT_EQ(log.find("FillRect"), 0u) << "the background first\n" << log;
    }
  }
}

// In the closed field of the list the text keeps the margin a plain list's
// field gives its text: the device's "*" stands clear of the frame.
TEST_F(MarkedItemTest, TheClosedFieldKeepsTheTextMargin) {
  OptionValueRow145 rows[] = {Row(u"Meeting", 1, FALSE), Row(u"Definition 2", 0, FALSE), Row(u"Backup", 1, TRUE)};
  const char *expect[] = {"TextOutW 2,1 \"*Meeting\"", "TextOutW 2,1 \"Definition 2\"",
                          "TextOutW 20,1 \"*Backup\""};  // beside its icon
  for (OptionValueRow145 &row : rows) {
    WCHAR szText[sizeof row.Row.szText / sizeof(WCHAR)];
    memcpy(szText, row.Row.szText, sizeof szText);
    const LRESULT i = SendDlgItemMessageW(dlg_, kCombo, CB_ADDSTRING, 0, LPARAM(szText));
    SendDlgItemMessageW(dlg_, kCombo, CB_SETITEMDATA, WPARAM(i), LPARAM(&row));
  }
  for (int i = 0; i < int(std::size(rows)); ++i) {
    // ODS_COMBOBOXEDIT asks for the closed field: plain and device texts start at x 2, while a
    // disabled row's text stays at x 20.
    const std::string log = Draw(ODT_COMBOBOX, kCombo, i, ODA_DRAWENTIRE, ODS_COMBOBOXEDIT);
    EXPECT_NE(log.find(expect[i]), std::string::npos) << i << "\n" << log;
    EXPECT_EQ(log.find("FillRect"), 0u) << "the background first\n" << log;
  }
}

TEST_F(MarkedItemTest, EmptyComboAndFocusDrawNoText) {
  // No item (an empty selection box) and a focus change draw no text; a row
  // without data keeps its text unmarked.
  EXPECT_EQ(Draw(ODT_COMBOBOX, kCombo, -1).find("TextOutW"), std::string::npos);
  // Added without item data, so the data is zero and the text is drawn as it is, with no "*".
  SendDlgItemMessageW(dlg_, kCombo, CB_ADDSTRING, 0, LPARAM(u"Plain"));
  // A focus-only action draws the focus rectangle, logged as PatBlt, and no text.
  const std::string focus = Draw(ODT_COMBOBOX, kCombo, 0, ODA_FOCUS);
  EXPECT_EQ(focus.find("TextOutW"), std::string::npos) << focus;
  EXPECT_NE(focus.find("PatBlt"), std::string::npos) << "the focus rectangle\n" << focus;
  EXPECT_NE(Draw(ODT_COMBOBOX, kCombo, 0).find("\"Plain\""), std::string::npos);
  // A null structure draws nothing and gives FALSE.
  EXPECT_FALSE(Auth_DrawMarkedComboItem(dlg_, nullptr));
}


// ---- Authentication / Department Setting over a document sheet

class AuthDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_UiReset();  // no script left by an earlier test
    ResetSettings();
    // The message tables give the dialogs their texts; the key file has to be set before any
    // Encipher or Decipher call.
    LoadMessageTables();
    ASSERT_TRUE(Crypt_SetKeyFile(WinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
    // Setting g_UiModule.hDlgRes to this library makes the dialogs load their templates from it.
    templates_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    g_UiModule.hDlgRes = templates_;
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    sheet_->state().WorkSettings = *settings_;
    Option().byDestCustomize = 2;
    std::u16string address = u"127.0.0.1";
    std::copy(address.begin(), address.end(), Option().szDestPrinterName);
    // A visible popup serves as the owner of every dialog the tests run.
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    saved_ = g_UiModule.hModule;
    g_UiModule.hModule = nullptr;  // no TAVLIN_O: the device is silent
  }
  void TearDown() override {
    // Undoes SetUp and the tests' changes in reverse: module handle, function table, the loaded
    // double, the owner, default page hooks, template library, scripts, message tables and key
    // settings.
    g_UiModule.hModule = saved_;
    memset(&g_DwsaFunctions, 0, sizeof g_DwsaFunctions);
    if (hDouble_) FreeLibrary(hDouble_);
    if (host_) DestroyWindow(host_);
    g_PageHooks = Page_DefaultHooks();
    g_UiModule.hDlgRes = nullptr;
    if (templates_) FreeLibrary(templates_);
    Standin_UiReset();
    Ui_FreeMessageTables();
    Crypt_SetKeyFile(nullptr);
    Crypt_ResetEncryptionSettings();
    UiModuleTest::TearDown();
  }
  // The OEMDEV record the sheet's page edits.
  OEMDEV &Rec() { return sheet_->record(); }
  // The device options inside the sheet's work settings, which SetOption changes by option and
  // value name.
  DevOption &Option() { return sheet_->state().WorkSettings.DevDM.Option; }
  void SetOption(const char *key, const char *value) {
    // Fails the test at once when the option table rejects either name.
    ASSERT_TRUE(Dev_SetDeviceOptionValue(&Option(), g_pDeviceOptionTable, key, value)) << key << " " << value;
  }
  // A device answering from the double's fixture text.
  void Device(const std::string &fixture) {
    // The double's library is copied into the home folder's driver directory once per test and
    // kept loaded; every call rewrites the fixture file beside it, so later cases can give a new
    // fixture to the same loaded copy.
    const std::string dir = HomeDir() + "/driver";
    std::filesystem::create_directories(dir);
    if (!hDouble_) hDouble_ = LoadLibraryCopy(DoublePath("TAVLIN_O.DLL"), dir + "/TAVLIN_O.DLL");
    ASSERT_NE(hDouble_, nullptr);
    std::ofstream(dir + "/TAVLIN_O.FIXTURE") << fixture;
    g_UiModule.hModule = hDouble_;
  }
  int16_t Encipher(BYTE *pField, size_t cbField, const char *pszPlain) {
    // The field is zero-filled before the plain text goes in, so no terminator is copied and no
    // earlier bytes remain; the enciphered length is narrowed to the int16_t the record's length
    // fields hold.
    memset(pField, 0, cbField);
    memcpy(pField, pszPlain, strlen(pszPlain));
    return int16_t(Crypt_EncryptText(hPrinter_, pField, int(cbField)));
  }
  std::string Decipher(const BYTE *pField, size_t cbField, int16_t nLength) {
    // One zero byte is added after the copied field; a failed or empty deciphering gives an empty
    // string.
    std::vector<BYTE> buffer(pField, pField + cbField);
    buffer.push_back(0);
    const int n = Crypt_DecryptText(hPrinter_, buffer.data(), nLength, int(cbField));
    return n > 0 ? std::string(reinterpret_cast<const char *>(buffer.data()), size_t(n)) : std::string();
  }
  std::u16string UserName() {
    WCHAR name[81];
    // 81 WCHARs are copied out of the record through the field's offset into an aligned buffer,
    // and the last is forced to zero, so a full field yields at most 80 characters.
    memcpy(name, reinterpret_cast<const BYTE *>(&Rec()) + offsetof(OEMDEV, szRecipientUserName), sizeof name);
    name[80] = 0;
    return name;
  }
  void SetJobNameField(const char16_t *name) {
    WCHAR field[65] = {};
    // All 65 characters of the field are written, zero-padded, so a shorter name leaves nothing of
    // an earlier one.
    std::char_traits<char16_t>::copy(field, name, std::char_traits<char16_t>::length(name));
    memcpy(reinterpret_cast<BYTE *>(&Rec()) + offsetof(OEMDEV, szJobName), field, sizeof field);
  }
  void SetUserName(const char16_t *name) {
    WCHAR field[81] = {};
    std::char_traits<char16_t>::copy(field, name, std::char_traits<char16_t>::length(name));
    memcpy(reinterpret_cast<BYTE *>(&Rec()) + offsetof(OEMDEV, szRecipientUserName), field, sizeof field);
  }
  // Runs the dialog with a script (page mode); its result. The dialog's
  // state at the script's `snap` points is read by the callback.
  INT_PTR Run(const std::vector<UI_ACTION> &actions) {
    // The script is tied to template 2171 before the modal run, and the page pointer is the
    // dialog's parameter; the tests expect 1 for OK and 2 for Cancel.
    EXPECT_TRUE(Standin_UiSetDialogScript(2171, actions.data(), UINT(actions.size())));
    return MyDialogBox(templates_, host_, 2171, Auth_AuthDepartmentDlgProc, reinterpret_cast<LPARAM>(sheet_->page()));
  }
  std::string LastBox() {
    // Empty when no message box has been shown yet.
    const int n = Standin_UiMessageBoxCount();
    UI_MESSAGEBOX_RECORD r = {};
    if (n == 0 || !Standin_UiGetMessageBox(n - 1, &r)) return "";
    return Standin_Utf16ToUtf8(r.text);
  }

  HMODULE templates_ = nullptr, hDouble_ = nullptr, saved_ = nullptr;
  std::unique_ptr<UiSheet> sheet_;
  HWND host_ = nullptr;
};

// What the open dialog shows, read by a script's callback.
struct Shown {
  // Each flag is true only when every control of its group is visible.
  bool user, name, server, department, verify;
  bool operator==(const Shown &) const = default;
};
bool Visible(HWND hDlg, int id) { return (GetWindowLongW(GetDlgItem(hDlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }
void ReadShown(HWND hDlg, void *context) {
  *static_cast<Shown *>(context) = {Visible(hDlg, 1871) && Visible(hDlg, 1872), Visible(hDlg, 1874) && Visible(hDlg, 2028),
                                    Visible(hDlg, 2174), Visible(hDlg, 1870) && Visible(hDlg, 2029), Visible(hDlg, 2177)};
}
// Prints the flags as 0 and 1 so a mismatch reads plainly.
std::string Describe(const Shown &s) {
  return std::string("user ") + (s.user ? "1" : "0") + " name " + (s.name ? "1" : "0") + " server " +
         (s.server ? "1" : "0") + " department " + (s.department ? "1" : "0") + " verify " + (s.verify ? "1" : "0");
}

TEST_F(AuthDialogTest, ModesShowTheControlsTheyNeed) {
  // Authentication x account track x user type, from the device options
  // (the device silent) or from a device that answers while the options are
  // acquired automatically.
  struct Case {
    const char *auth, *track;  // device options
    const char *device;        // fixture of an answering device, or null
    bool acquired;             // bAutoAcquisition
    uint8_t type;
    Shown shown;
  } cases[] = {
      {"DevUserAuthentic_Dis", "DevAccountTrack_Dis", nullptr, false, 1, {false, false, false, false, false}},
      {"DevUserAuthentic_Dis", "DevAccountTrack_Ena", nullptr, false, 0, {false, false, false, true, false}},
      {"DevUserAuthentic_Engin", "DevAccountTrack_Dis", nullptr, false, 0, {true, false, false, false, false}},
      {"DevUserAuthentic_Engin", "DevAccountTrack_Dis", nullptr, false, 1, {true, true, false, false, false}},
      {"DevUserAuthentic_Engin", "DevAccountTrack_Ena", nullptr, false, 0, {true, false, false, false, false}},
      {"DevUserAuthentic_Engin", "DevAccountTrack_Ena", nullptr, false, 1, {true, true, false, true, false}},
      {"DevUserAuthentic_GeneralSV", "DevAccountTrack_Dis", nullptr, false, 1, {true, true, true, false, false}},
      // A silent device leaves the options' modes, even when acquired.
      {"DevUserAuthentic_GeneralSV", "DevAccountTrack_Ena", nullptr, true, 1, {true, true, true, true, false}},
      // Acquired from an answering device: its kinds win; Verify appears
      // because it answered. "OnWithUserAuthentication": the department
      // only for a recorded user.
      {"DevUserAuthentic_Dis", "DevAccountTrack_Dis", "auth = Device\naccount_track = OnWithUserAuthentication\n",
       true, 1, {true, true, false, true, true}},
      {"DevUserAuthentic_Dis", "DevAccountTrack_Dis", "auth = Device\naccount_track = OnWithUserAuthentication\n",
       true, 0, {true, false, false, false, true}},
      {"DevUserAuthentic_Engin", "DevAccountTrack_Ena", "auth = Server\naccount_track = Password\n", true, 0,
       {true, false, true, false, true}},
      {"DevUserAuthentic_Engin", "DevAccountTrack_Ena", "auth = MiddleServer\naccount_track = None\n", true, 1,
       {false, false, false, false, false}},
      // An answering device without acquisition: the options decide.
      {"DevUserAuthentic_Engin", "DevAccountTrack_Dis", "auth = Server\naccount_track = Password\n", false, 1,
       {true, true, false, false, true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.auth) + " " + c.track + " " + (c.device ? c.device : "silent") + " type " +
                 std::to_string(c.type));
    SetOption("DevUserAuthentication", c.auth);
    SetOption("DevAccountTrack", c.track);
    Option().bAutoAcquisition = c.acquired;
    // A case without a device clears the module handle, so a double loaded for an earlier case
    // stays silent.
    if (c.device) Device(c.device);
    else g_UiModule.hModule = nullptr;
    Rec().nRecipientUserType = c.type;
    Shown shown{};
    // The callback reads the visibility while the dialog is open; Cancel then closes it with 2.
    ASSERT_EQ(Run({UiCallback(ReadShown, &shown), UiClick(IDCANCEL)}), 2);
    EXPECT_EQ(shown, c.shown) << Describe(shown);
  }
}

// What a script's callback reads of the open dialog's edits.
struct Edits {
  std::string name, password, departmentPassword, caption;
  LRESULT nameLimit = 0, passwordLimit = 0, departmentLimit = 0;
  bool masked = false;
};
// The limits come from EM_GETLIMITTEXT on the name, password and department edits; masked needs
// ES_PASSWORD on both password edits.
void ReadEdits(HWND hDlg, void *context) {
  auto &e = *static_cast<Edits *>(context);
  WCHAR text[256] = {};
  GetDlgItemTextW(hDlg, 1874, text, 256);
  e.name = Standin_Utf16ToUtf8(text);
  GetDlgItemTextW(hDlg, 2028, text, 256);
  e.password = Standin_Utf16ToUtf8(text);
  GetDlgItemTextW(hDlg, 2029, text, 256);
  e.departmentPassword = Standin_Utf16ToUtf8(text);
  GetWindowTextW(hDlg, text, 256);
  e.caption = Standin_Utf16ToUtf8(text);
  e.nameLimit = SendDlgItemMessageW(hDlg, 1874, EM_GETLIMITTEXT, 0, 0);
  e.passwordLimit = SendDlgItemMessageW(hDlg, 2028, EM_GETLIMITTEXT, 0, 0);
  e.departmentLimit = SendDlgItemMessageW(hDlg, 1870, EM_GETLIMITTEXT, 0, 0);
  e.masked = (GetWindowLongW(GetDlgItem(hDlg, 2028), GWL_STYLE) & ES_PASSWORD) &&
             (GetWindowLongW(GetDlgItem(hDlg, 2029), GWL_STYLE) & ES_PASSWORD);
}

// Empties the user and department edits, as a user who selects their text
// and deletes it.
void ClearEdits(HWND hDlg, void *) {
  for (int id : {1874, 2028, 1870, 2029}) SetDlgItemTextW(hDlg, id, u"");
}

int g_constraintCalls;
// Installed as the constraint hook: counts its calls and reports 0.
int CountConstraints(int32_t, HWND, HWND, WORD, int32_t, LONG_PTR) {
  ++g_constraintCalls;
  return 0;
}

TEST_F(AuthDialogTest, PageModeShowsStoredPasswordsMaskedAndOkEnciphersTheEdits) {
  SetOption("DevUserAuthentication", "DevUserAuthentic_Engin");
  SetOption("DevAccountTrack", "DevAccountTrack_Ena");
  Rec().nRecipientUserType = 1;
  SetUserName(u"alice");
  // The passwords are stored enciphered, as a saved record holds them; the department name is
  // plain text.
  Rec().nRecipientPasswordLen = Encipher(Rec().byRecipientPassword, 81, "wonderland");
  snprintf(Rec().szDepartmentName, sizeof Rec().szDepartmentName, "%s", "1234");
  Rec().nDepartmentPasswordLen = Encipher(Rec().byDepartmentPassword, 73, "5678");
  g_constraintCalls = 0;
  g_PageHooks.pfnDoConstraints = CountConstraints;
  Edits e;
  // After reading what the dialog first shows, the script empties all four edits before typing, so
  // the new values replace the stored ones.
  ASSERT_EQ(Run({UiCallback(ReadEdits, &e), UiCallback(ClearEdits, nullptr), UiType(1870, u"1234"), UiType(1874, u"bob"), UiType(2028, u"builder"), UiType(2029, u"0042"),
                 UiClick(IDOK)}),
            1);
  EXPECT_EQ(e.name, "alice");
  EXPECT_EQ(e.password, "wonderland");
  EXPECT_EQ(e.departmentPassword, "5678");
  EXPECT_TRUE(e.masked) << "stored passwords come back behind the password character";
  EXPECT_EQ(e.caption, "Authentication / Department Setting");
  EXPECT_EQ(e.nameLimit, 80);
  EXPECT_EQ(e.passwordLimit, 64);
  EXPECT_EQ(e.departmentLimit, 8);
  EXPECT_GT(g_constraintCalls, 0);
  EXPECT_EQ(UserName(), u"bob");
  EXPECT_EQ(Rec().nRecipientUserType, 1);
  ASSERT_GT(Rec().nRecipientPasswordLen, 0);
  // The first 7 bytes must differ from the plain text, yet deciphering with the stored length
  // gives it back.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(Rec().byRecipientPassword), 7) == "builder", false)
      << "the password is kept enciphered";
  EXPECT_EQ(Decipher(Rec().byRecipientPassword, 81, Rec().nRecipientPasswordLen), "builder");
  EXPECT_EQ(Decipher(Rec().byDepartmentPassword, 73, Rec().nDepartmentPasswordLen), "0042");

  // Cancel puts everything back, the user type included.
  const OEMDEV before = Rec();
  ASSERT_EQ(Run({UiClick(1871), UiType(1870, u"9"), UiClick(IDCANCEL)}), 2);
  // The whole record is compared with memcmp, so any byte changed and not restored fails.
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof(OEMDEV)), 0);
}

// The parent page's count of WM_USER+104.
int g_changedNotes;
// The replacement owner's window procedure: counts WM_USER+104 and leaves every message to
// DefWindowProcW.
LRESULT CALLBACK CountingParent(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_USER + 104) ++g_changedNotes;
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

TEST_F(AuthDialogTest, ThePageHearsOfAUserTypeOnlyWhenItChanged) {
  SetOption("DevUserAuthentication", "DevUserAuthentic_Engin");
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CountingParent;
  wc.lpszClassName = u"AuthParent";
  RegisterClassW(&wc);
  // The default owner is replaced by a window of this class, so the dialog's notices to its parent
  // reach CountingParent.
  DestroyWindow(host_);
  host_ = CreateWindowExW(0, u"AuthParent", u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                          nullptr);
  Rec().nRecipientUserType = 0;
  struct Case {
    std::vector<UI_ACTION> clicks;
    int notes;
  } cases[] = {
      {{UiClick(1871)}, 0},                 // the checked button again
      {{UiClick(1872)}, 1},                 // public to recorded
      {{UiClick(1872), UiClick(1871)}, 2},  // and back
  };
  for (const Case &c : cases) {
    // Reset per case; one notice per change of the user type, none for a click on the already
    // checked button.
    g_changedNotes = 0;
    std::vector<UI_ACTION> actions = c.clicks;
    actions.push_back(UiClick(IDCANCEL));
    ASSERT_EQ(Run(actions), 2);
    EXPECT_EQ(g_changedNotes, c.notes) << c.clicks.size();
  }
}

TEST_F(AuthDialogTest, PrintTimeStartsEmptyNamesTheDriverAndAsksNoRules) {
  SetOption("DevUserAuthentication", "DevUserAuthentic_Engin");
  SetOption("DevAccountTrack", "DevAccountTrack_Ena");
  // The dialog edits copies of the record and the options, handed over by pointer in the request
  // along with the printer handle.
  OEMDEV job = Rec();
  DevOption option = Option();
  job.nRecipientUserType = 1;
  job.nRecipientPasswordLen = Encipher(job.byRecipientPassword, 81, "wonderland");
  job.nDepartmentPasswordLen = Encipher(job.byDepartmentPassword, 73, "5678");
  HANDLE hPrinter = hPrinter_;
  AuthDialogRequest request = {&job, &option, &hPrinter};
  g_constraintCalls = 0;
  g_PageHooks.pfnDoConstraints = CountConstraints;
  // The hint hook counts into the same counter, so the expected 0 covers both hooks.
  g_PageHooks.pfnDispHintControl = [](HWND, PROPSHEETPAGEW *, int) {
    ++g_constraintCalls;
    return 0;
  };
  WCHAR driver[MAX_PATH] = {};
  // The caption is expected to start with this driver name and a space.
  ASSERT_TRUE(Ui_GetPrinterDriverName(hPrinter_, driver));

  // Cancel: 2, the record as it was.
  const OEMDEV before = job;
  Edits e;
  const UI_ACTION cancel[] = {UiCallback(ReadEdits, &e), UiType(1874, u"mallory"), UiClick(IDCANCEL)};
  ASSERT_TRUE(Standin_UiSetDialogScript(2171, cancel, 3));
  // The name typed before Cancel leaves the copy unchanged.
  EXPECT_EQ(Popup_UserAuthenticDlg(&request), 2);
  EXPECT_EQ(memcmp(&before, &job, sizeof(OEMDEV)), 0);
  EXPECT_EQ(e.password, "") << "stored passwords are not shown at print time";
  EXPECT_EQ(e.departmentPassword, "");
  EXPECT_EQ(e.caption, Standin_Utf16ToUtf8(driver) + " Authentication / Department Setting");
  EXPECT_EQ(g_constraintCalls, 0);
  // A null request also returns 2.
  EXPECT_EQ(Popup_UserAuthenticDlg(nullptr), 2);

  // OK: 1, the credentials enciphered in the job's record.
  const UI_ACTION ok[] = {UiType(1874, u"alice"), UiType(2028, u"secret"), UiType(1870, u"77"),
                          UiType(2029, u"8888"), UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(2171, ok, 5));
  EXPECT_EQ(Popup_UserAuthenticDlg(&request), 1);
  EXPECT_EQ(job.nRecipientUserType, 1);
  // The department name is stored as plain text, both passwords enciphered.
  EXPECT_STREQ(job.szDepartmentName, "77");
  EXPECT_EQ(Decipher(job.byRecipientPassword, 81, job.nRecipientPasswordLen), "secret");
  EXPECT_EQ(Decipher(job.byDepartmentPassword, 73, job.nDepartmentPasswordLen), "8888");
  EXPECT_EQ(g_constraintCalls, 0);
}

// What the server dialog's list holds: its items' texts with a "*" for a
// device row, and the selection.
struct ServerList {
  std::vector<std::string> items;
  // -2 marks a list not yet read, apart from CB_ERR (-1) for no selection.
  LRESULT selection = -2;
};
void ReadServers(HWND hDlg, void *context) {
  auto &l = *static_cast<ServerList *>(context);
  const LRESULT n = SendDlgItemMessageW(hDlg, 2180, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR text[64] = {};
    SendDlgItemMessageW(hDlg, 2180, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    // The row is the item data; its bDevice marks a row the device reported.
    const auto *pRow = reinterpret_cast<const OptionValueRow145 *>(SendDlgItemMessageW(hDlg, 2180, CB_GETITEMDATA, WPARAM(i), 0));
    l.items.push_back((pRow && pRow->bDevice ? "*" : "") + Standin_Utf16ToUtf8(text));
  }
  l.selection = SendDlgItemMessageW(hDlg, 2180, CB_GETCURSEL, 0, 0);
}

TEST_F(AuthDialogTest, ServerListMarksTheDevicesServersAndLeavesNamelessOnesOut) {
  SetOption("DevUserAuthentication", "DevUserAuthentic_GeneralSV");
  // Server 3 is the stored choice when the dialog opens.
  Rec().nServerSetting = 3;
  // The device reports server 1 named "Main" and server 2 without a name;
  // its entry for 5 comes after 4 that it skipped.
  Device("auth = Server\nserver = 1 Main\nserver = 2\nserver = 5 Branch\n");
  ServerList l;
  const UI_ACTION actions[] = {UiCallback(ReadServers, &l), UiChooseKeysText(2180, u"Branch"), UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(2178, actions, 3));
  ASSERT_EQ(MyDialogBox(templates_, host_, 2178, Auth_ServerSettingDlgProc, reinterpret_cast<LPARAM>(sheet_->page())),
            1);
  // Server 1 shows the device's name; server 2 is left out for its empty name; servers 3, 4 and 6
  // to 10 keep their own texts; server 5 shows the device's name although the device skipped 4.
  EXPECT_EQ(l.items, (std::vector<std::string>{"*Main", "Server 3", "Server 4", "*Branch", "Server 6", "Server 7",
                                                "Server 8", "Server 9", "Server 10"}));
  // With server 2 absent, server 3 sits at index 1.
  EXPECT_EQ(l.selection, 1) << "the row of server 3";
  // Choosing the text "Branch" stores its server number 5.
  EXPECT_EQ(Rec().nServerSetting, 5);
  // The module's rows keep their own texts.
  EXPECT_EQ(Standin_Utf16ToUtf8(g_Opt_ServerSetting[0].Row.szText), "Server 1");
  // The device's names and marks show in the list only; g_Opt_ServerSetting keeps its own rows.
  EXPECT_EQ(g_Opt_ServerSetting[0].bDevice, 0);
}

TEST_F(AuthDialogTest, TheMissingUserWarningComesOncePerSheet) {
  struct Case {
    const char *auth;
    uint8_t type;
    const char16_t *name;
    bool warned;
  } cases[] = {
      {"DevUserAuthentic_Dis", 1, u"", false},     {"DevUserAuthentic_Engin", 0, u"", false},
      {"DevUserAuthentic_Engin", 1, u"", true},    {"DevUserAuthentic_Engin", 1, u"alice", false},
      {"DevUserAuthentic_GeneralSV", 2, u"alice", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.auth) + " " + std::to_string(c.type));
    SetOption("DevUserAuthentication", c.auth);
    Rec().nRecipientUserType = c.type;
    SetUserName(c.name);
    // Cleared per case so each starts as a fresh sheet; the second call must not warn again.
    sheet_->workArea().bMissingUserWarned = 0;
    const int before = Standin_UiMessageBoxCount();
    Auth_WarnMissingUser(host_, 0, reinterpret_cast<LPARAM>(sheet_->page()));
    Auth_WarnMissingUser(host_, 0, reinterpret_cast<LPARAM>(sheet_->page()));  // a second page of the sheet
    // The warned cases give exactly one box: user authentication on, user type 1 and no name, or
    // server authentication with user type 2 even with a name.
    ASSERT_EQ(Standin_UiMessageBoxCount() - before, c.warned ? 1 : 0);
    if (!c.warned) continue;
    UI_MESSAGEBOX_RECORD r = {};
    ASSERT_TRUE(Standin_UiGetMessageBox(Standin_UiMessageBoxCount() - 1, &r));
    EXPECT_NE(Standin_Utf16ToUtf8(r.text).find("no user is set"), std::string::npos);
    EXPECT_EQ(Standin_Utf16ToUtf8(r.caption), "Warning");
    EXPECT_TRUE(r.type & MB_ICONWARNING);
  }
}

// ---- User Setting

// Pastes a text over the edit's whole text (one change notice).
struct Paste {
  int id;
  const char16_t *text;
};
void PasteText(HWND hDlg, void *context) {
  const auto *p = static_cast<const Paste *>(context);
  // Selecting all with EM_SETSEL 0, -1 first makes EM_REPLACESEL replace the whole text in one
  // step; TRUE lets the change be undone.
  SendDlgItemMessageW(hDlg, p->id, EM_SETSEL, 0, -1);
  SendDlgItemMessageW(hDlg, p->id, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(p->text));
}
std::u16string g_seenText;
void ReadJobName(HWND hDlg, void *) {
  WCHAR text[256] = {};
  GetDlgItemTextW(hDlg, 1417, text, 256);
  g_seenText = text;
}
void ReadPassword(HWND hDlg, void *) {
  WCHAR text[256] = {};
  GetDlgItemTextW(hDlg, 2027, text, 256);
  g_seenText = text;
}

class UserSettingTest : public AuthDialogTest {
 protected:
  INT_PTR RunUser(const std::vector<UI_ACTION> &actions) {
    // The User Setting dialog runs from template 131 with the page pointer as its parameter.
    EXPECT_TRUE(Standin_UiSetDialogScript(131, actions.data(), UINT(actions.size())));
    return MyDialogBox(templates_, host_, 131, Auth_UserSettingDlgProc, reinterpret_cast<LPARAM>(sheet_->page()));
  }
  std::u16string JobName() {
    WCHAR name[65];
    // As UserName: 65 WCHARs copied and the last forced to zero.
    memcpy(name, reinterpret_cast<const BYTE *>(&Rec()) + offsetof(OEMDEV, szJobName), sizeof name);
    name[64] = 0;
    return name;
  }
};

TEST_F(UserSettingTest, OkRefusesAnEmptyCustomNameAndAMissingRequiredPassword) {
  struct Case {
    const char *what;
    uint8_t outputMethod;
    std::vector<UI_ACTION> actions;
    INT_PTR result;
    const char *message;  // part of the last box's text, or null for none
  } cases[] = {
      {"Custom without a name", 0, {UiClick(1416), UiClick(IDOK), UiClick(IDCANCEL)}, 2, "Enter a job name"},
      {"Auto without a name", 0, {UiClick(1414), UiClick(IDOK)}, 1, nullptr},
      {"Custom with a name", 0, {UiClick(1416), UiType(1417, u"Report"), UiClick(IDOK)}, 1, nullptr},
      {"secured print without a password", 3, {UiClick(IDOK), UiClick(IDCANCEL)}, 2, "too short"},
      {"secured print with a password", 3, {UiType(2027, u"0815"), UiClick(IDOK)}, 1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The job name and the password are reset per case, so no case inherits the one before.
    Rec().nOutputMethod = c.outputMethod;
    Rec().nJobName = 0;
    SetJobNameField(u"");
    Rec().nSecPasswordLen = 0;
    memset(Rec().bySecPassword, 0, sizeof Rec().bySecPassword);
    const int before = Standin_UiMessageBoxCount();
    ASSERT_EQ(RunUser(c.actions), c.result);
    // A refused OK shows exactly one box whose text holds the given part; an accepted one shows
    // none.
    if (c.message) {
      ASSERT_EQ(Standin_UiMessageBoxCount(), before + 1);
      EXPECT_NE(LastBox().find(c.message), std::string::npos) << LastBox();
    } else {
      EXPECT_EQ(Standin_UiMessageBoxCount(), before);
    }
  }
  // The last case stored its password enciphered; another output method
  // with an empty edit stores the enciphered empty text.
  EXPECT_EQ(Decipher(Rec().bySecPassword, 73, Rec().nSecPasswordLen), "0815");
  // Output method 1 does not require a password, and the pasted empty text still replaces the
  // stored one.
  Rec().nOutputMethod = 1;
  Paste emptyPaste{2027, u""};
  ASSERT_EQ(RunUser({UiCallback(PasteText, &emptyPaste), UiClick(IDOK)}), 1);
  EXPECT_EQ(Decipher(Rec().bySecPassword, 73, Rec().nSecPasswordLen), "");
  // The stored bytes are enciphered, so they do not begin with the plain "0815".
  EXPECT_EQ(memcmp(Rec().bySecPassword, "0815", 4) == 0, false);
}

TEST_F(UserSettingTest, ALongPastedNameKeepsSixtyFourBytesWithoutSplittingACharacter) {
  struct Case {
    UINT codePage;
    std::u16string pasted;
    std::u16string kept;
  } cases[] = {
      {1252, std::u16string(70, u'a'), std::u16string(64, u'a')},
      // 63 single bytes, then a double-byte character that would take the
      // 64th and 65th bytes: it goes whole.
      {932, std::u16string(63, u'b') + u"\u3042" + u"cc", std::u16string(63, u'b')},
      {932, std::u16string(62, u'b') + u"\u3042" + u"cc", std::u16string(62, u'b') + u"\u3042"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.codePage);
    // The ANSI code page decides how many bytes each character takes; it is set back to 1252 after
    // the loop.
    ASSERT_TRUE(Standin_SetAnsiCodePage(c.codePage));
    Paste paste{1417, c.pasted.c_str()};
    g_seenText.clear();
    // 1416 chooses a custom name, so the name edit takes the paste; the edit's text is read before
    // OK and the record's after.
    ASSERT_EQ(RunUser({UiClick(1416), UiCallback(PasteText, &paste), UiCallback(ReadJobName, nullptr),
                       UiClick(IDOK)}),
              1);
    // Case two: 63 bytes plus a two-byte character would make 65, so that character and the rest
    // go and 63 remain; case three: 62 plus 2 is exactly 64 and stays.
    EXPECT_EQ(g_seenText, c.kept);
    EXPECT_EQ(JobName(), c.kept);
  }
  Standin_SetAnsiCodePage(1252);
}

TEST_F(UserSettingTest, UncheckingHidePasswordClearsWhatWasTyped) {
  Rec().bHidePassword = 1;
  Rec().nOutputMethod = 0;
  g_seenText = u"unread";
  // Unchecking 1418 empties the password edit, and OK stores the cleared flag.
  ASSERT_EQ(RunUser({UiType(2027, u"4711"), UiClick(1418), UiCallback(ReadPassword, nullptr), UiClick(IDOK)}), 1);
  EXPECT_EQ(g_seenText, u"");
  EXPECT_EQ(Rec().bHidePassword, 0);
  // Checking it again keeps the text and hides it.
  ASSERT_EQ(RunUser({UiType(2027, u"4711"), UiClick(1418), UiCallback(ReadPassword, nullptr), UiClick(IDOK)}), 1);
  EXPECT_EQ(g_seenText, u"4711");
  EXPECT_EQ(Rec().bHidePassword, 1);
  // The run with the box checked stores the typed password enciphered.
  EXPECT_EQ(Decipher(Rec().bySecPassword, 73, Rec().nSecPasswordLen), "4711");
  // Cancel puts the record back.
  const OEMDEV before = Rec();
  ASSERT_EQ(RunUser({UiClick(1418), UiClick(1416), UiType(1417, u"x"), UiClick(IDCANCEL)}), 2);
  // The whole record is compared byte for byte after Cancel.
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof(OEMDEV)), 0);
}


// ---- the middle server's dialog

class MiddleServerDialogTest : public AuthDialogTest {
 protected:
  void SetUp() override {
    AuthDialogTest::SetUp();
    // Zeroed so every control slot and text starts empty; the name "Relay" starts the caption
    // RunMs looks for.
    setting_ = std::make_unique<MiddleServerSetting>();
    memset(setting_.get(), 0, sizeof(MiddleServerSetting));
    snprintf(setting_->szName, sizeof setting_->szName, "%s", "Relay");
    snprintf(setting_->szTrailing, sizeof setting_->szTrailing, "%s", "Values");
    Rec().nRecipientUserType = 1;  // a recorded user: the public box starts unchecked
  }
  MiddleServerControl &Add(uint8_t kind, const char *key, const char *label, uint8_t requirement = 1) {
    // Controls are appended in order and numbered from 1, each shown (mode 1), with requirement 1
    // unless given; in these tests requirement 3 is the one the messages mark with " *".
    MiddleServerControl &c = setting_->Controls[setting_->nCount++];
    c.byNumber = uint8_t(setting_->nCount);
    c.byKind = kind;
    snprintf(c.szKey, sizeof c.szKey, "%s", key);
    snprintf(c.szLabel, sizeof c.szLabel, "%s", label);
    c.byDisplayMode = 1;
    c.byRequirement = requirement;
    return c;
  }
  // Stores the setting for the printer under the given stamp; without a stored setting the dialog
  // only warns.
  void Cache(int32_t stamp) { ASSERT_EQ(Auth_SaveControlInfo(hPrinter_, stamp, setting_.get()), ERROR_SUCCESS); }
  int RunMs(const std::vector<UI_ACTION> &actions, HWND owner) {
    // The script is matched by caption, which for the name "Relay" is this text.
    EXPECT_TRUE(Standin_UiSetDialogScriptByTitle(u"Relay Server Authentication", actions.data(), UINT(actions.size())));
    return Auth_RunMiddleServerDialog(owner, &Rec(), &Option(), hPrinter_);
  }
  // The stored value of a key, deciphered (kinds 1 to 3 and 6).
  std::string Value(const char *key) {
    // The stored values sit as MiddleServerValue entries in the interim byte area, nInterimCount
    // of them.
    const auto *values = reinterpret_cast<const MiddleServerValue *>(Rec().MiddleServer.byInterimControl);
    for (int i = 0; i < Rec().MiddleServer.nInterimCount; ++i) {
      const MiddleServerValue &v = values[i];
      if (strncmp(v.szKey, key, 32) != 0) continue;
      // The field depends on the kind: a list keeps its chosen key, a number or yes/no its number
      // field, every other kind its text; each field gives the offsets of its length and text and
      // the text's size.
      const MsValueField f = v.byKind == MS_KIND_LIST ? kMsValueListKey
                             : v.byKind == MS_KIND_NUMBER || v.byKind == MS_KIND_YES_NO ? kMsValueNumber
                                                                                          : kMsValueText;
      int16_t n = 0;
      // The 16-bit length is copied byte-wise from its offset instead of being read in place.
      memcpy(&n, reinterpret_cast<const BYTE *>(&v) + f.wLength, 2);
      std::vector<BYTE> buf(reinterpret_cast<const BYTE *>(&v) + f.wText, reinterpret_cast<const BYTE *>(&v) + f.wText + f.cbText);
      buf.push_back(0);
      const int cch = Crypt_DecryptTextAes(hPrinter_, buf.data(), n, f.cbText);
      return cch > 0 ? std::string(reinterpret_cast<const char *>(buf.data()), size_t(cch)) : std::string();
    }
    return "<none>";
  }
  std::unique_ptr<MiddleServerSetting> setting_;
};

std::u16string g_msText;
void ReadMsText(HWND hDlg, void *context) {
  WCHAR text[128] = {};
  // The context is the id of the edit to read.
  GetDlgItemTextW(hDlg, *static_cast<int *>(context), text, 128);
  g_msText = text;
}

TEST_F(MiddleServerDialogTest, NoCacheOrTooManyControlsGiveAWarningAndTwo) {
  int before = Standin_UiMessageBoxCount();
  // Nothing cached yet: one warning and 2.
  EXPECT_EQ(RunMs({}, host_), 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), before + 1);
  EXPECT_NE(LastBox().find("have not been read"), std::string::npos) << LastBox();
  // Eleven text controls are more than the dialog shows; the run below also uses a null owner.
  for (int i = 0; i < 11; ++i) Add(MS_KIND_TEXT, ("k" + std::to_string(i)).c_str(), "Text");
  Cache(3);
  before = Standin_UiMessageBoxCount();
  EXPECT_EQ(RunMs({}, nullptr), 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), before + 1);
  EXPECT_NE(LastBox().find("more information than the driver can show"), std::string::npos) << LastBox();
}

TEST_F(MiddleServerDialogTest, ANewStampStartsFromTheDefaultsEvenAfterAConfirmation) {
  // Both controls have requirement 3; the text's default is "P-100", the number's 2.
  MiddleServerControl &text = Add(MS_KIND_TEXT, "Project", "Project", 3);
  snprintf(text.szText, sizeof text.szText, "%s", "P-100");
  Add(MS_KIND_NUMBER, "Copies", "Copies", 3).nDefault = 2;
  Cache(5);
  // 1500 is the edit of the text control, the one read and pasted into.
  int id = 1500;
  Paste typed{1500, u"P-1007"};
  // The edit shows the default, the paste replaces it, and OK stores the typed text and the
  // number's untouched default.
  ASSERT_EQ(RunMs({UiCallback(ReadMsText, &id), UiCallback(PasteText, &typed), UiClick(IDOK)}, host_), 1);
  EXPECT_EQ(g_msText, u"P-100");
  EXPECT_EQ(Value("Project"), "P-1007");
  EXPECT_EQ(Value("Copies"), "2");
  // Confirming keeps the recorded user type.
  EXPECT_EQ(Rec().nRecipientUserType, 1);
  // The same stamp keeps the confirmed values...
  ASSERT_EQ(RunMs({UiCallback(ReadMsText, &id), UiClick(IDCANCEL)}, host_), 2);
  EXPECT_EQ(g_msText, u"P-1007");
  // ... a new one starts from the defaults.
  Cache(6);
  ASSERT_EQ(RunMs({UiCallback(ReadMsText, &id), UiClick(IDCANCEL)}, host_), 2);
  EXPECT_EQ(g_msText, u"P-100");
  EXPECT_EQ(Value("Project"), "P-1007") << "Cancel keeps the record";
}

TEST_F(MiddleServerDialogTest, ThePublicBoxSkipsContentChecksButNotAnEmptyOptionalNumber) {
  Add(MS_KIND_TEXT, "Project", "Project", 3);                 // required, empty
  Add(MS_KIND_NUMBER, "Cost", "Cost centre", 1).nDefault = 0;  // optional
  Cache(1);
  // Without the box: the required text fails first.
  Paste twelve{2000, u"12"};
  int before = Standin_UiMessageBoxCount();
  // OK is refused and Cancel then closes with 2; the message names the required text with " *".
  ASSERT_EQ(RunMs({UiCallback(PasteText, &twelve), UiClick(IDOK), UiClick(IDCANCEL)}, host_), 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), before + 1);
  EXPECT_NE(LastBox().find("[Project *]"), std::string::npos) << LastBox();
  // With the box the text is not checked, the number typed passes.
  ASSERT_EQ(RunMs({UiCallback(PasteText, &twelve), UiClick(999), UiClick(IDOK)}, host_), 1);
  EXPECT_EQ(Rec().nRecipientUserType, 0);
  EXPECT_EQ(Value("Cost"), "12");
  // An empty optional number still fails the save, box or not.
  Rec().nRecipientUserType = 1;
  struct Clear {
    // A local struct gives a plain function to use as the callback.
    static void Run(HWND hDlg, void *) { SetDlgItemTextW(hDlg, 2000, u""); }
  };
  before = Standin_UiMessageBoxCount();
  // Clicking the box alone brings the message, before any OK; Cancel then closes.
  ASSERT_EQ(RunMs({UiCallback(Clear::Run, nullptr), UiClick(999), UiClick(IDCANCEL)}, host_), 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), before + 1) << "checking the box validates";
  EXPECT_NE(LastBox().find("[Cost centre]"), std::string::npos) << LastBox();
}

struct DateSeen {
  bool visible[7];
};
void ReadDate(HWND hDlg, void *context) {
  auto *s = static_cast<DateSeen *>(context);
  // The seven controls 3000 to 3006 hold the date and time parts; the callback records which are
  // visible.
  for (int i = 0; i < 7; ++i) s->visible[i] = (GetWindowLongW(GetDlgItem(hDlg, 3000 + i), GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST_F(MiddleServerDialogTest, ATimeShowsHourAndMinuteAndRefusesHour24) {
  MiddleServerControl &date = Add(MS_KIND_DATE, "Start", "Start time", 3);
  // Sub-kind 3 shows only 3003 and 3004, which take the hour and the minute.
  date.bySubKind = 3;
  Cache(1);
  DateSeen seen{};
  const int before = Standin_UiMessageBoxCount();
  // Hour 24 is typed; OK is refused with one box and Cancel closes with 2.
  ASSERT_EQ(RunMs({UiCallback(ReadDate, &seen), UiType(3003, u"24"), UiType(3004, u"30"), UiClick(IDOK),
                   UiClick(IDCANCEL)},
                  host_),
            2);
  EXPECT_EQ(std::vector<bool>(seen.visible, seen.visible + 7),
            (std::vector<bool>{false, false, false, true, true, false, false}));
  ASSERT_EQ(Standin_UiMessageBoxCount(), before + 1);
  EXPECT_NE(LastBox().find("could not be accepted"), std::string::npos) << LastBox();
  EXPECT_NE(LastBox().find("[Start time *]"), std::string::npos) << LastBox();
}

int g_dropItems;
void ReadDropDown(HWND hDlg, void *) {
  RECT rc = {}, rcField = {};
  HWND hList = GetDlgItem(hDlg, 3500);
  SendMessageW(hList, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&rc));
  GetWindowRect(hList, &rcField);
  const int item = int(SendMessageW(hList, CB_GETITEMHEIGHT, 0, 0));
  // The opened list's rectangle includes the closed field, so its extra height over one item's
  // height is the visible item count: five 16-pixel items add 80. -1 when no item height is given.
  g_dropItems = item > 0 ? ((rc.bottom - rc.top) - (rcField.bottom - rcField.top)) / item : -1;
}

TEST_F(MiddleServerDialogTest, TwelveItemsGiveAFiveItemDropDown) {
  MiddleServerControl &list = Add(MS_KIND_LIST, "Dept", "Department", 3);
  list.byItemCount = 12;
  for (int i = 0; i < 12; ++i) {
    snprintf(list.Items[i].szKey, 32, "D%02d", i);
    snprintf(list.Items[i].szText, 128, "Department %d", i);
  }
  // The default is given by key, so OK without a choice stores "D03".
  snprintf(list.szListDefault, 32, "%s", "D03");
  Cache(1);
  g_dropItems = 0;
  ASSERT_EQ(RunMs({UiCallback(ReadDropDown, nullptr), UiClick(IDOK)}, host_), 1);
  EXPECT_EQ(g_dropItems, 5);
  EXPECT_EQ(Value("Dept"), "D03");
}

}  // namespace
