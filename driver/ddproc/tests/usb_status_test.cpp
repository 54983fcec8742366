// The USB status query: the job it sends, the reply read from the file the
// printer writes, the wait when no reply comes, and the mapping of a reply
// onto option and tray records.
#include <gtest/gtest.h>

#include <standin/control.h>
#include <standin/paths.h>
#include <standin/strings.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <win/winspool.h>

#include "testing/driver_fixture.h"
#include "queries/usb_status.h"
#include "testing/standin_fixture.h"

namespace {

// A status list built in memory, freed as the caller frees the real one.
struct Reply {
  UsbStatusList *pList = nullptr;
  explicit Reply(const std::vector<std::pair<std::string, std::string>> &entries) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(UsbStatusList) + entries.size() * sizeof(UsbStatusEntry));
    pList = static_cast<UsbStatusList *>(GlobalLock(h));
    pList->pEntries = reinterpret_cast<UsbStatusEntry *>(pList + 1);
    pList->cEntries = static_cast<uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      strcpy(pList->pEntries[i].szKey, entries[i].first.c_str());
      strcpy(pList->pEntries[i].szValue, entries[i].second.c_str());
    }
  }
  ~Reply() { DDProc_DeletePrinterStatus_USB(pList); }
};

std::string Option(const UsbStatusList *pList, const char *feature) {
  OptionQueryRecord record = {};
  strcpy(record.szFeature, feature);
  memset(record.szOption, 'x', sizeof record.szOption);  // cleared by the query
  EXPECT_TRUE(DDProc_OptionRequest_USB(nullptr, pList, 1, &record));
  return std::string(record.szOption, strnlen(record.szOption, sizeof record.szOption));
}

TEST(UsbMappingTest, OptionsFromTheReply) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> reply;
    const char *feature;
    const char *option;
  } cases[] = {
      {{{"INTRAY", "FW-624"}}, "OpInTrayUnit", "OpInTrayUnit2"},
      {{{"TYPE", "MFP"}}, "OpInTrayUnit", "DisOpInTrayUnit"},
      {{{"INTRAY", "ENABLE"}}, "OpInTrayUnit", "EnaOpInTrayUnit"},
      {{{"RAMSIZE", "2048"}}, "OpMemory", ""},
      {{{"RAMSIZE", "768"}}, "opmemory", "768MB"},  // feature keys in any case
      {{{"intray1", "ENABLE"}}, "OpInTray1", "DisOpInTray1"},  // reply keys exactly
      {{{"INTRAY1", "enable"}}, "OpInTray1", "DisOpInTray1"},  // and values exactly
      {{{"INTRAY1", "ENABLE"}}, "OpInTray1", "EnaOpInTray1"},
      {{{"OUTTRAY", "ENABLE"}}, "OpOutTray1", "EnaOpOutTray1"},
      {{{"PUNCHKIT", "HN-318(3H)"}}, "OpPunchKit", "OpPunchKit5"},
      {{{"TYPE", "SCANNER"}}, "OpBody", ""},  // no row holds, none without conditions
      {{}, "OpMachine", "OpMachine1"},
      {{}, "OpCb-FnUnit", "DisOpCb-FnUnit"},
      {{{"MEMCARDSIZE", "1024"}}, "OpMemoryCard1", "EnaOpMemoryCard1COK"},
      {{{"HDD", "ENABLE"}}, "OpNoSuchUnit", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.feature);
    Reply reply(c.reply);
    EXPECT_EQ(Option(reply.pList, c.feature), c.option);
  }
}

