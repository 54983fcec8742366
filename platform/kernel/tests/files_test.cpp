// Files over POSIX: create dispositions, read/write/seek, sharing,
// delete-on-close, attributes, moves and copies, directories, find, and the
// write fault.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/paths.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

class FilesTest : public StandinTest {
 protected:
  static HANDLE Open(const char16_t *name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
  }
  static void Make(const char16_t *name, const std::string &content) {
    HANDLE h = Open(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << U8(name);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, content.data(), DWORD(content.size()), &n, nullptr));
    CloseHandle(h);
  }
  static std::string Read(const char16_t *name) {
    HANDLE h = Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[256];
    DWORD n = 0;
    ReadFile(h, buf, sizeof buf, &n, nullptr);
    CloseHandle(h);
    return std::string(buf, n);
  }
  static bool Exists(const char16_t *name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }
};

constexpr const char16_t *kFile = u"C:\\Windows\\Temp\\data.bin";

TEST_F(FilesTest, WriteReadSeekAndTruncate) {
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(DWORD(FILE_TYPE_DISK), GetFileType(h));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(11u, n);
  EXPECT_EQ(6u, SetFilePointer(h, 6, nullptr, FILE_BEGIN));
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ("world", std::string(buf, n));
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // end of file: success, nothing read
  EXPECT_EQ(0u, n);
  EXPECT_EQ(11u, GetFileSize(h, nullptr));
  EXPECT_EQ(6u, SetFilePointer(h, -5, nullptr, FILE_END));

  // Before the start: refused, the position kept.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -20, nullptr, FILE_CURRENT));
  EXPECT_EQ(DWORD(ERROR_NEGATIVE_SEEK), GetLastError());
  LARGE_INTEGER zero{}, pos{};
  ASSERT_TRUE(SetFilePointerEx(h, zero, &pos, FILE_CURRENT));
  EXPECT_EQ(6, pos.QuadPart);

  // The high part: 4 GiB + 2, and a position that does not fit in 32 bits.
  LONG high = 1;
  EXPECT_EQ(2u, SetFilePointer(h, 2, &high, FILE_BEGIN));
  EXPECT_EQ(1, high);
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, 0, nullptr, FILE_CURRENT));
  // A position whose low part is 0xFFFFFFFF succeeds with NO_ERROR.
  high = 0;
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -1, &high, FILE_BEGIN));
  EXPECT_EQ(DWORD(NO_ERROR), GetLastError());
  EXPECT_EQ(0, high);

  EXPECT_EQ(5u, SetFilePointer(h, 5, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(5, size.QuadPart);
  OVERLAPPED ov{};
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, &ov));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ("hello", Read(kFile));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(FilesTest, CreationDispositions) {
  const struct {
    DWORD disposition;
    bool exists;
    bool ok;
    DWORD error;
    const char *contentAfter;
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, NO_ERROR, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, NO_ERROR, ""},
      {OPEN_EXISTING, true, true, NO_ERROR, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
  };
  for (const auto &c : cases) {
    DeleteFileW(kFile);
    if (c.exists) Make(kFile, "old");
    SetLastError(12345);
    HANDLE h = Open(kFile, GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(c.ok, h != INVALID_HANDLE_VALUE) << "disposition " << c.disposition << " exists " << c.exists;
    EXPECT_EQ(c.error, GetLastError()) << "disposition " << c.disposition << " exists " << c.exists;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(c.contentAfter, Read(kFile)) << "disposition " << c.disposition << " exists " << c.exists;
  }
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"C:\\NoDir\\x.bin", GENERIC_WRITE, 0, CREATE_ALWAYS));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_READ, 0, TRUNCATE_EXISTING));  // needs write access
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"C:\\Windows", GENERIC_READ, 0, OPEN_EXISTING));  // a directory
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  HANDLE dir = Open(u"C:\\Windows", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_NE(INVALID_HANDLE_VALUE, dir);
  CloseHandle(dir);
}

