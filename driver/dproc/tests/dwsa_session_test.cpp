// The device web-service sessions against the TAVLIN_O double (copied into
// the test's folder, which this library's module handle then names), the
// conversion of the middle server's values and the stored credentials.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/strings.h>
#include <standin/ui_script.h>
#include <win/windows.h>

#include "auth/credential_store.h"
#include "auth/dwsa_session.h"
#include "crypt_text.h"
#include "ui_fixture.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

class DwsaSessionTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ASSERT_TRUE(Crypt_SetKeyFile(WinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    hDouble_ = LoadLibraryCopy(DoublePath("TAVLIN_O.DLL"), dir_ + "/TAVLIN_O.DLL");
    ASSERT_NE(hDouble_, nullptr);
    saved_ = g_UiModule.hModule;
    g_UiModule.hModule = hDouble_;  // the library's own folder holds TAVLIN_O
    oem_ = std::make_unique<OEMDEV>();
    memset(oem_.get(), 0, sizeof(OEMDEV));
    oem_->nServerSetting = 1;
  }
  void TearDown() override {
    g_UiModule.hModule = saved_;
    memset(&g_DwsaFunctions, 0, sizeof g_DwsaFunctions);
    if (hDouble_) FreeLibrary(hDouble_);
    Crypt_SetKeyFile(nullptr);
    Crypt_ResetEncryptionSettings();
    UiModuleTest::TearDown();
  }

  void Fixture(const std::string &text) { std::ofstream(dir_ + "/TAVLIN_O.FIXTURE") << text; }

  // The double's calls since the last look, one a line.
  std::vector<std::string> Calls() {
    auto pfnLog = reinterpret_cast<const char *(*)()>(GetProcAddress(hDouble_, "TavlinODouble_Log"));
    auto pfnClear = reinterpret_cast<void (*)()>(GetProcAddress(hDouble_, "TavlinODouble_ClearLog"));
    std::vector<std::string> lines;
    if (!pfnLog || !pfnClear) {
      ADD_FAILURE() << "the double keeps no log";
      return lines;
    }
    std::istringstream in(pfnLog());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    pfnClear();
    return lines;
  }
  static std::string Joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += l + "\n";
    return s;
  }

  // An enciphered password as the authentication dialogs keep it.
  int16_t Encipher(BYTE *pField, size_t cbField, const char *pszPlain) {
    memset(pField, 0, cbField);
    memcpy(pField, pszPlain, strlen(pszPlain));
    return int16_t(Crypt_EncryptText(hPrinter_, pField, int(cbField)));
  }
  // A recorded user (type 1) with a password and a department.
  void SetUser(const char16_t *pszName, const char *pszPassword, const char *pszDepartment = "",
               const char *pszDepartmentPassword = "") {
    oem_->nRecipientUserType = 1;
    std::u16string name(pszName);
    memset(reinterpret_cast<BYTE *>(oem_.get()) + offsetof(OEMDEV, szRecipientUserName), 0, 162);
    memcpy(reinterpret_cast<BYTE *>(oem_.get()) + offsetof(OEMDEV, szRecipientUserName), name.data(),
           name.size() * 2);
    oem_->nRecipientPasswordLen = *pszPassword ? Encipher(oem_->byRecipientPassword, 81, pszPassword) : 0;
    snprintf(oem_->szDepartmentName, sizeof oem_->szDepartmentName, "%s", pszDepartment);
    oem_->nDepartmentPasswordLen =
        *pszDepartmentPassword ? Encipher(oem_->byDepartmentPassword, 73, pszDepartmentPassword) : 0;
  }

  std::string dir_;
  HMODULE hDouble_ = nullptr, saved_ = nullptr;
  std::unique_ptr<OEMDEV> oem_;
};

// ---- the library -------------------------------------------------------------------------

