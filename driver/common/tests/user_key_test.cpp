// The per-user printer key: SID text, the user's hive, printer key names and
// the company name.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "standin/control.h"
#include "standin/strings.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"
#include "user_key.h"

namespace {

constexpr char16_t kProcessSid[] = u"S-1-5-21-1844237615-2914328075-4120197366-1001";
constexpr char16_t kGuestSid[] = u"S-1-5-21-10-20-30-1200";

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

class UserKeyTest : public StandinTest {
 protected:
  // CompanyName is a shared global that PrinterUserKeyPathFromTheSpooler and
  // VendorNameReplacesTheCompanyName overwrite, so TearDown puts the default back; otherwise later
  // tests would build key paths with a changed name.
  void TearDown() override {
    lstrcpynW(CompanyName, REG_DEFAULT_COMPANY_NAME, REG_COMPANY_NAME_CCH);
    StandinTest::TearDown();
  }

  // The SID text of the process token through Reg_GetTokenSidText.
  static std::string ProcessSidText() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "no token";
    WCHAR text[200];
    DWORD cch = 200;
    // Reg_GetTokenSidText returns an error code, zero on success, and takes and gives back the
    // capacity in WCHARs through cch.
    DWORD rc = Reg_GetTokenSidText(token, text, &cch);
    CloseHandle(token);
    // A failure comes back as text, so the caller's string comparison shows the error code.
    return rc ? "error " + std::to_string(rc) : U8(text);
  }

  // Whether a key exists below a predefined key.
  static bool Exists(HKEY root, const std::u16string &path) {
    HKEY k = nullptr;
    LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k);
    if (k) RegCloseKey(k);
    return rc == ERROR_SUCCESS;
  }

  // Opens a subkey with Reg_CreateUserKey, leaves a mark in it and closes it.
  static DWORD CreateMarked(const char16_t *subKey) {
    HKEY k = nullptr;
    // With null first arguments Reg_CreateUserKey takes the user from the calling thread's token,
    // so the mark lands under whichever SID the thread runs as.
    DWORD rc = Reg_CreateUserKey(nullptr, nullptr, subKey, &k);
    if (rc == ERROR_SUCCESS) {
      RegSetValueExW(k, u"Mark", 0, REG_BINARY, reinterpret_cast<const BYTE *>("m"), 1);
      RegCloseKey(k);
    }
    return rc;
  }
};

TEST_F(UserKeyTest, TokenSidTextCapacityProtocol) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // len excludes the terminator, so the cases straddle len and len + 1: for this SID, 46 units
  // fail and 47 succeed.
  const DWORD len = DWORD(std::u16string(kProcessSid).size());
  struct {
    bool buffer;
    DWORD capacity;
    DWORD expected;
  } cases[] = {
      {false, 0, ERROR_INSUFFICIENT_BUFFER},
      {false, 500, ERROR_INSUFFICIENT_BUFFER},  // a null buffer is only a size query
      {true, len, ERROR_INSUFFICIENT_BUFFER},
      {true, len + 1, ERROR_SUCCESS},
      {true, len + 20, ERROR_SUCCESS},
  };
  // Every case gets cch back as len + 1, the capacity needed with the terminator, whether or not
  // text was copied. On failure text[0] keeps its '#', so a too-small or null buffer is never
  // written.
  for (const auto &c : cases) {
    WCHAR text[200];
    text[0] = u'#';
    DWORD cch = c.capacity;
    EXPECT_EQ(Reg_GetTokenSidText(token, c.buffer ? text : nullptr, &cch), c.expected) << c.capacity;
    EXPECT_EQ(cch, len + 1) << c.capacity;
    if (c.expected == ERROR_SUCCESS) {
      EXPECT_EQ(U8(text), U8(kProcessSid));
    } else {
      EXPECT_EQ(text[0], u'#') << "nothing copied";
    }
  }
  // A null capacity pointer is refused before any size is reported.
  EXPECT_EQ(Reg_GetTokenSidText(token, nullptr, nullptr), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(token);
  // With the token closed, even a size query reports ERROR_INVALID_HANDLE rather than
  // ERROR_INSUFFICIENT_BUFFER, so the token is read before the capacity is judged.
  DWORD cch = 10;
  EXPECT_EQ(Reg_GetTokenSidText(token, nullptr, &cch), DWORD(ERROR_INVALID_HANDLE));  // closed
}

