// The job-file reader in process: what it builds equals what the JSON
// library's parser makes of the same bytes (number kinds, escapes, UTF-8,
// tokens cut by the reader's block boundary), a file the library refuses is
// refused with the library's reason and place, and small random damage to a
// job is judged as the library judges it.
#include "job_file.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// A value with the kind of every number spelled out, so that an unsigned 5
// and a signed 5 (equal to the library's comparison) differ.
std::string Typed(const json &v) {
  switch (v.type()) {
    case json::value_t::object: {
      std::string s = "{";
      for (auto it = v.begin(); it != v.end(); ++it) s += json(it.key()).dump() + ":" + Typed(it.value()) + ",";
      return s + "}";
    }
    case json::value_t::array: {
      std::string s = "[";
      for (const json &e : v) s += Typed(e) + ",";
      return s + "]";
    }
    case json::value_t::number_unsigned: return "u" + v.dump();
    case json::value_t::number_integer: return "i" + v.dump();
    case json::value_t::number_float: return "f" + v.dump();
    default: return v.dump();
  }
}

class JobFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavlin-jobfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/job.json";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }

  struct Reading {
    bool ok = false;
    std::string error;
    json header;
    std::vector<json> pages;
    bool pagesArray = false;
  };

  Reading Read(const std::string &bytes, JobReadOptions options = {}) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    Reading r;
    r.ok = ReadJobFile(path_, options, &r.header, &r.pagesArray,
                       [&](size_t index, json &page, std::string &) {
                         EXPECT_EQ(index, r.pages.size());
                         r.pages.push_back(page);
                         return true;
                       },
                       r.error);
    return r;
  }

  // The reading the library's own parser gives: the document whole, its
  // pages taken out of it.
  static void Expect(const Reading &r, const json &document) {
    json header = document;
    header.erase("pages");
    EXPECT_EQ(Typed(r.header), Typed(header));
    const json &pages = document.contains("pages") ? document["pages"] : json::array();
    ASSERT_EQ(r.pages.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(Typed(r.pages[i]), Typed(pages[i])) << "page " << i;
  }

  // The message for bytes the library refuses, from its own parser: its
  // reason and the line and column of the byte it stopped at.
  std::string LibraryMessage(const std::string &bytes) const {
    struct Oracle : nlohmann::json_sax<json> {
      bool refused = false;
      std::string reason;
      size_t at = 0;
      bool null() override { return true; }
      bool boolean(bool) override { return true; }
      bool number_integer(number_integer_t) override { return true; }
      bool number_unsigned(number_unsigned_t) override { return true; }
      bool number_float(number_float_t, const string_t &) override { return true; }
      bool string(string_t &) override { return true; }
      bool binary(binary_t &) override { return true; }
      bool start_object(std::size_t) override { return true; }
      bool key(string_t &) override { return true; }
      bool end_object() override { return true; }
      bool start_array(std::size_t) override { return true; }
      bool end_array() override { return true; }
      bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &e) override {
        refused = true;
        reason = e.what();
        at = position;
        return false;
      }
    } oracle;
    json::sax_parse(bytes, &oracle);
    if (!oracle.refused) return "(accepted)";
    std::string reason = oracle.reason;
    const size_t dash = reason.find(" - ");
    if (dash != std::string::npos) reason = reason.substr(dash + 3);
    const size_t last = reason.rfind("; last read");
    if (last != std::string::npos) reason.resize(last);
    uint64_t line = 1, column = 0;
    for (size_t i = 0; i < oracle.at && i < bytes.size(); ++i) {
      if (bytes[i] == '\n') line++, column = 0;
      else ++column;
    }
    if (oracle.at > bytes.size()) column += oracle.at - bytes.size();
    const std::string place = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (reason.find("ill-formed UTF-8") != std::string::npos) return "job file '" + path_ + "': invalid UTF-8 at " + place;
    return "job file '" + path_ + "': JSON syntax error at " + place + ": " + reason;
  }

  std::string dir_, path_;
};

TEST_F(JobFileTest, ValuesAreWhatTheLibraryMakesOfThem) {
  const std::string cases[] = {
      R"({"pages": [{}]})",
      " \t\r\n{ \"pages\" : [ { } , { \"calls\" : [ ] } ] } \n",
      "\xEF\xBB\xBF{\"pages\": [{}]}",  // a byte order mark
      R"({"n": [0, -0, 1, -1, 18446744073709551615, 18446744073709551616, 9223372036854775807,
               9223372036854775808, -9223372036854775808, -9223372036854775809, 1.5, -2.5e3, 1E-400, 0.1e+2,
               123456789012345678901234567890], "pages": []})",
      R"({"s": ["", "a\"b\\c\/d\b\f\n\r\t", "\u0000\u001f\u00e9\u20AC\uD83D\uDE00\uffff", "caf\u00E9 caf)"
      "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBF\"], \"pages\": [[true, false, null]]}",
      R"({"pages": [{"calls": [{"call": "text", "at": [300, 300], "string": "Page 1", "face": "Liberation Sans"}]}],
          "devmode": {"dmPaperSize": 9}, "document": "x"})",
      // Pages that are not objects, and a "pages" that is not an array.
      R"({"pages": [1, "two", [3], null]})",
      R"({"pages": 5, "document": "y"})",
  };
  for (const std::string &text : cases) {
    const std::string &bytes = text;
    SCOPED_TRACE(bytes);
    const Reading r = Read(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    const json document = json::parse(bytes);
    EXPECT_EQ(r.pagesArray, document["pages"].is_array());
    if (document["pages"].is_array()) {
      Expect(r, document);
    } else {
      EXPECT_EQ(Typed(r.header), Typed(document));
    }
  }
  // A NUL byte outside a string ends the input.
  const std::string withNul = std::string("{\"pages\": [{}]}\n", 16) + std::string(1, '\0') + "garbage";
  const Reading r = Read(withNul);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.pages.size(), 1u);
}

