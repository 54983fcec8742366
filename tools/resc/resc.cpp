// The resource compiler: source text to the resource container.
//
// A source is read line by line into a list of resources (type, name,
// language, bytes); string tables are gathered per language and turned into
// RT_STRING blocks at the end; the list is then checked for duplicates,
// sorted and written out.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dialogs.h"
#include "resc.h"
#include "standin/resource_format.h"
#include "win/winuser.h"

namespace resc {
namespace {

using namespace standin_res;

constexpr uint16_t kRtIcon = 3, kRtBitmap = 2, kRtDialog = 5, kRtString = 6, kRtGroupIcon = 14;

// A resource type or name: a number, or an upper-case name.
struct Key {
  bool named = false;
  uint16_t id = 0;
  std::u16string name;
  bool operator<(const Key& o) const {
    if (named != o.named) return named;  // names first
    return named ? name < o.name : id < o.id;
  }
  bool operator==(const Key& o) const { return named == o.named && (named ? name == o.name : id == o.id); }
};

std::string Describe(const Key& k) {
  if (!k.named) return std::to_string(k.id);
  std::string s = "\"";
  for (char16_t c : k.name) s.push_back(char(c));  // names are ASCII
  return s + "\"";
}

std::string Hex4(uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

struct Resource {
  Key type, name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
  std::string where;  // "file:line"
  size_t order = 0;   // source order, for duplicate messages
};

struct Token {
  bool quoted = false;
  std::string text;  // a quoted token's text decoded to UTF-8
};

struct StringDef {
  std::u16string text;
  std::string where;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// UTF-8 to UTF-16; false on a malformed sequence.
bool Utf8ToUtf16(std::string_view s, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const uint8_t t = uint8_t(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(char16_t(0xD800 + (cp >> 10)));
      out->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(char16_t(cp));
    }
    i += n;
  }
  return true;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | cp >> 6));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(char(0xE0 | cp >> 12));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(char(0xF0 | cp >> 18));
    out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  }
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out, std::string* problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *problem = std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    *problem = "read error";
    return false;
  }
  const std::string bytes = s.str();
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool FileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bool(in);
}

std::string DirOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

enum class Block { kNone, kStrings, kData, kDialog };

class Compiler {
 public:
  Compiler(const Options& options, std::vector<std::string>* deps) : options_(options), deps_(deps) {}

  bool CompileText(std::string_view text, const std::string& file_name);
  // The source itself: a file of that name counts as open, so that an
  // include of it is refused.
  bool CompileTop(std::string_view text, const std::string& file_name) {
    std::error_code ec;
    const std::string key = std::filesystem::weakly_canonical(file_name, ec).string();
    open_files_.push_back(ec ? file_name : key);
    included_.insert(open_files_.back());
    return CompileText(text, file_name);
  }
  bool Finish(std::vector<uint8_t>* out);
  const std::string& error() const { return error_; }

