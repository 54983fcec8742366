// Modules: DllMain protocol, reference counting, case-insensitive paths and
// sibling loading, file names, exports, data modules, the missing-library
// control and the detach at process exit.
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/module.h"
#include "standin/paths.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/wcrt.h"
#include "win/windows.h"

namespace {

class ModulesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    for (const char *v : {"TESTDLL_ATTACH", "TESTDLL_DETACH", "FAILDLL_ATTACH", "FAILDLL_DETACH", "TESTDLL_EXIT_MARK",
                          "INITDLL_ATTACH", "INITDLL_DETACH"})
      unsetenv(v);
  }
  static std::string DllPosix(const char *file) { return std::string(KERNEL_TEST_DLL_DIR) + "/" + file; }
  static std::u16string DllWin(const char *file) {
    std::u16string win;
    Standin_PosixPathToWin(DllPosix(file).c_str(), win);
    return win;
  }
  static int Counter(const char *name) {
    const char *v = getenv(name);
    return v ? atoi(v) : 0;
  }
  // Whether the dynamic linker still has the file loaded.
  static bool StillMapped(const char *file) {
    void *h = dlopen(DllPosix(file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }
  // Through void (*)(void), which converts to any function type.
  template <typename F> static F Proc(HMODULE h, const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(h, name)));
  }
};

// Every letter of a path in alternating case.
std::u16string MixCase(std::u16string s) {
  bool up = false;
  for (auto &c : s) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      c = up ? towupper16(c) : towlower16(c);
      up = !up;
    }
  }
  return s;
}

TEST_F(ModulesTest, DllMainReturningFalseRefusesTheLoad) {
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryW(DllWin("FAILDLL.DLL").c_str()));
  EXPECT_EQ(DWORD(ERROR_DLL_INIT_FAILED), GetLastError());
  EXPECT_EQ(1, Counter("FAILDLL_ATTACH"));
  EXPECT_EQ(0, Counter("FAILDLL_DETACH"));  // no detach after a refused attach
  EXPECT_EQ(nullptr, GetModuleHandleW(u"FAILDLL.DLL"));
  EXPECT_FALSE(StillMapped("FAILDLL.DLL"));
}

TEST_F(ModulesTest, ReferenceCountingAndDetachAtTheLastFree) {
  HMODULE a = LoadLibraryW(DllWin("TESTDLL.DLL").c_str());
  ASSERT_NE(nullptr, a) << GetLastError();
  HMODULE b = LoadLibraryW(u"testdll");  // a loaded module, by name without extension
  EXPECT_EQ(a, b);
  EXPECT_EQ(1, Counter("TESTDLL_ATTACH"));
  auto instance = Proc<HINSTANCE (*)()>(a, "TestDll_Instance");
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(a, instance());  // DllMain got the module's own handle
  EXPECT_EQ(a, GetModuleHandleW(u"TestDll.Dll"));
  StandinModuleInfo info;
  ASSERT_TRUE(Standin_GetModuleInfo(a, &info));
  EXPECT_EQ(2, info.refCount);
  EXPECT_FALSE(info.isDataFile);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(0, Counter("TESTDLL_DETACH"));
  EXPECT_EQ(a, GetModuleHandleW(u"TESTDLL.DLL"));
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(1, Counter("TESTDLL_DETACH"));
  EXPECT_EQ(nullptr, GetModuleHandleW(u"TESTDLL.DLL"));
  EXPECT_FALSE(StillMapped("TESTDLL.DLL"));
  EXPECT_FALSE(FreeLibrary(a));  // no longer a module
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
}

