// tavlin settings: a printer's settings through settings files, as a new
// user tries them: the export of a fresh printer, an edited file imported
// into another printer, refused files that change nothing.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace {

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The file's line "key=..." replaced by "key=value" (the first such line).
std::string WithValue(std::string text, const std::string &key, const std::string &value) {
  const size_t at = text.find("\r\n" + key + "=");
  if (at == std::string::npos) return text;
  const size_t end = text.find("\r\n", at + 2);
  return text.replace(at + 2, end - at - 2, key + "=" + value);
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += l + "\n";
  return s;
}

// A version-2 form file named name: a 224-byte header and a page's worth
// of body; a lying one's header says it is 96 bytes long.
void WriteFormFile(const std::string &path, const char *name, bool bLying = false) {
  std::string header(224, '\0');
  header.replace(0, 4, "WFD1");
  header[4] = 2;
  header[6] = static_cast<char>(bLying ? 96 : 224);
  header.replace(16, strlen(name), name);
  WriteFile(path, header + std::string(16, '\0'));
}

class TavlinSettingsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (!std::filesystem::exists(TestBinDir() + "/TAVLIN_U.DLL") ||
        !std::filesystem::exists(TestBinDir() + "/TAVLIN_X.DLL"))
      GTEST_SKIP() << "the driver's libraries are not built";
    ASSERT_EQ(Run("printer add A").exitCode, 0);
    ASSERT_EQ(Run("printer add B").exitCode, 0);
  }
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
  std::string File(const char *name) { return HomeDir() + "/" + name; }
  // A file's Windows path, and the same quoted as a settings file holds it.
  std::string WinPath(const char *name) {
    std::string path;
    for (char16_t c : TestWinPath(File(name))) path += static_cast<char>(c);
    return path;
  }
  std::string Quoted(const char *name) {
    std::string path;
    for (char c : WinPath(name)) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "\"" + path + "\"";
  }
};

TEST_F(TavlinSettingsTest, AFreshPrintersExportMatchesTheGoldenFile) {
  const TavlinResult r = Run("settings export A '" + File("a.set") + "'");
  ASSERT_EQ(r.exitCode, 0) << Joined(r.err);
  EXPECT_TRUE(r.out.empty());
  const std::string text = ReadFile(File("a.set"));
  EXPECT_EQ(text, ReadFile(TAVLIN_GOLDEN_DIR "/fresh_printer.set"));
  // Its shape, as the golden file holds it.
  const size_t oemdev = text.find("[OEMDEV]\r\n"), next = text.find("\r\n\r\n[InterSheet1]");
  ASSERT_NE(oemdev, std::string::npos);
  ASSERT_NE(next, std::string::npos);
  int lines = 0;
  for (size_t at = text.find("\r\n", oemdev) + 2; at < next + 2; at = text.find("\r\n", at) + 2) ++lines;
  EXPECT_EQ(lines, 504);
}

TEST_F(TavlinSettingsTest, AnEditedFileImportedIntoAnotherPrinter) {
  ASSERT_EQ(Run("settings export A '" + File("a.set") + "'").exitCode, 0);
  std::string text = ReadFile(File("a.set"));
  text = WithValue(text, "nCopies", "3");
  text = WithValue(text, "nDuplex", "2");
  text = WithValue(text, "WMInfo1.szWmkTitle", "\"From A\"");
  WriteFile(File("a.set"), text);
  const TavlinResult r = Run("settings import B '" + File("a.set") + "'");
  ASSERT_EQ(r.exitCode, 0) << Joined(r.err);
  const std::string devmode = Joined(Run("devmode B").out);
  EXPECT_NE(devmode.find("\nnCopies = 3\n"), std::string::npos);
  EXPECT_NE(devmode.find("\nnDuplex = 2\n"), std::string::npos);
  EXPECT_NE(devmode.find("\ndmCopies = 3\n"), std::string::npos);
  EXPECT_NE(Joined(Run("stores B").out).find("title \"From A\""), std::string::npos);
}

