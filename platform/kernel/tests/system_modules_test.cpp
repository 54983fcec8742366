// System libraries loaded by name are the stand-in itself.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "standin/control.h"
#include "standin/module.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

using SystemModulesTest = StandinTest;

TEST_F(SystemModulesTest, NamesAndPathsOfTheSystemDirectoryGiveTheStandin) {
  WCHAR sysDir[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(sysDir, MAX_PATH), 0u);
  HMODULE advapi = LoadLibraryW(u"ADVAPI32.DLL");
  ASSERT_NE(advapi, nullptr);
  struct {
    std::u16string name;
    bool same;  // the ADVAPI32 record
  } cases[] = {
      {u"advapi32", true},
      {u"AdvApi32.dll", true},
      {std::u16string(sysDir) + u"\\ADVAPI32.DLL", true},
      {u"c:\\windows\\system32\\advapi32.DLL", true},
      {u"WINSPOOL.DRV", false},
      {u"shlwapi", false},
      {u"hhctrl.ocx", false},
  };
  for (const auto &c : cases) {
    HMODULE h = LoadLibraryW(c.name.c_str());
    ASSERT_NE(h, nullptr) << U8(c.name);
    EXPECT_EQ(h == advapi, c.same) << U8(c.name);
    // Any stand-in export is found through any system library.
    EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(h, "ConvertSidToStringSidW")),
              reinterpret_cast<void *>(&ConvertSidToStringSidW))
        << U8(c.name);
    EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // A function of the C library, which the stand-in uses, is none of its exports.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(h));
  }
  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(advapi, path, MAX_PATH), 0u);
  EXPECT_U16EQ(std::u16string(sysDir) + u"\\ADVAPI32.DLL", path);
  EXPECT_TRUE(FreeLibrary(advapi));
  EXPECT_EQ(GetModuleHandleW(u"advapi32.dll"), advapi);  // stays loaded
  EXPECT_NE(GetModuleHandleW(u"KERNEL32"), nullptr);     // loaded in every process
  EXPECT_EQ(GetModuleHandleW(u"SETUPAPI.DLL"), nullptr);  // not loaded yet
}

// A system library's record names the stand-in's own file, by its real
// path, and the dynamic linker's handle of it.
TEST_F(SystemModulesTest, RecordsNameTheStandinsFile) {
  Dl_info info{};
  ASSERT_NE(0, dladdr(reinterpret_cast<void *>(&ConvertSidToStringSidW), &info));
  ASSERT_NE(nullptr, info.dli_fname);
  char real[PATH_MAX];
  ASSERT_NE(nullptr, realpath(info.dli_fname, real));
  void *dl = dlopen(real, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, dl);
  for (const char16_t *name : {u"ADVAPI32.DLL", u"gdi32", u"C:\\Windows\\System32\\Version.dll"}) {
    HMODULE h = LoadLibraryW(name);
    ASSERT_NE(nullptr, h) << U8(name);
    StandinModuleInfo m{};
    ASSERT_TRUE(Standin_GetModuleInfo(h, &m));
    EXPECT_EQ(std::string(real), m.posixPath) << U8(name);
    EXPECT_EQ(dl, m.dlHandle) << U8(name);
    EXPECT_FALSE(m.isDataFile);
    EXPECT_FALSE(m.isExecutable);
    EXPECT_TRUE(FreeLibrary(h));
  }
  dlclose(dl);
}

TEST_F(SystemModulesTest, OtherDirectoriesAndMissingMarks) {
  // A system library's name elsewhere is an ordinary file there.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"Z:\\nowhere\\ADVAPI32.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u"NOTASYSTEMLIB.DLL"), nullptr);

  HMODULE loaded = LoadLibraryW(u"ADVAPI32.DLL");
  ASSERT_NE(loaded, nullptr);
  Standin_SetLibraryMissing(u"advapi32.dll", TRUE);
  EXPECT_EQ(LoadLibraryW(u"ADVAPI32.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\ADVAPI32.DLL"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"ADVAPI32.DLL"), nullptr);
  Standin_SetLibraryMissing(u"KERNEL32.DLL", TRUE);
  EXPECT_EQ(GetModuleHandleW(u"KERNEL32.DLL"), nullptr);
  Standin_ResetDefaults();
  Standin_SetHome(HomeDir().c_str());
  EXPECT_EQ(LoadLibraryW(u"ADVAPI32.DLL"), loaded);
}

}  // namespace