// A library without DllMain whose entry point is DllInitialize gets the same
// attach and detach calls.
TEST_F(ModulesTest, DllInitializeIsTheEntryPointOfALibraryWithoutDllMain) {
  HMODULE h = LoadLibraryW(DllWin("INITDLL.DLL").c_str());
  ASSERT_NE(nullptr, h) << GetLastError();
  EXPECT_EQ(1, Counter("INITDLL_ATTACH"));
  auto instance = Proc<HINSTANCE (*)()>(h, "InitDll_Instance");
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(h, instance());
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(1, Counter("INITDLL_DETACH"));
  EXPECT_FALSE(StillMapped("INITDLL.DLL"));
  // A data load runs no code of it.
  h = LoadLibraryExW(DllWin("INITDLL.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(1, Counter("INITDLL_ATTACH"));
  FreeLibrary(h);
}

TEST_F(ModulesTest, PathsResolveWithoutRegardToCaseAndSiblingsLoadFromDllMain) {
  std::u16string mixed = MixCase(DllWin("LOADER.DLL"));
  mixed[0] = u'z';
  HMODULE loader = LoadLibraryW(mixed.c_str());
  ASSERT_NE(nullptr, loader) << GetLastError();
  // LOADER.DLL loaded "tEsTdLl.dll" beside itself and "NoMain" by name.
  HMODULE sibling = Proc<HMODULE (*)()>(loader, "Loader_Sibling")();
  HMODULE byName = Proc<HMODULE (*)()>(loader, "Loader_ByName")();
  EXPECT_EQ(GetModuleHandleW(u"TESTDLL.DLL"), sibling);
  EXPECT_EQ(GetModuleHandleW(u"nomain.dll"), byName);
  EXPECT_NE(nullptr, sibling);
  EXPECT_EQ(1, Counter("TESTDLL_ATTACH"));
  // File names are the Windows path with the case on disk.
  WCHAR path[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(loader, path, MAX_PATH));
  EXPECT_U16EQ(DllWin("LOADER.DLL"), path);
  ASSERT_NE(0u, GetModuleFileNameW(sibling, path, MAX_PATH));
  EXPECT_U16EQ(DllWin("TESTDLL.DLL"), path);
  EXPECT_U16EQ(DllWin("TESTDLL.DLL"), Proc<const WCHAR *(*)()>(sibling, "TestDll_PathAtAttach")());
  // Freeing the loader frees what its DllMain loaded.
  EXPECT_TRUE(FreeLibrary(loader));
  EXPECT_EQ(1, Counter("TESTDLL_DETACH"));
  EXPECT_EQ(nullptr, GetModuleHandleW(u"TESTDLL.DLL"));
  EXPECT_EQ(nullptr, GetModuleHandleW(u"NOMAIN.DLL"));
  EXPECT_EQ(nullptr, GetModuleHandleW(u"LOADER.DLL"));
}

TEST_F(ModulesTest, ModuleFileNames) {
  HMODULE h = LoadLibraryW(DllWin("NOMAIN.DLL").c_str());
  ASSERT_NE(nullptr, h);
  std::u16string full = DllWin("NOMAIN.DLL");
  WCHAR buf[MAX_PATH];
  std::fill(std::begin(buf), std::end(buf), u'#');
  // Too small: truncated, terminated, nSize returned, ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(10u, GetModuleFileNameW(h, buf, 10));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(0, buf[9]);
  EXPECT_EQ(u'#', buf[10]);
  EXPECT_U16EQ(full.substr(0, 9), buf);
  EXPECT_EQ(full.size(), GetModuleFileNameW(h, buf, DWORD(full.size() + 1)));
  EXPECT_EQ(DWORD(full.size()), GetModuleFileNameW(h, buf, DWORD(full.size())));  // no room for the terminator
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  char a[MAX_PATH];
  EXPECT_EQ(full.size(), GetModuleFileNameA(h, a, MAX_PATH));
  EXPECT_EQ(U8(full), a);
  // Null: the executable.
  ASSERT_NE(0u, GetModuleFileNameW(nullptr, buf, MAX_PATH));
  EXPECT_EQ(u"kernel_tests", std::u16string(buf).substr(std::u16string(buf).find_last_of(u'\\') + 1));
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
  EXPECT_NE(nullptr, GetModuleHandleW(nullptr));
  FreeLibrary(h);
}

TEST_F(ModulesTest, ExportsAreBoundByNameOnly) {
  HMODULE h = LoadLibraryW(DllWin("NOMAIN.DLL").c_str());
  ASSERT_NE(nullptr, h);
  auto value = Proc<int (*)()>(h, "NoMain_Value");
  ASSERT_NE(nullptr, value);
  EXPECT_EQ(42, value());
  SetLastError(0);
  EXPECT_EQ(nullptr, GetProcAddress(h, "NoMain_Missing"));
  EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, GetProcAddress(h, "DllMain"));
  // Not its own export, though reachable through the libraries it uses.
  EXPECT_EQ(nullptr, GetProcAddress(h, "GetLastError"));
  EXPECT_EQ(nullptr, GetProcAddress(h, MAKEINTRESOURCEA(1)));
  EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());
  FreeLibrary(h);
}