TEST_F(TavlinSettingsTest, AsUserTheImportChangesOnlyTheUsersDefaultAndStores) {
  ASSERT_EQ(Run("settings export A '" + File("a.set") + "'").exitCode, 0);
  std::string text = WithValue(ReadFile(File("a.set")), "nCopies", "4");
  text = WithValue(text, "WMInfo1.szWmkTitle", "\"Shared edit\"");
  WriteFile(File("a.set"), text);
  const std::string stores = Joined(Run("stores B").out);
  ASSERT_EQ(Run("settings import B '" + File("a.set") + "' --as-user").exitCode, 0);
  EXPECT_NE(Joined(Run("devmode B").out).find("\nnCopies = 4\n"), std::string::npos);
  // The shared watermarks are the printer's: unchanged.
  EXPECT_EQ(Joined(Run("stores B").out).find("Shared edit"), std::string::npos);
  EXPECT_EQ(Joined(Run("stores B").out).substr(0, stores.find("private")), stores.substr(0, stores.find("private")));
}

struct Refusal {
  const char *key;
  const char *value;
  const char *code;
};

TEST_F(TavlinSettingsTest, RefusedFilesChangeNothing) {
  ASSERT_EQ(Run("settings export A '" + File("a.set") + "'").exitCode, 0);
  const std::string original = WithValue(ReadFile(File("a.set")), "nCopies", "9");
  const std::string devmode = Joined(Run("devmode B").out), stores = Joined(Run("stores B").out);
  const Refusal refusals[] = {
      {"model", "\"ZT7210 PCL XL Mono\"", "10"},
      {"language", "\"JA-JP\"", "11"},
      {"versionnum", "2", "13"},
      {"WMInfoCnt", "31", "7"},
      // Values the printer does not offer.
      {"nOutBin", "-1", "7"},
      {"nPunchNum", "200", "7"},
      {"nMediaType", "-1", "7"},
      {"bWmk", "7", "7"},
      {"WmkInfo.wSize", "0", "7"},
      {"WmkInfo.wSize", "65535", "7"},
  };
  for (const Refusal &f : refusals) {
    WriteFile(File("r.set"), WithValue(original, f.key, f.value));
    const TavlinResult r = Run("settings import B '" + File("r.set") + "'");
    EXPECT_EQ(r.exitCode, 1) << f.key;
    ASSERT_EQ(r.err.size(), 1u) << f.key;
    EXPECT_EQ(r.err[0].rfind(std::string("tavlin: settings import failed with ") + f.code + ": ", 0), 0u) << r.err[0];
    EXPECT_EQ(Joined(Run("devmode B").out), devmode) << f.key;
    EXPECT_EQ(Joined(Run("stores B").out), stores) << f.key;
  }
  const TavlinResult usage = Run("settings import B");
  EXPECT_EQ(usage.exitCode, 1);
  ASSERT_EQ(usage.err.size(), 1u);
}

// A new user's cut-short export, a file whose line ends an editor changed
// and a named pipe: each refused in one line that says what is wrong, and
// the printer's settings and stores as they were.
TEST_F(TavlinSettingsTest, ADamagedFileIsRefusedAndSaysWhy) {
  ASSERT_EQ(Run("settings export A '" + File("a.set") + "'").exitCode, 0);
  const std::string text = ReadFile(File("a.set"));
  const std::string devmode = Joined(Run("devmode B").out), stores = Joined(Run("stores B").out);
  ASSERT_EQ(stores.find("shared watermarks = 0\n"), std::string::npos) << stores;
  std::string lf = text;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  struct Damaged {
    const char *name;
    std::string bytes;
    const char *why;
  } files[] = {
      {"cut.set", text.substr(0, text.size() * 8 / 10), "It ends inside a line: the file was cut short."},
      {"lf.set", lf, "Its lines end in LF only, not CR LF."},
  };
  for (const Damaged &d : files) {
    WriteFile(File(d.name), d.bytes);
    const TavlinResult r = Run(std::string("settings import B '") + File(d.name) + "'");
    EXPECT_EQ(r.exitCode, 1) << d.name;
    ASSERT_EQ(r.err.size(), 1u) << d.name;
    EXPECT_EQ(r.err[0], std::string("tavlin: settings import failed with 7: The settings file cannot be read. ") + d.why);
    EXPECT_EQ(Joined(Run("devmode B").out), devmode) << d.name;
    EXPECT_EQ(Joined(Run("stores B").out), stores) << d.name;
  }
  ASSERT_EQ(mkfifo(File("pipe.set").c_str(), 0600), 0);
  for (const char *action : {"import", "default", "export"}) {
    const TavlinResult r = Run(std::string("settings ") + action + " B '" + File("pipe.set") + "'");
    EXPECT_EQ(r.exitCode, 1) << action;
    ASSERT_EQ(r.err.size(), 1u) << action;
    EXPECT_NE(r.err[0].find("is not a regular file"), std::string::npos) << r.err[0];
  }
  EXPECT_EQ(Joined(Run("stores B").out), stores);
}

