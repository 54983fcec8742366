// The Initialize page with its Attestation, Department and Email Setting
// dialogs, the Other page and the Version page and dialog, on the shipped
// templates over a document sheet: the access number and address checks,
// the enciphered passwords, Default, the rectangle row, the per-user
// spreadsheet switch and the version lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <win/commctrl.h>
#include <win/prsht.h>

#include "cipher_keys.h"
#include "crypt_text.h"
#include "dialogs/identity.h"
#include "pages/version.h"
#include "sheet/ansi_text.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "standin/control.h"
#include "standin/ui_script.h"
#include "standin/ui_snapshot.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

class IdentityPagesTest : public UiModuleTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpForDialogs());
    ASSERT_TRUE(Crypt_SetKeyFile((TestBinDirWin() + u"TAVLIN_K.KEY").c_str()));
    OpenSheet(hPrinter_);
    ASSERT_NE(Ui_LoadDefaultOemDev(sheet_->page()), nullptr);
  }
  void TearDown() override {
    for (HWND h : {page_, host_})
      if (h) DestroyWindow(h);
    g_PageHooks = Page_DefaultHooks();
    Crypt_SetKeyFile(nullptr);
    Standin_SetAnsiCodePage(1252);
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }
  void Open(int nTemplate, DLGPROC pfn) {
    if (page_) DestroyWindow(page_);
    if (!host_)
      host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(host_, nullptr);
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), host_, pfn,
                               reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(page_, nullptr);
  }
  INT_PTR Notify(int nCode) {
    NMHDR hdr = {page_, 0, UINT(nCode)};
    return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  void Command(int nId) { SendMessageW(page_, WM_COMMAND, WPARAM(nId), 0); }
  OEMDEV &Rec() { return sheet_->record(); }
  std::u16string Text(HWND h, int nId) {
    WCHAR sz[512] = {};
    GetDlgItemTextW(h, nId, sz, 512);
    return sz;
  }
  BOOL Visible(int nId) { return (GetWindowLongW(GetDlgItem(page_, nId), GWL_STYLE) & WS_VISIBLE) != 0; }
  BOOL Enabled(int nId) { return IsWindowEnabled(GetDlgItem(page_, nId)); }
  std::u16string LastBoxText() {
    UI_MESSAGEBOX_RECORD box{};
    const int n = Standin_UiMessageBoxCount();
    return n > 0 && Standin_UiGetMessageBox(n - 1, &box) ? std::u16string(box.text) : u"";
  }
  // The plain text of a password field.
  std::string Plain(const BYTE *pField, int cbField, int16_t nLen) {
    BYTE buffer[81] = {};
    if (nLen <= 0) return "";
    memcpy(buffer, pField, size_t(cbField));
    const int n = Crypt_DecryptText(hPrinter_, buffer, nLen, cbField);
    return n > 0 ? std::string(reinterpret_cast<char *>(buffer), size_t(n)) : "";
  }
  std::u16string UserName() {
    WCHAR sz[81];
    memcpy(sz, reinterpret_cast<const BYTE *>(&Rec()) + offsetof(OEMDEV, szRecipientUserName), sizeof sz);
    sz[80] = 0;
    return sz;
  }
  std::string UserPassword() {
    return Plain(Rec().byRecipientPassword, int(sizeof Rec().byRecipientPassword), int16_t(Rec().nRecipientPasswordLen));
  }
  // Opens the Attestation Setting dialog from the page with a user's actions.
  INT_PTR RunAttestation(std::initializer_list<UI_ACTION> actions) {
    EXPECT_TRUE(Standin_UiSetDialogScript(IDENTITY_TEMPLATE_ATTESTATION, actions.begin(), UINT(actions.size())));
    Command(1867);
    return 0;
  }

  HWND host_ = nullptr, page_ = nullptr;
};

// ---- the access number

