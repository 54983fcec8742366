// The device-description compiler: parses .xdts sources line by line into
// sections, then lays the sections out in the container format:
//
//   offset 0   file header {reserved 0, directory end}
//   offset 8   directory: per section, in source order, the 52-byte section
//              header, its 12-byte descriptor and, for a range, the 48-byte
//              range record (header + 64); each header's next offset names
//              the following header, the last one names the directory end
//   dir end    per section: item table, items / records / table header and
//              rows, key/value pair blocks of records, zero default blocks
//   then       the string pool: ANSI and UTF-16 strings referred to by
//              offset, each stored once, in order of first reference

#include "xdtc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include <stdlib.h>
#include <strings.h>

#include "text.h"

namespace xdtc {
namespace {

// The template line as the driver reads it: one leading quote skipped, the
// text up to the closing quote with its escapes undone.
std::string UnescapeTemplateLine(const std::string& line) {
  std::string out;
  size_t i = !line.empty() && line[0] == '"' ? 1 : 0;
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  while (i < line.size() && line[i] != '"') {
    if (line[i] != '\\') {
      out += line[i++];
      continue;
    }
    if (i + 1 >= line.size()) break;
    const char e = line[i + 1];
    i += 2;
    if (e == 'n') out += '\n';
    else if (e == 'r') out += '\r';
    else if (e == 'x') {
      int v = 0;
      for (int k = 0; k < 2 && i < line.size(); ++k, ++i) {
        const int h = hex(line[i]);
        if (h >= 0) v = k == 0 ? h * 16 : v + h;
      }
      out += static_cast<char>(v);
    } else {
      out += e;
    }
  }
  return out;
}

// Keys whose values are credentials: the printer may receive them only
// enciphered.
bool IsCredentialKey(const std::string& key) {
  return key == "Password" || key == "RecipientPassword" || key == "DepartmentPassword" ||
         key == "ExpenseCodePassword";
}

// The first placeholder %s{[API](KEY),LENGTH,ENCODING,CIPHER} of the line
// that names a credential key without the cipher AES or DES; empty when
// there is none.
std::string UncipheredCredential(const std::string& row) {
  const std::string line = UnescapeTemplateLine(row);
  for (size_t at = line.find("%s{"); at != std::string::npos; at = line.find("%s{", at + 3)) {
    const size_t open = line.find('(', at + 3);
    const size_t close = open == std::string::npos ? open : line.find(')', open + 1);
    if (close == std::string::npos) continue;
    const std::string key = line.substr(open + 1, close - open - 1);
    if (!IsCredentialKey(key)) continue;
    size_t comma = close;
    for (int k = 0; k < 3 && comma != std::string::npos; ++k) comma = line.find(',', comma + 1);
    const std::string cipher = comma == std::string::npos ? "" : line.substr(comma + 1, 3);
    if (strncasecmp(cipher.c_str(), "AES", 3) != 0 && strncasecmp(cipher.c_str(), "DES", 3) != 0) return key;
  }
  return "";
}


constexpr int kMaxIncludeDepth = 16;
constexpr uint32_t kMaxRecordSize = 1u << 20;
constexpr uint32_t kMaxRowWidth = 1u << 16;
constexpr int kDefaultCodePage = 1252;

struct Location {
  std::string file;
  int line = 0;
};

// ---------------------------------------------------------------- model

enum class FieldType { kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kStr, kWStr, kChar, kWChar, kPairs };

struct Field {
  std::string name;
  FieldType type = FieldType::kInt32;
  uint32_t offset = 0;
  uint32_t count = 1;        // array length (integers) or width in units (char/wchar)
  uint32_t key_width = 0;    // pairs
  uint32_t value_width = 0;  // pairs
  uint32_t size = 0;         // bytes taken in the record
};

struct Layout {
  std::string name;
  uint32_t size = 0;
  std::vector<Field> fields;
  Location where;
};

// A string referred to by offset: converted bytes without the terminator.
struct StringRef {
  uint32_t at = 0;  // position of the 4-byte offset inside its element
  bool wide = false;
  std::string bytes;
};

using Row = std::pair<std::string, std::string>;  // ANSI key, ANSI value

struct PairsBlock {
  uint32_t at = 0;  // position of {count, offset} in the record
  uint32_t key_width = 0;
  uint32_t value_width = 0;
  std::vector<Row> rows;
};

struct Record {
  std::string label;
  bool has_label = false;
  Location where;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> set_mask;  // bytes already given a value
  std::vector<StringRef> strings;
  std::vector<PairsBlock> pairs;
};

struct Item {
  std::string key;   // ANSI
  bool has_text = false;
  std::string text;  // UTF-16LE
};

enum class Kind { kTable, kItems, kRecords, kRange, kTemplates, kEditRule };

// An edit-field rule: text kind, length and value bounds, the four character
// rules (ASCII letters, digits, other single bytes, double-byte characters)
// with their characters in the code page, the check and length blocks.
struct CharRule {
  int32_t kind = 0;  // 106 allow only the listed, 107 forbid the listed, else free
  std::string bytes;
};
struct EditRule {
  int32_t text_kind = 103;
  int32_t min_length = 0, max_length = 0;
  int32_t min_value = kNoBound, max_value = kNoBound, default_value = 0;
  CharRule rules[4];
  int32_t check[5] = {0, 0, 0, 0, 0};   // kind, caption, text, range format (mm, plain), range format (inch)
  int32_t length[5] = {0, 0, 0, 0, 0};  // kind, caption, text, format, not used
  std::set<std::string> given;
  uint32_t Size() const {
    uint32_t n = kRangeSize + 2 * kEditRuleBlockSize;
    for (const CharRule& r : rules) n += 8 + static_cast<uint32_t>(r.bytes.size());
    return (n + 3) & ~3u;
  }
};

// An entry of a command-template section: named rows, each one template line
// kept byte for byte as written.
struct TemplateEntry {
  std::string name;  // ANSI
  std::vector<Row> rows;  // ANSI row name, ANSI line
};

struct Section {
  std::string name;  // ANSI
  std::string display_name;
  Kind kind = Kind::kTable;
  Location where;
  uint32_t key_width = 32;
  uint32_t value_width = 32;
  std::vector<Row> rows;
  std::vector<Item> items;
  const Layout* layout = nullptr;
  std::vector<Record> records;
  bool has_default = false;
  std::string default_name;  // ANSI key (items) or UTF-8 label (records)
  Location default_where;
  int32_t range[3] = {0, 0, 0};  // minimum, maximum, default
  bool range_set[3] = {false, false, false};
  std::vector<TemplateEntry> entries;  // templates
  EditRule edit;                       // editrule
};

// ---------------------------------------------------------------- lexing

enum class Tok { kWord, kString, kEquals };

struct Token {
  Tok type;
  std::string text;  // words: as written; strings: decoded UTF-8
  size_t begin;
  size_t end;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Parses a decimal or 0x-hexadecimal integer with an optional sign.
bool ParseInteger(std::string_view s, int64_t* value) {
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d;
    if (base == 10) {
      if (s[i] < '0' || s[i] > '9') return false;
      d = s[i] - '0';
    } else {
      if (!IsHex(s[i])) return false;
      d = HexValue(s[i]);
    }
    v = v * base + d;
    if (v > (uint64_t{1} << 40)) return false;  // far beyond any field
  }
  *value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

std::string CodePointName(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// ---------------------------------------------------------------- compiler

class Compiler {
 public:
  Compiler(const Options& options, std::string* error) : options_(options), error_(error) {}

  bool Start() {
    if (!codec_.Open(kDefaultCodePage)) {
      *error_ = "xdtc: the ANSI code page 1252 is not available (iconv)";
      return false;
    }
    return true;
  }

  bool CompileMain(std::string_view text, const std::string& name, const std::string& real_path) {
    if (!real_path.empty()) included_.insert(real_path);
    const std::string dir = real_path.empty() ? std::string() : DirectoryOf(name);
    Location prelude{name, 0};
    for (const std::string& inc : options_.prelude_includes)
      if (!Include(inc, dir, prelude, 1)) return false;
    return ProcessText(text, name, dir, 0);
  }

  bool Emit(std::vector<uint8_t>* out);

  std::vector<std::string> dependencies;

 private:
  enum class Block { kNone, kLayout, kSection, kRecord, kPairs, kEntry };

  bool Fail(const Location& where, const std::string& message) {
    if (where.line > 0)
      *error_ = where.file + ":" + std::to_string(where.line) + ": " + message;
    else
      *error_ = where.file + ": " + message;
    return false;
  }

  static std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
  }

  bool ProcessText(std::string_view text, const std::string& file, const std::string& dir, int depth);
  bool ProcessLine(std::string_view line, const Location& where, const std::string& dir, int depth);
  bool Tokenize(std::string_view line, const Location& where, std::vector<Token>* tokens);
  bool ReadEscape(std::string_view line, size_t* i, const Location& where, std::string* out);
  bool ValueOf(std::string_view line, const std::vector<Token>& tokens, size_t first, const Location& where,
               std::string* value);
  bool CloseTop();
  bool CloseInnermost(const Location& where);

  bool Include(const std::string& name, const std::string& dir, const Location& where, int depth);
  bool DoCodePage(const std::vector<Token>& t, const Location& where);
  bool DoLayout(const std::vector<Token>& t, const Location& where);
  bool DoField(const std::vector<Token>& t, const Location& where);
  bool DoSection(const std::vector<Token>& t, const Location& where);
  bool DoSectionBody(std::string_view line, const std::vector<Token>& t, const Location& where);
  bool DoRecordLine(std::string_view line, const std::vector<Token>& t, const Location& where);
  bool DoPairsLine(std::string_view line, const std::vector<Token>& t, const Location& where);
  bool DoTemplateRow(std::string_view line, const Location& where);
  bool DoEditRuleLine(const std::vector<Token>& t, const Location& where);
  bool EmitTemplates(std::vector<uint8_t>* out);

  bool ToAnsi(const std::string& utf8, const Location& where, std::string* out);
  bool FixedAnsi(const std::string& utf8, uint32_t width, const std::string& what, const Location& where,
                 std::string* out);
  bool FindLayoutField(const Layout& layout, std::string_view name, const Field** field);

  const Options& options_;
  std::string* error_;
  AnsiCodec codec_;
  bool code_page_set_ = false;
  std::vector<std::unique_ptr<Layout>> layouts_;
  std::vector<Section> sections_;
  std::set<std::string> included_;
  Block block_ = Block::kNone;
  Layout* layout_ = nullptr;
  Section* section_ = nullptr;
  Record* record_ = nullptr;
  PairsBlock pairs_;  // the block being written
  Location open_where_;  // where the open key/value block began
  Location record_where_;
};

bool Compiler::ProcessText(std::string_view text, const std::string& file, const std::string& dir, int depth) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  const size_t bad = FindInvalidUtf8(text);
  if (bad != std::string_view::npos) {
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + bad, '\n'));
    return Fail({file, line}, "the text is not valid UTF-8");
  }
  if (std::find(text.begin(), text.end(), '\0') != text.end()) {
    const auto at = std::find(text.begin(), text.end(), '\0');
    const int line = 1 + static_cast<int>(std::count(text.begin(), at, '\n'));
    return Fail({file, line}, "the text contains a NUL character");
  }
  int line_no = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    ++line_no;
    if (!ProcessLine(text.substr(pos, nl - pos), {file, line_no}, dir, depth)) return false;
    pos = nl + 1;
  }
  if (block_ == Block::kEntry) return Fail(record_where_, "entry not closed: 'end' missing");
  if (block_ == Block::kRecord || block_ == Block::kPairs) {
    return Fail(block_ == Block::kPairs ? open_where_ : record_where_,
                block_ == Block::kPairs ? "key/value block not closed: 'end' missing"
                                        : "record not closed: 'end' missing");
  }
  return CloseTop();
}