 private:
  using Handler = bool (Compiler::*)(const std::vector<Token>&);
  struct Statement {
    const char* keyword;
    Handler handler;
  };
  static const Statement kStatements[];
  static const Statement kDataDirectives[];

  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = Where() + ": " + message;
    return false;
  }
  std::string Where() const { return file_ + ":" + std::to_string(line_); }

  bool Tokenize(std::string_view line, std::vector<Token>* tokens);
  bool Number(const Token& t, int64_t lo, int64_t hi, const char* what, int64_t* value);
  bool ResourceKey(const Token& t, Key* key);
  bool Resolve(const std::string& name, std::string* path);
  bool Load(const Token& t, std::vector<uint8_t>* bytes, std::string* path);
  void Add(Key type, Key name, std::vector<uint8_t> data);
  bool Usage(const std::vector<Token>& args, size_t count, const char* usage);

  bool DoLanguage(const std::vector<Token>& args);
  bool DoInclude(const std::vector<Token>& args);
  bool DoStrings(const std::vector<Token>& args);
  bool DoBitmap(const std::vector<Token>& args);
  bool DoIcon(const std::vector<Token>& args);
  bool DoFile(const std::vector<Token>& args);
  bool DoData(const std::vector<Token>& args);
  bool DoDialog(const std::vector<Token>& args) { return DialogHeader(args, false); }
  bool DoDialogEx(const std::vector<Token>& args) { return DialogHeader(args, true); }
  bool StringLine(const std::vector<Token>& tokens);
  bool DataLine(const std::vector<Token>& tokens);

  bool DialogHeader(const std::vector<Token>& args, bool extended);
  bool DialogLine(const std::vector<Token>& tokens);
  bool DialogEnd();
  bool Text(const Token& t, std::u16string* text);
  bool Short(const Token& t, const char* what, int16_t* value);
  bool Styles(const std::vector<Token>& tokens, size_t from, size_t to, uint32_t* value);
  bool Control(const std::vector<Token>& tokens);

  bool DataInts(const std::vector<Token>& args, int size, bool is_signed);
  bool DoU8(const std::vector<Token>& a) { return DataInts(a, 1, false); }
  bool DoU16(const std::vector<Token>& a) { return DataInts(a, 2, false); }
  bool DoU32(const std::vector<Token>& a) { return DataInts(a, 4, false); }
  bool DoI8(const std::vector<Token>& a) { return DataInts(a, 1, true); }
  bool DoI16(const std::vector<Token>& a) { return DataInts(a, 2, true); }
  bool DoI32(const std::vector<Token>& a) { return DataInts(a, 4, true); }
  bool DoAscii(const std::vector<Token>& args);
  bool DoUtf16(const std::vector<Token>& args);
  bool DoZeros(const std::vector<Token>& args);
  bool DoAlign(const std::vector<Token>& args);
  bool DoDataFile(const std::vector<Token>& args);

  const Options& options_;
  std::vector<std::string>* deps_;
  std::string error_;
  std::string file_;
  std::string dir_;  // folder of the current file ("" = current folder)
  int line_ = 0;
  uint16_t language_ = 0;
  std::vector<std::string> open_files_;  // include chain
  std::set<std::string> included_;
  std::vector<Resource> resources_;
  std::map<std::pair<uint16_t, uint32_t>, StringDef> strings_;  // (language, id)
  uint32_t next_icon_ = 1;
  Block block_ = Block::kNone;
  int block_line_ = 0;
  Resource pending_;  // the resource of a `data` or `dialog` block
  DialogTemplate dialog_;
  bool dialog_caption_ = false;
};

const Compiler::Statement Compiler::kStatements[] = {
    {"language", &Compiler::DoLanguage}, {"include", &Compiler::DoInclude}, {"strings", &Compiler::DoStrings},
    {"bitmap", &Compiler::DoBitmap},     {"icon", &Compiler::DoIcon},       {"file", &Compiler::DoFile},
    {"data", &Compiler::DoData},         {"dialog", &Compiler::DoDialog},   {"dialogex", &Compiler::DoDialogEx},
};

const Compiler::Statement Compiler::kDataDirectives[] = {
    {"u8", &Compiler::DoU8},       {"u16", &Compiler::DoU16},     {"u32", &Compiler::DoU32},
    {"i8", &Compiler::DoI8},       {"i16", &Compiler::DoI16},     {"i32", &Compiler::DoI32},
    {"ascii", &Compiler::DoAscii}, {"utf16", &Compiler::DoUtf16}, {"zeros", &Compiler::DoZeros},
    {"align", &Compiler::DoAlign}, {"file", &Compiler::DoDataFile},
};

bool Compiler::Tokenize(std::string_view line, std::vector<Token>* tokens) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    Token t;
    if (line[i] != '"') {
      while (i < line.size() && !IsSpace(line[i]) && line[i] != '"' && line[i] != '#') t.text.push_back(line[i++]);
      tokens->push_back(std::move(t));
      continue;
    }
    t.quoted = true;
    ++i;
    bool closed = false;
    while (i < line.size()) {
      const char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        t.text.push_back(c);
        continue;
      }
      if (i >= line.size()) break;
      const char e = line[i++];
      switch (e) {
        case 'n': t.text.push_back('\n'); break;
        case 'r': t.text.push_back('\r'); break;
        case 't': t.text.push_back('\t'); break;
        case '0': t.text.push_back('\0'); break;
        case '\\': t.text.push_back('\\'); break;
        case '"': t.text.push_back('"'); break;
        case 'x':
        case 'u': {
          const size_t digits = e == 'x' ? 2 : 4;
          uint32_t cp = 0;
          for (size_t k = 0; k < digits; ++k, ++i) {
            const char h = i < line.size() ? line[i] : '\0';
            if (!std::isxdigit(static_cast<unsigned char>(h)))
              return Fail(std::string("\\") + e + " needs " + std::to_string(digits) + " hex digits");
            cp = cp * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (h | 0x20) - 'a' + 10);
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) return Fail("\\u" + Hex4(cp).substr(2) + " is a surrogate");
          AppendUtf8(cp, &t.text);
          break;
        }
        default: return Fail(std::string("unknown escape \\") + e);
      }
    }
    if (!closed) return Fail("unterminated string");
    tokens->push_back(std::move(t));
  }
  return true;
}