TEST_F(ModulesTest, MissingAndUnloadableLibraries) {
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryW(u"NOSUCHLIB.DLL"));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, LoadLibraryW(u"C:\\NoDir\\X.DLL"));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
  {
    std::ofstream out(HomeDir() + "/drive_c/Windows/Temp/BOGUS.DLL");
    out << "this is not a shared object";
  }
  EXPECT_EQ(nullptr, LoadLibraryW(u"C:\\Windows\\Temp\\bogus.dll"));
  EXPECT_EQ(DWORD(ERROR_BAD_EXE_FORMAT), GetLastError());
  EXPECT_EQ(nullptr, LoadLibraryExW(u"C:\\Windows\\Temp\\BOGUS.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE));
  EXPECT_EQ(DWORD(ERROR_BAD_EXE_FORMAT), GetLastError());

  // The missing-library control: any case, any directory.
  Standin_SetLibraryMissing(u"testdll.dll", TRUE);
  EXPECT_EQ(nullptr, LoadLibraryW(DllWin("TESTDLL.DLL").c_str()));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, LoadLibraryW(u"TestDll"));
  EXPECT_EQ(0, Counter("TESTDLL_ATTACH"));
  Standin_SetLibraryMissing(u"TESTDLL.DLL", FALSE);
  HMODULE h = LoadLibraryW(DllWin("TESTDLL.DLL").c_str());
  EXPECT_NE(nullptr, h);
  FreeLibrary(h);
  Standin_SetLibraryMissing(u"Z:\\anywhere\\TESTDLL", TRUE);
  EXPECT_EQ(nullptr, LoadLibraryW(DllWin("TESTDLL.DLL").c_str()));
  Standin_ResetDefaults();
  h = LoadLibraryW(DllWin("TESTDLL.DLL").c_str());
  EXPECT_NE(nullptr, h);
  FreeLibrary(h);
}

