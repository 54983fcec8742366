// The overlay form file: header checks, the body copied into a store, and
// the form file handle that the escape hands over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imposition/form_body.h"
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

// A small page of a form: a grey rectangle inside PushGS and PopGS, an
// image of one row with its data, and a downloaded font header.
std::vector<uint8_t> GoodBody() {
  return {0x61,                                                     // PushGS
          0xC0, 0x00, 0xF8, 0x09, 0x63,                             // GrayLevel 0, SetBrushSource
          0xE1, 100, 0, 100, 0, 0xBC, 0x02, 0x90, 0x01, 0xF8, 0x42,  // BoundingBox
          0xA0,                                                     // Rectangle
          0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x04, 0x00, 0xF8, 0x6C,     // ColorDepth, SourceWidth 4
          0xC1, 0x01, 0x00, 0xF8, 0x6B,                             // SourceHeight 1
          0xD1, 0x04, 0x00, 0x01, 0x00, 0xF8, 0x67, 0xB0,           // DestinationSize, BeginImage
          0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63,  // StartLine, BlockHeight
          0xC0, 0x00, 0xF8, 0x65, 0xB1, 0xFB, 0x04, 1, 2, 3, 4,     // CompressMode, ReadImage, data
          0xB2,                                                     // EndImage
          0xC8, 0xC0, 0x03, 'F', 'o', 'o', 0xF8, 0xA8, 0x4F,        // FontName "Foo", BeginFontHeader
          0x50, 0xFA, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0x51,     // ReadFontHeader with data, EndFontHeader
          0x60};                                                    // PopGS
}

// The body check, fed whole and in pieces of every size from 1 byte: a good
// body passes, and each damaged one is refused with its reason.
TEST_F(OverlayFormTest, TheBodyCheckTakesAPagesOperatorsOnlyAndWholeTokens) {
  std::vector<uint8_t> random(4096);
  uint32_t x = 12345;
  for (uint8_t &b : random) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  auto with = [](std::vector<uint8_t> body, std::vector<uint8_t> tail) {
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
  };
  const std::vector<uint8_t> good = GoodBody();
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);  // ends inside the font header's data
  struct Case {
    const char *name;
    std::vector<uint8_t> body;
    const char *reason;  // null: taken
  } cases[] = {
      {"good", good, nullptr},
      {"empty", {}, "its body is empty (body byte 0)"},
      {"zeros", std::vector<uint8_t>(4096, 0), "byte 0x00 is no PCL XL tag (body byte 0)"},
      {"random", random, ""},
      {"EndSession", with(good, {0x42}), "it holds EndSession, which a form may not hold"},
      {"BeginPage", with({0xC0, 0x00, 0xF8, 0x26}, {0x43}), "it holds BeginPage, which a form may not hold"},
      {"ExecStream", with({0xC8, 0xC0, 0x01, 'X', 0xF8, 0x8B}, {0x5E}), "it holds ExecStream"},
      {"cut in data", cut, "its body ends inside a value or its data"},
      {"cut in a value", {0xC1, 0x01}, "its body ends inside a value or its data"},
      {"attributes left", {0xC0, 0x00, 0xF8, 0x09}, "its body ends inside an operator's attributes"},
      {"open image", {0xB0}, "its body ends inside an image (BeginImage)"},
      {"data after no reader", {0x61, 0xFB, 0x01, 0x00}, "embedded data follows no operator that reads it"},
      {"value without attribute", {0xC0, 0x00, 0x61}, "a value has no attribute identifier"},
      {"PopGS first", {0x60}, "PopGS restores a state the form did not save"},
      {"drawing inside an image", {0xB0, 0xA0}, "operator 0xA0 comes inside an image (BeginImage)"},
  };
  for (const Case &c : cases) {
    for (uint32_t piece : {0u, 1u, 2u, 3u, 7u}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      FormBodyCheck check;
      Form_BeginBodyCheck(&check);
      BOOL ok = TRUE;
      const uint32_t step = piece ? piece : static_cast<uint32_t>(std::max<size_t>(c.body.size(), 1));
      for (size_t at = 0; ok && at < c.body.size(); at += step)
        ok = Form_CheckBodyBytes(&check, c.body.data() + at,
                                 static_cast<uint32_t>(std::min<size_t>(step, c.body.size() - at)));
      if (ok) ok = Form_EndBodyCheck(&check);
      if (!c.reason) {
        EXPECT_TRUE(ok) << check.szReason;
      } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(check.szReason).find(c.reason), std::string::npos) << check.szReason;
        EXPECT_NE(std::string(check.szReason).find("(body byte "), std::string::npos) << check.szReason;
      }
    }
  }
}

// A body the check refuses is not copied whole: the copy stops at the
// first piece that holds the fault, so a large damaged body costs little.
TEST_F(OverlayFormTest, ACheckedCopyStopsAtTheFirstDamagedPiece) {
  PageStore *store = Out_CreateStore(1, STORE_KIND_MEMORY);
  ASSERT_NE(store, nullptr);
  // A 64 MB body of zeros, made sparse.
  const std::u16string zeros = Write("zeros.wfd", "WFD1", 2, 224, 224, 0);
  std::string posix = HomeDir() + "/zeros.wfd";
  ASSERT_EQ(truncate(posix.c_str(), 224 + (64 << 20)), 0);
  FormBodyCheck check;
  EXPECT_FALSE(Form_CopyFileToStore(zeros.c_str(), 224, store, &check));
  EXPECT_EQ(store->dwHighWater, 0u);
  EXPECT_STREQ(check.szReason, "byte 0x00 is no PCL XL tag (body byte 0)");
  // A good body is copied whole and passes.
  const std::vector<uint8_t> good = GoodBody();
  const std::string goodPath = HomeDir() + "/good.wfd";
  {
    std::vector<uint8_t> bytes(224, 0);
    memcpy(bytes.data(), "WFD1", 4);
    bytes[4] = 2;
    bytes[6] = 224;
    bytes.insert(bytes.end(), good.begin(), good.end());
    std::ofstream(goodPath, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  }
  Out_ResetStore(store, TRUE);
  EXPECT_TRUE(Form_CopyFileToStore(WinPathOf(goodPath).c_str(), 224, store, &check)) << check.szReason;
  EXPECT_EQ(store->dwHighWater, good.size());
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
