// The document events and their job data, driven directly with the escapes
// to the rendering library recorded (and ESC_GETPDEV answered from a device
// record image the test builds): the job identifier, the date, the stored
// credentials, the per-user job values, the substitute DEVMODE, the
// watermark bracket, the cancel of a suppressed job and the overlay form file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <memory>

#include <standin/control.h>
#include <standin/ui_script.h>
#include <win/winspool.h>

#include "auth/credential_store.h"
#include "auth_values.h"
#include "device_options.h"
#include "duicore.h"
#include "job_events.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "user_key.h"

namespace {

constexpr char16_t kDriver[] = u"ZT7210 PCL XL";
constexpr char16_t kPrinter[] = u"P1";
constexpr char16_t kUserKey[] = u"Software\\ZERIDA PALUVEX\\ZT7210 PCL XL\\P1";
HDC const kDc = reinterpret_cast<HDC>(0x5150);

struct Sent {
  int code;
  std::vector<BYTE> in;
};
std::vector<Sent> g_sent;
std::vector<BYTE> g_image;  // empty: ESC_GETPDEV fails
DWORD g_suppressed = 0;
int g_formHandleResult = 1;

int Record(HDC, int code, int cbIn, const void *pIn, int cbOut, void *pOut) {
  if (code == ESC_GETPDEV) {
    if (g_image.empty() || cbOut < PDEV_SIZE) return 0;
    memcpy(pOut, g_image.data(), PDEV_SIZE);
    return 1;
  }
  const BYTE *p = static_cast<const BYTE *>(pIn);
  g_sent.push_back({code, std::vector<BYTE>(p, p + (p ? cbIn : 0))});
  if (code == ESC_QUERYSUPPRESSOUTPUT && cbOut >= 4) memcpy(pOut, &g_suppressed, 4);
  if (code == ESC_SETFORMFILEHANDLE) return g_formHandleResult;
  return 1;
}

std::vector<int> Codes() {
  std::vector<int> v;
  for (auto &s : g_sent) v.push_back(s.code);
  return v;
}

class DocEventsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    g_Dui = {};
    g_pDeviceOptionTable = nullptr;
    g_sent.clear();
    g_image.assign(PDEV_SIZE, 0);
    g_suppressed = 0;
    g_formHandleResult = 1;
    unsetenv("UI_DOUBLE_FORM_PATH");
    Drv_SetEscapeHandler(Record);
    namespace fs = std::filesystem;
    fs::copy_file(std::string(DUICORE_DOUBLES_DIR) + "/full/TAVLIN_U.DLL", dir_ + "/TAVLIN_U.DLL");
    fs::copy_file(std::string(DUICORE_DOUBLES_DIR) + "/notify/TAVLIN_N.DLL", dir_ + "/TAVLIN_N.DLL");
    fs::copy_file(TestBinDir() + "/TAVLIN_D.XDT", dir_ + "/TAVLIN_D.XDT");
    self_ = LoadLibraryCopy(DoublePath("TAVLIN_F.DLL"), dir_ + "/SELF.DLL");
    ASSERT_NE(self_, nullptr);
    ASSERT_TRUE(DllMain(self_, DLL_PROCESS_ATTACH, nullptr));
    attached_ = true;
    printer_ = InstallPrinter();
    ASSERT_NE(printer_, nullptr);
    // The printer's DEVMODE: this driver's defaults.
    JobSettings settings;
    memset(&settings, 0, sizeof settings);
    ASSERT_TRUE(Drv_LoadPrinterSettings(&settings, printer_, kPrinter));
    // The user-interface double leaves these public fields empty; give them
    // the values a real reset gives.
    DEVMODEW *pdm = reinterpret_cast<DEVMODEW *>(&settings.DriverDM);
    pdm->dmPaperLength = 2970;
    pdm->dmPaperWidth = 2100;
    pdm->dmNup = 1;
    pdm->dmPrintQuality = 600;
    pdm->dmYResolution = 600;
    pdm->dmTTOption = 1;
    ASSERT_TRUE(Drv_ValidatePublicDevmode(pdm));
    PRINTER_INFO_8W info8 = {pdm};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info8), 0)) << GetLastError();
  }
  void TearDown() override {
    Drv_SetEscapeHandler(nullptr);
    if (keep_) FreeLibrary(keep_);
    if (printer_) ClosePrinter(printer_);
    if (attached_) DllMain(self_, DLL_PROCESS_DETACH, nullptr);
    if (self_) FreeLibrary(self_);
    unsetenv("UI_DOUBLE_FORM_PATH");
    StandinTest::TearDown();
  }
  HANDLE InstallPrinter() {
    Standin_SetAdministrator(TRUE);
    EXPECT_TRUE(Standin_SetPrinterDriverDirectory(WinPath(dir_).c_str()));
    AddPackageDriver(kDriver);
    return AddPackagePrinter(kPrinter, kDriver);
  }
  // The job's OEMDEV in the device record image.
  void SetOemDev(const OEMDEV &o) { memcpy(g_image.data() + PDEV_OEMDEV_OFFSET, &o, sizeof o); }
  template <class T>
  void Put(size_t offset, T value) {
    memcpy(g_image.data() + offset, &value, sizeof value);
  }
  int Event(int event, ULONG cbIn = 0, PVOID pvIn = nullptr, ULONG cbOut = 0, PVOID pvOut = nullptr) {
    return DrvDocumentEvent(printer_, kDc, event, cbIn, pvIn, cbOut, pvOut);
  }
  HKEY UserKey(const std::u16string &sub = u"") {
    HKEY h = nullptr;
    std::u16string path = std::u16string(kUserKey) + sub;
    EXPECT_EQ(Reg_CreateUserKey(nullptr, nullptr, path.c_str(), &h), 0u);
    return h;
  }
  std::vector<BYTE> Value(HKEY h, const char16_t *name) {
    DWORD cb = 0;
    if (RegQueryValueExW(h, name, nullptr, nullptr, nullptr, &cb) != ERROR_SUCCESS) return {};
    std::vector<BYTE> v(cb);
    RegQueryValueExW(h, name, nullptr, nullptr, v.data(), &cb);
    return v;
  }
  const char *NotifyLast() {
    HMODULE h = GetModuleHandleW(WinPath(dir_ + "/TAVLIN_N.DLL").c_str());
    if (!h) {
      h = LoadLibraryW(WinPath(dir_ + "/TAVLIN_N.DLL").c_str());
      keep_ = h;
    }
    auto pfn = reinterpret_cast<const char *(*)()>(GetProcAddress(h, "NotifyDouble_Last"));
    return pfn ? pfn() : "";
  }

  std::string dir_;
  HMODULE self_ = nullptr;
  HMODULE keep_ = nullptr;
  bool attached_ = false;
  HANDLE printer_ = nullptr;
};

