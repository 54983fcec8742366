// Spooler: printer handles and rights, information levels and the size
// protocol, printer data, forms, jobs and their spool files, port transceive,
// drivers and the default printer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/paths.h"
#include "standin/strings.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Converts the UTF-16 strings the spooler returns to UTF-8, so gtest can compare them with narrow
// literals and print them on failure.
std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }
// A null pointer becomes the text "(null)" and is never dereferenced. This lets tests pass
// pointers read from a returned record straight in, and a missing field fails with a readable
// message.
std::string U8(LPCWSTR s) { return s ? U8(std::u16string(s)) : std::string("(null)"); }

constexpr char16_t kDriver[] = u"ZT7210 PCL XL";
constexpr char16_t kPrinter[] = u"ZT Office";
// SetUp adds this port under the "Standard TCP/IP Port" monitor. The transceive test opens it
// through ",XcvPort " followed by this name and reads its registry key.
constexpr char16_t kTcpPort[] = u"IP_192.168.0.10";

// A machine with the driver installed and one printer on a TCP/IP port; the
// test then runs as a standard user.
class SpoolerTest : public StandinTest {
 protected:
  // Every test starts from this state: the driver installed, one printer added, and the caller a
  // standard user. The administrator flag is on only while these steps run, so each test that
  // needs administer rights switches it on itself.
  void SetUp() override {
    StandinTest::SetUp();
    Standin_SetAdministrator(TRUE);
    // Driver file names are resolved against this directory: the driver levels report
    // "TAVLIN_X.DLL" here, not under the directory given in InstallDriver.
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
    ASSERT_TRUE(InstallDriver());
    ASSERT_TRUE(Standin_AddPort(kTcpPort, u"Standard TCP/IP Port"));
    // The printer without its driver's set-up: its data is the tests' own.
    Standin_SetLibraryMissing(u"TAVLIN_C.DLL", TRUE);
    // ENABLE_BIDI is the attribute level 2 later reports, together with PRINTER_ATTRIBUTE_LOCAL,
    // which the spooler adds.
    ASSERT_TRUE(AddPrinter(kPrinter, kTcpPort, PRINTER_ATTRIBUTE_ENABLE_BIDI));
    Standin_SetLibraryMissing(u"TAVLIN_C.DLL", FALSE);
    Standin_SetAdministrator(FALSE);
  }

  // The driver with its help file and its dependent files (zero-separated).
  static BOOL InstallDriver(LPCWSTR helpFile = u"TAVLIN__.CHM",
                            std::u16string dependents = std::u16string(u"TAVLIN_U.DLL") + u'\0' + u"TAVLIN_D.DLL") {
    // The names in dependents are separated by single zeros. The two zeros added here end the last
    // name and then close the list with an empty name. With the default this gives
    // "TAVLIN_U.DLL\0TAVLIN_D.DLL\0\0", which the driver test walks.
    dependents += std::u16string(2, u'\0');
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(kDriver);
    info.pDriverPath = const_cast<LPWSTR>(u"C:\\install\\TAVLIN_X.DLL");
    info.pDataFile = const_cast<LPWSTR>(u"TAVLIN_D.XDT");
    info.pConfigFile = const_cast<LPWSTR>(u"TAVLIN_C.DLL");
    info.pHelpFile = const_cast<LPWSTR>(helpFile);
    // dependents is a by-value parameter, so the pointer taken here stays valid until
    // AddPrinterDriverW returns.
    info.pDependentFiles = dependents.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
  }

  static BOOL AddPrinter(LPCWSTR name, LPCWSTR port, DWORD attributes) {
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(port);
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    info.Attributes = attributes;
    // Only printers on ports the spooler knows can be added; the default-printer test shows that
    // "LPT9:" fails with ERROR_UNKNOWN_PORT.
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    // The check short-circuits: when AddPrinterW fails, ClosePrinter is not called, so
    // GetLastError still holds AddPrinterW's error. The duplicate-name and unknown-port checks
    // rely on this. A handle that is returned is closed at once, and tests reopen the printer by
    // name.
    return h && ClosePrinter(h);
  }

  // Opens the test printer with the rights asked (0: no defaults).
  HANDLE Open(ACCESS_MASK access = 0, LPCWSTR name = kPrinter) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    HANDLE h = nullptr;
    // With access 0 no PRINTER_DEFAULTS is passed. The rights tests show that such a handle gets
    // use rights only, even for an administrator. A refused open fails the EXPECT and returns
    // null.
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, access ? &defaults : nullptr)) << GetLastError();
    return h;
  }

  // GetPrinterW into a buffer of exactly the size it asks for.
  std::vector<BYTE> Info(HANDLE h, DWORD level) {
    DWORD needed = 0;
    // The size query must fail with ERROR_INSUFFICIENT_BUFFER and report the needed size. The
    // second call gets a buffer of exactly that size, so the strings and DEVMODE of the record
    // live in the returned vector and stay valid as long as it does.
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed)) << GetLastError();
    return buf;
  }

  // The DEVMODE a job gives back through GetJobW level 2, as bytes; empty
  // when it has none.
  static std::string JobDevMode(HANDLE h, DWORD job) {
    DWORD needed = 0;
    // Only needed is used from this size query; its result is not checked.
    GetJobW(h, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetJobW(h, job, 2, buf.data(), needed, &needed)) << GetLastError();
    // pDevMode points into buf, so its bytes are copied into the string before buf goes away.
    const auto *dm = reinterpret_cast<const JOB_INFO_2W *>(buf.data())->pDevMode;
    // The length is the public part plus the private bytes. For MakeDevMode(3000, ...) this is
    // sizeof(DEVMODEW) + 3000, the whole of what was given.
    return dm ? std::string(reinterpret_cast<const char *>(dm), size_t(dm->dmSize) + dm->dmDriverExtra)
              : std::string();
  }

  // A public DEVMODE with `extra` private bytes filled with `fill`.
  static std::vector<BYTE> MakeDevMode(WORD extra, BYTE fill, SHORT orientation) {
    // The vector is first filled with fill throughout. The public part is then zeroed, so only the
    // extra private bytes behind it keep fill.
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, fill);
    auto *dm = reinterpret_cast<DEVMODEW *>(bytes.data());
    memset(dm, 0, sizeof(DEVMODEW));
    // sizeof(kPrinter) is 20 bytes: nine characters and the terminator, which fits in
    // dmDeviceName's 32 characters.
    memcpy(dm->dmDeviceName, kPrinter, sizeof(kPrinter));
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = extra;
    // Only orientation is marked as set, so dmOrientation is the field tests read back to tell one
    // DEVMODE from another.
    dm->dmFields = DM_ORIENTATION;
    dm->dmOrientation = orientation;
    return bytes;
  }

  static std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    // A missing file reads as an empty string, so the comparison that follows reports it.
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  static std::string SpoolFile(DWORD jobId) {
    char path[1024];
    EXPECT_TRUE(Standin_GetJobSpoolFile(jobId, path, sizeof path));
    return path;
  }

  static DWORD StartDoc(HANDLE h, LPCWSTR document, LPCWSTR output = nullptr, LPCWSTR datatype = nullptr) {
    DOC_INFO_1W doc = {const_cast<LPWSTR>(document), const_cast<LPWSTR>(output), const_cast<LPWSTR>(datatype)};
    // Returns the job id StartDocPrinterW gives, or 0 when it refuses. A null output name spools
    // to the queue; a non-null one names a file to print to.
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  }
};

// ---- information levels and the size protocol --------------------------------

TEST_F(SpoolerTest, EveryLevelFollowsTheSizeProtocolAndKeepsItsStringsInTheBuffer) {
  HANDLE h = Open();
  // Each level is paired with the size of its fixed record. Level 3 is left out because
  // GetPrinterW refuses it with ERROR_INVALID_LEVEL.
  struct Case {
    DWORD level;
    size_t recordSize;
  } cases[] = {{1, sizeof(PRINTER_INFO_1W)}, {2, sizeof(PRINTER_INFO_2W)}, {4, sizeof(PRINTER_INFO_4W)},
               {5, sizeof(PRINTER_INFO_5W)}, {6, sizeof(PRINTER_INFO_6)},   {7, sizeof(PRINTER_INFO_7W)},
               {8, sizeof(PRINTER_INFO_8W)}, {9, sizeof(PRINTER_INFO_9W)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    DWORD needed = 0;
    // The last error is cleared first, so the check below sees the error this call sets and not
    // one left from earlier.
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(h, c.level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GE(needed, c.recordSize);
    // The 64 bytes of 0xCC behind the needed size catch any write past it.
    std::vector<BYTE> buf(needed + 64, 0xCC);
    DWORD again = 0;
    // A buffer one byte short must still fail and report the same needed size, so a caller
    // repeating the protocol settles on one size.
    EXPECT_FALSE(GetPrinterW(h, c.level, buf.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    ASSERT_TRUE(GetPrinterW(h, c.level, buf.data(), needed, &again));
    EXPECT_EQ(buf[needed], 0xCC) << "wrote past the size it asked for";
    // Every pointer of the record points behind the record, inside the buffer.
    for (size_t off = 0; off + sizeof(void *) <= c.recordSize; off += sizeof(void *)) {
      BYTE *p;
      // Every pointer-aligned slot of the fixed record is read as if it were a pointer. Slots that
      // do not point into the buffer, such as numbers or null pointers, are skipped. The rest must
      // land after the record and before needed, never in the 0xCC tail. For level 6 the record is
      // smaller than a pointer, so no slot is checked.
      memcpy(&p, buf.data() + off, sizeof p);
      if (p >= buf.data() && p < buf.data() + buf.size()) {
        EXPECT_GE(p, buf.data() + c.recordSize);
        EXPECT_LT(p, buf.data() + needed);
      }
    }
  }
  ClosePrinter(h);
}

TEST_F(SpoolerTest, LevelsDescribeThePrinter) {
  HANDLE h = Open();
  auto one = Info(h, 1);
  auto *i1 = reinterpret_cast<PRINTER_INFO_1W *>(one.data());
  EXPECT_EQ(U8(i1->pName), U8(kPrinter));
  // Level 1's description joins the printer's name and the driver's name with commas, and ends
  // with an empty third field.
  EXPECT_EQ(U8(i1->pDescription), "ZT Office,ZT7210 PCL XL,");
  auto two = Info(h, 2);
  auto *i2 = reinterpret_cast<PRINTER_INFO_2W *>(two.data());
  // A null server name marks the printer as local to this machine.
  EXPECT_EQ(i2->pServerName, nullptr);
  EXPECT_EQ(U8(i2->pPrinterName), U8(kPrinter));
  EXPECT_EQ(U8(i2->pPortName), U8(kTcpPort));
  EXPECT_EQ(U8(i2->pDriverName), U8(kDriver));
  EXPECT_EQ(U8(i2->pPrintProcessor), "winprint");
  EXPECT_EQ(U8(i2->pDatatype), "RAW");
  // No DEVMODE has been set for this printer or this user yet, so level 2 reports none.
  EXPECT_EQ(i2->pDevMode, nullptr);
  EXPECT_EQ(i2->Attributes, DWORD(PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_EQ(i2->Status, 0u);
  auto five = Info(h, 5);
  auto *i5 = reinterpret_cast<PRINTER_INFO_5W *>(five.data());
  EXPECT_EQ(U8(i5->pPortName), U8(kTcpPort));
  EXPECT_EQ(i5->Attributes, i2->Attributes);
  auto seven = Info(h, 7);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_7W *>(seven.data())->dwAction, DWORD(DSPRINT_UNPUBLISH));

  DWORD needed = 0;
  // Levels 0, 3 and 10 are refused with ERROR_INVALID_LEVEL before any size is worked out.
  for (DWORD level : {0u, 3u, 10u}) {
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL)) << level;
  }
  // A null pcbNeeded is refused with RPC_X_NULL_REF_POINTER rather than being skipped.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(RPC_X_NULL_REF_POINTER));
  ClosePrinter(h);

  // The ANSI form carries the same texts in the ANSI code page.
  HANDLE ha = nullptr;
  // The lower-case name opens the same printer, because names match in any case. The ANSI level 1
  // still gives back the stored spelling.
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("zt office"), &ha, nullptr));
  DWORD cb = 0;
  GetPrinterA(ha, 1, nullptr, 0, &cb);
  std::vector<BYTE> buf(cb);
  ASSERT_TRUE(GetPrinterA(ha, 1, buf.data(), cb, &cb));
  EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_1A *>(buf.data())->pName, "ZT Office");
  // The other ANSI levels must convert too; only success is checked for them.
  for (DWORD level : {2u, 4u, 5u, 6u, 7u, 8u, 9u}) {
    GetPrinterA(ha, level, nullptr, 0, &cb);
    buf.assign(cb, 0);
    EXPECT_TRUE(GetPrinterA(ha, level, buf.data(), cb, &cb)) << level;
  }
  ClosePrinter(ha);
}