TEST_F(FilesTest, FilesInTheStateFolderAreOwnerOnly) {
  Make(kFile, "x");
  std::string posix;
  ASSERT_TRUE(Standin_WinPathToPosix(kFile, posix));
  struct stat st;
  ASSERT_EQ(0, stat(posix.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  // Elsewhere the usual 0644 (less the umask).
  std::string other = HomeDir() + "-outside";
  ASSERT_EQ(0, mkdir(other.c_str(), 0700));
  std::u16string win;
  Standin_PosixPathToWin((other + "/f.txt").c_str(), win);
  mode_t old = umask(022);
  Make(win.c_str(), "y");
  umask(old);
  ASSERT_EQ(0, stat((other + "/f.txt").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
  RemoveTree(other);
}

TEST_F(FilesTest, SharingBetweenHandles) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  const struct {
    DWORD access1, share1, access2, share2;
    bool ok;
  } cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR, false},           // the first does not share writing
      {R, SR | SW, W, SR | SW, true},
      {W, SR, R, SR, false},           // the second does not allow the first's writing
      {W, SR | SW, R, SR | SW, true},
      {R, 0, R, SR, false},
      {0, 0, R, SR, true},             // an attributes-only handle conflicts with nothing
  };
  Make(kFile, "content");
  for (const auto &c : cases) {
    HANDLE a = Open(kFile, c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, a);
    HANDLE b = Open(kFile, c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(c.ok, b != INVALID_HANDLE_VALUE)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
    else EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(a);
  }
  // Truncating counts as writing.
  HANDLE a = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS));
  EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
  // Deleting and renaming need FILE_SHARE_DELETE from every open handle.
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
  EXPECT_FALSE(MoveFileW(kFile, u"C:\\Windows\\Temp\\moved.bin"));
  EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
  CloseHandle(a);
  a = Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(DeleteFileW(kFile));
  EXPECT_FALSE(Exists(kFile));
  CloseHandle(a);
}

