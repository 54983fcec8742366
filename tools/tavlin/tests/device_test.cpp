// tavlin device query against the device tests' SNMP agent (net-snmp's
// snmpd on 127.0.0.1 answering the sample table).
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "auth/credential_store.h"
#include "crypt_text.h"
#include "scripted_responder.h"
#include "tavlin_run.h"
#include "testing/driver_fixture.h"
#include "testing/snmpd_fixture.h"
#include "testing/xl_decoder.h"

namespace {

class TavlinDeviceTest : public SnmpdTest {
 protected:
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
  static bool Has(const TavlinResult &r, const std::string &line) {
    return std::find(r.out.begin(), r.out.end(), line) != r.out.end();
  }
};

TEST_F(TavlinDeviceTest, QueryOverSnmpPrintsWhatThePrinterHas) {
  SnmpdFixture &agent = agent_;
  std::ifstream in(std::string(TAVLIN_SOURCE_DIR) + "/testing/snmp/sample.table");
  std::stringstream table;
  table << in.rdbuf();
  ASSERT_TRUE(agent.SetTable(table.str()));
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  const std::string address = "127.0.0.1:" + std::to_string(agent.Port());
  TavlinResult r = Run("device query P --address " + address);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  for (const char *line : {"access: yes", "model: supported", "  OpMemory = 768MB", "  OpInTray3 = EnaOpInTray3",
                           "  OpInTray4 = DisOpInTray4", "  OpOutTray1 = EnaOpOutTray1",
                           "  OpMemoryCard1 = EnaOpMemoryCard1COK", "  Consumable2: 80% colour #00FFFF",
                           "  Consumable11: state 3 (near full)", "overlays (selector 0): 2",
                           "  \"Invoice\" OvlForm_MemoryCard1", "profiles (destination): 1"})
    EXPECT_TRUE(Has(r, line)) << line;

  // Once the agent is gone the printer does not answer: one line, an error.
  agent.Stop();
  r = Run("device query P --address " + address);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(Has(r, "access: no (error 4102)"));
  ASSERT_EQ(r.err.size(), 1u);
}

// device set turns automatic acquisition on; device acquire then asks the
// printer at its port's address as its printer sheet would, stores what it
// found and prints each change; tavlin caps then offers the tray found.
// While acquisition is off, or when the printer does not answer, nothing
// changes.
TEST_F(TavlinDeviceTest, AcquireStoresWhatThePrinterHas) {
  SnmpdFixture &agent = agent_;
  std::ifstream in(std::string(TAVLIN_SOURCE_DIR) + "/testing/snmp/sample.table");
  std::stringstream table;
  table << in.rdbuf();
  ASSERT_TRUE(agent.SetTable(table.str()));
  ASSERT_EQ(Run("printer add P --address 127.0.0.1:" + std::to_string(agent.Port())).exitCode, 0);
  TavlinResult r = Run("device acquire P");
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("bAutoAcquisition=1"), std::string::npos) << r.err[0];

  r = Run("device set P bAutoAcquisition=1");
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, (std::vector<std::string>{"bAutoAcquisition: 0 -> 1"}));
  r = Run("device acquire P");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  for (const char *line : {"OpInTray3: DisOpInTray3 -> EnaOpInTray3", "OpMemory: 512MB -> 768MB"})
    EXPECT_TRUE(Has(r, line)) << line;
  EXPECT_TRUE(Has(Run("caps P"), "  259 \"Tray 3\""));
  EXPECT_EQ(Run("device acquire P").out, (std::vector<std::string>{"no change"}));

  agent.Stop();
  r = Run("device acquire P");
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("the settings are unchanged"), std::string::npos) << r.err[0];
}

// Refusals need no agent.
class TavlinDeviceErrorsTest : public StandinTest {
 protected:
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
};

TEST_F(TavlinDeviceErrorsTest, ErrorsAreOneLine) {
  for (const char *args : {"device", "device query", "device query Nobody", "device list P"}) {
    TavlinResult r = Run(args);
    EXPECT_NE(r.exitCode, 0) << args;
    EXPECT_EQ(r.err.size(), 1u) << args;
  }
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  // Keys and values the model does not have, and what is not KEY=VALUE.
  for (const char *args : {"device set P OpInTray3=Nope", "device set P Frob=1", "device set P bAutoAcquisition=x",
                           "device set P =1", "device set P"}) {
    TavlinResult r = Run(args);
    EXPECT_NE(r.exitCode, 0) << args;
    EXPECT_EQ(r.err.size(), 1u) << args;
  }
  TavlinResult r = Run("device query P");  // a printer on LPT1: has no address
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("no network address"), std::string::npos) << r.err[0];
}