// Any text is kept while typing; leaving the page takes an empty number or
// four digits from 0002 to 9999 and refuses the rest with messages 2 and 246.
TEST_F(IdentityPagesTest, AccessNumbersAtTheLeaveCheck) {
  ASSERT_NO_FATAL_FAILURE(Open(161, Prc_DocInitializeProc));
  Notify(PSN_SETACTIVE);
  struct Case {
    const char16_t *text;
    bool passes;
  } cases[] = {{u"0001", false}, {u"0002", true}, {u"9999", true}, {u"", true},
               {u"123", false},  {u"12a4", false}, {u" 123", false}, {u"0000", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    const int nBoxes = Standin_UiMessageBoxCount();
    SetDlgItemTextW(page_, 1875, c.text);
    EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes) << "no check while typing";
    EXPECT_EQ(std::string(Rec().szDepartmentCode), std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(Notify(PSN_KILLACTIVE), c.passes ? 0 : 1);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT) == 1, !c.passes);
    SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
    EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + (c.passes ? 0 : 1));
    if (!c.passes) {
      const std::u16string text = LastBoxText();
      EXPECT_NE(text.find(u"outside the allowed range.\n\nEnter an access number"), std::u16string::npos);
    }
  }
}

// ---- the address check and the address edit

TEST(MailAddressTest, OneAtSignBetweenOtherCharactersInBothCodePages) {
  struct Case {
    const char *address;
    bool in1252, in932;
  } cases[] = {
      {"a@b", true, true},   {"@ab", false, false},   {"ab@", false, false}, {"a@@b", false, false},
      {"a@b@c", false, false}, {"ab", false, false},  {"", true, true},
      // 0x81 0x40 is one double-byte character in 932: its trail byte is not
      // an at sign; in 1252 the two bytes are two characters, one an "@".
      {"a@b\x81\x40", false, true}, {"\x81\x40" "b", true, false}, {"a\x81@b", true, false},
      // A lead byte at the very end stands alone.
      {"a@b\x81", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Page_IsValidMailAddress(c.address, 1252) != FALSE, c.in1252);
    EXPECT_EQ(Page_IsValidMailAddress(c.address, 932) != FALSE, c.in932);
  }
}

// Leaving the Other page: an empty address with notification on gives
// messages 3 and 110, a bad one 221, one whose UTF-8 form is longer than the
// job header's 128 bytes 222 with both lengths; a good or an empty one
// without notification passes, whole.
TEST_F(IdentityPagesTest, TheOtherPageChecksTheAddressWhenLeft) {
  const std::u16string e(u"\u00E9"), hiragana(u"\u3042");
  auto times = [](const std::u16string &s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    UINT codePage;
    bool notify;
    std::u16string address;
    const char16_t *message;  // null: passes
  } cases[] = {
      {1252, true, u"", u"This entry cannot be left empty."},
      {1252, false, u"", nullptr},
      {1252, true, u"name@example.com", nullptr},
      {1252, true, u"@example.com", u"The e-mail address is not valid."},
      {1252, false, u"a@b@c", u"The e-mail address is not valid."},
      // An accented letter takes one byte of the field and two of the header.
      {1252, true, times(e, 70) + u"@x.com", u"it takes 146 bytes in UTF-8, and the printer takes at most 128."},
      {1252, false, times(e, 62) + u"@x.com", u"it takes 130 bytes in UTF-8"},
      {1252, true, times(e, 61) + u"@x.com", nullptr},
      {1252, true, std::u16string(121, u'a') + u"@x.com", nullptr},  // 127 bytes in both
      // A double-byte character takes two bytes of the field and three of
      // the header.
      {932, true, times(hiragana, 41) + u"@x.com", u"it takes 129 bytes in UTF-8"},
      {932, true, times(hiragana, 40) + u"@x.com", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << int(c.notify) << " " << c.address.size());
    ASSERT_TRUE(Standin_SetAnsiCodePage(c.codePage));
    ASSERT_NO_FATAL_FAILURE(Open(187, Prc_DocOtherProc));
    Notify(PSN_SETACTIVE);
    CheckDlgButton(page_, 1218, c.notify ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(page_, 1880, c.address.c_str());
    const int nBoxes = Standin_UiMessageBoxCount();
    EXPECT_EQ(Notify(PSN_KILLACTIVE), c.message ? 1 : 0);
    EXPECT_EQ(int(Rec().bEmailNotify), c.notify ? 1 : 0);
    EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + (c.message ? 1 : 0));
    if (c.message) {
      EXPECT_NE(LastBoxText().find(c.message), std::u16string::npos);
      // The empty address's message goes on with entry 110.
      EXPECT_EQ(LastBoxText().find(u"Enter the e-mail address that receives") != std::u16string::npos,
                c.address.empty());
    } else {
      WCHAR szStored[130] = {};
      Page_AnsiFieldToWide(Rec().szEmailAddress, int(sizeof Rec().szEmailAddress), szStored, 130);
      EXPECT_EQ(std::u16string(szStored), c.address);
    }
  }
}