bool Compiler::ReadEscape(std::string_view line, size_t* i, const Location& where, std::string* out) {
  // line[*i] is the character after the backslash.
  if (*i >= line.size()) return Fail(where, "unterminated string");
  const char c = line[*i];
  switch (c) {
    case '"': out->push_back('"'); ++*i; return true;
    case '\\': out->push_back('\\'); ++*i; return true;
    case 'n': out->push_back('\n'); ++*i; return true;
    case 'r': out->push_back('\r'); ++*i; return true;
    case 't': out->push_back('\t'); ++*i; return true;
    case 'u': break;
    default: return Fail(where, std::string("unknown escape '\\") + c + "' in string");
  }
  auto read4 = [&](size_t at, uint32_t* unit) {
    if (at + 4 > line.size()) return false;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (!IsHex(line[at + k])) return false;
      v = v * 16 + HexValue(line[at + k]);
    }
    *unit = v;
    return true;
  };
  uint32_t unit;
  if (!read4(*i + 1, &unit)) return Fail(where, "\\u needs four hexadecimal digits");
  *i += 5;
  char32_t cp = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    uint32_t low;
    if (*i + 1 < line.size() && line[*i] == '\\' && line[*i + 1] == 'u' && read4(*i + 2, &low) &&
        low >= 0xDC00 && low <= 0xDFFF) {
      cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      *i += 6;
    } else {
      return Fail(where, "\\u escape of a lone surrogate");
    }
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    return Fail(where, "\\u escape of a lone surrogate");
  }
  if (cp == 0) return Fail(where, "\\u0000 is not allowed in a string");
  AppendUtf8(cp, out);
  return true;
}

bool Compiler::Tokenize(std::string_view line, const Location& where, std::vector<Token>* tokens) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;  // comment to the end of the line
    if (c == '=') {
      tokens->push_back({Tok::kEquals, "=", i, i + 1});
      ++i;
      continue;
    }
    if (c == '"') {
      const size_t begin = i++;
      std::string text;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\') {
          ++i;
          if (!ReadEscape(line, &i, where, &text)) return false;
          continue;
        }
        text.push_back(d);
        ++i;
      }
      if (!closed) return Fail(where, "unterminated string");
      tokens->push_back({Tok::kString, std::move(text), begin, i});
      continue;
    }
    const size_t begin = i;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '=' && line[i] != '"') ++i;
    tokens->push_back({Tok::kWord, std::string(line.substr(begin, i - begin)), begin, i});
  }
  return true;
}

// A value: one quoted string, or the text from the first token to the last
// one as written (inner blanks kept), or empty when nothing follows.
bool Compiler::ValueOf(std::string_view line, const std::vector<Token>& t, size_t first, const Location& where,
                       std::string* value) {
  value->clear();
  if (first >= t.size()) return true;
  if (first + 1 == t.size() && t[first].type == Tok::kString) {
    *value = t[first].text;
    return true;
  }
  for (size_t k = first; k < t.size(); ++k)
    if (t[k].type == Tok::kString) return Fail(where, "a quoted value must stand alone on the right of '='");
  *value = std::string(line.substr(t[first].begin, t.back().end - t[first].begin));
  return true;
}