bool Compiler::Number(const Token& t, int64_t lo, int64_t hi, const char* what, int64_t* value) {
  const std::string& s = t.text;
  bool ok = !t.quoted && !s.empty();
  size_t i = 0;
  const bool negative = ok && s[0] == '-';
  if (negative) ++i;
  int base = 10;
  if (ok && s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  ok = ok && i < s.size();
  int64_t v = 0;
  for (; ok && i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int d = std::isdigit(c) ? c - '0' : (base == 16 && std::isxdigit(c)) ? (c | 0x20) - 'a' + 10 : -1;
    if (d < 0 || v > (int64_t(1) << 40)) ok = false;
    else v = v * base + d;
  }
  if (!ok) return Fail((t.quoted ? "\"" + s + "\"" : "'" + s + "'") + " is not a number");
  if (negative) v = -v;
  if (v < lo || v > hi)
    return Fail(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) + "-" +
                std::to_string(hi));
  *value = v;
  return true;
}

bool Compiler::ResourceKey(const Token& t, Key* key) {
  *key = Key();
  if (!t.quoted) {
    int64_t v;
    if (!Number(t, 1, 65535, "id", &v)) return false;
    key->id = uint16_t(v);
    return true;
  }
  if (t.text.empty()) return Fail("a resource name cannot be empty");
  if (t.text.size() > kResMaxNameLength)
    return Fail("resource name is " + std::to_string(t.text.size()) + " characters; at most " +
                std::to_string(kResMaxNameLength) + " are allowed");
  if (t.text[0] == '#') return Fail("resource name \"" + t.text + "\" would be read as a number");
  for (char c : t.text)
    if (c < 0x20 || c > 0x7E) return Fail("resource name \"" + t.text + "\" is not printable ASCII");
  key->named = true;
  for (char c : t.text) key->name.push_back(char16_t(std::toupper(static_cast<unsigned char>(c))));
  return true;
}

bool Compiler::Resolve(const std::string& name, std::string* path) {
  if (name.empty()) return Fail("empty file name");
  if (name[0] == '/') {
    *path = name;
    if (FileExists(name)) return true;
  } else {
    *path = dir_ + name;
    if (FileExists(*path)) return true;
    for (const std::string& d : options_.include_dirs) {
      std::string p = d.empty() || d.back() == '/' ? d + name : d + "/" + name;
      if (FileExists(p)) {
        *path = p;
        return true;
      }
    }
  }
  return Fail("cannot find '" + name + "'");
}

bool Compiler::Load(const Token& t, std::vector<uint8_t>* bytes, std::string* path) {
  if (!t.quoted) return Fail("a file name must be quoted");
  if (!Resolve(t.text, path)) return false;
  std::string problem;
  if (!ReadFile(*path, bytes, &problem)) return Fail("cannot read '" + t.text + "': " + problem);
  if (deps_ && std::find(deps_->begin(), deps_->end(), *path) == deps_->end()) deps_->push_back(*path);
  return true;
}

void Compiler::Add(Key type, Key name, std::vector<uint8_t> data) {
  Resource r;
  r.type = std::move(type);
  r.name = std::move(name);
  r.language = language_;
  r.data = std::move(data);
  r.where = Where();
  r.order = resources_.size();
  resources_.push_back(std::move(r));
}

bool Compiler::Usage(const std::vector<Token>& args, size_t count, const char* usage) {
  if (args.size() == count) return true;
  return Fail(std::string("usage: ") + usage);
}

bool Compiler::DoLanguage(const std::vector<Token>& args) {
  if (!Usage(args, 1, "language LANGID")) return false;
  int64_t v;
  if (!Number(args[0], 0, 65535, "language", &v)) return false;
  language_ = uint16_t(v);
  return true;
}

bool Compiler::DoInclude(const std::vector<Token>& args) {
  if (!Usage(args, 1, "include \"FILE\"")) return false;
  std::vector<uint8_t> bytes;
  std::string path;
  if (!Load(args[0], &bytes, &path)) return false;
  // The same file under another spelling of its path is the same file.
  std::error_code ec;
  std::string key = std::filesystem::weakly_canonical(path, ec).string();
  if (ec) key = path;
  if (std::find(open_files_.begin(), open_files_.end(), key) != open_files_.end())
    return Fail("'" + args[0].text + "' includes itself");
  if (!included_.insert(key).second) return true;  // read once
  open_files_.push_back(key);
  const std::string saved_file = file_, saved_dir = dir_;
  const int saved_line = line_;
  const uint16_t saved_language = language_;
  const bool ok = CompileText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
  open_files_.pop_back();
  file_ = saved_file;
  dir_ = saved_dir;
  line_ = saved_line;
  language_ = saved_language;  // an include's language stays in it
  return ok;
}

