// The printer sheet's Configure page on the shipped templates against a
// scripted device-dependent library (its query procedures in the slot
// table, the double's address export for the connection test), and its
// Acquisition Setting and Consumables dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/ui_common.h>
#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/wcrt.h>

#include "crypt_text.h"
#include "dialog_helpers.h"
#include "dialogs/tray_media.h"
#include "pages/configure.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "standin/strings.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "tools/tavlin/plugin_host.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

// What the scripted device library answers, and what it was asked.
struct DeviceScript {
  BOOL bIdentified = TRUE;
  BOOL bOptionsAnswer = TRUE;
  std::map<std::string, std::string> options;  // option key -> value key (raw field bytes allowed)
  BOOL bTraysAnswer = TRUE;
  std::map<std::string, TrayStatusRecord> trays;
  int nOptionCalls = 0, nTrayCalls = 0, nUsbOptionCalls = 0, nUsbTrayCalls = 0;
  BOOL bModelOk = TRUE, bConsumablesAnswer = TRUE;
  ConsumableRecord consumables[12] = {};
  int nConsumableCalls = 0;
};
DeviceScript g_Device;
UsbStatusList *const kUsbList = reinterpret_cast<UsbStatusList *>(0x5b);

BOOL EnableBdc() { return TRUE; }
BOOL Communicate(LPCSTR, int32_t *pbIdentified) {
  *pbIdentified = g_Device.bIdentified;
  return TRUE;
}
void FillOptions(DWORD n, OptionQueryRecord *p) {
  for (DWORD i = 0; i < n; ++i) {
    auto it = g_Device.options.find(p[i].szFeature);
    if (it != g_Device.options.end()) memcpy(p[i].szOption, it->second.data(), std::min<size_t>(32, it->second.size()));
  }
}
BOOL Options(LPCSTR, DWORD n, OptionQueryRecord *p) {
  ++g_Device.nOptionCalls;
  if (g_Device.bOptionsAnswer) FillOptions(n, p);
  return g_Device.bOptionsAnswer;
}
BOOL OptionsUsb(HANDLE, const UsbStatusList *, DWORD n, OptionQueryRecord *p) {
  ++g_Device.nUsbOptionCalls;
  FillOptions(n, p);
  return TRUE;
}
void FillTrays(DWORD n, TrayStatusRecord *p) {
  for (DWORD i = 0; i < n; ++i) {
    auto it = g_Device.trays.find(p[i].szTray);
    if (it != g_Device.trays.end()) {
      char szKey[32];
      memcpy(szKey, p[i].szTray, 32);
      p[i] = it->second;
      memcpy(p[i].szTray, szKey, 32);
    }
  }
}
BOOL Trays(LPCSTR, DWORD n, TrayStatusRecord *p) {
  ++g_Device.nTrayCalls;
  if (g_Device.bTraysAnswer) FillTrays(n, p);
  return g_Device.bTraysAnswer;
}
BOOL TraysUsb(HANDLE, const UsbStatusList *, DWORD n, TrayStatusRecord *p) {
  ++g_Device.nUsbTrayCalls;
  FillTrays(n, p);
  return TRUE;
}
UsbStatusList *UsbStatus(HANDLE) { return kUsbList; }
void UsbDelete(UsbStatusList *) {}
BOOL UsbSupported(HANDLE, const UsbStatusList *) { return TRUE; }
BOOL ModelOk(LPCSTR) { return g_Device.bModelOk; }
BOOL Consumables(LPCSTR, DWORD n, ConsumableRecord *p) {
  ++g_Device.nConsumableCalls;
  if (!g_Device.bConsumablesAnswer) return FALSE;
  for (DWORD i = 0; i < n && i < 12; ++i) {
    p[i].nKind = g_Device.consumables[i].nKind;
    p[i].nValue = g_Device.consumables[i].nValue;
    p[i].crColor = g_Device.consumables[i].crColor;
  }
  return TRUE;
}
// The model's item table: a caption, four indented toner levels, the print
// units absent, the waste toner box as a state.
ConsumableItem Item(const char *name, int kind, int mark) {
  ConsumableItem c = {};
  strncpy(c.szItem, name, 31);
  c.nKind = kind;
  c.bCaptionMark = mark;
  return c;
}
const ConsumableItem *ItemList() {
  static ConsumableItem items[13];
  const int kinds[12] = {0, 1, 1, 1, 1, 3, 3, 3, 3, 3, 2, 3};
  const int marks[12] = {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0};
  for (int i = 0; i < 12; ++i) items[i] = Item(("Consumable" + std::to_string(i + 1)).c_str(), kinds[i], marks[i]);
  items[12] = Item("", CONSUMABLE_KIND_END, 0);
  return items;
}

// The web-service session doubles.
struct SessionScript {
  int nAuthType = 0, nAccountType = 0;
  int nStatus = 0;
  BYTE record[CONFIGURE_ENCRYPTION_RECORD] = {};
  int nOpened = 0, nClosed = 0;
  DwsaSession session = {};
} g_Session;
DwsaSession *OpenAuth(HANDLE, LPCSTR) {
  ++g_Session.nOpened;
  return &g_Session.session;
}
int AuthType(DwsaSession *) { return g_Session.nAuthType; }
int AccountType(DwsaSession *) { return g_Session.nAccountType; }
DwsaSession *Connect(HWND, HANDLE, OEMDEV *, LPCSTR, int) {
  ++g_Session.nOpened;
  return &g_Session.session;
}
DwsaSession *HiddenConnect(HANDLE, OEMDEV *, LPCSTR, int) { return Connect(nullptr, nullptr, nullptr, nullptr, 0); }
int Encryption(DwsaSession *, BYTE *p) {
  memcpy(p, g_Session.record, sizeof g_Session.record);
  return g_Session.nStatus;
}
const char *Detail(DwsaSession *) { return "AuthIllegalAccount"; }
void Cleanup(DwsaSession *) { ++g_Session.nClosed; }

class ConfigurePageTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    Standin_UiReset();
    LoadMessageTables();
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    device_ = LoadLibraryW(Standin_Utf8ToUtf16(DoublePath("TAVLIN_D.DLL").c_str()).c_str());
    ASSERT_NE(device_, nullptr);
    g_UiModule.DeviceProcs.hModule = device_;
    FARPROC *s = g_UiModule.DeviceProcs.Slots;
    s[DDPROC_SLOT_IS_ENABLE_BDC_LIB] = reinterpret_cast<FARPROC>(EnableBdc);
    s[DDPROC_SLOT_IS_COMMUNICATE_DEVICE] = reinterpret_cast<FARPROC>(Communicate);
    s[DDPROC_SLOT_OPTION_REQUEST] = reinterpret_cast<FARPROC>(Options);
    s[DDPROC_SLOT_INPUT_TRAY_STATUS] = reinterpret_cast<FARPROC>(Trays);
    s[DDPROC_SLOT_GET_PRINTER_STATUS_USB] = reinterpret_cast<FARPROC>(UsbStatus);
    s[DDPROC_SLOT_DELETE_PRINTER_STATUS_USB] = reinterpret_cast<FARPROC>(UsbDelete);
    s[DDPROC_SLOT_IS_SUPPORT_MODEL_USB] = reinterpret_cast<FARPROC>(UsbSupported);
    s[DDPROC_SLOT_OPTION_REQUEST_USB] = reinterpret_cast<FARPROC>(OptionsUsb);
    s[DDPROC_SLOT_INPUT_TRAY_STATUS_USB] = reinterpret_cast<FARPROC>(TraysUsb);
    s[DDPROC_SLOT_MIB_IS_MODEL_OK] = reinterpret_cast<FARPROC>(ModelOk);
    s[DDPROC_SLOT_MIB_MRK_SUP_REQUEST] = reinterpret_cast<FARPROC>(Consumables);
    s[DDPROC_SLOT_GET_MRK_SUP_ITEM_LIST] = reinterpret_cast<FARPROC>(ItemList);
    g_Device = DeviceScript();
    g_Session = SessionScript();
    savedSessionProcs_ = g_DwsaSessionProcs;
    g_DwsaSessionProcs = {};
    OpenSheet(hPrinter_, SHEET_KIND_PRINTER);
    SetAddress(u"127.0.0.1");
  }
  void TearDown() override {
    for (HWND h : {page_, host_})
      if (h) DestroyWindow(h);
    g_DwsaSessionProcs = savedSessionProcs_;
    Crypt_ResetEncryptionSettings();
    g_UiModule.hDlgRes = nullptr;
    g_UiModule.DeviceProcs.hModule = nullptr;
    if (device_) FreeLibrary(device_);
    Ui_FreeMessageTables();
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  // The block's own address (destination mode 2), which the double reports.
  void SetAddress(const char16_t *pszAddress) {
    Option().byDestCustomize = 2;
    memset(Option().szDestPrinterName, 0, sizeof Option().szDestPrinterName);
    memcpy(Option().szDestPrinterName, pszAddress, std::char_traits<char16_t>::length(pszAddress) * 2);
  }
  void Open(int nTemplate = 156) {
    if (!host_)
      host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
    sheet_->page()->pszTemplate = MAKEINTRESOURCEW(nTemplate);  // the page's identifier, as the sheet gives it
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), host_, Prc_PrnDeviceOptionProc,
                               reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(page_, nullptr);
  }
  void Close() {
    DestroyWindow(page_);
    page_ = nullptr;
  }
  INT_PTR Notify(int nCode) {
    NMHDR hdr = {page_, 0, UINT(nCode)};
    return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  LONG_PTR MsgResult() { return GetWindowLongPtrW(page_, DWLP_MSGRESULT); }
  void Command(int nId, int nCode = BN_CLICKED) { SendMessageW(page_, WM_COMMAND, MAKEWPARAM(nId, nCode), 0); }
  DevOption &Option() { return sheet_->state().WorkSettings.DevDM.Option; }
  PageWorkArea &Area() { return sheet_->workArea(); }
  int Row(const char *pszKey) {
    for (int i = 0; g_pDeviceOptionTable[i].szKey[0]; ++i)
      if (strcmp(g_pDeviceOptionTable[i].szKey, pszKey) == 0) return i;
    return -1;
  }
  std::string ValueKey(const char *pszOption) {
    const int r = Row(pszOption);
    return g_pDeviceOptionTable[r].pValues[Option().nOptionValue[r]].szKey;
  }
  void SetValue(const char *pszOption, const char *pszValue) {
    ASSERT_EQ(Dev_SetDeviceOptionValue(&Option(), nullptr, pszOption, pszValue), 1) << pszOption;
  }
  // Selects the list line of the option and chooses its value.
  void Choose(const char *pszOption, const char *pszValue) {
    ASSERT_TRUE(Page_SelectData(page_, CONFIGURE_LIST, Row(pszOption)));
    Command(CONFIGURE_LIST, LBN_SELCHANGE);
    const int r = Row(pszOption);
    int v = 0;
    while (strcmp(g_pDeviceOptionTable[r].pValues[v].szKey, pszValue) != 0) ++v;
    ASSERT_TRUE(Page_SelectData(page_, CONFIGURE_VALUES, v));
    Command(CONFIGURE_VALUES, CBN_SELENDOK);
  }
  std::u16string Text(int nId) {
    WCHAR sz[300] = {};
    GetDlgItemTextW(page_, nId, sz, 300);
    return sz;
  }
  std::vector<std::u16string> MessageTexts() {
    std::vector<std::u16string> texts;
    for (int i = 0; i < Standin_UiMessageBoxCount(); ++i) {
      UI_MESSAGEBOX_RECORD r = {};
      Standin_UiGetMessageBox(i, &r);
      texts.push_back(r.text);
    }
    return texts;
  }
  std::u16string Message(int nEntry) {
    WCHAR sz[UI_MESSAGE_CCH] = {};
    Ui_GetMessageStr(nEntry, sz, UI_MESSAGE_CCH);
    return sz;
  }
  std::vector<std::u16string> Launches() {
    std::vector<std::u16string> files;
    for (int i = 0; i < Standin_UiLaunchCount(); ++i) {
      UI_LAUNCH_RECORD r = {};
      Standin_UiGetLaunch(i, &r);
      if (r.kind == UI_LAUNCH_SHELLEXECUTE) files.push_back(r.file);
    }
    return files;
  }
  void UseSessions() {
    g_DwsaSessionProcs.pfnStartupAndGetAuth = OpenAuth;
    g_DwsaSessionProcs.pfnGetAuthType = AuthType;
    g_DwsaSessionProcs.pfnGetAccountTrackType = AccountType;
    g_DwsaSessionProcs.pfnStartupAndConnect = Connect;
    g_DwsaSessionProcs.pfnHiddenStartupAndConnect = HiddenConnect;
    g_DwsaSessionProcs.pfnGetPrinterEncryptionSetting = Encryption;
    g_DwsaSessionProcs.pfnGetErrorDetail = Detail;
    g_DwsaSessionProcs.pfnCleanup = Cleanup;
  }
  void SetDeviceKey(const char *pszSource, const char *pszKey) {
    memset(g_Session.record, 0, sizeof g_Session.record);
    strncpy(reinterpret_cast<char *>(g_Session.record), pszSource, 31);
    strncpy(reinterpret_cast<char *>(g_Session.record) + 32, pszKey, 31);
  }
  // The enciphered key of the block, deciphered.
  std::string StoredKey() {
    char sz[260] = {};
    const int n = Option().nEncryptionKeyLen;
    if (n <= 0) return {};
    memcpy(sz, Option().byEncryptionKey, size_t(n));
    Crypt_DecryptText(hPrinter_, reinterpret_cast<BYTE *>(sz), n, sizeof sz);
    return sz;
  }

  HMODULE device_ = nullptr;
  DwsaSessionProcs savedSessionProcs_ = {};
  HWND host_ = nullptr, page_ = nullptr;
};