// ---- job identity ----------------------------------------------------------------------

TEST_F(DocEventsTest, JobIdTakesTheAdapterAddressThenTheUtcTime) {
  const SYSTEMTIME t = {2026, 12, 3, 9, 23, 5, 7, 250};
  ASSERT_TRUE(Standin_SetClock(&t));
  WCHAR szTime[JOB_ID_TIME_CCH] = {};
  ASSERT_TRUE(Drv_GetTimeStampText(szTime));
  EXPECT_EQ(std::u16string(szTime), u"0C0917050700FA");
  WCHAR szAddress[JOB_ID_ADDRESS_CCH] = {};
  ASSERT_TRUE(Drv_GetMacAddressText(szAddress));
  EXPECT_EQ(std::u16string(szAddress), u"025441564C4E");
  const BYTE other[6] = {0x00, 0x1B, 0x2C, 0xA0, 0x0F, 0xFE};
  Standin_SetNetbiosAdapter(other);
  ASSERT_TRUE(Drv_GetMacAddressText(szAddress));
  EXPECT_EQ(std::u16string(szAddress), u"001B2CA00FFE");
  Standin_SetNetbiosAdapter(nullptr);
  EXPECT_FALSE(Drv_GetMacAddressText(szAddress));
}

TEST_F(DocEventsTest, JobIdFallsBackToTheRandomFormOnceNetapiIsLoaded) {
  // The first identifier of a process is the case: an earlier test of the
  // same process has loaded NETAPI32 already.
  if (GetModuleHandleW(u"netapi32.dll")) GTEST_SKIP() << "wants a process that has not loaded NETAPI32";
  const SYSTEMTIME t = {2026, 12, 3, 9, 23, 5, 7, 250};
  ASSERT_TRUE(Standin_SetClock(&t));
  // In a fresh process the first identifier carries the adapter's address.
  char szId[JOB_ID_TEXT_SIZE];
  memset(szId, 'x', sizeof szId);
  ASSERT_TRUE(Drv_MakeJobIdText(szId));
  EXPECT_STREQ(szId, "025441564C4E0C0917050700FA");
  // NETAPI32 is now loaded in the process: the random form, always six digits.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Drv_MakeJobIdText(szId));
    EXPECT_EQ(strlen(szId), 26u);
    EXPECT_EQ(std::string(szId, 6), "ACDE48");
    EXPECT_EQ(std::string(szId + 12), "0C0917050700FA");
    for (int k = 6; k < 12; ++k) EXPECT_TRUE(isxdigit(static_cast<unsigned char>(szId[k])) && !islower(szId[k]));
  }
}

TEST_F(DocEventsTest, WithoutNetapiNoIdentifierIsSentAndThePreviousOneStays) {
  memcpy(g_Dui.szJobId, "PREVIOUS00000000000000000X", 27);
  Standin_SetLibraryMissing(u"NETAPI32.DLL", TRUE);
  EXPECT_EQ(Drv_SendJobId(printer_, kDc), 1);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_STREQ(g_Dui.szJobId, "PREVIOUS00000000000000000X");
}

// ---- the start of a document -------------------------------------------------------------

TEST_F(DocEventsTest, ThePrintStartNotificationGoesToTheLibraryBesideThePrinterInterface) {
  memcpy(g_Dui.szJobId, "NOTIFY0000000000000000000X", 27);
  keep_ = LoadLibraryW(WinPath(dir_ + "/TAVLIN_N.DLL").c_str());  // its record outlives the calls
  ASSERT_NE(keep_, nullptr);
  // The library's answer with the job identifier and the printer's name.
  EXPECT_EQ(Drv_NotifyPrintStart(printer_), 7);
  EXPECT_EQ(std::string(NotifyLast()), "NOTIFY0000000000000000000X|P1");
  // A printer handle the spooler does not know: no call, 0.
  const int calls = reinterpret_cast<int (*)()>(GetProcAddress(keep_, "NotifyDouble_Calls"))();
  EXPECT_EQ(Drv_NotifyPrintStart(reinterpret_cast<HANDLE>(0x7777)), 0);
  EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(keep_, "NotifyDouble_Calls"))(), calls);
  // Without the library: 0.
  FreeLibrary(keep_);
  keep_ = nullptr;
  ASSERT_TRUE(std::filesystem::remove(dir_ + "/TAVLIN_N.DLL"));
  EXPECT_EQ(Drv_NotifyPrintStart(printer_), 0);
}


TEST_F(DocEventsTest, StartDocSendsItsEscapesInOrderAndStoresTheJobValues) {
  const SYSTEMTIME t = {2026, 12, 1, 14, 21, 30, 0, 5};
  ASSERT_TRUE(Standin_SetClock(&t));
  OEMDEV o = {};
  o.nRecipientUserType = 1;
  o.nServerSetting = 4;
  SetOemDev(o);
  g_image[PDEV_OEMDEV_OFFSET + 1112] = 'T';  // the credential set carried unchanged
  g_image[PDEV_DEVOPTION_OFFSET] = 0x5A;
  keep_ = LoadLibraryW(WinPath(dir_ + "/TAVLIN_N.DLL").c_str());  // its record outlives the call
  ASSERT_NE(keep_, nullptr);
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_SUCCESS);

  // The authentication step goes on (authentication off) and sends the
  // record unchanged before the device options.
  const std::vector<int> expected = {ESC_SETJOBID,  ESC_SETDATESTAMP,    ESC_SETUSERCREDENTIALS,
                                     ESC_SETOEMDEV, ESC_SETDEVICEOPTION, ESC_SETDEVICEOPTION};
  ASSERT_EQ(Codes(), expected);
  const std::vector<size_t> sizes = {27, 9, 410, sizeof(OEMDEV), 968, 968};
  for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(g_sent[i].in.size(), sizes[i]) << i;
  const std::string id(reinterpret_cast<const char *>(g_sent[0].in.data()));
  EXPECT_EQ(id.size(), 26u);
  EXPECT_EQ(id.substr(12), "0C0E151E000005");
  EXPECT_STREQ(reinterpret_cast<const char *>(g_sent[1].in.data()), "20261214");
  // (the image's record as it is, with the checksum a well-formed one has)
  auto unchanged = std::make_unique<OEMDEV>();
  memcpy(unchanged.get(), g_image.data() + PDEV_OEMDEV_OFFSET, sizeof(OEMDEV));
  Odm_StoreChecksum(unchanged.get());
  EXPECT_EQ(memcmp(g_sent[3].in.data(), unchanged.get(), sizeof(OEMDEV)), 0);
  EXPECT_EQ(g_sent[4].in[0], 0x5A);
  EXPECT_EQ(id, std::string(g_Dui.szJobId));
  EXPECT_EQ(std::string(NotifyLast()), id + "|P1");

  HKEY h = UserKey();
  const std::vector<BYTE> auth = Value(h, u"UserAuth");
  ASSERT_EQ(auth.size(), 497u);
  EXPECT_EQ(auth[0], 1);
  EXPECT_EQ(auth[330], 4);
  EXPECT_EQ(auth[332], 'T');
  EXPECT_EQ(Value(h, u"UserAuth_MiddleServer").size(), 4452u);
  const std::vector<BYTE> set = Value(h, u"UserAuthSet");
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set[0], 1);
  const std::vector<BYTE> stored = Value(h, u"DriverJobId");
  ASSERT_EQ(stored.size(), 27u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(stored.data())), id);
  RegCloseKey(h);
}