bool Compiler::DoStrings(const std::vector<Token>& args) {
  if (!Usage(args, 0, "strings (then lines ID \"TEXT\", then end)")) return false;
  block_ = Block::kStrings;
  block_line_ = line_;
  return true;
}

bool Compiler::StringLine(const std::vector<Token>& tokens) {
  if (tokens.size() != 2 || !tokens[1].quoted) return Fail("a string line is ID \"TEXT\"");
  int64_t id;
  if (!Number(tokens[0], 0, 65535, "string id", &id)) return false;
  StringDef def;
  if (!Utf8ToUtf16(tokens[1].text, &def.text)) return Fail("string is not valid UTF-8");
  if (def.text.size() > 65535) return Fail("string is longer than 65535 UTF-16 units");
  def.where = Where();
  auto [it, inserted] = strings_.emplace(std::make_pair(language_, uint32_t(id)), def);
  if (!inserted)
    return Fail("string " + std::to_string(id) + " of language " + Hex4(language_) + " is already defined at " +
                it->second.where);
  return true;
}

bool Compiler::DoBitmap(const std::vector<Token>& args) {
  if (!Usage(args, 2, "bitmap ID \"FILE.bmp|FILE.png\"")) return false;
  Key name;
  if (!ResourceKey(args[0], &name)) return false;
  std::vector<uint8_t> bytes, dib;
  std::string path, problem;
  if (!Load(args[1], &bytes, &path)) return false;
  bool ok;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') ok = BmpToDib(bytes, &dib, &problem);
  else if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) ok = PngToDib(bytes, &dib, &problem);
  else ok = (problem = "not a BMP or PNG file", false);
  if (!ok) return Fail("'" + args[1].text + "': " + problem);
  Add(Key{false, kRtBitmap, {}}, name, std::move(dib));
  return true;
}

bool Compiler::DoIcon(const std::vector<Token>& args) {
  if (!Usage(args, 2, "icon ID \"FILE.ico\"")) return false;
  Key name;
  if (!ResourceKey(args[0], &name)) return false;
  std::vector<uint8_t> bytes;
  std::string path, problem;
  if (!Load(args[1], &bytes, &path)) return false;
  std::vector<IconImage> images;
  if (!SplitIcon(bytes, &images, &problem)) return Fail("'" + args[1].text + "': " + problem);
  if (next_icon_ + images.size() > 65536) return Fail("more than 65535 icon images");
  // The group: its header, then one 14-byte entry per image naming the
  // RT_ICON resource that holds it.
  std::vector<uint8_t> group = {0, 0, 1, 0, uint8_t(images.size()), uint8_t(images.size() >> 8)};
  for (IconImage& img : images) {
    const uint16_t id = uint16_t(next_icon_++);
    const uint32_t size = uint32_t(img.data.size());
    const uint8_t entry[14] = {img.width,
                               img.height,
                               img.color_count,
                               0,
                               uint8_t(img.planes),
                               uint8_t(img.planes >> 8),
                               uint8_t(img.bit_count),
                               uint8_t(img.bit_count >> 8),
                               uint8_t(size),
                               uint8_t(size >> 8),
                               uint8_t(size >> 16),
                               uint8_t(size >> 24),
                               uint8_t(id),
                               uint8_t(id >> 8)};
    group.insert(group.end(), entry, entry + 14);
    Add(Key{false, kRtIcon, {}}, Key{false, id, {}}, std::move(img.data));
  }
  Add(Key{false, kRtGroupIcon, {}}, name, std::move(group));
  return true;
}

bool Compiler::DoFile(const std::vector<Token>& args) {
  if (!Usage(args, 3, "file TYPE ID \"FILE\"")) return false;
  Key type, name;
  if (!ResourceKey(args[0], &type) || !ResourceKey(args[1], &name)) return false;
  std::vector<uint8_t> bytes;
  std::string path;
  if (!Load(args[2], &bytes, &path)) return false;
  Add(type, name, std::move(bytes));
  return true;
}

bool Compiler::DoData(const std::vector<Token>& args) {
  if (!Usage(args, 2, "data TYPE ID (then data lines, then end)")) return false;
  pending_ = Resource();
  if (!ResourceKey(args[0], &pending_.type) || !ResourceKey(args[1], &pending_.name)) return false;
  block_ = Block::kData;
  block_line_ = line_;
  return true;
}