// A settings file that names a form file whose header lies: the import
// takes the rest of the file, the good form beside it among it, and says in
// one line which form it left out and why.
TEST_F(TavlinSettingsTest, AFormFileWhoseHeaderLiesIsNamedInOneLine) {
  WriteFormFile(File("good.wfd"), "Letterhead");
  WriteFormFile(File("lying.wfd"), "Letterhead", true);
  ASSERT_EQ(Run("settings export A '" + File("a.set") + "'").exitCode, 0);
  std::string text = WithValue(ReadFile(File("a.set")), "nCopies", "3");
  const size_t at = text.find("[Overlay]\r\nFormListNum=0\r\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 26, "[Overlay]\r\nFormListNum=2\r\nForm1.szPath=" + Quoted("lying.wfd") + "\r\nForm2.szPath=" +
                           Quoted("good.wfd") + "\r\n");
  WriteFile(File("a.set"), text);
  const TavlinResult r = Run("settings import B '" + File("a.set") + "'");
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u) << Joined(r.err);
  EXPECT_EQ(r.err[0], "tavlin: settings import: The operation completed successfully. Overlay form (" +
                          WinPath("lying.wfd") +
                          ") left out: its header is damaged.");
  const std::string stores = Joined(Run("stores B").out);
  EXPECT_NE(stores.find("form files = 1\n"), std::string::npos) << stores;
  EXPECT_NE(stores.find("good.wfd\" name \"Letterhead\""), std::string::npos) << stores;
  EXPECT_NE(Joined(Run("devmode B").out).find("\nnCopies = 3\n"), std::string::npos);
  // An import that leaves nothing out says nothing.
  WriteFile(File("a.set"), WithValue(ReadFile(File("a.set")), "Form1.szPath", Quoted("good.wfd")));
  const TavlinResult quiet = Run("settings import B '" + File("a.set") + "'");
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_TRUE(quiet.err.empty()) << Joined(quiet.err);
}

// A settings file moved to a machine where one of its forms is missing: the
// import takes the rest, names the missing form in one line, and the chosen
// form keeps its choice at its new place; when the chosen form is the
// missing one, the overlay is turned off and the line says so.
TEST_F(TavlinSettingsTest, AFileMovedWhereOneOfItsFormsIsMissing) {
  WriteFormFile(File("letterhead.wfd"), "Letterhead");
  WriteFormFile(File("invoice.wfd"), "Invoice");
  ASSERT_EQ(Run("settings export A '" + File("a.set") + "'").exitCode, 0);
  std::string text = ReadFile(File("a.set"));
  const size_t at = text.find("[Overlay]\r\nFormListNum=0\r\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 26, "[Overlay]\r\nFormListNum=3\r\nForm1.szPath=" + Quoted("gone.wfd") + "\r\nForm2.szPath=" +
                           Quoted("letterhead.wfd") + "\r\nForm3.szPath=" + Quoted("invoice.wfd") + "\r\n");
  text = WithValue(WithValue(text, "bOverlay", "1"), "nFormListPos", "2");  // the invoice
  WriteFile(File("a.set"), text);
  TavlinResult r = Run("settings import B '" + File("a.set") + "'");
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u) << Joined(r.err);
  EXPECT_EQ(r.err[0], "tavlin: settings import: The operation completed successfully. Overlay form (" +
                          WinPath("gone.wfd") + ") left out: the file is missing.");
  std::string stores = Joined(Run("stores B").out);
  EXPECT_NE(stores.find("form files = 2\n"), std::string::npos) << stores;
  std::string devmode = Joined(Run("devmode B").out);
  EXPECT_NE(devmode.find("\nnFormListPos = 1\n"), std::string::npos) << devmode;  // the invoice still
  EXPECT_NE(devmode.find("\nbOverlay = 1\n"), std::string::npos) << devmode;

  // The chosen form is the missing one: no other form takes its place.
  WriteFile(File("a.set"), WithValue(text, "nFormListPos", "0"));
  r = Run("settings import B '" + File("a.set") + "'");
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u) << Joined(r.err);
  EXPECT_EQ(r.err[0], "tavlin: settings import: The operation completed successfully. Overlay form (" +
                          WinPath("gone.wfd") +
                          ") left out: the file is missing, and the overlay that chose it is turned off.");
  devmode = Joined(Run("devmode B").out);
  EXPECT_NE(devmode.find("\nnFormListPos = -1\n"), std::string::npos) << devmode;
  EXPECT_NE(devmode.find("\nbOverlay = 0\n"), std::string::npos) << devmode;
}