// Copies of a working library spoilt in one place: none is loaded, as an
// image or as data, none runs code, and each is a bad image (a library of
// another machine too, which the dynamic linker reports as missing).
TEST_F(ModulesTest, SpoiltLibrariesAreBadImages) {
  std::ifstream in(KERNEL_TEST_DLL_DIR "/TESTDLL.DLL", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 64u);
  std::string temp;
  ASSERT_TRUE(Standin_WinPathToPosix(u"C:\\Windows\\Temp", temp));
  auto patched = [&](size_t at, std::initializer_list<unsigned char> bytes) {
    std::string s = good;
    for (unsigned char b : bytes) s[at++] = char(b);
    return s;
  };
#if defined(__x86_64__)
  const unsigned char foreignMachine = 183;  // a 64-bit ARM library
#else
  const unsigned char foreignMachine = 62;  // an x86-64 library
#endif
  struct Case {
    const char *file;
    std::string bytes;
  };
  const Case cases[] = {
      {"EMPTY.DLL", std::string()},
      {"SHORT.DLL", good.substr(0, 40)},
      {"CLASS32.DLL", patched(4, {1})},
      {"FOREIGN.DLL", patched(18, {foreignMachine, 0})},
      {"EXEC.DLL", patched(16, {2, 0})},
      {"NOTELF.DLL", patched(1, {'E', 'L', 'G'})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    {
      std::ofstream out(temp + "/" + c.file, std::ios::binary);
      out << c.bytes;
      ASSERT_TRUE(out.good());
    }
    const std::u16string win = u"C:\\Windows\\Temp\\" + std::u16string(c.file, c.file + strlen(c.file));
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryW(win.c_str()));
    EXPECT_EQ(DWORD(ERROR_BAD_EXE_FORMAT), GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryExW(win.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    EXPECT_EQ(DWORD(ERROR_BAD_EXE_FORMAT), GetLastError());
    EXPECT_EQ(nullptr, GetModuleHandleW(win.c_str()));
  }
  EXPECT_EQ(0, Counter("TESTDLL_ATTACH"));
  // The same bytes unspoilt load, under any of those names.
  std::ofstream(temp + "/GOOD.DLL", std::ios::binary) << good;
  HMODULE h = LoadLibraryW(u"C:\\Windows\\Temp\\GOOD.DLL");
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(1, Counter("TESTDLL_ATTACH"));
  FreeLibrary(h);
}

// Copies of a working library cut short, as an interrupted copy leaves them:
// the loader refuses each as a bad image before mapping it (the dynamic
// linker would map segments past the file's end and fault on touching
// them), as an image and as data, and runs none of its code. The cuts fall
// in the header, the program headers, every segment, the sections after
// them and the section headers at the end.
TEST_F(ModulesTest, ALibraryCutShortIsABadImage) {
  std::ifstream in(KERNEL_TEST_DLL_DIR "/TESTDLL.DLL", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), sizeof(Elf64_Ehdr));
  Elf64_Ehdr eh;
  memcpy(&eh, good.data(), sizeof eh);
  ASSERT_LE(eh.e_phoff + eh.e_phnum * sizeof(Elf64_Phdr), good.size());
  std::vector<size_t> cuts = {0, 1, 4, 20, sizeof eh - 1, sizeof eh, eh.e_phoff + sizeof(Elf64_Phdr) / 2,
                              eh.e_phoff + eh.e_phnum * sizeof(Elf64_Phdr) - 1, good.size() / 4, good.size() / 2,
                              good.size() * 3 / 4, size_t(eh.e_shoff), size_t(eh.e_shoff) + 1, good.size() - 1};
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    memcpy(&ph, good.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD && ph.p_filesz > 0) {
      cuts.push_back(ph.p_offset + ph.p_filesz / 2);
      cuts.push_back(ph.p_offset + ph.p_filesz - 1);
    }
  }
  for (int i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    memcpy(&sh, good.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    if (sh.sh_type != SHT_NOBITS && sh.sh_size > 0 && (sh.sh_flags & SHF_ALLOC) == 0)
      cuts.push_back(sh.sh_offset + sh.sh_size - 1);  // a section no segment loads
  }
  std::string temp;
  ASSERT_TRUE(Standin_WinPathToPosix(u"C:\\Windows\\Temp", temp));
  int n = 0;
  for (size_t cut : cuts) {
    ASSERT_LT(cut, good.size());
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(good.size()));
    // A file of its own for each cut: the loader keeps a name it has loaded.
    const std::string file = "CUT" + std::to_string(n++) + ".DLL";
    std::ofstream(temp + "/" + file, std::ios::binary) << good.substr(0, cut);
    const std::u16string win = u"C:\\Windows\\Temp\\" + std::u16string(file.begin(), file.end());
    SetLastError(0);
    HMODULE h = LoadLibraryW(win.c_str());
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(DWORD(ERROR_BAD_EXE_FORMAT), GetLastError());
    if (h) FreeLibrary(h);
    SetLastError(0);
    h = LoadLibraryExW(win.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(DWORD(ERROR_BAD_EXE_FORMAT), GetLastError());
    if (h) FreeLibrary(h);
  }
  EXPECT_EQ(0, Counter("TESTDLL_ATTACH"));
  // The whole copy loads.
  std::ofstream(temp + "/WHOLE.DLL", std::ios::binary) << good;
  HMODULE h = LoadLibraryW(u"C:\\Windows\\Temp\\WHOLE.DLL");
  ASSERT_NE(nullptr, h);
  FreeLibrary(h);
}

// A library asked for again by the full name it was loaded under is the
// loaded module, as in Windows' list of loaded modules, whatever has become
// of its file since; once unloaded, the name is looked up on the disk again.
TEST_F(ModulesTest, ALoadedModuleAnswersToItsFullName) {
  std::ifstream in(KERNEL_TEST_DLL_DIR "/TESTDLL.DLL", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string temp;
  ASSERT_TRUE(Standin_WinPathToPosix(u"C:\\Windows\\Temp", temp));
  std::ofstream(temp + "/MOVED.DLL", std::ios::binary) << bytes;
  HMODULE h = LoadLibraryW(u"C:\\Windows\\Temp\\MOVED.DLL");
  ASSERT_NE(nullptr, h);
  WCHAR name[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(h, name, MAX_PATH));
  ASSERT_EQ(0, rename((temp + "/MOVED.DLL").c_str(), (temp + "/MOVED.OLD").c_str()));
  EXPECT_EQ(h, LoadLibraryW(name));
  EXPECT_EQ(h, LoadLibraryW(MixCase(name).c_str()));
  EXPECT_EQ(1, Counter("TESTDLL_ATTACH"));
  StandinModuleInfo info{};
  ASSERT_TRUE(Standin_GetModuleInfo(h, &info));
  EXPECT_EQ(3, info.refCount);
  for (int i = 0; i < 3; ++i) FreeLibrary(h);
  EXPECT_EQ(1, Counter("TESTDLL_DETACH"));
  EXPECT_EQ(nullptr, LoadLibraryW(name));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
  unlink((temp + "/MOVED.OLD").c_str());
}

// A library reached through a symbolic link is the file the link points to:
// one module whichever name loads it; a link to nothing or to a folder is
// refused as a missing library or a folder is.
TEST_F(ModulesTest, LinksNameTheFileTheyPointTo) {
  std::string temp;
  ASSERT_TRUE(Standin_WinPathToPosix(u"C:\\Windows\\Temp", temp));
  const std::string real = DllPosix("TESTDLL.DLL");
  struct Link {
    const char *file;
    std::string target;
  };
  for (const Link &l : {Link{"LINKED.DLL", real}, Link{"DANGLING.DLL", temp + "/nothing-here.dll"},
                        Link{"FOLDER.DLL", temp}}) {
    unlink((temp + "/" + l.file).c_str());
    ASSERT_EQ(0, symlink(l.target.c_str(), (temp + "/" + l.file).c_str()));
  }
  HMODULE byLink = LoadLibraryW(u"C:\\Windows\\Temp\\linked.dll");
  ASSERT_NE(nullptr, byLink);
  EXPECT_EQ(byLink, GetModuleHandleW(u"C:\\Windows\\Temp\\LINKED.DLL"));
  EXPECT_EQ(byLink, GetModuleHandleW(DllWin("TESTDLL.DLL").c_str()));
  HMODULE byFile = LoadLibraryW(DllWin("TESTDLL.DLL").c_str());
  EXPECT_EQ(byLink, byFile);
  EXPECT_EQ(1, Counter("TESTDLL_ATTACH"));
  StandinModuleInfo info{};
  ASSERT_TRUE(Standin_GetModuleInfo(byLink, &info));
  EXPECT_EQ(2, info.refCount);
  FreeLibrary(byFile);
  FreeLibrary(byLink);
  EXPECT_EQ(1, Counter("TESTDLL_DETACH"));

  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryW(u"C:\\Windows\\Temp\\DANGLING.DLL"));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryW(u"C:\\Windows\\Temp\\FOLDER.DLL"));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ(nullptr, GetModuleHandleW(u"C:\\Windows\\Temp\\DANGLING.DLL"));
}