bool Compiler::DataLine(const std::vector<Token>& tokens) {
  if (tokens[0].quoted) return Fail("a data line starts with a directive (u8, u16, u32, ascii, utf16 ...)");
  for (const Statement& s : kDataDirectives)
    if (tokens[0].text == s.keyword) return (this->*s.handler)(std::vector<Token>(tokens.begin() + 1, tokens.end()));
  return Fail("unknown data directive '" + tokens[0].text + "'");
}

bool Compiler::DataInts(const std::vector<Token>& args, int size, bool is_signed) {
  if (args.empty()) return Fail("no values given");
  const int64_t bits = 8 * size;
  const int64_t lo = is_signed ? -(int64_t(1) << (bits - 1)) : 0;
  const int64_t hi = is_signed ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
  const std::string what = std::string("value for ") + (is_signed ? "i" : "u") + std::to_string(bits);
  for (const Token& t : args) {
    int64_t v;
    if (!Number(t, lo, hi, what.c_str(), &v)) return false;
    for (int k = 0; k < size; ++k) pending_.data.push_back(uint8_t(uint64_t(v) >> (8 * k)));
  }
  return true;
}

bool Compiler::DoAscii(const std::vector<Token>& args) {
  if (args.size() != 1 || !args[0].quoted) return Fail("usage: ascii \"TEXT\"");
  for (char c : args[0].text)
    if (static_cast<unsigned char>(c) > 0x7F) return Fail("ascii text has a character outside ASCII");
  pending_.data.insert(pending_.data.end(), args[0].text.begin(), args[0].text.end());
  return true;
}

bool Compiler::DoUtf16(const std::vector<Token>& args) {
  if (args.size() != 1 || !args[0].quoted) return Fail("usage: utf16 \"TEXT\"");
  std::u16string text;
  if (!Utf8ToUtf16(args[0].text, &text)) return Fail("text is not valid UTF-8");
  for (char16_t c : text) {
    pending_.data.push_back(uint8_t(c));
    pending_.data.push_back(uint8_t(c >> 8));
  }
  return true;
}

bool Compiler::DoZeros(const std::vector<Token>& args) {
  if (!Usage(args, 1, "zeros COUNT")) return false;
  int64_t n;
  if (!Number(args[0], 0, 1 << 24, "count", &n)) return false;
  pending_.data.resize(pending_.data.size() + size_t(n));
  return true;
}

bool Compiler::DoAlign(const std::vector<Token>& args) {
  if (!Usage(args, 1, "align BOUNDARY")) return false;
  int64_t n;
  if (!Number(args[0], 1, 4096, "boundary", &n)) return false;
  pending_.data.resize((pending_.data.size() + size_t(n) - 1) / size_t(n) * size_t(n));
  return true;
}

bool Compiler::DoDataFile(const std::vector<Token>& args) {
  if (!Usage(args, 1, "file \"FILE\"")) return false;
  std::vector<uint8_t> bytes;
  std::string path;
  if (!Load(args[0], &bytes, &path)) return false;
  pending_.data.insert(pending_.data.end(), bytes.begin(), bytes.end());
  return true;
}

bool Compiler::Text(const Token& t, std::u16string* text) {
  if (!t.quoted) return Fail("a text must be quoted");
  if (!Utf8ToUtf16(t.text, text)) return Fail("text is not valid UTF-8");
  if (text->find(u'\0') != std::u16string::npos) return Fail("a template text cannot hold \\0");
  return true;
}

bool Compiler::Short(const Token& t, const char* what, int16_t* value) {
  int64_t v;
  if (!Number(t, -32768, 32767, what, &v)) return false;
  *value = int16_t(v);
  return true;
}