// The escapes an application uses, as tavlin settings uses them: 10003
// stores the administrator defaults, 10002 imports personal information and
// 10004 gives the text of a refusal.
TEST_F(TavlinSettingsTest, DefaultSettingAndPersonalInformation) {
  ASSERT_EQ(Run("settings export A '" + File("a.set") + "'").exitCode, 0);
  const std::string devmode = Joined(Run("devmode B").out);
  TavlinResult r = Run("settings default B '" + File("a.set") + "'");
  EXPECT_EQ(r.exitCode, 0) << Joined(r.err);
  EXPECT_EQ(Joined(Run("devmode B").out), devmode);  // the DEVMODEs are not touched
  r = Run("settings default B '" + File("a.set") + "' --as-user");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0], "tavlin: settings default failed with 1: The printer cannot be opened.");

  WriteFile(File("p.ini"), "[PersonalInfo]\r\nqdusername=alice\r\nQDUSERKEY=wonderland\r\nServerSetting=20\r\n");
  r = Run("settings personal B '" + File("p.ini") + "'");
  EXPECT_EQ(r.exitCode, 0) << Joined(r.err);
  std::string after = Joined(Run("devmode B").out);
  EXPECT_NE(after.find("\nszRecipientUserName = \"alice\"\n"), std::string::npos);
  EXPECT_NE(after.find("\nnServerSetting = 20\n"), std::string::npos);
  EXPECT_NE(after.find("\nbRecipientAuth = 1\n"), std::string::npos);
  EXPECT_EQ(after.find("wonderland"), std::string::npos);
  EXPECT_EQ(after.find("776F6E6465726C616E64"), std::string::npos);  // the plain text's bytes

  WriteFile(File("p.ini"), "[PersonalInfo]\r\nServerSetting=21\r\nQDSectionName=1234\r\n");
  r = Run("settings personal B '" + File("p.ini") + "'");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0], "tavlin: settings personal failed with 14: A value in the personal information file was rejected.");
  after = Joined(Run("devmode B").out);
  EXPECT_NE(after.find("\nszDepartmentName = \"1234\"\n"), std::string::npos);
  EXPECT_NE(after.find("\nnServerSetting = 20\n"), std::string::npos);
}

// A user name that holds control characters (here a PJL escape and a
// command) is refused like one with a quote, by an administrator and by a
// user alike, and the stored name stays.
TEST_F(TavlinSettingsTest, PersonalUserNameWithControlCharactersIsRefused) {
  WriteFile(File("p.ini"), "[PersonalInfo]\r\nQDUserName=alice\r\n");
  ASSERT_EQ(Run("settings personal B '" + File("p.ini") + "'").exitCode, 0);
  const std::string before = Joined(Run("devmode B").out);
  ASSERT_NE(before.find("\nszRecipientUserName = \"alice\"\n"), std::string::npos);
  WriteFile(File("p.ini"), "[PersonalInfo]\r\nQDUserName=mallory\x1B%-12345X@PJL SET QTY=77\r\n");
  for (const char *asUser : {"", " --as-user"}) {
    SCOPED_TRACE(asUser);
    const TavlinResult r = Run("settings personal B '" + File("p.ini") + "'" + asUser);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0],
              "tavlin: settings personal failed with 14: A value in the personal information file was rejected.");
    const std::string after = Joined(Run("devmode B").out);
    EXPECT_NE(after.find("\nszRecipientUserName = \"alice\"\n"), std::string::npos);
    EXPECT_EQ(after.find("mallory"), std::string::npos);
  }
}

// A file to read that is not there, or not a file, is refused in one line
// before the driver is asked, and changes nothing.
TEST_F(TavlinSettingsTest, AFileToReadMustBeThere) {
  const std::string devmode = Joined(Run("devmode B").out);
  std::filesystem::create_directories(File("folder"));
  for (const char *action : {"personal", "import", "default"})
    for (const std::string &file : {File("missing.ini"), File("folder")}) {
      const TavlinResult r = Run(std::string("settings ") + action + " B '" + file + "'");
      EXPECT_EQ(r.exitCode, 1) << action << " " << file;
      ASSERT_EQ(r.err.size(), 1u) << action << " " << file;
      EXPECT_NE(r.err[0].find(file), std::string::npos) << r.err[0];
    }
  EXPECT_EQ(Joined(Run("devmode B").out), devmode);
}

}  // namespace
