// tavlin print: the job file read as a stream of parser events. The parser
// keeps no stack of its own beyond one bit a level and this reader stops at
// kJobMaxDepth, so no value of a job file is deeper than that anywhere later
// (copies, comparisons and messages of values recurse over their levels).
#include "job_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

using nlohmann::json;

namespace {

// The file's bytes through a buffer, as an input iterator for the parser,
// counting the bytes handed over so that an error can name its place. The
// parser asks for every byte: the test for a byte at hand and the step are
// inline, and only an empty buffer calls out to read the next block.
class FileBytes {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}
  int error() const { return error_; }
  uint64_t consumed() const { return consumed_ + next_; }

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
    consumed_ += size_;
    next_ = size_ = 0;
    for (;;) {
      const ssize_t n = read(fd_, buffer_, sizeof(buffer_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) error_ = errno;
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
  uint64_t consumed_ = 0;
  bool eof_ = false;
  int error_ = 0;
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

// The reader's handler of parser events. Values are built as the parser's
// own document builder builds them, into the job's header or into the page
// being read; a page complete goes to the visitor and is dropped.
class JobReader {
 public:
  JobReader(const JobReadOptions &options, json *header, const JobPageVisitor &visit, FileBytes &bytes)
      : options_(options), header_(header), visit_(visit), bytes_(bytes) {}

  // Why a handler returned false.
  enum class Fault { None, Syntax, Utf8, Depth, Shape, Visitor };
  Fault fault = Fault::None;
  std::string error;     // the parser's reason, the shape's fault or the visitor's error
  uint64_t errorAt = 0;  // bytes read before the fault
  bool pagesArray = false;

  bool null() { return Scalar(json()); }
  bool boolean(bool v) { return Scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return Scalar(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Scalar(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t &) { return Scalar(json(v)); }
  bool string(json::string_t &v) { return Scalar(json(std::move(v))); }
  bool binary(json::binary_t &v) { return Scalar(json(std::move(v))); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool start_array(std::size_t) { return Open(json::array()); }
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

  bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &ex) {
    // "[json.exception.parse_error.101] parse error at line L, column C:
    // syntax error while parsing value - REASON; last read: '...'": the
    // reason, without the last token (it may hold the bad bytes).
    std::string reason = ex.what();
    const size_t dash = reason.find(" - ");
    if (dash != std::string::npos) reason = reason.substr(dash + 3);
    const size_t last = reason.rfind("; last read");
    if (last != std::string::npos) reason.resize(last);
    fault = reason.find("ill-formed UTF-8") != std::string::npos ? Fault::Utf8 : Fault::Syntax;
    error = reason;
    errorAt = position;
    return false;
  }

 private:
  bool Fail(Fault kind, const std::string &text) {
    fault = kind;
    error = text;
    errorAt = bytes_.consumed();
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

  bool Scalar(json &&value) {
    if (skipping_) {
      if (depth_ == skipBase_) skipping_ = false;
      return true;
    }
    if (depth_ == 0) return Fail(Fault::Shape, "is not a JSON object");
    Place(std::move(value));
    return PageDone();
  }

  bool Open(json &&container) {
    if (depth_ >= kJobMaxDepth)
      return Fail(Fault::Depth, "nests deeper than " + std::to_string(kJobMaxDepth) + " levels of arrays and objects");
    if (skipping_) {
      ++depth_;
      return true;
    }
    if (depth_ == 0) {
      if (!container.is_object()) return Fail(Fault::Shape, "is not a JSON object");
    } else if (depth_ == 1 && stack_.empty() && key_ == "pages" && container.is_array()) {
      if (pagesArray) return Fail(Fault::Shape, "has more than one \"pages\" array");
      pagesArray = inPages_ = true;
    } else {
      stack_.push_back(Place(std::move(container)));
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
  FileBytes &bytes_;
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

  auto bytes = std::make_unique<FileBytes>(fd);
  JobReader reader(options, header, visit, *bytes);
  const bool parsed = json::sax_parse(FileBytes::iterator(bytes.get()), FileBytes::iterator(), &reader);
  *pagesArray = reader.pagesArray;
  if (bytes->error()) {
    error = "cannot read " + name + ": " + strerror(bytes->error());
    return false;
  }
  if (parsed) return true;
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