TEST(UsbMappingTest, TrayMediaFromTheReply) {
  const std::vector<std::pair<std::string, std::string>> kReply = {
      {"TRAY2PAPERTYPE", "THICK"},        {"TRAY2PAPERSECONDSIDE", "ON"}, {"TRAY2PAPERSIZE", "LETTER"},
      {"TRAY2PAPERDIRECTION", "SEF"},     {"TRAY3PAPERTYPE", "PAPER"},    {"TRAY3PAPERCOLOR", "ON"},
      {"TRAY3PAPERSECONDSIDE", "ON"},     {"TRAY3PAPERSIZE", "TABLOID"},  {"TRAY5PAPERTYPE", "TRANSPARENCY"},
      {"TRAY5PAPERSIZE", "A4"},           {"TRAY5PAPERDIRECTION", "LEF"}, {"TRAY1PAPERTYPE", "paper"},
  };
  struct Case {
    const char *tray;
    int valid;
    const char *size, *orient, *type, *weight, *color, *hole;
  } cases[] = {
      {"InTray2", 1, "8half11", "MediaTypeList_Landscape", "Thick1_2nd", "NoSettingW", "ColorNoSet", "Punch_OFF"},
      {"InTray3", 1, "", "", "Color", "NoSettingW", "ColorNoSet", "Punch_OFF"},  // an unknown size is empty
      {"intraylct", 1, "A4", "MediaTypeList_Portrait", "OHP", "NoSettingW", "ColorNoSet", "Punch_OFF"},
      {"InTray1", 1, "", "", "", "NoSettingW", "ColorNoSet", "Punch_OFF"},  // values compared exactly
      {"InTray9", 0, "MediaTypeList_Size_Unknown", "MediaTypeList_Orient_Unknown", "MediaTypeList_Type_Unknown",
       "MediaTypeList_Weight_Unknown", "MediaTypeList_Color_Unknown", "MediaTypeList_Hole_Unknown"},
  };
  Reply reply(kReply);
  std::vector<TrayStatusRecord> records(std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    memset(&records[i], 'x', sizeof records[i]);
    strcpy(records[i].szTray, cases[i].tray);
  }
  ASSERT_TRUE(DDProc_InputTrayStatus_USB(nullptr, reply.pList, static_cast<DWORD>(records.size()), records.data()));
  for (size_t i = 0; i < records.size(); ++i) {
    const Case &c = cases[i];
    const TrayStatusRecord &r = records[i];
    SCOPED_TRACE(c.tray);
    EXPECT_EQ(r.nValid, c.valid);
    EXPECT_STREQ(r.szSize, c.size);
    EXPECT_STREQ(r.szOrient, c.orient);
    EXPECT_STREQ(r.szMediaType, c.type);
    EXPECT_STREQ(r.szWeight, c.weight);
    EXPECT_STREQ(r.szColor, c.color);
    EXPECT_STREQ(r.szHole, c.hole);
  }
  // An empty reply recognises no tray; a null list answers nothing.
  Reply empty({});
  TrayStatusRecord one = {};
  strcpy(one.szTray, "InTray2");
  EXPECT_TRUE(DDProc_InputTrayStatus_USB(nullptr, empty.pList, 1, &one));
  EXPECT_EQ(one.nValid, 0);
  EXPECT_STREQ(one.szSize, "MediaTypeList_Size_Unknown");
  EXPECT_FALSE(DDProc_InputTrayStatus_USB(nullptr, nullptr, 1, &one));
  OptionQueryRecord option = {};
  EXPECT_FALSE(DDProc_OptionRequest_USB(nullptr, nullptr, 1, &option));
  EXPECT_TRUE(DDProc_OptionRequest_USB(nullptr, empty.pList, 0, nullptr));
  EXPECT_FALSE(DDProc_IsSupportModel_USB(nullptr, nullptr));
  EXPECT_TRUE(DDProc_IsSupportModel_USB(nullptr, empty.pList));
}

// ---- the reply file

class UsbReplyFileTest : public StandinTest {
 protected:
  UsbStatusList *Read(const std::string &text) {
    const std::string path = HomeDir() + "/reply.ini";
    std::ofstream(path, std::ios::binary) << text;
    return Usb_ReadStatusFile(TestWinPath(path).c_str());
  }
};