// A job's values end as the job stored them and the key's last-write time is
// that of the job whatever the values held before: the same bytes from an
// earlier job, other settings, or what another handle wrote, deleted or
// stored with another type in between. Values that already hold the job's
// bytes and type are not written again: the job identifier's write, which
// comes last, stamps the key, and when it fails they are written after all.
TEST_F(DocEventsTest, JobValuesEndAsTheJobStoresThemAndTheKeyCarriesTheJobsTime) {
  struct Case {
    const char *what;
    void (*between)(HKEY);   // done through another handle after the first job
    bool inChild;            // ... of another process
    int16_t serverSetting;   // the second job's (the first job's is 4)
    int writesBeforeFaults;  // registry writes of the second job that succeed, then
    int faults;              // the writes that fail (0: none)
  } cases[] = {
      {"nothing changed: only the job identifier is written", nullptr, false, 4, 1, 1000},
      {"the settings changed", nullptr, false, 5, 0, 0},
      {"another handle changed the record",
       [](HKEY h) {
         const std::vector<BYTE> other(497, 0xEE);
         ASSERT_EQ(RegSetValueExW(h, u"UserAuth", 0, REG_BINARY, other.data(), 497), ERROR_SUCCESS);
       },
       false, 4, 0, 0},
      {"another process changed the record",
       [](HKEY h) {
         const std::vector<BYTE> other(497, 0xEE);
         ASSERT_EQ(RegSetValueExW(h, u"UserAuth", 0, REG_BINARY, other.data(), 497), ERROR_SUCCESS);
       },
       true, 4, 0, 0},
      {"another handle stored the flag's bytes with another type",
       [](HKEY h) {
         const BYTE one[4] = {1, 0, 0, 0};
         ASSERT_EQ(RegSetValueExW(h, u"UserAuthSet", 0, REG_BINARY, one, 4), ERROR_SUCCESS);
       },
       false, 4, 0, 0},
      {"another handle made the record longer",
       [](HKEY h) {
         std::vector<BYTE> longer(498, 0);
         DWORD cb = 498;
         ASSERT_EQ(RegQueryValueExW(h, u"UserAuth", nullptr, nullptr, longer.data(), &cb), ERROR_SUCCESS);
         ASSERT_EQ(cb, 497u);
         ASSERT_EQ(RegSetValueExW(h, u"UserAuth", 0, REG_BINARY, longer.data(), 498), ERROR_SUCCESS);
       },
       false, 4, 0, 0},
      {"another handle deleted a value",
       [](HKEY h) { ASSERT_EQ(RegDeleteValueW(h, u"UserAuth_MiddleServer"), ERROR_SUCCESS); }, false, 4, 0, 0},
      {"the job identifier cannot be written", nullptr, false, 4, 0, 1},
  };
  auto read = [](HKEY h, const char16_t *name, DWORD *pType) {
    std::vector<BYTE> v(8192);
    DWORD cb = DWORD(v.size());
    *pType = REG_NONE;
    if (RegQueryValueExW(h, name, nullptr, pType, v.data(), &cb) != ERROR_SUCCESS) return std::vector<BYTE>();
    v.resize(cb);
    return v;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      HKEY h = UserKey();
      ASSERT_EQ(RegDeleteTreeW(h, nullptr), ERROR_SUCCESS);
      RegCloseKey(h);
    }
    OEMDEV o = {};
    o.nRecipientUserType = 1;
    o.nServerSetting = 4;
    SetOemDev(o);
    g_image[PDEV_OEMDEV_OFFSET + 1112] = 'T';
    g_image[PDEV_OEMDEV_OFFSET + offsetof(OEMDEV, MiddleServer) + 7] = 0x42;
    const SYSTEMTIME t1 = {2026, 12, 3, 9, 10, 0, 0, 0}, tb = {2026, 12, 3, 9, 11, 0, 0, 0},
                     t2 = {2026, 12, 3, 9, 12, 0, 0, 0};
    ASSERT_TRUE(Standin_SetClock(&t1));
    memcpy(g_Dui.szJobId, "JOB1000000000000000000000A", JOB_ID_TEXT_SIZE);
    ASSERT_EQ(Drv_SaveJobUserData(printer_, kDc), ERROR_SUCCESS);
    {
      // Read here, the values are known to this process when they change.
      HKEY h = UserKey();
      DWORD type = 0;
      ASSERT_EQ(read(h, u"UserAuth", &type).size(), 497u);
      ASSERT_EQ(read(h, u"UserAuthSet", &type).size(), 4u);
      RegCloseKey(h);
    }
    if (c.between) {
      ASSERT_TRUE(Standin_SetClock(&tb));
      auto change = [&] {
        HKEY h = UserKey();
        c.between(h);
        RegCloseKey(h);
      };
      if (c.inChild) {
        const pid_t pid = fork();
        if (pid == 0) {
          change();
          _exit(HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      } else {
        change();
      }
    }

    ASSERT_TRUE(Standin_SetClock(&t2));
    FILETIME expectedTime;
    GetSystemTimeAsFileTime(&expectedTime);
    o.nServerSetting = c.serverSetting;
    SetOemDev(o);
    g_image[PDEV_OEMDEV_OFFSET + 1112] = 'T';
    g_image[PDEV_OEMDEV_OFFSET + offsetof(OEMDEV, MiddleServer) + 7] = 0x42;
    memcpy(g_Dui.szJobId, "JOB2000000000000000000000B", JOB_ID_TEXT_SIZE);
    if (c.faults) Standin_FailRegistryWritesAfter(c.writesBeforeFaults, c.faults, ERROR_CANTWRITE);
    const LONG result = Drv_SaveJobUserData(printer_, kDc);
    Standin_FailRegistryWrites(0, 0);
    const bool idWritten = !(c.faults && c.writesBeforeFaults == 0);
    EXPECT_EQ(result, idWritten ? ERROR_SUCCESS : ERROR_CANTWRITE);

    HKEY h = UserKey();
    DWORD type = 0;
    const std::vector<BYTE> auth = read(h, u"UserAuth", &type);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_EQ(auth.size(), 497u);
    EXPECT_EQ(auth[0], 1);
    EXPECT_EQ(auth[330], c.serverSetting);
    EXPECT_EQ(auth[332], 'T');
    EXPECT_EQ(std::count(auth.begin(), auth.end(), BYTE(0xEE)), 0);
    const std::vector<BYTE> middle = read(h, u"UserAuth_MiddleServer", &type);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_EQ(middle.size(), 4452u);
    EXPECT_EQ(middle[7], 0x42);
    const std::vector<BYTE> set = read(h, u"UserAuthSet", &type);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(set, std::vector<BYTE>({1, 0, 0, 0}));
    const std::vector<BYTE> id = read(h, u"DriverJobId", &type);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_EQ(id.size(), 27u);
    EXPECT_STREQ(reinterpret_cast<const char *>(id.data()),
                 idWritten ? "JOB2000000000000000000000B" : "JOB1000000000000000000000A");
    FILETIME written = {};
    ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(written.dwLowDateTime, expectedTime.dwLowDateTime);
    EXPECT_EQ(written.dwHighDateTime, expectedTime.dwHighDateTime);
    RegCloseKey(h);
  }
}

TEST_F(DocEventsTest, StartDocOnAnotherDriversDcSendsOnlyTheIdentityAndDate) {
  g_image.clear();
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_SUCCESS);
  const std::vector<int> expected = {ESC_SETJOBID, ESC_SETDATESTAMP};
  EXPECT_EQ(Codes(), expected);
}