// A 200-character paste keeps 128 bytes, or 127 when the 128th byte would
// begin a double-byte character; the Email Setting dialog cuts alike.
TEST_F(IdentityPagesTest, APastedAddressIsCutToItsField) {
  struct Case {
    UINT codePage;
    std::u16string paste;
    size_t bytesKept;
  } cases[] = {
      {1252, std::u16string(200, u'a'), 128},
      {932, std::u16string(127, u'a') + std::u16string(73, u'\u3042'), 127},  // byte 128 leads a hiragana
      {932, std::u16string(126, u'a') + std::u16string(74, u'\u3042'), 128},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.codePage);
    ASSERT_TRUE(Standin_SetAnsiCodePage(c.codePage));
    ASSERT_NO_FATAL_FAILURE(Open(187, Prc_DocOtherProc));
    Notify(PSN_SETACTIVE);
    SetDlgItemTextW(page_, 1880, c.paste.c_str());
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1880, EN_UPDATE), 0);
    char field[129];
    EXPECT_EQ(size_t(Page_ReadAnsiField(page_, 1880, field, sizeof field)), c.bytesKept);
    EXPECT_EQ(strlen(field), c.bytesKept);
  }
}

// ---- the Attestation Setting dialog

void ExpectMasked(HWND hDlg, void *) {
  EXPECT_NE(SendDlgItemMessageW(hDlg, 2028, EM_GETPASSWORDCHAR, 0, 0), 0);
}
void ExpectNameAndPasswordDisabled(HWND hDlg, void *) {
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1874)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 2028)));
}

// A recorded user's name and password: the password is stored enciphered
// and reads back; the public user disables both fields and OK keeps them;
// Cancel after a new password keeps the old cipher and length.
TEST_F(IdentityPagesTest, TheAttestationDialogKeepsTheUserAndAnEncipheredPassword) {
  ASSERT_NO_FATAL_FAILURE(Open(161, Prc_DocInitializeProc));
  Notify(PSN_SETACTIVE);
  Rec().bRecipientAuth = 1;
  RunAttestation({UiClick(1872), UiCallback(ExpectMasked, nullptr), UiType(1874, u"alice"), UiType(2028, u"s3cret"),
                  UiClick(IDOK)});
  EXPECT_EQ(int(Rec().nRecipientUserType), 1);
  EXPECT_EQ(UserName(), u"alice");
  ASSERT_GT(int(Rec().nRecipientPasswordLen), 0);
  EXPECT_EQ(memmem(Rec().byRecipientPassword, sizeof Rec().byRecipientPassword, "s3cret", 6), nullptr)
      << "the password is not stored in the clear";
  EXPECT_EQ(UserPassword(), "s3cret");

  RunAttestation({UiClick(1871), UiCallback(ExpectNameAndPasswordDisabled, nullptr), UiClick(IDOK)});
  EXPECT_EQ(int(Rec().nRecipientUserType), 0);
  EXPECT_EQ(UserName(), u"alice");
  EXPECT_EQ(UserPassword(), "s3cret");

  BYTE before[81];
  memcpy(before, Rec().byRecipientPassword, sizeof before);
  const int16_t nBefore = Rec().nRecipientPasswordLen;
  RunAttestation({UiClick(1872), UiType(2028, u"other"), UiType(1874, u"bob"), UiClick(IDCANCEL)});
  EXPECT_EQ(memcmp(before, Rec().byRecipientPassword, sizeof before), 0);
  EXPECT_EQ(int(Rec().nRecipientPasswordLen), int(nBefore));
  EXPECT_EQ(UserName(), u"alice");
  EXPECT_EQ(int(Rec().nRecipientUserType), 0);
  EXPECT_EQ(int(Rec().bRecipientAuth), 1) << "the page's change made before the dialog stays";
}

// Without key material nothing can be enciphered: the password reads as
// empty and no earlier cipher byte stays in the record.
TEST_F(IdentityPagesTest, AFailedEnciphermentLeavesNoOldCipher) {
  ASSERT_NO_FATAL_FAILURE(Open(161, Prc_DocInitializeProc));
  RunAttestation({UiClick(1872), UiType(1874, u"bob"), UiType(2028, u"s3cret"), UiClick(IDOK)});
  ASSERT_GT(int(Rec().nRecipientPasswordLen), 0);
  ASSERT_TRUE(Crypt_SetKeyFile((TestWinPath(HomeDir()) + u"\\missing.key").c_str()));
  RunAttestation({UiType(2028, u"x"), UiClick(IDOK)});
  EXPECT_EQ(int(Rec().nRecipientPasswordLen), 0);
  const BYTE zero[81] = {};
  EXPECT_EQ(memcmp(Rec().byRecipientPassword, zero, sizeof zero), 0);
}

