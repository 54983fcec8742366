// The spool output: the 512-byte collecting buffer, writes that bypass it,
// short and failed spooler writes, suppressed output and capture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "output/page_store.h"
#include "pdev.h"
#include "output/spool_output.h"
#include "testing/standin_fixture.h"
#include "output/xl_output.h"

namespace {

constexpr char16_t kDriver[] = u"ZT7210 PCL XL";
constexpr char16_t kPrinter[] = u"P1";

// A device record writing to a started spooler job, with the output buffer
// of an enabled surface.
class SpoolOutputTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_SetAdministrator(TRUE);
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kDriver);
    driver.pDriverPath = const_cast<LPWSTR>(u"C:\\install\\TAVLIN_X.DLL");
    driver.pDataFile = const_cast<LPWSTR>(u"TAVLIN_D.XDT");
    driver.pConfigFile = const_cast<LPWSTR>(u"TAVLIN_C.DLL");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(kPrinter);
    info.pPortName = const_cast<LPWSTR>(u"LPT1:");
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(hAdded, nullptr) << GetLastError();
    ClosePrinter(hAdded);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &hPrinter_, nullptr)) << GetLastError();
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    jobId_ = StartDocPrinterW(hPrinter_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId_, 0u) << GetLastError();

    pdev_ = std::make_unique<PDEV>();
    pdev_->hPrinter = hPrinter_;
    block_.assign(PDEV_OUTPUT_BLOCK_SIZE, 0);
    pdev_->pOutputBlock = block_.data();
    pdev_->pOutputBuffer = block_.data();
    pdev_->nOutputLimit = PDEV_OUTPUT_LIMIT;
  }
  void TearDown() override {
    if (hPrinter_) {
      EndDocPrinter(hPrinter_);
      ClosePrinter(hPrinter_);
    }
    StandinTest::TearDown();
  }

  // What the spooler holds for the job so far.
  std::vector<uint8_t> Spooled() {
    char path[1024];
    EXPECT_TRUE(Standin_GetJobSpoolFile(jobId_, path, sizeof path));
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }

  static std::vector<uint8_t> Bytes(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
  }

  PDEV *Dev() { return pdev_.get(); }

  HANDLE hPrinter_ = nullptr;
  DWORD jobId_ = 0;
  std::unique_ptr<PDEV> pdev_;
  std::vector<BYTE> block_;
};