TEST_F(DocEventsTest, CredentialsComeFromTheStoredValues) {
  // Nothing stored: a zero record with the server setting 1.
  ASSERT_EQ(Drv_SendUserCredentials(printer_, kDc), 1);
  ASSERT_EQ(g_sent.size(), 1u);
  std::vector<BYTE> zero(410, 0);
  zero[332] = 1;
  EXPECT_EQ(g_sent[0].in, zero);

  // An 81-character name fills its field without a terminator; the stored
  // (enciphered) passwords travel as they are, with their byte counts.
  HKEY h = UserKey(u"\\Authentication");
  std::u16string name(81, u'n');
  name[80] = u'Z';
  RegSetValueExW(h, u"UserName", 0, REG_BINARY, reinterpret_cast<const BYTE *>(name.data()), 162);
  const BYTE pass[5] = {0x91, 0x02, 0x33, 0x44, 0x55};
  RegSetValueExW(h, u"UserPass", 0, REG_BINARY, pass, sizeof pass);
  DWORD v = 0x101;
  RegSetValueExW(h, u"UserType", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4);
  v = 0x10003;
  RegSetValueExW(h, u"UserServerSetting", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4);
  RegCloseKey(h);
  h = UserKey(u"\\AccountTrack");
  RegSetValueExW(h, u"DepartmentName", 0, REG_BINARY, reinterpret_cast<const BYTE *>("SALES"), 6);
  RegSetValueExW(h, u"DepartmentPass", 0, REG_BINARY, pass, 3);
  RegCloseKey(h);
  h = UserKey(u"\\SecurePrint");
  RegSetValueExW(h, u"Pass", 0, REG_BINARY, pass, 4);
  RegCloseKey(h);

  g_sent.clear();
  ASSERT_EQ(Drv_SendUserCredentials(printer_, kDc), 1);
  ASSERT_EQ(g_sent.size(), 1u);
  JobCredentials c;
  ASSERT_EQ(g_sent[0].in.size(), sizeof c);
  memcpy(&c, g_sent[0].in.data(), sizeof c);
  EXPECT_EQ(c.nRecipientUserType, 1);
  EXPECT_EQ(memcmp(g_sent[0].in.data() + 2, name.data(), 162), 0);
  EXPECT_EQ(g_sent[0].in[164 + 0], 0x91);
  EXPECT_EQ(c.nRecipientPasswordLen, 5);
  EXPECT_STREQ(c.szDepartmentName, "SALES");
  EXPECT_EQ(c.nDepartmentPasswordLen, 3);
  EXPECT_EQ(c.nServerSetting, 3);
  EXPECT_EQ(c.nSecPasswordLen, 4);
  EXPECT_EQ(g_sent[0].in[334 + 3], 0x44);
}

// What the user-interface library stores from a settings record, the
// printer interface rebuilds byte for byte.
TEST_F(DocEventsTest, StoredCredentialsComeBackAsTheyWereBuilt) {
  OEMDEV o;
  memset(&o, 0, sizeof o);
  o.nRecipientUserType = 1;
  const std::u16string name = u"Åsa Berg";
  memcpy(reinterpret_cast<BYTE *>(&o) + offsetof(OEMDEV, szRecipientUserName), name.data(), name.size() * 2);
  for (int i = 0; i < 32; ++i) o.byRecipientPassword[i] = BYTE(0xA0 + i);
  o.nRecipientPasswordLen = 32;
  memcpy(o.szDepartmentName, "ABCDEFGH", 8);  // eight characters, all kept
  for (int i = 0; i < 16; ++i) o.byDepartmentPassword[i] = BYTE(0x30 + i);
  o.nDepartmentPasswordLen = 16;
  o.nServerSetting = 4;
  for (int i = 0; i < 16; ++i) o.bySecPassword[i] = BYTE(0x50 + i);
  o.nSecPasswordLen = 16;
  ASSERT_TRUE(Auth_SaveUserCredentials(printer_, nullptr, &o));
  JobCredentials built;
  memset(&built, 0, sizeof built);
  Auth_BuildJobCredentials(&built, &o);

  g_sent.clear();
  ASSERT_EQ(Drv_SendUserCredentials(printer_, kDc), 1);
  ASSERT_EQ(g_sent.size(), 1u);
  ASSERT_EQ(g_sent[0].in.size(), sizeof built);
  EXPECT_EQ(memcmp(g_sent[0].in.data(), &built, sizeof built), 0);
  EXPECT_EQ(memcmp(g_sent[0].in.data() + offsetof(JobCredentials, szDepartmentName), "ABCDEFGH", 9), 0);
}

// ---- substitute DEVMODEs --------------------------------------------------------------

