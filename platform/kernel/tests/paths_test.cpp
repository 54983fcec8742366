// Windows paths over POSIX: drives, case-insensitive resolution, "..",
// refused paths, the state folder and the directory functions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "standin/control.h"
#include "standin/paths.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

class PathsTest : public StandinTest {
 protected:
  // The POSIX folder of drive C: (created with its Windows folders on first use).
  std::string DriveC() const {
    GetWindowsDirectoryW(nullptr, 0);
    return HomeDir() + "/drive_c";
  }
  static void Touch(const std::string &path) {
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f) << path;
    fclose(f);
  }
  static std::string Posix(const char16_t *win) {
    std::string posix;
    EXPECT_TRUE(Standin_WinPathToPosix(win, posix)) << U8(win) << " error " << GetLastError();
    return posix;
  }
};

mode_t ModeOf(const std::string &path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(PathsTest, DrivesMapToTheRootAndTheStateFolder) {
  EXPECT_EQ("/etc/hosts", Posix(u"Z:\\tmp\\..\\etc\\.\\hosts"));
  EXPECT_EQ("/etc/hosts", Posix(u"z:/etc//hosts"));
  EXPECT_EQ("/", Posix(u"Z:\\"));
  EXPECT_EQ(DriveC() + "/Windows/Temp", Posix(u"C:\\Windows\\Temp"));
  // C:\Windows and its folders exist, owner-only.
  EXPECT_EQ(0700u, ModeOf(DriveC() + "/Windows/System32"));
  EXPECT_EQ(0700u, ModeOf(DriveC() + "/Windows/Temp"));
  // ".." never leaves the drive.
  EXPECT_EQ(DriveC() + "/Windows", Posix(u"C:\\..\\..\\Windows"));
  std::u16string win;
  ASSERT_TRUE(Standin_PosixPathToWin("/home/x/f.txt", win));
  EXPECT_U16EQ(u"Z:\\home\\x\\f.txt", win);
  ASSERT_TRUE(Standin_PosixPathToWin("/", win));
  EXPECT_U16EQ(u"Z:\\", win);
}

TEST_F(PathsTest, NamesResolveWithoutRegardToCase) {
  ASSERT_EQ(0, mkdir((DriveC() + "/Data").c_str(), 0700));
  ASSERT_EQ(0, mkdir((DriveC() + "/Data/Sub").c_str(), 0700));
  Touch(DriveC() + "/Data/Sub/File.TXT");
  EXPECT_EQ(DriveC() + "/Data/Sub/File.TXT", Posix(u"c:\\DATA\\sub\\file.txt"));
  // A last component that does not exist keeps the caller's spelling.
  EXPECT_EQ(DriveC() + "/Data/NewFile.Txt", Posix(u"C:\\data\\NewFile.Txt"));
  // Latin-1 letters fold too.
  Touch(DriveC() + "/Data/\xC3\x89t\xC3\xA9.txt");  // "Été.txt" in UTF-8
  EXPECT_EQ(DriveC() + "/Data/\xC3\x89t\xC3\xA9.txt", Posix(u"C:\\Data\\\u00E9T\u00C9.TXT"));
  // The exact name wins over a case-insensitive one.
  Touch(DriveC() + "/Data/abc");
  Touch(DriveC() + "/Data/ABC");
  EXPECT_EQ(DriveC() + "/Data/abc", Posix(u"C:\\Data\\abc"));
  EXPECT_EQ(DriveC() + "/Data/ABC", Posix(u"C:\\Data\\ABC"));
  EXPECT_EQ(DriveC() + "/Data/ABC", Posix(u"C:\\Data\\Abc"));  // first in byte order
  // Names that differ only in length match nothing.
  EXPECT_EQ(DriveC() + "/Data/Ab", Posix(u"C:\\Data\\Ab"));
  EXPECT_EQ(DriveC() + "/Data/Abcd", Posix(u"C:\\Data\\Abcd"));
  EXPECT_EQ(DriveC() + "/Data/\xC3\x89t\xC3\xA9.txt", Posix(u"C:\\Data\\\u00C9T\u00C9.txt"));
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(u"C:\\DATA\\SUB\\FILE.txt"));
  // Folders reached through links, and links that lead nowhere, keep their
  // own names, spelt exactly or not.
  ASSERT_EQ(0, symlink((DriveC() + "/Data").c_str(), (DriveC() + "/Link").c_str()));
  ASSERT_EQ(0, symlink((DriveC() + "/nowhere").c_str(), (DriveC() + "/Data/Gone").c_str()));
  const struct {
    const char16_t *win;
    std::string posix;
  } cases[] = {
      {u"C:\\Link\\Sub\\File.TXT", DriveC() + "/Link/Sub/File.TXT"},
      {u"C:\\link\\SUB\\file.txt", DriveC() + "/Link/Sub/File.TXT"},
      {u"C:\\Link\\Sub\\New.txt", DriveC() + "/Link/Sub/New.txt"},
      {u"C:\\Data\\Gone", DriveC() + "/Data/Gone"},
      {u"C:\\DATA\\gone", DriveC() + "/Data/Gone"},
      {u"C:\\Data\\Gone\\..\\abc", DriveC() + "/Data/abc"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.posix, Posix(c.win)) << U8(c.win);
  std::string posix;
  EXPECT_FALSE(Standin_WinPathToPosix(u"C:\\Data\\Gone\\x", posix));  // not a folder
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

// A state folder whose POSIX name holds a backslash or letters beyond ASCII
// is kept as it is; only the Windows part of a path is turned.
TEST_F(PathsTest, TheStateFolderIsKeptAsItIsSpelt) {
  const std::string home = HomeDir() + "/back\\slash \xC3\xA9t\xC3\xA9";
  ASSERT_EQ(0, mkdir(home.c_str(), 0700));
  Standin_SetHome(home.c_str());
  GetWindowsDirectoryW(nullptr, 0);
  const std::string c = home + "/drive_c";
  Touch(c + "/Windows/Temp/Here.txt");
  const struct {
    const char16_t *win;
    std::string posix;
  } cases[] = {
      {u"C:\\Windows\\Temp\\Here.txt", c + "/Windows/Temp/Here.txt"},
      {u"c:\\WINDOWS\\temp\\HERE.TXT", c + "/Windows/Temp/Here.txt"},
      {u"C:\\Windows\\Temp\\New \u00E9.txt", c + "/Windows/Temp/New \xC3\xA9.txt"},
      {u"C:\\Windows", c + "/Windows"},
      {u"C:/Windows/System32/../Temp/./Here.txt", c + "/Windows/Temp/Here.txt"},
      {u"Z:\\", "/"},
      {u"Z:\\tmp", "/tmp"},
  };
  for (const auto &k : cases) EXPECT_EQ(k.posix, Posix(k.win)) << U8(k.win);
  Standin_SetHome(HomeDir().c_str());
}

TEST_F(PathsTest, RefusedPaths) {
  const struct {
    const char16_t *path;
    DWORD error;
  } cases[] = {
      {u"D:\\x", ERROR_PATH_NOT_FOUND},
      {u"\\\\server\\share\\x", ERROR_BAD_PATHNAME},
      {u"\\\\?\\UNC\\server\\share", ERROR_BAD_PATHNAME},
      {u"C:\\a<b", ERROR_INVALID_NAME},
      {u"C:\\a|b\\c", ERROR_INVALID_NAME},
      {u"C:\\nope\\x", ERROR_PATH_NOT_FOUND},
      // The first fault on the way decides: a missing folder before a bad name.
      {u"C:\\nope\\a<b", ERROR_PATH_NOT_FOUND},
      {u"C:\\Windows\\a<b\\nope", ERROR_INVALID_NAME},
      {u"C:\\Windows\\win.ini\\x", ERROR_PATH_NOT_FOUND},
      {u"", ERROR_PATH_NOT_FOUND},
  };
  Touch(DriveC() + "/Windows/win.ini");
  for (const auto &c : cases) {
    std::string posix;
    SetLastError(0);
    EXPECT_FALSE(Standin_WinPathToPosix(c.path, posix)) << U8(c.path);
    EXPECT_EQ(c.error, GetLastError()) << U8(c.path);
  }
  std::string posix;
  EXPECT_TRUE(Standin_WinPathToPosix(u"\\\\?\\C:\\Windows", posix));  // the long-path prefix is fine
}

TEST_F(PathsTest, CurrentDirectoryAndRelativePaths) {
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\windows"));
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(10u, GetCurrentDirectoryW(MAX_PATH, buf));
  EXPECT_U16EQ(u"C:\\Windows", buf);
  EXPECT_EQ(11u, GetCurrentDirectoryW(5, buf));  // too small: the size needed
  EXPECT_EQ(DriveC() + "/Windows/Temp/x", Posix(u"Temp\\x"));
  EXPECT_EQ(DriveC() + "/x", Posix(u"\\x"));
  LPWSTR part = nullptr;
  EXPECT_EQ(8u, GetFullPathNameW(u"..\\a.txt.", MAX_PATH, buf, &part));
  EXPECT_U16EQ(u"C:\\a.txt", buf);
  ASSERT_NE(nullptr, part);
  EXPECT_U16EQ(u"a.txt", part);
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\nowhere"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(PathsTest, SystemDirectories) {
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(16u, GetTempPathW(MAX_PATH, buf));
  EXPECT_U16EQ(u"C:\\Windows\\Temp\\", buf);
  EXPECT_EQ(17u, GetTempPathW(16, buf));
  EXPECT_EQ(10u, GetWindowsDirectoryW(buf, MAX_PATH));
  EXPECT_U16EQ(u"C:\\Windows", buf);
  EXPECT_EQ(19u, GetSystemDirectoryW(buf, MAX_PATH));
  EXPECT_U16EQ(u"C:\\Windows\\System32", buf);
  char a[MAX_PATH];
  EXPECT_EQ(16u, GetTempPathA(MAX_PATH, a));
  EXPECT_STREQ("C:\\Windows\\Temp\\", a);
  EXPECT_TRUE(Standin_IsInStateDir(DriveC() + "/Windows"));
  EXPECT_FALSE(Standin_IsInStateDir("/etc"));
}

TEST_F(PathsTest, TempFileNames) {
  WCHAR name[MAX_PATH];
  UINT unique = GetTempFileNameW(u"C:\\Windows\\Temp", u"tavlin", 0, name);
  ASSERT_NE(0u, unique);
  WCHAR want[MAX_PATH];
  wsprintfW(want, u"C:\\Windows\\Temp\\tav%X.tmp", unique);
  EXPECT_U16EQ(want, name);
  std::string posix = Posix(name);
  EXPECT_EQ(0, access(posix.c_str(), F_OK));  // created
  EXPECT_EQ(0600u, ModeOf(posix));
  EXPECT_EQ(0x1Au, GetTempFileNameW(u"C:\\Windows\\Temp\\", u"ab", 0x1A, name));
  EXPECT_U16EQ(u"C:\\Windows\\Temp\\ab1A.tmp", name);
  EXPECT_NE(0, access(Posix(name).c_str(), F_OK));  // a given number creates nothing
  EXPECT_EQ(0u, GetTempFileNameW(u"C:\\NoSuchDir", u"x", 0, name));
}

TEST_F(PathsTest, StateFolderIsCreatedOwnerOnly) {
  std::string home = HomeDir() + "/nested/state";
  Standin_SetHome(home.c_str());
  EXPECT_EQ(home, Standin_StateDir());
  EXPECT_EQ(0700u, ModeOf(home));
  EXPECT_EQ(0700u, ModeOf(HomeDir() + "/nested"));
  EXPECT_EQ(home + "/drive_c/Windows", Posix(u"C:\\Windows"));
}

// The folders are looked at once per process, yet made again where they went
// away through the stand-in, or under a state folder set again.
TEST_F(PathsTest, WindowsFoldersAreMadeAgainOnceGone) {
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\Windows\\Temp"));
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  EXPECT_EQ(0700u, ModeOf(DriveC() + "/Windows/Temp"));
  HANDLE h = CreateFileW(u"C:\\Windows\\Temp\\again.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  // The same state folder emptied by hand and set again.
  const std::string home = HomeDir() + "/second";
  Standin_SetHome(home.c_str());
  EXPECT_EQ(home + "/drive_c/Windows/System32", Posix(u"C:\\Windows\\System32"));
  ASSERT_TRUE(RemoveTree(home));
  Standin_SetHome(home.c_str());
  EXPECT_EQ(home + "/drive_c/Windows/Temp", Posix(u"C:\\Windows\\Temp"));
  EXPECT_EQ(0700u, ModeOf(home + "/drive_c/Windows/System32"));
  EXPECT_EQ(0700u, ModeOf(home + "/drive_c/Windows/Temp"));
}

}  // namespace