bool Compiler::CloseTop() {
  if (block_ == Block::kSection && section_ != nullptr) {
    Section& s = *section_;
    if (s.kind == Kind::kRange) {
      static const char* const kNames[3] = {"min", "max", "default"};
      for (int k = 0; k < 3; ++k)
        if (!s.range_set[k])
          return Fail(s.where, std::string("range section '") + s.display_name + "' lacks '" + kNames[k] + " = N'");
    }
    if (s.has_default) {
      bool found = false;
      if (s.kind == Kind::kItems) {
        for (const Item& item : s.items) found = found || EqualsIgnoreCase(item.key, s.default_name);
      } else if (s.kind == Kind::kRecords) {
        for (const Record& r : s.records) found = found || (r.has_label && r.label == s.default_name);
      }
      if (!found)
        return Fail(s.default_where, "default names '" + s.default_name + "', which is not in section '" +
                                         s.display_name + "'");
    }
  }
  block_ = Block::kNone;
  layout_ = nullptr;
  section_ = nullptr;
  return true;
}

bool Compiler::CloseInnermost(const Location& where) {
  switch (block_) {
    case Block::kPairs:
      record_->pairs.push_back(std::move(pairs_));
      pairs_ = PairsBlock();
      block_ = Block::kRecord;
      return true;
    case Block::kRecord:
      record_ = nullptr;
      block_ = Block::kSection;
      return true;
    case Block::kEntry:
      block_ = Block::kSection;
      return true;
    case Block::kLayout:
    case Block::kSection:
      return CloseTop();
    case Block::kNone:
      break;
  }
  return Fail(where, "'end' without an open layout, section, record or block");
}

bool Compiler::ProcessLine(std::string_view line, const Location& where, const std::string& dir, int depth) {
  if (block_ == Block::kEntry) return DoTemplateRow(line, where);
  std::vector<Token> t;
  if (!Tokenize(line, where, &t)) return false;
  if (t.empty()) return true;
  const bool assignment = t.size() >= 2 && t[1].type == Tok::kEquals;
  const std::string first = t[0].type == Tok::kWord ? t[0].text : std::string();

  if (!assignment && first == "end") {
    if (t.size() != 1) return Fail(where, "'end' takes nothing after it");
    return CloseInnermost(where);
  }
  if (block_ == Block::kPairs) return DoPairsLine(line, t, where);
  if (block_ == Block::kRecord) return DoRecordLine(line, t, where);

  if (!assignment && (first == "section" || first == "layout" || first == "include" || first == "codepage")) {
    if (!CloseTop()) return false;
    if (first == "section") return DoSection(t, where);
    if (first == "layout") return DoLayout(t, where);
    if (first == "codepage") return DoCodePage(t, where);
    if (t.size() != 2 || t[1].type == Tok::kEquals) return Fail(where, "usage: include \"FILE\"");
    return Include(t[1].text, dir, where, depth + 1);
  }
  if (block_ == Block::kLayout) return DoField(t, where);
  if (block_ == Block::kSection) return DoSectionBody(line, t, where);
  return Fail(where, "expected section, layout, include or codepage, found '" +
                         std::string(line.substr(t[0].begin, t[0].end - t[0].begin)) + "'");
}

bool Compiler::Include(const std::string& name, const std::string& dir, const Location& where, int depth) {
  if (depth > kMaxIncludeDepth) return Fail(where, "includes nested too deeply");
  if (name.empty()) return Fail(where, "include of an empty file name");
  std::vector<std::string> candidates;
  if (name[0] == '/') {
    candidates.push_back(name);
  } else {
    if (!dir.empty()) candidates.push_back(dir == "/" ? "/" + name : dir + "/" + name);
    for (const std::string& d : options_.include_dirs) candidates.push_back(d + "/" + name);
  }
  for (const std::string& path : candidates) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    if (included_.count(resolved)) return true;  // each file is read once
    included_.insert(resolved);
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return Fail(where, "cannot read '" + path + "'");
    dependencies.push_back(path);
    const std::string text = buf.str();
    return ProcessText(text, path, DirectoryOf(path), depth);
  }
  return Fail(where, "cannot find include file '" + name + "'");
}

bool Compiler::DoCodePage(const std::vector<Token>& t, const Location& where) {
  int64_t cp;
  if (t.size() != 2 || t[1].type != Tok::kWord || !ParseInteger(t[1].text, &cp))
    return Fail(where, "usage: codepage NUMBER (e.g. 1252 or 932)");
  if (!sections_.empty()) return Fail(where, "codepage must come before the first section");
  if (code_page_set_ && cp != codec_.code_page())
    return Fail(where, "code page already set to " + std::to_string(codec_.code_page()));
  if (cp <= 0 || cp > 65535 || !codec_.Open(static_cast<int>(cp)))
    return Fail(where, "unsupported code page " + t[1].text);
  code_page_set_ = true;
  return true;
}

bool Compiler::DoLayout(const std::vector<Token>& t, const Location& where) {
  int64_t size;
  if (t.size() != 3 || t[1].type != Tok::kWord || t[2].type != Tok::kWord)
    return Fail(where, "usage: layout NAME SIZE");
  if (!ParseInteger(t[2].text, &size) || size < 1 || size > kMaxRecordSize)
    return Fail(where, "layout size must be a number from 1 to " + std::to_string(kMaxRecordSize));
  for (const auto& l : layouts_)
    if (l->name == t[1].text)
      return Fail(where, "duplicate layout '" + t[1].text + "' (first at " + l->where.file + ":" +
                             std::to_string(l->where.line) + ")");
  auto layout = std::make_unique<Layout>();
  layout->name = t[1].text;
  layout->size = static_cast<uint32_t>(size);
  layout->where = where;
  layout_ = layout.get();
  layouts_.push_back(std::move(layout));
  block_ = Block::kLayout;
  return true;
}

