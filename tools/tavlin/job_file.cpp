// tavlin print: the job file read as a stream of parser events. The scanner
// keeps no stack of its own beyond one entry a level and this reader stops at
// kJobMaxDepth, so no value of a job file is deeper than that anywhere later
// (copies, comparisons and messages of values recurse over their levels).
//
// The scanner below reads the file a block at a time and takes runs of plain
// bytes (whitespace, the body of a string) a block at a time too. It accepts
// exactly what the JSON library's own parser accepts and hands the reader the
// same events in the same order; a file it refuses is read once more by the
// library's parser, whose message and place of the fault are the ones given.
#include "job_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using nlohmann::json;

namespace {

// The file's bytes through a buffer, as an input iterator for the JSON
// library's parser. Only a file the scanner refused is read this way.
class FileBytes {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    iterator() = default;
    explicit iterator(FileBytes *source) : source_(source) {}
    reference operator*() const { return source_->buffer_[source_->next_]; }
    iterator &operator++() {
      ++source_->next_;
      return *this;
    }
    bool operator==(const iterator &other) const { return AtEnd() == other.AtEnd(); }
    bool operator!=(const iterator &other) const { return !(*this == other); }

   private:
    bool AtEnd() const { return !source_ || (source_->next_ >= source_->size_ && !source_->Fill()); }
    FileBytes *source_ = nullptr;
  };

 private:
  // Whether a byte is ready at next_.
  [[gnu::noinline]] bool Fill() {
    if (next_ < size_) return true;
    if (eof_) return false;
    next_ = size_ = 0;
    for (;;) {
      const ssize_t n = read(fd_, buffer_, sizeof(buffer_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        eof_ = true;
        return false;
      }
      size_ = size_t(n);
      return true;
    }
  }

  int fd_;
  char buffer_[1 << 16];
  size_t next_ = 0, size_ = 0;
  bool eof_ = false;
};

// Line (from 1) and column (bytes read on that line) after the first
// `offset` bytes of the file, counted as the parser counts them.
std::string PlaceOf(const std::string &path, uint64_t offset) {
  uint64_t line = 1, column = 0, left = offset;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[1 << 16];
  while (fd >= 0 && left > 0) {
    const ssize_t n = read(fd, buffer, size_t(std::min<uint64_t>(left, sizeof(buffer))));
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    left -= uint64_t(n);
  }
  column += left;  // the end of the file, which the parser counts as one more
  if (fd >= 0) close(fd);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The file's bytes a block at a time: [p, end) is what is at hand; More()
// reads the next block once it is used up.
class Blocks {
 public:
  explicit Blocks(int fd) : fd_(fd) {}
  Blocks(const Blocks &) = delete;
  Blocks &operator=(const Blocks &) = delete;

  const char *p = buffer_, *end = buffer_;

  int error() const { return error_; }
  // The file offset of a place in the block at hand.
  uint64_t Offset(const char *at) const { return base_ + uint64_t(at - buffer_); }
  // Whether a byte is at hand at p, reading the next block when p is at end.
  [[gnu::noinline]] bool More() {
    if (p < end) return true;
    if (eof_) return false;
    base_ += uint64_t(end - buffer_);
    p = end = buffer_;
    for (;;) {
      const ssize_t n = read(fd_, buffer_, sizeof(buffer_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) error_ = errno;
        eof_ = true;
        return false;
      }
      end = buffer_ + n;
      return true;
    }
  }

 private:
  int fd_;
  uint64_t base_ = 0;
  bool eof_ = false;
  int error_ = 0;
  char buffer_[1 << 16];
};

// The bytes a string holds as they stand: not the quote, the backslash, a
// control character or the first byte of a multi-byte sequence.
inline bool PlainByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The end of the run of plain bytes that starts at s, at most e.
inline const char *PlainRun(const char *s, const char *e) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  while (e - s >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    // Signed: bytes from 0x80 up are below 0x20 too.
    const __m128i stop =
        _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    const int mask = _mm_movemask_epi8(stop);
    if (mask) return s + __builtin_ctz(unsigned(mask));
    s += 16;
  }
#endif
  while (s < e && PlainByte(static_cast<unsigned char>(*s))) ++s;
  return s;
}

// A JSON scanner over Blocks that calls a handler of the JSON library's SAX
// form (start_object, key, string, ...). It follows the library's parser
// token by token: what that parser accepts is accepted with the same events
// and values (integers that fit 64 bits as unsigned or signed, others and
// fractions as doubles read by strtod); a byte order mark may start the
// file; a NUL byte outside a string ends the input. Before start_object and
// start_array the handler's openedAt is set to the offset after the bracket.
template <class Handler>
class JsonScanner {
 public:
  enum class Result { Done, Stopped, Refused };  // Stopped: the handler returned false

