// One spooler reply in a block of its own: the first block takes the reply
// whole, a larger reply is read once more at the size it asks for, and the
// callers see the same records and the same last error as with a size query
// followed by the read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spooler_block.h"
#include "standin/control.h"
#include "standin/strings.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "ui_queries.h"
#include "user_key.h"

namespace {

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

class SpoolerBlockTest : public StandinTest {};

// A query of the spooler's size protocol over a reply of given sizes, one
// per call (the reply may grow between two calls), counting its calls.
struct FakeQuery {
  std::vector<DWORD> replySizes;
  DWORD failWith = 0;  // nonzero: every call fails with this error
  int calls = 0;
  std::vector<DWORD> buffers;  // the buffer size of each call

  BOOL operator()(BYTE *p, DWORD cb, DWORD *pcb) {
    const DWORD reply = replySizes[calls < int(replySizes.size()) ? calls : replySizes.size() - 1];
    ++calls;
    buffers.push_back(cb);
    if (failWith) {
      SetLastError(failWith);
      return FALSE;
    }
    *pcb = reply;
    if (reply > cb) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    for (DWORD i = 0; i < reply; ++i) p[i] = BYTE(i * 7 + 1);
    return TRUE;
  }
};

TEST_F(SpoolerBlockTest, OneCallWhenTheReplyFitsTheFirstBlock) {
  struct {
    const char *what;
    std::vector<DWORD> replies;
    DWORD failWith;
    DWORD cbFixed;
    bool got;
    int calls;
    std::vector<DWORD> buffers;
    DWORD lastError;
  } cases[] = {
      {"fits", {100}, 0, 16, true, 1, {1024}, ERROR_INSUFFICIENT_BUFFER},
      {"fits exactly", {1024}, 0, 16, true, 1, {1024}, ERROR_INSUFFICIENT_BUFFER},
      {"larger: read at its size", {5000}, 0, 16, true, 2, {1024, 5000}, ERROR_INSUFFICIENT_BUFFER},
      {"grew between the calls", {5000, 6000}, 0, 16, false, 2, {1024, 5000}, ERROR_INSUFFICIENT_BUFFER},
      {"shrank between the calls", {5000, 3000}, 0, 16, true, 2, {1024, 5000}, ERROR_INSUFFICIENT_BUFFER},
      {"shorter than the record", {8}, 0, 16, false, 1, {1024}, ERROR_INSUFFICIENT_BUFFER},
      {"first block at least the record", {2048}, 0, 2048, true, 1, {2048}, ERROR_INSUFFICIENT_BUFFER},
      {"query fails", {100}, ERROR_INVALID_PARAMETER, 16, false, 1, {1024}, ERROR_INVALID_PARAMETER},
      {"no such level", {100}, ERROR_INVALID_LEVEL, 16, false, 1, {1024}, ERROR_INVALID_LEVEL},
  };
  for (const auto &c : cases) {
    // Freed blocks of the sizes asked for, full of other bytes, for the
    // blocks of the query to be carved from.
    for (DWORD cb : {DWORD(1024), c.cbFixed, c.replies[0]}) {
      void *pDirty = LocalAlloc(LMEM_FIXED, cb);
      ASSERT_NE(pDirty, nullptr);
      memset(pDirty, 0xAB, cb);
      LocalFree(pDirty);
    }
    FakeQuery q;
    q.replySizes = c.replies;
    q.failWith = c.failWith;
    SetLastError(12345);
    DWORD cbReply = 0xDEAD;
    BYTE *p = Spl_QueryBlock([&q](BYTE *b, DWORD cb, DWORD *pcb) { return q(b, cb, pcb); }, c.cbFixed, 1024,
                             &cbReply);
    EXPECT_EQ(GetLastError(), c.lastError) << c.what;
    EXPECT_EQ(p != nullptr, c.got) << c.what;
    EXPECT_EQ(q.calls, c.calls) << c.what;
    EXPECT_EQ(q.buffers, c.buffers) << c.what;
    if (!p) {
      EXPECT_EQ(cbReply, 0xDEADu) << c.what;
      continue;
    }
    const DWORD expected = c.replies[size_t(c.calls) <= c.replies.size() ? c.calls - 1 : c.replies.size() - 1];
    EXPECT_EQ(cbReply, expected) << c.what;
    bool same = true;
    for (DWORD i = 0; i < expected; ++i) same = same && p[i] == BYTE(i * 7 + 1);
    EXPECT_TRUE(same) << c.what;
    // The rest of the block is zero, as a block of the reply's size was.
    bool zero = true;
    for (SIZE_T i = expected; i < LocalSize(p); ++i) zero = zero && p[i] == 0;
    EXPECT_TRUE(zero) << c.what;
    LocalFree(p);
  }
}

TEST_F(SpoolerBlockTest, RepliesOfTheSpoolerAsTheTwoCallsGaveThem) {
  Standin_SetAdministrator(TRUE);
  ASSERT_TRUE(AddPackageDriver(u"ZT7210 PCL XL"));
  // A comment that makes the level-1 reply larger than the first block.
  const std::u16string comment(700, u'k');
  PRINTER_INFO_2W add = {};
  add.pPrinterName = const_cast<LPWSTR>(u"Long Comment ZT7210");
  add.pPortName = const_cast<LPWSTR>(u"LPT1:");
  add.pDriverName = const_cast<LPWSTR>(u"ZT7210 PCL XL");
  add.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
  add.pComment = const_cast<LPWSTR>(comment.c_str());
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&add));
  ASSERT_NE(printer, nullptr) << GetLastError();

  for (DWORD level : {1u, 2u}) {
    auto query = [&](BYTE *p, DWORD cb, DWORD *pcb) { return GetPrinterW(printer, level, p, cb, pcb); };
    DWORD cbTwo = 0;
    ASSERT_FALSE(GetPrinterW(printer, level, nullptr, 0, &cbTwo));
    std::vector<BYTE> two(cbTwo);
    ASSERT_TRUE(GetPrinterW(printer, level, two.data(), cbTwo, &cbTwo));
    const DWORD errorAfterTwo = GetLastError();

    DWORD cbReply = 0;
    BYTE *p = Spl_QueryBlock(query, 16, SPL_FIRST_BLOCK_SMALL, &cbReply);
    ASSERT_NE(p, nullptr) << level;
    EXPECT_EQ(GetLastError(), errorAfterTwo) << level;
    EXPECT_EQ(cbReply, cbTwo) << level;
    if (level == 1) {
      EXPECT_GT(cbTwo, DWORD(SPL_FIRST_BLOCK_SMALL));
      PRINTER_INFO_1W a, b;
      memcpy(&a, two.data(), sizeof a);
      memcpy(&b, p, sizeof b);
      EXPECT_EQ(U8(b.pName), U8(a.pName));
      EXPECT_EQ(U8(b.pComment), U8(comment));
      EXPECT_EQ(U8(b.pDescription), U8(a.pDescription));
    } else {
      PRINTER_INFO_2W a, b;
      memcpy(&a, two.data(), sizeof a);
      memcpy(&b, p, sizeof b);
      EXPECT_EQ(U8(b.pPrinterName), U8(a.pPrinterName));
      EXPECT_EQ(U8(b.pDriverName), U8(a.pDriverName));
      EXPECT_EQ(U8(b.pComment), U8(comment));
      EXPECT_EQ(b.pDevMode == nullptr, a.pDevMode == nullptr);
      if (a.pDevMode && b.pDevMode) {
        const size_t cbDevMode = size_t(a.pDevMode->dmSize) + a.pDevMode->dmDriverExtra;
        EXPECT_EQ(memcmp(a.pDevMode, b.pDevMode, cbDevMode), 0);
      }
    }
    LocalFree(p);
  }

  // The readers built on it.
  WCHAR name[REG_KEY_PATH_CCH];
  ASSERT_TRUE(Ui_GetPrinterName(printer, name, REG_KEY_PATH_CCH));
  EXPECT_EQ(U8(name), "Long Comment ZT7210");
  ASSERT_TRUE(Ui_GetPrinterDriverName(printer, name));
  EXPECT_EQ(U8(name), "ZT7210 PCL XL");
  BYTE *pInfo = Ui_QueryPrinterInfo2(printer);
  ASSERT_NE(pInfo, nullptr);
  PRINTER_INFO_2W info;
  memcpy(&info, pInfo, sizeof info);
  EXPECT_EQ(U8(info.pComment), U8(comment));
  LocalFree(pInfo);
  ClosePrinter(printer);

  // A closed handle gives nothing, with the spooler's error.
  SetLastError(0);
  EXPECT_EQ(Ui_QueryPrinterInfo2(printer), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(Ui_GetPrinterName(printer, name, REG_KEY_PATH_CCH));
  Standin_SetAdministrator(FALSE);
}

}  // namespace
