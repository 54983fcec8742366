// The library's frame: its exports as siblings bind them, attach without its
// data file, the dialog dispatcher and the device-query settings.
#include <gtest/gtest.h>

#include <standin/control.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddproc.h"
#include "ddproc_exports.h"
#include "dialogs/media_type.h"
#include "queries/mib_tables.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// Every export the library offers; the paired names share one entry.
constexpr const char *kExports[] = {
    "DDProc_DeletePrinterStatus_USB", "DDProc_GetPrinterStatus_USB", "DDProc_InputTrayStatus_USB",
    "DDProc_IsCommunicateDevice",     "DDProc_IsEnableBdcLib",       "DDProc_IsSupportModel_USB",
    "DDProc_OptionRequest_USB",       "MIB_ModelCheckInfo",          "MIB_OptionReqInfo",
    "MIB_MrkSupReqInfo",              "MIB_OvlReqInfo",              "MIB_CMProfReqInfo",
    "MIB_IsAccessOK",                 "MIB_IsModelOK",               "MIB_OptionRequest",
    "MIB_MrkSupRequest",              "MIB_OverlayRequest",          "MIB_FreeOverlayInfo",
    "MIB_ProfileRequest",             "MIB_FreeProfileInfo",         "GET_MrkSupItemList",
    "DDProc_DeviceCapabilities",      "DDProc_DlgProc",              "DDProc_FeatureNameItemTable",
    "DDProc_FeatureNameValuePtr",     "DDProc_GetPrinterIPAddress",  "DDProc_OptionRequest",
    "DDProc_InputTrayStatus",
};

class DdModuleTest : public StandinTest {
 protected:
  void TearDown() override {
    if (hCopy_) FreeLibrary(hCopy_);
    StandinTest::TearDown();
  }
  // The library copied alone into the test's folder.
  HMODULE LoadAlone() {
    hCopy_ = LoadLibraryCopy(TestBinDir() + "/TAVLIN_D.DLL", HomeDir() + "/TAVLIN_D.DLL");
    return hCopy_;
  }
  HMODULE hCopy_ = nullptr;
};

TEST_F(DdModuleTest, ExportsBindByNameAndPairsShareOneEntry) {
  HMODULE h = LoadAlone();
  ASSERT_NE(h, nullptr);
  for (const char *name : kExports) EXPECT_NE(GetProcAddress(h, name), nullptr) << name;
  EXPECT_EQ(GetProcAddress(h, "MIB_OptionRequest"), GetProcAddress(h, "DDProc_OptionRequest"));
  EXPECT_EQ(GetProcAddress(h, "MIB_FreeOverlayInfo"), GetProcAddress(h, "MIB_FreeProfileInfo"));
  EXPECT_NE(GetProcAddress(h, "MIB_OptionRequest"), GetProcAddress(h, "MIB_MrkSupRequest"));
  EXPECT_EQ(GetProcAddress(h, "Dd_LoadModuleData"), nullptr);  // internal names stay hidden
}

// Without TAVLIN_D.XDT (nor TAVLIN_S or the settings file) beside it the
// library still attaches and answers its constant exports and the dispatcher.
TEST_F(DdModuleTest, AttachesWithoutItsDataFile) {
  HMODULE h = LoadAlone();
  ASSERT_NE(h, nullptr);
  auto pfnBdc = reinterpret_cast<BOOL (*)()>(GetProcAddress(h, "DDProc_IsEnableBdcLib"));
  auto pfnItems = reinterpret_cast<void *(*)(void *)>(GetProcAddress(h, "DDProc_FeatureNameItemTable"));
  auto pfnValue = reinterpret_cast<void *(*)(void *, void *, void *, void *)>(
      GetProcAddress(h, "DDProc_FeatureNameValuePtr"));
  auto pfnDlg = reinterpret_cast<PFN_DDProc_DlgProc>(GetProcAddress(h, "DDProc_DlgProc"));
  ASSERT_TRUE(pfnBdc && pfnItems && pfnValue && pfnDlg);
  EXPECT_EQ(pfnBdc(), TRUE);
  int anything = 0;
  EXPECT_EQ(pfnItems(&anything), nullptr);
  EXPECT_EQ(pfnValue(&anything, &anything, &anything, &anything), nullptr);
  // Template 200 is not this library's: result 0, the flag untouched.
  BOOL bHandled = 7;
  EXPECT_EQ(pfnDlg(200, nullptr, WM_INITDIALOG, 0, 0, &bHandled), 0);
  EXPECT_EQ(bHandled, 7);
  EXPECT_EQ(pfnDlg(123, nullptr, WM_COMMAND, 1, 0, nullptr), 0);  // a null flag is allowed
}