  JsonScanner(Blocks &bytes, Handler &handler) : in_(bytes), handler_(handler) {}

  Result Run() {
    if (Byte() == 0xEF) {
      ++in_.p;
      if (Byte() != 0xBB) return Result::Refused;
      ++in_.p;
      if (Byte() != 0xBF) return Result::Refused;
      ++in_.p;
    }
    std::vector<bool> arrays;  // per level open: an array (else an object)
    Token t = Next();
    for (;;) {
      // A value starts with t.
      switch (t) {
        case Token::BeginObject:
          handler_.openedAt = in_.Offset(in_.p);
          if (!handler_.start_object(std::size_t(-1))) return Result::Stopped;
          t = Next();
          if (t == Token::EndObject) {
            if (!handler_.end_object()) return Result::Stopped;
            break;
          }
          if (t != Token::String) return Result::Refused;
          if (!handler_.key(text_)) return Result::Stopped;
          if (Next() != Token::Colon) return Result::Refused;
          arrays.push_back(false);
          t = Next();
          continue;
        case Token::BeginArray:
          handler_.openedAt = in_.Offset(in_.p);
          if (!handler_.start_array(std::size_t(-1))) return Result::Stopped;
          t = Next();
          if (t == Token::EndArray) {
            if (!handler_.end_array()) return Result::Stopped;
            break;
          }
          arrays.push_back(true);
          continue;
        case Token::String:
          if (!handler_.string(text_)) return Result::Stopped;
          break;
        case Token::Unsigned:
          if (!handler_.number_unsigned(unsigned_)) return Result::Stopped;
          break;
        case Token::Integer:
          if (!handler_.number_integer(integer_)) return Result::Stopped;
          break;
        case Token::Float:
          if (!std::isfinite(float_)) return Result::Refused;
          if (!handler_.number_float(float_, number_)) return Result::Stopped;
          break;
        case Token::True:
        case Token::False:
          if (!handler_.boolean(t == Token::True)) return Result::Stopped;
          break;
        case Token::Null:
          if (!handler_.null()) return Result::Stopped;
          break;
        default:
          return Result::Refused;
      }
      // A value ended: what follows it in the levels open.
      for (;;) {
        if (arrays.empty()) return Next() == Token::End ? Result::Done : Result::Refused;
        t = Next();
        if (arrays.back()) {
          if (t == Token::Comma) break;
          if (t != Token::EndArray) return Result::Refused;
          if (!handler_.end_array()) return Result::Stopped;
          arrays.pop_back();
          continue;
        }
        if (t == Token::Comma) {
          if (Next() != Token::String) return Result::Refused;
          if (!handler_.key(text_)) return Result::Stopped;
          if (Next() != Token::Colon) return Result::Refused;
          break;
        }
        if (t != Token::EndObject) return Result::Refused;
        if (!handler_.end_object()) return Result::Stopped;
        arrays.pop_back();
      }
      t = Next();
    }
  }

  // Where the scanner stopped.
  uint64_t Offset() const { return in_.Offset(in_.p); }

 private:
  enum class Token {
    End,
    BeginObject,
    EndObject,
    BeginArray,
    EndArray,
    Colon,
    Comma,
    String,
    Unsigned,
    Integer,
    Float,
    True,
    False,
    Null,
    Bad
  };

