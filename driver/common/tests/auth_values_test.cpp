// The authentication message table, the login helpers and the stored
// credential values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "auth_values.h"
#include "device_options.h"
#include "printer_machine.h"
#include "testing/driver_fixture.h"
#include "testing/xdt_fixture.h"
#include "user_key.h"

namespace {

// A null text becomes "(null)", so a missing message can be compared like any other text.
std::u16string Text(LPCWSTR p) { return p ? std::u16string(p) : u"(null)"; }

// ===========================================================================
// Message table
// ===========================================================================

class AuthMessagesTest : public StandinTest {
 protected:
  // Freeing the messages after each test means every test starts with an empty message table.
  void TearDown() override {
    Auth_FreeMessages();
    StandinTest::TearDown();
  }
  // Loads a MessageStr section of these items.
  BOOL Load(const std::string &items) {
    // Writes a one-section fixture into the test's home directory and loads it. The result is the
    // loader's own answer.
    std::string path = HomeDir() + "/messages.xdt";
    if (!WriteXdtFixture(path, "section MessageStr items\n" + items + "end\n")) return FALSE;
    XdtFile *pFile = OpenXdtFile(path);
    BOOL bLoaded = Auth_LoadMessages(pFile);
    // The file is closed right after loading, and the lookups that follow still find texts, so
    // loaded texts do not depend on the open file.
    Xdt_Close(pFile);
    return bLoaded;
  }
};

TEST_F(AuthMessagesTest, ResultsFindTheirMessages) {
  ASSERT_TRUE(Load("  Msg008 = \"Caption\"\n  Msg420 = \"E420\"\n  Msg422 = \"E422\"\n  Msg424 = \"E424\"\n"
                   "  Msg426 = \"E426\"\n  Msg431 = \"E431\"\n  Msg433 = \"Busy.\\\\nLater.\"\n"
                   "  Other = \"no number\"\n"));
  // Each case pairs a result code and an optional name with the text expected back. Together the
  // cases pin down the lookup order and the case-insensitive name match.
  struct Case {
    int code;
    const char *name;
    std::u16string expected;
  } cases[] = {
      {0, nullptr, u"E420"},
      {6, nullptr, u"E424"},
      {3, "AuthServerBusy", u"Busy. \nLater."},  // the two characters \n are a line break
      {3, nullptr, u"E422"},
      {3, "authaccessdenied", u"E426"},          // names ignore case
      {0, "AuthServerBusy", u"E420"},            // the code rows come first
      {3, "AuthServerAuthFailure", u"E431"},     // one item fills both rows of entry 431
      {3, "AuthServerError", u"E431"},
      {3, "AuthUnknownError", u"E422"},
      {3, "AuthNotFoundTrack", u"(null)"},       // entry 435 has no item
  };
  for (const Case &c : cases)
    EXPECT_EQ(Text(Auth_FindMessage(c.code, c.name)), c.expected) << c.code << " " << (c.name ? c.name : "-");
  // Default message 0 comes from the Msg008 item.
  EXPECT_EQ(Text(Auth_GetDefaultMessage(0)), u"Caption");
}

TEST_F(AuthMessagesTest, FailedLoadsLeaveNoTexts) {
  ASSERT_TRUE(Load("  Msg420 = \"E420\"\n"));
  // A successful load is the baseline: the next failed load must also clear the text that was
  // found here.
  ASSERT_NE(Auth_FindMessage(0, nullptr), nullptr);
  EXPECT_FALSE(Auth_LoadMessages(nullptr));
  EXPECT_EQ(Auth_FindMessage(0, nullptr), nullptr);

  ASSERT_TRUE(Load("  Msg420 = \"E420\"\n"));
  std::string path = HomeDir() + "/other.xdt";
  ASSERT_TRUE(WriteXdtFixture(path, "section Other items\n  Msg420 = \"x\"\nend\n"));
  XdtFile *pFile = OpenXdtFile(path);
  EXPECT_FALSE(Auth_LoadMessages(pFile));
  Xdt_Close(pFile);
  // Loading a file that lacks the MessageStr section must leave every row of the table without a
  // text.
  for (const AuthMessageRow &row : AuthMessageTable) EXPECT_EQ(row.pszText, nullptr) << row.nEntry;

  // No memory for a text: the texts loaded so far are gone too.
  ASSERT_TRUE(Load("  Msg420 = \"E420\"\n"));
  // Reopens the file that the Load call just above wrote.
  pFile = OpenXdtFile(HomeDir() + "/messages.xdt");
  ASSERT_NE(pFile, nullptr);
  // Allocations fail during this load and are switched back with 0 before the file is closed, so
  // the closing and the checks after it run normally.
  Standin_FailAllocations(1);
  EXPECT_FALSE(Auth_LoadMessages(pFile));
  Standin_FailAllocations(0);
  Xdt_Close(pFile);
  for (const AuthMessageRow &row : AuthMessageTable) EXPECT_EQ(row.pszText, nullptr) << row.nEntry;
}

// The shipped description must give every table entry a non-empty text, so an entry without an
// item fails here.
TEST_F(AuthMessagesTest, ShippedDescriptionHasEveryMessage) {
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  ASSERT_TRUE(Auth_LoadMessages(pFile));
  Xdt_Close(pFile);
  for (const AuthMessageRow &row : AuthMessageTable) {
    ASSERT_NE(row.pszText, nullptr) << row.nEntry;
    EXPECT_NE(row.pszText[0], 0) << row.nEntry;
  }
}

TEST(AuthKeySource, TextsGiveTheKindOfKey) {
  struct Case {
    const char *text;
    int kind;
  } cases[] = {{"FactoryDefault", 1}, {"userdefined", 2}, {"UNIDENTIFIED", 3},
               {"UserDefined ", 0},   {"", 0},            {nullptr, 0}};
  for (const Case &c : cases) EXPECT_EQ(Auth_KeySourceFromText(c.text), c.kind) << (c.text ? c.text : "null");
}

TEST(AuthMiddleServer, NeedsTheModelFeatureAndTheDeviceOption) {
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
  ASSERT_NE(pModel, nullptr);
  // The flag is set before the option table is loaded, because the table is built from the model.
  pModel->InterimAuthenticSetting = 1;  // the table then offers the relay server
  DeviceOptionRow *pTable = Dev_LoadDeviceOptions(pFile, pModel);
  Xdt_Close(pFile);
  ASSERT_NE(pTable, nullptr);
  // The global points at the table only while the test runs and is cleared before the table is
  // freed.
  g_pDeviceOptionTable = pTable;
  DevOption option = g_DefaultDevOption;
  ASSERT_EQ(Dev_SetDeviceOptionValue(&option, pTable, "DevUserAuthentication", "DevUserAuthentic_InterSV"), 1);
  // Both conditions are tested: the model flag and the InterSV option value. A null option block
  // gives FALSE.
  EXPECT_TRUE(Auth_IsMiddleServerAuth(pModel, &option, nullptr));
  EXPECT_FALSE(Auth_IsMiddleServerAuth(pModel, nullptr, nullptr));
  pModel->InterimAuthenticSetting = 0;
  EXPECT_FALSE(Auth_IsMiddleServerAuth(pModel, &option, nullptr));
  pModel->InterimAuthenticSetting = 1;
  ASSERT_EQ(Dev_SetDeviceOptionValue(&option, pTable, "DevUserAuthentication", "DevUserAuthentic_GeneralSV"), 1);
  EXPECT_FALSE(Auth_IsMiddleServerAuth(pModel, &option, nullptr));
  g_pDeviceOptionTable = nullptr;
  Dev_FreeDeviceOptions(pTable);
  Dev_FreeDeviceModel(pModel);
}

// ===========================================================================
// Login helpers
// ===========================================================================

class AuthLoginTest : public PrinterMachineTest {
 protected:
  // One port answers "IPAddress" through transceive, and a network printer uses it. A second
  // printer prints to LPT1:. Both are opened for the tests below.
  void SetUp() override {
    PrinterMachineTest::SetUp();
    ASSERT_TRUE(Standin_AddPort(u"IP_10.0.0.7", u"Standard TCP/IP Port"));
    ASSERT_TRUE(Standin_SetXcvAnswer(u"IP_10.0.0.7", u"IPAddress", u"10.0.0.7"));
    ASSERT_TRUE(AddPrinter(u"Network Printer", u"IP_10.0.0.7"));
    ASSERT_TRUE(AddPrinter(u"Local Printer", u"LPT1:"));
    hNetwork_ = OpenAll(u"Network Printer");
    hLocal_ = OpenAll(u"Local Printer");
  }
  void TearDown() override {
    if (hNetwork_) ClosePrinter(hNetwork_);
    if (hLocal_) ClosePrinter(hLocal_);
    PrinterMachineTest::TearDown();
  }
  HANDLE hNetwork_ = nullptr, hLocal_ = nullptr;
};

TEST_F(AuthLoginTest, LoginAddressByAddressMode) {
  DevOption option = {};
  const char16_t stored[] = u"printer7.example";
  // The stored name is copied as UTF-16, terminator included.
  memcpy(option.szDestPrinterName, stored, sizeof stored);
  struct Case {
    HANDLE hPrinter;
    int mode;  // -1: no block
    std::string expected;
  } cases[] = {
      {hNetwork_, 0, "10.0.0.7"},      {hLocal_, 0, ""},   {hNetwork_, 2, "printer7.example"},
      {hNetwork_, 1, ""},              {hNetwork_, -1, ""}, {nullptr, 0, ""},
  };
  for (const Case &c : cases) {
    option.byDestCustomize = static_cast<uint8_t>(c.mode);
    char address[AUTH_ADDRESS_SIZE];
    // The buffer is filled with 'x' first, so the checks show that a terminator and a zero last
    // byte really were written.
    memset(address, 'x', sizeof address);
    EXPECT_EQ(Auth_GetLoginAddress(c.hPrinter, c.mode < 0 ? nullptr : &option, address), int(c.expected.size()))
        << c.mode;
    EXPECT_EQ(std::string(address), c.expected) << c.mode;
    EXPECT_EQ(address[AUTH_ADDRESS_SIZE - 1], 0);
  }
  option.byDestCustomize = 2;
  // A null buffer still returns the length, so the call can serve as a size query.
  EXPECT_EQ(Auth_GetLoginAddress(hNetwork_, &option, nullptr), int(strlen("printer7.example")));
}

TEST_F(AuthLoginTest, HiddenConnectWithoutTheExportsSucceedsAsOne) {
  auto oem = std::make_unique<OEMDEV>();
  char error[AUTH_ADDRESS_SIZE];
  // The user-interface library as it stands today has no device web-service exports.
  HMODULE hUi = LoadLibraryW(WinPath(DoublePath("TAVLIN_U.DLL")).c_str());
  ASSERT_NE(hUi, nullptr);
  // This precondition makes sure the test runs the path where the export is missing.
  ASSERT_EQ(GetProcAddress(hUi, "DWSA_Hidden_StartupAndConnect"), nullptr);
  EXPECT_EQ(Auth_HiddenConnect(hUi, hNetwork_, "10.0.0.7", oem.get(), error), 1);
  EXPECT_EQ(error[0], 0);
  FreeLibrary(hUi);
  // A null module takes the same path and also returns 1.
  EXPECT_EQ(Auth_HiddenConnect(nullptr, hNetwork_, "10.0.0.7", oem.get(), error), 1);
}

TEST_F(AuthLoginTest, HiddenConnectGivesTheSessionsResult) {
  HMODULE hDouble = LoadLibraryW(WinPath(DWSA_DOUBLE_PATH).c_str());
  ASSERT_NE(hDouble, nullptr);
  auto pfnSeen = reinterpret_cast<void (*)(int *, int *, HANDLE *, OEMDEV **, int *)>(
      GetProcAddress(hDouble, "DwsaDouble_Seen"));
  ASSERT_NE(pfnSeen, nullptr);
  auto oem = std::make_unique<OEMDEV>();
  struct Case {
    const char *address;
    int result;
    std::string error;
    // The test double is loaded once, so these counts add up across the cases.
    int connects, cleanups;  // calls so far
  } cases[] = {
      {"0", 0, "", 1, 1},
      {"4:AuthIllegalAccount", 4, "AuthIllegalAccount", 2, 2},
      {"none", 1, "", 3, 2},  // no session: nothing to release
      {"", 1, "", 3, 2},      // no address: no call
  };
  for (const Case &c : cases) {
    char error[AUTH_ADDRESS_SIZE];
    memset(error, 'x', sizeof error);
    EXPECT_EQ(Auth_HiddenConnect(hDouble, hNetwork_, c.address, oem.get(), error), c.result) << c.address;
    EXPECT_EQ(std::string(error), c.error) << c.address;
    int connects = 0, cleanups = 0, middle = -1;
    HANDLE hSeen = nullptr;
    OEMDEV *pSeen = nullptr;
    // Besides the counts, the double reports the printer handle and the OEMDEV of its last call,
    // and the middle-server flag, which is expected to be 0 each time.
    pfnSeen(&connects, &cleanups, &hSeen, &pSeen, &middle);
    EXPECT_EQ(connects, c.connects) << c.address;
    EXPECT_EQ(cleanups, c.cleanups) << c.address;
    EXPECT_EQ(hSeen, hNetwork_);
    EXPECT_EQ(pSeen, oem.get());
    EXPECT_EQ(middle, 0);
  }
  FreeLibrary(hDouble);
}

// ===========================================================================
// Stored credentials
// ===========================================================================

TEST_F(AuthLoginTest, CredentialValuesReadOnlyWhatFits) {
  HKEY hKey = nullptr;
  ASSERT_TRUE(Auth_OpenAuthenticationKey(hNetwork_, nullptr, &hKey));
  auto set = [&](LPCWSTR name, DWORD type, std::vector<BYTE> data) {
    ASSERT_EQ(RegSetValueExW(hKey, name, 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
  };
  // Builds the four little-endian bytes of a REG_DWORD.
  auto dword = [](DWORD v) { return std::vector<BYTE>{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; };

  uint8_t type = 0xEE;
  int16_t server = -1;
  EXPECT_FALSE(Reg_ReadUserType(hKey, &type));  // missing
  set(u"UserType", REG_DWORD, dword(0x1234));
  set(u"UserServerSetting", REG_DWORD, dword(0x00050007));
  EXPECT_TRUE(Reg_ReadUserType(hKey, &type));
  // Only the low byte of the DWORD reaches UserType: 0x1234 gives 0x34. UserServerSetting keeps
  // its low 16 bits: 0x00050007 gives 7.
  EXPECT_EQ(type, 0x34);
  EXPECT_TRUE(Reg_ReadUserServerSetting(hKey, &server));
  EXPECT_EQ(server, 7);
  set(u"UserType", REG_BINARY, dword(1));  // another type
  type = 0xEE;
  // A value of the wrong type is refused, and the output keeps its old value.
  EXPECT_FALSE(Reg_ReadUserType(hKey, &type));
  EXPECT_EQ(type, 0xEE);
  EXPECT_FALSE(Reg_ReadUserType(hKey, nullptr));

  struct Case {
    LPCWSTR value;
    BOOL (*read)(HKEY, BYTE *, void *, int16_t *);
    size_t capacity;
  } readers[] = {{u"UserPass", Reg_ReadUserPass, AUTH_USER_PASS_MAX},
                 {u"DepartmentPass", Reg_ReadDepartmentPass, AUTH_DEPARTMENT_PASS_MAX},
                 {u"Pass", Reg_ReadSecurePrintPass, AUTH_SECURE_PASS_MAX}};
  for (const Case &c : readers) {
    // The 100-byte buffer filled with 0xEE is larger than any value written here, so any write
    // past the capacity shows up.
    std::vector<BYTE> buffer(100, 0xEE);
    int16_t length = -1;
    // Exactly the capacity: read with its length.
    set(c.value, REG_BINARY, std::vector<BYTE>(c.capacity, 0x5A));
    EXPECT_TRUE(c.read(hKey, buffer.data(), nullptr, &length));
    EXPECT_EQ(length, int16_t(c.capacity));
    EXPECT_EQ(buffer[c.capacity - 1], 0x5A);
    EXPECT_EQ(buffer[c.capacity], 0xEE);  // nothing beyond the capacity
    // Larger than the capacity (a 90-byte user password): refused, untouched.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    length = -1;
    set(c.value, REG_BINARY, std::vector<BYTE>(90, 0x5A));
    EXPECT_FALSE(c.read(hKey, buffer.data(), nullptr, &length));
    EXPECT_EQ(length, -1);
    // A value that is too large leaves both the buffer and the length untouched.
    EXPECT_EQ(buffer, std::vector<BYTE>(100, 0xEE));
    // Text instead of cipher bytes: refused.
    set(c.value, REG_SZ, {'a', 0, 0, 0});
    EXPECT_FALSE(c.read(hKey, buffer.data(), nullptr, &length));
    // Even a null buffer gives FALSE for a text value.
    EXPECT_FALSE(c.read(hKey, nullptr, nullptr, &length));
  }
  RegCloseKey(hKey);
}

TEST_F(AuthLoginTest, NamesAreWrittenBelowThePrintersUserKey) {
  HKEY hAuth = nullptr, hTrack = nullptr, hSecure = nullptr;
  ASSERT_TRUE(Auth_OpenAuthenticationKey(hNetwork_, nullptr, &hAuth));
  // The second argument replaces the company segment of the key path, as the second case below
  // reads back.
  ASSERT_TRUE(Auth_OpenAccountTrackKey(hNetwork_, u"Other Company", &hTrack));
  ASSERT_TRUE(Auth_OpenSecurePrintKey(hNetwork_, nullptr, &hSecure));
  // A non-ASCII wide name and an ANSI department name are both read back below as UTF-16 REG_SZ
  // text.
  EXPECT_TRUE(Reg_WriteUserName(hAuth, u"Åsa Berg"));
  EXPECT_TRUE(Reg_WriteDepartmentName(hTrack, "Sales"));
  EXPECT_FALSE(Reg_WriteUserName(hAuth, nullptr));
  EXPECT_FALSE(Reg_WriteDepartmentName(hTrack, nullptr));
  RegCloseKey(hAuth);
  RegCloseKey(hTrack);
  RegCloseKey(hSecure);
  // A null printer handle cannot open the key.
  EXPECT_FALSE(Auth_OpenSecurePrintKey(nullptr, nullptr, &hSecure));

  // Read back through the keys the paths name.
  struct Case {
    std::u16string key;
    LPCWSTR value;
    std::u16string text;
  } cases[] = {
      {u"Software\\" + std::u16string(CompanyName) + u"\\ZT7210 PCL XL\\Network Printer\\Authentication", u"UserName",
       u"Åsa Berg"},
      {u"Software\\Other Company\\ZT7210 PCL XL\\Network Printer\\AccountTrack", u"DepartmentName", u"Sales"},
  };
  for (const Case &c : cases) {
    HKEY h = nullptr;
    // Opening the full path directly checks where the names landed, independent of the
    // printer-based openers.
    ASSERT_EQ(Reg_CreateUserKey(nullptr, nullptr, c.key.c_str(), &h), DWORD(ERROR_SUCCESS));
    WCHAR text[64] = {};
    DWORD type = 0, cb = sizeof text;
    ASSERT_EQ(RegQueryValueExW(h, c.value, nullptr, &type, reinterpret_cast<BYTE *>(text), &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::u16string(text), c.text);
    // The stored byte count includes the terminator.
    EXPECT_EQ(cb, DWORD((c.text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(h);
  }
}

}  // namespace