TEST_F(SpoolerTest, LevelTwoGivesTheUsersOwnDevModeBeforeTheGlobalOne) {
  Standin_SetAdministrator(TRUE);
  // Level 8 sets the printer-wide default and needs an administer handle. The administrator flag
  // is dropped again before the user's own use handle is opened.
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  std::vector<BYTE> global = MakeDevMode(40, 0x5A, DMORIENT_PORTRAIT);
  PRINTER_INFO_8W i8 = {reinterpret_cast<LPDEVMODEW>(global.data())};
  ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&i8), 0));
  ClosePrinter(admin);
  Standin_SetAdministrator(FALSE);

  HANDLE h = Open();
  auto two = Info(h, 2);
  auto *dm = reinterpret_cast<PRINTER_INFO_2W *>(two.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  // The user has no DEVMODE of their own yet, so level 2 falls back to the global one, including
  // its 40 private bytes of 0x5A.
  EXPECT_EQ(0, memcmp(dm, global.data(), global.size())) << "public part and the private bytes";
  // The ANSI form gives a DEVMODEA: narrow names, 64 bytes shorter, same private bytes.
  DWORD cbA = 0;
  GetPrinterA(h, 2, nullptr, 0, &cbA);
  std::vector<BYTE> bufA(cbA);
  ASSERT_TRUE(GetPrinterA(h, 2, bufA.data(), cbA, &cbA));
  const BYTE *dmA = static_cast<const BYTE *>(reinterpret_cast<PRINTER_INFO_2A *>(bufA.data())->pDevMode);
  ASSERT_NE(dmA, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(dmA), "ZT Office");
  WORD sizeA = 0, extraA = 0;
  // In a DEVMODEA the device name takes 32 bytes and is followed by two WORD fields. dmSize
  // therefore sits at byte 36 and dmDriverExtra at byte 38.
  memcpy(&sizeA, dmA + 36, 2);
  memcpy(&extraA, dmA + 38, 2);
  // Each of the two 32-character name fields shrinks by 32 bytes when narrowed, 64 bytes in all.
  EXPECT_EQ(sizeA, sizeof(DEVMODEW) - 64);
  EXPECT_EQ(extraA, 40);
  // The private bytes follow the shorter public part unchanged.
  EXPECT_EQ(0, memcmp(dmA + sizeA, global.data() + sizeof(DEVMODEW), 40));

  std::vector<BYTE> mine = MakeDevMode(8, 0x11, DMORIENT_LANDSCAPE);
  PRINTER_INFO_9W i9 = {reinterpret_cast<LPDEVMODEW>(mine.data())};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&i9), 0)) << "use rights suffice for one's own default";
  two = Info(h, 2);
  // Level 2 now gives the user's own landscape DEVMODE, while level 8 still gives the global
  // portrait one.
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W *>(two.data())->pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
  auto eight = Info(h, 8);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_8W *>(eight.data())->pDevMode->dmOrientation, DMORIENT_PORTRAIT);

  // Another user sees the global default; removing one's own brings it back.
  ASSERT_TRUE(Standin_ImpersonateUser(u"other", u"S-1-5-21-1-2-3-1002", FALSE));
  // The same handle, used while another user is impersonated, reports the global portrait DEVMODE.
  // The per-user DEVMODE is chosen by the caller at each call, not when the handle was opened.
  two = Info(h, 2);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W *>(two.data())->pDevMode->dmOrientation, DMORIENT_PORTRAIT);
  Standin_RevertImpersonation();
  // A null pDevMode at level 9 removes the user's own DEVMODE. Level 9 then reports none and does
  // not fall back to the global one.
  i9.pDevMode = nullptr;
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&i9), 0));
  auto nine = Info(h, 9);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W *>(nine.data())->pDevMode, nullptr);

  // A DEVMODE whose size is not plausible is refused.
  mine = MakeDevMode(0, 0, DMORIENT_PORTRAIT);
  // A dmSize of 10 is smaller than any DEVMODE's public part.
  reinterpret_cast<DEVMODEW *>(mine.data())->dmSize = 10;
  i9.pDevMode = reinterpret_cast<LPDEVMODEW>(mine.data());
  EXPECT_FALSE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&i9), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(h);
}

// ---- rights -------------------------------------------------------------------

TEST_F(SpoolerTest, AdministerRightsAreForAdministratorsOnly) {
  struct Case {
    bool admin;
    ACCESS_MASK access;  // 0: no defaults
    DWORD error;         // 0: opens
  } cases[] = {
      {false, 0, 0},
      {false, PRINTER_ACCESS_USE, 0},
      {false, PRINTER_READ, 0},
      {false, PRINTER_ACCESS_ADMINISTER, ERROR_ACCESS_DENIED},
      {false, PRINTER_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {false, GENERIC_ALL, ERROR_ACCESS_DENIED},
      {true, PRINTER_ALL_ACCESS, 0},
      {true, PRINTER_ACCESS_ADMINISTER, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "admin " << c.admin << " access 0x" << std::hex << c.access);
    // The flag stays as the last case left it until the test ends.
    Standin_SetAdministrator(c.admin);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, c.access};
    // h starts non-null, so a refused open is seen to write null into it.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    BOOL ok = OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, c.access ? &defaults : nullptr);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(h, nullptr);
    } else {
      ASSERT_TRUE(ok);
      ClosePrinter(h);
    }
  }
}