TEST_F(DocEventsTest, ForeignOrBrokenDevmodesAreReplacedByThePrinters) {
  PDEVMODEW printerDm = Drv_GetSubstituteDevmode(printer_);
  ASSERT_NE(printerDm, nullptr);
  const DWORD cb = printerDm->dmSize + printerDm->dmDriverExtra;
  std::vector<BYTE> own(reinterpret_cast<BYTE *>(printerDm), reinterpret_cast<BYTE *>(printerDm) + cb);
  ASSERT_TRUE(Drv_IsOwnDevmode(reinterpret_cast<DEVMODEW *>(own.data())));

  // Another driver's DEVMODE with room for the pointer: the printer's.
  DEVMODEW foreign = {};
  foreign.dmSpecVersion = 0x401;
  foreign.dmSize = sizeof foreign;
  foreign.dmCopies = 1;
  foreign.dmOrientation = 1;
  DOCEVENT_CREATEDCPRE pre = {nullptr, nullptr, &foreign, FALSE};
  PDEVMODEW out = nullptr;
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof out, &out), DOCUMENTEVENT_SUCCESS);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(memcmp(out, own.data(), cb), 0);

  // This driver's DEVMODE, valid: nothing substituted.
  pre.pdm = reinterpret_cast<DEVMODEW *>(own.data());
  out = nullptr;
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof out, &out), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(out, nullptr);

  // With no copies and only four bytes of output: refused.
  reinterpret_cast<DEVMODEW *>(own.data())->dmCopies = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 4, &out), DOCUMENTEVENT_FAILURE);
  // ResetDC's DEVMODE is tested the same way.
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPRE, cb, own.data(), sizeof out, &out), DOCUMENTEVENT_SUCCESS);
  EXPECT_NE(out, nullptr);

  // No DEVMODE at all: nothing substituted.
  pre.pdm = nullptr;
  out = nullptr;
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr), DOCUMENTEVENT_SUCCESS);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(DocEventsTest, EachThreadKeepsItsOwnSubstitute) {
  PDEVMODEW mine = Drv_GetSubstituteDevmode(printer_);
  ASSERT_NE(mine, nullptr);
  const DWORD capacity = Drv_SubstituteCapacity();
  EXPECT_EQ(capacity, static_cast<DWORD>(mine->dmSize + mine->dmDriverExtra));
  std::vector<BYTE> before(reinterpret_cast<BYTE *>(mine), reinterpret_cast<BYTE *>(mine) + capacity);
  PDEVMODEW theirs = nullptr;
  std::thread other([&] { theirs = Drv_GetSubstituteDevmode(printer_); });
  other.join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(memcmp(mine, before.data(), capacity), 0);
  // A second substitution on this thread reuses the buffer.
  EXPECT_EQ(Drv_GetSubstituteDevmode(printer_), mine);
}

// ---- pages -----------------------------------------------------------------------------

TEST_F(DocEventsTest, EndPageBracketsTheWatermarkOnTheRightPages) {
  OEMDEV o = {};
  SetOemDev(o);
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), DOCUMENTEVENT_SUCCESS);
  EXPECT_TRUE(g_sent.empty());  // no watermark: no escape at all

  o.bWmk = 1;
  o.bNup = 1;
  o.nNup = 2;
  o.WmkInfo.bFstPg = 1;
  SetOemDev(o);
  struct Case {
    int16_t cell;
    bool drawn;
  } cases[] = {{1, true}, {2, false}};
  for (const Case &c : cases) {
    g_sent.clear();
    Put<int16_t>(PDEV_CELL_COUNTER_OFFSET, c.cell);
    Put<int32_t>(PDEV_SIDE_COUNTER_OFFSET, 5);
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), DOCUMENTEVENT_SUCCESS);
    if (!c.drawn) {
      EXPECT_TRUE(g_sent.empty()) << c.cell;
      continue;
    }
    ASSERT_GE(g_sent.size(), 2u);
    EXPECT_EQ(g_sent.front().code, ESC_SETWATERMARKMODE);
    EXPECT_EQ(g_sent.front().in, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(g_sent.back().code, ESC_SETWATERMARKMODE);
    EXPECT_EQ(g_sent.back().in, (std::vector<BYTE>{0, 0, 0, 0}));
  }
  // Without n-up the first page is the first side of the job.
  o.bNup = 0;
  SetOemDev(o);
  g_sent.clear();
  Put<int32_t>(PDEV_SIDE_COUNTER_OFFSET, 1);
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), DOCUMENTEVENT_SUCCESS);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(DocEventsTest, StartDocPostCancelsASuppressedJob) {
  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  DWORD jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(jobId, 0u);
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  DWORD cb = 0;
  GetJobW(printer_, jobId, 1, nullptr, 0, &cb);
  EXPECT_GT(cb, 0u);  // not suppressed: the job stays
  g_suppressed = 1;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(g_sent.front().code, ESC_QUERYSUPPRESSOUTPUT);
  cb = 0;
  EXPECT_FALSE(GetJobW(printer_, jobId, 1, nullptr, 0, &cb) || cb != 0);
}

