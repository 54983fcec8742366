// Text values of the PJL job header: the one writer every placeholder value
// passes, and the shipped header written for jobs whose document, job, user,
// department and host names hold hostile text.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <standin/control.h>

#include "drender.h"
#include "job/command_templates.h"
#include "job/pjl_header.h"
#include "job/template_expand.h"
#include "output/page_store.h"
#include "pdev.h"
#include "testing/pjl_header_check.h"
#include "testing/standin_fixture.h"
#include "job_fixture.h"

namespace {

// ---- the writer ----------------------------------------------------------------------

TEST(CleanHeaderValue, KeepsTextAndDropsWhatCouldEndIt) {
  struct Case {
    const char *name;
    std::string in;
    BOOL utf8;
    DWORD max;
    std::string out;
  } cases[] = {
      {"plain text stays", "Quarterly report 4", TRUE, 80, "Quarterly report 4"},
      {"quote", "Report\" x", TRUE, 80, "Report' x"},
      {"line ends", "a\r\nb\rc\nd", TRUE, 80, "abcd"},
      {"escape and UEL", "\x1B%-12345X@PJL SET QTY=77", TRUE, 80, "%-12345X@PJL SET QTY=77"},
      {"tab, DEL and other C0", std::string("a\t\x7F\x01\x1F" "b"), TRUE, 80, "ab"},
      {"C1 control (NEL)", "a\xC2\x85" "b", TRUE, 80, "ab"},
      {"UTF-8 kept", "\xC3\x9C" "ber \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", TRUE, 80,
       "\xC3\x9C" "ber \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {"malformed UTF-8", "a\xC3(\xFF" "b", TRUE, 80, "a?(?b"},
      {"overlong form", "\xE0\x80\xAF", TRUE, 80, "???"},
      {"surrogate", "\xED\xA0\x80", TRUE, 80, "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", TRUE, 80, "????"},
      {"character cut at the end", "ab\xE6\x97", TRUE, 80, "ab"},
      {"field length keeps whole characters", "ab\xC3\x9C" "c", TRUE, 3, "ab"},
      {"field length in ANSI", "abcdef", FALSE, 4, "abcd"},
      {"ANSI byte above 127", "M\xFCller \x93\xFA", FALSE, 80, "M?ller ??"},
      {"ANSI quote and escape", "12\"\x1B" "3", FALSE, 8, "12'3"},
      {"only control characters", "\r\n\x1B", TRUE, 80, ""},
  };
  for (const Case &c : cases) {
    char value[512] = {};
    memcpy(value, c.in.data(), c.in.size());
    const DWORD cb = Job_CleanHeaderValue(value, static_cast<DWORD>(c.in.size()), c.max, c.utf8);
    EXPECT_EQ(std::string(value, cb), c.out) << c.name;
    EXPECT_EQ(strlen(value), cb) << c.name;  // the rest is cleared
  }
}

// ---- the shipped header --------------------------------------------------------------

// The header fields that carry names from outside the driver, and the line
// each one's value stands in.
enum NameField { kDocument, kJobName, kUser, kRecipient, kDepartment, kHost, kEmail };
const char *const kFieldNames[] = {"document", "job name", "user", "recipient user", "department", "host",
                                   "e-mail address"};
const std::vector<PjlTextField> kTextFields = {
    {"@PJL SET JOBNAME=\"", 80, false},       {"@PJL SET USERNAME=\"", 80, false},
    {"@PJL SET JOBATTR=\"@USER=", 64, false}, {"@PJL SET JOBATTR=\"@DEPT=", 8, false},
    {"@PJL SET JOBATTR=\"@HOST=", 64, true},    {"@PJL SET JOBATTR=\"@MAILADDR=", 128, false},
};

// A job's names: UTF-16 for the wide fields, bytes for the ANSI department
// and e-mail address.
struct Names {
  std::u16string wide;
  std::string ansi;
};

// A header without its lines that start with a prefix.
std::string WithoutLines(const std::string &header, const std::string &prefix) {
  std::string kept;
  for (const std::string &line : PjlHeader_Lines(header))
    if (line.rfind(prefix, 0) != 0) kept += line + "\r\n";
  return kept;
}

class HostileNameTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Job_LoadCommandTemplatesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_M.XDT").c_str());
    ASSERT_NE(pdev_->pStartCommandTemplates, nullptr);
  }
  void TearDown() override {
    Standin_SetCurrentUser(nullptr, nullptr, nullptr);
    JobTest::TearDown();
  }

  // The header of a plain one-copy job of a named recipient with a
  // department and e-mail notification, every name "Report" but the one
  // field given.
  std::string Header(int field, const Names &names) {
    OEMDEV &o = pdev_->Settings.DriverDM.OemDev;
    const Names plain = {u"Report", "1234"};
    auto Wide = [&](int f) { return f == field ? names.wide : plain.wide; };
    o.nCopies = 1;
    o.nDuplex = 1;
    o.nRecipientUserType = 1;
    o.nJobName = field == kJobName ? 1 : 0;
    PutWide(pdev_->szDocName, 260, Wide(kDocument));
    PutWide(o.szJobName, 65, Wide(kJobName));
    PutWide(reinterpret_cast<BYTE *>(&o) + offsetof(OEMDEV, szRecipientUserName), 81, Wide(kRecipient));
    PutWide(reinterpret_cast<BYTE *>(&pdev_->Settings.DevDM) + offsetof(DevDMode, szHostName), 17, Wide(kHost));
    const std::string dept = field == kDepartment ? names.ansi : plain.ansi;
    memset(o.szDepartmentName, 0, sizeof o.szDepartmentName);
    memcpy(o.szDepartmentName, dept.data(), std::min(dept.size(), sizeof o.szDepartmentName));
    const std::string address = field == kEmail ? names.ansi : plain.ansi;
    o.bEmailNotify = 1;
    memset(o.szEmailAddress, 0, sizeof o.szEmailAddress);
    memcpy(o.szEmailAddress, address.data(), std::min(address.size(), sizeof o.szEmailAddress));
    const std::u16string user = Wide(kUser);
    EXPECT_TRUE(Standin_SetCurrentUser(user.c_str(), nullptr, nullptr) || field == kUser);
    Out_ResetStore(pdev_->pCaptureStore, TRUE);
    Job_WritePjlHeader(pdev_);
    return Output();
  }
  // Copies a name into a fixed field of cch units, as much as fits, the rest
  // zero; the field may lie at any offset.
  static void PutWide(void *pField, size_t cch, const std::u16string &text) {
    std::vector<char16_t> units(cch, 0);
    for (size_t i = 0; i < cch && i < text.size(); ++i) units[i] = text[i];
    memcpy(pField, units.data(), cch * sizeof(char16_t));
  }
};

TEST_F(HostileNameTest, HeaderKeepsItsLinesWhateverTheNames) {
  const struct {
    const char *what;
    Names names;
  } hostile[] = {
      {"quote", {u"Re\"port", "12\"4"}},
      {"carriage return", {u"Re\rport", "12\r4"}},
      {"line feed", {u"Re\nport", "12\n4"}},
      {"escape", {u"Re\x1Bport", "12\x1B" "4"}},
      {"UEL and a command", {u"\x1B%-12345X@PJL SET QTY=77", "\x1B%-1234"}},
      {"CR LF and a command", {u"Report\" \r\n@PJL SET COPIES=5", "1\"\r\n@PJL"}},
      {"NUL inside", {std::u16string(u"Rep\0\r\n@PJL SET QTY=77", 21), std::string("12\0\r\n@P", 8)}},
      {"10,000 characters", {std::u16string(10000, u'x'), std::string(10000, 'x')}},
      {"invalid UTF-16 and UTF-8", {u"a\xD800" "b\xDC00", "\xC3(\xFF\xFE"}},
      {"Shift-JIS", {u"\x65E5\x672C\x8A9E\x6587\x66F8", "\x93\xFA\x96\x7B\x8C\xEA"}},
      {"C1 controls", {u"a\x0085" "b\x009B" "c", "a\x85" "b\x9B"}},
  };
  for (int field = kDocument; field <= kEmail; ++field) {
    const std::string clean = Header(field, {u"Report", "1234"});
    // The plain job carries every field the table looks at.
    for (const PjlTextField &f : kTextFields)
      ASSERT_NE(clean.find(f.pszPrefix), std::string::npos) << f.pszPrefix << "\n" << clean;
    for (const auto &h : hostile) {
      const std::string header = Header(field, h.names);
      // An address longer than its field is not sent cut: the notification
      // is left out with it.
      const bool bAddressTooLong = field == kEmail && h.names.ansi.size() > 128;
      EXPECT_EQ(PjlHeader_CheckAgainstClean(bAddressTooLong ? WithoutLines(clean, "@PJL SET JOBATTR=\"@MAIL") : clean,
                                            header, kTextFields),
                "")
          << kFieldNames[field] << ", " << h.what << "\n" << header;
      // The only escape is the one that opens the job.
      EXPECT_EQ(header.find('\x1B', 1), std::string::npos) << kFieldNames[field] << ", " << h.what;
    }
  }
}

TEST_F(HostileNameTest, NamesKeepTheirReadableText) {
  struct Case {
    int field;
    std::u16string wide;
    std::string ansi;
    std::string line;
  } cases[] = {
      {kDocument, u"Report\" \r\n@PJL SET COPIES=5", "", "@PJL SET JOBNAME=\"Report' @PJL SET COPIES=5\""},
      {kJobName, u"\x1B%-12345X@PJL SET QTY=77", "", "@PJL SET JOBNAME=\"%-12345X@PJL SET QTY=77\""},
      {kUser, u"al\x1Bice", "", "@PJL SET USERNAME=\"alice\""},
      {kRecipient, u"\x65E5\x672C", "", "@PJL SET JOBATTR=\"@USER=\xE6\x97\xA5\xE6\x9C\xAC\""},
      {kDepartment, u"", "\x93\xFA" "12", "@PJL SET JOBATTR=\"@DEPT=??12\""},
      {kDocument, std::u16string(300, u'\x00DC'), "", "@PJL SET JOBNAME=\"" + [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\xC3\x9C";  // 80 bytes of whole characters
         return s;
       }() + "\""},
  };
  for (const Case &c : cases) {
    const std::string header = Header(c.field, {c.wide, c.ansi});
    EXPECT_NE(header.find("\r\n" + c.line + "\r\n"), std::string::npos) << c.line << "\n" << header;
  }
}

}  // namespace