// The list shows every option with more than one value, each line the
// option and its current value; the page serves all three templates,
// skipping what a template lacks.
TEST_F(ConfigurePageTest, TheListShowsMultiValueOptionsOnEachTemplate) {
  for (int nTemplate : {102, 156, 177}) {
    SCOPED_TRACE(nTemplate);
    ASSERT_NO_FATAL_FAILURE(Open(nTemplate));
    Notify(PSN_SETACTIVE);
    std::vector<LRESULT> rows;
    for (LRESULT i = 0; i < Page_ListCount(page_, CONFIGURE_LIST); ++i) rows.push_back(Page_ListData(page_, CONFIGURE_LIST, i));
    int nMulti = 0;
    for (int i = 0; g_pDeviceOptionTable[i].szKey[0]; ++i) {
      int n = 0;
      while (g_pDeviceOptionTable[i].pValues[n].szKey[0]) ++n;
      if (n > 1) {
        EXPECT_EQ(rows.at(size_t(nMulti++)), i);
      }
    }
    EXPECT_EQ(rows.size(), size_t(nMulti));
    EXPECT_EQ(Page_ListSelection(page_, CONFIGURE_LIST), 0);
    EXPECT_EQ(GetDlgItem(page_, 1104) != nullptr, nTemplate != 177);
    EXPECT_EQ(GetDlgItem(page_, CONFIGURE_KEY_EDIT) != nullptr, nTemplate != 102);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
    Close();
  }
  // A single-value option is not listed.
  const int r = Row("OpHDD");
  g_pDeviceOptionTable[r].pValues[1].szKey[0] = 0;
  ASSERT_NO_FATAL_FAILURE(Open(156));
  for (LRESULT i = 0; i < Page_ListCount(page_, CONFIGURE_LIST); ++i) EXPECT_NE(Page_ListData(page_, CONFIGURE_LIST, i), r);
}

// The device library's hook sees the page's messages under the template
// shown (156) and ends none of them: the page still fills its list.
TEST_F(ConfigurePageTest, TheDeviceHookSeesTheShownTemplateAndThePageStillAnswers) {
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] = GetProcAddress(device_, "DDProc_DlgProc");
  auto calls = reinterpret_cast<int (*)()>(GetProcAddress(device_, "TavlinDDouble_ConfigureHookCalls"));
  ASSERT_TRUE(g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] && calls);
  const int nBefore = calls();
  ASSERT_NO_FATAL_FAILURE(Open(156));
  Notify(PSN_SETACTIVE);
  EXPECT_GT(calls(), nBefore);
  EXPECT_GT(Page_ListCount(page_, CONFIGURE_LIST), 0);
  EXPECT_EQ(Page_ListSelection(page_, CONFIGURE_CONNECTION), 0);
}

// Trays are installed from the lowest up: enabling tray 5 enables 3 and 4,
// disabling tray 3 disables 4 and 5; other options are left alone.
TEST_F(ConfigurePageTest, ChoosingATrayChainsTheOtherTrays) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  struct Case {
    const char *option, *value;
    const char *expect3, *expect4, *expect5;
  } cases[] = {
      {"OpInTray5", "EnaOpInTray5", "EnaOpInTray3", "EnaOpInTray4", "EnaOpInTray5"},
      {"OpInTray3", "DisOpInTray3", "DisOpInTray3", "DisOpInTray4", "DisOpInTray5"},
      {"OpInTray4", "EnaOpInTray4", "EnaOpInTray3", "EnaOpInTray4", "DisOpInTray5"},
      {"OpInTray4", "DisOpInTray4", "EnaOpInTray3", "DisOpInTray4", "DisOpInTray5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.value);
    Choose(c.option, c.value);
    EXPECT_EQ(ValueKey("OpInTray3"), c.expect3);
    EXPECT_EQ(ValueKey("OpInTray4"), c.expect4);
    EXPECT_EQ(ValueKey("OpInTray5"), c.expect5);
    EXPECT_EQ(ValueKey("OpInTrayLCT"), "DisOpInTrayLCT");
  }
}

// Activation with automatic acquisition reads the options and the trays,
// except the activation right after an apply; without it, nothing is read.
TEST_F(ConfigurePageTest, ActivationAcquiresUnlessJustApplied) {
  g_Device.options = {{"OpInTray3", "EnaOpInTray3"}, {"OpMemory", "1024MB"}, {"OpMachine", "ZT7210"}};
  Option().bAutoAcquisition = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(g_Device.nOptionCalls, 1);
  EXPECT_EQ(g_Device.nTrayCalls, 1);
  EXPECT_EQ(ValueKey("OpInTray3"), "EnaOpInTray3");
  EXPECT_EQ(ValueKey("OpMemory"), "1024MB");
  EXPECT_EQ(int(Area().bDeviceIdentified), 1);
  Notify(PSN_APPLY);
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(g_Device.nOptionCalls, 1);
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(g_Device.nOptionCalls, 2);
  Option().bAutoAcquisition = 0;
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(g_Device.nOptionCalls, 2);
  EXPECT_EQ(int(Area().bDeviceReachable), 1);
  EXPECT_EQ(int(Area().bDeviceIdentified), 0);
}

// The interactive Refresh: asked first (No reads nothing); a device that
// reports another machine asks again, No leaves everything, Yes resets the
// acquired parts and reads the answer; an unknown answer or one cut at its
// field's end changes nothing.
TEST_F(ConfigurePageTest, RefreshAsksAndAnotherMachineAsksBeforeTheReset) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  SetValue("OpMemory", "768MB");
  SetValue("OpDuplex", "DisOpDuplex");
  struct Case {
    const char *name;
    std::vector<int> answers;  // for 155, then 438
    std::map<std::string, std::string> options;
    int nCalls;
    const char *memory, *duplex;
  } cases[] = {
      {"declined", {IDNO}, {{"OpMemory", "1024MB"}}, 0, "768MB", "DisOpDuplex"},
      {"another machine, No", {IDYES, IDNO}, {{"OpMachine", "ZT7215"}, {"OpMemory", "1024MB"}}, 1, "768MB", "DisOpDuplex"},
      {"unknown and unterminated answers", {IDYES}, {{"OpMemory", "2048MB"}, {"OpDuplex", std::string(32, 'E')}}, 1,
       "768MB", "DisOpDuplex"},
      {"another machine, Yes", {IDYES, IDYES}, {{"OpMachine", "ZT7215"}, {"OpMemory", "1024MB"}}, 1, "1024MB",
       "EnaOpDuplex"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_Device.options = c.options;
    g_Device.nOptionCalls = 0;
    for (int a : c.answers) Standin_UiAnswerMessageBox(nullptr, nullptr, a, nullptr, nullptr);
    const int nBoxes = Standin_UiMessageBoxCount();
    Command(1062);
    EXPECT_EQ(Standin_UiMessageBoxCount() - nBoxes, int(c.answers.size()));
    EXPECT_EQ(MessageTexts()[size_t(nBoxes)], Message(155));
    if (c.answers.size() > 1) {
      EXPECT_EQ(MessageTexts()[size_t(nBoxes) + 1], Message(438));
    }
    EXPECT_EQ(g_Device.nOptionCalls, c.nCalls);
    EXPECT_EQ(ValueKey("OpMemory"), c.memory);
    EXPECT_EQ(ValueKey("OpDuplex"), c.duplex);  // the reset puts the default back
  }
  EXPECT_EQ(ValueKey("OpMachine"), "ZT7215");
}