// The printer's per-user key name follows the machine that submitted the
// job: another machine's job is kept under this computer's name. A job that
// cannot be read (none yet: identifier 0, or an unknown one) is this
// machine's; a job record larger than the first read block is read whole.
TEST_F(DocEventsTest, JobPrinterKeyNameFollowsTheJobsSubmittingMachine) {
  const std::u16string longName(700, u'd');
  struct Case {
    const char *what;
    const char16_t *submitter;  // this computer's name when the job was started
    const char16_t *document;
    int job;                    // 1: the job, 0: identifier 0, 2: an unknown identifier
    const char16_t *expected;   // with this computer called HOST
  } cases[] = {
      {"this machine's job", u"HOST", u"doc", 1, u"P1"},
      {"another machine's job", u"CLIENT7", u"doc", 1, u"HOST\\P1"},
      {"a long record", u"CLIENT7", longName.c_str(), 1, u"HOST\\P1"},
      {"no job yet", u"CLIENT7", u"doc", 0, u"P1"},
      {"an unknown job", u"CLIENT7", u"doc", 2, u"P1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Standin_SetComputerName(c.submitter));
    DOC_INFO_1W doc = {const_cast<LPWSTR>(c.document), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u) << GetLastError();
    ASSERT_TRUE(Standin_SetComputerName(u"HOST"));
    DWORD cbJob = 0;
    GetJobW(printer_, jobId, 1, nullptr, 0, &cbJob);
    if (c.document == longName.c_str()) {
      EXPECT_GT(cbJob, 1024u);
    }
    const DWORD asked = c.job == 1 ? jobId : c.job == 0 ? 0 : jobId + 100;
    WCHAR szKey[260] = {};
    EXPECT_EQ(Drv_GetJobPrinterKeyName(kPrinter, printer_, asked, szKey), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(szKey), c.expected);
    EXPECT_TRUE(EndDocPrinter(printer_));
  }
}

// ---- print-time authentication -----------------------------------------------------------

class JobAuthenticationTest : public DocEventsTest {
 protected:
  void SetUp() override {
    DocEventsTest::SetUp();
    Standin_UiReset();
    unsetenv("UI_DOUBLE_AUTH_TYPE");
    unsetenv("UI_DOUBLE_LOGINS");
    ui_ = LoadLibraryW(WinPath(dir_ + "/TAVLIN_U.DLL").c_str());
    ASSERT_NE(ui_, nullptr);
    auto settings = std::make_unique<JobSettings>();
    memset(settings.get(), 0, sizeof(JobSettings));
    ASSERT_TRUE(Drv_LoadPrinterSettings(settings.get(), printer_, kPrinter));
    option_ = settings->DevDM.Option;
    oem_ = settings->DriverDM.OemDev;
    // The option table as a model with middle-server authentication loads
    // it (with "DevUserAuthentic_InterSV"); each case sets the model's flag.
    interim_ = g_Dui.pModel->InterimAuthenticSetting;
    g_Dui.pModel->InterimAuthenticSetting = 1;
    XdtFile *pFile = Xdt_Open(WinPath(dir_ + "/TAVLIN_D.XDT").c_str());
    ASSERT_NE(pFile, nullptr);
    Dev_FreeDeviceOptions(g_Dui.pDeviceOptions);
    g_Dui.pDeviceOptions = Dev_LoadDeviceOptions(pFile, g_Dui.pModel);
    g_pDeviceOptionTable = g_Dui.pDeviceOptions;
    Xdt_Close(pFile);
    ASSERT_NE(g_pDeviceOptionTable, nullptr);
  }
  void TearDown() override {
    if (g_Dui.pModel) g_Dui.pModel->InterimAuthenticSetting = interim_;
    unsetenv("UI_DOUBLE_AUTH_TYPE");
    unsetenv("UI_DOUBLE_LOGINS");
    Standin_UiReset();
    if (ui_) FreeLibrary(ui_);
    DocEventsTest::TearDown();
  }
  template <class R>
  R Double(const char *name) {
    return reinterpret_cast<R (*)()>(GetProcAddress(ui_, name))();
  }
  int Calls(const char *name) {
    return reinterpret_cast<int (*)(const char *)>(GetProcAddress(ui_, "UiDouble_Calls"))(name);
  }
  // The job's records in the device record image.
  void Place() {
    memcpy(g_image.data() + PDEV_DEVOPTION_OFFSET, &option_, sizeof option_);
    SetOemDev(oem_);
  }
  HMODULE ui_ = nullptr;
  DevOption option_;
  OEMDEV oem_;
  int32_t interim_ = 0;
};

// The decision over the double's dialogs and device sessions: the options
// that turn authentication on, the pop-up and verify switches, the device's
// type, the silent logins' answers and the user's answers to dialogs and
// message boxes; what was shown, what was sent, the result.
TEST_F(JobAuthenticationTest, TheDialogAndSilentLoginDecideWhetherTheJobGoesOn) {
  struct Case {
    const char *what;
    const char *userAuth;      // DevUserAuthentication's value
    const char *accountTrack;  // DevAccountTrack's value
    bool interimModel;         // the model offers middle-server authentication
    bool address;              // the job names the device's address
    int16_t verify, popup;
    const char *authType;  // the device's authentication type; null: not read
    const char *answersOfLogins;  // the silent logins' answers in turn; null: all succeed
    std::vector<const char16_t *> users;  // per dialog the name confirmed; null: Cancel
    std::vector<int> answers;             // the message boxes' answers in turn
    int result;
    int userDialogs, middleDialogs, logins;
    std::vector<std::u16string> boxes;  // the message boxes' texts
    const char16_t *sentUser;           // the user of the record sent; null: none sent
  } cases[] = {
      {"both off", "DevUserAuthentic_Dis", "DevAccountTrack_Dis", false, true, 1, 1, "3", nullptr, {}, {}, 1, 0, 0, 0,
       {}, u""},
      {"pop-up on, verify off: one dialog", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", false, true, 0, 1, "3",
       nullptr, {u"alice"}, {}, 1, 1, 0, 0, {}, u"alice"},
      {"pop-up cancelled", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", false, true, 0, 1, "3", nullptr,
       {nullptr}, {}, 2, 1, 0, 0, {}, nullptr},
      {"account tracking alone asks too", "DevUserAuthentic_Dis", "DevAccountTrack_Ena", false, true, 0, 1, nullptr,
       nullptr, {u"carol"}, {}, 1, 1, 0, 0, {}, u"carol"},
      {"interim server on a model without it counts as off", "DevUserAuthentic_InterSV", "DevAccountTrack_Dis", false,
       true, 1, 1, "4", nullptr, {}, {}, 1, 0, 0, 0, {}, u""},
      {"interim server: the middle server's dialog, no login", "DevUserAuthentic_InterSV", "DevAccountTrack_Dis",
       true, true, 1, 1, "4", nullptr, {u"dave"}, {}, 1, 0, 1, 0, {}, u"dave"},
      {"interim server but the device says Device: the user dialog and a login", "DevUserAuthentic_InterSV",
       "DevAccountTrack_Dis", true, true, 1, 1, "3", nullptr, {u"erin"}, {}, 1, 1, 0, 1, {}, u"erin"},
      {"failed silent login without pop-up: message 442, cancel", "DevUserAuthentic_Engin", "DevAccountTrack_Dis",
       false, true, 1, 0, "3", "4:AuthIllegalPassword", {}, {IDOK}, 2, 0, 0, 1,
       {u"The password is incorrect.\nThe job is canceled."}, nullptr},
      {"silent login without pop-up succeeds", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", false, true, 1, 0,
       "3", "0", {}, {}, 1, 0, 0, 1, {}, u""},
      {"with pop-up, Yes shows the dialog again", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", false, true, 1, 1,
       "3", "4:AuthIllegalPassword,0", {u"bob", u"alice"}, {IDYES}, 1, 2, 0, 2,
       {u"The password is incorrect.\nDo you want to enter the user information again?"}, u"alice"},
      {"with pop-up, No cancels", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", false, true, 1, 1, "3",
       "4:AuthIllegalPassword", {u"bob"}, {IDNO}, 2, 1, 0, 1,
       {u"The password is incorrect.\nDo you want to enter the user information again?"}, nullptr},
      {"device type not read: no login", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", false, true, 1, 1, nullptr,
       "4:AuthIllegalPassword", {u"alice"}, {}, 1, 1, 0, 0, {}, u"alice"},
      {"no address: no device check", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", false, false, 1, 0, "3",
       "4:AuthIllegalPassword", {}, {}, 1, 0, 0, 0, {}, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Standin_UiReset();
    reinterpret_cast<void (*)()>(GetProcAddress(ui_, "UiDouble_ResetAuth"))();
    g_Dui.pModel->InterimAuthenticSetting = c.interimModel;
    if (c.authType) setenv("UI_DOUBLE_AUTH_TYPE", c.authType, 1);
    else unsetenv("UI_DOUBLE_AUTH_TYPE");
    if (c.answersOfLogins) setenv("UI_DOUBLE_LOGINS", c.answersOfLogins, 1);
    else unsetenv("UI_DOUBLE_LOGINS");
    ASSERT_TRUE(Dev_SetDeviceOptionValue(&option_, g_pDeviceOptionTable, "DevUserAuthentication", c.userAuth));
    ASSERT_TRUE(Dev_SetDeviceOptionValue(&option_, g_pDeviceOptionTable, "DevAccountTrack", c.accountTrack));
    option_.bVerifyAttestation = c.verify;
    option_.bAttestationPopup = c.popup;
    option_.bAutoAcquisition = 0;
    option_.byDestCustomize = c.address ? 2 : 1;
    memset(option_.szDestPrinterName, 0, sizeof option_.szDestPrinterName);
    memcpy(option_.szDestPrinterName, u"192.0.2.7", 18);
    Place();
    // Each dialog the user answers, by its title.
    std::vector<std::vector<UI_ACTION>> scripts;
    for (const char16_t *user : c.users) {
      scripts.push_back(user ? std::vector<UI_ACTION>{UiType(1001, reinterpret_cast<LPCWSTR>(user)), UiClick(IDOK)}
                             : std::vector<UI_ACTION>{UiClick(IDCANCEL)});
      const char16_t *title = c.middleDialogs ? u"Middle Server Authentication" : u"User Authentication";
      ASSERT_TRUE(Standin_UiSetDialogScriptByTitle(title, scripts.back().data(), UINT(scripts.back().size())));
    }
    for (int answer : c.answers) ASSERT_TRUE(Standin_UiAnswerMessageBox(u"Authentication", nullptr, answer, nullptr, nullptr));
    g_sent.clear();

    EXPECT_EQ(Drv_AuthenticateJobUser(printer_, kDc), c.result);
    EXPECT_EQ(Calls("Popup_UserAuthenticDlg"), c.userDialogs);
    EXPECT_EQ(Calls("Popup_MiddleServerAuthenticDlg"), c.middleDialogs);
    EXPECT_EQ(Calls("DWSA_Hidden_StartupAndConnect"), c.logins);
    if (c.logins) {
      EXPECT_STREQ(Double<const char *>("UiDouble_LastLoginAddress"), "192.0.2.7");
    }
    ASSERT_EQ(Standin_UiMessageBoxCount(), int(c.boxes.size()));
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      UI_MESSAGEBOX_RECORD box{};
      ASSERT_TRUE(Standin_UiGetMessageBox(int(i), &box));
      EXPECT_EQ(std::u16string(box.text), c.boxes[i]);
      EXPECT_EQ(std::u16string(box.caption), u"Authentication");
      EXPECT_EQ(box.type & 0xF, c.popup ? UINT(MB_YESNO) : UINT(MB_OK));
      EXPECT_TRUE(box.scripted);
    }
    // The escapes: the record when the job goes on, the device options always.
    std::vector<int> codes = {ESC_SETDEVICEOPTION};
    if (c.sentUser) codes.insert(codes.begin(), ESC_SETOEMDEV);
    ASSERT_EQ(Codes(), codes);
    EXPECT_EQ(g_sent.back().in.size(), size_t(ESC_DEVOPTION_INPUT_SIZE));
    EXPECT_EQ(memcmp(g_sent.back().in.data(), &option_, sizeof option_), 0);
    if (c.sentUser) {
      ASSERT_EQ(g_sent[0].in.size(), sizeof(OEMDEV));
      EXPECT_TRUE(Odm_IsAcceptedBlock(g_sent[0].in.data(), g_sent[0].in.size()));
      OEMDEV sent;
      memcpy(&sent, g_sent[0].in.data(), sizeof sent);
      std::u16string user;
      for (const WCHAR *p = sent.szRecipientUserName; *p; ++p) user += *p;
      EXPECT_EQ(user, std::u16string(c.sentUser));
      // Without a dialog the record goes on unchanged.
      if (c.users.empty()) {
        EXPECT_EQ(memcmp(&sent, &oem_, sizeof sent), 0);
      }
    }
  }
}

TEST_F(JobAuthenticationTest, WithoutTheLibraryTheJobGoesOnUnauthenticated) {
  ASSERT_TRUE(Dev_SetDeviceOptionValue(&option_, g_pDeviceOptionTable, "DevUserAuthentication", "DevUserAuthentic_Engin"));
  option_.bAttestationPopup = 1;
  Place();
  FreeLibrary(ui_);
  ui_ = nullptr;
  Standin_SetLibraryMissing(u"TAVLIN_U.DLL", TRUE);
  EXPECT_EQ(Drv_AuthenticateJobUser(printer_, kDc), 5);
  Standin_SetLibraryMissing(u"TAVLIN_U.DLL", FALSE);
  const std::vector<int> expected = {ESC_SETDEVICEOPTION};
  EXPECT_EQ(Codes(), expected);
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
  // Without the device record image nothing is sent.
  g_image.clear();
  g_sent.clear();
  EXPECT_EQ(Drv_AuthenticateJobUser(printer_, kDc), -1);
  EXPECT_TRUE(g_sent.empty());
}

// A user who cancels at STARTDOC has the job's output suppressed.
TEST_F(JobAuthenticationTest, ACancelledLoginSuppressesTheJob) {
  ASSERT_TRUE(Dev_SetDeviceOptionValue(&option_, g_pDeviceOptionTable, "DevUserAuthentication", "DevUserAuthentic_Engin"));
  option_.bAttestationPopup = 1;
  Place();
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_SUCCESS);
  const std::vector<int> expected = {ESC_SETJOBID,        ESC_SETDATESTAMP,   ESC_SETUSERCREDENTIALS,
                                     ESC_SETDEVICEOPTION, ESC_SUPPRESSOUTPUT, ESC_SETDEVICEOPTION};
  EXPECT_EQ(Codes(), expected);
  EXPECT_EQ(Calls("Popup_UserAuthenticDlg"), 1);
}