TEST_F(SpoolerTest, ChangesNeedAdministerRightsOnTheHandle) {
  Standin_SetAdministrator(TRUE);
  HANDLE use = Open();  // no defaults: use rights, even for an administrator
  // Each change below is refused on the use handle although the caller is an administrator: these
  // calls check the rights of the handle, not of the caller.
  DWORD value = 7;
  EXPECT_EQ(SetPrinterDataW(use, const_cast<LPWSTR>(u"X"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
            DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DeletePrinterDataW(use, const_cast<LPWSTR>(u"X")), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetPrinterW(use, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeletePrinter(use));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ClosePrinter(use);

  // Asking for PRINTER_ALL_ACCESS as an administrator gives the handle administer rights, so the
  // same calls now succeed.
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"X"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
            DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
  // Level 6 carries only the status, which is exactly PRINTER_STATUS_PAUSED after the pause.
  auto six = Info(admin, 6);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_6 *>(six.data())->dwStatus, DWORD(PRINTER_STATUS_PAUSED));
  DWORD status = PRINTER_STATUS_OFFLINE;
  // PRINTER_CONTROL_SET_STATUS replaces the status with the DWORD given. Level 2 below therefore
  // shows offline alone, without the earlier paused bit.
  EXPECT_TRUE(SetPrinterW(admin, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
  // Command 9 is not a control value this spooler accepts; the call fails with
  // ERROR_INVALID_PRINTER_COMMAND.
  EXPECT_FALSE(SetPrinterW(admin, 0, nullptr, 9));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_COMMAND));
  auto two = Info(admin, 2);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W *>(two.data())->Status, DWORD(PRINTER_STATUS_OFFLINE));
  ClosePrinter(admin);
}

// A handle reads its printer as it is now: what this process changes and
// what another process changes meanwhile (its status, its removal) are seen
// at the handle's next call.
TEST_F(SpoolerTest, AHandleSeesItsPrinterAsItIsNow) {
  HANDLE h = Open();
  auto status = [&] {
    auto six = Info(h, 6);
    // When Info fails its buffer can be shorter than the record. ~0u is returned then, and no
    // expected status equals it.
    return six.size() >= sizeof(PRINTER_INFO_6) ? reinterpret_cast<PRINTER_INFO_6 *>(six.data())->dwStatus : ~0u;
  };
  EXPECT_EQ(status(), 0u);
  // Another process: a change, then the printer's removal.
  auto inChild = [](bool remove) {
    // The child opens its own administer handle and either pauses or deletes the printer. _exit
    // ends it without running this process's exit handlers or gtest's teardown; only its exit code
    // reports the result.
    const pid_t pid = fork();
    if (pid == 0) {
      Standin_SetAdministrator(TRUE);
      PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
      HANDLE admin = nullptr;
      bool ok = OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &defaults);
      ok = ok && (remove ? DeletePrinter(admin) : SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
      _exit(ok ? 0 : 1);
    }
    int wstatus = -1;
    // A change counts as done only when the child exited normally with code 0.
    return pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  };
  ASSERT_TRUE(inChild(false));
  // The parent's handle was opened before the change, yet it sees the other process's pause at its
  // next call.
  EXPECT_EQ(status(), DWORD(PRINTER_STATUS_PAUSED));

  Standin_SetAdministrator(TRUE);
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  // Resuming through a second handle of this process clears the status seen through the first
  // handle.
  ASSERT_TRUE(SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(status(), 0u);
  ClosePrinter(admin);
  Standin_SetAdministrator(FALSE);

  ASSERT_TRUE(inChild(true));
  DWORD needed = 0;
  // After another process deletes the printer, the old handle's calls fail with
  // ERROR_INVALID_PRINTER_NAME instead of answering from what it read before.
  EXPECT_FALSE(GetPrinterW(h, 6, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  ClosePrinter(h);
}

// What a handle's calls keep between them (the printer's row, its job count,
// the caller's own DEVMODE, its data, the driver and the drivers' directory)
// is read again once another process or another connection to the database
// has changed it, at the handle's next call.
TEST_F(SpoolerTest, KeptAnswersFollowChangesMadeElsewhere) {
  HANDLE h = Open();
  // Reads level 2 through the one handle h and hands the record to field while its buffer is still
  // alive.
  auto levelTwo = [&](auto field) {
    auto two = Info(h, 2);
    return field(*reinterpret_cast<PRINTER_INFO_2W *>(two.data()));
  };
  auto driverThree = [&](auto field) {
    DWORD needed = 0;
    // Level 3 of the handle's driver, read through the same size protocol as Info.
    GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed)) << GetLastError();
    return field(*reinterpret_cast<DRIVER_INFO_3W *>(buf.data()));
  };
  // In another process, as the same user.
  auto inChild = [](auto change) {
    // Wraps a change into a callable that runs it in a forked child of the same user. Only the
    // child's exit code comes back.
    return [change] {
      const pid_t pid = fork();
      if (pid == 0) _exit(change() ? 0 : 1);
      int wstatus = -1;
      return pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
    };
  };
  // Through a connection of its own in this process.
  auto bySql = [this](const char *sql) {
    return [this, sql] {
      sqlite3 *db = nullptr;
      // A second connection to the spooler's database file. The busy timeout lets it wait up to
      // five seconds for a lock the spooler holds. sqlite3_changes must be 1, so each statement
      // must hit exactly one row; the UPDATEs without WHERE rely on there being one printer and
      // one driver.
      bool ok = sqlite3_open((HomeDir() + "/state.db").c_str(), &db) == SQLITE_OK;
      sqlite3_busy_timeout(db, 5000);
      ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
      sqlite3_close(db);
      return ok;
    };
  };
  auto dataValue = [&] {
    char data[16] = {};
    DWORD type = 0, needed = 0;
    // The value is read into a 16-byte buffer. On success needed is its size, so "upper" comes
    // back as a five-byte string.
    const DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(u"Tray"), &type, reinterpret_cast<LPBYTE>(data),
                                     sizeof data, &needed);
    // A failure is turned into its code, so "error 2" below is ERROR_FILE_NOT_FOUND for a value
    // that does not exist yet.
    return rc == ERROR_SUCCESS ? std::string(data, needed) : "error " + std::to_string(rc);
  };
  std::vector<BYTE> landscape = MakeDevMode(8, 0x22, DMORIENT_LANDSCAPE);
  // In each case, before is read twice so the handle has kept its answer; then change runs and
  // after must be read.
  struct Case {
    const char *what;
    std::function<std::string()> read;
    std::function<bool()> change;
    std::string before, after;
  } cases[] = {
      {"a job spooled elsewhere",
       [&] { return std::to_string(levelTwo([](const PRINTER_INFO_2W &i) { return i.cJobs; })); },
       inChild([] {
         HANDLE other = nullptr;
         if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, nullptr)) return false;
         // The child spools an empty job through a handle of its own, so cJobs seen through the
         // parent's handle goes from 0 to 1.
         const bool ok = StartDoc(other, u"Elsewhere") != 0 && EndDocPrinter(other);
         return ClosePrinter(other) && ok;
       }),
       "0", "1"},
      {"the caller's own DEVMODE set elsewhere",
       [&] {
         return levelTwo([](const PRINTER_INFO_2W &i) {
           return i.pDevMode ? std::to_string(i.pDevMode->dmOrientation) : std::string("none");
         });
       },
       inChild([&landscape] {
         HANDLE other = nullptr;
         if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, nullptr)) return false;
         // fork copies this process's memory, so the child sees the same landscape bytes captured
         // here.
         PRINTER_INFO_9W nine = {reinterpret_cast<LPDEVMODEW>(landscape.data())};
         const bool ok = SetPrinterW(other, 9, reinterpret_cast<LPBYTE>(&nine), 0);
         return ClosePrinter(other) && ok;
       }),
       "none", std::to_string(DMORIENT_LANDSCAPE)},
      {"a printer data value added elsewhere", [&] { return dataValue(); },
       inChild([] {
         // Setting printer data needs administer rights. The flag is set in the child only, and
         // the parent's user stays standard.
         Standin_SetAdministrator(TRUE);
         PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
         HANDLE other = nullptr;
         if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, &all)) return false;
         const bool ok = SetPrinterDataW(other, const_cast<LPWSTR>(u"Tray"), REG_BINARY,
                                         reinterpret_cast<LPBYTE>(const_cast<char *>("upper")), 5) == ERROR_SUCCESS;
         return ClosePrinter(other) && ok;
       }),
       "error 2", "upper"},
      {"a printer data value changed elsewhere", [&] { return dataValue(); },
       bySql("UPDATE spl_printer_data SET data = CAST('lower' AS BLOB) WHERE value_key = 'TRAY'"), "upper", "lower"},
      {"the printer's row",
       [&] { return U8(levelTwo([](const PRINTER_INFO_2W &i) { return std::u16string(i.pComment); })); },
       bySql("UPDATE spl_printers SET comment = 'second floor'"), "", "second floor"},
      {"the driver",
       [&] { return U8(driverThree([](const DRIVER_INFO_3W &i) { return std::u16string(i.pMonitorName); })); },
       bySql("UPDATE spl_drivers SET monitor = 'ZT Monitor'"), "", "ZT Monitor"},
      {"the drivers' directory",
       [&] { return U8(driverThree([](const DRIVER_INFO_3W &i) { return std::u16string(i.pConfigFile); })); },
       bySql("UPDATE spl_settings SET value = 'C:\\Elsewhere' WHERE name = 'DriverDirectory'"),
       U8(TestBinDirWin()) + "TAVLIN_C.DLL", "C:\\Elsewhere\\TAVLIN_C.DLL"},
      // Set up here again as first installed: what was changed elsewhere is
      // written back, though this process last wrote the same values.
      {"the driver installed again",
       [&] { return U8(driverThree([](const DRIVER_INFO_3W &i) { return std::u16string(i.pMonitorName); })); },
       [] {
         // Installs again with the values SetUp used. The spooler must write them, though this
         // process last wrote the same values, because the rows were changed through SQL
         // meanwhile. The monitor name goes back to empty.
         Standin_SetAdministrator(TRUE);
         const bool ok = InstallDriver();
         Standin_SetAdministrator(FALSE);
         return ok;
       },
       "ZT Monitor", ""},
      {"the drivers' directory set again",
       [&] { return U8(driverThree([](const DRIVER_INFO_3W &i) { return std::u16string(i.pConfigFile); })); },
       [] { return Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()) != FALSE; },
       "C:\\Elsewhere\\TAVLIN_C.DLL", U8(TestBinDirWin()) + "TAVLIN_C.DLL"},
      {"the default printer's name",
       [&] {
         levelTwo([](const PRINTER_INFO_2W &) { return 0; });  // the handle keeps the row read first
         // The default printer's name is asked after the handle has read the row. After the SQL
         // rename it must come back as "Renamed", not as the name the handle read first.
         WCHAR name[64] = {};
         DWORD cch = 64;
         return GetDefaultPrinterW(name, &cch) ? U8(name) : "error " + std::to_string(GetLastError());
       },
       bySql("UPDATE spl_printers SET name = 'Renamed'"), U8(kPrinter), "Renamed"},
      {"the printer found by its name",
       [&] {
         // Opening by name looks the printer up through name_key. Once SQL changes that column,
         // kPrinter no longer opens.
         HANDLE other = nullptr;
         if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, nullptr))
           return "error " + std::to_string(GetLastError());
         ClosePrinter(other);
         return std::string("opens");
       },
       bySql("UPDATE spl_printers SET name_key = 'ELSEWHERE'"), "opens",
       "error " + std::to_string(ERROR_INVALID_PRINTER_NAME)},
  };
  // The cases run in order and build on each other. "Changed elsewhere" expects the "upper" the
  // case before it wrote. "Installed again" and "set again" undo the two SQL changes before them.
  // The last two cases change the printer's name and then its name_key.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.read(), c.before);
    EXPECT_EQ(c.read(), c.before) << "asked again unchanged";
    ASSERT_TRUE(c.change());
    EXPECT_EQ(c.read(), c.after);
  }
  ClosePrinter(h);
}