  // The byte at hand, or -1 at the end of the file.
  int Byte() { return in_.p < in_.end || in_.More() ? static_cast<unsigned char>(*in_.p) : -1; }

  Token Next() {
    int c;
    for (;;) {
      while (in_.p < in_.end) {
        c = static_cast<unsigned char>(*in_.p);
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') goto found;
        ++in_.p;
      }
      if (!in_.More()) return Token::End;
    }
  found:
    switch (c) {
      case '{': ++in_.p; return Token::BeginObject;
      case '}': ++in_.p; return Token::EndObject;
      case '[': ++in_.p; return Token::BeginArray;
      case ']': ++in_.p; return Token::EndArray;
      case ':': ++in_.p; return Token::Colon;
      case ',': ++in_.p; return Token::Comma;
      case '"': ++in_.p; return ScanString() ? Token::String : Token::Bad;
      case 't': return Literal("true") ? Token::True : Token::Bad;
      case 'f': return Literal("false") ? Token::False : Token::Bad;
      case 'n': return Literal("null") ? Token::Null : Token::Bad;
      case '\0': return Token::End;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return ScanNumber();
        return Token::Bad;
    }
  }

  bool Literal(const char *word) {
    for (; *word; ++word) {
      if (Byte() != static_cast<unsigned char>(*word)) return false;
      ++in_.p;
    }
    return true;
  }

  // The next byte if it lies in [low, high], appended to the string.
  bool Continuation(int low, int high) {
    const int c = Byte();
    if (c < low || c > high) return false;
    text_ += char(c);
    ++in_.p;
    return true;
  }

  // Four hex digits of a \u escape, or -1.
  int Hex4() {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = Byte();
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return -1;
      ++in_.p;
      v = v << 4 | d;
    }
    return v;
  }