// A connection that fails is named only when the user asked: the address
// codes' messages, and the unknown printer.
TEST_F(ConfigurePageTest, ConnectionFailuresAreShownOnlyWhenInteractive) {
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    const char *name;
    std::function<void()> setup;
    int nMessage;
  } cases[] = {
      {"no address", [&] { SetAddress(u""); }, 154},
      {"not identified",
       [&] {
         SetAddress(u"127.0.0.1");
         g_Device.bIdentified = FALSE;
       },
       153},
      {"device queries off",
       [&] {
         g_Device.bIdentified = TRUE;
         g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_IS_ENABLE_BDC_LIB] = nullptr;
       },
       152},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    Option().bAutoAcquisition = 1;
    const int nBoxes = Standin_UiMessageBoxCount();
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes);
    Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr);
    Command(1062);
    ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 2);
    EXPECT_EQ(MessageTexts().back(), Message(c.nMessage));
    UI_MESSAGEBOX_RECORD box = {};
    ASSERT_TRUE(Standin_UiGetMessageBox(Standin_UiMessageBoxCount() - 1, &box));
    EXPECT_EQ(std::u16string(box.caption), u"Warning");  // the same on the printer sheet as elsewhere
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_EQ(g_Device.nOptionCalls, 0);
  }
}

// A core driver's printer sheet on Windows NT 4.0 tells what that system
// lacks as the page opens: one warning box, its line break followed by a
// blank; the printer interface's own sheet and later systems open silently.
TEST_F(ConfigurePageTest, OnlyACoreDriversSheetOnNT4OpensWithTheNotice) {
  OSVERSIONINFOW saved = {};
  saved.dwOSVersionInfoSize = sizeof saved;
  ASSERT_TRUE(GetVersionExW(&saved));
  PluginHost host(false);
  host.setSettings(hPrinter_, Public(), &Record(), &PrinterWide().Option);
  PageContext hosted = {};
  hosted.dwSize = sizeof hosted;
  hosted.lParam = reinterpret_cast<LPARAM>(host.state());
  hosted.pszTemplate = MAKEINTRESOURCEW(156);
  sheet_->page()->pszTemplate = MAKEINTRESOURCEW(156);
  host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                          nullptr);
  struct Case {
    const char *name;
    PageContext *pPage;
    DWORD dwMajor, dwPlatform;
    bool bNotice;
  } cases[] = {
      {"core driver's sheet, NT 4.0", &hosted, 4, VER_PLATFORM_WIN32_NT, true},
      {"core driver's sheet, Windows 2000", &hosted, 5, VER_PLATFORM_WIN32_NT, false},
      {"core driver's sheet, version 4 outside NT", &hosted, 4, VER_PLATFORM_WIN32_WINDOWS, false},
      {"own sheet, NT 4.0", sheet_->page(), 4, VER_PLATFORM_WIN32_NT, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Standin_SetOsVersion(c.dwMajor, 0, 1381, c.dwPlatform);
    const int nBoxes = Standin_UiMessageBoxCount();
    HWND hPage = CreateDialogParamW(templates_, MAKEINTRESOURCEW(156), host_, Prc_PrnDeviceOptionProc,
                                    reinterpret_cast<LPARAM>(c.pPage));
    ASSERT_NE(hPage, nullptr);
    ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + (c.bNotice ? 1 : 0));
    if (c.bNotice) {
      UI_MESSAGEBOX_RECORD box = {};
      ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
      EXPECT_EQ(std::u16string(box.caption), u"Warning");
      EXPECT_EQ(std::u16string(box.text),
                u"On Windows NT 4.0 the other tabs show the installed options set here only after the printer "
                u"properties are opened again.\n Close the printer properties after changing the options.");
      EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
      EXPECT_EQ(box.owner, hPage);
    }
    DestroyWindow(hPage);
  }
  Standin_SetOsVersion(saved.dwMajorVersion, saved.dwMinorVersion, saved.dwBuildNumber, saved.dwPlatformId);
}

// A printer on a USB port whose queue keeps it from being asked: each state
// has its message, shown only when the user asked (Refresh), never at an
// activation; the printer is not asked.
TEST_F(ConfigurePageTest, UsbQueueStatesAreNamedOnlyWhenInteractive) {
  ASSERT_TRUE(Standin_AddUsbPrinterDevice(u"USB001", u"ZT7210"));
  PRINTER_INFO_2W info = {};
  info.pPrinterName = const_cast<LPWSTR>(u"USB Printer");
  info.pPortName = const_cast<LPWSTR>(u"USB001");
  info.pDriverName = const_cast<LPWSTR>(kSettingsDriver);
  info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
  info.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(hAdded, nullptr);
  ClosePrinter(hAdded);
  HANDLE hUsb = OpenSettingsPrinter(u"USB Printer");
  ASSERT_NE(hUsb, nullptr);
  sheet_->state().hPrinter = hUsb;
  Option().byDestCustomize = 0;  // the printer behind the port
  Option().bAutoAcquisition = 1;
  struct Case {
    const char *name;
    DWORD dwOsMajor, dwAttributes, dwStatus;
    bool bJob;
    int nMessage;
  } cases[] = {
      {"bidirectional support off", 10, 0, 0, false, 290},
      {"works offline", 10, PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE, 0, false, 291},
      {"paused", 10, PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_PAUSED, false, 292},
      {"jobs waiting", 6, PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, true, 293},
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Standin_SetOsVersion(c.dwOsMajor, 0, 2600, VER_PLATFORM_WIN32_NT);
    PRINTER_INFO_4W info4 = {nullptr, nullptr, c.dwAttributes};
    ASSERT_TRUE(SetPrinterW(hUsb, 4, reinterpret_cast<LPBYTE>(&info4), 0));
    DWORD dwStatus = c.dwStatus;
    ASSERT_TRUE(SetPrinterW(hUsb, 0, reinterpret_cast<LPBYTE>(&dwStatus), PRINTER_CONTROL_SET_STATUS));
    if (c.bJob) {
      DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Waiting"), nullptr, nullptr};
      ASSERT_NE(StartDocPrinterW(hUsb, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
      ASSERT_TRUE(EndDocPrinter(hUsb));
    }
    const int nBoxes = Standin_UiMessageBoxCount();
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes);
    Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr);
    Command(1062);
    ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 2);
    EXPECT_EQ(MessageTexts().back(), Message(c.nMessage));
    EXPECT_EQ(g_Device.nUsbOptionCalls + g_Device.nOptionCalls, 0);
  }
  Close();
  ClosePrinter(hUsb);
}