// ---- overlay form files ------------------------------------------------------------------

class FormFileTest : public DocEventsTest {
 protected:
  void SetUp() override {
    DocEventsTest::SetUp();
    path_ = dir_ + "/forms/letterhead.frm";
    std::filesystem::create_directories(dir_ + "/forms");
    winPath_ = WinPath(path_);
    std::string utf8(winPath_.begin(), winPath_.end());
    setenv("UI_DOUBLE_FORM_PATH", utf8.c_str(), 1);
    OEMDEV o = {};
    o.bCreateForm = 1;
    o.nColorMode = 1;
    o.nOrientation = 2;
    o.sizOutPaper.cx = 2100;
    o.sizOutPaper.cy = 2970;
    o.nResoH = 600;
    SetOemDev(o);
    Put<int64_t>(PDEV_FORM_FILE_OFFSET, -1);
  }
  // The user's list counts `count` forms, the entry `name` is the form file,
  // and the file holds the form's header alone.
  void ExpectRegistered(HKEY h, BYTE count, const char16_t *name) {
    EXPECT_EQ(Value(h, u"FormCount"), (std::vector<BYTE>{count, 0, 0, 0}));
    const std::vector<BYTE> entry = Value(h, name);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(entry.data()), entry.size() / 2), winPath_);
    EXPECT_EQ(std::filesystem::file_size(path_), 224u);
  }
  // The page's start hands the form file to the rendering library: its
  // handle, or null (with a failure) when anything else was sent.
  HANDLE HandedOverFile() {
    g_sent.clear();
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(Codes(), std::vector<int>{ESC_SETFORMFILEHANDLE});
    if (g_sent.size() != 1 || g_sent[0].in.size() != 8u) {
      ADD_FAILURE() << "no form file handle was handed over";
      return nullptr;
    }
    int64_t handle;
    memcpy(&handle, g_sent[0].in.data(), 8);
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  }
  std::string path_;
  std::u16string winPath_;
};