TEST_F(SpoolerTest, UnknownNamesAndForeignServersAreRefused) {
  // With this computer name, "\\host7\..." in any case counts as this machine, while "\\other" is
  // a foreign server.
  Standin_SetComputerName(u"HOST7");
  struct Case {
    LPCWSTR name;
    bool opens;
  } cases[] = {
      {u"zt OFFICE", true},         {u"\\\\host7\\ZT Office", true}, {u"\\\\HOST7", true},
      {nullptr, true},              {u"Nobody", false},              {u"\\\\other\\ZT Office", false},
      {u",XcvPort LPT1:", true},    {u",XcvPort NOPORT", false},     {u",XcvMonitor Standard TCP/IP Port", true},
      {u",XcvMonitor Unknown", false},
  };
  // A null name and "\\HOST7" open the local server. ",XcvPort LPT1:" opens although SetUp added
  // only the TCP/IP port. Every refused name fails with ERROR_INVALID_PRINTER_NAME.
  for (const Case &c : cases) {
    SCOPED_TRACE(U8(c.name));
    HANDLE h = nullptr;
    BOOL ok = OpenPrinterW(const_cast<LPWSTR>(c.name), &h, nullptr);
    EXPECT_EQ(ok != FALSE, c.opens);
    if (ok) ClosePrinter(h);
    else EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  }
  // A null handle cannot be closed; the call fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(ClosePrinter(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// ---- printer data ----------------------------------------------------------------

TEST_F(SpoolerTest, PrinterDataKeepsExactSizesAndTypes) {
  Standin_SetAdministrator(TRUE);
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // 1244 bytes of a repeating pattern (i * 7 wraps at 256), so a large value is seen to come back
  // byte for byte.
  std::vector<BYTE> big(1244);
  for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 7);
  const DWORD number = 0x12345678;
  const char16_t text[] = u"sRGB";
  // The empty REG_BINARY value has size 0. Its size query returns ERROR_SUCCESS rather than
  // ERROR_MORE_DATA, and the short-buffer check is skipped for it.
  struct Case {
    LPCWSTR name;
    DWORD type;
    const void *data;
    DWORD size;
  } cases[] = {
      {u"InitializeData", REG_DWORD, &number, sizeof number},
      {u"EasySetFirstOEMDev", REG_BINARY, "", 0},
      {u"Profile", REG_SZ, text, sizeof text},
      {u"Private DevMode01", REG_BINARY, big.data(), DWORD(big.size())},
  };
  for (const Case &c : cases)
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(c.name), c.type, (LPBYTE)c.data, c.size), DWORD(ERROR_SUCCESS));
  for (const Case &c : cases) {
    SCOPED_TRACE(U8(c.name));
    // type starts at 99, so the size query is seen to fill it in.
    DWORD type = 99, needed = 0;
    // Size query without a buffer.
    DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, nullptr, 0, &needed);
    EXPECT_EQ(rc, c.size ? DWORD(ERROR_MORE_DATA) : DWORD(ERROR_SUCCESS));
    EXPECT_EQ(needed, c.size);
    EXPECT_EQ(type, c.type);
    // Eight spare bytes of 0xEE follow the value's size, so a write past it shows in buf[c.size].
    std::vector<BYTE> buf(c.size + 8, 0xEE);
    if (c.size) {
      // One byte short gives ERROR_MORE_DATA with needed still the full size, and nothing is
      // written.
      EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, buf.data(), c.size - 1, &needed),
                DWORD(ERROR_MORE_DATA));
      EXPECT_EQ(needed, c.size);
      EXPECT_EQ(buf[0], 0xEE) << "a short buffer stays untouched";
    }
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, buf.data(), DWORD(buf.size()), &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(needed, c.size);
    EXPECT_EQ(0, memcmp(buf.data(), c.data, c.size));
    EXPECT_EQ(buf[c.size], 0xEE);
    // The same value through the Ex form and its key, under any case of name.
    std::u16string upper(c.name);
    // The name is upper-cased. The Ex form under key PrinterDriverData finds the values that the
    // plain form set.
    for (auto &ch : upper) ch = towupper16(ch);
    EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", upper.c_str(), &type, buf.data(), DWORD(buf.size()),
                                &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(needed, c.size);
  }
  // needed starts at 5. A value missing from the key fails with ERROR_FILE_NOT_FOUND, and so does
  // an existing name under another key, since keys hold separate values.
  DWORD needed = 5;
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Missing"), nullptr, nullptr, 0, &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrinterDataExW(h, u"OtherKey", u"InitializeData", nullptr, nullptr, 0, &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
  // Deletion matches the name in any case, so the second delete finds nothing.
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"profile")), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Profile")), DWORD(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, EnumeratingPrinterDataGivesFirstWrittenOrderAndLargestSizes) {
  Standin_SetAdministrator(TRUE);
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  const BYTE data[300] = {1, 2, 3};
  SetPrinterDataW(h, const_cast<LPWSTR>(u"B"), REG_BINARY, const_cast<LPBYTE>(data), 300);
  SetPrinterDataW(h, const_cast<LPWSTR>(u"LongerName"), REG_BINARY, const_cast<LPBYTE>(data), 2);
  SetPrinterDataW(h, const_cast<LPWSTR>(u"b"), REG_DWORD, const_cast<LPBYTE>(data), 4);  // rewrites "B" in place

  DWORD cbName = 0, cbData = 0, type = 0;
  // With no buffers, index 0 reports the largest name and data sizes over all values. The name
  // size is 22 bytes, for "LongerName" and its terminator. The data size is 4, since "B" now holds
  // 4 bytes and LongerName 2; the 300 bytes written first no longer count.
  EXPECT_EQ(EnumPrinterDataW(h, 0, nullptr, 0, &cbName, &type, nullptr, 0, &cbData), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(cbName, sizeof(u"LongerName"));
  EXPECT_EQ(cbData, 4u);

  WCHAR name[32];
  BYTE buf[8];
  // A 2-byte data buffer is shorter than the 4 the value needs, so the call returns
  // ERROR_MORE_DATA with cbData 4.
  EXPECT_EQ(EnumPrinterDataW(h, 0, name, sizeof name, &cbName, &type, buf, 2, &cbData), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(cbData, 4u);
  EXPECT_EQ(EnumPrinterDataW(h, 0, name, sizeof name, &cbName, &type, buf, sizeof buf, &cbData),
            DWORD(ERROR_SUCCESS));
  // The value keeps the spelling of its first write, "B", together with the type of the last
  // write, REG_DWORD.
  EXPECT_EQ(U8(name), "B");
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(EnumPrinterDataW(h, 1, name, sizeof name, &cbName, &type, buf, sizeof buf, &cbData),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(U8(name), "LongerName");
  // Index 2 is past the two values.
  EXPECT_EQ(EnumPrinterDataW(h, 2, name, sizeof name, &cbName, &type, buf, sizeof buf, &cbData),
            DWORD(ERROR_NO_MORE_ITEMS));

  // count starts at 9. The size query returns ERROR_MORE_DATA. The full call returns the key's
  // values as PRINTER_ENUM_VALUESW records, in first-written order, with their names and data in
  // the same buffer.
  DWORD cbAll = 0, count = 9;
  EXPECT_EQ(EnumPrinterDataExW(h, u"PrinterDriverData", nullptr, 0, &cbAll, &count), DWORD(ERROR_MORE_DATA));
  std::vector<BYTE> all(cbAll);
  ASSERT_EQ(EnumPrinterDataExW(h, u"PrinterDriverData", all.data(), cbAll, &cbAll, &count), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(count, 2u);
  auto *values = reinterpret_cast<PRINTER_ENUM_VALUESW *>(all.data());
  // The second record is LongerName with its 2 bytes, {1, 2}.
  EXPECT_EQ(U8(values[1].pValueName), "LongerName");
  EXPECT_EQ(values[1].cbData, 2u);
  EXPECT_EQ(values[1].pData[1], 2);
  // An unknown key fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(EnumPrinterDataExW(h, u"NoSuchKey", nullptr, 0, &cbAll, &count), DWORD(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

// Key and value names of any script are kept as written and found in any
// case: names wholly in ASCII, names that leave it at their start, in their
// middle or at their end, and characters beyond the basic plane.
TEST_F(SpoolerTest, PrinterDataNamesOfAnyScriptKeepTheirCharactersAndMatchInAnyCase) {
  Standin_SetAdministrator(TRUE);
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  struct Case {
    std::u16string written, asked;
  } cases[] = {
      {u"Tray Two", u"tRAY tWO"},
      {u"\u00C9tage", u"\u00E9TAGE"},
      {u"Tray \u00E4rger", u"tray \u00C4RGER"},
      {u"Gr\u00F6\u00DFe", u"GR\u00D6\u00DFE"},
      {u"\u6253\u5370\u673A", u"\u6253\u5370\u673A"},
      {u"\U0001F5A8 printer", u"\U0001F5A8 PRINTER"},
      {u"Tray\U0001F5A8", u"tray\U0001F5A8"},
  };
  // Each case writes a DWORD tag, 1 to 7, under a key and a value that both carry the written
  // name. Each key then holds exactly one value, and the tag read back tells which case was found.
  DWORD tag = 0;
  for (const Case &c : cases) {
    ++tag;
    ASSERT_EQ(SetPrinterDataExW(h, c.written.c_str(), c.written.c_str(), REG_DWORD, reinterpret_cast<LPBYTE>(&tag),
                                sizeof tag),
              DWORD(ERROR_SUCCESS));
  }
  tag = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(U8(c.written));
    ++tag;
    DWORD type = 0, got = 0, needed = 0;
    // The name asked differs from the written one only in case, or not at all, and must still find
    // the value.
    EXPECT_EQ(GetPrinterDataExW(h, c.asked.c_str(), c.asked.c_str(), &type, reinterpret_cast<LPBYTE>(&got), sizeof got,
                                &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(got, tag);
    DWORD cb = 0, count = 0;
    EXPECT_EQ(EnumPrinterDataExW(h, c.asked.c_str(), nullptr, 0, &cb, &count), DWORD(ERROR_MORE_DATA));
    std::vector<BYTE> all(cb);
    // Enumerating under the asked key returns the value's name as first written, not as asked.
    ASSERT_EQ(EnumPrinterDataExW(h, c.asked.c_str(), all.data(), cb, &cb, &count), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_ENUM_VALUESW *>(all.data())->pValueName), c.written);
  }
  ClosePrinter(h);
}

TEST_F(SpoolerTest, AFailingPrinterDataWriteChangesNothing) {
  Standin_SetAdministrator(TRUE);
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  DWORD one = 1, two = 2, got = 0, needed = 0;
  ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"V"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4), 0u);
  // The next printer data write fails with ERROR_DISK_FULL. The read after it shows the earlier
  // value 1 still in place.
  Standin_FailPrinterDataWrites(1, ERROR_DISK_FULL);
  EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"V"), REG_DWORD, reinterpret_cast<LPBYTE>(&two), 4),
            DWORD(ERROR_DISK_FULL));
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"V"), nullptr, reinterpret_cast<LPBYTE>(&got), 4, &needed), 0u);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"V"), REG_DWORD, reinterpret_cast<LPBYTE>(&two), 4), 0u)
      << "one fault only";
  ClosePrinter(h);
}

// ---- forms ------------------------------------------------------------------------

TEST_F(SpoolerTest, BuiltInFormsHaveTheirSizesAndPositions) {
  HANDLE h = Open();
  // count starts at 7, so the size query is seen to reset it to 0.
  DWORD needed = 0, count = 7;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 0u);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &count));
  auto *forms = reinterpret_cast<FORM_INFO_1W *>(buf.data());
  struct Case {
    // position is a 1-based index into the enumeration; gaps between cases are forms left
    // unchecked.
    DWORD position;  // 1-based
    const char *name;
    LONG cx, cy;
  } cases[] = {{1, "Letter", 215900, 279400}, {3, "Tabloid", 279400, 431800}, {4, "Ledger", 431800, 279400},
               {5, "Legal", 215900, 355600},  {7, "Executive", 184150, 266700}, {8, "A3", 297000, 420000},
               {9, "A4", 210000, 297000},     {11, "A5", 148000, 210000},      {12, "B4 (JIS)", 257000, 364000},
               {13, "B5 (JIS)", 182000, 257000}, {20, "Envelope #10", 104775, 241300},
               {27, "Envelope DL", 110000, 220000}, {28, "Envelope C5", 162000, 229000}};
  // Sizes are in thousandths of a millimetre: Letter's 215900 is 8.5 inches times 25.4 mm. An
  // imageable area whose right edge equals cx spans the full width.
  for (const Case &c : cases) {
    ASSERT_LE(c.position, count);
    const FORM_INFO_1W &f = forms[c.position - 1];
    EXPECT_EQ(U8(f.pName), c.name);
    EXPECT_EQ(f.Flags, DWORD(FORM_BUILTIN)) << c.name;
    EXPECT_EQ(f.Size.cx, c.cx) << c.name;
    EXPECT_EQ(f.Size.cy, c.cy) << c.name;
    EXPECT_EQ(f.ImageableArea.right, c.cx) << c.name;
  }
  // GetForm: a size query without a buffer, then the form; names in any case.
  EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"a4"), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // The size is the record plus "A4" and its terminator, 6 bytes.
  EXPECT_EQ(needed, sizeof(FORM_INFO_1W) + sizeof(u"A4"));
  std::vector<BYTE> one(needed);
  ASSERT_TRUE(GetFormW(h, const_cast<LPWSTR>(u"a4"), 1, one.data(), needed, &needed));
  EXPECT_EQ(U8(reinterpret_cast<FORM_INFO_1W *>(one.data())->pName), "A4");
  // An unknown name fails with ERROR_INVALID_FORM_NAME.
  EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"A9 Giant"), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FORM_NAME));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, UserFormsAreAddedLastAndOnlyByAdministrators) {
  // The handle is opened without defaults while the caller is a standard user.
  HANDLE h = Open();
  FORM_INFO_1W form = {FORM_USER, const_cast<LPWSTR>(u"Label 100x50"), {100000, 50000}, {1000, 1000, 99000, 49000}};
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  Standin_SetAdministrator(TRUE);
  // The same use handle adds the form once the caller is an administrator. The form calls check
  // the caller at each call, unlike the printer data calls, which check the handle's rights.
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  DWORD needed = 0, count = 0;
  EnumFormsW(h, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &count));
  // A user form is listed last, after all built-in forms.
  const FORM_INFO_1W &last = reinterpret_cast<FORM_INFO_1W *>(buf.data())[count - 1];
  EXPECT_EQ(U8(last.pName), "Label 100x50");
  EXPECT_EQ(last.Flags, DWORD(FORM_USER));
  EXPECT_EQ(last.ImageableArea.right, 99000);

  // Refused cases: the same name in another case, a built-in name, an area 1001 wide on a form
  // 1000 wide, an empty name, and a name longer than the 32 characters of DEVMODE's form-name
  // field.
  struct Case {
    LPCWSTR name;
    SIZEL size;
    RECTL area;
    DWORD error;
  } refused[] = {
      {u"LABEL 100X50", {1000, 1000}, {0, 0, 1000, 1000}, ERROR_FILE_EXISTS},
      {u"Letter", {1000, 1000}, {0, 0, 1000, 1000}, ERROR_FILE_EXISTS},
      {u"Too Big Area", {1000, 1000}, {0, 0, 1001, 1000}, ERROR_INVALID_PARAMETER},
      {u"", {1000, 1000}, {0, 0, 1000, 1000}, ERROR_INVALID_PARAMETER},
      {u"A name far too long for a DEVMODE form", {1000, 1000}, {0, 0, 1000, 1000}, ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : refused) {
    FORM_INFO_1W f = {FORM_USER, const_cast<LPWSTR>(c.name), c.size, c.area};
    EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&f))) << U8(c.name);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.name);
  }
  // A built-in form cannot be deleted; the call fails with ERROR_INVALID_PARAMETER rather than a
  // not-found error.
  EXPECT_FALSE(DeleteFormW(h, const_cast<LPWSTR>(u"Letter")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Size and area are widened together, so the area stays inside the size. SetFormW finds the form
  // in any case.
  form.Size.cx = 120000;
  form.ImageableArea.right = 120000;
  EXPECT_TRUE(SetFormW(h, const_cast<LPWSTR>(u"label 100x50"), 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"label 100x50")));
  // The second delete finds no form: ERROR_INVALID_FORM_NAME.
  EXPECT_FALSE(DeleteFormW(h, const_cast<LPWSTR>(u"label 100x50")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FORM_NAME));
  ClosePrinter(h);
}