// Every kind of token cut by the reader's block boundary (64 KiB), at every
// byte of it, and a string longer than a block.
TEST_F(JobFileTest, TokensAcrossTheBlockBoundary) {
  const std::string tokens[] = {
      "\"a\\u00e9\\uD83D\\uDE00\\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\"",
      "-12345.678e-3",
      "18446744073709551615",
      "-9223372036854775808",
      "true",
      "false",
      "null",
      "{\"k\": [1, 2]}",
  };
  for (const std::string &token : tokens) {
    for (size_t cut = 0; cut <= token.size(); ++cut) {
      std::string bytes = "{\"pages\": [{\"v\": ";
      bytes += std::string((1 << 16) - bytes.size() - cut, ' ');
      bytes += token + "}]}";
      SCOPED_TRACE(token + " cut after " + std::to_string(cut));
      const Reading r = Read(bytes);
      ASSERT_TRUE(r.ok) << r.error;
      Expect(r, json::parse(bytes));
    }
  }
  const std::string longText(200000, 'x');
  const std::string bytes = "{\"pages\": [{\"v\": \"" + longText + "\\u00e9" + longText + "\"}]}";
  const Reading r = Read(bytes);
  ASSERT_TRUE(r.ok) << r.error;
  Expect(r, json::parse(bytes));
}

// Malformed files: the library's reason, at the line and column it names.
TEST_F(JobFileTest, RefusedFilesGiveTheLibrarysReasonAndPlace) {
  struct Case {
    std::string bytes;
    const char *message;  // after "job file 'PATH'"
  } cases[] = {
      {"not json", ": JSON syntax error at line 1, column 2: invalid literal"},
      {"{\"pages\": [{}],\n \"document\": \"x\",,\n}",
       ": JSON syntax error at line 2, column 18: unexpected ','; expected string literal"},
      {"{\"pages\": [{}", ": JSON syntax error at line 1, column 14: unexpected end of input; expected ']'"},
      {"{\"pages\": [{}],\n \"document\": \"caf\xE9\"}", ": invalid UTF-8 at line 2, column 19"},
      {"{\"pages\": [{},]}", ": JSON syntax error at line 1, column 15: unexpected ']'; expected '[', '{', or a literal"},
      {"{\"pages\" [{}]}", ": JSON syntax error at line 1, column 10: unexpected '['; expected ':'"},
      {"{\"pages\": [{}]} x", ": JSON syntax error at line 1, column 17: invalid literal"},
      {"{\"pages\": [{}]} {}", ": JSON syntax error at line 1, column 17: unexpected '{'; expected end of input"},
      {"{\"pages\": [01]}", ": JSON syntax error at line 1, column 13: unexpected number literal; expected ']'"},
      {"{\"pages\": [-]}", ": JSON syntax error at line 1, column 13: invalid number; expected digit after '-'"},
      {"{\"pages\": [1.]}", ": JSON syntax error at line 1, column 14: invalid number; expected digit after '.'"},
      {"{\"pages\": [1e+]}", ": JSON syntax error at line 1, column 15: invalid number; expected digit after exponent sign"},
      {"{\"pages\": [1e999]}", ": JSON syntax error at line 1, column 16: [json.exception.out_of_range.406] number overflow parsing "
                               "'1e999'"},
      {"{\"pages\": [tru]}", ": JSON syntax error at line 1, column 15: invalid literal"},
      {"{\"pages\": [\"a\tb\"]}", ": JSON syntax error at line 1, column 14: invalid string: control character U+0009 "
                                "(HT) must be escaped to \\u0009 or \\t"},
      {"{\"pages\": [\"\\x\"]}", ": JSON syntax error at line 1, column 14: invalid string: forbidden character after "
                               "backslash"},
      {"{\"pages\": [\"\\u12G4\"]}", ": JSON syntax error at line 1, column 17: invalid string: '\\u' must be followed by "
                                   "4 hex digits"},
      {"{\"pages\": [\"\\uD800x\"]}", ": JSON syntax error at line 1, column 19: invalid string: surrogate "
                                    "U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {"{\"pages\": [\"\\uDC00\"]}", ": JSON syntax error at line 1, column 18: invalid string: surrogate "
                                   "U+DC00..U+DFFF must follow U+D800..U+DBFF"},
      {"{\"pages\": [\"\xC0\x80\"]}", ": invalid UTF-8 at line 1, column 13"},
      {"{\"pages\": [\"\xE0\x80\x80\"]}", ": invalid UTF-8 at line 1, column 14"},
      {"{\"pages\": [\"\xED\xA0\x80\"]}", ": invalid UTF-8 at line 1, column 14"},
      {"{\"pages\": [\"\xF4\x90\x80\x80\"]}", ": invalid UTF-8 at line 1, column 14"},
      {"{\"pages\": [\"\xF5\"]}", ": invalid UTF-8 at line 1, column 13"},
      {"{\"pages\": [\"abc", ": JSON syntax error at line 1, column 16: invalid string: missing closing quote"},
      {"\xEF\xBB{}", ": JSON syntax error at line 1, column 3: invalid BOM; must be 0xEF 0xBB 0xBF if given"},
      {std::string("{\"pages\": [{}]\0}", 16), ": JSON syntax error at line 1, column 15: unexpected end of input; expected '}'"},
      {"  \n ", ": JSON syntax error at line 2, column 2: unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    const Reading r = Read(c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "job file '" + path_ + "'" + c.message);
    EXPECT_EQ(r.error, LibraryMessage(c.bytes));
  }
}

// The reader's own limits: nesting (with the place of the bracket too deep),
// the job's shape.
TEST_F(JobFileTest, TheReadersOwnFaultsNameTheirPlace) {
  struct Case {
    std::string bytes;
    const char *message;
  } cases[] = {
      {"{\"pages\": [{\"a\": " + std::string(14, '[') + std::string(14, ']') + "}]}",
       " nests deeper than 16 levels of arrays and objects at line 1, column 31"},
      {"{\"pages\": [{\"calls\":\n  " + std::string(50000, '[') + "x",
       " nests deeper than 16 levels of arrays and objects at line 2, column 16"},
      {"[{\"pages\": [{}]}]", " is not a JSON object"},
      {"5", " is not a JSON object"},
      {"\"text\" x", " is not a JSON object"},
      {"{\"pages\": [{}], \"pages\": [{}]}", " has more than one \"pages\" array"},
  };
  for (const JobReadOptions options : {JobReadOptions{}, JobReadOptions{false, false}}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.bytes.substr(0, 40));
      const Reading r = Read(c.bytes, options);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, "job file '" + path_ + "'" + c.message);
    }
  }
  // Passed over unbuilt: the header's keys and the pages' calls.
  const Reading r = Read(R"({"document": "d", "pages": [{"calls": [1], "note": 2}]})", JobReadOptions{false, false});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.header, json::object());
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0], json({{"note", 2}}));
}

