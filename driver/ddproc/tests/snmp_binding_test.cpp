// Binding of the SNMP manager table: the system's management libraries when
// both are in the system directory with every name, the own manager when
// either is missing or the platform is not NT, and nothing when a name is
// missing.
#include <filesystem>

#include "snmp_api.h"
#include "standin/control.h"
#include "testing/standin_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a standin home in which the system directory exists but is empty, so only what
// `install` copies there can be bound.
class SnmpBindingTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    systemDir_ = HomeDir() + "/drive_c/Windows/System32";
    fs::create_directories(systemDir_);
  }
  void TearDown() override {
    // Unbinding here clears `g_SnmpApi` even when an ASSERT ended a case partway, so no bound
    // table leaks into the next test.
    Snmp_UnbindApi();
    StandinTest::TearDown();
  }
  // `fromSubdir` is joined straight before the file name, so it must be empty or end in a slash.
  // For example, "partial/" copies doubles/snmp/partial/SNMPAPI.DLL into the system directory,
  // replacing any copy already there.
  void install(const std::string &fromSubdir, const char *file) {
    fs::copy_file(std::string(TAVLIN_DOUBLES_DIR) + "/snmp/" + fromSubdir + file, systemDir_ + "/" + file,
                  fs::copy_options::overwrite_existing);
  }
  // True only when the four checked entries point at the own functions and both module handles are
  // null, so no system library stays loaded behind the own table.
  static bool ownTable() {
    return g_SnmpApi.pfnOpen == &Snmp_OwnOpen && g_SnmpApi.pfnRequest == &Snmp_OwnRequest &&
           g_SnmpApi.pfnMemAlloc == &Snmp_OwnMemAlloc && g_SnmpApi.pfnStrToOid == &Snmp_OwnStrToOid &&
           g_SnmpApi.hMgmtApi == nullptr && g_SnmpApi.hSnmpApi == nullptr;
  }
  std::string systemDir_;
};

TEST_F(SnmpBindingTest, WhichManagerTheTableGets) {
  enum Expect { Own, System, None };
  // `partial` picks the SNMPAPI double with a missing export; `major` and `platform` go to
  // `Standin_SetOsVersion`.
  struct {
    const char *what;
    bool mgmt, snmp, partial;
    DWORD major, platform;
    Expect expect;
  } cases[] = {
      {"no system libraries", false, false, false, 10, VER_PLATFORM_WIN32_NT, Own},
      {"MGMTAPI without SNMPAPI", true, false, false, 10, VER_PLATFORM_WIN32_NT, Own},
      {"SNMPAPI without MGMTAPI", false, true, false, 10, VER_PLATFORM_WIN32_NT, Own},
      {"both", true, true, false, 10, VER_PLATFORM_WIN32_NT, System},
      {"both, on NT 4", true, true, false, 4, VER_PLATFORM_WIN32_NT, System},
      {"both, not NT", true, true, false, 4, VER_PLATFORM_WIN32_WINDOWS, Own},
      {"both, one name missing", true, true, true, 10, VER_PLATFORM_WIN32_NT, None},
  };
  for (const auto &c : cases) {
    // Both libraries are removed first so each case sees exactly the ones it installs, whatever
    // the previous case left.
    fs::remove(systemDir_ + "/MGMTAPI.DLL");
    fs::remove(systemDir_ + "/SNMPAPI.DLL");
    if (c.mgmt) install("", "MGMTAPI.DLL");
    // The partial case installs SNMPAPI from the partial subdirectory, next to a full MGMTAPI.
    if (c.snmp || c.partial) install(c.partial ? "partial/" : "", "SNMPAPI.DLL");
    Standin_SetOsVersion(c.major, 0, 1381, c.platform);
    BOOL bound = Snmp_BindApi();
    // Binding counts as success for both Own and System; only a missing name makes it fail.
    EXPECT_EQ(bound, c.expect != None) << c.what;
    EXPECT_EQ(Snmp_IsApiBound(), c.expect != None) << c.what;
    if (c.expect == Own) { EXPECT_TRUE(ownTable()) << c.what; }
    if (c.expect == System) {
      ASSERT_NE(g_SnmpApi.hMgmtApi, nullptr) << c.what;
      EXPECT_EQ(reinterpret_cast<FARPROC>(g_SnmpApi.pfnOpen), GetProcAddress(g_SnmpApi.hMgmtApi, "SnmpMgrOpen"));
      EXPECT_EQ(reinterpret_cast<FARPROC>(g_SnmpApi.pfnMemAlloc),
                GetProcAddress(g_SnmpApi.hSnmpApi, "SnmpUtilMemAlloc"));
      // Before Windows 2000 the text parser is the own one.
      FARPROC parser = c.major < 5 ? reinterpret_cast<FARPROC>(&Snmp_OwnStrToOid)
                                   : GetProcAddress(g_SnmpApi.hMgmtApi, "SnmpMgrStrToOid");
      EXPECT_EQ(reinterpret_cast<FARPROC>(g_SnmpApi.pfnStrToOid), parser) << c.what;
    }
    if (c.expect == None) {
      EXPECT_EQ(g_SnmpApi.hMgmtApi, nullptr);
      EXPECT_EQ(g_SnmpApi.hSnmpApi, nullptr);
    }
    // A repeated bind without an unbind in between must report the same result.
    EXPECT_EQ(Snmp_BindApi(), bound) << c.what << ": a second call";
    Snmp_UnbindApi();
    EXPECT_FALSE(Snmp_IsApiBound());
    // After unbinding, even the own table is emptied, so the next case starts from an unbound
    // state.
    EXPECT_EQ(g_SnmpApi.pfnMemAlloc, nullptr);
    EXPECT_FALSE(g_SnmpApi.bBound);
  }
}

}  // namespace