// The library's data come with the first export that needs them, read as
// the attach would have read them: the settings file beside the library.
TEST_F(DdModuleTest, ExportsSeeTheAttachTheyWaitedFor) {
  std::ofstream(HomeDir() + "/TAVLIN_D.INI") << "[DeviceQuery]\nDevicePrivateArc=1.3.6.1.4.1.99\n";
  HMODULE h = LoadAlone();
  ASSERT_NE(h, nullptr);
  auto pfnOverlay = reinterpret_cast<const SnmpOverlayTable *(*)()>(GetProcAddress(h, "MIB_OvlReqInfo"));
  auto pfnProfile = reinterpret_cast<const SnmpProfileTable *(*)()>(GetProcAddress(h, "MIB_CMProfReqInfo"));
  ASSERT_TRUE(pfnOverlay && pfnProfile);
  EXPECT_STREQ(pfnOverlay()->szNameOid, "1.3.6.1.4.1.99.1.1.1.1.6.12.1.1.3.1");
  EXPECT_STREQ(pfnProfile()->Classes[1].szOid, "1.3.6.1.4.1.99.1.1.1.1.6.13.1.1.5.1");
}

// A procedure that handles everything, to see the dispatcher pass results on.
INT_PTR HandleAll(int nTemplateId, HWND, UINT uMsg, WPARAM, LPARAM, BOOL *pbHandled) {
  *pbHandled = TRUE;
  return nTemplateId * 1000 + static_cast<INT_PTR>(uMsg);
}