// Parses "base" or "base[N]" or "pairs[K,V]".
bool ParseFieldType(const std::string& text, Field* f, std::string* problem) {
  std::string base = text;
  std::vector<int64_t> dims;
  const size_t open = text.find('[');
  if (open != std::string::npos) {
    if (text.back() != ']') {
      *problem = "malformed type '" + text + "'";
      return false;
    }
    base = text.substr(0, open);
    std::string inner = text.substr(open + 1, text.size() - open - 2);
    size_t start = 0;
    while (true) {
      const size_t comma = inner.find(',', start);
      const std::string part = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      int64_t v;
      if (!ParseInteger(part, &v) || v < 1 || v > kMaxRecordSize) {
        *problem = "bad dimension in type '" + text + "'";
        return false;
      }
      dims.push_back(v);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  struct IntType {
    const char* name;
    FieldType type;
    uint32_t width;
  };
  static constexpr IntType kInts[] = {
      {"int8", FieldType::kInt8, 1},   {"uint8", FieldType::kUInt8, 1},   {"int16", FieldType::kInt16, 2},
      {"uint16", FieldType::kUInt16, 2}, {"int32", FieldType::kInt32, 4}, {"uint32", FieldType::kUInt32, 4},
  };
  for (const IntType& it : kInts) {
    if (base == it.name) {
      if (dims.size() > 1) break;
      f->type = it.type;
      f->count = dims.empty() ? 1 : static_cast<uint32_t>(dims[0]);
      f->size = f->count * it.width;
      return true;
    }
  }
  if ((base == "str" || base == "wstr") && dims.empty()) {
    f->type = base == "str" ? FieldType::kStr : FieldType::kWStr;
    f->size = 4;
    return true;
  }
  if ((base == "char" || base == "wchar") && dims.size() == 1) {
    f->type = base == "char" ? FieldType::kChar : FieldType::kWChar;
    f->count = static_cast<uint32_t>(dims[0]);
    f->size = base == "char" ? f->count : f->count * 2;
    return true;
  }
  if (base == "pairs" && dims.size() == 2) {
    f->type = FieldType::kPairs;
    f->key_width = static_cast<uint32_t>(dims[0]);
    f->value_width = static_cast<uint32_t>(dims[1]);
    f->size = 8;
    return true;
  }
  *problem = "unknown type '" + text +
             "' (expected int8, uint8, int16, uint16, int32, uint32 [N], str, wstr, char[N], wchar[N] or pairs[K,V])";
  return false;
}

bool Compiler::DoField(const std::vector<Token>& t, const Location& where) {
  // TYPE NAME @OFFSET  or  TYPE NAME @ OFFSET
  std::string offset_text;
  if (t.size() == 3 && t[2].type == Tok::kWord && t[2].text.size() > 1 && t[2].text[0] == '@') {
    offset_text = t[2].text.substr(1);
  } else if (t.size() == 4 && t[2].type == Tok::kWord && t[2].text == "@" && t[3].type == Tok::kWord) {
    offset_text = t[3].text;
  } else {
    return Fail(where, "expected a field: TYPE NAME @OFFSET");
  }
  if (t[0].type != Tok::kWord || t[1].type != Tok::kWord) return Fail(where, "expected a field: TYPE NAME @OFFSET");
  Field f;
  f.name = t[1].text;
  std::string problem;
  if (!ParseFieldType(t[0].text, &f, &problem)) return Fail(where, problem);
  int64_t offset;
  if (!ParseInteger(offset_text, &offset) || offset < 0) return Fail(where, "bad field offset '" + offset_text + "'");
  f.offset = static_cast<uint32_t>(std::min<int64_t>(offset, UINT32_MAX));
  if (static_cast<uint64_t>(offset) + f.size > layout_->size)
    return Fail(where, "field '" + f.name + "' (" + std::to_string(f.size) + " bytes at " + std::to_string(offset) +
                           ") does not fit in the " + std::to_string(layout_->size) + "-byte layout '" +
                           layout_->name + "'");
  for (const Field& g : layout_->fields) {
    if (g.name == f.name) return Fail(where, "duplicate field '" + f.name + "' in layout '" + layout_->name + "'");
    if (f.offset < g.offset + g.size && g.offset < f.offset + f.size)
      return Fail(where, "field '" + f.name + "' overlaps field '" + g.name + "'");
  }
  layout_->fields.push_back(f);
  return true;
}

bool Compiler::DoSection(const std::vector<Token>& t, const Location& where) {
  if (t.size() < 3 || t[1].type == Tok::kEquals || t[2].type != Tok::kWord)
    return Fail(where, "usage: section NAME table|items|records LAYOUT|range|editrule");
  Section s;
  s.display_name = t[1].text;
  s.where = where;
  if (!ToAnsi(t[1].text, where, &s.name)) return false;
  if (s.name.empty()) return Fail(where, "empty section name");
  if (s.name.size() > kMaxSectionName)
    return Fail(where, "section name '" + t[1].text + "' is longer than 31 characters");
  for (const Section& o : sections_)
    if (EqualsIgnoreCase(o.name, s.name))
      return Fail(where, "duplicate section '" + t[1].text + "' (first at " + o.where.file + ":" +
                             std::to_string(o.where.line) + ")");
  const std::string& kind = t[2].text;
  if (kind == "table") {
    s.kind = Kind::kTable;
    if (t.size() == 5) {
      int64_t kw, vw;
      if (t[3].type != Tok::kWord || t[4].type != Tok::kWord || !ParseInteger(t[3].text, &kw) ||
          !ParseInteger(t[4].text, &vw) || kw < 1 || vw < 1 || kw > kMaxRowWidth || vw > kMaxRowWidth)
        return Fail(where, "table row widths must be two numbers from 1 to " + std::to_string(kMaxRowWidth));
      s.key_width = static_cast<uint32_t>(kw);
      s.value_width = static_cast<uint32_t>(vw);
    } else if (t.size() != 3) {
      return Fail(where, "usage: section NAME table [KEY_WIDTH VALUE_WIDTH]");
    }
  } else if (kind == "items" || kind == "range" || kind == "editrule") {
    if (t.size() != 3) return Fail(where, "usage: section NAME " + kind);
    s.kind = kind == "items" ? Kind::kItems : kind == "range" ? Kind::kRange : Kind::kEditRule;
  } else if (kind == "records") {
    if (t.size() != 4 || t[3].type != Tok::kWord) return Fail(where, "usage: section NAME records LAYOUT");
    s.kind = Kind::kRecords;
    for (const auto& l : layouts_)
      if (l->name == t[3].text) s.layout = l.get();
    if (s.layout == nullptr) return Fail(where, "unknown layout '" + t[3].text + "'");
  } else if (kind == "templates") {
    if (t.size() != 3) return Fail(where, "usage: section NAME templates");
    s.kind = Kind::kTemplates;
  } else {
    return Fail(where, "unknown section kind '" + kind +
                           "' (expected table, items, records, range, editrule or templates)");
  }
  // A command-template file holds templates sections and item lists (its
  // version texts); every other file holds no templates section.
  for (const Section& o : sections_)
    if ((o.kind == Kind::kTemplates && s.kind != Kind::kTemplates && s.kind != Kind::kItems) ||
        (s.kind == Kind::kTemplates && o.kind != Kind::kTemplates && o.kind != Kind::kItems))
      return Fail(where, "a file of templates sections holds besides them only item lists");
  sections_.push_back(std::move(s));
  section_ = &sections_.back();
  block_ = Block::kSection;
  return true;
}

bool Compiler::ToAnsi(const std::string& utf8, const Location& where, std::string* out) {
  char32_t bad;
  if (!codec_.Convert(utf8, out, &bad))
    return Fail(where, "character " + CodePointName(bad) + " is not representable in code page " +
                           std::to_string(codec_.code_page()));
  return true;
}

bool Compiler::FixedAnsi(const std::string& utf8, uint32_t width, const std::string& what, const Location& where,
                         std::string* out) {
  if (!ToAnsi(utf8, where, out)) return false;
  if (out->size() > width - 1)
    return Fail(where, what + " '" + utf8 + "' is " + std::to_string(out->size()) + " bytes; at most " +
                           std::to_string(width - 1) + " fit in its " + std::to_string(width) + "-byte field");
  return true;
}

bool Compiler::DoSectionBody(std::string_view line, const std::vector<Token>& t, const Location& where) {
  Section& s = *section_;
  const bool assignment = t.size() >= 2 && t[1].type == Tok::kEquals;
  const bool directive = !assignment && t[0].type == Tok::kWord;

  if (directive && t[0].text == "default" && (s.kind == Kind::kItems || s.kind == Kind::kRecords)) {
    if (t.size() != 2 || t[1].type == Tok::kEquals) return Fail(where, "usage: default NAME");
    if (s.has_default) return Fail(where, "default given twice");
    s.has_default = true;
    s.default_where = where;
    if (s.kind == Kind::kItems) return ToAnsi(t[1].text, where, &s.default_name);
    s.default_name = t[1].text;
    return true;
  }
  if (s.kind == Kind::kTemplates) {
    if (!directive || t[0].text != "entry" || t.size() != 2 || t[1].type != Tok::kWord)
      return Fail(where, "expected 'entry NAME' or 'end'");
    TemplateEntry e;
    if (!FixedAnsi(t[1].text, 32, "entry name", where, &e.name)) return false;
    if (e.name.empty()) return Fail(where, "empty entry name");
    s.entries.push_back(std::move(e));
    block_ = Block::kEntry;
    record_where_ = where;
    return true;
  }
  if (s.kind == Kind::kRecords) {
    if (!directive || t[0].text != "record") return Fail(where, "expected 'record [LABEL]', 'default LABEL' or 'end'");
    if (t.size() > 2 || (t.size() == 2 && t[1].type == Tok::kEquals)) return Fail(where, "usage: record [LABEL]");
    Record r;
    r.where = where;
    if (t.size() == 2) {
      r.label = t[1].text;
      r.has_label = true;
      for (const Record& o : s.records)
        if (o.has_label && o.label == r.label)
          return Fail(where, "duplicate record '" + r.label + "' in section '" + s.display_name + "'");
    }
    r.bytes.assign(s.layout->size, 0);
    r.set_mask.assign(s.layout->size, 0);
    s.records.push_back(std::move(r));
    record_ = &s.records.back();
    record_where_ = where;
    block_ = Block::kRecord;
    return true;
  }
  if (s.kind == Kind::kEditRule) return DoEditRuleLine(t, where);
  if (!assignment) {
    static const char* const kUsage[] = {"expected KEY = VALUE", "expected KEY = \"TEXT\" or 'default KEY'", "",
                                         "expected min = N, max = N or default = N"};
    return Fail(where, kUsage[static_cast<int>(s.kind)]);
  }
  std::string value;
  if (!ValueOf(line, t, 2, where, &value)) return false;

  if (s.kind == Kind::kRange) {
    static const char* const kNames[3] = {"min", "max", "default"};
    int which = -1;
    for (int k = 0; k < 3; ++k)
      if (t[0].type == Tok::kWord && t[0].text == kNames[k]) which = k;
    if (which < 0) return Fail(where, "expected min = N, max = N or default = N");
    int64_t v;
    if (t.size() != 3 || t[2].type != Tok::kWord || !ParseInteger(value, &v))
      return Fail(where, std::string(kNames[which]) + " needs a number");
    if (v < INT32_MIN || v > INT32_MAX) return Fail(where, "value " + value + " does not fit int32");
    if (s.range_set[which]) return Fail(where, std::string(kNames[which]) + " given twice");
    s.range[which] = static_cast<int32_t>(v);
    s.range_set[which] = true;
    return true;
  }
  if (s.kind == Kind::kTable) {
    Row row;
    if (!FixedAnsi(t[0].text, s.key_width, "key", where, &row.first)) return false;
    if (!FixedAnsi(value, s.value_width, "value", where, &row.second)) return false;
    s.rows.push_back(std::move(row));
    return true;
  }
  // Item list: KEY = "TEXT" (or KEY = for an item without text).
  Item item;
  if (!ToAnsi(t[0].text, where, &item.key)) return false;
  if (item.key.size() > kMaxStringLength)
    return Fail(where, "item key is " + std::to_string(item.key.size()) + " bytes; at most 290 are allowed");
  for (const Item& o : s.items)
    if (EqualsIgnoreCase(o.key, item.key))
      return Fail(where, "duplicate item '" + t[0].text + "' in section '" + s.display_name + "'");
  if (t.size() > 2) {
    size_t units;
    item.has_text = true;
    item.text = Utf8ToUtf16Le(value, &units);
    if (units > kMaxStringLength)
      return Fail(where, "text is " + std::to_string(units) + " UTF-16 units; at most 290 are allowed");
  }
  s.items.push_back(std::move(item));
  return true;
}

// Splits well-formed UTF-8 into its characters.
std::vector<std::string> Utf8Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

// An edit-rule line: KEY = VALUE ...
//   text = characters | bytes | free | N        length = MIN MAX
//   min = N | none      max = N | none          default = N
//   letters | digits | others | doublebyte = allow "LIST" | forbid "LIST" | free
//   check = typing | range | clamp | off | N    messages = CAPTION TEXT FORMAT [INCH_FORMAT]
//   lengthcheck = on | off | N                  lengthmessages = CAPTION TEXT FORMAT
bool Compiler::DoEditRuleLine(const std::vector<Token>& t, const Location& where) {
  EditRule& e = section_->edit;
  if (t.size() < 2 || t[0].type != Tok::kWord || t[1].type != Tok::kEquals)
    return Fail(where, "expected KEY = VALUE in an edit rule");
  const std::string key = t[0].text;
  std::vector<std::string> words;
  for (size_t k = 2; k < t.size(); ++k) words.push_back(t[k].text);
  auto number = [&](const std::string& text, int32_t* v, bool allow_none) {
    int64_t n;
    if (allow_none && text == "none") {
      *v = kNoBound;
      return true;
    }
    if (!ParseInteger(text, &n) || n < INT32_MIN || n > INT32_MAX)
      return Fail(where, "'" + key + "' needs a number" + (allow_none ? " or 'none'" : "") + ", not '" + text + "'");
    *v = static_cast<int32_t>(n);
    return true;
  };
  auto named = [&](const std::vector<std::pair<const char*, int32_t>>& names, int32_t* v) {
    if (words.size() != 1) return Fail(where, "'" + key + "' takes one value");
    for (const auto& [name, value] : names)
      if (words[0] == name) {
        *v = value;
        return true;
      }
    return number(words[0], v, false);
  };
  auto numbers = [&](int32_t* out, size_t min_count, size_t max_count) {
    if (words.size() < min_count || words.size() > max_count)
      return Fail(where, "'" + key + "' takes " + std::to_string(min_count) +
                             (min_count == max_count ? "" : " or " + std::to_string(max_count)) + " numbers");
    for (size_t k = 0; k < words.size(); ++k)
      if (!number(words[k], &out[k], false)) return false;
    return true;
  };
  if (!e.given.insert(key).second) return Fail(where, "'" + key + "' given twice");
  static const char* const kClasses[4] = {"letters", "digits", "others", "doublebyte"};
  for (int c = 0; c < 4; ++c) {
    if (key != kClasses[c]) continue;
    CharRule& r = e.rules[c];
    if (words.size() == 1 && words[0] == "free" && t[2].type == Tok::kWord) return true;
    if (words.empty() || t[2].type != Tok::kWord || (words[0] != "allow" && words[0] != "forbid") ||
        words.size() > 2 || (words.size() == 2 && t[3].type != Tok::kString))
      return Fail(where, "usage: " + key + " = allow \"CHARACTERS\" | forbid \"CHARACTERS\" | free");
    r.kind = words[0] == "allow" ? 106 : 107;
    for (const std::string& ch : Utf8Characters(words.size() == 2 ? words[1] : std::string())) {
      std::string bytes;
      if (!ToAnsi(ch, where, &bytes)) return false;
      const unsigned char b = static_cast<unsigned char>(bytes[0]);
      const bool letter = bytes.size() == 1 && ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
      const bool digit = bytes.size() == 1 && b >= '0' && b <= '9';
      const int cls = bytes.size() == 2 ? 3 : letter ? 0 : digit ? 1 : bytes.size() == 1 ? 2 : -1;
      if (cls != c)
        return Fail(where, "'" + ch + "' is not one of the " + key + " of code page " +
                               std::to_string(codec_.code_page()));
      r.bytes += bytes;
    }
    return true;
  }
  if (key == "text") return named({{"characters", 101}, {"bytes", 102}, {"free", 103}}, &e.text_kind);
  if (key == "check") return named({{"typing", 111}, {"range", 112}, {"off", 114}, {"clamp", 0}}, e.check);
  if (key == "lengthcheck") return named({{"on", 113}, {"off", 0}}, e.length);
  if (key == "length") {
    int32_t v[2];
    if (!numbers(v, 2, 2)) return false;
    if (v[0] < 0 || v[1] < v[0]) return Fail(where, "length needs 0 <= MIN <= MAX");
    e.min_length = v[0];
    e.max_length = v[1];
    return true;
  }
  if (key == "min" || key == "max" || key == "default") {
    if (words.size() != 1) return Fail(where, "'" + key + "' takes one value");
    return number(words[0], key == "min" ? &e.min_value : key == "max" ? &e.max_value : &e.default_value,
                  key != "default");
  }
  if (key == "messages") return numbers(e.check + 1, 3, 4);
  if (key == "lengthmessages") return numbers(e.length + 1, 3, 3);
  return Fail(where, "unknown edit-rule key '" + key +
                         "' (text, length, min, max, default, letters, digits, others, doublebyte, check, messages, "
                         "lengthcheck, lengthmessages)");
}

bool Compiler::FindLayoutField(const Layout& layout, std::string_view name, const Field** field) {
  for (const Field& f : layout.fields) {
    if (f.name == name) {
      *field = &f;
      return true;
    }
  }
  return false;
}

void Put(std::vector<uint8_t>* buf, size_t at, uint64_t value, uint32_t width) {
  for (uint32_t k = 0; k < width; ++k) (*buf)[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

bool Compiler::DoRecordLine(std::string_view line, const std::vector<Token>& t, const Location& where) {
  const Layout& layout = *section_->layout;
  Record& r = *record_;
  const bool assignment = t.size() >= 2 && t[1].type == Tok::kEquals;
  const std::string lhs = t[0].text;
  std::string name = lhs;
  int64_t index = -1;
  if (t[0].type == Tok::kWord) {
    const size_t open = lhs.find('[');
    if (open != std::string::npos) {
      if (lhs.back() != ']' || !ParseInteger(lhs.substr(open + 1, lhs.size() - open - 2), &index) || index < 0)
        return Fail(where, "bad element index in '" + lhs + "'");
      name = lhs.substr(0, open);
    }
  }
  const Field* f = nullptr;
  if (t[0].type != Tok::kWord || !FindLayoutField(layout, name, &f)) {
    static const char* const kKeywords[] = {"record", "section", "layout", "include", "codepage", "default"};
    for (const char* k : kKeywords)
      if (!assignment && t[0].type == Tok::kWord && t[0].text == k)
        return Fail(where, "'" + t[0].text + "' inside a record: 'end' missing");
    return Fail(where, "unknown field '" + name + "' in layout '" + layout.name + "'");
  }
  if (f->type == FieldType::kPairs) {
    if (assignment || t.size() != 1 || index >= 0)
      return Fail(where, "'" + name + "' holds key/value pairs: write '" + name + "' alone, then KEY = VALUE lines, then 'end'");
  } else if (!assignment) {
    return Fail(where, "expected " + name + " = VALUE");
  }
  const bool is_integer = f->type != FieldType::kStr && f->type != FieldType::kWStr &&
                          f->type != FieldType::kChar && f->type != FieldType::kWChar &&
                          f->type != FieldType::kPairs;
  if (index >= 0 && !is_integer) return Fail(where, "'" + name + "' is not an array");

  // Mark the bytes this line sets; each byte may be set once.
  auto claim = [&](uint32_t at, uint32_t size) {
    for (uint32_t k = 0; k < size; ++k) {
      if (r.set_mask[at + k]) return Fail(where, "'" + name + "' set twice");
    }
    for (uint32_t k = 0; k < size; ++k) r.set_mask[at + k] = 1;
    return true;
  };

  if (f->type == FieldType::kPairs) {
    if (!claim(f->offset, f->size)) return false;
    pairs_ = PairsBlock();
    pairs_.at = f->offset;
    pairs_.key_width = f->key_width;
    pairs_.value_width = f->value_width;
    open_where_ = where;
    block_ = Block::kPairs;
    return true;
  }

  std::string value;
  if (!ValueOf(line, t, 2, where, &value)) return false;

  switch (f->type) {
    case FieldType::kStr:
    case FieldType::kWStr: {
      StringRef ref;
      ref.at = f->offset;
      ref.wide = f->type == FieldType::kWStr;
      if (ref.wide) {
        size_t units;
        ref.bytes = Utf8ToUtf16Le(value, &units);
        if (units > kMaxStringLength)
          return Fail(where, "text is " + std::to_string(units) + " UTF-16 units; at most 290 are allowed");
      } else {
        if (!ToAnsi(value, where, &ref.bytes)) return false;
        if (ref.bytes.size() > kMaxStringLength)
          return Fail(where, "string is " + std::to_string(ref.bytes.size()) + " bytes; at most 290 are allowed");
      }
      if (!claim(f->offset, 4)) return false;
      r.strings.push_back(std::move(ref));
      return true;
    }
    case FieldType::kChar: {
      std::string bytes;
      if (!FixedAnsi(value, f->count, "'" + name + "' value", where, &bytes)) return false;
      if (!claim(f->offset, f->size)) return false;
      std::copy(bytes.begin(), bytes.end(), r.bytes.begin() + f->offset);
      return true;
    }
    case FieldType::kWChar: {
      size_t units;
      std::string bytes;
      bytes = Utf8ToUtf16Le(value, &units);
      if (units > f->count - 1)
        return Fail(where, "'" + name + "' value is " + std::to_string(units) + " UTF-16 units; at most " +
                               std::to_string(f->count - 1) + " fit");
      if (!claim(f->offset, f->size)) return false;
      std::copy(bytes.begin(), bytes.end(), r.bytes.begin() + f->offset);
      return true;
    }
    default:
      break;
  }

  // Integers: one or more numbers separated by blanks or commas.
  std::vector<int64_t> numbers;
  if (t.size() > 2 && t[2].type == Tok::kString) return Fail(where, "'" + name + "' needs a number");
  {
    std::string part;
    auto flush = [&]() {
      if (part.empty()) return true;
      int64_t v;
      if (!ParseInteger(part, &v)) return Fail(where, "'" + part + "' is not a number");
      numbers.push_back(v);
      part.clear();
      return true;
    };
    for (char c : value) {
      if (IsBlank(c) || c == ',') {
        if (!flush()) return false;
      } else {
        part.push_back(c);
      }
    }
    if (!flush()) return false;
  }
  if (numbers.empty()) return Fail(where, "'" + name + "' needs a number");
  const uint32_t first = index < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(index, UINT32_MAX));
  if (first >= f->count) return Fail(where, "index " + std::to_string(index) + " is outside '" + name + "' (" +
                                                std::to_string(f->count) + " elements)");
  if (numbers.size() > f->count - first)
    return Fail(where, std::to_string(numbers.size()) + " values given; '" + name + "' has room for " +
                           std::to_string(f->count - first));
  int64_t lo, hi;
  uint32_t width;
  const char* type_name;
  switch (f->type) {
    case FieldType::kInt8: lo = INT8_MIN, hi = INT8_MAX, width = 1, type_name = "int8"; break;
    case FieldType::kUInt8: lo = 0, hi = UINT8_MAX, width = 1, type_name = "uint8"; break;
    case FieldType::kInt16: lo = INT16_MIN, hi = INT16_MAX, width = 2, type_name = "int16"; break;
    case FieldType::kUInt16: lo = 0, hi = UINT16_MAX, width = 2, type_name = "uint16"; break;
    case FieldType::kInt32: lo = INT32_MIN, hi = INT32_MAX, width = 4, type_name = "int32"; break;
    default: lo = 0, hi = UINT32_MAX, width = 4, type_name = "uint32"; break;
  }
  for (int64_t v : numbers)
    if (v < lo || v > hi)
      return Fail(where, "value " + std::to_string(v) + " does not fit " + type_name + " field '" + name + "'");
  const uint32_t at = f->offset + first * width;
  if (!claim(at, static_cast<uint32_t>(numbers.size()) * width)) return false;
  for (size_t k = 0; k < numbers.size(); ++k)
    Put(&r.bytes, at + k * width, static_cast<uint64_t>(numbers[k]), width);
  return true;
}

bool Compiler::DoPairsLine(std::string_view line, const std::vector<Token>& t, const Location& where) {
  if (t.size() < 2 || t[1].type != Tok::kEquals) return Fail(where, "expected KEY = VALUE or 'end'");
  Row row;
  std::string value;
  if (!ValueOf(line, t, 2, where, &value)) return false;
  if (!FixedAnsi(t[0].text, pairs_.key_width, "key", where, &row.first)) return false;
  if (!FixedAnsi(value, pairs_.value_width, "value", where, &row.second)) return false;
  pairs_.rows.push_back(std::move(row));
  return true;
}

// ---------------------------------------------------------------- output

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* buf) : buf_(*buf) {}

  size_t size() const { return buf_.size(); }
  void Align(size_t n) {
    while (buf_.size() % n) buf_.push_back(0);
  }
  size_t Reserve(size_t n) {
    const size_t at = buf_.size();
    buf_.resize(at + n, 0);
    return at;
  }
  void Set32(size_t at, uint64_t v) { Put(&buf_, at, v, 4); }
  void Fixed(size_t at, const std::string& bytes) { std::copy(bytes.begin(), bytes.end(), buf_.begin() + at); }
  // Remembers that the 4 bytes at `at` must hold the offset of a string.
  void StringAt(size_t at, bool wide, const std::string& bytes) { pending_.push_back({at, wide, bytes}); }

  void WritePool() {
    std::map<std::pair<bool, std::string>, size_t> pool;
    for (const Pending& p : pending_) {
      auto key = std::make_pair(p.wide, p.bytes);
      auto it = pool.find(key);
      size_t offset;
      if (it != pool.end()) {
        offset = it->second;
      } else {
        if (p.wide) Align(2);
        offset = buf_.size();
        buf_.insert(buf_.end(), p.bytes.begin(), p.bytes.end());
        buf_.push_back(0);
        if (p.wide) buf_.push_back(0);
        pool.emplace(std::move(key), offset);
      }
      Set32(p.at, offset);
    }
  }

 private:
  struct Pending {
    size_t at;
    bool wide;
    std::string bytes;
  };
  std::vector<uint8_t>& buf_;
  std::vector<Pending> pending_;
};

// A template row: NAME = LINE, the line kept as written from the first
// character after the blanks that follow '=' to the last non-blank one (no
// escapes, quotes or comments are interpreted: the driver reads them).
bool Compiler::DoTemplateRow(std::string_view line, const Location& where) {
  size_t b = 0, e = line.size();
  while (b < e && IsBlank(line[b])) ++b;
  while (e > b && IsBlank(line[e - 1])) --e;
  const std::string_view text = line.substr(b, e - b);
  if (text.empty() || text[0] == '#') return true;
  if (text == "end") return CloseInnermost(where);
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return Fail(where, "expected 'ROW = LINE' or 'end'");
  size_t ne = eq;
  while (ne > 0 && IsBlank(text[ne - 1])) --ne;
  size_t vb = eq + 1;
  while (vb < text.size() && IsBlank(text[vb])) ++vb;
  const std::string name(text.substr(0, ne));
  if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return IsBlank(c); }))
    return Fail(where, "a row name is one word");
  Row row;
  if (!FixedAnsi(name, 32, "row name", where, &row.first)) return false;
  if (!ToAnsi(std::string(text.substr(vb)), where, &row.second)) return false;
  if (row.second.size() > kMaxTemplateLine)
    return Fail(where, "template line is " + std::to_string(row.second.size()) + " bytes; at most " +
                           std::to_string(kMaxTemplateLine) + " are read");
  const std::string credential = UncipheredCredential(row.second);
  if (!credential.empty())
    return Fail(where, "placeholder '" + credential + "' is a credential: its cipher must be AES or DES");
  section_->entries.back().rows.push_back(std::move(row));
  return true;
}

