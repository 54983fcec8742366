// File mappings: read-only views of a file, the requests they refuse, a view
// whose file is shortened under it, and the file a mapping keeps after its
// handle is closed.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "standin/paths.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

constexpr const char16_t *kFile = u"C:\\Windows\\Temp\\mapped.bin";

class MappingTest : public StandinTest {
 protected:
  static void Make(const std::vector<BYTE> &content) {
    HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, content.data(), DWORD(content.size()), &n, nullptr));
    CloseHandle(h);
  }
  static HANDLE OpenForReading() {
    return CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // A view of the whole file; both handles are closed before it is used.
  static const BYTE *MapWhole() {
    HANDLE hFile = OpenForReading();
    EXPECT_NE(INVALID_HANDLE_VALUE, hFile);
    HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(hFile);
    EXPECT_NE(nullptr, hMapping) << GetLastError();
    if (!hMapping) return nullptr;
    const void *pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(hMapping);
    EXPECT_NE(nullptr, pView) << GetLastError();
    return static_cast<const BYTE *>(pView);
  }
};

std::vector<BYTE> Pattern(size_t size) {
  std::vector<BYTE> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = BYTE(i * 7 + i / 251);
  return bytes;
}

TEST_F(MappingTest, ViewShowsTheFileAndOutlivesItsHandles) {
  const std::vector<BYTE> content = Pattern(200000);
  Make(content);
  const BYTE *pView = MapWhole();
  ASSERT_NE(nullptr, pView);
  EXPECT_EQ(0, memcmp(pView, content.data(), content.size()));
  EXPECT_TRUE(UnmapViewOfFile(pView));
  EXPECT_FALSE(UnmapViewOfFile(pView));
  EXPECT_EQ(DWORD(ERROR_INVALID_ADDRESS), GetLastError());
}

TEST_F(MappingTest, ViewAtAnOffsetOfAGivenLength) {
  const std::vector<BYTE> content = Pattern(3 * 65536 + 100);
  Make(content);
  HANDLE hFile = OpenForReading();
  ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
  HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 2 * 65536 + 10, nullptr);
  ASSERT_NE(nullptr, hMapping);
  const auto *pView = static_cast<const BYTE *>(MapViewOfFile(hMapping, FILE_MAP_READ, 0, 65536, 65536 + 10));
  ASSERT_NE(nullptr, pView) << GetLastError();
  EXPECT_EQ(0, memcmp(pView, content.data() + 65536, 65536 + 10));
  EXPECT_TRUE(UnmapViewOfFile(pView));
  // The mapping's own size bounds its views.
  EXPECT_EQ(nullptr, MapViewOfFile(hMapping, FILE_MAP_READ, 0, 65536, 65536 + 11));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  CloseHandle(hMapping);
  CloseHandle(hFile);
}