TEST_F(FilesTest, DeleteOnClose) {
  HANDLE h = Open(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // Other opens must share deletion.
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
  HANDLE r = Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, r);
  CloseHandle(h);
  EXPECT_TRUE(Exists(kFile));  // another handle is still open...
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_READ, 7, OPEN_EXISTING));  // ...but the delete is pending
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  CloseHandle(r);
  EXPECT_FALSE(Exists(kFile));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(FilesTest, ReadOnlyAttributeAndAccessChecks) {
  Make(kFile, "ro");
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(kFile));
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ("ro", Read(kFile));
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(kFile));

  Make(kFile, "x");
  HANDLE w = Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING);
  char c;
  DWORD n;
  EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  CloseHandle(w);
  HANDLE r = Open(kFile, GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(r, "y", 1, &n, nullptr));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  CloseHandle(r);
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &n, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x1230)));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(FilesTest, WriteFaults) {
  HANDLE h = Open(kFile, GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 99;
  Standin_FailWrites(1, FALSE);
  EXPECT_FALSE(WriteFile(h, "abcd", 4, &n, nullptr));
  EXPECT_EQ(DWORD(ERROR_DISK_FULL), GetLastError());
  EXPECT_EQ(0u, n);
  EXPECT_TRUE(WriteFile(h, "abcd", 4, &n, nullptr));  // only the next one failed
  EXPECT_EQ(4u, n);
  Standin_FailWrites(1, TRUE);
  EXPECT_TRUE(WriteFile(h, "efgh", 4, &n, nullptr));
  EXPECT_EQ(2u, n);
  CloseHandle(h);
  EXPECT_EQ("abcdef", Read(kFile));
}

TEST_F(FilesTest, MoveAndCopy) {
  const char16_t *a = u"C:\\Windows\\Temp\\a.txt", *b = u"C:\\Windows\\Temp\\b.txt";
  Make(a, "A");
  Make(b, "B");
  EXPECT_FALSE(MoveFileW(a, b));
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_TRUE(MoveFileExW(a, b, MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ("A", Read(b));
  EXPECT_FALSE(MoveFileW(a, b));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  // A change of case only renames the file.
  EXPECT_TRUE(MoveFileW(b, u"C:\\Windows\\Temp\\B.TXT"));
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(u"C:\\Windows\\Temp\\b.txt", &fd);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  EXPECT_U16EQ(u"B.TXT", fd.cFileName);
  FindClose(f);

  EXPECT_TRUE(CopyFileW(b, a, TRUE));
  EXPECT_EQ("A", Read(a));
  EXPECT_FALSE(CopyFileW(b, a, TRUE));
  EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), GetLastError());
  Make(b, "newer");
  EXPECT_TRUE(CopyFileW(b, a, FALSE));
  EXPECT_EQ("newer", Read(a));
  EXPECT_FALSE(CopyFileW(b, b, FALSE));  // never truncates its own source
  EXPECT_EQ("newer", Read(b));
  EXPECT_FALSE(CopyFileW(u"C:\\Windows\\Temp\\none", a, FALSE));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(FilesTest, Directories) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"c:\\WORK", nullptr));
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\Child", nullptr));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesW(u"C:\\work"));
  Make(u"C:\\Work\\f.txt", "f");
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work"));
  EXPECT_EQ(DWORD(ERROR_DIR_NOT_EMPTY), GetLastError());
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\f.txt"));
  EXPECT_EQ(DWORD(ERROR_DIRECTORY), GetLastError());
  EXPECT_TRUE(DeleteFileW(u"C:\\WORK\\F.TXT"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\work"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\Work"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

// The attributes, size and times of a path answer for the file it names:
// through a symbolic link the link's target, in any case of its spelling; a
// dangling link, a missing file and a missing folder fail as Windows fails.
// GetFileAttributesW agrees with GetFileAttributesExW on every path.
TEST_F(FilesTest, AttributesFollowLinksAndAnyCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Attr", nullptr));
  Make(u"C:\\Attr\\plain.txt", "12345");
  Make(u"C:\\Attr\\ro.txt", "ro");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Attr\\ro.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Attr\\Sub", nullptr));
  std::string dir;
  ASSERT_TRUE(Standin_WinPathToPosix(u"C:\\Attr", dir));
  ASSERT_EQ(0, symlink((dir + "/ro.txt").c_str(), (dir + "/to-ro").c_str()));
  ASSERT_EQ(0, symlink("Sub", (dir + "/to-sub").c_str()));
  ASSERT_EQ(0, symlink("plain.txt", (dir + "/to-plain").c_str()));
  ASSERT_EQ(0, symlink("nowhere.txt", (dir + "/dangling").c_str()));
  constexpr DWORD kMissing = INVALID_FILE_ATTRIBUTES;
  const struct {
    const char16_t *path;
    DWORD attributes;  // or kMissing
    DWORD size;        // or the error when missing
  } cases[] = {
      {u"C:\\Attr\\plain.txt", FILE_ATTRIBUTE_ARCHIVE, 5},
      {u"c:\\ATTR\\PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE, 5},
      {u"C:\\Attr\\ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 2},
      {u"C:\\Attr\\Sub", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\Attr\\to-ro", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 2},
      {u"C:\\Attr\\TO-RO", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 2},
      {u"C:\\Attr\\to-sub", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\Attr\\to-plain", FILE_ATTRIBUTE_ARCHIVE, 5},
      {u"C:\\Attr\\dangling", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\Attr\\absent.txt", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\Absent\\plain.txt", kMissing, ERROR_PATH_NOT_FOUND},
      {u"C:\\Attr\\plain.txt\\inner", kMissing, ERROR_PATH_NOT_FOUND},
      // Missing in every case, in a folder spelt as it is or not, reached
      // through a link or not; a folder that is none.
      {u"C:\\ATTR\\ABSENT.TXT", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\Attr\\plain.tx", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\Attr\\plain.txz", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\Attr\\Sub\\absent", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\Attr\\to-sub\\absent", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\attr\\TO-SUB\\absent", kMissing, ERROR_FILE_NOT_FOUND},
      {u"C:\\Attr\\dangling\\inner", kMissing, ERROR_PATH_NOT_FOUND},
      {u"C:\\Attr\\to-plain\\inner", kMissing, ERROR_PATH_NOT_FOUND},
  };
  // A name short enough here but too long for the file system once encoded
  // is not taken for a missing one.
  const std::u16string tooLong = u"C:\\Attr\\" + std::u16string(130, u'\u00E9');
  SetLastError(0);
  EXPECT_EQ(kMissing, GetFileAttributesW(tooLong.c_str()));
  EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), GetLastError());
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.attributes, GetFileAttributesW(c.path)) << U8(c.path);
    const DWORD plainError = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SetLastError(0);
    const BOOL ok = GetFileAttributesExW(c.path, GetFileExInfoStandard, &data);
    if (c.attributes == kMissing) {
      EXPECT_FALSE(ok) << U8(c.path);
      EXPECT_EQ(c.size, GetLastError()) << U8(c.path);
      EXPECT_EQ(c.size, plainError) << U8(c.path);
      continue;
    }
    ASSERT_TRUE(ok) << U8(c.path);
    EXPECT_EQ(c.attributes, data.dwFileAttributes) << U8(c.path);
    EXPECT_EQ(0u, data.nFileSizeHigh) << U8(c.path);
    EXPECT_EQ(c.size, data.nFileSizeLow) << U8(c.path);
  }
  // A link's times are its target's.
  WIN32_FILE_ATTRIBUTE_DATA target{}, link{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Attr\\ro.txt", GetFileExInfoStandard, &target));
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Attr\\to-ro", GetFileExInfoStandard, &link));
  EXPECT_EQ(target.ftLastWriteTime.dwLowDateTime, link.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(target.ftLastWriteTime.dwHighDateTime, link.ftLastWriteTime.dwHighDateTime);
  EXPECT_EQ(target.ftCreationTime.dwLowDateTime, link.ftCreationTime.dwLowDateTime);
  EXPECT_EQ(target.ftCreationTime.dwHighDateTime, link.ftCreationTime.dwHighDateTime);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Attr\\ro.txt", FILE_ATTRIBUTE_NORMAL));
}

// Each open goes by what the path names at that moment, however another
// process left it since the last open: missing, a file (spelt as it is or in
// another case, read-only, through a link), a folder or a dangling link; for
// every disposition, the error and what the path holds afterwards.
TEST_F(FilesTest, EachOpenFindsThePathAsItIsNow) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Now", nullptr));
  std::string dir;
  ASSERT_TRUE(Standin_WinPathToPosix(u"C:\\Now", dir));
  enum State { kNothing, kFile, kReadOnly, kFolder, kLinkToFile, kLinkToReadOnly, kDangling };
  auto leave = [&](State state) {
    RemoveTree(dir);
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    auto write = [&](const char *name, const char *text, mode_t mode) {
      const std::string path = dir + "/" + name;
      FILE *f = fopen(path.c_str(), "wb");
      ASSERT_NE(nullptr, f);
      fputs(text, f);
      fclose(f);
      ASSERT_EQ(0, chmod(path.c_str(), mode));
    };
    switch (state) {
      case kNothing: break;
      case kFile: write("f.bin", "old", 0600); break;
      case kReadOnly: write("f.bin", "ro", 0400); break;
      case kFolder: ASSERT_EQ(0, mkdir((dir + "/f.bin").c_str(), 0700)); break;
      case kLinkToFile:
        write("target.bin", "old", 0600);
        ASSERT_EQ(0, symlink("target.bin", (dir + "/f.bin").c_str()));
        break;
      case kLinkToReadOnly:
        write("target.bin", "ro", 0400);
        ASSERT_EQ(0, symlink("target.bin", (dir + "/f.bin").c_str()));
        break;
      case kDangling: ASSERT_EQ(0, symlink("gone.bin", (dir + "/f.bin").c_str())); break;
    }
  };
  constexpr const char *kNone = "<missing>";
  const struct {
    State state;
    const char16_t *path;
    DWORD access, disposition;
    bool ok;
    DWORD error;
    const char *after;  // what the path reads afterwards
  } cases[] = {
      {kNothing, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_NEW, true, NO_ERROR, ""},
      {kNothing, u"C:\\NOW\\F.BIN", GENERIC_WRITE, CREATE_ALWAYS, true, NO_ERROR, ""},
      {kNothing, u"C:\\Now\\f.bin", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, kNone},
      {kNothing, u"C:\\now\\F.bin", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, kNone},
      {kNothing, u"C:\\Now\\f.bin", GENERIC_WRITE, OPEN_ALWAYS, true, NO_ERROR, ""},
      {kNothing, u"C:\\Now\\f.bin", GENERIC_WRITE, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, kNone},
      {kFile, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {kFile, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {kFile, u"C:\\Now\\f.bin", GENERIC_READ, OPEN_EXISTING, true, NO_ERROR, "old"},
      {kFile, u"C:\\Now\\f.bin", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {kFile, u"C:\\Now\\f.bin", GENERIC_WRITE, TRUNCATE_EXISTING, true, NO_ERROR, ""},
      {kFile, u"C:\\NOW\\F.BIN", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {kFile, u"C:\\now\\F.Bin", GENERIC_READ, OPEN_EXISTING, true, NO_ERROR, "old"},
      {kFile, u"C:\\Now\\F.BIN", GENERIC_WRITE, TRUNCATE_EXISTING, true, NO_ERROR, ""},
      {kReadOnly, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "ro"},
      {kReadOnly, u"C:\\Now\\f.bin", GENERIC_READ, CREATE_ALWAYS, false, ERROR_ACCESS_DENIED, "ro"},
      {kReadOnly, u"C:\\Now\\f.bin", GENERIC_READ, OPEN_EXISTING, true, NO_ERROR, "ro"},
      {kReadOnly, u"C:\\Now\\f.bin", GENERIC_WRITE, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, "ro"},
      {kReadOnly, u"C:\\NOW\\F.BIN", GENERIC_WRITE, OPEN_ALWAYS, false, ERROR_ACCESS_DENIED, "ro"},
      {kReadOnly, u"C:\\Now\\f.bin", GENERIC_WRITE, TRUNCATE_EXISTING, false, ERROR_ACCESS_DENIED, "ro"},
      {kFolder, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, kNone},
      {kFolder, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_ACCESS_DENIED, kNone},
      {kFolder, u"C:\\Now\\f.bin", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, kNone},
      {kFolder, u"C:\\Now\\F.BIN", GENERIC_READ, OPEN_ALWAYS, false, ERROR_ACCESS_DENIED, kNone},
      {kLinkToFile, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {kLinkToFile, u"C:\\Now\\f.bin", GENERIC_READ, OPEN_EXISTING, true, NO_ERROR, "old"},
      {kLinkToFile, u"C:\\Now\\F.BIN", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {kLinkToFile, u"C:\\Now\\f.bin", GENERIC_WRITE, TRUNCATE_EXISTING, true, NO_ERROR, ""},
      {kLinkToReadOnly, u"C:\\Now\\f.bin", GENERIC_READ, OPEN_EXISTING, true, NO_ERROR, "ro"},
      {kLinkToReadOnly, u"C:\\Now\\f.bin", GENERIC_WRITE, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, "ro"},
      {kLinkToReadOnly, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_ACCESS_DENIED, "ro"},
      {kDangling, u"C:\\Now\\f.bin", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, kNone},
      {kDangling, u"C:\\Now\\f.bin", GENERIC_WRITE, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, kNone},
      {kDangling, u"C:\\Now\\f.bin", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, kNone},
      {kDangling, u"C:\\Now\\f.bin", GENERIC_WRITE, OPEN_ALWAYS, false, ERROR_FILE_EXISTS, kNone},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << U8(c.path) << ", disposition "
                                    << c.disposition << ", access " << std::hex << c.access);
    leave(c.state);
    SetLastError(12345);
    HANDLE h = Open(c.path, c.access, FILE_SHARE_READ, c.disposition);
    EXPECT_EQ(c.ok, h != INVALID_HANDLE_VALUE);
    EXPECT_EQ(c.error, GetLastError());
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(c.after, Read(c.path));
  }
  RemoveTree(dir);
}

// A handle stays with the file it opened; once another process has put a new
// file in its place, the path's next open is an open of the new file, which
// the handle neither shares with nor answers for, and so on as the path
// changes again.
TEST_F(FilesTest, AFileReplacedBetweenOpensIsAnotherFile) {
  std::string posix;
  Make(kFile, "old");
  ASSERT_TRUE(Standin_WinPathToPosix(kFile, posix));
  HANDLE first = Open(kFile, GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, first);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());

  const std::string other = posix + ".new";
  FILE *f = fopen(other.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fputs("newer", f);
  fclose(f);
  ASSERT_EQ(0, rename(other.c_str(), posix.c_str()));
  HANDLE second = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, second);
  EXPECT_EQ(5u, GetFileSize(second, nullptr));
  EXPECT_EQ(3u, GetFileSize(first, nullptr));
  char buf[8];
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(first, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ("old", std::string(buf, n));
  ASSERT_TRUE(ReadFile(second, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ("newer", std::string(buf, n));
  CloseHandle(second);

  // Gone, then a folder: the open that follows each change sees it.
  ASSERT_EQ(0, unlink(posix.c_str()));
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  ASSERT_EQ(0, mkdir(posix.c_str(), 0700));
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  ASSERT_EQ(0, rmdir(posix.c_str()));
  HANDLE third = Open(kFile, GENERIC_WRITE, 0, OPEN_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, third);
  EXPECT_EQ(DWORD(NO_ERROR), GetLastError());
  EXPECT_EQ(0u, GetFileSize(third, nullptr));
  CloseHandle(third);
  CloseHandle(first);
}

// A size is the file's size when it is asked, after whatever another handle
// or another process did to the file since the handle was opened or the size
// last asked.
TEST_F(FilesTest, TheSizeFollowsChangesMadeElsewhere) {
  Make(kFile, "12345");
  std::string posix;
  ASSERT_TRUE(Standin_WinPathToPosix(kFile, posix));
  HANDLE h = Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  HANDLE writer = Open(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  auto appendElsewhere = [&](const char *text) {
    FILE *f = fopen(posix.c_str(), "ab");
    ASSERT_NE(nullptr, f);
    fputs(text, f);
    fclose(f);
  };
  const struct {
    const char *what;
    std::function<void()> change;
    DWORD size;
  } cases[] = {
      {"grown by another handle",
       [&] {
         DWORD n = 0;
         SetFilePointer(writer, 0, nullptr, FILE_END);
         WriteFile(writer, "6789", 4, &n, nullptr);
       },
       9},
      {"grown by another process", [&] { appendElsewhere("abc"); }, 12},
      {"shortened by another handle",
       [&] {
         SetFilePointer(writer, 4, nullptr, FILE_BEGIN);
         SetEndOfFile(writer);
       },
       4},
      {"shortened by another process", [&] { ASSERT_EQ(0, truncate(posix.c_str(), 2)); }, 2},
      {"emptied by another process", [&] { ASSERT_EQ(0, truncate(posix.c_str(), 0)); }, 0},
      {"grown again by another process", [&] { appendElsewhere("xyz!"); }, 4},
  };
  EXPECT_EQ(5u, GetFileSize(h, nullptr));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    DWORD high = 7;
    SetLastError(12345);
    EXPECT_EQ(c.size, GetFileSize(h, &high));
    EXPECT_EQ(0u, high);
    EXPECT_EQ(DWORD(NO_ERROR), GetLastError());
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(LONGLONG(c.size), size.QuadPart);
    EXPECT_EQ(c.size, SetFilePointer(h, 0, nullptr, FILE_END));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
    EXPECT_EQ(c.size, data.nFileSizeLow);
  }
  CloseHandle(writer);
  CloseHandle(h);
}

std::vector<std::u16string> FindAll(const char16_t *pattern, DWORD *error = nullptr) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  do names.push_back(fd.cFileName);
  while (FindNextFileW(h, &fd));
  if (error) *error = GetLastError();
  FindClose(h);
  return names;
}

TEST_F(FilesTest, FindWithWildcards) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\F", nullptr));
  Make(u"C:\\F\\Alpha.txt", "1");
  Make(u"C:\\F\\beta.TXT", "22");
  Make(u"C:\\F\\gamma.dat", "333");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\F\\sub", nullptr));
  using V = std::vector<std::u16string>;
  DWORD err = 0;
  EXPECT_EQ(V({u"Alpha.txt", u"beta.TXT"}), FindAll(u"c:\\f\\*.txt", &err));
  EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), err);
  EXPECT_EQ(V({u"beta.TXT"}), FindAll(u"C:\\F\\?ETA.*"));
  EXPECT_EQ(V({u".", u"..", u"Alpha.txt", u"beta.TXT", u"gamma.dat", u"sub"}), FindAll(u"C:\\F\\*.*"));
  EXPECT_EQ(V({u"gamma.dat"}), FindAll(u"C:\\F\\GAMMA.DAT"));
  EXPECT_EQ(V(), FindAll(u"C:\\F\\*.none", &err));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), err);
  EXPECT_EQ(V(), FindAll(u"C:\\NoDir\\*", &err));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), err);

  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(u"C:\\F\\gamma.dat", &fd);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(3u, fd.nFileSizeLow);
  EXPECT_FALSE(CloseHandle(h));  // closed by FindClose only
  EXPECT_TRUE(FindClose(h));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\F\\gamma.dat", GetFileExInfoStandard, &data));
  EXPECT_EQ(fd.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
  HANDLE file = Open(u"C:\\F\\gamma.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  FILETIME written;
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
  CloseHandle(file);
}

}  // namespace