// Numbers outside what a member takes are refused in one line, and nothing of
// the line is stored; the values it takes are stored.
TEST_F(TavlinDeviceErrorsTest, SetChecksTheMembersValues) {
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  const struct {
    const char *pair;
    const char *says;
  } refused[] = {
      {"bAutoAcquisition=7", "bAutoAcquisition takes 0 or 1, not 7"},
      {"bAutoAcquisition=-1", "bAutoAcquisition takes 0 or 1, not -1"},
      {"byDestCustomize=1", "byDestCustomize takes 0 (the port's device) or 2 (the named device), not 1"},
      {"nOptionCount=65", "nOptionCount takes 0 to 64, not 65"},
      {"bEMFSpool=2", "bEMFSpool takes 0 or 1, not 2"},
  };
  for (const auto &c : refused) {
    TavlinResult r = Run(std::string("device set P bDisplayConstMsg=1 ") + c.pair);
    EXPECT_EQ(r.exitCode, 1) << c.pair;
    ASSERT_EQ(r.err.size(), 1u) << c.pair;
    EXPECT_EQ(r.err[0], std::string("tavlin: device set: ") + c.says);
  }
  // None of the refused lines stored its first pair.
  TavlinResult r = Run("device set P bDisplayConstMsg=1 bAutoAcquisition=1 byDestCustomize=2");
  EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, (std::vector<std::string>{"bDisplayConstMsg: 0 -> 1", "bAutoAcquisition: 0 -> 1",
                                             "byDestCustomize: 0 -> 2"}));
}

// A USB printer answers the status job with its reply; the query shows the
// reply and what the library makes of it.
TEST_F(TavlinDeviceErrorsTest, QueryOverUsbShowsTheStatusReply) {
  const std::string reply = HomeDir() + "/reply.ini";
  std::ofstream(reply) << "[PrinterStatus]\r\nRAMSIZE=768\r\nTRAY2PAPERSIZE=A4\r\nNOTE=\x1B]0;title\x07\r\n";
  ASSERT_EQ(Run("printer add U --usb --usb-status " + reply).exitCode, 0);
  TavlinResult r = Run("device query U --usb");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  // A device's text reaches the terminal with its control characters escaped.
  for (const char *line : {"connection: USB", "status: 3", "  RAMSIZE = 768", "  NOTE = \\e]0;title\\x07",
                           "  OpMemory = 768MB", "trays:"})
    EXPECT_NE(std::find(r.out.begin(), r.out.end(), line), r.out.end()) << line;
  EXPECT_NE(Run("device query U --usb --address 127.0.0.1").exitCode, 0);
}

// tavlin device web: a scratch copy of the deliverables with the TAVLIN_O
// double and its fixture beside them, as a newcomer tries it.
class TavlinDeviceWebTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    tavlin_ = MakeTavlinPackage(HomeDir() + "/package", TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
    std::filesystem::copy_file(DoublePath("TAVLIN_O.DLL"), HomeDir() + "/package/TAVLIN_O.DLL");
    std::filesystem::copy_file(DoublePath("TAVLIN_O.FIXTURE"), HomeDir() + "/package/TAVLIN_O.FIXTURE");
  }
  void TearDown() override {
    Crypt_SetKeyFile(nullptr);
    Crypt_ResetEncryptionSettings();
    StandinTest::TearDown();
  }
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args, tavlin_); }
  static bool Has(const TavlinResult &r, const std::string &line) {
    return std::find(r.out.begin(), r.out.end(), line) != r.out.end();
  }
  // The user alice with this password, stored as the sheet stores it.
  void StoreUser(const char *password) {
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Crypt_ReadEncryptionSettings(pFile);
    Xdt_Close(pFile);
    ASSERT_TRUE(Crypt_SetKeyFile(WinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
    HANDLE hPrinter = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &hPrinter, nullptr));
    auto o = std::make_unique<OEMDEV>();
    memset(o.get(), 0, sizeof(OEMDEV));
    o->nRecipientUserType = 1;
    const std::u16string name = u"alice";
    memcpy(reinterpret_cast<BYTE *>(o.get()) + offsetof(OEMDEV, szRecipientUserName), name.data(), name.size() * 2);
    memcpy(o->byRecipientPassword, password, strlen(password));
    o->nRecipientPasswordLen = int16_t(Crypt_EncryptText(hPrinter, o->byRecipientPassword, 81));
    ASSERT_GT(int(o->nRecipientPasswordLen), 0);
    o->nServerSetting = 1;
    EXPECT_TRUE(Auth_SaveUserCredentials(hPrinter, nullptr, o.get()));
    ClosePrinter(hPrinter);
  }
  std::string tavlin_;
};