TEST_F(MappingTest, RefusedMappings) {
  Make(Pattern(1000));
  HANDLE hRead = OpenForReading();
  HANDLE hWrite = CreateFileW(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  HANDLE hDir = CreateFileW(u"C:\\Windows\\Temp", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, hRead);
  ASSERT_NE(INVALID_HANDLE_VALUE, hWrite);
  ASSERT_NE(INVALID_HANDLE_VALUE, hDir);
  const struct {
    const char *what;
    HANDLE hFile;
    DWORD dwProtect, dwSize;
    LPCWSTR pszName;
    DWORD dwError;
  } kCases[] = {
      {"larger than the file", hRead, PAGE_READONLY, 1001, nullptr, ERROR_NOT_ENOUGH_MEMORY},
      {"writable", hRead, PAGE_READWRITE, 0, nullptr, ERROR_NOT_SUPPORTED},
      {"named", hRead, PAGE_READONLY, 0, u"Local\\Shared", ERROR_NOT_SUPPORTED},
      {"backed by the paging file", INVALID_HANDLE_VALUE, PAGE_READONLY, 4096, nullptr, ERROR_NOT_SUPPORTED},
      {"a handle that cannot read", hWrite, PAGE_READONLY, 0, nullptr, ERROR_ACCESS_DENIED},
      {"a folder", hDir, PAGE_READONLY, 0, nullptr, ERROR_INVALID_FUNCTION},
      {"no handle", reinterpret_cast<HANDLE>(uintptr_t(4000)), PAGE_READONLY, 0, nullptr, ERROR_INVALID_HANDLE},
  };
  for (const auto &c : kCases) {
    SetLastError(NO_ERROR);
    EXPECT_EQ(nullptr, CreateFileMappingW(c.hFile, nullptr, c.dwProtect, 0, c.dwSize, c.pszName)) << c.what;
    EXPECT_EQ(c.dwError, GetLastError()) << c.what;
  }
  CloseHandle(hWrite);
  CloseHandle(hDir);

  HANDLE hMapping = CreateFileMappingW(hRead, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(nullptr, hMapping);
  const struct {
    const char *what;
    DWORD dwAccess, dwOffset;
    SIZE_T cb;
    DWORD dwError;
  } kViews[] = {
      {"for writing", FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"off the allocation granularity", FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
      {"past the mapping", FILE_MAP_READ, 0, 1001, ERROR_ACCESS_DENIED},
      {"from past the mapping", FILE_MAP_READ, 65536, 0, ERROR_ACCESS_DENIED},
  };
  for (const auto &v : kViews) {
    EXPECT_EQ(nullptr, MapViewOfFile(hMapping, v.dwAccess, 0, v.dwOffset, v.cb)) << v.what;
    EXPECT_EQ(v.dwError, GetLastError()) << v.what;
  }
  EXPECT_EQ(nullptr, MapViewOfFile(hRead, FILE_MAP_READ, 0, 0, 0));  // a file handle is no mapping
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  CloseHandle(hMapping);
  CloseHandle(hRead);

  // An empty file has nothing to map.
  Make({});
  hRead = OpenForReading();
  EXPECT_EQ(nullptr, CreateFileMappingW(hRead, nullptr, PAGE_READONLY, 0, 0, nullptr));
  EXPECT_EQ(DWORD(ERROR_FILE_INVALID), GetLastError());
  CloseHandle(hRead);
}

// Windows keeps a mapped file from being shortened; here the view's pages past
// the new end read as zeros instead of ending the process, and what is left of
// the file shows its new bytes.
TEST_F(MappingTest, FileShortenedUnderAViewReadsAsZerosPastItsEnd) {
  Make(Pattern(5 * 4096));
  const BYTE *pView = MapWhole();
  ASSERT_NE(nullptr, pView);
  Make({'n', 'e', 'w'});
  EXPECT_EQ(0, memcmp(pView, "new", 3));
  std::vector<BYTE> zeros(4 * 4096, 0);
  EXPECT_EQ(0, memcmp(pView + 4096, zeros.data(), zeros.size()));
  EXPECT_TRUE(UnmapViewOfFile(pView));
}

// A view given back may be kept mapped for the next view of the same file:
// the next view still shows the file as it is now, whatever happened to it
// in between, and zeros read past a shortened end are not left to it.
TEST_F(MappingTest, AViewTakenAfterOneGivenBackShowsTheFileAsItIsNow) {
  struct Case {
    const char *name;
    bool readPastShortenedEnd;  // the first view read zeros past a shortened end
    bool shortenWhileGivenBack;
  };
  for (const Case &c : {Case{"rewritten", false, false}, Case{"shortened under a view", true, false},
                        Case{"shortened while given back", false, true}}) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> first = Pattern(5 * 4096);
    std::vector<BYTE> second = first;
    for (BYTE &b : second) b = BYTE(b ^ 0x5A);
    Make(first);
    const BYTE *pView = MapWhole();
    ASSERT_NE(nullptr, pView);
    EXPECT_EQ(0, memcmp(pView, first.data(), first.size()));
    if (c.readPastShortenedEnd) {
      Make({'n', 'e', 'w'});
      EXPECT_EQ(0, pView[3 * 4096]);
    }
    EXPECT_TRUE(UnmapViewOfFile(pView));
    if (c.shortenWhileGivenBack) Make({'n', 'e', 'w'});
    Make(second);  // the same file, its first length again
    const BYTE *again = MapWhole();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, memcmp(again, second.data(), second.size()));
    const BYTE *other = MapWhole();  // a second live view is a view of its own
    ASSERT_NE(nullptr, other);
    EXPECT_NE(again, other);
    EXPECT_EQ(0, memcmp(other, second.data(), second.size()));
    EXPECT_TRUE(UnmapViewOfFile(other));
    EXPECT_TRUE(UnmapViewOfFile(again));
    EXPECT_FALSE(UnmapViewOfFile(again));
  }
}

// A mapping shows the file its handle had open, to the end: after that
// handle is closed, the path given to a new file by another process, and
// other files opened in the meantime.
TEST_F(MappingTest, AMappingKeepsTheFileItWasMadeFrom) {
  const std::vector<BYTE> first = Pattern(3 * 4096 + 17);
  std::vector<BYTE> second = first;
  for (BYTE &b : second) b = BYTE(~b);
  Make(first);
  std::string posix;
  ASSERT_TRUE(Standin_WinPathToPosix(kFile, posix));
  HANDLE hFile = OpenForReading();
  ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
  HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(nullptr, hMapping);
  EXPECT_TRUE(CloseHandle(hFile));
  // The new file has the old one's size: a view of it would succeed too.
  const std::string replacement = posix + ".next";
  FILE *f = fopen(replacement.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(second.data(), 1, second.size(), f);
  fclose(f);
  ASSERT_EQ(0, rename(replacement.c_str(), posix.c_str()));
  std::vector<HANDLE> others;
  for (int i = 0; i < 3; ++i) others.push_back(OpenForReading());
  const auto *pView = static_cast<const BYTE *>(MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, pView) << GetLastError();
  EXPECT_EQ(0, memcmp(pView, first.data(), first.size()));
  EXPECT_TRUE(UnmapViewOfFile(pView));
  // A view of the path's file now is a view of the new one.
  const BYTE *now = MapWhole();
  ASSERT_NE(nullptr, now);
  EXPECT_EQ(0, memcmp(now, second.data(), second.size()));
  EXPECT_TRUE(UnmapViewOfFile(now));
  CloseHandle(hMapping);
  for (HANDLE h : others) CloseHandle(h);
}

// The file handle's close ends its part in sharing and deletion at once: a
// mapping still open takes no part in either, and a file to be deleted on
// close is gone with its last handle while the mapping still shows it.
TEST_F(MappingTest, AMappingTakesNoPartInSharingOrDeletion) {
  const std::vector<BYTE> content = Pattern(2 * 4096);
  for (const bool deleteOnClose : {false, true}) {
    SCOPED_TRACE(deleteOnClose ? "deleted on close" : "kept");
    Make(content);
    HANDLE hFile = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, hMapping);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileW(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_TRUE(CloseHandle(hFile));
    if (deleteOnClose) {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kFile));
      EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    }
    // Opened for writing and not shared, or made anew.
    HANDLE hAlone = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, deleteOnClose ? CREATE_NEW : OPEN_EXISTING, 0,
                                nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, hAlone) << GetLastError();
    CloseHandle(hAlone);
    EXPECT_TRUE(DeleteFileW(kFile));
    const auto *pView = static_cast<const BYTE *>(MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, pView) << GetLastError();
    EXPECT_EQ(0, memcmp(pView, content.data(), content.size()));
    EXPECT_TRUE(UnmapViewOfFile(pView));
    EXPECT_TRUE(CloseHandle(hMapping));
  }
}