// The command-template container: 40-byte section headers each followed by
// an 8-byte descriptor {entry count, entry table}; 40-byte entry records
// {name, row count, first value record}; 44-byte value records {name, text
// length with its terminator, text, next record} chained in source order.
// An item list keeps its first item's offset at header byte 32 and its item
// count in the descriptor (the second field 0); its 16-byte items are chained
// as in the other container.
bool Compiler::EmitTemplates(std::vector<uint8_t>* out) {
  for (const Section& s : sections_)
    if (s.kind == Kind::kItems && s.has_default)
      return Fail(s.default_where, "an item list of a templates file has no default");
  std::vector<uint8_t> buf;
  Writer w(&buf);
  const size_t dir_end = kFileHeaderSize + sections_.size() * (kTemplateSectionHeaderSize + kTemplateDescriptorSize);
  w.Reserve(dir_end);
  w.Set32(4, dir_end);
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    const size_t h = kFileHeaderSize + i * (kTemplateSectionHeaderSize + kTemplateDescriptorSize);
    const size_t d = h + kTemplateSectionHeaderSize;
    w.Fixed(h, s.name);
    w.Set32(h + 36, i + 1 < sections_.size() ? h + kTemplateSectionHeaderSize + kTemplateDescriptorSize : dir_end);
    if (s.kind == Kind::kItems) {
      const size_t count = s.items.size();
      w.Align(4);
      const size_t items = w.Reserve(kItemSize * count);
      w.Set32(h + 32, count ? items : 0);
      w.Set32(d, count);
      for (size_t k = 0; k < count; ++k) {
        const size_t it = items + k * kItemSize;
        w.StringAt(it, false, s.items[k].key);
        if (s.items[k].has_text) w.StringAt(it + 8, true, s.items[k].text);
        w.Set32(it + 12, k + 1 < count ? it + kItemSize : 0);
      }
      continue;
    }
    const size_t count = s.entries.size();
    w.Align(4);
    const size_t table = w.Reserve(4 * count);
    w.Set32(d, count);
    w.Set32(d + 4, count ? table : 0);
    for (size_t k = 0; k < count; ++k) {
      const TemplateEntry& e = s.entries[k];
      w.Align(4);
      const size_t er = w.Reserve(kTemplateEntrySize);
      w.Set32(table + 4 * k, er);
      w.Fixed(er, e.name);
      w.Set32(er + 32, e.rows.size());
      size_t link = er + 36;
      for (const Row& r : e.rows) {
        w.Align(4);
        const size_t vr = w.Reserve(kTemplateValueSize);
        w.Set32(link, vr);
        w.Fixed(vr, r.first);
        w.Set32(vr + 32, r.second.size() + 1);
        const size_t text = w.Reserve(r.second.size() + 1);
        w.Fixed(text, r.second);
        w.Set32(vr + 36, text);
        link = vr + 40;
      }
    }
  }
  w.WritePool();
  if (buf.size() > UINT32_MAX) {
    *error_ = "xdtc: the output would exceed 4 GiB";
    return false;
  }
  out->swap(buf);
  return true;
}