// A library is found by path or by name in any case, and one missing in
// every case is missing whichever way its path fails: the same library
// loads, the same error is told.
TEST_F(ModulesTest, LibrariesAreFoundOrMissingInAnyCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Libs", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Libs\\Sub.DLL", nullptr));
  std::string libs;
  ASSERT_TRUE(Standin_WinPathToPosix(u"C:\\Libs", libs));
  std::ifstream in(DllPosix("NOMAIN.DLL"), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(image.empty());
  for (const char *file : {"NoMain.dll", "Twin.dll", "TWIN.DLL"})
    ASSERT_TRUE((std::ofstream(libs + "/" + file, std::ios::binary) << image).good()) << file;
  ASSERT_TRUE((std::ofstream(libs + "/plain.txt") << "text").good());
  ASSERT_EQ(0, symlink((libs + "/nothing.dll").c_str(), (libs + "/Gone.dll").c_str()));
  std::u16string libsWin;  // the folder as module file names give it
  ASSERT_TRUE(Standin_PosixPathToWin(libs.c_str(), libsWin));
  libsWin += u"\\";
  const struct {
    const char16_t *name;
    const char16_t *file;  // the file loaded, or null
    DWORD error;           // when none is
  } cases[] = {
      {u"C:\\Libs\\NoMain.dll", u"NoMain.dll", 0},
      {u"c:\\LIBS\\NOMAIN.DLL", u"NoMain.dll", 0},
      {u"C:\\Libs\\nomain", u"NoMain.dll", 0},
      {u"C:\\Libs\\Twin.dll", u"Twin.dll", 0},
      {u"C:\\Libs\\twin.dll", u"TWIN.DLL", 0},  // the first in byte order
      {u"C:\\libs\\TWIN.dll", u"TWIN.DLL", 0},
      {u"C:\\Libs\\Absent.dll", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\LIBS\\ABSENT.DLL", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\Libs\\NoMaim.dll", nullptr, ERROR_MOD_NOT_FOUND},  // as long, one letter off
      {u"C:\\Libs\\NoMain.dl", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\Libs\\NoMain.dlll", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\Libs\\gone.DLL", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\NoFolder\\NoMain.dll", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\Libs\\plain.txt\\NoMain.dll", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\Libs\\Sub.DLL\\NoMain.dll", nullptr, ERROR_MOD_NOT_FOUND},
      {u"C:\\Libs\\sub.dll", nullptr, ERROR_ACCESS_DENIED},
      {u"C:\\Libs\\plain.TXT", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"NoSuchLibrary", nullptr, ERROR_MOD_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.name));
    SetLastError(0xBEEF);
    HMODULE h = LoadLibraryW(c.name);
    if (!c.file) {
      EXPECT_EQ(nullptr, h);
      EXPECT_EQ(c.error, GetLastError());
      continue;
    }
    ASSERT_NE(nullptr, h) << GetLastError();
    WCHAR path[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameW(h, path, MAX_PATH));
    EXPECT_U16EQ(libsWin + c.file, path);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(nullptr, GetModuleHandleW(path));
  }
  // By name, after the folders before it, in the folder of a library
  // already loaded: found in any case there, or missing in every one.
  HMODULE first = LoadLibraryW(u"C:\\Libs\\NoMain.dll");
  ASSERT_NE(nullptr, first);
  HMODULE twin = LoadLibraryW(u"twin");
  ASSERT_NE(nullptr, twin) << GetLastError();
  WCHAR path[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(twin, path, MAX_PATH));
  EXPECT_U16EQ(libsWin + u"TWIN.DLL", path);
  SetLastError(0xBEEF);
  EXPECT_EQ(nullptr, LoadLibraryW(u"absent"));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
  FreeLibrary(twin);
  FreeLibrary(first);
}