TEST_F(DdModuleTest, DispatchesByTemplateAndColourVariant) {
  ASSERT_TRUE(WriteXdtFixture(HomeDir() + "/v3.xdt", "section FeatureSetting table\n  Dlg_ColorSetting = TYPE3\nend\n"));
  ASSERT_TRUE(WriteXdtFixture(HomeDir() + "/v2.xdt", "section FeatureSetting table\n  Dlg_ColorSetting = TYPE2\nend\n"));
  XdtFile *pV3 = OpenXdtFile(HomeDir() + "/v3.xdt");
  XdtFile *pV2 = OpenXdtFile(HomeDir() + "/v2.xdt");
  DeviceModel *pModel3 = Dev_LoadDeviceModel(pV3), *pModel2 = Dev_LoadDeviceModel(pV2);
  Xdt_Close(pV3);
  Xdt_Close(pV2);
  ASSERT_TRUE(pModel3 && pModel2);
  struct {
    int nTemplate;
    DeviceModel *pModel;
    DdDialogKind kind;
  } cases[] = {
      {122, nullptr, DD_DIALOG_COLOR},     {2530, pModel3, DD_DIALOG_COLOR},
      {123, pModel3, DD_DIALOG_COLOR_123_V3}, {123, pModel2, DD_DIALOG_COLOR_123},
      {123, nullptr, DD_DIALOG_COLOR_123},  // no model: the procedure of the other variants
      {156, nullptr, DD_DIALOG_CONFIGURE}, {155, pModel3, DD_DIALOG_NONE},
      {200, pModel3, DD_DIALOG_NONE},      {0, nullptr, DD_DIALOG_NONE},
  };
  for (const auto &c : cases) {
    g_DdModule.pModel = c.pModel;
    EXPECT_EQ(Dd_SelectDialog(c.nTemplate), c.kind) << c.nTemplate;
  }
  // A procedure in place: its result and flag come through, null flag or not.
  g_DdModule.pModel = pModel3;
  const DdDialogProc pfnShipped = g_DdDialogProcs[DD_DIALOG_COLOR_123_V3];
  g_DdDialogProcs[DD_DIALOG_COLOR_123_V3] = HandleAll;
  BOOL bHandled = FALSE;
  EXPECT_EQ(DDProc_DlgProc(123, nullptr, WM_COMMAND, 0, 0, &bHandled), 123 * 1000 + WM_COMMAND);
  EXPECT_EQ(bHandled, TRUE);
  EXPECT_EQ(DDProc_DlgProc(123, nullptr, WM_COMMAND, 0, 0, nullptr), 123 * 1000 + WM_COMMAND);
  bHandled = FALSE;
  g_DdModule.pModel = pModel2;  // the other variant's procedure is not there
  EXPECT_EQ(DDProc_DlgProc(123, nullptr, WM_COMMAND, 0, 0, &bHandled), 0);
  EXPECT_EQ(bHandled, FALSE);
  g_DdDialogProcs[DD_DIALOG_COLOR_123_V3] = pfnShipped;
  g_DdModule.pModel = nullptr;
  Dev_FreeDeviceModel(pModel3);
  Dev_FreeDeviceModel(pModel2);
}

// ---- settings

class DdSettingsTest : public StandinTest {
 protected:
  std::u16string WriteFile(const std::string &text) {
    const std::string path = HomeDir() + "/TAVLIN_D.INI";
    std::ofstream(path) << text;
    return TestWinPath(path);
  }
  void SetMachineValues(const char16_t *pszCommunity, const char16_t *pszArc, const DWORD *pdwPort) {
    Standin_SetAdministrator(TRUE);
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, DD_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                              nullptr),
              ERROR_SUCCESS);
    auto setText = [&](const char16_t *name, const char16_t *text) {
      if (text)
        RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                       static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR)));
    };
    setText(u"SnmpCommunity", pszCommunity);
    setText(u"DevicePrivateArc", pszArc);
    if (pdwPort)
      RegSetValueExW(hKey, u"SnmpAgentPort", 0, REG_DWORD, reinterpret_cast<const BYTE *>(pdwPort), sizeof(DWORD));
    RegCloseKey(hKey);
    Standin_SetAdministrator(FALSE);
  }
};