TEST_F(UsbReplyFileTest, ReadsEveryKeyWithinItsLimits) {
  // More key names than the first 128-byte buffer holds.
  std::string text = "[Other]\nA=1\n[PrinterStatus]\n";
  for (int i = 0; i < 40; ++i) text += "TRAY" + std::to_string(i) + "PAPERSIZEWITHALONGERNAME=V" + std::to_string(i) + "\n";
  text += "EMPTY=\n" + std::string(300, 'K') + "=long\n";
  UsbStatusList *pList = Read(text);
  ASSERT_NE(pList, nullptr);
  ASSERT_EQ(pList->cEntries, 42u);
  EXPECT_EQ(reinterpret_cast<BYTE *>(pList->pEntries), reinterpret_cast<BYTE *>(pList) + sizeof(UsbStatusList));
  EXPECT_STREQ(pList->pEntries[0].szKey, "TRAY0PAPERSIZEWITHALONGERNAME");
  EXPECT_STREQ(pList->pEntries[39].szValue, "V39");
  EXPECT_STREQ(pList->pEntries[40].szValue, "");
  EXPECT_EQ(strlen(pList->pEntries[41].szKey), 255u);  // a key cut to 255 characters
  DDProc_DeletePrinterStatus_USB(pList);

  // A reply refused for a limit says which.
  struct Case {
    const char *name;
    std::string text;
    bool read;
    DWORD error = 0;
  } cases[] = {
      {"at the entry limit", "[PrinterStatus]\n" + [] {
         std::string s;
         for (int i = 0; i < USB_REPLY_MAX_ENTRIES; ++i) s += "K" + std::to_string(i) + "=1\n";
         return s;
       }(), true},
      {"one entry too many", "[PrinterStatus]\n" + [] {
         std::string s;
         for (int i = 0; i <= USB_REPLY_MAX_ENTRIES; ++i) s += "K" + std::to_string(i) + "=1\n";
         return s;
       }(), false, USB_STATUS_ERROR_TOO_MANY_KEYS},
      {"larger than the size limit", "[PrinterStatus]\nA=" + std::string(USB_REPLY_MAX_BYTES, 'v') + "\n", false,
       USB_STATUS_ERROR_TOO_LARGE},
      {"no section: an empty list", "[Other]\nA=1\n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    UsbStatusList *p = Read(c.text);
    EXPECT_EQ(p != nullptr, c.read);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    DDProc_DeletePrinterStatus_USB(p);
  }
  EXPECT_EQ(Usb_ReadStatusFile(TestWinPath(HomeDir() + "/missing.ini").c_str()), nullptr);
}

TEST(UsbStatusJobTest, ExactBytes) {
  char text[512];
  DWORD cb = 0;
  ASSERT_TRUE(Usb_BuildStatusJob(u"C:\\Temp\\dat1\\status.ini", text, sizeof text, &cb));
  EXPECT_EQ(std::string(text, cb),
            "\x1B%-12345X@PJL \r\n@PJL INFO QDOPTSTATUS\r\n@PJL COMMENT = \"C:\\Temp\\dat1\\status.ini\"\r\n"
            "\x1B%-12345X");
  EXPECT_FALSE(Usb_BuildStatusJob(u"C:\\Temp\\a\"b", text, sizeof text, &cb));  // a quote would end the name
  EXPECT_FALSE(Usb_BuildStatusJob(u"C:\\Temp\\\u4E00.ini", text, sizeof text, &cb));  // not in code page 1252
  EXPECT_FALSE(Usb_BuildStatusJob(u"C:\\Temp\\status.ini", text, 40, &cb));
}

// ---- the whole query against the stand-in's USB printer

class UsbQueryTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Standin_AddUsbPrinterDevice(u"USB001", u"ZT7210"));
    ASSERT_TRUE(AddPackageDriver(u"ZT7210 PCL XL"));
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(u"P");
    info.pPortName = const_cast<LPWSTR>(u"USB001");
    info.pDriverName = const_cast<LPWSTR>(u"ZT7210 PCL XL");
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    hPrinter_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(hPrinter_, nullptr);
    Standin_SetAdministrator(FALSE);
    SYSTEMTIME noon = {2024, 5, 0, 14, 12, 0, 0, 0};
    ASSERT_TRUE(Standin_SetClock(&noon));
  }
  void TearDown() override {
    if (hPrinter_) ClosePrinter(hPrinter_);
    StandinTest::TearDown();
  }
  void SetReply(const std::string &text) {
    ASSERT_TRUE(Standin_SetUsbStatusReply(u"USB001", reinterpret_cast<const BYTE *>(text.data()),
                                          static_cast<DWORD>(text.size())));
  }
  // The folders and files left in the temporary directory.
  std::vector<std::string> TempEntries() {
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string posix;
    std::vector<std::string> entries;
    if (!Standin_WinPathToPosix(temp, posix)) return entries;
    for (const auto &e : std::filesystem::directory_iterator(posix)) entries.push_back(e.path().filename().string());
    return entries;
  }
  int SecondsNow() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return st.wMinute * 60 + st.wSecond;
  }
  // The jobs in the printer's queue.
  DWORD Jobs() const {
    DWORD cbNeeded = 0, cJobs = 0;
    EnumJobsW(hPrinter_, 0, 10, 1, nullptr, 0, &cbNeeded, &cJobs);
    std::vector<BYTE> jobs(cbNeeded ? cbNeeded : 1);
    if (!EnumJobsW(hPrinter_, 0, 10, 1, jobs.data(), cbNeeded, &cbNeeded, &cJobs)) return ~0u;
    return cJobs;
  }
  // The ids of the jobs in the printer's queue.
  std::vector<DWORD> JobIds() const {
    DWORD cbNeeded = 0, cJobs = 0;
    EnumJobsW(hPrinter_, 0, 10, 1, nullptr, 0, &cbNeeded, &cJobs);
    std::vector<BYTE> jobs(cbNeeded ? cbNeeded : 1);
    std::vector<DWORD> ids;
    if (!EnumJobsW(hPrinter_, 0, 10, 1, jobs.data(), cbNeeded, &cbNeeded, &cJobs)) return ids;
    for (DWORD i = 0; i < cJobs; ++i) ids.push_back(reinterpret_cast<const JOB_INFO_1W *>(jobs.data())[i].JobId);
    return ids;
  }
  // A RAW job of this document and text, ended: the printer answers it when
  // a reply is set.
  DWORD SpoolJob(const char16_t *document, const std::string &text) {
    DOC_INFO_1W doc = {const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD job = StartDocPrinterW(hPrinter_, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD cb = 0;
    EXPECT_TRUE(WritePrinter(hPrinter_, const_cast<char *>(text.data()), static_cast<DWORD>(text.size()), &cb));
    EXPECT_TRUE(EndDocPrinter(hPrinter_));
    return job;
  }
  HANDLE hPrinter_ = nullptr;
};

TEST_F(UsbQueryTest, TheFakePrinterRepliesWhenTheJobEnds) {
  SetReply("[PrinterStatus]\r\nINTRAY=FW-624\r\nRAMSIZE=768\r\nTRAY2PAPERSIZE=A4\r\n");
  const auto before = TempEntries();
  UsbStatusList *pList = DDProc_GetPrinterStatus_USB(hPrinter_);
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(pList->cEntries, 3u);
  EXPECT_EQ(Option(pList, "OpInTrayUnit"), "OpInTrayUnit2");
  EXPECT_EQ(Option(pList, "OpMemory"), "768MB");
  DDProc_DeletePrinterStatus_USB(pList);
  EXPECT_EQ(SecondsNow(), 0);              // no wait for a reply that is there
  EXPECT_EQ(TempEntries(), before);        // the reply and its folder are gone
  // The job has done its work once its reply is read: it is deleted with its
  // spool file (its exact bytes: UsbStatusJobTest).
  EXPECT_EQ(Jobs(), 0u);
}

TEST_F(UsbQueryTest, NoReplyGivesNullAfterFiveWaits) {
  const auto before = TempEntries();
  EXPECT_EQ(DDProc_GetPrinterStatus_USB(hPrinter_), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(USB_STATUS_ERROR_NO_REPLY));
  EXPECT_EQ(SecondsNow(), 5);  // five one-second waits on the stand-in's clock
  EXPECT_EQ(TempEntries(), before);
  EXPECT_EQ(Jobs(), 0u);  // the job whose wait has ended is deleted too
  EXPECT_EQ(DDProc_GetPrinterStatus_USB(nullptr), nullptr);
}

// A query killed while it waits leaves its job, unanswered, in the queue: the
// next query removes it, as it removes its own. A younger status job (a query
// still waiting in another process) and other documents stay.
TEST_F(UsbQueryTest, TheNextQueryRemovesAStatusJobAKilledQueryLeft) {
  const std::string request =
      "\x1B%-12345X@PJL \r\n@PJL INFO QDOPTSTATUS\r\n@PJL COMMENT = \"C:\\Temp\\dat1\\status.ini\"\r\n"
      "\x1B%-12345X";
  const DWORD left = SpoolJob(USB_STATUS_DOCUMENT, request);
  const DWORD report = SpoolJob(u"Report", request);
  const DWORD large = SpoolJob(USB_STATUS_DOCUMENT, request + std::string(4096, ' '));
  ASSERT_NE(left, 0u);
  Sleep(USB_STATUS_JOB_STALE_MS - 1000);
  const DWORD young = SpoolJob(USB_STATUS_DOCUMENT, request);
  Sleep(1000);
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{left, report, large, young}));

  // Unanswered, as the printer was when the query was killed.
  EXPECT_EQ(DDProc_GetPrinterStatus_USB(hPrinter_), nullptr);
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{report, large, young}));
  Sleep(USB_STATUS_JOB_STALE_MS);  // the young job's query has ended long since
  SetReply("[PrinterStatus]\r\nTYPE=MFP\r\n");
  UsbStatusList *pList = DDProc_GetPrinterStatus_USB(hPrinter_);
  ASSERT_NE(pList, nullptr);
  DDProc_DeletePrinterStatus_USB(pList);
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{report, large}));
}

TEST_F(UsbQueryTest, AFailedWriteEndsWithNull) {
  SetReply("[PrinterStatus]\r\nTYPE=MFP\r\n");
  Standin_FailPrinterWrites(1, FALSE, 0);
  EXPECT_EQ(DDProc_GetPrinterStatus_USB(hPrinter_), nullptr);
  Standin_FailPrinterWrites(0, FALSE, 0);
  UsbStatusList *pList = DDProc_GetPrinterStatus_USB(hPrinter_);
  EXPECT_NE(pList, nullptr);
  DDProc_DeletePrinterStatus_USB(pList);
}

}  // namespace