// Styles by Windows name or number, OR-ed together.
bool Compiler::Styles(const std::vector<Token>& tokens, size_t from, size_t to, uint32_t* value) {
  for (size_t i = from; i < to; ++i) {
    const Token& t = tokens[i];
    uint32_t bits = 0;
    if (t.quoted) return Fail("a style is a Windows name or a number, not a quoted text");
    if (!t.text.empty() && (std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-')) {
      int64_t v;
      if (!Number(t, 0, 0xFFFFFFFFll, "style", &v)) return false;
      bits = uint32_t(v);
    } else if (!StyleByName(t.text, &bits)) {
      return Fail("unknown style '" + t.text + "'");
    }
    *value |= bits;
  }
  return true;
}

bool Compiler::DialogHeader(const std::vector<Token>& args, bool extended) {
  if (!Usage(args, 5, extended ? "dialogex ID X Y CX CY (then dialog lines, then end)"
                               : "dialog ID X Y CX CY (then dialog lines, then end)"))
    return false;
  pending_ = Resource();
  dialog_ = DialogTemplate();
  dialog_.extended = extended;
  dialog_caption_ = false;
  if (!ResourceKey(args[0], &pending_.name) || !Short(args[1], "x", &dialog_.x) || !Short(args[2], "y", &dialog_.y) ||
      !Short(args[3], "width", &dialog_.cx) || !Short(args[4], "height", &dialog_.cy))
    return false;
  pending_.type = Key{false, kRtDialog, {}};
  block_ = Block::kDialog;
  block_line_ = line_;
  return true;
}

bool Compiler::DialogLine(const std::vector<Token>& tokens) {
  const std::string& word = tokens[0].quoted ? std::string() : tokens[0].text;
  if (word == "caption") {
    if (tokens.size() != 2) return Fail("usage: caption \"TEXT\"");
    if (dialog_caption_) return Fail("the dialog already has a caption");
    dialog_caption_ = true;
    return Text(tokens[1], &dialog_.caption);
  }
  if (word == "style" || word == "exstyle") {
    if (tokens.size() < 2) return Fail("usage: " + word + " NAME|NUMBER...");
    return Styles(tokens, 1, tokens.size(), word == "style" ? &dialog_.style : &dialog_.ex_style);
  }
  if (word == "font") {
    if (tokens.size() != 3 && !(dialog_.extended && tokens.size() == 6))
      return Fail(dialog_.extended ? "usage: font POINTS \"FACE\" [WEIGHT ITALIC CHARSET]"
                                   : "usage: font POINTS \"FACE\"");
    if (dialog_.has_font) return Fail("the dialog already has a font");
    int64_t points, weight = 0, italic = 0, charset = 0;
    if (!Number(tokens[1], 1, 65535, "point size", &points) || !Text(tokens[2], &dialog_.face)) return false;
    if (dialog_.face.empty()) return Fail("the font needs a face name");
    if (tokens.size() == 6 && (!Number(tokens[3], 0, 1000, "weight", &weight) ||
                               !Number(tokens[4], 0, 1, "italic", &italic) ||
                               !Number(tokens[5], 0, 255, "character set", &charset)))
      return false;
    dialog_.has_font = true;
    dialog_.points = uint16_t(points);
    dialog_.weight = uint16_t(weight);
    dialog_.italic = uint8_t(italic);
    dialog_.charset = uint8_t(charset);
    return true;
  }
  if (word == "control") return Control(tokens);
  return Fail("a dialog line is caption, style, exstyle, font or control");
}

// control ID CLASS TEXT X Y CX CY [STYLE...] [exstyle STYLE...]
bool Compiler::Control(const std::vector<Token>& tokens) {
  if (tokens.size() < 8) return Fail("usage: control ID CLASS TEXT X Y CX CY [STYLE...] [exstyle STYLE...]");
  if (dialog_.controls.size() == 65535) return Fail("a dialog holds at most 65535 controls");
  DialogControl c;
  int64_t id;
  if (!Number(tokens[1], -1, dialog_.extended ? 0xFFFFFFFFll : 0xFFFF, "control id", &id)) return false;
  c.id = uint32_t(id);
  const Token& cls = tokens[2];
  if (cls.quoted) {
    if (!Text(cls, &c.class_name)) return false;
    if (c.class_name.empty()) return Fail("a class name cannot be empty");
  } else if (!cls.text.empty() && std::isdigit(static_cast<unsigned char>(cls.text[0]))) {
    int64_t atom;
    if (!Number(cls, 0x80, 0x85, "class atom", &atom)) return false;
    c.class_atom = uint16_t(atom);
  } else if (!ControlAtomByName(cls.text, &c.class_atom)) {
    return Fail("unknown class '" + cls.text + "'; quote the name of a registered class");
  }
  const Token& text = tokens[3];
  if (text.quoted) {
    if (!Text(text, &c.text)) return false;
  } else {
    int64_t ordinal;
    if (!Number(text, 0, 65535, "text ordinal", &ordinal)) return false;
    c.text_is_ordinal = true;
    c.ordinal = uint16_t(ordinal);
  }
  if (!Short(tokens[4], "x", &c.x) || !Short(tokens[5], "y", &c.y) || !Short(tokens[6], "width", &c.cx) ||
      !Short(tokens[7], "height", &c.cy))
    return false;
  size_t ex = 8;
  while (ex < tokens.size() && (tokens[ex].quoted || tokens[ex].text != "exstyle")) ++ex;
  if (!Styles(tokens, 8, ex, &c.style)) return false;
  if (ex < tokens.size()) {
    if (ex + 1 == tokens.size()) return Fail("exstyle needs a style");
    if (!Styles(tokens, ex + 1, tokens.size(), &c.ex_style)) return false;
  }
  dialog_.controls.push_back(std::move(c));
  return true;
}

bool Compiler::DialogEnd() {
  const int saved = line_;
  line_ = block_line_;  // the template is placed at its `dialog` line
  if (dialog_.has_font) dialog_.style |= DS_SETFONT;
  else if (dialog_.style & DS_SETFONT) return Fail("DS_SETFONT needs a font line");
  Add(pending_.type, pending_.name, DialogTemplateBytes(dialog_));
  line_ = saved;
  return true;
}

bool Compiler::CompileText(std::string_view text, const std::string& file_name) {
  file_ = file_name;
  dir_ = DirOf(file_name);
  line_ = 0;
  std::vector<Token> tokens;
  size_t at = 0;
  bool ok = true;
  while (ok && at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_;
    if (line.find('\0') != std::string_view::npos) {
      ok = Fail("line holds a zero byte");
      break;
    }
    if (!Tokenize(line, &tokens)) {
      ok = false;
      break;
    }
    if (tokens.empty()) continue;
    const bool is_end = !tokens[0].quoted && tokens[0].text == "end";
    if (is_end) {
      if (tokens.size() != 1) ok = Fail("'end' stands alone on its line");
      else if (block_ == Block::kNone) ok = Fail("'end' without a block");
      else {
        if (block_ == Block::kData) {  // the resource is placed at its `data` line
          const int saved = line_;
          line_ = block_line_;
          Add(pending_.type, pending_.name, std::move(pending_.data));
          line_ = saved;
        } else if (block_ == Block::kDialog) {
          ok = DialogEnd();
        }
        block_ = Block::kNone;
      }
      continue;
    }
    if (block_ == Block::kStrings) {
      ok = StringLine(tokens);
      continue;
    }
    if (block_ == Block::kData) {
      ok = DataLine(tokens);
      continue;
    }
    if (block_ == Block::kDialog) {
      ok = DialogLine(tokens);
      continue;
    }
    if (tokens[0].quoted) {
      ok = Fail("a statement starts with a keyword");
      break;
    }
    const Statement* found = nullptr;
    for (const Statement& s : kStatements)
      if (tokens[0].text == s.keyword) found = &s;
    if (!found) {
      ok = Fail("unknown statement '" + tokens[0].text + "'");
      break;
    }
    ok = (this->*found->handler)(std::vector<Token>(tokens.begin() + 1, tokens.end()));
  }
  if (ok && block_ != Block::kNone) {
    line_ = block_line_;
    const char* name = block_ == Block::kStrings ? "strings"
                       : block_ == Block::kData  ? "data"
                       : dialog_.extended        ? "dialogex"
                                                 : "dialog";
    ok = Fail(std::string("'") + name + "' block is not closed by 'end'");
  }
  return ok;
}

void Put16(std::vector<uint8_t>* v, size_t at, uint32_t x) {
  (*v)[at] = uint8_t(x);
  (*v)[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>* v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) (*v)[at + i] = uint8_t(x >> (8 * i));
}

bool Compiler::Finish(std::vector<uint8_t>* out) {
  // String tables: block (id / 16) + 1 of each language holds 16 counted strings.
  std::map<std::pair<uint16_t, uint32_t>, std::vector<const StringDef*>> blocks;
  for (const auto& [key, def] : strings_) {
    auto& slots = blocks[{key.first, key.second / 16 + 1}];
    if (slots.empty()) slots.resize(16, nullptr);
    slots[key.second % 16] = &def;
  }
  for (const auto& [key, slots] : blocks) {
    Resource r;
    r.type = Key{false, kRtString, {}};
    r.name = Key{false, uint16_t(key.second), {}};
    r.language = key.first;
    for (const StringDef* def : slots) {
      if (def && r.where.empty()) r.where = def->where;
      const size_t n = def ? def->text.size() : 0;
      r.data.push_back(uint8_t(n));
      r.data.push_back(uint8_t(n >> 8));
      for (size_t i = 0; i < n; ++i) {
        r.data.push_back(uint8_t(def->text[i]));
        r.data.push_back(uint8_t(def->text[i] >> 8));
      }
    }
    r.order = resources_.size();
    resources_.push_back(std::move(r));
  }

  std::vector<const Resource*> sorted;
  for (const Resource& r : resources_) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
    if (!(a->type == b->type)) return a->type < b->type;
    if (!(a->name == b->name)) return a->name < b->name;
    return a->language < b->language;
  });
  for (size_t i = 1; i < sorted.size(); ++i) {
    const Resource* a = sorted[i - 1];
    const Resource* b = sorted[i];
    if (a->type == b->type && a->name == b->name && a->language == b->language) {
      const Resource* first = a->order < b->order ? a : b;
      const Resource* second = a->order < b->order ? b : a;
      error_ = second->where + ": resource type " + Describe(second->type) + " id " + Describe(second->name) +
               " language " + Hex4(second->language) + " is already defined at " + first->where;
      return false;
    }
  }

  // Name area: each distinct name once.
  std::vector<uint8_t> names;
  std::map<std::u16string, uint32_t> name_at;
  auto ref = [&](const Key& k) -> uint32_t {
    if (!k.named) return k.id;
    auto it = name_at.find(k.name);
    if (it != name_at.end()) return kResNameFlag | it->second;
    const uint32_t at = uint32_t(names.size());
    name_at.emplace(k.name, at);
    names.push_back(uint8_t(k.name.size()));
    names.push_back(uint8_t(k.name.size() >> 8));
    for (char16_t c : k.name) {
      names.push_back(uint8_t(c));
      names.push_back(uint8_t(c >> 8));
    }
    return kResNameFlag | at;
  };
  std::vector<uint32_t> type_refs, name_refs;
  for (const Resource* r : sorted) {
    type_refs.push_back(ref(r->type));
    name_refs.push_back(ref(r->name));
  }

  const uint64_t entries_at = kResHeaderSize;
  const uint64_t names_at = entries_at + uint64_t(kResEntrySize) * sorted.size();
  uint64_t data_at = (names_at + names.size() + kResDataAlign - 1) / kResDataAlign * kResDataAlign;
  std::vector<uint64_t> offsets;
  for (const Resource* r : sorted) {
    offsets.push_back(data_at);
    data_at = (data_at + r->data.size() + kResDataAlign - 1) / kResDataAlign * kResDataAlign;
  }
  if (data_at > 0xFFFFFFFFu) {
    error_ = file_ + ": the resources exceed 4 GiB";
    return false;
  }
  out->assign(size_t(data_at), 0);
  std::memcpy(out->data(), kResMagic, 4);
  Put16(out, 4, kResVersion);
  Put16(out, 6, kResHeaderSize);
  Put32(out, kResHdrCount, uint32_t(sorted.size()));
  Put16(out, kResHdrEntrySize, kResEntrySize);
  Put32(out, kResHdrEntries, uint32_t(entries_at));
  Put32(out, kResHdrNames, uint32_t(names_at));
  Put32(out, kResHdrNamesSize, uint32_t(names.size()));
  Put32(out, kResHdrTotalSize, uint32_t(data_at));
  for (size_t i = 0; i < sorted.size(); ++i) {
    const size_t e = size_t(entries_at) + i * kResEntrySize;
    Put32(out, e + kResEntType, type_refs[i]);
    Put32(out, e + kResEntName, name_refs[i]);
    Put16(out, e + kResEntLanguage, sorted[i]->language);
    Put32(out, e + kResEntOffset, uint32_t(offsets[i]));
    Put32(out, e + kResEntSize, uint32_t(sorted[i]->data.size()));
    std::copy(sorted[i]->data.begin(), sorted[i]->data.end(), out->begin() + long(offsets[i]));
  }
  std::copy(names.begin(), names.end(), out->begin() + long(names_at));
  return true;
}

}  // namespace

bool Compile(std::string_view source, const Options& options, std::vector<uint8_t>* out, std::string* error,
             std::vector<std::string>* dependencies) {
  out->clear();
  Compiler c(options, dependencies);
  if (!c.CompileTop(source, options.source_name) || !c.Finish(out)) {
    out->clear();
    *error = c.error();
    return false;
  }
  error->clear();
  return true;
}

bool CompileFile(const std::string& path, const Options& options, std::vector<uint8_t>* out, std::string* error,
                 std::vector<std::string>* dependencies) {
  out->clear();
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!ReadFile(path, &bytes, &problem)) {
    *error = path + ": cannot read: " + problem;
    return false;
  }
  if (dependencies) dependencies->push_back(path);
  Options named = options;
  named.source_name = path;
  return Compile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), named, out, error,
                 dependencies);
}

}  // namespace resc