TEST_F(DdSettingsTest, InstalledFileThenMachineValues) {
  const std::string kShipped = "[DeviceQuery]\nSnmpCommunity=tarnek\nDevicePrivateArc=1.3.6.1.4.1.32473\nSnmpAgentPort=161\n";
  struct Case {
    const char *name;
    std::string file;  // empty: no file
    const char16_t *machineCommunity, *machineArc;
    DWORD machinePort;  // 0: no value
    const char *community, *arc;
    WORD port;
  } cases[] = {
      {"shipped file", kShipped, nullptr, nullptr, 0, "tarnek", "1.3.6.1.4.1.32473", 161},
      {"no file: no community", "", nullptr, nullptr, 0, "", "1.3.6.1.4.1.32473", 161},
      {"machine values win", kShipped, u"s3cret", u"1.3.6.1.4.1.9.2", 16161, "s3cret", "1.3.6.1.4.1.9.2", 16161},
      {"bad values are ignored",
       "[DeviceQuery]\nSnmpCommunity=caf\xc3\xa9\nDevicePrivateArc=1.3.6.1.2.1\nSnmpAgentPort=70000\n", u"",
       u"1.3.6.1.4.1..5", 0, "", "1.3.6.1.4.1.32473", 161},
      {"bad machine values leave the file's", kShipped, u"tab\there", u"1.3.6.1.4.1.x", 65536, "tarnek",
       "1.3.6.1.4.1.32473", 161},
      {"longest community", "[DeviceQuery]\nSnmpCommunity=" + std::string(63, 'c') + "\n", nullptr, nullptr, 0,
       nullptr, "1.3.6.1.4.1.32473", 161},
      {"community one too long", "[DeviceQuery]\nSnmpCommunity=" + std::string(64, 'c') + "\n", nullptr, nullptr, 0,
       "", "1.3.6.1.4.1.32473", 161},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Standin_SetAdministrator(TRUE);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, DD_SETTINGS_KEY);
    Standin_SetAdministrator(FALSE);
    std::filesystem::remove(HomeDir() + "/TAVLIN_D.INI");
    const std::u16string path = c.file.empty() ? u"" : WriteFile(c.file);
    if (c.machineCommunity || c.machineArc || c.machinePort)
      SetMachineValues(c.machineCommunity, c.machineArc, c.machinePort ? &c.machinePort : nullptr);
    Dd_ReadSettingsFrom(c.file.empty() ? nullptr : path.c_str());
    EXPECT_EQ(std::string(Dd_GetSnmpCommunity()), c.community ? c.community : std::string(63, 'c'));
    EXPECT_STREQ(Dd_GetDevicePrivateArc(), c.arc);
    EXPECT_EQ(Dd_GetAgentPort(), c.port);
  }
}

// The query deadline: the file's, replaced by the machine's value; values
// outside 100 ms to 10 minutes are ignored.
TEST_F(DdSettingsTest, QueryDeadline) {
  struct Case {
    const char *file;  // the [DeviceQuery] line
    DWORD machine;     // 0: no value
    DWORD expected;
  } cases[] = {
      {"", 0, DD_DEFAULT_QUERY_DEADLINE_MS},
      {"SnmpQueryDeadline=300", 0, 300},
      {"SnmpQueryDeadline=300", 5000, 5000},
      {"SnmpQueryDeadline=99", 600001, DD_DEFAULT_QUERY_DEADLINE_MS},
      {"SnmpQueryDeadline=600000", 0, 600000},
      {"SnmpQueryDeadline=1e3", 0, DD_DEFAULT_QUERY_DEADLINE_MS},
      {"SnmpQueryDeadline=99999999999", 0, DD_DEFAULT_QUERY_DEADLINE_MS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Standin_SetAdministrator(TRUE);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, DD_SETTINGS_KEY);
    if (c.machine) {
      HKEY hKey = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, DD_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                nullptr),
                ERROR_SUCCESS);
      RegSetValueExW(hKey, u"SnmpQueryDeadline", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&c.machine),
                     sizeof(DWORD));
      RegCloseKey(hKey);
    }
    Standin_SetAdministrator(FALSE);
    const std::u16string path = WriteFile(std::string("[DeviceQuery]\n") + c.file + "\n");
    Dd_ReadSettingsFrom(path.c_str());
    EXPECT_EQ(Dd_GetQueryDeadlineMs(), c.expected);
  }
}

// The shipped file is installed beside the library for its owner only.
TEST_F(DdSettingsTest, ShippedFileIsOwnerOnly) {
  const auto perms = std::filesystem::status(TestBinDir() + "/TAVLIN_D.INI").permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  Dd_ReadSettingsFrom(TestWinPath(TestBinDir() + "/TAVLIN_D.INI").c_str());
  EXPECT_STREQ(Dd_GetSnmpCommunity(), "tarnek");
  EXPECT_EQ(Dd_GetAgentPort(), 161);
}