TEST_F(UserKeyTest, SidTextWithAndWithoutTheSystemConversion) {
  struct {
    const char16_t *sid;
    const char *expected;
  } cases[] = {
      {u"S-1-5-21-7-8-9-1001", "S-1-5-21-7-8-9-1001"},
      {u"S-1-5-18", "S-1-5-18"},
      {u"S-1-0x0100000000FF-4294967295", "S-1-0x0100000000ff-4294967295"},
      {u"S-1-0x0000FFFFFFFF-1", "S-1-4294967295-1"},
  };
  // Each SID is converted with ADVAPI32.DLL present and again with it marked missing, and both
  // paths must give the same text. An identifier authority above 32 bits prints as 0x and twelve
  // lowercase hex digits, one within 32 bits in decimal: 0x0000FFFFFFFF becomes 4294967295.
  for (bool missing : {false, true}) {
    Standin_SetLibraryMissing(u"ADVAPI32.DLL", missing);
    for (const auto &c : cases) {
      ASSERT_TRUE(Standin_SetCurrentUser(u"someone", nullptr, c.sid));
      EXPECT_EQ(ProcessSidText(), c.expected) << U8(c.sid) << (missing ? " by hand" : "");
    }
  }

  PSID sid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-32-544", &sid));
  LPWSTR text = nullptr;
  // The library is still marked missing from the last loop pass, so Reg_ConvertSidText fails with
  // ERROR_MOD_NOT_FOUND and leaves the out pointer null.
  EXPECT_FALSE(Reg_ConvertSidText(sid, &text, static_cast<LPWSTR>(LocalAlloc(LPTR, 520))));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(text, nullptr);
  Standin_SetLibraryMissing(u"ADVAPI32.DLL", FALSE);
  // Once the library is present, the call succeeds, leaves the last error at zero and returns text
  // that is released with LocalFree; the later call shows the third argument may be null.
  ASSERT_TRUE(Reg_ConvertSidText(sid, &text, static_cast<LPWSTR>(LocalAlloc(LPTR, 520))));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(U8(text), "S-1-5-32-544");
  LocalFree(text);
  ASSERT_TRUE(Reg_ConvertSidText(sid, &text, nullptr));
  LocalFree(text);
  LocalFree(sid);
}