size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// However the handles of a file and of its mappings are closed, and whether a
// mapping is made or refused, no descriptor stays open after the last of
// them, and every view taken before shows the file.
TEST_F(MappingTest, NoDescriptorOutlivesTheLastHandle) {
  const std::vector<BYTE> content = Pattern(4096 + 5);
  Make(content);
  enum Step { kMap, kRefuse, kCloseFile, kCloseFirstMapping, kCloseLastMapping, kView };
  const struct {
    const char *what;
    std::vector<Step> steps;
  } cases[] = {
      {"the file's handle first", {kMap, kCloseFile, kView, kCloseLastMapping}},
      {"the mapping first", {kMap, kView, kCloseLastMapping, kCloseFile}},
      {"two mappings, the file's handle between them", {kMap, kMap, kCloseFirstMapping, kCloseFile, kView, kCloseLastMapping}},
      {"a refused mapping", {kRefuse, kCloseFile}},
      {"a refused mapping beside a made one", {kMap, kRefuse, kCloseFile, kView, kCloseLastMapping}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = OpenDescriptors();
    HANDLE hFile = OpenForReading();
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    std::vector<HANDLE> mappings;
    for (Step step : c.steps) {
      switch (step) {
        case kMap:
          mappings.push_back(CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr));
          ASSERT_NE(nullptr, mappings.back());
          break;
        case kRefuse:
          EXPECT_EQ(nullptr, CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, DWORD(content.size() + 1), nullptr));
          EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
          break;
        case kCloseFile: EXPECT_TRUE(CloseHandle(hFile)); break;
        case kCloseFirstMapping:
          EXPECT_TRUE(CloseHandle(mappings.front()));
          mappings.erase(mappings.begin());
          break;
        case kCloseLastMapping:
          EXPECT_TRUE(CloseHandle(mappings.back()));
          mappings.pop_back();
          break;
        case kView: {
          const auto *pView = static_cast<const BYTE *>(MapViewOfFile(mappings.back(), FILE_MAP_READ, 0, 0, 0));
          ASSERT_NE(nullptr, pView) << GetLastError();
          EXPECT_EQ(0, memcmp(pView, content.data(), content.size()));
          EXPECT_TRUE(UnmapViewOfFile(pView));
          break;
        }
      }
    }
    EXPECT_TRUE(mappings.empty());
    EXPECT_EQ(before, OpenDescriptors());
  }
}