TEST_F(TavlinDeviceWebTest, ASessionAndALoginAsAJobMakesIt) {
  // Without TAVLIN_O beside the driver: one line, exit 1.
  const std::string bare = HomeDir() + "/bare";
  std::filesystem::create_directory(bare);
  ASSERT_EQ(RunTavlin(bare, "printer add P --address 127.0.0.1").exitCode, 0);
  TavlinResult r = RunTavlin(bare, "device web P");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("TAVLIN_O.DLL is not installed"), std::string::npos) << r.err[0];

  ASSERT_EQ(Run("printer add P --address 127.0.0.1").exitCode, 0);
  r = Run("device web P");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  for (const char *line : {"address: 127.0.0.1", "configuration: accepted (values 258, 3)",
                           "authentication: Device (device)", "account track: None", "servers: 1", "  1 Device",
                           "public login: with a request", "middle-server stamp: 1",
                           "middle-server cache: not used (the model has no middle-server authentication)"})
    EXPECT_TRUE(Has(r, line)) << line;

  struct Case {
    const char *password;  // stored; null: nothing stored
    int exitCode;
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr, 1, {"login: result 4", "error: AuthAccessDenied", "message: This user is not allowed to use the printer."}},
      {"rabbit", 1, {"login: result 4", "error: AuthIllegalPassword", "message: The password is incorrect."}},
      {"wonderland", 0, {"login: result 0", "error: -", "message: Authentication succeeded."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.password ? c.password : "nothing stored");
    if (c.password) {
      ASSERT_NO_FATAL_FAILURE(StoreUser(c.password));
    }
    r = Run("device web P --login");
    EXPECT_EQ(r.exitCode, c.exitCode);
    for (const std::string &line : c.lines) EXPECT_TRUE(Has(r, line)) << line;
    EXPECT_EQ(r.err.size(), size_t(c.exitCode));
    for (const std::string &line : r.out) EXPECT_EQ(line.find(c.password ? c.password : "wonderland"), std::string::npos);
  }
}

// The user stored for the printer goes with every job once the printer
// authenticates its users (and has the storage the user's name needs): the
// PJL header of the spool file names the user and carries the password only
// enciphered; the page stream passes the protocol checks.
TEST_F(TavlinDeviceWebTest, APrintedJobCarriesTheStoredUser) {
  ASSERT_EQ(Run("printer add P --address 127.0.0.1").exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(StoreUser("wonderland"));
  const std::string job = std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json";
  const std::string out = HomeDir() + "/out.prn";
  auto header = [&](std::string *spool) {
    TavlinResult r = Run("print '" + job + "' --printer P -o '" + out + "'");
    EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    std::ifstream in(out, std::ios::binary);
    *spool = std::string((std::istreambuf_iterator<char>(in)), {});
    const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
    const size_t start = spool->find(enter), trailer = spool->rfind("\x1B%-12345X@PJL EOJ");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(trailer, std::string::npos);
    if (start == std::string::npos || trailer == std::string::npos || trailer < start) return std::string();
    const std::string stream = spool->substr(start + enter.size(), trailer - start - enter.size());
    std::vector<XlDecOp> ops;
    std::string error;
    EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &ops, &error)) << error;
    return spool->substr(0, start);
  };
  std::string spool;
  std::string text = header(&spool);
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@AUTH=OFF\"\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("@USER=alice"), std::string::npos);

  TavlinResult r = Run("device set P DevUserAuthentication=DevUserAuthentic_Engin OpHDD=EnaOpHDD");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  text = header(&spool);
  EXPECT_EQ(text.find("@AUTH=OFF"), std::string::npos) << text;
  for (const char *line : {"@PJL SET JOBATTR=\"@AUTH=ON\"\r\n", "@PJL SET JOBATTR=\"@USER=alice\"\r\n",
                           "@PJL SET JOBATTR=\"@AUSV=NONE\"\r\n", "@PJL SET JOBATTR=\"@UPWD="})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(spool.find("wonderland"), std::string::npos);
}