// An injected form fault fails one form write each and changes nothing.
TEST_F(SpoolerTest, FormWriteFaultsChangeNothing) {
  Standin_SetAdministrator(TRUE);
  HANDLE h = Open();
  FORM_INFO_1W form = {FORM_USER, const_cast<LPWSTR>(u"Card"), {88900, 152400}, {0, 0, 88900, 152400}};
  // A count of 3 with error 0: the add fails with ERROR_CANTWRITE and leaves no form behind.
  Standin_FailFormWrites(3, 0);
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANTWRITE));
  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"Card"), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FORM_NAME));
  // A later call sets the count anew: exactly one fault with ERROR_DISK_FULL, after which the add
  // succeeds.
  Standin_FailFormWrites(1, ERROR_DISK_FULL);
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form))) << "one fault only";
  // Two faults: SetFormW and the first DeleteFormW fail and the form survives both, so the third
  // call deletes it.
  Standin_FailFormWrites(2, 0);
  EXPECT_FALSE(SetFormW(h, const_cast<LPWSTR>(u"Card"), 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_FALSE(DeleteFormW(h, const_cast<LPWSTR>(u"Card")));
  EXPECT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"Card")));
  ClosePrinter(h);
}

// ---- jobs ---------------------------------------------------------------------------

TEST_F(SpoolerTest, WrittenBytesReachTheSpoolFileAndTheJobNamesItsOwnerAndMachine) {
  // The job's machine name is this computer name with two leading backslashes.
  Standin_SetComputerName(u"PRINTHOST");
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Report");
  ASSERT_NE(job, 0u) << GetLastError();
  ASSERT_TRUE(StartPagePrinter(h));
  // Two parts of printer data, each written without its terminator (sizeof - 1).
  const char part1[] = "\x1B%-12345X@PJL\r\n", part2[] = ") HP-PCL XL;2;0\r\n";
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, (LPVOID)part1, sizeof part1 - 1, &written));
  EXPECT_EQ(written, sizeof part1 - 1);
  ASSERT_TRUE(WritePrinter(h, (LPVOID)part2, sizeof part2 - 1, &written));
  ASSERT_TRUE(EndPagePrinter(h));

  DWORD needed = 0;
  // While the document is open, GetJobW level 1 follows the same size protocol as GetPrinterW.
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(h, job, 1, buf.data(), needed, &needed));
  auto *j1 = reinterpret_cast<JOB_INFO_1W *>(buf.data());
  EXPECT_EQ(j1->JobId, job);
  EXPECT_EQ(U8(j1->pUserName), "tavlin");
  EXPECT_EQ(U8(j1->pMachineName), "\\\\PRINTHOST");
  EXPECT_EQ(U8(j1->pDocument), "Report");
  EXPECT_EQ(U8(j1->pPrinterName), U8(kPrinter));
  // While spooling the job is marked JOB_STATUS_SPOOLING; as the only job in the queue it is at
  // position 1.
  EXPECT_EQ(j1->Status, DWORD(JOB_STATUS_SPOOLING));
  EXPECT_EQ(j1->Position, 1u);
  ASSERT_TRUE(EndDocPrinter(h));

  // After EndDocPrinter the spool file holds both parts in the order written.
  EXPECT_EQ(ReadFile(SpoolFile(job)), std::string(part1) + part2);
  GetJobW(h, job, 2, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetJobW(h, job, 2, buf.data(), needed, &needed));
  auto *j2 = reinterpret_cast<JOB_INFO_2W *>(buf.data());
  // Size is the bytes written, both arrays less their terminators. TotalPages counts the one
  // StartPage/EndPage pair, and Status 0 means waiting in the queue.
  EXPECT_EQ(j2->Size, DWORD(sizeof part1 + sizeof part2 - 2));
  EXPECT_EQ(j2->TotalPages, 1u);
  EXPECT_EQ(j2->Status, 0u) << "waiting in the queue";
  EXPECT_EQ(U8(j2->pDriverName), U8(kDriver));
  EXPECT_EQ(U8(j2->pNotifyName), "tavlin");

  // The owner is the user who printed, also when that user impersonates.
  ASSERT_TRUE(Standin_ImpersonateUser(u"alice", u"S-1-5-21-7-8-9-1005", FALSE));
  // The second job is started while another user is impersonated, so its owner is that user. It
  // queues at position 2, behind the first.
  DWORD second = StartDoc(h, u"Other");
  ASSERT_TRUE(EndDocPrinter(h));
  Standin_RevertImpersonation();
  GetJobW(h, second, 1, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetJobW(h, second, 1, buf.data(), needed, &needed));
  EXPECT_EQ(U8(reinterpret_cast<JOB_INFO_1W *>(buf.data())->pUserName), "alice");
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W *>(buf.data())->Position, 2u);

  // An id no job has fails with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(GetJobW(h, 999, 1, buf.data(), DWORD(buf.size()), &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(h);
}

// A job is looked up by its id, yet answered only through its own printer,
// at its place among that printer's jobs alone.
TEST_F(SpoolerTest, AJobIsFoundThroughItsOwnPrinterAtItsPlaceInThatQueue) {
  Standin_SetAdministrator(TRUE);
  // A second printer on LPT1: spreads the jobs over two queues: a and c go to the first printer, b
  // to the second.
  ASSERT_TRUE(AddPrinter(u"Second", u"LPT1:", 0));
  Standin_SetAdministrator(FALSE);
  HANDLE first = Open(), second = Open(0, u"Second");
  const DWORD a = StartDoc(first, u"A");
  ASSERT_TRUE(EndDocPrinter(first));
  const DWORD b = StartDoc(second, u"B");
  ASSERT_TRUE(EndDocPrinter(second));
  const DWORD c = StartDoc(first, u"C");
  ASSERT_TRUE(EndDocPrinter(first));
  struct Case {
    HANDLE h;
    DWORD job;
    DWORD position;  // 0: not a job of that printer
  } cases[] = {{first, a, 1}, {second, b, 1}, {first, c, 2}, {second, a, 0}, {first, b, 0}};
  for (DWORD level : {1u, 2u})
    for (const Case &k : cases) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", job " << k.job);
      std::vector<BYTE> buf(4096);
      DWORD needed = 0;
      if (!k.position) {
        EXPECT_FALSE(GetJobW(k.h, k.job, level, buf.data(), DWORD(buf.size()), &needed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        continue;
      }
      ASSERT_TRUE(GetJobW(k.h, k.job, level, buf.data(), DWORD(buf.size()), &needed)) << GetLastError();
      const DWORD position = level == 1 ? reinterpret_cast<JOB_INFO_1W *>(buf.data())->Position
                                        : reinterpret_cast<JOB_INFO_2W *>(buf.data())->Position;
      EXPECT_EQ(position, k.position);
    }
  // Deleting must also go through the job's own printer.
  EXPECT_FALSE(SetJobW(second, a, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(SetJobW(first, a, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
  ClosePrinter(first);
  ClosePrinter(second);
}

// The status text a driver gives a job (JOB_INFO_1 or 2 pStatus) is shown by
// both levels until it is replaced or cleared; a null one leaves it, and the
// text goes with its job.
TEST_F(SpoolerTest, AJobShowsTheStatusTextItWasGivenUntilItIsClearedOrTheJobGoes) {
  HANDLE h = Open();
  const DWORD job = StartDoc(h, u"Form");
  ASSERT_NE(job, 0u) << GetLastError();
  // Returns "(no job)" when GetJobW fails and "(none)" for a null pStatus.
  auto status = [&](DWORD level) -> std::string {
    std::vector<BYTE> buf(4096);
    DWORD needed = 0;
    if (!GetJobW(h, job, level, buf.data(), DWORD(buf.size()), &needed)) return "(no job)";
    LPWSTR text = level == 1 ? reinterpret_cast<JOB_INFO_1W *>(buf.data())->pStatus
                             : reinterpret_cast<JOB_INFO_2W *>(buf.data())->pStatus;
    return text ? U8(text) : "(none)";
  };
  EXPECT_EQ(status(1), "(none)");
  JOB_INFO_1W one = {};
  one.pStatus = const_cast<LPWSTR>(u"first text");
  // SetJobW with Command 0 sets the job's fields from the record given, here its status text while
  // still spooling.
  ASSERT_TRUE(SetJobW(h, job, 1, reinterpret_cast<BYTE *>(&one), 0)) << GetLastError();
  EXPECT_EQ(status(1), "first text");
  JOB_INFO_2W two = {};
  two.pStatus = const_cast<LPWSTR>(u"second text \u00e9");
  // Level 2 replaces the text. The non-ASCII character is kept and comes back as two UTF-8 bytes.
  ASSERT_TRUE(SetJobW(h, job, 2, reinterpret_cast<BYTE *>(&two), 0)) << GetLastError();
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(status(1), "second text \xc3\xa9");
  EXPECT_EQ(status(2), "second text \xc3\xa9");
  one.pStatus = nullptr;  // the document's name alone changes
  one.pDocument = const_cast<LPWSTR>(u"Renamed");
  // A null pStatus leaves the text as it was.
  ASSERT_TRUE(SetJobW(h, job, 1, reinterpret_cast<BYTE *>(&one), 0));
  EXPECT_EQ(status(1), "second text \xc3\xa9");
  // An empty text clears it: level 2 then reports a null pointer, not an empty string.
  one.pStatus = const_cast<LPWSTR>(u"");
  ASSERT_TRUE(SetJobW(h, job, 1, reinterpret_cast<BYTE *>(&one), 0));
  EXPECT_EQ(status(2), "(none)");
  one.pStatus = const_cast<LPWSTR>(u"gone with the job");
  ASSERT_TRUE(SetJobW(h, job, 1, reinterpret_cast<BYTE *>(&one), 0));
  // The job is deleted while it holds a text. The next job starts without one, so the text left
  // with its job.
  ASSERT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(status(1), "(no job)");
  const DWORD next = StartDoc(h, u"Next");
  ASSERT_TRUE(EndDocPrinter(h));
  std::vector<BYTE> buf(4096);
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(h, next, 1, buf.data(), DWORD(buf.size()), &needed));
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W *>(buf.data())->pStatus, nullptr);
  ClosePrinter(h);
}

// A job keeps the DEVMODE it was spooled with through its pages and its end,
// also a job an earlier version kept with its DEVMODE in the job's own row;
// a job spooled without one has none.
TEST_F(SpoolerTest, AJobKeepsTheDevModeItWasSpooledWith) {
  const std::vector<BYTE> given = MakeDevMode(3000, 0x5A, DMORIENT_LANDSCAPE);
  const std::string expected(given.begin(), given.end());
  // The DEVMODE passed in PRINTER_DEFAULTS at open is the one the handle's jobs are spooled with.
  PRINTER_DEFAULTSW defaults = {nullptr, reinterpret_cast<LPDEVMODEW>(const_cast<BYTE *>(given.data())),
                                PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults)) << GetLastError();
  const DWORD job = StartDoc(h, u"With settings");
  ASSERT_NE(job, 0u) << GetLastError();
  // Three empty pages: the DEVMODE must survive the page calls.
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(StartPagePrinter(h));
    ASSERT_TRUE(EndPagePrinter(h));
  }
  EXPECT_EQ(JobDevMode(h, job), expected) << "while spooling";
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(JobDevMode(h, job), expected) << "spooled";

  // The same job as an earlier version kept it.
  sqlite3 *db = nullptr;
  // Writes the same DEVMODE straight into the devmode column of the job's row. GetJobW must still
  // return it byte for byte.
  ASSERT_EQ(SQLITE_OK, sqlite3_open((HomeDir() + "/state.db").c_str(), &db));
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt *st = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "UPDATE spl_jobs SET devmode = ?1 WHERE id = ?2", -1, &st, nullptr));
  sqlite3_bind_blob(st, 1, expected.data(), int(expected.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, job);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(JobDevMode(h, job), expected) << "kept in the job's row";
  ClosePrinter(h);

  // A handle without defaults in a test that set no per-user or global DEVMODE, so the job has
  // none and JobDevMode returns empty.
  HANDLE plain = Open();
  const DWORD second = StartDoc(plain, u"Without");
  ASSERT_NE(second, 0u) << GetLastError();
  ASSERT_TRUE(EndDocPrinter(plain));
  EXPECT_EQ(JobDevMode(plain, second), std::string());
  ClosePrinter(plain);
}