TEST_F(DwsaSessionTest, TheLibraryIsBoundWithAllItsNamesOrNotAtAll) {
  HMODULE hLibrary = Dwsa_LoadLibrary();
  ASSERT_NE(hLibrary, nullptr);
  EXPECT_NE(g_DwsaFunctions.pfnLogout, nullptr);
  EXPECT_NE(g_DwsaFunctions.pfnGetMiddleServerSetting, nullptr);
  Dwsa_UnloadLibrary(hLibrary);
  EXPECT_EQ(g_DwsaFunctions.pfnConfigurationCheck, nullptr);

  // A library lacking DWSALogout: nothing bound, the library freed again.
  const std::string partial = HomeDir() + "/partial";
  std::filesystem::create_directories(partial);
  std::filesystem::copy_file(DoublePath("tavlin_o_partial/TAVLIN_O.DLL"), partial + "/TAVLIN_O.DLL");
  std::filesystem::copy_file(DoublePath("TAVLIN_O.DLL"), partial + "/OWNER.DLL");
  HMODULE hOwner = LoadLibraryW(WinPath(partial + "/OWNER.DLL").c_str());
  ASSERT_NE(hOwner, nullptr);
  g_UiModule.hModule = hOwner;
  EXPECT_EQ(Dwsa_LoadLibrary(), nullptr);
  const void *const *pSlots = reinterpret_cast<const void *const *>(&g_DwsaFunctions);
  for (int i = 0; i < DWSA_FUNCTION_COUNT; ++i) EXPECT_EQ(pSlots[i], nullptr) << kDwsaFunctionNames[i];
  EXPECT_EQ(GetModuleHandleW(WinPath(partial + "/TAVLIN_O.DLL").c_str()), nullptr);
  EXPECT_EQ(DWSA_StartupAndGetAuth(hPrinter_, "10.0.0.7"), nullptr);
  g_UiModule.hModule = hDouble_;
  FreeLibrary(hOwner);

  // Without TAVLIN_O beside the library every start gives null.
  g_UiModule.hModule = nullptr;
  EXPECT_EQ(DWSA_StartupAndGetAuth(hPrinter_, "10.0.0.7"), nullptr);
  EXPECT_EQ(DWSA_Hidden_StartupAndConnect(hPrinter_, oem_.get(), "10.0.0.7", 0), nullptr);
}

// ---- the start -----------------------------------------------------------------------------