// The Department Setting dialog: a department number and a password kept
// enciphered.
TEST_F(IdentityPagesTest, TheDepartmentDialogKeepsNameAndEncipheredPassword) {
  ASSERT_NO_FATAL_FAILURE(Open(161, Prc_DocInitializeProc));
  const UI_ACTION actions[] = {UiType(1870, u"40417"), UiType(2029, u"pw12"), UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(IDENTITY_TEMPLATE_DEPARTMENT, actions, 3));
  Command(1220);
  EXPECT_STREQ(Rec().szDepartmentName, "40417");
  EXPECT_EQ(Plain(Rec().byDepartmentPassword, int(sizeof Rec().byDepartmentPassword),
                  int16_t(Rec().nDepartmentPasswordLen)),
            "pw12");
}

// The Email Setting dialog refuses an empty address with notification on
// and a bad address; a good one is taken.
TEST_F(IdentityPagesTest, TheEmailDialogChecksTheAddressAtOk) {
  ASSERT_NO_FATAL_FAILURE(Open(161, Prc_DocInitializeProc));
  Rec().bEmailNotify = 1;
  const int nBoxes = Standin_UiMessageBoxCount();
  const UI_ACTION actions[] = {UiClick(IDOK), UiType(1880, u"a@@b"), UiClick(IDOK), UiType(1880, u""),
                               UiKey(VK_BACK, 0, 4), UiType(1880, u"me@example.com"), UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(IDENTITY_TEMPLATE_EMAIL, actions, 7));
  Command(1233);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + 2);
  EXPECT_STREQ(Rec().szEmailAddress, "me@example.com");

  // An address whose UTF-8 form is longer than the job header's field is
  // refused as on the Other page; one that fits is taken whole.
  const std::u16string tooLong = std::u16string(70, u'\u00E9') + u"@x.com";
  const std::u16string fits = std::u16string(61, u'\u00E9') + u"@x.com";
  const UI_ACTION again[] = {UiType(1880, tooLong.c_str()), UiClick(IDOK), UiKey(VK_BACK, 0, 76),
                             UiType(1880, fits.c_str()), UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(IDENTITY_TEMPLATE_EMAIL, again, 5));
  Command(1233);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + 3);
  EXPECT_NE(LastBoxText().find(u"too long for the printer: it takes 146 bytes"), std::u16string::npos);
  EXPECT_EQ(std::string(Rec().szEmailAddress), std::string(61, '\xE9') + "@x.com");
}

// Default copies the four members of the default settings and asks the
// constraint engine nothing.
int g_nConstraintCalls;
int CountConstraints(int32_t, HWND, HWND, WORD, int32_t, LONG_PTR) { return ++g_nConstraintCalls, 0; }

TEST_F(IdentityPagesTest, TheInitializeDefaultCopiesFourMembersWithoutConstraints) {
  ASSERT_NO_FATAL_FAILURE(Open(161, Prc_DocInitializeProc));
  Notify(PSN_SETACTIVE);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(sheet_->page());
  Rec().bRecipientAuth = !pDef->bRecipientAuth;
  Rec().bDepartmentAuth = !pDef->bDepartmentAuth;
  Rec().bEmailNotify = !pDef->bEmailNotify;
  strcpy(Rec().szDepartmentCode, "4321");
  g_nConstraintCalls = 0;
  g_PageHooks.pfnDoConstraints = CountConstraints;
  Command(1032);
  EXPECT_EQ(g_nConstraintCalls, 0);
  EXPECT_EQ(+Rec().bRecipientAuth, +pDef->bRecipientAuth);
  EXPECT_EQ(+Rec().bDepartmentAuth, +pDef->bDepartmentAuth);
  EXPECT_EQ(+Rec().bEmailNotify, +pDef->bEmailNotify);
  EXPECT_STREQ(Rec().szDepartmentCode, pDef->szDepartmentCode);
  EXPECT_EQ(Page_IsChecked(page_, 1866) != FALSE, pDef->bRecipientAuth != 0);
}