// A job gives back the DEVMODE it was spooled with byte for byte, whatever
// its private bytes hold (the job keeps mostly-zero ones packed), through
// GetJobW and EnumJobsW, while spooling and after; one kept unpacked, as
// earlier versions kept every DEVMODE, reads the same.
TEST_F(SpoolerTest, AJobGivesBackItsDevModeWhateverItsPrivateBytesHold) {
  // Builds size zero bytes and sets only the listed positions.
  auto sparse = [](size_t size, std::vector<std::pair<size_t, BYTE>> set) {
    std::vector<BYTE> bytes(size, 0);
    for (auto [at, value] : set) bytes[at] = value;
    return bytes;
  };
  std::vector<BYTE> scattered(60000, 0);
  unsigned seed = 7;
  // Positions advance by gaps of 1 to 97 taken from a seeded sequence, and each byte set is 1 to
  // 255, never zero. The 60000 bytes therefore hold zero runs of every length from 0 to 96 between
  // non-zero bytes.
  for (size_t at = 0; at < scattered.size(); at += 1 + (seed = seed * 1103515245u + 12345u) % 97)
    scattered[at] = BYTE(1 + (seed >> 16) % 255);
  std::vector<BYTE> alternating(2000);
  // Alternating 0 and 1, so no zero run is longer than one byte.
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = BYTE(i & 1);
  const struct {
    const char *what;
    std::vector<BYTE> privateBytes;
    // Only "all zeros" and "ends in a byte" are marked small: their kept form must take under a
    // quarter of the DEVMODE's size.
    bool small;  // kept in a small part of its size
  } kCases[] = {
      {"no private bytes", {}, false},
      {"all zeros", std::vector<BYTE>(10596, 0), true},
      {"no zeros", std::vector<BYTE>(3000, 0x5A), false},
      {"single bytes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, false},
      {"runs of every length",
       sparse(400, {{0, 1}, {2, 2}, {5, 3}, {9, 4}, {14, 5}, {20, 6}, {27, 7}, {100, 8}, {101, 9}, {398, 10}}), false},
      {"ends in short zeros", sparse(300, {{0, 1}, {150, 2}, {297, 3}}), false},
      {"ends in a byte", sparse(5000, {{4999, 0xFF}}), true},
      {"alternating", alternating, false},
      {"scattered", scattered, false},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    // The DEVMODE is filled with 0, then the case's private bytes are copied in after the public
    // part.
    std::vector<BYTE> given = MakeDevMode(WORD(c.privateBytes.size()), 0, DMORIENT_PORTRAIT);
    std::copy(c.privateBytes.begin(), c.privateBytes.end(), given.begin() + sizeof(DEVMODEW));
    const std::string expected(given.begin(), given.end());
    PRINTER_DEFAULTSW defaults = {nullptr, reinterpret_cast<LPDEVMODEW>(given.data()), PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults)) << GetLastError();
    const DWORD job = StartDoc(h, u"Settings");
    ASSERT_NE(job, 0u) << GetLastError();
    ASSERT_TRUE(StartPagePrinter(h));
    // EXPECT_TRUE on the string comparison keeps a failure from printing the whole DEVMODE.
    EXPECT_TRUE(JobDevMode(h, job) == expected) << "while spooling";
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_TRUE(JobDevMode(h, job) == expected) << "spooled";
    DWORD needed = 0, count = 0;
    // Lists jobs 0 to 9 at level 2. Each case deletes its job at the end, so the queue holds this
    // job alone.
    EnumJobsW(h, 0, 10, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, buf.data(), needed, &needed, &count)) << GetLastError();
    ASSERT_EQ(count, 1u);
    const auto *listed = reinterpret_cast<const JOB_INFO_2W *>(buf.data())->pDevMode;
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(std::string(reinterpret_cast<const char *>(listed), expected.size()) == expected) << "listed";

    // The size the job keeps, and the same DEVMODE kept unpacked as the
    // versions before kept it: apart from the row, and in the row.
    sqlite3 *db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((HomeDir() + "/state.db").c_str(), &db));
    sqlite3_busy_timeout(db, 5000);
    // Prepares sql, binds the job id to ?1 and, when asked, the expected DEVMODE to ?2. It steps
    // to the end and returns the first column of the last row, or -1 when no row came back.
    auto run = [&](const char *sql, bool bindDevMode) {
      sqlite3_stmt *st = nullptr;
      EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql, -1, &st, nullptr)) << sqlite3_errmsg(db);
      sqlite3_bind_int64(st, 1, job);
      if (bindDevMode) sqlite3_bind_blob(st, 2, expected.data(), int(expected.size()), SQLITE_TRANSIENT);
      long long value = -1;
      for (int rc; (rc = sqlite3_step(st)) != SQLITE_DONE;) {
        if (rc != SQLITE_ROW) {
          ADD_FAILURE() << sqlite3_errmsg(db);
          break;
        }
        value = sqlite3_column_int64(st, 0);
      }
      sqlite3_finalize(st);
      return value;
    };
    // The kept size may never exceed the given bytes. For "all zeros" the DEVMODE is
    // sizeof(DEVMODEW) + 10596 bytes, and the kept form must be under a quarter of that.
    const long long kept = run("SELECT length(devmode) FROM spl_jobs WHERE id = ?1", false);
    EXPECT_LE(kept, (long long)expected.size());
    if (c.small) {
      EXPECT_LT(kept * 4, (long long)expected.size()) << "a DEVMODE of zeros is kept packed";
    }
    // Moves the DEVMODE out of the row into spl_job_devmodes, unpacked; the job must now read it
    // from there.
    run("UPDATE spl_jobs SET devmode = NULL WHERE id = ?1", false);
    run("INSERT INTO spl_job_devmodes(job_id, devmode) VALUES(?1, ?2)", true);
    EXPECT_TRUE(JobDevMode(h, job) == expected) << "kept apart unpacked";
    // A 4-byte zero blob in the row does not win, because the DEVMODE in spl_job_devmodes is read
    // first.
    run("UPDATE spl_jobs SET devmode = zeroblob(4) WHERE id = ?1", false);
    EXPECT_TRUE(JobDevMode(h, job) == expected) << "the one kept apart comes before the row's";
    // Finally only the row holds it, again unpacked.
    run("DELETE FROM spl_job_devmodes WHERE job_id = ?1", false);
    run("UPDATE spl_jobs SET devmode = ?2 WHERE id = ?1", true);
    EXPECT_TRUE(JobDevMode(h, job) == expected) << "kept in the row unpacked";
    sqlite3_close(db);
    // Deleting the job keeps the queue to one job for the next case's EnumJobsW count.
    EXPECT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_DELETE));
    ClosePrinter(h);
  }
}