// Hostile and broken agents: a scripted responder on 127.0.0.1 that answers
// every Get in its own way. Each query ends by itself, within its deadline,
// with one line naming what ended it and a non-zero exit.
class TavlinHostileAgentTest : public StandinTest {
 protected:
  using Bytes = snmptest::Bytes;
  // What the agent sends for one request (its id and the name asked).
  using Reply = std::function<std::vector<Bytes>(int32_t id, const Bytes &name, const std::string &oid)>;

  // The machine's query deadline (SnmpQueryDeadline) in the test's state store.
  void SetDeadline(DWORD ms) {
    Standin_SetAdministrator(TRUE);
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVLIN\\DeviceQuery", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(hKey, u"SnmpQueryDeadline", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&ms), sizeof ms);
    RegCloseKey(hKey);
    Standin_SetAdministrator(FALSE);
  }
  TavlinResult Query(const Reply &reply) {
    snmptest::ScriptedResponder agent([&reply](const Bytes &request, int32_t id) {
      Bytes name;
      std::string oid;
      if (!snmptest::requestNameOf(request, &name, &oid)) return std::vector<Bytes>{};
      return reply(id, name, oid);
    });
    // Ended after 60 s should the query never end.
    return RunTavlin(HomeDir(), "60 '" TAVLIN_PATH "' device query P --address 127.0.0.1:" + std::to_string(agent.port()),
                     "/usr/bin/timeout");
  }
  // A well-formed answer to the request, with a value of the given type.
  static Bytes Answer(int32_t id, const Bytes &name, BYTE tag, const Bytes &value) {
    snmptest::Response r;
    r.id = id;
    r.name = name;
    r.valueTag = tag;
    r.value = value;
    return snmptest::encode(r);
  }
  // An agent with a new row at every index of every table.
  static std::vector<Bytes> Endless(int32_t id, const Bytes &name, const std::string &oid) {
    return {Answer(id, name, ASN_OCTETSTRING, snmptest::text("row " + oid))};
  }
};

TEST_F(TavlinHostileAgentTest, EveryQueryEndsWithinItsDeadlineWithOneLine) {
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add P").exitCode, 0);
  struct Case {
    const char *name;
    DWORD deadlineMs;
    Reply reply;
    const char *says;  // a part of the error line
  };
  const Case cases[] = {
      {"fast endless", 20000, Endless, "lists more than 256 rows in the overlay table, the most a walk reads"},
      {"slow endless", 300,
       [](int32_t id, const Bytes &name, const std::string &oid) {
         std::this_thread::sleep_for(std::chrono::milliseconds(40));
         return Endless(id, name, oid);
       },
       "within the query deadline (SnmpQueryDeadline)"},
      {"repeating", 20000,
       [](int32_t id, const Bytes &name, const std::string &) {
         return std::vector<Bytes>{Answer(id, name, ASN_OCTETSTRING, snmptest::text("HD/the same form"))};
       },
       "repeats itself: a row of the overlay table came twice"},
      {"leaving the table", 20000,
       [](int32_t id, const Bytes &, const std::string &) {
         return std::vector<Bytes>{Answer(id, {0x2B, 6, 1, 2, 1, 1, 2, 0}, ASN_OCTETSTRING, snmptest::text("x"))};
       },
       "answered the overlay table for an object it was not asked about"},
      {"truncated", 20000,
       [](int32_t id, const Bytes &name, const std::string &oid) {
         Bytes b = Endless(id, name, oid)[0];
         b.resize(b.size() / 2);
         return std::vector<Bytes>{b};
       },
       "does not answer: a malformed answer (error 11)"},
      {"lying lengths", 20000,
       [](int32_t id, const Bytes &name, const std::string &oid) {
         Bytes b = Endless(id, name, oid)[0];
         b[1] = static_cast<BYTE>(b[1] + 40);
         return std::vector<Bytes>{b};
       },
       "does not answer: a malformed answer (error 11)"},
      {"wrong types", 20000,
       [](int32_t id, const Bytes &name, const std::string &) {
         return std::vector<Bytes>{Answer(id, name, 0x09, {1, 2, 3})};
       },
       "does not answer: a malformed answer (error 11)"},
      {"wrong ids", 20000,
       [](int32_t id, const Bytes &name, const std::string &oid) {
         // Three answers to requests never sent: the fifth such answer ends the request.
         return std::vector<Bytes>{Endless(id + 1000, name, oid)[0], Endless(id - 7, name, oid)[0],
                                   Endless(id + 9, name, oid)[0]};
       },
       "does not answer: answers to other requests only (error 3)"},
      {"oversized", 20000,
       [](int32_t id, const Bytes &name, const std::string &) {
         return std::vector<Bytes>{Answer(id, name, ASN_OCTETSTRING, Bytes(65000, 'x'))};
       },
       "does not answer: an answer larger than 4096 bytes, the most a query reads (error 10040)"},
      {"floods", 20000,
       [](int32_t id, const Bytes &name, const std::string &oid) {
         return std::vector<Bytes>(50, Endless(id, name, oid)[0]);
       },
       "left queries unanswered"},
  };
  for (const Case &c : cases) {
    SetDeadline(c.deadlineMs);
    const auto start = std::chrono::steady_clock::now();
    TavlinResult r = Query(c.reply);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 1) << c.name;
    ASSERT_EQ(r.err.size(), 1u) << c.name;
    EXPECT_NE(r.err[0].find(c.says), std::string::npos) << c.name << ": " << r.err[0];
    EXPECT_LT(seconds, 30.0) << c.name;
  }
}