// Over a USB port the options and trays come from the USB procedures; over
// the network empty tray answers take each position's defaults; the list
// 1844 is refilled after 1847.
TEST_F(ConfigurePageTest, TrayMediaFromUsbAnswersAndNetworkDefaults) {
  const int nTray2 = 1;  // the second non-automatic tray
  ASSERT_NE(Dlg_NthTrayRow(nTray2), nullptr);
  const std::string tray2 = Dlg_NthTrayRow(nTray2)->szKey;
  const OptionValueRow *pSizes = g_UiModule.pMediaTypeLists->SizeList;
  ASSERT_NE(pSizes, nullptr);
  // A size other than the default of the position.
  const OptionValueRow *pOther = pSizes;
  while (pOther->szKey[0] && pOther->nValue == g_DefaultDevOption.TrayMedia[nTray2].nSize) ++pOther;
  ASSERT_TRUE(pOther->szKey[0]);
  TrayStatusRecord answer = {};
  strncpy(answer.szSize, pOther->szKey, 31);
  g_Device.trays[tray2] = answer;
  Option().bAutoAcquisition = 1;

  // Network: the USB procedures are not asked, and empty answers (every tray
  // but tray 2 here) keep each position's defaults.
  for (int t = 0; t < DEVOPTION_TRAYS; ++t) Option().TrayMedia[t].nSize = 12345;
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(g_Device.nTrayCalls, 1);
  EXPECT_EQ(g_Device.nUsbTrayCalls, 0);
  EXPECT_EQ(int(Option().TrayMedia[nTray2].nSize), pOther->nValue);
  EXPECT_EQ(int(Option().TrayMedia[0].nSize), int(g_DefaultDevOption.TrayMedia[0].nSize));
  EXPECT_STREQ(Option().TrayMedia[nTray2].szKey, tray2.c_str());

  // The list view shows a row per tray once 1847 refills it.
  HWND hTrays = GetDlgItem(page_, TRAY_MEDIA_LIST);
  SendMessageW(hTrays, LVM_DELETEALLITEMS, 0, 0);
  Command(1847);
  EXPECT_EQ(SendMessageW(hTrays, LVM_GETITEMCOUNT, 0, 0), LRESULT(g_TrayDisplayTable.nCount));
  EXPECT_GT(g_TrayDisplayTable.nCount, 0);
  Close();

  // USB: with the port found to be a USB port (the flag the connection test
  // sets), the trays and options come from the USB procedures.
  g_Device.options = {{"OpInTray4", "EnaOpInTray4"}};
  Option().TrayMedia[nTray2].nSize = 12345;
  ASSERT_NO_FATAL_FAILURE(Open());
  Area().bUsbPort = 1;
  Area().pUsbStatus = kUsbList;
  Page_AcquireTrayMedia(page_, sheet_->page(), "");
  BOOL bAborted = FALSE;
  Page_AcquireInstalledOptions(page_, sheet_->page(), "", FALSE, &bAborted);
  EXPECT_EQ(g_Device.nUsbTrayCalls, 1);
  EXPECT_EQ(g_Device.nUsbOptionCalls, 1);
  EXPECT_EQ(int(Option().TrayMedia[nTray2].nSize), pOther->nValue);
  EXPECT_EQ(ValueKey("OpInTray4"), "EnaOpInTray4");
}

// The web page: the bracketed address without its zone; nothing without a
// host. Start Up opens it only for the web connection.
TEST_F(ConfigurePageTest, TheWebPageOpensTheBracketedAddressWithoutItsZone) {
  SetAddress(u"fe80::1%3");
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  Command(1103);
  Command(1842);
  EXPECT_EQ(Launches(), (std::vector<std::u16string>{u"http://[fe80::1]/", u"http://[fe80::1]/"}));
  Option().byTravimeldTool = 1;
  Command(1842);
  memset(Area().szPrinterHost, 0, sizeof Area().szPrinterHost);
  Command(1103);
  EXPECT_EQ(Launches().size(), 2u);
}

// No connection entry selected: the page is kept with the focus on the
// selector; with the entry the mode is stored.
TEST_F(ConfigurePageTest, WithoutAConnectionEntryThePageIsKept) {
  Option().byTravimeldTool = 7;
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(Page_ListSelection(page_, CONFIGURE_CONNECTION), -1);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 1);
  EXPECT_EQ(MsgResult(), 1);
  Page_ListSelect(page_, CONFIGURE_CONNECTION, 0);
  Command(CONFIGURE_CONNECTION, CBN_SELENDOK);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_EQ(int(Option().byTravimeldTool), 0);
  EXPECT_EQ(Text(CONFIGURE_CONNECTION), u"Web Connection");
}

// The device's key: "UserDefined" turns the key flag on and shows the key;
// "FactoryDefault" with an empty key turns it off and empties the edit; a
// failed read changes nothing. Every session opened is closed; the edit is
// masked.
TEST_F(ConfigurePageTest, TheDeviceKeySourceSetsTheFlagAndTheEdit) {
  UseSessions();
  g_Session.nAuthType = 3;
  g_Session.nAccountType = 2;
  Option().bAutoAcquisition = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_NE(GetWindowLongW(GetDlgItem(page_, CONFIGURE_KEY_EDIT), GWL_STYLE) & ES_PASSWORD, 0);
  struct Case {
    const char *source, *key;
    int nStatus;
    int16_t nFlag;
    const char16_t *edit;
  } cases[] = {
      {"UserDefined", "SecretKey01", 0, 1, u"SecretKey01"},
      {"FactoryDefault", "", 0, 0, u""},
      {"UserDefined", "Other", 4, 0, u""},  // the read fails: the flag and edit stay
      {"UserDefined", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 1, u"ABCDEFGHIJKLMNOPQRST"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.key);
    SetDeviceKey(c.source, c.key);
    g_Session.nStatus = c.nStatus;
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(int(Option().bEncryptionKey), int(c.nFlag));
    EXPECT_EQ(IsDlgButtonChecked(page_, CONFIGURE_KEY_CHECK), c.nFlag ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED));
    EXPECT_EQ(Text(CONFIGURE_KEY_EDIT), c.edit);
    EXPECT_EQ(g_Session.nOpened, g_Session.nClosed);
  }
  EXPECT_EQ(g_Session.session.nLastResult, 0);
  // The modes mapped to the option values.
  EXPECT_EQ(ValueKey("DevUserAuthentication"), "DevUserAuthentic_Engin");
  EXPECT_EQ(ValueKey("DevAccountTrack"), "DevAccountTrack_Ena");
}

// Without sessions both exports read nothing; an error status is kept in
// the session with its detail for status 4 only.
TEST_F(ConfigurePageTest, TheExportsTakeTheSkipPathAndKeepTheStatus) {
  int bChanged = 7, bOk = 7;
  BYTE record[CONFIGURE_ENCRYPTION_RECORD] = {};
  // The library's own sessions, without TAVLIN_O beside it, and no sessions
  // at all.
  for (const DwsaSessionProcs &procs : {savedSessionProcs_, DwsaSessionProcs{}}) {
    g_DwsaSessionProcs = procs;
    EXPECT_EQ(DWSA_GetAuthDevOption(hPrinter_, "127.0.0.1", &Option(), &bChanged), 0);
    EXPECT_EQ(DWSA_GetEncryption(nullptr, hPrinter_, "127.0.0.1", &Option(), &Record(), &bOk, record), 0);
    EXPECT_EQ(bOk, 0);
  }
  UseSessions();
  struct Case {
    int nStatus;
    const char *detail;
  } cases[] = {{4, "AuthIllegalAccount"}, {2, ""}};
  for (const Case &c : cases) {
    g_Session.nStatus = c.nStatus;
    EXPECT_EQ(DWSA_GetEncryption(nullptr, hPrinter_, "127.0.0.1", &Option(), &Record(), &bOk, record), 0);
    EXPECT_EQ(g_Session.session.nLastResult, c.nStatus);
    EXPECT_STREQ(g_Session.session.pszErrorText, c.detail);
  }
  // Neither mode known: nothing mapped.
  g_Session.nAuthType = 9;
  g_Session.nAccountType = 0;
  EXPECT_EQ(DWSA_GetAuthDevOption(hPrinter_, "127.0.0.1", &Option(), &bChanged), 0);
  EXPECT_EQ(g_Session.nOpened, g_Session.nClosed);
}