TEST_F(SpoolerTest, WriteFaultsWriteShortOrFail) {
  HANDLE h = Open();
  ASSERT_NE(StartDoc(h, u"Faults"), 0u);
  const char data[] = "0123456789";
  DWORD written = 99;
  // One short write: the call succeeds having written 5 of the 10 bytes.
  Standin_FailPrinterWrites(1, TRUE, 0);
  ASSERT_TRUE(WritePrinter(h, (LPVOID)data, 10, &written));
  EXPECT_EQ(written, 5u);
  // One failed write: FALSE with ERROR_NOT_READY, and written set to 0.
  Standin_FailPrinterWrites(1, FALSE, ERROR_NOT_READY);
  EXPECT_FALSE(WritePrinter(h, (LPVOID)data, 10, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
  EXPECT_EQ(written, 0u);
  // The faults are used up, so the next write takes all 10 bytes.
  ASSERT_TRUE(WritePrinter(h, (LPVOID)data, 10, &written));
  EXPECT_EQ(written, 10u);
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, BufferedWritesReachTheSpoolFileUnchanged) {
  // Writes of every size around the spooler's buffer: empty, single bytes,
  // the driver's blocks, blocks that fill the buffer exactly or cross it,
  // and blocks larger than the buffer that go straight through.
  const size_t kSizes[] = {0, 1, 512, 511, 65536 - 1024, 1024, 1, 65536, 3, 200000, 512, 65535, 65537, 7};
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Sizes");
  ASSERT_NE(job, 0u);
  std::string expected;
  unsigned seed = 1;
  // The running total is 1024 after the 1, 512 and 511-byte blocks, and exactly 65536 after the
  // 64512-byte block. Blocks come from a seeded sequence, so any lost, repeated or reordered byte
  // shows in the comparison.
  for (size_t size : kSizes) {
    std::string block(size, '\0');
    for (char &c : block) c = char((seed = seed * 1103515245u + 12345u) >> 16);
    DWORD written = 99;
    ASSERT_TRUE(WritePrinter(h, block.data(), DWORD(size), &written)) << size;
    EXPECT_EQ(written, DWORD(size));
    expected += block;
  }
  ASSERT_TRUE(EndDocPrinter(h));
  // EXPECT_TRUE keeps a failure from printing hundreds of kilobytes.
  EXPECT_TRUE(ReadFile(SpoolFile(job)) == expected) << "the spool file differs from what was written";
  DWORD needed = 0;
  GetJobW(h, job, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(h, job, 2, buf.data(), needed, &needed));
  // Size counts every byte written, the empty write included as zero.
  EXPECT_EQ(reinterpret_cast<JOB_INFO_2W *>(buf.data())->Size, DWORD(expected.size()));
  ClosePrinter(h);
}

// A write the file system refuses (here: past the process's file-size limit)
// fails the call that meets it and every later one, and the document: the
// job ends marked with the error, which EndDocPrinter reports.
TEST_F(SpoolerTest, AFailedSpoolFileWriteFailsTheDocument) {
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Too big");
  ASSERT_NE(job, 0u);
  struct rlimit old;
  // The current limit is saved so it can be restored below.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore = {}, previous = {};
  // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = old;
  // The soft limit is 100000 bytes. 1000 blocks of 512 bytes make 512000 bytes, so some
  // WritePrinter must fail within the loop even if writes are buffered.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string block(512, 'x');
  DWORD written = 0, error = 0;
  int failedAt = -1;
  for (int i = 0; i < 1000 && failedAt < 0; ++i) {
    if (!WritePrinter(h, (LPVOID)block.data(), 512, &written)) {
      failedAt = i;
      error = GetLastError();
    }
  }
  // A further one-byte write after the failure.
  const BOOL later = WritePrinter(h, (LPVOID)block.data(), 1, &written);
  const DWORD laterError = GetLastError();
  // Limit and signal are restored before any ASSERT, since a failed ASSERT returns from the test
  // and would leave them set for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  ASSERT_GE(failedAt, 0) << "no write failed";
  EXPECT_LT(failedAt, 1000);
  EXPECT_EQ(error, DWORD(ERROR_FILE_TOO_LARGE));
  EXPECT_FALSE(later) << "a failed document takes no more bytes";
  EXPECT_EQ(laterError, DWORD(ERROR_FILE_TOO_LARGE));
  // The last error is cleared, so EndDocPrinter is seen to set ERROR_FILE_TOO_LARGE itself.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_TOO_LARGE));
  DWORD needed = 0;
  GetJobW(h, job, 1, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(h, job, 1, buf.data(), needed, &needed));
  // The failed job stays in the queue, marked JOB_STATUS_ERROR.
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W *>(buf.data())->Status, DWORD(JOB_STATUS_ERROR));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, DocumentCallsFollowTheirOrder) {
  HANDLE h = Open();
  DWORD written = 0;
  // Without StartDoc, both writing and ending fail with ERROR_SPL_NO_STARTDOC.
  EXPECT_FALSE(WritePrinter(h, (LPVOID)"x", 1, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  // The "NT EMF 1.008" datatype is refused with ERROR_INVALID_DATATYPE.
  EXPECT_EQ(StartDoc(h, u"EMF", nullptr, u"NT EMF 1.008"), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATATYPE));

  // A job cancelled from another handle refuses further data.
  DWORD job = StartDoc(h, u"Cancelled");
  ASSERT_NE(job, 0u);
  // A second StartDoc on a handle whose document is still open fails.
  EXPECT_EQ(StartDoc(h, u"Twice"), 0u);
  HANDLE other = Open();
  // Cancelling from a second use handle of the same user is allowed. The next write through the
  // first handle fails with ERROR_PRINT_CANCELLED, yet EndDocPrinter still succeeds.
  ASSERT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_FALSE(WritePrinter(h, (LPVOID)"x", 1, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EXPECT_TRUE(EndDocPrinter(h));

  // An aborted job leaves the queue; other users' jobs need administer rights.
  job = StartDoc(h, u"Aborted");
  // AbortPrinter ends the open document and removes its job.
  ASSERT_TRUE(AbortPrinter(h));
  DWORD needed = 0, count = 0;
  // With no buffer EnumJobsW succeeds only when there is nothing to list. Count 0 shows that both
  // the cancelled and the aborted job are gone.
  EXPECT_TRUE(EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(Standin_ImpersonateUser(u"bob", u"S-1-5-21-7-8-9-1006", FALSE));
  // Spooled through h while bob is impersonated, so bob owns this job.
  job = StartDoc(h, u"Bob's");
  ASSERT_TRUE(EndDocPrinter(h));
  Standin_RevertImpersonation();
  // other is a use handle of the test's own user, so deleting bob's job is refused.
  EXPECT_FALSE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Bob's waiting job makes the null-buffer enumeration fail with ERROR_INSUFFICIENT_BUFFER.
  EXPECT_FALSE(EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << "a waiting job";
  ClosePrinter(other);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, AJobPrintedToAFileLeavesTheQueue) {
  HANDLE h = Open();
  std::u16string out;
  // The host path is converted to the Windows form DOC_INFO's pOutputFile expects.
  ASSERT_TRUE(Standin_PosixPathToWin((HomeDir() + "/out.prn").c_str(), out));
  DWORD job = StartDoc(h, u"To file", out.c_str());
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, (LPVOID)"PCLXL", 5, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadFile(HomeDir() + "/out.prn"), "PCLXL");
  DWORD needed = 0;
  // After EndDocPrinter the job printed to a file is no longer in the queue.
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(h);
}

// ---- ports, drivers and the default printer --------------------------------------------

TEST_F(SpoolerTest, PortTransceiveAnswersWhatWasConfigured) {
  // Sets what the port's monitor answers for IPAddress. The same call writes the address under the
  // monitor's registry key, as checked at the end.
  ASSERT_TRUE(Standin_SetXcvAnswer(kTcpPort, u"IPAddress", u"192.168.0.10"));
  std::u16string xcvName = std::u16string(u",XcvPort ") + kTcpPort;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE x = nullptr;
  // A standard user is refused SERVER_ACCESS_ADMINISTER on the Xcv handle, but opening without
  // defaults succeeds.
  EXPECT_FALSE(OpenPrinterW(xcvName.data(), &x, &admin));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(OpenPrinterW(xcvName.data(), &x, nullptr));

  DWORD needed = 0, status = 0;
  // XcvDataW returns TRUE once the monitor was reached and puts the monitor's own result in
  // status. Here that is insufficient buffer, with needed covering 12 characters and the
  // terminator: 26 bytes.
  ASSERT_TRUE(XcvDataW(x, u"IPAddress", nullptr, 0, nullptr, 0, &needed, &status));
  EXPECT_EQ(status, DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, sizeof(u"192.168.0.10"));
  std::vector<BYTE> buf(needed);
  // The data name matches in any case.
  ASSERT_TRUE(XcvDataW(x, u"ipaddress", nullptr, 0, buf.data(), needed, &needed, &status));
  EXPECT_EQ(status, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(U8(reinterpret_cast<LPCWSTR>(buf.data())), "192.168.0.10");
  // For a name the monitor does not know, the call still succeeds, with needed 0 and an error in
  // status.
  ASSERT_TRUE(XcvDataW(x, u"DeviceID", nullptr, 0, nullptr, 0, &needed, &status));
  EXPECT_EQ(needed, 0u) << "the monitor does not know it";
  EXPECT_NE(status, DWORD(ERROR_SUCCESS));
  ClosePrinter(x);

  HANDLE p = Open();
  // A plain printer handle is not an Xcv handle; XcvDataW fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(XcvDataW(p, u"IPAddress", nullptr, 0, nullptr, 0, &needed, &status));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  ClosePrinter(p);

  // The TCP/IP monitor's registry key holds the same address, and loses it with the answer.
  const std::u16string key =
      std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\") +
      kTcpPort;
  WCHAR value[32] = {};
  DWORD cb = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), u"IPAddress", RRF_RT_REG_SZ, nullptr, value, &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(U8(value), "192.168.0.10");
  // A null answer removes it, and the registry value goes with it.
  ASSERT_TRUE(Standin_SetXcvAnswer(kTcpPort, u"IPAddress", nullptr));
  cb = sizeof value;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), u"IPAddress", RRF_RT_REG_SZ, nullptr, value, &cb),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolerTest, DriverLevelsNameFilesInTheDriverDirectory) {
  HANDLE h = Open();
  const std::string dir = U8(TestBinDirWin());  // ends with a backslash
  DWORD needed = 0;
  // The size query for level 2 fails in the usual way.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  for (DWORD level : {1u, 2u, 3u}) {
    GetPrinterDriverW(h, nullptr, level, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, level, buf.data(), needed, &needed)) << level;
    // DRIVER_INFO_2W's fields are the first fields of DRIVER_INFO_3W, so levels 2 and 3 are read
    // through the level-3 layout; the level-3 fields are checked only at level 3.
    auto *d = reinterpret_cast<DRIVER_INFO_3W *>(buf.data());
    if (level == 1) {
      EXPECT_EQ(U8(reinterpret_cast<DRIVER_INFO_1W *>(buf.data())->pName), U8(kDriver));
      continue;
    }
    EXPECT_EQ(d->cVersion, 3u);
    EXPECT_EQ(U8(d->pEnvironment), "Windows x64");
    EXPECT_EQ(U8(d->pDriverPath), dir + "TAVLIN_X.DLL");
    EXPECT_EQ(U8(d->pConfigFile), dir + "TAVLIN_C.DLL");
    EXPECT_EQ(U8(d->pDataFile), dir + "TAVLIN_D.XDT");
    if (level == 3) {
      EXPECT_EQ(U8(d->pDependentFiles), dir + "TAVLIN_U.DLL");
      // The first name has dir.size() + 12 characters, so the second begins after it and its
      // terminator, at dir.size() + 13. This counts characters by UTF-8 bytes and holds while the
      // directory is ASCII.
      const WCHAR *second = d->pDependentFiles + dir.size() + 13;
      EXPECT_EQ(U8(second), dir + "TAVLIN_D.DLL");
      // The second name ends at index dir.size() + 12; the character after that terminator must be
      // zero.
      EXPECT_EQ(second[dir.size() + 12 + 1], 0) << "an empty name ends the list";
    }
  }
  // Only the x64 environment is known; asking for x86 fails with ERROR_INVALID_ENVIRONMENT.
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows NT x86"), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ENVIRONMENT));

  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  std::vector<BYTE> dirBuf(needed);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, dirBuf.data(), needed, &needed));
  // The directory comes back without its trailing backslash.
  EXPECT_EQ(U8(reinterpret_cast<LPCWSTR>(dirBuf.data())) + "\\", dir);
  ClosePrinter(h);
}