TEST_F(FormFileTest, AFileAlreadyListedIsNotAddedAgainAndItsBodyGoesToTheSameFile) {
  {
    std::ofstream f(path_);
    f << "old contents that are replaced";
  }
  HKEY h = UserKey();
  std::u16string upper = winPath_;
  for (auto &ch : upper) ch = static_cast<char16_t>(toupper(ch));
  const std::u16string entries[] = {u"C:\\a.frm", upper, u"C:\\c.frm"};
  for (int i = 0; i < 3; ++i) {
    std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(entries[i].c_str()),
                   static_cast<DWORD>((entries[i].size() + 1) * 2));
  }
  DWORD count = 3;
  RegSetValueExW(h, u"FormCount", 0, REG_DWORD, reinterpret_cast<BYTE *>(&count), 4);

  DWORD jobId = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(Value(h, u"FormCount"), (std::vector<BYTE>{3, 0, 0, 0}));
  EXPECT_TRUE(Value(h, u"Form4").empty());
  RegCloseKey(h);
  ASSERT_EQ(std::filesystem::file_size(path_), 224u);
  std::vector<char> header(224);
  std::ifstream(path_, std::ios::binary).read(header.data(), 224);
  EXPECT_EQ(std::string(header.data(), 4), "WFD1");
  EXPECT_EQ(header[4], 2);
  EXPECT_EQ(static_cast<BYTE>(header[6]), 224);
  EXPECT_STREQ(header.data() + 16, "Form A");
  int32_t cx;
  memcpy(&cx, header.data() + 80, 4);
  EXPECT_EQ(cx, 2100);
  EXPECT_EQ(header[88], 1);
  EXPECT_EQ(header[90], 2);
  int16_t reso;
  memcpy(&reso, header.data() + 92, 2);
  EXPECT_EQ(reso, 600);

  HANDLE hFile = HandedOverFile();
  ASSERT_NE(hFile, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(hFile, "BODY", 4, &written, nullptr));
  CloseHandle(hFile);
  EXPECT_EQ(std::filesystem::file_size(path_), 228u);
  // Handed over once: a later page sends nothing.
  g_sent.clear();
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), DOCUMENTEVENT_SUCCESS);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(FormFileTest, ANewFileIsAppendedToTheList) {
  HKEY h = UserKey();
  DWORD count = 0;
  RegSetValueExW(h, u"FormCount", 0, REG_DWORD, reinterpret_cast<BYTE *>(&count), 4);
  DWORD jobId = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  ExpectRegistered(h, 1, u"Form1");
  RegCloseKey(h);
}

// A user who never had a form list starts one with the first form: the
// file is made, registered as "Form1" and handed over like any other.
TEST_F(FormFileTest, AUserWithoutAFormListStartsOneWithTheFirstForm) {
  DWORD jobId = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  HKEY h = UserKey();
  ExpectRegistered(h, 1, u"Form1");
  RegCloseKey(h);
  HANDLE hFile = HandedOverFile();
  ASSERT_NE(hFile, nullptr);
  CloseHandle(hFile);
}

// A form list whose count cannot be read gets no file: an existing file is
// not truncated and nothing is handed over.
TEST_F(FormFileTest, AFormListWithADamagedCountGetsNoFileAndNothingIsHandedOver) {
  {
    std::ofstream f(path_);
    f << "kept";
  }
  HKEY h = UserKey();
  const BYTE two[2] = {1, 0};
  RegSetValueExW(h, u"FormCount", 0, REG_BINARY, two, sizeof two);
  DWORD jobId = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(Value(h, u"FormCount"), (std::vector<BYTE>{1, 0}));
  EXPECT_TRUE(Value(h, u"Form1").empty());
  RegCloseKey(h);
  EXPECT_EQ(std::filesystem::file_size(path_), 4u);  // not truncated
  g_sent.clear();
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), DOCUMENTEVENT_SUCCESS);
  EXPECT_TRUE(g_sent.empty());
}

// A count far beyond the entries the key holds is bounded by them: the new
// file is appended after them instead of the search running on.
TEST_F(FormFileTest, ACountBeyondTheListsEntriesIsBoundedByThem) {
  HKEY h = UserKey();
  const std::u16string other = u"C:\\a.frm";
  RegSetValueExW(h, u"Form1", 0, REG_SZ, reinterpret_cast<const BYTE *>(other.c_str()),
                 static_cast<DWORD>((other.size() + 1) * 2));
  DWORD count = 0xFFFFFFFF;
  RegSetValueExW(h, u"FormCount", 0, REG_DWORD, reinterpret_cast<BYTE *>(&count), 4);
  DWORD jobId = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  ExpectRegistered(h, 3, u"Form3");
  RegCloseKey(h);
}

TEST_F(FormFileTest, WithoutTheChooserTheJobPrintsNormally) {
  unsetenv("UI_DOUBLE_FORM_PATH");  // the user cancels
  HKEY h = UserKey();
  DWORD count = 0;
  RegSetValueExW(h, u"FormCount", 0, REG_DWORD, reinterpret_cast<BYTE *>(&count), 4);
  RegCloseKey(h);
  DWORD jobId = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(path_));
  g_sent.clear();
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), DOCUMENTEVENT_SUCCESS);
  EXPECT_TRUE(g_sent.empty());
}

}  // namespace