// The key kept at leave and apply: 156 stores what the edit shows (at most
// 20 characters); template 102, which has no edit, keeps the stored key
// across leave and apply.
TEST_F(ConfigurePageTest, TheKeyIsStoredFromTheEditAndKeptWithoutIt) {
  g_CryptSettings.EncryptionMode = CRYPT_MODE_NONE;  // the cipher has its own tests
  ASSERT_NO_FATAL_FAILURE(Open(156));
  Notify(PSN_SETACTIVE);
  CheckDlgButton(page_, CONFIGURE_KEY_CHECK, BST_CHECKED);
  Command(CONFIGURE_KEY_CHECK);
  SetDlgItemTextW(page_, CONFIGURE_KEY_EDIT, u"0123456789abcdefghijXYZ");
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_EQ(StoredKey(), "0123456789abcdefghij");
  EXPECT_EQ(std::string(Area().szEncryptionKey), "0123456789abcdefghij");
  Close();

  UseSessions();
  SetDeviceKey("UserDefined", "Acquired");
  Option().bAutoAcquisition = 1;
  ASSERT_NO_FATAL_FAILURE(Open(102));
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(int(Area().bEncryptionAcquired), 1);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  Notify(PSN_APPLY);
  EXPECT_EQ(StoredKey(), "0123456789abcdefghij");
  EXPECT_EQ(int(Option().bEncryptionKey), 1);
}

// ---- the dialogs

class ConfigureDialogTest : public ConfigurePageTest {
 protected:
  // Runs dialog nTemplate with the script; its result.
  INT_PTR Run(int nTemplate, DLGPROC pfn, std::vector<UI_ACTION> actions) {
    Standin_UiSetDialogScript(nTemplate, actions.data(), UINT(actions.size()));
    return MyDialogBox(templates_, host_, nTemplate, pfn, reinterpret_cast<LPARAM>(sheet_->page()));
  }
  static void Inspect(HWND hDlg, void *pContext) { (*static_cast<std::function<void(HWND)> *>(pContext))(hDlg); }
  UI_ACTION Check(std::function<void(HWND)> *pfn) { return UiCallback(Inspect, pfn); }
  void SetUp() override {
    ConfigurePageTest::SetUp();
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
  }
};