// The Media Type Setting dialog's columns and templates by the model's media
// dialog type and features: tray, size, orientation and type always; weight
// only for type 1; colour and hole for types 1 and 2; each only with its
// feature. Types other than 1 to 3 open nothing.
TEST_F(DdModuleTest, MediaTypeColumnsByTypeAndFeatures) {
  struct Case {
    const char *name;
    const char *features;
    int nType;
    bool weight, color, hole;  // the library's column rules
    std::vector<int> columns;  // the dialog's columns for the model's own variant
    int nTemplate;
  } cases[] = {
      {"type 1, all on", "Dlg_MediaType = TYPE1\n  MediaWeight = Enable\n  MediaColor = Enable\n  MediaPrePunched = Enable",
       1, true, true, true, {0, 1, 2, 3, 4, 5, 6}, 155},
      {"type 1, weight off", "Dlg_MediaType = TYPE1\n  MediaWeight = Disable\n  MediaColor = Enable\n  MediaPrePunched = Disable",
       1, false, true, false, {0, 1, 2, 3, 5}, 155},
      {"type 2 with colour and pre-punched", "Dlg_MediaType = TYPE2\n  MediaWeight = Enable\n  MediaColor = Enable\n  MediaPrePunched = Enable",
       2, false, true, true, {0, 1, 2, 3, 5, 6}, 165},
      {"type 3", "Dlg_MediaType = TYPE3\n  MediaWeight = Enable\n  MediaColor = Enable\n  MediaPrePunched = Enable",
       3, false, false, false, {0, 1, 2, 3}, 166},
      {"type 4", "Dlg_MediaType = TYPE4\n  MediaWeight = Enable\n  MediaColor = Enable\n  MediaPrePunched = Enable",
       4, true, true, true, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = HomeDir() + "/media.xdt";
    ASSERT_TRUE(WriteXdtFixture(path, std::string("section FeatureSetting table\n  ") + c.features + "\nend\n"));
    XdtFile *pFile = OpenXdtFile(path);
    DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
    Xdt_Close(pFile);
    ASSERT_NE(pModel, nullptr);
    ASSERT_EQ(pModel->Dlg_MediaType, c.nType);
    g_DdModule.pModel = pModel;
    EXPECT_EQ(Dd_IsMediaWeightColumnAvailable(), c.weight);
    EXPECT_EQ(Dd_IsMediaColorColumnAvailable(), c.color);
    EXPECT_EQ(Dd_IsMediaHoleColumnAvailable(), c.hole);
    std::vector<int> columns;
    for (int i = 0; i < 7; ++i)
      if (c.nTemplate && Dd_MediaTypeHasColumn(c.nType, i)) columns.push_back(i);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(Dd_MediaTypeTemplate(c.nType), c.nTemplate);
    g_DdModule.pModel = nullptr;
    Dev_FreeDeviceModel(pModel);
  }
  // Without a model no optional column exists.
  EXPECT_FALSE(Dd_IsMediaWeightColumnAvailable() || Dd_IsMediaColorColumnAvailable() || Dd_IsMediaHoleColumnAvailable());
}

// The Configure page's hook acts only on the exact command of button 1847 of
// a page holding a context, and never takes the message from the page; the
// dispatcher runs it for template 156.
TEST_F(DdModuleTest, ConfigurePageHookLeavesTheMessageToThePage) {
  EXPECT_EQ(g_DdDialogProcs[DD_DIALOG_CONFIGURE], &Dd_ConfigurePageHook);
  BOOL bHandled = 7;
  // No page context (and no model): nothing opens, the flag stays.
  EXPECT_EQ(DDProc_DlgProc(156, nullptr, WM_COMMAND, 1847, 0, &bHandled), 0);
  EXPECT_EQ(bHandled, 7);
  EXPECT_EQ(DDProc_DlgProc(156, nullptr, WM_COMMAND, MAKEWPARAM(1847, 1), 0, &bHandled), 0);
  EXPECT_EQ(bHandled, 7);
}

}  // namespace
