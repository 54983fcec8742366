// The command-template container written for `templates` sections, and the
// errors of their source.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xdt_view.h"
#include "xdtc.h"

namespace {

TEST(XdtcTemplates, Layout) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(xdtc::Compile("section PJL_StartCommand templates\n"
                            "  entry NonUI1\n"
                            "    StartJob = \"\\x1B%-12345X@PJL JOB\\r\\n\"   # kept, comment and all\n"
                            "    Empty =\n"
                            "  end\n"
                            "  entry NonUI2\n"
                            "  end\n"
                            "end\n"
                            "section PJL_EndCommand templates\n"
                            "end\n",
                            {}, &bytes, &error))
      << error;
  XdtView v(bytes);
  // Two 40-byte headers with their 8-byte descriptors: directory end 8 + 2 * 48.
  EXPECT_EQ(v.U32(4), 104u);
  EXPECT_EQ(v.Fixed(8, 32), "PJL_StartCommand");
  EXPECT_EQ(v.U32(8 + 36), 56u);
  EXPECT_EQ(v.Fixed(56, 32), "PJL_EndCommand");
  EXPECT_EQ(v.U32(56 + 36), 104u);
  EXPECT_EQ(v.U32(48), 2u);  // entries
  EXPECT_EQ(v.U32(96), 0u);
  const uint32_t table = v.U32(52);
  const uint32_t first = v.U32(table);
  EXPECT_EQ(v.Fixed(first, 32), "NonUI1");
  EXPECT_EQ(v.U32(first + 32), 2u);
  const uint32_t row = v.U32(first + 36);
  EXPECT_EQ(v.Fixed(row, 32), "StartJob");
  const std::string line = "\"\\x1B%-12345X@PJL JOB\\r\\n\"   # kept, comment and all";
  EXPECT_EQ(v.U32(row + 32), line.size() + 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bytes[v.U32(row + 36)])), line);
  const uint32_t second_row = v.U32(row + 40);
  EXPECT_EQ(v.Fixed(second_row, 32), "Empty");
  EXPECT_EQ(v.U32(second_row + 32), 1u);
  EXPECT_EQ(v.U32(second_row + 40), 0u);
  const uint32_t second = v.U32(table + 4);
  EXPECT_EQ(v.Fixed(second, 32), "NonUI2");
  EXPECT_EQ(v.U32(second + 32), 0u);
}

// The version texts of a command-template file: an item list in the
// container's 40-byte header form, its items chained from header byte 32.
TEST(XdtcTemplates, ItemListBesideTemplates) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(xdtc::Compile("section BeginPage templates\n"
                            "end\n"
                            "section Version items\n"
                            "  Ver_Command = \"6\"\n"
                            "  Ver_Other = \"x\"\n"
                            "end\n"
                            "section Empty items\n"
                            "end\n",
                            {}, &bytes, &error))
      << error;
  XdtView v(bytes);
  EXPECT_EQ(v.U32(4), 8u + 3 * 48);
  const uint32_t h = 56;
  EXPECT_EQ(v.Fixed(h, 32), "Version");
  EXPECT_EQ(v.U32(h + 36), 104u);
  EXPECT_EQ(v.U32(h + 40), 2u);  // item count
  EXPECT_EQ(v.U32(h + 44), 0u);
  const uint32_t first = v.U32(h + 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bytes[v.U32(first)])), "Ver_Command");
  EXPECT_EQ(v.Wide(v.U32(first + 8)), u"6");
  const uint32_t second = v.U32(first + 12);
  EXPECT_EQ(second, first + 16);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bytes[v.U32(second)])), "Ver_Other");
  EXPECT_EQ(v.U32(second + 12), 0u);
  EXPECT_EQ(v.U32(104 + 32), 0u) << "an empty list has no first item";
  EXPECT_EQ(v.U32(104 + 40), 0u);
}

TEST(XdtcTemplates, Errors) {
  const struct {
    const char *source;
    const char *message;
  } cases[] = {
      {"section A templates\n  Row = \"x\"\nend\n", "<source>:2: expected 'entry NAME' or 'end'"},
      {"section A templates\n  entry E\n    no equals\n  end\nend\n", "<source>:3: expected 'ROW = LINE' or 'end'"},
      {"section A templates\n  entry E\n    two words = x\n  end\nend\n", "<source>:3: a row name is one word"},
      {"section A templates\n  entry E\n    Row = x\n", "<source>:2: entry not closed: 'end' missing"},
      {"section A templates\nend\nsection B table\nend\n",
       "<source>:3: a file of templates sections holds besides them only item lists"},
      {"section B range\n  min = 1\n  max = 2\n  default = 1\nend\nsection A templates\nend\n",
       "<source>:6: a file of templates sections holds besides them only item lists"},
      {"section A templates\nend\nsection Version items\n  V = \"1\"\n  default V\nend\n",
       "<source>:5: an item list of a templates file has no default"},
      // A credential goes to the printer only enciphered.
      {"section A templates\n  entry E\n    P = \"PW=%s{(Password),8,ANSI,NON}\"\n  end\nend\n",
       "<source>:3: placeholder 'Password' is a credential: its cipher must be AES or DES"},
      {"section A templates\n  entry E\n    P = \"%s{(Copies),4,ANSI,AES}%s{(DepartmentPassword),8,ANSI,}\"\n  end\nend\n",
       "<source>:3: placeholder 'DepartmentPassword' is a credential: its cipher must be AES or DES"},
      {"section A templates\n  entry E\n    P = \"\\x25s{(RecipientPassword),8,ANSI,no}\"\n  end\nend\n",
       "<source>:3: placeholder 'RecipientPassword' is a credential: its cipher must be AES or DES"},
      {"section A templates\n  entry E\n    P = \"%s{(ExpenseCodePassword),8,ANSI}\"\n  end\nend\n",
       "<source>:3: placeholder 'ExpenseCodePassword' is a credential: its cipher must be AES or DES"},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(xdtc::Compile(c.source, {}, &bytes, &error)) << c.source;
    EXPECT_EQ(error, c.message);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(xdtc::Compile("section A templates\n  entry E\n    Row = " + std::string(512, 'x') + "\n  end\nend\n", {},
                             &bytes, &error));
  EXPECT_EQ(error, "<source>:3: template line is 512 bytes; at most 511 are read");
  EXPECT_FALSE(xdtc::Compile("section A templates\n  entry " + std::string(32, 'E') + "\n  end\nend\n", {}, &bytes,
                             &error));
  // Enciphered credentials, in either letter case, compile.
  EXPECT_TRUE(xdtc::Compile("section A templates\n  entry E\n    P = \"%s{(Password),64,ANSI,aes}\"\n"
                            "    D = \"%s{(DepartmentPassword),64,ANSI,DES}\"\n  end\nend\n",
                            {}, &bytes, &error))
      << error;
}

}  // namespace