// ---- the Other page

// With rectangle output and without notification the rectangle row takes
// the e-mail row's place; with both it keeps its own. Its stop icon stays in
// the column of the page's other stop icons either way.
TEST_F(IdentityPagesTest, TheRectangleRowMovesUpWithoutNotification) {
  struct Case {
    int32_t email;
    bool movesUp;
  } cases[] = {{0, true}, {1, false}};
  g_pDeviceModel->RectOutMode = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.email);
    g_pDeviceModel->EmailNotify = c.email;
    ASSERT_NO_FATAL_FAILURE(Open(187, Prc_DocOtherProc));
    RECT rcRect = {}, rcEmail = {}, rcStop = {}, rcEmailStop = {}, rcExcelStop = {};
    GetWindowRect(GetDlgItem(page_, 2264), &rcExcelStop);
    GetWindowRect(GetDlgItem(page_, 2527), &rcRect);
    GetWindowRect(GetDlgItem(page_, 1218), &rcEmail);
    GetWindowRect(GetDlgItem(page_, 2528), &rcStop);
    GetWindowRect(GetDlgItem(page_, 2501), &rcEmailStop);
    EXPECT_EQ(rcRect.top == rcEmail.top && rcRect.left == rcEmail.left, c.movesUp);
    EXPECT_EQ(rcStop.top == rcEmailStop.top, c.movesUp);
    EXPECT_EQ(rcStop.left, rcExcelStop.left);
    EXPECT_EQ(rcStop.right, rcExcelStop.right);
    EXPECT_TRUE(Visible(2527) && Visible(2528));
    EXPECT_EQ(Visible(1218) != FALSE, c.email != 0);
    EXPECT_EQ(Visible(1880) != FALSE, c.email != 0);
  }
}

// The job-control switches only show their state; Default from an
// application (not the printers folder) leaves the spreadsheet switch.
TEST_F(IdentityPagesTest, TheJobControlSwitchesStayDisabledAndDefaultKeepsTheSpreadsheetSwitch) {
  sheet_->workArea().ExcelJobCtrl = g_pDeviceModel->ExcelJobCtrlDefault ? 0 : 1;
  ASSERT_NO_FATAL_FAILURE(Open(187, Prc_DocOtherProc));
  Notify(PSN_SETACTIVE);
  EXPECT_FALSE(Enabled(2263));
  EXPECT_FALSE(Enabled(2261));
  EXPECT_EQ(Page_IsChecked(page_, 2263) != FALSE, sheet_->workArea().ExcelJobCtrl != 0);
  Rec().bRectOutMode = 1;
  Command(1032);
  EXPECT_EQ(+sheet_->workArea().ExcelJobCtrl, g_pDeviceModel->ExcelJobCtrlDefault ? 0 : 1);
  EXPECT_EQ(+Rec().bRectOutMode, +Ui_LoadDefaultOemDev(sheet_->page())->bRectOutMode);
  EXPECT_FALSE(Enabled(2263));
  EXPECT_FALSE(Enabled(2261));
}

// Applying stores the spreadsheet switch as the user's value only in a key
// that is already there.
TEST_F(IdentityPagesTest, ApplyWritesTheSpreadsheetSwitchOnlyIntoAnExistingKey) {
  WCHAR szDriver[260] = {};
  ASSERT_TRUE(Ui_GetPrinterDriverName(hPrinter_, szDriver));
  const std::u16string path = std::u16string(u"Software\\") + CompanyName + u"\\" + szDriver + u"\\Office";
  sheet_->workArea().ExcelJobCtrl = 5;
  // The page's own apply, without the preset control's, which saves the
  // sheet's stores into that key first.
  g_PageHooks.pfnPresetCombo = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; };
  ASSERT_NO_FATAL_FAILURE(Open(187, Prc_DocOtherProc));
  Notify(PSN_APPLY);
  HKEY hKey = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey), ERROR_SUCCESS) << "no key is made";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(hKey);
  Notify(PSN_APPLY);
  EXPECT_EQ(Ui_ReadExcelJobCtrl(hPrinter_, CompanyName), 5);
}

// ---- the Version page and dialog

int g_logoCalls;
POINT g_logoPoint;
BOOL RecordLogo(HDC, HWND, int x, int y) {
  ++g_logoCalls;
  g_logoPoint = {x, y};
  return TRUE;
}