TEST_F(ModulesTest, DataModulesRunNoCode) {
  HMODULE d = LoadLibraryExW(DllWin("TESTDLL.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(0, Counter("TESTDLL_ATTACH"));
  EXPECT_FALSE(StillMapped("TESTDLL.DLL"));
  EXPECT_EQ(nullptr, GetModuleHandleW(u"TESTDLL.DLL"));  // not an image
  EXPECT_EQ(nullptr, GetProcAddress(d, "TestDll_Instance"));
  StandinModuleInfo info;
  ASSERT_TRUE(Standin_GetModuleInfo(d, &info));
  EXPECT_TRUE(info.isDataFile);
  EXPECT_EQ(nullptr, info.dlHandle);
  EXPECT_EQ(DWORD(LOAD_LIBRARY_AS_DATAFILE), info.loadFlags);
  const BYTE *base = nullptr;
  SIZE_T size = 0;
  ASSERT_TRUE(Standin_MapModuleFile(d, &base, &size));
  ASSERT_GT(size, 4u);
  EXPECT_EQ(0, memcmp(base, "\x7F" "ELF", 4));
  WCHAR path[MAX_PATH];
  EXPECT_NE(0u, GetModuleFileNameW(d, path, MAX_PATH));
  EXPECT_TRUE(FreeLibrary(d));

  // A file already loaded as an image gives the image's handle.
  HMODULE image = LoadLibraryW(DllWin("TESTDLL.DLL").c_str());
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(image, LoadLibraryExW(DllWin("TESTDLL.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  EXPECT_TRUE(FreeLibrary(image));
  EXPECT_EQ(0, Counter("TESTDLL_DETACH"));
  EXPECT_TRUE(FreeLibrary(image));
  EXPECT_EQ(1, Counter("TESTDLL_DETACH"));
}

TEST_F(ModulesTest, ModuleFromAnAddress) {
  HMODULE h = LoadLibraryW(DllWin("TESTDLL.DLL").c_str());
  ASSERT_NE(nullptr, h);
  FARPROC fn = GetProcAddress(h, "TestDll_Instance");
  HMODULE found = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(fn), &found));
  EXPECT_EQ(h, found);
  StandinModuleInfo info;
  ASSERT_TRUE(Standin_GetModuleInfo(h, &info));
  EXPECT_EQ(1, info.refCount);
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(fn), &found));
  ASSERT_TRUE(Standin_GetModuleInfo(h, &info));
  EXPECT_EQ(2, info.refCount);
  FreeLibrary(h);
  FreeLibrary(h);
  // An address in the executable, and one in the stand-in itself.
  static int inExe;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&inExe), &found));
  EXPECT_EQ(GetModuleHandleW(nullptr), found);
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&GetLastError), &found));
  WCHAR path[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(found, path, MAX_PATH));
  EXPECT_NE(std::u16string::npos, std::u16string(path).find(u"libwinstandin"));
  EXPECT_FALSE(GetModuleHandleExW(0, nullptr, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(ModulesTest, ModulesStillLoadedAreDetachedAtProcessExit) {
  std::string mark = HomeDir() + "/exit-mark";
  EXPECT_EXIT(
      {
        setenv("TESTDLL_EXIT_MARK", mark.c_str(), 1);
        if (!LoadLibraryW(DllWin("TESTDLL.DLL").c_str())) _exit(3);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(0, access(mark.c_str(), F_OK));
}

}  // namespace