bool Compiler::Emit(std::vector<uint8_t>* out) {
  for (const Section& s : sections_)
    if (s.kind == Kind::kTemplates) return EmitTemplates(out);
  std::vector<uint8_t> buf;
  Writer w(&buf);
  std::vector<size_t> header_at;
  size_t dir = kFileHeaderSize;
  for (const Section& s : sections_) {
    header_at.push_back(dir);
    dir += kSectionHeaderSize + kDescriptorSize + (s.kind == Kind::kRange      ? kRangeSize
                                                   : s.kind == Kind::kEditRule ? s.edit.Size()
                                                                               : 0);
  }
  const size_t dir_end = dir;
  w.Reserve(dir_end);
  w.Set32(0, 0);
  w.Set32(4, dir_end);

  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    const size_t h = header_at[i];
    const size_t d = h + kSectionHeaderSize;
    w.Fixed(h, s.name);
    w.Set32(h + 48, i + 1 < sections_.size() ? header_at[i + 1] : dir_end);
    uint32_t kind_hint = 0, element_size = 0;
    uint32_t count = 0;
    size_t default_at = 0, table_at = 0, first_item = 0;

    switch (s.kind) {
      case Kind::kTable: {
        const uint32_t row_size = s.key_width + s.value_width;
        kind_hint = kKindKeyValueTable;
        element_size = row_size;
        count = 1;
        w.Align(4);
        default_at = w.Reserve(12);  // read and ignored by the reader
        table_at = w.Reserve(4);
        const size_t th = w.Reserve(kTableHeaderSize);
        w.Set32(table_at, th);
        const size_t rows = w.Reserve(static_cast<size_t>(row_size) * s.rows.size());
        w.Set32(th, s.rows.size());
        w.Set32(th + 8, s.rows.empty() ? 0 : rows);
        for (size_t k = 0; k < s.rows.size(); ++k) {
          w.Fixed(rows + k * row_size, s.rows[k].first);
          w.Fixed(rows + k * row_size + s.key_width, s.rows[k].second);
        }
        break;
      }
      case Kind::kItems: {
        kind_hint = kKindItemList;
        element_size = kItemSize;
        count = static_cast<uint32_t>(s.items.size());
        w.Align(4);
        table_at = count ? w.Reserve(4 * count) : 0;
        const size_t items = w.Reserve(kItemSize * count);
        for (size_t k = 0; k < count; ++k) {
          const size_t it = items + k * kItemSize;
          w.Set32(table_at + 4 * k, it);
          w.StringAt(it, false, s.items[k].key);
          if (s.items[k].has_text) w.StringAt(it + 8, true, s.items[k].text);
          w.Set32(it + 12, k + 1 < count ? it + kItemSize : 0);
          if (s.has_default && EqualsIgnoreCase(s.items[k].key, s.default_name) && default_at == 0) default_at = it;
        }
        if (count) {
          first_item = items;
          if (default_at == 0) default_at = items;
        } else {
          default_at = w.Reserve(kItemSize);
        }
        break;
      }
      case Kind::kRecords: {
        const uint32_t rsize = s.layout->size;
        kind_hint = kKindRecordList;
        element_size = rsize;
        count = static_cast<uint32_t>(s.records.size());
        w.Align(4);
        table_at = count ? w.Reserve(4 * count) : 0;
        std::vector<size_t> at(count);
        for (size_t k = 0; k < count; ++k) {
          const Record& r = s.records[k];
          w.Align(4);
          at[k] = w.Reserve(rsize);
          w.Set32(table_at + 4 * k, at[k]);
          std::copy(r.bytes.begin(), r.bytes.end(), buf.begin() + at[k]);
          std::vector<StringRef> strings = r.strings;
          std::stable_sort(strings.begin(), strings.end(),
                           [](const StringRef& a, const StringRef& b) { return a.at < b.at; });
          for (const StringRef& ref : strings) w.StringAt(at[k] + ref.at, ref.wide, ref.bytes);
          if (s.has_default && r.has_label && r.label == s.default_name && default_at == 0) default_at = at[k];
        }
        for (size_t k = 0; k < count; ++k) {
          std::vector<PairsBlock> blocks = s.records[k].pairs;
          std::stable_sort(blocks.begin(), blocks.end(),
                           [](const PairsBlock& a, const PairsBlock& b) { return a.at < b.at; });
          for (const PairsBlock& b : blocks) {
            const size_t row_size = b.key_width + b.value_width;
            w.Align(4);
            const size_t rows = w.Reserve(row_size * b.rows.size());
            for (size_t j = 0; j < b.rows.size(); ++j) {
              w.Fixed(rows + j * row_size, b.rows[j].first);
              w.Fixed(rows + j * row_size + b.key_width, b.rows[j].second);
            }
            w.Set32(at[k] + b.at, b.rows.size());
            w.Set32(at[k] + b.at + 4, b.rows.empty() ? 0 : rows);
          }
        }
        if (count) {
          if (default_at == 0) default_at = at[0];
        } else {
          w.Align(4);
          default_at = w.Reserve(rsize);
        }
        break;
      }
      case Kind::kTemplates:
        break;
      case Kind::kEditRule: {
        const EditRule& e = s.edit;
        kind_hint = kKindEditRule;
        element_size = e.Size();
        const size_t rr = h + kSectionHeaderSize + kDescriptorSize;
        const int32_t head[6] = {e.text_kind, e.min_length, e.max_length, e.min_value, e.max_value, e.default_value};
        for (int k = 0; k < 6; ++k) w.Set32(rr + 24 + 4 * k, static_cast<uint32_t>(head[k]));
        size_t at = rr + kRangeSize;
        for (const CharRule& r : e.rules) {
          w.Set32(at, static_cast<uint32_t>(r.kind));
          w.Set32(at + 4, r.bytes.size());
          w.Fixed(at + 8, r.bytes);
          at += 8 + r.bytes.size();
        }
        for (int k = 0; k < 5; ++k) w.Set32(at + 4 * k, static_cast<uint32_t>(e.check[k]));
        for (int k = 0; k < 5; ++k) w.Set32(at + kEditRuleBlockSize + 4 * k, static_cast<uint32_t>(e.length[k]));
        break;
      }
      case Kind::kRange: {
        kind_hint = kKindRange;
        element_size = kRangeSize;
        const size_t rr = h + kSectionHeaderSize + kDescriptorSize;
        w.Set32(rr + 36, static_cast<uint32_t>(s.range[0]));
        w.Set32(rr + 40, static_cast<uint32_t>(s.range[1]));
        w.Set32(rr + 44, static_cast<uint32_t>(s.range[2]));
        break;
      }
    }
    w.Set32(h + 32, first_item);
    w.Set32(h + 36, kind_hint);
    w.Set32(h + 40, element_size);
    w.Set32(d, count);
    w.Set32(d + 4, default_at);
    w.Set32(d + 8, table_at);
  }
  w.WritePool();
  if (buf.size() > UINT32_MAX) {
    *error_ = "xdtc: the output would exceed 4 GiB";
    return false;
  }
  out->swap(buf);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *problem = std::strerror(errno);
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    *problem = "read error";
    return false;
  }
  *text = buf.str();
  return true;
}

}  // namespace

bool Compile(std::string_view source, const Options& options, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  error->clear();
  Compiler c(options, error);
  if (!c.Start()) return false;
  char resolved[PATH_MAX];
  std::string real;
  if (options.source_name.find('/') != std::string::npos && realpath(options.source_name.c_str(), resolved))
    real = resolved;
  if (!c.CompileMain(source, options.source_name, real)) return false;
  return c.Emit(out);
}

bool CompileFile(const std::string& path, const Options& options, std::vector<uint8_t>* out, std::string* error,
                 std::vector<std::string>* dependencies) {
  out->clear();
  error->clear();
  if (dependencies) dependencies->clear();
  std::string text, problem;
  if (!ReadWholeFile(path, &text, &problem)) {
    *error = path + ": cannot read: " + problem;
    return false;
  }
  Compiler c(options, error);
  if (!c.Start()) return false;
  char resolved[PATH_MAX];
  const std::string real = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
  const bool ok = c.CompileMain(text, path, real) && c.Emit(out);
  if (dependencies) {
    dependencies->push_back(path);
    dependencies->insert(dependencies->end(), c.dependencies.begin(), c.dependencies.end());
  }
  return ok;
}

}  // namespace xdtc