TEST_F(UserKeyTest, UserKeyFollowsTheThreadsToken) {
  const std::u16string processKey = std::u16string(kProcessSid) + u"\\Software\\Test";
  const std::u16string guestKey = std::u16string(kGuestSid) + u"\\Software\\Test";

  // The main thread runs as the process user, so the key appears under kProcessSid. It is deleted
  // so the later check that it is absent proves the guest thread wrote elsewhere.
  ASSERT_EQ(CreateMarked(u"Software\\Test"), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(Exists(HKEY_USERS, processKey));
  RegDeleteTreeW(HKEY_USERS, processKey.c_str());

  // An impersonating thread opens the key of the user it runs for.
  std::thread([&] {
    // The impersonation belongs only to this thread, so its key must appear under the guest's SID.
    ASSERT_TRUE(Standin_ImpersonateUser(u"guest", kGuestSid, FALSE));
    EXPECT_EQ(CreateMarked(u"Software\\Test"), DWORD(ERROR_SUCCESS));
  }).join();
  EXPECT_TRUE(Exists(HKEY_USERS, guestKey));
  EXPECT_FALSE(Exists(HKEY_USERS, processKey));
  RegDeleteTreeW(HKEY_USERS, guestKey.c_str());

  // Without any token the key is the current user's.
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", kGuestSid, FALSE));
  // The main thread now impersonates the guest, but with no token at all Reg_CreateUserKey falls
  // back to HKEY_CURRENT_USER, and nothing appears under the guest's SID.
  Standin_SetNoToken(TRUE);
  ASSERT_EQ(CreateMarked(u"Software\\Test"), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Test"));
  EXPECT_FALSE(Exists(HKEY_USERS, guestKey));
  Standin_SetNoToken(FALSE);

  // An empty or null subkey opens the SID's own key.
  for (const char16_t *sub : {u"", static_cast<const char16_t *>(nullptr)}) {
    // With the token back, the guest impersonation still holds. Both an empty and a null subkey
    // give the SID's own key, checked by reading the value there; it is deleted so the next pass
    // starts clean.
    HKEY k = nullptr;
    ASSERT_EQ(Reg_CreateUserKey(nullptr, nullptr, sub, &k), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(RegSetValueExW(k, u"AtRoot", 0, REG_BINARY, reinterpret_cast<const BYTE *>("r"), 1), ERROR_SUCCESS);
    RegCloseKey(k);
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, kGuestSid, 0, KEY_READ, &root), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(root, u"AtRoot", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegDeleteValueW(root, u"AtRoot");
    RegCloseKey(root);
  }
  // A null result pointer is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(Reg_CreateUserKey(nullptr, nullptr, u"x", nullptr), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(UserKeyTest, PrinterKeyNames) {
  // The client-side-rendering provider's record of one printer.
  const char16_t *kCsrKey =
      u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side Rendering Print "
      u"Provider\\Servers\\srv\\Printers\\";
  // Writing below HKEY_LOCAL_MACHINE needs administrator rights; they are dropped again so the
  // names are read as an ordinary user.
  Standin_SetAdministrator(TRUE);
  // terminated decides whether the terminator is counted in the REG_SZ byte size, so the reader
  // must cope with unterminated data.
  auto setDriver = [&](const char16_t *printer, const std::u16string &value, bool terminated) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kCsrKey) + printer).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             DWORD((value.size() + (terminated ? 1 : 0)) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  };
  setDriver(u"Queue", u"ZT7210 PCL XL", true);
  // 300 units are more than the reader takes, giving ERROR_MORE_DATA below.
  setDriver(u"Long", std::u16string(300, u'd'), true);
  setDriver(u"Exact", std::u16string(256, u'e'), false);  // fills the rest of 260 units without a terminator
  setDriver(u"Short", u"abc", false);
  Standin_SetAdministrator(FALSE);

  // The limit in the cases: 259 units fit with the terminator and 260 do not. A leading double
  // backslash is stripped, so connection259 still fits. Prefix "h" adds two units, so 257 fits
  // (260 with terminator) and 258 does not.
  const std::u16string name259(259, u'p'), name258(258, u'p'), name257(257, u'p');
  const std::u16string connection259 = u"\\\\" + name259, name260 = name259 + u"p";
  struct {
    const char16_t *name;
    const char16_t *prefix;
    DWORD expected;
    const char *result;
  } cases[] = {
      {u"Printer", nullptr, 0, "Printer"},
      {u"\\\\server\\Printer", nullptr, 0, "server\\Printer"},
      {u"\\\\server\\Printer", u"server", 0, "server\\Printer"},
      {u"\\\\server\\Printer", u"SERVER", 0, "server\\Printer"},
      {u"\\\\server\\Printer", u"other", 0, "other\\server\\Printer"},
      {u"\\\\serverX\\Printer", u"server", 0, "server\\serverX\\Printer"},
      {u"Printer", u"HOST", 0, "HOST\\Printer"},
      {u"Printer", u"", 0, "Printer"},
      {name259.c_str(), nullptr, 0, nullptr},
      {connection259.c_str(), nullptr, 0, nullptr},
      {name260.c_str(), nullptr, ERROR_INSUFFICIENT_BUFFER, nullptr},
      {name257.c_str(), u"h", 0, nullptr},
      {name258.c_str(), u"h", ERROR_INSUFFICIENT_BUFFER, nullptr},
      {nullptr, nullptr, ERROR_INVALID_PARAMETER, nullptr},
      {u"CSR|srv\\Queue", nullptr, 0, "srv\\ZT7210 PCL XL"},
      {u"\\\\CSR|SRV\\queue", u"ignored", 0, "SRV\\ZT7210 PCL XL"},
      {u"CSR|srv\\Short", nullptr, 0, "srv\\abc"},
      {u"CSR|srvQueue", nullptr, ERROR_INVALID_PARAMETER, nullptr},
      {u"CSR|srv\\Missing", nullptr, ERROR_FILE_NOT_FOUND, nullptr},
      {u"CSR|other\\Queue", nullptr, ERROR_FILE_NOT_FOUND, nullptr},
      {u"CSR|srv\\Long", nullptr, ERROR_MORE_DATA, nullptr},
      {u"CSR|srv\\Exact", nullptr, ERROR_INSUFFICIENT_BUFFER, nullptr},
  };
  // A prefix equal to the server part, compared without case, is dropped and the name's case kept.
  // Any other prefix, even "server" before "serverX", is joined with a backslash, and an empty one
  // adds nothing. A CSR| name becomes server\driver from the provider record, ignoring the prefix;
  // "queue" finds Queue. No backslash gives ERROR_INVALID_PARAMETER, no record
  // ERROR_FILE_NOT_FOUND.
  for (const auto &c : cases) {
    std::string label = c.name ? U8(c.name) : "(null)";
    if (c.prefix) label += " with " + U8(c.prefix);
    WCHAR out[REG_KEY_PATH_CCH];
    DWORD rc = Reg_GetPrinterKeyName(c.name, c.prefix, out, REG_KEY_PATH_CCH);
    EXPECT_EQ(rc, c.expected) << label;
    // A null result means the case only asks that the text end below the limit.
    if (rc != ERROR_SUCCESS) continue;
    EXPECT_LT(std::u16string(out).size(), size_t(REG_KEY_PATH_CCH)) << label;
    if (c.result) {
      EXPECT_EQ(U8(out), c.result) << label;
    }
  }
  // A smaller buffer than 260 units is respected.
  WCHAR small[8];
  // With 8 units, "Printer" (seven characters) fits with its terminator, "Printer1" does not.
  EXPECT_EQ(Reg_GetPrinterKeyName(u"Printer", nullptr, small, 8), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Reg_GetPrinterKeyName(u"Printer1", nullptr, small, 8), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(UserKeyTest, PrinterUserKeyPathFromTheSpooler) {
  Standin_SetAdministrator(TRUE);
  ASSERT_TRUE(AddPackageDriver(u"ZT7210 PCL XL"));
  HANDLE added = AddPackagePrinter(u"Office ZT7210", u"ZT7210 PCL XL");
  ASSERT_NE(added, nullptr);
  ClosePrinter(added);
  Standin_SetAdministrator(FALSE);

  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office ZT7210"), &printer, &use));
  WCHAR path[REG_KEY_PATH_CCH];
  // The path is Software, CompanyName, the driver name and the printer name, joined by
  // backslashes.
  ASSERT_TRUE(Reg_GetPrinterUserKeyPath(printer, nullptr, path));
  EXPECT_EQ(U8(path), "Software\\ZERIDA PALUVEX\\ZT7210 PCL XL\\Office ZT7210");
  WCHAR name[8];
  // Ui_GetPrinterName cuts to the buffer and still succeeds: 8 units keep seven characters and the
  // terminator.
  ASSERT_TRUE(Ui_GetPrinterName(printer, name, 8));
  EXPECT_EQ(U8(name), "Office ");  // cut to the buffer
  EXPECT_FALSE(Reg_GetPrinterUserKeyPath(printer, nullptr, nullptr));

  // A path that would not fit in 260 units is refused, not cut.
  lstrcpynW(CompanyName, std::u16string(230, u'c').c_str(), REG_COMPANY_NAME_CCH);
  path[0] = u'#';
  EXPECT_FALSE(Reg_GetPrinterUserKeyPath(printer, nullptr, path));
  EXPECT_EQ(path[0], 0);
  ClosePrinter(printer);

  // No printer: no driver name, no path.
  EXPECT_FALSE(Reg_GetPrinterUserKeyPath(nullptr, nullptr, path));
  // After ClosePrinter the handle is stale: both readers fail, and Ui_GetPrinterDriverName leaves
  // the buffer empty.
  EXPECT_FALSE(Reg_GetPrinterUserKeyPath(printer, nullptr, path));  // closed
  EXPECT_FALSE(Ui_GetPrinterDriverName(printer, path));
  EXPECT_EQ(path[0], 0);
}

TEST_F(UserKeyTest, VendorNameReplacesTheCompanyName) {
  // CompanyName starts at REG_DEFAULT_COMPANY_NAME, which TearDown restores after this test
  // rewrites it.
  EXPECT_EQ(U8(CompanyName), "ZERIDA PALUVEX");
  struct {
    std::string rows;  // empty: no section
    const char *expected;
  } cases[] = {
      {"  VendorName = \"Acme Imaging\"\n", "Acme Imaging"},
      {"  Vendor = Other\n", "Acme Imaging"},  // no row: the name stays
      {"  VendorName = First\n  VendorName = Last\n", "Last"},
      {"", "Last"},
      {"  VendorName = " + std::string(255, 'n') + "\n", nullptr},
  };
  std::string path = HomeDir() + "/TAVLIN_D.XDT";
  // The cases run in order on the shared CompanyName: a file without a VendorName row, or without
  // the section, leaves the previous case's name; with two rows the last wins; a 255-character
  // name is kept whole.
  for (const auto &c : cases) {
    // An empty rows field writes a file whose only section is a different one, so
    // RegistryKeySetting is absent.
    std::string source = c.rows.empty() ? "section DevInfo table\n  PrintRate = 45\nend\n"
                                        : "section RegistryKeySetting table 32 256\n" + c.rows + "end\n";
    ASSERT_TRUE(WriteXdtFixture(path, source));
    XdtFile *file = OpenXdtFile(path);
    ASSERT_NE(file, nullptr);
    Reg_LoadCompanyName(file);
    Xdt_Close(file);
    EXPECT_EQ(U8(CompanyName), c.expected ? c.expected : std::string(255, 'n')) << c.rows;
  }
  // The same reader fills a smaller buffer, cut to fit.
  WCHAR small[6];
  ASSERT_TRUE(WriteXdtFixture(path, "section RegistryKeySetting table 32 256\n  VendorName = Acme Imaging\nend\n"));
  XdtFile *file = OpenXdtFile(path);
  // Reg_ReadVendorName cuts to the capacity and still reports success: 6 units keep five
  // characters, "Acme " with its space, and the terminator.
  EXPECT_TRUE(Reg_ReadVendorName(file, small, 6));
  EXPECT_EQ(U8(small), "Acme ");
  Xdt_Close(file);
}

}  // namespace