// Page and dialog show the same lines, each from its own table; a row the
// table lacks drops its line; with no logo export nothing is painted.
TEST_F(IdentityPagesTest, VersionLinesComeFromEachTable) {
  ASSERT_NO_FATAL_FAILURE(Open(106, Prc_DocVersionProc));
  const std::u16string page = Text(page_, 2227);
  EXPECT_EQ(page, u"Core Module\t: 2.03.32-0.06b\r\nSub Module\t: 0.0.2.0\r\nData Files\t: " +
                      std::u16string(g_UiVersions.szBasic) + u"." + g_UiVersions.szUISetup + u"." +
                      g_UiVersions.szLocalize + u"." + g_UiVersions.szCommand + u"." + g_UiVersions.szConstraint);
  EXPECT_EQ(Text(page_, 1170), std::u16string(g_UiTexts.szVersionLabel) + u" " + g_UiVersions.szDriver);
  WCHAR szDriver[260] = {};
  ASSERT_TRUE(Ui_GetPrinterDriverName(hPrinter_, szDriver));
  EXPECT_EQ(Text(page_, 1225), std::u16string(szDriver));
  EXPECT_EQ(Text(page_, 1171), std::u16string(g_UiTexts.szVersionNotices[0]));
  UpdateWindow(page_);
  SendMessageW(page_, WM_PAINT, 0, 0);
  // The logo control spans the band above the driver name; the texts are
  // centred.
  RECT rcClient = {}, rcName = {}, rcLogo = {};
  GetClientRect(page_, &rcClient);
  GetWindowRect(GetDlgItem(page_, 1225), &rcName);
  POINT ptName = {rcName.left, rcName.top};
  ScreenToClient(page_, &ptName);
  EXPECT_TRUE(Visible(1224));
  GetWindowRect(GetDlgItem(page_, 1224), &rcLogo);
  MapWindowPoints(nullptr, page_, reinterpret_cast<POINT *>(&rcLogo), 2);
  EXPECT_EQ(rcLogo.left, 0);
  EXPECT_EQ(rcLogo.top, 0);
  EXPECT_EQ(rcLogo.right, rcClient.right);
  EXPECT_EQ(rcLogo.bottom, ptName.y);
  EXPECT_EQ(ptName.x, (rcClient.right - (rcName.right - rcName.left)) / 2);
  // Drawn without the device library's logo export: nothing but the face.
  g_logoCalls = 0;
  if (HBITMAP hPicture = Standin_UiDrawWindow(page_)) DeleteObject(hPicture);
  EXPECT_EQ(g_logoCalls, 0);
  // With it: the logo centred horizontally on the client area, half-way
  // down to the driver name.
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DRAW_LOGO_VERSION_TAB] = reinterpret_cast<FARPROC>(RecordLogo);
  if (HBITMAP hPicture = Standin_UiDrawWindow(page_)) DeleteObject(hPicture);
  EXPECT_EQ(g_logoCalls, 1);
  EXPECT_EQ(g_logoPoint.x, rcClient.right / 2);
  EXPECT_EQ(g_logoPoint.y, ptName.y / 2);

  HWND hDialog = CreateDialogParamW(templates_, MAKEINTRESOURCEW(186), host_, Dlg_VersionInfoProc,
                                    reinterpret_cast<LPARAM>(sheet_->page()));
  ASSERT_NE(hDialog, nullptr);
  EXPECT_EQ(Text(hDialog, 2227), page);
  EXPECT_EQ(Text(hDialog, 1172), Text(page_, 1172));
  DestroyWindow(hDialog);

  // Without the sub-module row its line is left out.
  DispStringRow table[4] = {};
  memcpy(table, g_DispStr_Prop_Version, 2 * sizeof(DispStringRow));   // caption and core
  memcpy(table + 2, g_DispStr_Prop_Version + 3, sizeof(DispStringRow));  // data files
  Page_FillVersionTexts(page_, table);
  EXPECT_EQ(Text(page_, 2227).find(u"Sub Module"), std::u16string::npos);
  EXPECT_EQ(Text(page_, 2227).find(u"Core Module\t: 2.03.32-0.06b\r\nData Files\t: "), 0u);
  const DispStringRow empty[1] = {};
  Page_FillVersionTexts(page_, empty);
  EXPECT_EQ(Text(page_, 2227), u"");
}

}  // namespace