// A host program installs its driver at every start: the driver and the
// directory recorded as they are given write nothing to the database; a
// change of either is recorded.
TEST_F(SpoolerTest, InstallingTheDriverAgainUnchangedWritesNothing) {
  const std::string db = HomeDir() + "/state.db";
  Standin_SetAdministrator(TRUE);
  // Takes a snapshot of the database and its write-ahead log. The log must not be empty, so a
  // write is seen as a change in either file.
  const std::string log = ReadFile(db + "-wal"), data = ReadFile(db);
  ASSERT_FALSE(log.empty());
  // The same directory and the same driver as SetUp: both files must stay byte for byte as they
  // were.
  ASSERT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
  ASSERT_TRUE(InstallDriver());
  EXPECT_TRUE(ReadFile(db + "-wal") == log && ReadFile(db) == data) << "the database was written";

  auto driverDirectory = [] {
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
    // One spare character past needed keeps the string terminated whatever the call writes.
    std::vector<BYTE> buf(needed + sizeof(WCHAR));
    EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), needed, &needed));
    return U8(reinterpret_cast<LPCWSTR>(buf.data()));
  };
  // A changed directory is recorded and reported at once.
  ASSERT_TRUE(Standin_SetPrinterDriverDirectory(u"C:\\Drivers\\Other"));
  EXPECT_EQ("C:\\Drivers\\Other", driverDirectory());
  // Reinstalls with another help file and a single dependent. Both are then named in the new
  // directory, and the list ends after TAVLIN_U.DLL.
  ASSERT_TRUE(InstallDriver(u"OTHER.CHM", u"TAVLIN_U.DLL"));
  Standin_SetAdministrator(FALSE);
  HANDLE h = Open();
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
  const auto *d = reinterpret_cast<const DRIVER_INFO_3W *>(buf.data());
  EXPECT_EQ("C:\\Drivers\\Other\\OTHER.CHM", U8(d->pHelpFile));
  EXPECT_EQ("C:\\Drivers\\Other\\TAVLIN_U.DLL", U8(d->pDependentFiles));
  // The character after the first name's terminator is zero, so the list ends there.
  EXPECT_EQ(0, d->pDependentFiles[U8(d->pDependentFiles).size() + 1]) << "one dependent file left";

  // A name that differs in case alone is the same driver, under its new name.
  std::u16string lower = kDriver;
  // Lowers only A to Z, so the name differs from the driver's in case alone.
  for (char16_t &c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  std::u16string dependents = std::u16string(u"TAVLIN_U.DLL") + u'\0' + u'\0';
  DRIVER_INFO_3W info = {};
  info.cVersion = 3;
  info.pName = lower.data();
  info.pDriverPath = const_cast<LPWSTR>(u"TAVLIN_X.DLL");
  info.pDataFile = const_cast<LPWSTR>(u"TAVLIN_D.XDT");
  info.pConfigFile = const_cast<LPWSTR>(u"TAVLIN_C.DLL");
  info.pHelpFile = const_cast<LPWSTR>(u"OTHER.CHM");
  info.pDependentFiles = dependents.data();
  Standin_SetAdministrator(TRUE);
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  Standin_SetAdministrator(FALSE);
  // Reuses buf and needed from the query above; d still points into buf, and the name comes back
  // in the case just given.
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
  EXPECT_EQ(U8(lower), U8(d->pName));
  ClosePrinter(h);
}

// As on Windows, a printer added is announced to its driver's configuration
// library (DrvPrinterEvent, PRINTER_EVENT_INITIALIZE), which sets it up; a
// missing library leaves the printer as added, and the addition succeeds.
TEST_F(SpoolerTest, AddingAPrinterLetsItsDriverSetItUp) {
  // Skipped when the configuration library is not in the test binary directory.
  if (!std::filesystem::exists(TestBinDir() + "/TAVLIN_C.DLL")) GTEST_SKIP() << "the printer interface is not built";
  Standin_SetAdministrator(TRUE);
  struct Case {
    const char16_t *name;
    bool libraryMissing;
  };
  for (const Case &c : {Case{u"With Driver", false}, Case{u"Without Driver", true}}) {
    SCOPED_TRACE(U8(c.name));
    // The library is marked missing only for the second case's addition and made available again
    // at once.
    Standin_SetLibraryMissing(u"TAVLIN_C.DLL", c.libraryMissing);
    ASSERT_TRUE(AddPrinter(c.name, kTcpPort, 0));
    Standin_SetLibraryMissing(u"TAVLIN_C.DLL", FALSE);
    HANDLE h = Open(0, c.name);
    DWORD type = 0, needed = 0;
    // With the library, its set-up writes "Private DevMode01" with a non-empty size, so the size
    // query returns ERROR_MORE_DATA. Without the library, the value does not exist.
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01"), &type, nullptr, 0, &needed),
              DWORD(c.libraryMissing ? ERROR_FILE_NOT_FOUND : ERROR_MORE_DATA));
    ClosePrinter(h);
  }
}

TEST_F(SpoolerTest, DocumentPropertiesFailsAsAFailedDriverCallWithoutTheDriverLibrary) {
  // The configuration library is not built yet: the forwarded call fails.
  Standin_SetLibraryMissing(u"TAVLIN_C.DLL", TRUE);
  HANDLE h = Open();
  // With a handle the call goes to the driver's configuration library; with the library missing it
  // returns a negative value and sets ERROR_MOD_NOT_FOUND.
  EXPECT_LT(DocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  // Without a handle the name is looked up first: the unknown name is reported rather than the
  // missing library.
  EXPECT_LT(DocumentPropertiesW(nullptr, nullptr, const_cast<LPWSTR>(u"Nobody"), nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  ClosePrinter(h);
}

// A local printer has its key below the printers' key, from AddPrinterW to
// DeletePrinter; a rename takes the key and what it holds along.
TEST_F(SpoolerTest, LocalPrintersHaveTheirKeyUnderThePrintersKey) {
  const std::u16string printers = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
  // Returns the status of opening the printer's key below the printers' key, and closes the key
  // when it opened.
  auto keyOf = [&](const std::u16string &name) {
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (printers + name).c_str(), 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    return rc;
  };
  EXPECT_EQ(keyOf(kPrinter), ERROR_SUCCESS) << "added by the fixture";

  Standin_SetAdministrator(TRUE);
  ASSERT_TRUE(AddPrinter(u"Second", u"LPT1:", 0));
  // The key of "Second" is found under its lower-case name, since key names match in any case.
  EXPECT_EQ(keyOf(u"second"), ERROR_SUCCESS);
  HKEY key = nullptr, sub = nullptr;
  // A subkey with a value shows that a rename carries the key's contents along.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (printers + u"Second\\Sub").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  DWORD value = 42;
  ASSERT_EQ(RegSetValueExW(sub, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(sub);

  HANDLE h = Open(PRINTER_ALL_ACCESS, u"Second");
  auto two = Info(h, 2);
  auto *info = reinterpret_cast<PRINTER_INFO_2W *>(two.data());
  // Renames through level 2 using the record Info read. Its other pointers still point into two,
  // so every other setting is written back unchanged.
  info->pPrinterName = const_cast<LPWSTR>(u"Renamed");
  ASSERT_TRUE(SetPrinterW(h, 2, two.data(), 0)) << GetLastError();
  // The old key is gone, and the subkey and its value appear under the new name.
  EXPECT_EQ(keyOf(u"Second"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (printers + u"Renamed\\Sub").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD read = 0, cb = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE *>(&read), &cb), ERROR_SUCCESS);
  EXPECT_EQ(read, 42u);
  RegCloseKey(key);

  // A failing registry write leaves the printer and its key in place.
  Standin_FailRegistryWrites(1, ERROR_CANTWRITE);
  EXPECT_FALSE(DeletePrinter(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANTWRITE));
  EXPECT_EQ(keyOf(u"Renamed"), ERROR_SUCCESS);
  ClosePrinter(Open(0, u"Renamed"));
  // Once the fault is used up, the same handle deletes the printer and its key; the first
  // printer's key is left alone.
  ASSERT_TRUE(DeletePrinter(h));
  EXPECT_EQ(keyOf(u"Renamed"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(keyOf(kPrinter), ERROR_SUCCESS) << "the other printer keeps its key";
  ClosePrinter(h);
}

TEST_F(SpoolerTest, TheFirstPrinterBecomesTheDefaultAndDeletingTakesItsDataAlong) {
  WCHAR name[4];
  DWORD cch = 4;
  // A 4-character buffer is too small. cch is set to the characters needed including the
  // terminator: 10 for "ZT Office".
  EXPECT_FALSE(GetDefaultPrinterW(name, &cch));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(cch, DWORD(sizeof(kPrinter) / 2));
  WCHAR full[64];
  cch = 64;
  // The first printer added became the default.
  ASSERT_TRUE(GetDefaultPrinterW(full, &cch));
  EXPECT_EQ(U8(full), U8(kPrinter));

  Standin_SetAdministrator(TRUE);
  ASSERT_TRUE(AddPrinter(u"Second", u"LPT1:", 0));
  // A name differing in case alone is a duplicate: ERROR_PRINTER_ALREADY_EXISTS.
  EXPECT_FALSE(AddPrinter(u"second", u"LPT1:", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_ALREADY_EXISTS));
  EXPECT_FALSE(AddPrinter(u"Third", u"LPT9:", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PORT));
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  DWORD value = 1;
  // Printer data is set, so the re-added printer below is seen to start without it.
  SetPrinterDataW(h, const_cast<LPWSTR>(u"V"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4);
  ASSERT_TRUE(SetDefaultPrinterW(kPrinter));
  ASSERT_TRUE(DeletePrinter(h));
  DWORD needed = 0;
  // The handle outlives its deleted printer, but its calls fail with ERROR_INVALID_PRINTER_NAME.
  EXPECT_FALSE(GetPrinterW(h, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  ClosePrinter(h);
  cch = 64;
  ASSERT_TRUE(GetDefaultPrinterW(full, &cch));
  EXPECT_EQ(U8(full), "Second") << "the default went to the remaining printer";

  DWORD returned = 0;
  // The level 4 enumeration of local printers lists only the remaining printer.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(U8(reinterpret_cast<PRINTER_INFO_4W *>(buf.data())->pPrinterName), "Second");
  // Re-adds kPrinter while the caller is still an administrator.
  ASSERT_TRUE(AddPrinter(kPrinter, kTcpPort, 0));
  h = Open(PRINTER_ALL_ACCESS);
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"V"), nullptr, nullptr, 0, &needed), DWORD(ERROR_FILE_NOT_FOUND))
      << "a new printer of the same name starts empty";
  ClosePrinter(h);
}

}  // namespace