// How the buffer splits a run of writes: what reached the spooler and what
// waits in the buffer after each write.
TEST_F(SpoolOutputTest, BufferCollectsWritesBelowTheLimit) {
  struct Case {
    const char *name;
    std::vector<size_t> writes;   // lengths, in order
    size_t spooledAfter;          // bytes at the spooler after the last write
    int32_t fillAfter;            // bytes still buffered
  } cases[] = {
      {"511 single bytes", std::vector<size_t>(511, 1), 0, 511},
      {"the 512th byte flushes 511", std::vector<size_t>(512, 1), 511, 1},
      {"exactly 512 into an empty buffer stays", {512}, 0, 512},
      {"a full buffer is flushed by the next byte", {512, 1}, 512, 1},
      {"10 then 513: both reach the spooler", {10, 513}, 523, 0},
      {"a long write first", {600, 3}, 600, 3},
      {"length 0 changes nothing", {5, 0}, 0, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::vector<uint8_t> expected;
    uint8_t next = 0;
    for (size_t n : c.writes) {
      std::vector<uint8_t> data = Bytes(n, next);
      next = static_cast<uint8_t>(next + n);
      EXPECT_TRUE(WriteOutput(Dev(), data.data(), static_cast<DWORD>(n)));
      expected.insert(expected.end(), data.begin(), data.end());
    }
    EXPECT_EQ(Spooled(), std::vector<uint8_t>(expected.begin(), expected.begin() + c.spooledAfter));
    EXPECT_EQ(Dev()->nOutputFill, c.fillAfter);
    EXPECT_EQ(Dev()->dwJobState & JOB_STATE_DATA_WRITTEN, c.spooledAfter ? DWORD(JOB_STATE_DATA_WRITTEN) : 0u);
    // The flush at a page end hands over the rest, in order.
    EXPECT_TRUE(Out_FlushSpoolBuffer(Dev()));
    EXPECT_EQ(Dev()->nOutputFill, 0);
    EXPECT_EQ(Spooled(), expected);
  }
}

// Spooler writes that do not take everything: a short write is continued with
// the rest; a failure, or a success that wrote nothing, stops the document's
// output for good.
TEST_F(SpoolOutputTest, ShortAndFailedSpoolerWrites) {
  struct Case {
    const char *name;
    size_t length;          // one write, flushed
    BOOL shortWrite;        // the fault injected into the next spooler write
    bool stops;
    size_t spooled;
  } cases[] = {
      {"short write continued", 700, TRUE, false, 700},
      {"short buffered flush continued", 40, TRUE, false, 40},
      {"success with 0 bytes written", 1, TRUE, true, 0},
      {"failed write", 700, FALSE, true, 0},
      {"failed flush", 40, FALSE, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Standin_FailPrinterWrites(1, c.shortWrite, 0);
    std::vector<uint8_t> data = Bytes(c.length);
    BOOL bWrite = WriteOutput(Dev(), data.data(), static_cast<DWORD>(data.size()));
    BOOL bFlush = Out_FlushSpoolBuffer(Dev());
    Standin_FailPrinterWrites(0, FALSE, 0);
    EXPECT_EQ(bWrite && bFlush, c.stops ? FALSE : TRUE);
    EXPECT_EQ((Dev()->dwJobState & JOB_STATE_STOP_WRITING) != 0, c.stops);
    EXPECT_EQ(Spooled().size(), c.spooled);
    if (!c.stops) {
      EXPECT_EQ(Spooled(), data);
    }
    if (c.stops) {
      // Nothing more reaches the spooler, buffered or not; the buffer is
      // emptied all the same.
      std::vector<uint8_t> more = Bytes(600);
      EXPECT_TRUE(WriteOutput(Dev(), more.data(), 20));
      EXPECT_FALSE(Out_FlushSpoolBuffer(Dev()));
      EXPECT_FALSE(WriteOutput(Dev(), more.data(), 600));
      EXPECT_EQ(Dev()->nOutputFill, 0);
      EXPECT_EQ(Spooled().size(), 0u);
    }
  }
}

// Suppressed output: every byte is dropped, yet reported as written.
TEST_F(SpoolOutputTest, SuppressedOutputDropsEverything) {
  std::vector<uint8_t> data = Bytes(600);
  EXPECT_TRUE(WriteOutput(Dev(), data.data(), 30));
  Dev()->bOutputSuppressed = 1;
  Standin_FailPrinterWrites(1, FALSE, 0);  // would stop the job if any write were made
  EXPECT_TRUE(WriteOutput(Dev(), data.data(), 600));  // flushes the 30 bytes: dropped
  EXPECT_EQ(Dev()->nOutputFill, 0);
  EXPECT_TRUE(WriteOutput(Dev(), data.data(), 100));
  EXPECT_TRUE(Out_FlushSpoolBuffer(Dev()));
  EXPECT_EQ(Dev()->dwJobState, DWORD(JOB_STATE_DATA_WRITTEN));
  Standin_FailPrinterWrites(0, FALSE, 0);
  EXPECT_TRUE(Spooled().empty());
}

// While pages are captured, bytes go to the capture store at its end and
// nothing reaches the spooler.
TEST_F(SpoolOutputTest, CaptureGoesToTheStore) {
  PageStore *pStore = Out_CreateStore(1, STORE_KIND_MEMORY);
  ASSERT_NE(pStore, nullptr);
  Dev()->bCaptureMode = 1;
  Dev()->pCaptureStore = pStore;
  std::vector<uint8_t> data = Bytes(700);
  EXPECT_TRUE(WriteOutput(Dev(), data.data(), 3));
  EXPECT_TRUE(WriteOutput(Dev(), data.data() + 3, 697));
  EXPECT_TRUE(Out_FlushSpoolBuffer(Dev()));
  EXPECT_TRUE(Spooled().empty());
  EXPECT_EQ(Dev()->dwJobState, 0u);
  std::vector<uint8_t> stored(700);
  uint32_t cbRead = 0;
  EXPECT_TRUE(Out_ReadStore(pStore, 0, stored.data(), 700, &cbRead));
  EXPECT_EQ(cbRead, 700u);
  EXPECT_EQ(stored, data);
  Out_DestroyStore(pStore);
}

// A record without an output buffer (no surface yet) writes straight
// through; a null record or null data with a length is refused.
TEST_F(SpoolOutputTest, NoBufferAndBadArguments) {
  Dev()->pOutputBuffer = nullptr;
  std::vector<uint8_t> data = Bytes(5);
  EXPECT_TRUE(WriteOutput(Dev(), data.data(), 5));
  EXPECT_EQ(Spooled(), data);
  EXPECT_EQ(Dev()->nOutputFill, 0);
  EXPECT_FALSE(WriteOutput(nullptr, data.data(), 5));
  EXPECT_FALSE(WriteOutput(Dev(), nullptr, 5));
  EXPECT_TRUE(WriteOutput(Dev(), nullptr, 0));
  EXPECT_FALSE(Out_FlushSpoolBuffer(nullptr));
}

}  // namespace