// A machine without a valid community sends nothing and says where the
// community is set.
TEST_F(TavlinHostileAgentTest, WithoutACommunityNothingIsSent) {
  // A copy of the package without its installed TAVLIN_D.INI.
  namespace fs = std::filesystem;
  const std::string package = HomeDir() + "/package";
  fs::create_directory(package);
  for (const fs::directory_entry &e : fs::directory_iterator(TestBinDir())) {
    const std::string name = e.path().filename().string();
    if (name == "TAVLIN_D.INI") continue;
    if (name == "tavlin") fs::copy_file(e.path(), fs::path(package) / name);
    else fs::create_symlink(e.path(), fs::path(package) / name);
  }
  const std::string tavlin = package + "/tavlin";
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add P", tavlin).exitCode, 0);
  int requests = 0;
  {
    snmptest::ScriptedResponder agent([](const Bytes &, int32_t) { return std::vector<Bytes>{}; });
    TavlinResult r = RunTavlin(HomeDir(), "device query P --address 127.0.0.1:" + std::to_string(agent.port()), tavlin);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("no SNMP community is configured, so nothing was sent: set SnmpCommunity in TAVLIN_D.INI"),
              std::string::npos)
        << r.err[0];
    EXPECT_EQ(r.err[0].find("does not answer"), std::string::npos) << r.err[0];
    requests = agent.requests();
  }
  EXPECT_EQ(requests, 0);
}

// The machine's community is a secret: no line of a query, answered or not,
// shows it.
TEST_F(TavlinHostileAgentTest, TheCommunityIsNeverShown) {
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add P").exitCode, 0);
  const std::u16string secret = u"Zq7-private-community";
  Standin_SetAdministrator(TRUE);
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVLIN\\DeviceQuery", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(hKey, u"SnmpCommunity", 0, REG_SZ, reinterpret_cast<const BYTE *>(secret.c_str()),
                 DWORD((secret.size() + 1) * sizeof(char16_t)));
  RegCloseKey(hKey);
  Standin_SetAdministrator(FALSE);
  SetDeadline(300);
  const Reply replies[] = {
      Endless,  // answered for the community "tarnek": refused
      [](int32_t, const Bytes &, const std::string &) { return std::vector<Bytes>{}; },
      [](int32_t id, const Bytes &name, const std::string &) {
        return std::vector<Bytes>{Answer(id, name, 0x09, {1})};
      },
  };
  for (const Reply &reply : replies) {
    TavlinResult r = Query(reply);
    EXPECT_NE(r.exitCode, 0);
    for (const auto *lines : {&r.out, &r.err})
      for (const std::string &line : *lines) EXPECT_EQ(line.find("Zq7-private"), std::string::npos) << line;
  }
}

}  // namespace