// Random damage to a small job: replaced, inserted and removed bytes, and cut
// ends. Whatever the library accepts is read as it reads it; whatever it
// refuses is refused with its message.
TEST_F(JobFileTest, DamagedJobsAreJudgedAsTheLibraryJudgesThem) {
  const std::string seed =
      "{\"document\": \"caf\xC3\xA9 \\u00e9\\uD83D\\uDE00\", \"copies\": [1, -2, 3.5e1, true, false, null],\n"
      " \"pages\": [{\"calls\": [{\"call\": \"text\", \"at\": [300, -300], \"string\": \"\xE2\x82\xAC\\n\"}]}, {}]}";
  const char alphabet[] = "{}[],:\"\\u0123456789-+.eEtrufalsn \n\t\x00\x7f\x80\xbf\xc2\xc3\xe0\xe2\xed\xef\xf0\xf4\xff";
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = seed;
    const int edits = 1 + int(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % (bytes.size() + 1);
      const char c = alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 4) {
        case 0: if (at < bytes.size()) bytes[at] = c; break;
        case 1: bytes.insert(bytes.begin() + ptrdiff_t(at), c); break;
        case 2: if (at < bytes.size()) bytes.erase(at, 1); break;
        default: bytes.resize(std::max<size_t>(at, 1)); break;
      }
    }
    if (bytes.empty()) continue;  // an empty file is refused before it is parsed
    std::string shown;
    for (unsigned char c : bytes) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string(hex);
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << shown);
    const Reading r = Read(bytes);
    const std::string library = LibraryMessage(bytes);
    if (library != "(accepted)") {
      // The library's fault, or one of the reader's own met before it (a
      // job that is not an object stops at its first value).
      ASSERT_FALSE(r.ok);
      if (r.error.find("is not a JSON object") == std::string::npos &&
          r.error.find("more than one \"pages\"") == std::string::npos)
        ASSERT_EQ(r.error, library);
      continue;
    }
    if (!r.ok) {
      // Only the reader's own limits refuse what the library accepts.
      ASSERT_EQ(r.error.find("JSON syntax error"), std::string::npos) << r.error;
      ASSERT_EQ(r.error.find("invalid UTF-8"), std::string::npos) << r.error;
      continue;
    }
    const json document = json::parse(bytes);
    ASSERT_TRUE(document.is_object());
    if (document.contains("pages") && document["pages"].is_array()) Expect(r, document);
  }
}

}  // namespace
