// The overlay form file: header checks, the body copied into a store, and
// the form file handle that the escape hands over.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imposition/overlay_form.h"
#include "output/page_store.h"
#include "pdev.h"
#include "testing/standin_fixture.h"

namespace {

std::u16string WinPathOf(const std::string &posix) {
  std::u16string path = u"Z:";
  for (char c : posix) path += c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c));
  return path;
}

class OverlayFormTest : public StandinTest {
 protected:
  // A form file: magic, version, header size, the header padded to nHeader
  // bytes (or cut to nFileHeader when given), then nBody body bytes.
  std::u16string Write(const char *name, const char *magic, uint16_t nVersion, uint16_t nSize, size_t nHeader,
                       size_t nBody) {
    std::vector<uint8_t> bytes(nHeader, 0);
    if (nHeader >= 8) {
      memcpy(bytes.data(), magic, 4);
      bytes[4] = static_cast<uint8_t>(nVersion);
      bytes[6] = static_cast<uint8_t>(nSize);
    }
    for (size_t i = 0; i < nBody; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
    const std::string path = HomeDir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return WinPathOf(path);
  }
};

TEST_F(OverlayFormTest, HeaderChecks) {
  BYTE header[FORM_HEADER_SIZE_V2];
  EXPECT_TRUE(Form_ReadFormFileHeader(Write("v1.wfd", "WFD1", 1, 96, 96, 10).c_str(), header));
  EXPECT_TRUE(Form_ReadFormFileHeader(Write("v2.wfd", "WFD1", 2, 224, 224, 10).c_str(), header));
  EXPECT_FALSE(Form_ReadFormFileHeader(Write("v2s.wfd", "WFD1", 2, 96, 224, 10).c_str(), header));
  EXPECT_FALSE(Form_ReadFormFileHeader(Write("short.wfd", "WFD1", 1, 96, 60, 0).c_str(), header));
  EXPECT_FALSE(Form_ReadFormFileHeader(Write("magic.wfd", "WFD2", 1, 96, 96, 10).c_str(), header));
  EXPECT_FALSE(Form_ReadFormFileHeader(u"Z:\\no\\such\\form.wfd", header));
}

TEST_F(OverlayFormTest, BodyLoadsWholeAndAnEmptyBodyDoesNot) {
  PageStore *store = Out_CreateStore(1, STORE_KIND_MEMORY);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(Form_CopyFileToStore(Write("big.wfd", "WFD1", 2, 224, 224, 131072).c_str(), 224, store));
  EXPECT_EQ(store->dwHighWater, 131072u);
  uint8_t b = 0;
  uint32_t got = 0;
  ASSERT_TRUE(Out_ReadStore(store, 131071, &b, 1, &got));
  EXPECT_EQ(b, static_cast<uint8_t>(131071 * 7));
  Out_ResetStore(store, TRUE);
  EXPECT_FALSE(Form_CopyFileToStore(Write("empty.wfd", "WFD1", 2, 224, 224, 0).c_str(), 224, store));
  Out_DestroyStore(store);
}

TEST_F(OverlayFormTest, OnlyAWritableFileHandleIsTaken) {
  auto pdev = std::make_unique<PDEV>();
  pdev->hFormFile = INVALID_HANDLE_VALUE;
  const std::u16string path = Write("form.wfd", "WFD1", 2, 224, 224, 0);
  HANDLE hRead = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hRead, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Form_SetFormFileHandle(pdev.get(), &hRead, sizeof(hRead)));
  EXPECT_EQ(pdev->hFormFile, INVALID_HANDLE_VALUE);
  HANDLE hBogus = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7777));
  EXPECT_FALSE(Form_SetFormFileHandle(pdev.get(), &hBogus, sizeof(hBogus)));
  EXPECT_FALSE(Form_SetFormFileHandle(pdev.get(), &hRead, 4));
  CloseHandle(hRead);
  HANDLE hWrite = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(hWrite, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Form_SetFormFileHandle(pdev.get(), &hWrite, sizeof(hWrite)));
  EXPECT_EQ(pdev->hFormFile, hWrite);
  CloseHandle(hWrite);
}

}  // namespace