// A standard handle's descriptor belongs to the process, which may close it
// or put another file in its place: a mapping made from it shows the file the
// handle had when the mapping was made.
TEST_F(MappingTest, AMappingOfAStandardHandleKeepsItsFile) {
  const std::vector<BYTE> content = Pattern(4096 + 9);
  Make(content);
  std::string posix;
  ASSERT_TRUE(Standin_WinPathToPosix(kFile, posix));
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  const int fd = open(posix.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, dup2(fd, 0));
  close(fd);
  HANDLE hIn = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE hMapping = CreateFileMappingW(hIn, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const DWORD error = GetLastError();
  ASSERT_EQ(0, dup2(saved, 0));
  close(saved);
  ASSERT_NE(nullptr, hMapping) << error;
  const auto *pView = static_cast<const BYTE *>(MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, pView) << GetLastError();
  EXPECT_EQ(0, memcmp(pView, content.data(), content.size()));
  EXPECT_TRUE(UnmapViewOfFile(pView));
  EXPECT_TRUE(CloseHandle(hMapping));
}

// A mapping is as large as the file when it is made, whatever another handle
// or process did to the file since it was opened.
TEST_F(MappingTest, AMappingTakesTheFilesSizeWhenItIsMade) {
  Make(Pattern(1000));
  std::string posix;
  ASSERT_TRUE(Standin_WinPathToPosix(kFile, posix));
  HANDLE hFile = OpenForReading();
  ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
  EXPECT_EQ(1000u, GetFileSize(hFile, nullptr));
  for (const off_t size : {off_t(3000), off_t(10), off_t(0), off_t(70000)}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(0, truncate(posix.c_str(), size));
    if (size == 0) {
      EXPECT_EQ(nullptr, CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr));
      EXPECT_EQ(DWORD(ERROR_FILE_INVALID), GetLastError());
      continue;
    }
    EXPECT_EQ(nullptr, CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, DWORD(size + 1), nullptr));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, hMapping);
    // A view of the whole mapping reaches the file's end and no further.
    EXPECT_EQ(nullptr, MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, SIZE_T(size + 1)));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    const void *pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, SIZE_T(size));
    EXPECT_NE(nullptr, pView);
    if (pView) UnmapViewOfFile(pView);
    CloseHandle(hMapping);
  }
  CloseHandle(hFile);
}

TEST_F(MappingTest, OtherBusErrorsStillEndTheProcess) {
  Make(Pattern(4096));
  const BYTE *pView = MapWhole();  // the handler is in place
  ASSERT_NE(nullptr, pView);
  EXPECT_DEATH(raise(SIGBUS), "");
  EXPECT_TRUE(UnmapViewOfFile(pView));
}

}  // namespace