TEST_F(DwsaSessionTest, StartReadsTheCapabilityOrGivesNull) {
  struct Case {
    const char *what, *fixture;
    bool session;
    std::vector<std::string> calls;
  } cases[] = {
      {"a device that authenticates itself",
       "auth = Device\naccount_track = OnWithUserAuthentication\nserver = 1 Main\nserver = 2 Backup\n", true,
       {"DWSAConfigurationCheck 10.0.0.7 31.09", "DWSAAccessInit 10.0.0.7 258 3", "DWSAGetAuthCapability",
        "DWSAAccessEnd"}},
      {"refused configuration", "refused = 1\n", false, {"DWSAConfigurationCheck 10.0.0.7 31.09"}},
      {"failed configuration check", "configuration = 4\n", false, {"DWSAConfigurationCheck 10.0.0.7 31.09"}},
      {"no access", "access = no\n", false,
       {"DWSAConfigurationCheck 10.0.0.7 31.09", "DWSAAccessInit 10.0.0.7 258 3"}},
      {"no capability", "capability = 4\n", false,
       {"DWSAConfigurationCheck 10.0.0.7 31.09", "DWSAAccessInit 10.0.0.7 258 3", "DWSAGetAuthCapability",
        "DWSAAccessEnd"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture(c.fixture);
    DwsaSession *pSession = DWSA_StartupAndGetAuth(hPrinter_, "10.0.0.7");
    EXPECT_EQ(pSession != nullptr, c.session);
    if (pSession) {
      EXPECT_EQ(DWSA_GetAuthType(pSession), DWSA_AUTH_DEVICE);
      EXPECT_EQ(Dwsa_GetAccountTrackType(pSession), DWSA_TRACK_WITH_USER_AUTHENTICATION);
      int16_t nServers = 0;
      memcpy(&nServers, pSession->abCapability + DWSA_CAP_SERVER_COUNT, 2);
      EXPECT_EQ(nServers, 2);
      EXPECT_EQ(pSession->nLastResult, 0);
      EXPECT_STREQ(pSession->pszErrorText, "");
      EXPECT_EQ(DWSA_StartupAndGetAuth(hPrinter_, "10.0.0.7"), nullptr) << "one session at a time";
      DWSA_Cleanup(pSession);
    }
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(g_DwsaFunctions.pfnLogin, nullptr) << "the table is cleared with the session";
  }
}

TEST_F(DwsaSessionTest, TypeTextsAreComparedWhole) {
  struct Case {
    const char *auth, *track;
    int16_t nAuth;
    int nTrack;
  } cases[] = {{"None", "None", 1, 1},       {"Server", "AccountPassword", 2, 2},
               {"MiddleServer", "Password", 4, 3}, {"none", "Passwords", 0, 0},
               {"Devic", "", 0, 0},          {"Device2", "OnWithUserAuthentication", 0, 4}};
  for (const Case &c : cases) {
    Fixture(std::string("auth = ") + c.auth + "\naccount_track = " + c.track + "\n");
    DwsaSession *pSession = DWSA_StartupAndGetAuth(hPrinter_, "h");
    ASSERT_NE(pSession, nullptr);
    EXPECT_EQ(DWSA_GetAuthType(pSession), c.nAuth) << c.auth;
    EXPECT_EQ(Dwsa_GetAccountTrackType(pSession), c.nTrack) << c.track;
    DWSA_Cleanup(pSession);
  }
  EXPECT_EQ(DWSA_GetAuthType(nullptr), 0);
}

// ---- logins --------------------------------------------------------------------------------

// One table against the recording double: which logins each connect sends,
// and what comes back.
TEST_F(DwsaSessionTest, ConnectsLogInAsTheDeviceAllows) {
  LoadMessageTables();
  struct Case {
    const char *what, *fixture;
    const char *password;  // the stored password of the recorded user alice
    bool hidden, middle;
    bool session, loggedIn;
    int result;
    const char *error;
    std::vector<std::string> logins;
  } cases[] = {
      {"public login accepted: the user's name and password stay home", "auth = Device\n", "wonderland", false, false,
       true, true, 0, "",
       {"DWSALogin kind=2 user= password= department=Sales department_password=dp server=1"}},
      {"public login without a request", "auth = Device\npublic_login = 1\n", "wonderland", false, false, true, true,
       0, "", {"DWSALogin public"}},
      {"public login refused, the user accepted",
       "auth = Device\npublic = 4 AuthAccessDenied\nuser = alice wonderland\n", "wonderland", false, false, true,
       true, 0, "",
       {"DWSALogin kind=2 user= password= department=Sales department_password=dp server=1",
        "DWSALogin kind=0 user=alice password=wonderland department=Sales department_password=dp server=1"}},
      {"wrong password: message 441 and no session",
       "auth = Device\npublic = 4 AuthAccessDenied\nuser = alice wonderland\n", "rabbit", false, false, false, false,
       4, "",
       {"DWSALogin kind=2 user= password= department=Sales department_password=dp server=1",
        "DWSALogin kind=0 user=alice password=rabbit department=Sales department_password=dp server=1"}},
      {"middle server: no public try, the values instead of the request",
       "auth = MiddleServer\npublic = 4 AuthAccessDenied\n", "wonderland", false, true, true, true, 0, "",
       {"DWSALogin middle=Screen list=List count=0"}},
      {"hidden, device authentication: the user's own type",
       "auth = Device\nuser = alice wonderland\n", "wonderland", true, false, true, true, 0, "",
       {"DWSALogin kind=0 user=alice password=wonderland department=Sales department_password=dp server=1"}},
      {"hidden, refused: the session tells", "auth = Server\nuser = alice wonderland\n", "rabbit", true, false, true,
       false, 4, "AuthIllegalPassword",
       {"DWSALogin kind=0 user=alice password=rabbit department=Sales department_password=dp server=1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture(c.fixture);
    SetUser(u"alice", c.password, "Sales", "dp");
    memcpy(oem_->MiddleServer.byHead + MS_VALUES_NAME, "Screen", 7);
    memcpy(oem_->MiddleServer.szInterimScreenId, "List", 5);
    const int nBoxes = Standin_UiMessageBoxCount();
    if (!c.hidden && !c.session) Standin_UiAnswerMessageBox(nullptr, nullptr, IDOK, nullptr, nullptr);
    DwsaSession *pSession = c.hidden ? DWSA_Hidden_StartupAndConnect(hPrinter_, oem_.get(), "h", c.middle)
                                     : DWSA_StartupAndConnect(nullptr, hPrinter_, oem_.get(), "h", c.middle);
    ASSERT_EQ(pSession != nullptr, c.session);
    if (pSession) {
      EXPECT_EQ(pSession->bLoggedIn, c.loggedIn ? 1 : 0);
      EXPECT_EQ(pSession->nLastResult, c.result);
      EXPECT_STREQ(pSession->pszErrorText, c.error);
      DWSA_Cleanup(pSession);
    }
    std::vector<std::string> logins;
    bool bLoggedOut = false;
    for (const std::string &line : Calls()) {
      if (line.rfind("DWSALogin", 0) == 0) logins.push_back(line);
      if (line == "DWSALogout") bLoggedOut = true;
    }
    EXPECT_EQ(logins, c.logins);
    EXPECT_EQ(bLoggedOut, c.loggedIn);
    // A failed visible login shows message 441 under the caption of the messages.
    const int nShown = Standin_UiMessageBoxCount() - nBoxes;
    EXPECT_EQ(nShown, !c.hidden && !c.session ? 1 : 0);
    if (nShown == 1) {
      UI_MESSAGEBOX_RECORD box = {};
      ASSERT_TRUE(Standin_UiGetMessageBox(Standin_UiMessageBoxCount() - 1, &box));
      EXPECT_EQ(std::u16string(box.caption), u"Authentication");
      EXPECT_EQ(std::u16string(box.text).rfind(u"The printer refused the login.", 0), 0u);
      EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    }
  }
}

// ---- the middle server's cache --------------------------------------------------------------

TEST_F(DwsaSessionTest, TheCacheFollowsTheDevicesStamp) {
  const char *kMiddle =
      "auth = MiddleServer\nmiddle_server = Screen List\ncontrol = 1 code Project code\n";
  auto start = [&](const std::string &fixture) {
    Fixture(fixture);
    DwsaSession *pSession = DWSA_StartupAndGetAuth(hPrinter_, "h");
    EXPECT_NE(pSession, nullptr);
    DWSA_Cleanup(pSession);
    std::vector<std::string> fetches;
    for (const std::string &line : Calls())
      if (line.rfind("DWSAGetMiddleServerSetting", 0) == 0) fetches.push_back(line);
    return fetches;
  };
  auto cached = [&]() {
    int32_t nStamp = -1;
    return Auth_LoadControlInfo(hPrinter_, &nStamp, nullptr) ? nStamp : -1;
  };

  // The shipped model has no middle-server authentication: no cache is read,
  // written or deleted.
  ASSERT_EQ(g_pDeviceModel->InterimAuthenticSetting, 0);
  ASSERT_EQ(Auth_SaveControlInfo(hPrinter_, 3, std::make_unique<MiddleServerSetting>().get()), ERROR_SUCCESS);
  EXPECT_TRUE(start(std::string(kMiddle) + "stamp = 5\n").empty());
  EXPECT_EQ(cached(), 3);
  EXPECT_TRUE(start("auth = Device\n").empty());
  EXPECT_EQ(cached(), 3);

  g_pDeviceModel->InterimAuthenticSetting = 1;
  struct Case {
    const char *what;
    std::string fixture;
    std::vector<std::string> fetches;
    int32_t nCached;  // -1: none
  } cases[] = {
      {"a new stamp fetches and stores", std::string(kMiddle) + "stamp = 5\n",
       {"DWSAGetMiddleServerSetting EN-US"}, 5},
      {"the same stamp fetches nothing", std::string(kMiddle) + "stamp = 5\n", {}, 5},
      {"a failed fetch deletes the cache", std::string(kMiddle) + "stamp = 6\nresult = DWSAGetMiddleServerSetting 1\n",
       {"DWSAGetMiddleServerSetting EN-US"}, -1},
      {"fetched again", std::string(kMiddle) + "stamp = 6\n", {"DWSAGetMiddleServerSetting EN-US"}, 6},
      {"another kind of authentication deletes it", "auth = Server\nstamp = 6\n", {}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(start(c.fixture), c.fetches);
    EXPECT_EQ(cached(), c.nCached);
  }
  auto setting = std::make_unique<MiddleServerSetting>();
  start(std::string(kMiddle) + "stamp = 7\n");
  ASSERT_TRUE(Auth_LoadControlInfo(hPrinter_, nullptr, setting.get()));
  EXPECT_STREQ(setting->szName, "Screen");
  EXPECT_STREQ(setting->szTrailing, "List");
  EXPECT_EQ(int(setting->nCount), 1);
  EXPECT_STREQ(setting->Controls[0].szKey, "code");
  EXPECT_STREQ(setting->Controls[0].szLabel, "Project code");
  EXPECT_EQ(setting->Controls[0].byKind, MS_KIND_TEXT);
}

TEST(DwsaLanguage, TagsBecomeTheMiddleServersNames) {
  struct Case {
    const char *tag, *name;
  } cases[] = {{"ZH-TW", "Zh_Tw"}, {"ZH-CN", "Zh_Cn"}, {"zh-tw", "Zh_Tw"}, {"fr", "Fr"},   {"JA", "Ja"},
               {"SK", "sk"},       {"other", "Other"}, {"EN-US", "EN-US"}, {"0c1a", "0c1a"}, {"", ""},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"}};
  for (const Case &c : cases) {
    char name[DWSA_LANGUAGE_NAME_CCH];
    memset(name, 'x', sizeof name);
    Dwsa_MapLanguageName(c.tag, name);
    EXPECT_STREQ(name, c.name) << c.tag;
  }
}

// ---- the middle server's values ---------------------------------------------------------------

TEST_F(DwsaSessionTest, ValuesAreWrittenAsTheMiddleServerReadsThem) {
  auto values = std::make_unique<MiddleServerValues>();
  memset(values.get(), 0, sizeof(MiddleServerValues));
  memcpy(values->szInterimScreenId, "ListName", 9);
  auto put = [&](int i, const char *key, uint8_t kind) {
    BYTE *v = values->byInterimControl[i];
    memcpy(v, key, strlen(key));
    v[32] = kind;
    return v;
  };
  auto text = [&](BYTE *v, const MsValueField &f, const char *plain) {
    memcpy(v + f.wText, plain, strlen(plain));
    const int16_t cb = int16_t(Crypt_EncryptTextAes(hPrinter_, v + f.wText, f.cbText));
    ASSERT_GT(cb, 0);
    memcpy(v + f.wLength, &cb, 2);
  };
  auto date = [&](BYTE *v, uint8_t subKind, std::vector<const char *> fields) {
    v[kMsValueSubKind] = subKind;
    for (size_t i = 0; i < fields.size(); ++i) text(v, kMsValueDate[i], fields[i]);
  };
  text(put(0, "name", MS_KIND_TEXT), kMsValueText, "Ada");
  text(put(1, "count", MS_KIND_NUMBER), kMsValueNumber, "-0042");
  text(put(2, "agree", MS_KIND_YES_NO), kMsValueNumber, "1");
  text(put(3, "refuse", MS_KIND_YES_NO), kMsValueNumber, "0");
  date(put(4, "tokyo", MS_KIND_DATE), 4, {"2026", "3", "4", "5", "6", "-9", "30"});
  date(put(5, "island", MS_KIND_DATE), 4, {"2026", "3", "4", "5", "6", "-0", "30"});
  date(put(6, "east", MS_KIND_DATE), 4, {"2026", "12", "31", "23", "59", "5", "45"});
  date(put(7, "day", MS_KIND_DATE), 2, {"2026", "3", "4"});
  text(put(8, "choice", MS_KIND_LIST), kMsValueListKey, "item7");
  put(9, "multi", MS_KIND_MULTI_LIST);
  values->nInterimCount = 12;  // more than the ten entries the record holds

  DwsaMiddleServerValues *pList = Dwsa_ConvertMiddleServerValues(hPrinter_, values.get());
  ASSERT_NE(pList, nullptr);
  EXPECT_STREQ(pList->pszListName, "ListName");
  ASSERT_EQ(pList->nCount, 10) << "12 stored values go out as 10";
  const char *expected[10][2] = {{"name", "Ada"},
                                 {"count", "-42"},
                                 {"agree", "true"},
                                 {"refuse", "false"},
                                 {"tokyo", "2026,03,04,05,06,-09,-30"},
                                 {"island", "2026,03,04,05,06,00,-30"},
                                 {"east", "2026,12,31,23,59,05,45"},
                                 {"day", "2026,03,04"},
                                 {"choice", "item7"},
                                 {"multi", nullptr}};
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(pList->Entries[i].pszName, expected[i][0]);
    if (expected[i][1]) {
      EXPECT_EQ(pList->Entries[i].nValueCount, 1) << expected[i][0];
      EXPECT_STREQ(pList->Entries[i].apszValues[0], expected[i][1]);
    } else {
      EXPECT_EQ(pList->Entries[i].nValueCount, 0) << expected[i][0];
      EXPECT_EQ(pList->Entries[i].apszValues[0], nullptr);
    }
  }
  Dwsa_FreeMiddleServerValues(pList);

  // A length beyond its field and an unterminated key stay within their
  // fields; without memory there is no list.
  BYTE *v = values->byInterimControl[0];
  memset(v, 'k', 32);
  const int16_t cbTooLong = 500;
  memcpy(v + kMsValueText.wLength, &cbTooLong, 2);
  memset(values->szInterimScreenId, 'L', sizeof values->szInterimScreenId);
  pList = Dwsa_ConvertMiddleServerValues(hPrinter_, values.get());
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(std::string(pList->Entries[0].pszName), std::string(32, 'k'));
  EXPECT_STREQ(pList->Entries[0].apszValues[0], "");
  EXPECT_EQ(std::string(pList->pszListName), std::string(34, 'L'));
  Dwsa_FreeMiddleServerValues(pList);
  Standin_FailAllocations(1);
  EXPECT_EQ(Dwsa_ConvertMiddleServerValues(hPrinter_, values.get()), nullptr);
  Standin_FailAllocations(0);
}

// ---- stored credentials ---------------------------------------------------------------------

TEST_F(DwsaSessionTest, CredentialsAreStoredAsTheyAreEnciphered) {
  SetUser(u"Åsa Berg", "wonderland", "ABCDEFGH", "dp");
  ASSERT_EQ(g_CryptSettings.EncryptionMode, CRYPT_MODE_AES) << "the shipped description";
  ASSERT_EQ(int(oem_->nRecipientPasswordLen), 16);
  oem_->nServerSetting = 3;
  oem_->nSecPasswordLen = Encipher(oem_->bySecPassword, 73, "1234");
  ASSERT_TRUE(Auth_SaveUserCredentials(hPrinter_, nullptr, oem_.get()));

  auto value = [&](BOOL (*open)(HANDLE, LPCWSTR, HKEY *), LPCWSTR name, DWORD *pType) {
    HKEY hKey = nullptr;
    EXPECT_TRUE(open(hPrinter_, nullptr, &hKey));
    BYTE data[400] = {};
    DWORD cb = sizeof data;
    EXPECT_EQ(RegQueryValueExW(hKey, name, nullptr, pType, data, &cb), ERROR_SUCCESS) << U8(name);
    RegCloseKey(hKey);
    return std::vector<BYTE>(data, data + cb);
  };
  DWORD type = 0;
  std::vector<BYTE> pass = value(Auth_OpenAuthenticationKey, u"UserPass", &type);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(pass, std::vector<BYTE>(oem_->byRecipientPassword, oem_->byRecipientPassword + oem_->nRecipientPasswordLen));
  EXPECT_EQ(std::string(pass.begin(), pass.end()).find("wonderland"), std::string::npos)
      << "no stored password equals its plain text";
  std::vector<BYTE> name = value(Auth_OpenAuthenticationKey, u"UserName", &type);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(name.data())), u"Åsa Berg");
  // The department as ANSI text, all eight characters.
  HKEY hTrack = nullptr;
  ASSERT_TRUE(Auth_OpenAccountTrackKey(hPrinter_, nullptr, &hTrack));
  char department[16] = {};
  DWORD cbDepartment = sizeof department;
  EXPECT_EQ(RegQueryValueExA(hTrack, "DepartmentName", nullptr, &type, reinterpret_cast<BYTE *>(department),
                             &cbDepartment),
            ERROR_SUCCESS);
  RegCloseKey(hTrack);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::string(department, cbDepartment), std::string("ABCDEFGH", 9));
  EXPECT_EQ(value(Auth_OpenAuthenticationKey, u"UserServerSetting", &type), std::vector<BYTE>({3, 0, 0, 0}));
  EXPECT_EQ(value(Auth_OpenAuthenticationKey, u"UserType", &type), std::vector<BYTE>({1, 0, 0, 0}));
  EXPECT_EQ(value(Auth_OpenSecurePrintKey, u"Pass", &type).size(), size_t(oem_->nSecPasswordLen));

  // An empty password replaces the older one with an empty value.
  oem_->nRecipientPasswordLen = 0;
  oem_->nDepartmentPasswordLen = 0;
  ASSERT_TRUE(Auth_SaveUserCredentials(hPrinter_, nullptr, oem_.get()));
  EXPECT_TRUE(value(Auth_OpenAuthenticationKey, u"UserPass", &type).empty());
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_TRUE(value(Auth_OpenAccountTrackKey, u"DepartmentPass", &type).empty());

  // A length beyond its field stores the field, no more.
  oem_->nRecipientPasswordLen = 200;
  ASSERT_TRUE(Auth_SaveUserCredentials(hPrinter_, nullptr, oem_.get()));
  EXPECT_EQ(value(Auth_OpenAuthenticationKey, u"UserPass", &type).size(), 81u);

  // No printer key: nothing written, the result says so.
  EXPECT_FALSE(Auth_SaveUserCredentials(nullptr, nullptr, oem_.get()));
  EXPECT_FALSE(Auth_SaveUserCredentials(hPrinter_, nullptr, nullptr));
  Standin_FailAllocations(1);
  EXPECT_FALSE(Auth_SaveUserCredentials(hPrinter_, nullptr, oem_.get()));
  Standin_FailAllocations(0);
}

}  // namespace