// The port device disables the address; OK stores its text anyway; a custom
// destination without an address warns (3 then 150) and stays.
TEST_F(ConfigureDialogTest, AcquisitionSettingStoresTheThreeMembers) {
  SetAddress(u"printer-7");
  bool bDisabled = false;
  std::function<void(HWND)> look = [&](HWND h) { bDisabled = !IsWindowEnabled(GetDlgItem(h, 1857)); };
  EXPECT_EQ(Run(154, Dlg_AcquisitionSettingProc, {UiClick(1851), UiClick(1852), Check(&look), UiClick(IDOK)}), 1);
  EXPECT_TRUE(bDisabled);
  EXPECT_EQ(int(Option().bAutoAcquisition), 1);
  EXPECT_EQ(int(Option().byDestCustomize), 0);
  EXPECT_EQ(std::u16string(Option().szDestPrinterName), u"printer-7");

  std::function<void(HWND)> clear = [&](HWND h) { SetDlgItemTextW(h, 1857, u""); };
  const int nBoxes = Standin_UiMessageBoxCount();
  EXPECT_EQ(Run(154, Dlg_AcquisitionSettingProc, {UiClick(1855), Check(&clear), UiClick(IDOK), UiClick(IDCANCEL)}), 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  EXPECT_EQ(MessageTexts().back(), Message(3) + Message(150));
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
  EXPECT_EQ(std::u16string(box.caption), u"Warning");  // as the printer sheet's other warnings
  EXPECT_EQ(int(Option().byDestCustomize), 0);
}

// A custom destination that cannot name a printer is refused with its own
// line above the empty field's hint, and the dialog stays. (The field's
// typing rule already drops the blanks and "!": what it leaves is checked.)
TEST_F(ConfigureDialogTest, AcquisitionSettingRefusesAnAddressThatCannotBeOne) {
  SetAddress(u"printer-7");
  std::function<void(HWND)> bad = [&](HWND h) { SetDlgItemTextW(h, 1857, u"bad..host name!!"); };
  const int nBoxes = Standin_UiMessageBoxCount();
  EXPECT_EQ(Run(154, Dlg_AcquisitionSettingProc, {UiClick(1855), Check(&bad), UiClick(IDOK), UiClick(IDCANCEL)}), 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  EXPECT_EQ(MessageTexts().back(), Message(151) + Message(150));
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
  EXPECT_EQ(std::u16string(box.caption), u"Warning");
  EXPECT_EQ(std::u16string(Option().szDestPrinterName), u"printer-7");

  std::function<void(HWND)> good = [&](HWND h) { SetDlgItemTextW(h, 1857, u"printer.example.com:1161"); };
  EXPECT_EQ(Run(154, Dlg_AcquisitionSettingProc, {UiClick(1855), Check(&good), UiClick(IDOK)}), 1);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  EXPECT_EQ(std::u16string(Option().szDestPrinterName), u"printer.example.com:1161");
}

// Texts a user may give as the printer's address, and whether each can
// name a printer.
const struct AddressCase {
  const char16_t *text;
  BOOL valid;
} kAddresses[] = {
    {u"printer-7", TRUE},
    {u"192.168.0.10", TRUE},
    {u"printer.example.com", TRUE},
    {u"PRN_2:1161", TRUE},
    {u"fe80::1", TRUE},
    {u"fe80::1%3", TRUE},
    {u"[fe80::1%eth0]:161", TRUE},
    {u"bad host name!!", FALSE},
    {u"", FALSE},
    {u"-printer", FALSE},
    {u"printer-", FALSE},
    {u"a..b", FALSE},
    {u".printer", FALSE},
    {u"printer.", FALSE},
    {u"host:0", FALSE},
    {u"host:65536", FALSE},
    {u"host:", FALSE},
    {u"[fe80::1", FALSE},
    {u"[fe80::1]x", FALSE},
    {u"http://printer", FALSE},
    {u"printer\\share", FALSE},
    {u"300.1.1.1", FALSE},
    {u"10.0.0", FALSE},
    {u"10.0.0.1.2", FALSE},
    {u"10.0.0.0256", FALSE},
    {u"10.0.0.255:9100", TRUE},
    {u"printer.3com", TRUE},
    {u"42", FALSE},
    // IPv6: eight groups of at most four digits, or fewer with one "::"
    // (bracketed when a port follows); the last two groups as IPv4.
    {u"1:2:3:4:5:6:7:8", TRUE},
    {u"2001:db8:0:0:0:0:0:ff", TRUE},
    {u"::", TRUE},
    {u"::1", TRUE},
    {u"1:2:3:4:5:6:7::", TRUE},
    {u"::ffff:192.168.0.10", TRUE},
    {u"1:2:3:4:5:6:10.0.0.1", TRUE},
    {u"[2001:db8::ff]", TRUE},
    {u"[2001:db8::ff]:9100", TRUE},
    {u"[::1]:65535", TRUE},
    {u"1:2:3:4:5:6:7:8:9:10", FALSE},
    {u"1:2:3:4:5:6:7:8:9", FALSE},
    {u"1:2:3:4:5:6:7", FALSE},
    {u"1:2:3:4:5:6:7:8::", FALSE},
    {u"1::2:3:4:5:6:7:8", FALSE},
    {u"::1:99999", FALSE},
    {u"fe80::12345", FALSE},
    {u"1::2::3", FALSE},
    {u"fe80:::1", FALSE},
    {u":1::2", FALSE},
    {u"1::2:", FALSE},
    {u"fe80::g", FALSE},
    {u"::ffff:300.1.1.1", FALSE},
    {u"::ffff:10.0.0", FALSE},
    {u"::10.0.0.1:5", FALSE},
    {u"1:2:3:4:5:6:7:10.0.0.1", FALSE},
    {u"fe80::1%", FALSE},
    // The zone: an interface's name or number, of at most 15 letters,
    // digits and underscores.
    {u"fe80::1%2", TRUE},
    {u"fe80::1%eth_0", TRUE},
    {u"fe80::1%abcdefghijklmno", TRUE},
    {u"fe80::1%abcdefghijklmnop", FALSE},
    {u"fe80::1%2%3", FALSE},
    {u"fe80::1%eth0.5", FALSE},
    {u"fe80::1%br-lan", FALSE},
    {u"%2", FALSE},
    {u"[fe80::1%2]:9100", TRUE},
    {u"[fe80::1%]:9100", FALSE},
    {u"[fe80::1]%2", FALSE},
    {u"10.0.0.1%2", FALSE},
    {u"printer%2", FALSE},
    {u"[2001:db8::ff]:0", FALSE},
    {u"[2001:db8::ff]:65536", FALSE},
    {u"[2001:db8::ff]:", FALSE},
    {u"[2001:db8::ff]:9x", FALSE},
    {u"[2001:db8::ff]9100", FALSE},
    {u"[1:2:3:4:5:6:7:8:9]:80", FALSE},
    {u"[printer]:80", FALSE},
    {u"[10.0.0.1]", FALSE},
    {u"[]", FALSE},
};

std::string Shown(const char16_t *psz) {
  std::string shown;
  for (; *psz; ++psz) shown += static_cast<char>(*psz);
  return shown;
}

TEST(PrinterAddressTest, NamesAndAddressesAPrinterCanHave) {
  for (const AddressCase &c : kAddresses) EXPECT_EQ(Dlg_IsPrinterAddress(c.text), c.valid) << Shown(c.text);
}

// Each address typed into the field as a user types it: the field's rule
// keeps every character of a name or an address (brackets and the zone's
// "%" too), and OK takes a valid one as typed or refuses it with the sheet's
// warning caption.
TEST_F(ConfigureDialogTest, AcquisitionSettingTakesEachAddressTypedAsItIsValid) {
  auto typable = [](const char16_t *psz) {
    for (; *psz; ++psz)
      if (!((*psz >= u'a' && *psz <= u'z') || (*psz >= u'A' && *psz <= u'Z') || (*psz >= u'0' && *psz <= u'9') ||
            std::char_traits<char16_t>::find(u"-._:[]%", 7, *psz)))
        return false;
    return true;
  };
  for (const AddressCase &c : kAddresses) {
    if (!c.text[0] || !typable(c.text)) continue;
    SCOPED_TRACE(Shown(c.text));
    SetAddress(u"");
    std::u16string typed;
    std::function<void(HWND)> look = [&](HWND h) {
      WCHAR sz[80] = {};
      GetDlgItemTextW(h, 1857, sz, 80);
      typed = sz;
    };
    const int nBoxes = Standin_UiMessageBoxCount();
    std::vector<UI_ACTION> script = {UiClick(1855), UiType(1857, c.text), Check(&look), UiClick(IDOK)};
    if (!c.valid) script.push_back(UiClick(IDCANCEL));
    EXPECT_EQ(Run(154, Dlg_AcquisitionSettingProc, script), c.valid ? 1 : 2);
    EXPECT_EQ(typed, c.text);
    if (c.valid) {
      EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes);
      EXPECT_EQ(std::u16string(Option().szDestPrinterName), c.text);
    } else {
      ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
      UI_MESSAGEBOX_RECORD box = {};
      ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
      EXPECT_EQ(std::u16string(box.text), Message(151) + Message(150));
      EXPECT_EQ(std::u16string(box.caption), u"Warning");
      EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
    }
  }
}

// Cancel restores the three members exactly, a 63-character address too.
TEST_F(ConfigureDialogTest, AcquisitionSettingCancelRestoresExactly) {
  const std::u16string longName(63, u'n');
  SetAddress(longName.c_str());
  Option().bAutoAcquisition = 0;
  std::function<void(HWND)> edit = [&](HWND h) { SetDlgItemTextW(h, 1857, u"other"); };
  EXPECT_EQ(Run(154, Dlg_AcquisitionSettingProc, {UiClick(1851), UiClick(1852), Check(&edit), UiClick(IDCANCEL)}), 2);
  EXPECT_EQ(int(Option().bAutoAcquisition), 0);
  EXPECT_EQ(int(Option().byDestCustomize), 2);
  EXPECT_EQ(std::u16string(Option().szDestPrinterName, 63), longName);
  EXPECT_EQ(Option().szDestPrinterName[63], 0);
}

// Default takes the stored block only at exactly 968 bytes.
TEST_F(ConfigureDialogTest, AcquisitionSettingDefaultTakesOnlyAWholeStoredBlock) {
  DevOption stored = g_DefaultDevOption;
  stored.bAutoAcquisition = 1;
  stored.byDestCustomize = 2;
  memcpy(stored.szDestPrinterName, u"stored", 12);
  struct Case {
    DWORD cb;  // 0: no value
    bool bStored;
  } cases[] = {{0, false}, {967, false}, {968, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cb);
    DeletePrinterDataW(hPrinter_, const_cast<LPWSTR>(DEFAULT_DEVOPTION_NAME));
    if (c.cb) {
      ASSERT_EQ(SetPrinterDataW(hPrinter_, const_cast<LPWSTR>(DEFAULT_DEVOPTION_NAME), REG_BINARY,
                                reinterpret_cast<BYTE *>(&stored), c.cb),
                DWORD(ERROR_SUCCESS));
    }
    SetAddress(u"typed");
    Option().bAutoAcquisition = 0;
    EXPECT_EQ(Run(154, Dlg_AcquisitionSettingProc, {UiClick(1032), UiClick(IDOK)}), 1);
    const DevOption &expect = c.bStored ? stored : g_DefaultDevOption;
    EXPECT_EQ(Option().bAutoAcquisition, expect.bAutoAcquisition);
    EXPECT_EQ(Option().byDestCustomize, expect.byDestCustomize);
    if (c.bStored) {
      EXPECT_EQ(std::u16string(Option().szDestPrinterName), u"stored");
    }
  }
}

// The Consumables dialog with the model's item table and the page's host.
class ConsumablesTest : public ConfigureDialogTest {
 protected:
  void SetUp() override {
    ConfigureDialogTest::SetUp();
    strcpy(Area().szPrinterHost, "127.0.0.1");
    Seed();
  }
  // The printer's answers: the caption, four toner levels, the waste toner
  // box near full, the rest absent.
  static void Seed() {
    g_Device.bConsumablesAnswer = TRUE;
    g_Device.bModelOk = TRUE;
    const COLORREF colours[4] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
    const int levels[4] = {80, 45, 10, 100};
    for (int i = 0; i < 12; ++i) g_Device.consumables[i].nKind = CONSUMABLE_KIND_ABSENT;
    g_Device.consumables[0].nKind = CONSUMABLE_KIND_CAPTION;
    for (int i = 0; i < 4; ++i) g_Device.consumables[1 + i] = {{}, CONSUMABLE_KIND_LEVEL, levels[i], colours[i]};
    g_Device.consumables[10] = {{}, CONSUMABLE_KIND_STATE, CONSUMABLE_STATE_NEAR_FULL, 0};
  }
  static bool Shown(HWND h, int nId) {
    HWND c = GetDlgItem(h, nId);
    return c && (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(c);
  }
  static std::u16string TextOf(HWND h, int nId) {
    WCHAR sz[100] = {};
    GetDlgItemTextW(h, nId, sz, 100);
    return sz;
  }
};

TEST_F(ConsumablesTest, TheModelsItemsShowCaptionLevelsAndTheWasteState) {
  std::function<void(HWND)> look = [&](HWND h) {
    EXPECT_EQ(TextOf(h, 1784), u"Toner");
    EXPECT_FALSE(Shown(h, 1785) || Shown(h, 1786) || Shown(h, 1787));
    const char16_t *percents[4] = {u"80%", u"45%", u"10%", u"100%"};
    const COLORREF colours[4] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
    for (int i = 0; i < 4; ++i) {
      const int nLabel = 1788 + 4 * i;
      EXPECT_EQ(TextOf(h, nLabel).substr(0, 3), u"   ");  // indented by the item table
      EXPECT_FALSE(Shown(h, nLabel + 1));
      EXPECT_TRUE(Shown(h, nLabel + 2) && Shown(h, nLabel + 3));
      EXPECT_EQ(SendDlgItemMessageW(h, nLabel + 2, PBM_GETPOS, 0, 0), g_Device.consumables[1 + i].nValue);
      EXPECT_EQ(COLORREF(SendDlgItemMessageW(h, nLabel + 2, PBM_GETBARCOLOR, 0, 0)), colours[i]);
      EXPECT_EQ(TextOf(h, nLabel + 3), percents[i]);
    }
    for (int s : {5, 6, 7, 8, 9, 11})
      for (int c = 0; c < 4; ++c) EXPECT_FALSE(Shown(h, 1784 + 4 * s + c)) << s;
    EXPECT_EQ(TextOf(h, 1824), u"Waste Toner Box");
    EXPECT_TRUE(Shown(h, 1825));
    EXPECT_EQ(TextOf(h, 1825), u"Near Full");
    EXPECT_FALSE(Shown(h, 1826) || Shown(h, 1827));
  };
  EXPECT_EQ(Run(152, Dlg_ConsumablesProc, {Check(&look), UiClick(IDCANCEL)}), 2);
  EXPECT_EQ(g_Device.nConsumableCalls, 1);
}

// An all-empty refresh hides every value and keeps the labels; a failed
// request, an unsupported model and an unknown kind leave the display; a
// level out of range is shown at its bound.
TEST_F(ConsumablesTest, RefreshesThatChangeTheDisplayAndThoseThatDoNot) {
  struct Case {
    const char *name;
    std::function<void()> setup;
    std::function<void(HWND)> check;
  } cases[] = {
      {"failed request", [] { g_Device.bConsumablesAnswer = FALSE; },
       [](HWND h) { EXPECT_EQ(TextOf(h, 1791), u"80%"); }},
      {"unsupported model", [] { g_Device.bModelOk = FALSE; },
       [](HWND h) { EXPECT_EQ(TextOf(h, 1791), u"80%"); }},
      {"unknown kind and a level past 100",
       [] {
         g_Device.consumables[1].nKind = 7;
         g_Device.consumables[2].nValue = 250;
       },
       [](HWND h) {
         EXPECT_EQ(TextOf(h, 1791), u"80%");
         EXPECT_EQ(TextOf(h, 1795), u"100%");
       }},
      {"all empty",
       [] {
         for (ConsumableRecord &r : g_Device.consumables) r = {};
       },
       [](HWND h) {
         for (int s = 0; s < 12; ++s)
           for (int c = 1; c < 4; ++c) EXPECT_FALSE(Shown(h, 1784 + 4 * s + c)) << s;
         EXPECT_TRUE(Shown(h, 1784) && Shown(h, 1788) && Shown(h, 1824));
       }},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    Seed();
    std::function<void()> setup = c.setup;
    std::function<void(HWND)> change = [&](HWND) { setup(); };
    std::function<void(HWND)> check = c.check;
    Run(152, Dlg_ConsumablesProc, {Check(&change), UiClick(1782), Check(&check), UiClick(IDCANCEL)});
  }
}

// "Marvesh" 0 removes the shop button; the shop opens only a web address.
TEST_F(ConsumablesTest, TheShopButtonAndItsAddress) {
  struct Case {
    BYTE bButton;
    const char *url;
    std::vector<std::u16string> opened;
    int nWarnings;
  } cases[] = {
      {1, "https://example.com/supplies", {u"https://example.com/supplies"}, 0},
      {1, "file:///C:/Windows/System32/calc.exe", {}, 1},
      {1, "", {u"https://example.com/supplies"}, 0},
      {0, "https://example.com/supplies", {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    g_UiDeviceSettings.bConsumShopButton = c.bButton;
    strcpy(g_UiDeviceSettings.szConsumShopUrl, c.url);
    RECT rc = {};
    bool bEnabled = true;
    std::function<void(HWND)> look = [&](HWND h) {
      GetWindowRect(GetDlgItem(h, 1783), &rc);
      bEnabled = IsWindowEnabled(GetDlgItem(h, 1783));
    };
    const size_t nLaunches = Launches().size();
    const int nBoxes = Standin_UiMessageBoxCount();
    Run(152, Dlg_ConsumablesProc, {Check(&look), UiClick(1783), UiClick(IDCANCEL)});
    const std::vector<std::u16string> all = Launches();
    EXPECT_EQ(std::vector<std::u16string>(all.begin() + long(nLaunches), all.end()), c.opened);
    EXPECT_EQ(Standin_UiMessageBoxCount() - nBoxes, c.nWarnings);
    UI_MESSAGEBOX_RECORD box = {};
    if (c.nWarnings) {
      ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
      EXPECT_EQ(std::u16string(box.caption), u"Warning");  // as the printer sheet's other warnings
    }
    EXPECT_EQ(bEnabled, c.bButton != 0);
    EXPECT_EQ(rc.right - rc.left == 0, c.bButton == 0);
  }
}

}  // namespace