  bool Escape() {
    const int c = Byte();
    if (c < 0) return false;
    ++in_.p;
    switch (c) {
      case '"': text_ += '"'; return true;
      case '\\': text_ += '\\'; return true;
      case '/': text_ += '/'; return true;
      case 'b': text_ += '\b'; return true;
      case 'f': text_ += '\f'; return true;
      case 'n': text_ += '\n'; return true;
      case 'r': text_ += '\r'; return true;
      case 't': text_ += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int code = Hex4();
    if (code < 0) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (Byte() != '\\') return false;
      ++in_.p;
      if (Byte() != 'u') return false;
      ++in_.p;
      const int low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    if (code < 0x80) {
      text_ += char(code);
    } else if (code < 0x800) {
      text_ += char(0xC0 | code >> 6);
      text_ += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text_ += char(0xE0 | code >> 12);
      text_ += char(0x80 | (code >> 6 & 0x3F));
      text_ += char(0x80 | (code & 0x3F));
    } else {
      text_ += char(0xF0 | code >> 18);
      text_ += char(0x80 | (code >> 12 & 0x3F));
      text_ += char(0x80 | (code >> 6 & 0x3F));
      text_ += char(0x80 | (code & 0x3F));
    }
    return true;
  }

  // A string's body after its opening quote, into text_: escapes undone,
  // UTF-8 well formed (no overlong forms, surrogates or code points past
  // U+10FFFF), no control character.
  bool ScanString() {
    text_.clear();
    for (;;) {
      const char *run = PlainRun(in_.p, in_.end);
      text_.append(in_.p, run);
      in_.p = run;
      if (run == in_.end) {
        if (!in_.More()) return false;
        continue;
      }
      const int c = static_cast<unsigned char>(*in_.p++);
      if (c == '"') return true;
      if (c == '\\') {
        if (!Escape()) return false;
        continue;
      }
      text_ += char(c);
      bool ok;
      if (c >= 0xC2 && c <= 0xDF) ok = Continuation(0x80, 0xBF);
      else if (c == 0xE0) ok = Continuation(0xA0, 0xBF) && Continuation(0x80, 0xBF);
      else if (c == 0xED) ok = Continuation(0x80, 0x9F) && Continuation(0x80, 0xBF);
      else if (c >= 0xE1 && c <= 0xEF) ok = Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else if (c == 0xF0) ok = Continuation(0x90, 0xBF) && Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else if (c >= 0xF1 && c <= 0xF3) ok = Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else if (c == 0xF4) ok = Continuation(0x80, 0x8F) && Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else ok = false;  // a control character, a stray continuation byte, 0xC0, 0xC1, 0xF5 and up
      if (!ok) return false;
    }
  }

  void Digits(int &c) {
    do {
      number_ += char(c);
      ++in_.p;
      c = Byte();
    } while (c >= '0' && c <= '9');
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, ending at the first byte
  // that does not continue it.
  Token ScanNumber() {
    number_.clear();
    int c = Byte();
    const bool negative = c == '-';
    if (negative) {
      number_ += '-';
      ++in_.p;
      c = Byte();
    }
    if (c == '0') {
      number_ += '0';
      ++in_.p;
      c = Byte();
    } else if (c >= '1' && c <= '9') {
      Digits(c);
    } else {
      return Token::Bad;
    }
    bool fraction = false;
    if (c == '.') {
      number_ += '.';
      ++in_.p;
      c = Byte();
      if (c < '0' || c > '9') return Token::Bad;
      Digits(c);
      fraction = true;
    }
    if (c == 'e' || c == 'E') {
      number_ += char(c);
      ++in_.p;
      c = Byte();
      if (c == '+' || c == '-') {
        number_ += char(c);
        ++in_.p;
        c = Byte();
      }
      if (c < '0' || c > '9') return Token::Bad;
      Digits(c);
      fraction = true;
    }
    if (!fraction) {
      uint64_t v = 0;
      bool fits = true;
      for (size_t i = negative ? 1 : 0; i < number_.size(); ++i) {
        const unsigned d = unsigned(number_[i] - '0');
        if (v > (UINT64_MAX - d) / 10) {
          fits = false;
          break;
        }
        v = v * 10 + d;
      }
      if (fits && !negative) {
        unsigned_ = v;
        return Token::Unsigned;
      }
      if (fits && v <= uint64_t(INT64_MAX) + 1) {
        integer_ = v == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(v);
        return Token::Integer;
      }
    }
    // As the library reads it: strtod in the process's locale, its decimal
    // point in place of the file's.
    const lconv *locale = localeconv();
    const char point = locale && locale->decimal_point && *locale->decimal_point ? *locale->decimal_point : '.';
    if (point != '.')
      for (char &ch : number_)
        if (ch == '.') ch = point;
    float_ = strtod(number_.c_str(), nullptr);
    return Token::Float;
  }

  Blocks &in_;
  Handler &handler_;
  json::string_t text_;    // the last string or key
  json::string_t number_;  // the last number's text
  uint64_t unsigned_ = 0;
  int64_t integer_ = 0;
  double float_ = 0;
};

// Why the library's parser refused a file: its reason without the place and
// the last token read (which may hold the bad bytes), and whether the fault
// is ill-formed UTF-8.
std::string ParserReason(const nlohmann::detail::exception &ex, bool *utf8) {
  // "[json.exception.parse_error.101] parse error at line L, column C:
  // syntax error while parsing value - REASON; last read: '...'".
  std::string reason = ex.what();
  const size_t dash = reason.find(" - ");
  if (dash != std::string::npos) reason = reason.substr(dash + 3);
  const size_t last = reason.rfind("; last read");
  if (last != std::string::npos) reason.resize(last);
  *utf8 = reason.find("ill-formed UTF-8") != std::string::npos;
  return reason;
}

// The library parser's view of a file the scanner refused: every event is
// taken, the first fault kept.
struct FaultFinder {
  bool found = false, utf8 = false;
  std::string reason;
  uint64_t position = 0;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const json::string_t &) { return true; }
  bool string(json::string_t &) { return true; }
  bool binary(json::binary_t &) { return true; }
  bool start_object(std::size_t) { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_object() { return true; }
  bool end_array() { return true; }
  bool key(json::string_t &) { return true; }
  bool parse_error(std::size_t at, const std::string &, const nlohmann::detail::exception &ex) {
    found = true;
    reason = ParserReason(ex, &utf8);
    position = at;
    return false;
  }
};

// The reader's handler of parser events. Values are built as the parser's
// own document builder builds them, into the job's header or into the page
// being read; a page complete goes to the visitor and is dropped.
class JobReader {
 public:
  JobReader(const JobReadOptions &options, json *header, const JobPageVisitor &visit)
      : options_(options), header_(header), visit_(visit) {}

  // Why a handler returned false.
  enum class Fault { None, Syntax, Utf8, Depth, Shape, Visitor };
  Fault fault = Fault::None;
  std::string error;     // the parser's reason, the shape's fault or the visitor's error
  uint64_t errorAt = 0;  // bytes read before the fault
  bool pagesArray = false;
  uint64_t openedAt = 0;  // bytes read up to the bracket of the array or object that starts

  bool null() { return skipping_ ? Passed() : Scalar(json()); }
  bool boolean(bool v) { return skipping_ ? Passed() : Scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return skipping_ ? Passed() : Scalar(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return skipping_ ? Passed() : Scalar(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t &) { return skipping_ ? Passed() : Scalar(json(v)); }
  bool string(json::string_t &v) { return skipping_ ? Passed() : Scalar(json(std::move(v))); }
  bool binary(json::binary_t &v) { return skipping_ ? Passed() : Scalar(json(std::move(v))); }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(json::string_t &k) {
    if (skipping_) return true;
    if (stack_.empty()) {
      key_ = k;  // a key of the job's object
      if (!options_.header && key_ != "pages") Skip();
      return true;
    }
    // Inside a page, "calls" may be passed over unbuilt.
    if (!options_.calls && inPages_ && stack_.size() == 1 && k == "calls") {
      Skip();
      return true;
    }
    slot_ = &(*stack_.back())[k];
    return true;
  }

 private:
  bool Fail(Fault kind, const std::string &text) {
    fault = kind;
    error = text;
    errorAt = openedAt;
    return false;
  }

  // The value that starts now is passed over: its events only count levels.
  void Skip() {
    skipping_ = true;
    skipBase_ = depth_;
  }

  // Where a value that starts now goes.
  json *Place(json &&value) {
    if (!stack_.empty()) {
      json &top = *stack_.back();
      if (top.is_array()) {
        top.push_back(std::move(value));
        return &top.back();
      }
      *slot_ = std::move(value);
      return slot_;
    }
    if (inPages_) {
      page_ = std::move(value);
      return &page_;
    }
    json &slot = (*header_)[key_];
    slot = std::move(value);
    return &slot;
  }

  // A page is complete when nothing is being built inside the pages array.
  bool PageDone() {
    if (!inPages_ || !stack_.empty()) return true;
    const size_t index = pages_++;
    const bool ok = visit_(index, page_, error);
    page_ = json();
    if (!ok) fault = Fault::Visitor;
    return ok;
  }

  // A scalar of a value passed over.
  bool Passed() {
    if (depth_ == skipBase_) skipping_ = false;
    return true;
  }

  bool Scalar(json &&value) {
    if (depth_ == 0) return Fail(Fault::Shape, "is not a JSON object");
    Place(std::move(value));
    return PageDone();
  }

  bool Open(bool object) {
    if (depth_ >= kJobMaxDepth)
      return Fail(Fault::Depth, "nests deeper than " + std::to_string(kJobMaxDepth) + " levels of arrays and objects");
    if (skipping_) {
      ++depth_;
      return true;
    }
    if (depth_ == 0) {
      if (!object) return Fail(Fault::Shape, "is not a JSON object");
    } else if (depth_ == 1 && stack_.empty() && !object && key_ == "pages") {
      if (pagesArray) return Fail(Fault::Shape, "has more than one \"pages\" array");
      pagesArray = inPages_ = true;
    } else {
      stack_.push_back(Place(object ? json::object() : json::array()));
    }
    ++depth_;
    return true;
  }

  bool Close() {
    --depth_;
    if (skipping_) {
      if (depth_ == skipBase_) skipping_ = false;
      return true;
    }
    if (!stack_.empty()) {
      stack_.pop_back();
      return PageDone();
    }
    if (inPages_ && depth_ == 1) inPages_ = false;
    return true;
  }

  const JobReadOptions &options_;
  json *header_;
  const JobPageVisitor &visit_;
  size_t depth_ = 0;             // levels open
  std::vector<json *> stack_;    // the containers being built, outermost first
  json *slot_ = nullptr;         // the member named by the last key
  std::string key_;              // the last key of the job's object
  bool inPages_ = false;         // directly or deeper inside the pages array
  json page_;
  size_t pages_ = 0;
  bool skipping_ = false;
  size_t skipBase_ = 0;
};

}  // namespace

bool ReadJobFile(const std::string &path, const JobReadOptions &options, json *header, bool *pagesArray,
                 const JobPageVisitor &visit, std::string &error) {
  const std::string name = "job file '" + path + "'";
  *header = json::object();
  *pagesArray = false;
  // Without waiting for a writer, should the path be a named pipe.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read " + name + ": " + strerror(errno);
    return false;
  }
  std::unique_ptr<int, void (*)(int *)> closer(new int(fd), [](int *f) {
    close(*f);
    delete f;
  });
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = "cannot read " + name + ": " + strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = name + " is a directory";
    return false;
  }
  // A job is read more than once: a pipe or a device would give its bytes
  // to the first reading only.
  if (!S_ISREG(st.st_mode)) {
    error = name + " is not a regular file";
    return false;
  }
  if (st.st_size == 0) {
    error = name + " is empty";
    return false;
  }

  auto bytes = std::make_unique<Blocks>(fd);
  JobReader reader(options, header, visit);
  JsonScanner<JobReader> scanner(*bytes, reader);
  const auto result = scanner.Run();
  *pagesArray = reader.pagesArray;
  if (bytes->error()) {
    error = "cannot read " + name + ": " + strerror(bytes->error());
    return false;
  }
  if (result == JsonScanner<JobReader>::Result::Done) return true;
  if (result == JsonScanner<JobReader>::Result::Refused) {
    // The library's parser names the fault and its place.
    FaultFinder finder;
    if (lseek(fd, 0, SEEK_SET) == 0) {
      auto again = std::make_unique<FileBytes>(fd);
      json::sax_parse(FileBytes::iterator(again.get()), FileBytes::iterator(), &finder);
    }
    reader.fault = finder.utf8 ? JobReader::Fault::Utf8 : JobReader::Fault::Syntax;
    reader.error = finder.found ? finder.reason : "syntax error";  // else the file changed in between
    reader.errorAt = finder.found ? finder.position : scanner.Offset();
  }
  switch (reader.fault) {
    case JobReader::Fault::Syntax:
      error = name + ": JSON syntax error at " + PlaceOf(path, reader.errorAt) + ": " + reader.error;
      break;
    case JobReader::Fault::Utf8: error = name + ": invalid UTF-8 at " + PlaceOf(path, reader.errorAt); break;
    case JobReader::Fault::Depth: error = name + " " + reader.error + " at " + PlaceOf(path, reader.errorAt); break;
    case JobReader::Fault::Shape: error = name + " " + reader.error; break;
    case JobReader::Fault::Visitor: error = reader.error; break;
    case JobReader::Fault::None: error = "cannot read " + name; break;
  }
  return false;
}

bool JobInteger(const json &value, int64_t *out) {
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v > uint64_t(INT64_MAX)) return false;
    *out = int64_t(v);
    return true;
  }
  if (!value.is_number_integer()) return false;
  *out = value.get<int64_t>();
  return true;
}
