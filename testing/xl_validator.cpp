// The protocol checks of decoded PCL XL operators: where each operator may
// stand (outside a session, in a session between pages, in a page, inside an
// image, pattern, scan, stream or font definition), the attributes it cannot
// do without, and the definitions it refers to (streams, downloaded fonts and
// their characters, raster patterns, the font of the current page).
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/xl_decoder.h"

namespace {

std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  return buf;
}

// Attribute identifiers the checks read.
enum : uint16_t {
  kPatternSelectID = 8,
  kOrientation = 40,
  kCustomMediaSize = 47,
  kCustomMediaSizeUnits = 48,
  kColorDepth = 98,
  kBlockHeight = 99,
  kColorMapping = 100,
  kCompressMode = 101,
  kDestinationSize = 103,
  kPatternPersistence = 104,
  kPatternDefineID = 105,
  kSourceHeight = 107,
  kSourceWidth = 108,
  kStartLine = 109,
  kMeasure = 134,
  kUnitsPerMeasure = 137,
  kStreamName = 139,
  kStreamDataLength = 140,
  kCharCode = 162,
  kCharDataSize = 163,
  kCharSize = 166,
  kFontHeaderLength = 167,
  kFontName = 168,
  kFontFormat = 169,
  kSymbolSet = 170,
  kTextData = 171,
};

// Operator tags the checks dispatch on.
enum : uint8_t {
  kBeginSession = 0x41,
  kEndSession = 0x42,
  kBeginPage = 0x43,
  kEndPage = 0x44,
  kComment = 0x47,
  kBeginFontHeader = 0x4F,
  kReadFontHeader = 0x50,
  kEndFontHeader = 0x51,
  kBeginChar = 0x52,
  kReadChar = 0x53,
  kEndChar = 0x54,
  kRemoveFont = 0x55,
  kBeginStream = 0x5B,
  kReadStream = 0x5C,
  kEndStream = 0x5D,
  kExecStream = 0x5E,
  kRemoveStream = 0x5F,
  kPopGS = 0x60,
  kPushGS = 0x61,
  kSetBrushSource = 0x63,
  kSetFont = 0x6F,
  kSetPenSource = 0x79,
  kText = 0xA8,
  kTextPath = 0xA9,
  kBeginImage = 0xB0,
  kReadImage = 0xB1,
  kEndImage = 0xB2,
  kBeginRastPattern = 0xB3,
  kReadRastPattern = 0xB4,
  kEndRastPattern = 0xB5,
  kBeginScan = 0xB6,
  kEndScan = 0xB8,
  kScanLineRel = 0xB9,
};

// Where an operator may stand.
enum class Where {
  Outside,        // before BeginSession or after EndSession
  Session,        // in the session, between pages
  Page,           // in a page
  SessionOrPage,  // in the session, in or between pages
  Anywhere,
};

Where WhereOf(uint8_t tag) {
  switch (tag) {
    case kBeginSession:
      return Where::Outside;
    case kEndSession:
    case kBeginPage:
      return Where::Session;
    case kComment:
      return Where::Anywhere;
    case 0x46:  // VendorUnique
    case 0x48:  // OpenDataSource
    case 0x49:  // CloseDataSource
    case 0x4A:  // EchoComment
    case 0x4B:  // Query
    case 0x4C:  // Diagnostic3
    case kBeginFontHeader:
    case kReadFontHeader:
    case kEndFontHeader:
    case kBeginChar:
    case kReadChar:
    case kEndChar:
    case kRemoveFont:
    case kBeginStream:
    case kReadStream:
    case kEndStream:
    case kBeginRastPattern:  // a session pattern may be defined between pages
    case kReadRastPattern:
    case kEndRastPattern:
    case 0xBF:  // PassThrough
      return Where::SessionOrPage;
    default:
      // EndPage, the graphics state, drawing, images and scan lines, and
      // ExecStream and RemoveStream, which the printer accepts in a page only.
      return Where::Page;
  }
}

const char *WhereText(Where w) {
  switch (w) {
    case Where::Outside:
      return "allowed only outside a session";
    case Where::Session:
      return "allowed only in a session outside a page";
    case Where::Page:
      return "allowed only in a page";
    case Where::SessionOrPage:
      return "allowed only in a session";
    case Where::Anywhere:
      break;
  }
  return "";
}

// The attributes an operator cannot do without.
struct Required {
  uint8_t tag;
  uint16_t ids[7];
};
constexpr Required kRequired[] = {
    {kBeginSession, {kMeasure, kUnitsPerMeasure}},
    {kBeginPage, {kOrientation}},
    {kBeginImage, {kColorMapping, kColorDepth, kSourceWidth, kSourceHeight, kDestinationSize}},
    {kReadImage, {kStartLine, kBlockHeight, kCompressMode}},
    {kBeginRastPattern,
     {kColorMapping, kColorDepth, kSourceWidth, kSourceHeight, kDestinationSize, kPatternDefineID,
      kPatternPersistence}},
    {kReadRastPattern, {kStartLine, kBlockHeight, kCompressMode}},
    {kBeginStream, {kStreamName}},
    {kReadStream, {kStreamDataLength}},
    {kExecStream, {kStreamName}},
    {kRemoveStream, {kStreamName}},
    {kBeginFontHeader, {kFontName, kFontFormat}},
    {kReadFontHeader, {kFontHeaderLength}},
    {kBeginChar, {kFontName}},
    {kReadChar, {kCharCode, kCharDataSize}},
    {kRemoveFont, {kFontName}},
    {kSetFont, {kFontName, kCharSize, kSymbolSet}},
    {kText, {kTextData}},
    {kTextPath, {kTextData}},
};

// The definitions that take operators of their own until they end: each
// Begin operator with its Read and End operators.
struct Block {
  uint8_t begin, read, end;
};
constexpr Block kBlocks[] = {
    {kBeginImage, kReadImage, kEndImage},
    {kBeginRastPattern, kReadRastPattern, kEndRastPattern},
    {kBeginScan, kScanLineRel, kEndScan},
    {kBeginStream, kReadStream, kEndStream},
    {kBeginFontHeader, kReadFontHeader, kEndFontHeader},
    {kBeginChar, kReadChar, kEndChar},
};
const Block *BlockOf(uint8_t tag) {
  for (const Block &b : kBlocks)
    if (tag == b.begin || tag == b.read || tag == b.end) return &b;
  return nullptr;
}

enum class Tri : uint8_t { Unknown, No, Yes };

// The current font of one graphics-state level.
struct FontState {
  Tri set = Tri::No;
  std::string name;
};

// How long a raster pattern lives.
enum Persistence : int64_t { kTempPattern = 0, kPagePattern = 1, kSessionPattern = 2 };

const size_t kMaxStreamDepth = 32;

struct Validator {
  bool strict = true;  // the state at the start is known (a whole session)
  Tri session = Tri::No, page = Tri::No;
  // The open definition: its block, or null; unknown at a fragment's start.
  const Block *open = nullptr;
  bool openKnown = true;
  std::string openName;       // the stream or font being defined
  int64_t openRows = -1;      // SourceHeight of the open image or pattern
  std::vector<uint8_t> defining;  // the data of the stream being defined
  FontState font;
  std::vector<FontState> savedFonts;  // PushGS levels
  std::map<std::string, std::vector<uint8_t>> streams;
  std::set<std::string> removedStreams;  // removed ones, known undefined
  std::set<std::string> fonts;           // downloaded, header complete
  std::set<std::string> removedFonts;
  std::map<int64_t, int64_t> patterns;   // identifier -> persistence
  std::vector<std::string> running;      // streams being executed, outermost first
  std::string *error = nullptr;

  bool Fail(const XlDecOp &op, const std::string &why) {
    std::string where;
    for (auto it = running.rbegin(); it != running.rend(); ++it) where += " in stream \"" + *it + "\"";
    *error = Format("offset %zu%s: %s %s", op.offset, where.c_str(), op.Name().c_str(), why.c_str());
    return false;
  }

  static std::string TextOf(const XlDecOp &op, uint16_t id) {
    const XlDecAttr *a = op.Find(id);
    return a && a->value.shape == XlDecShape::Array ? a->value.Text() : std::string();
  }
  static int64_t ScalarOf(const XlDecOp &op, uint16_t id, int64_t fallback) {
    const XlDecAttr *a = op.Find(id);
    return a && a->value.shape == XlDecShape::Scalar && !a->value.values.empty() ? a->value.values[0] : fallback;
  }

  bool CheckPlace(const XlDecOp &op) {
    const Where w = WhereOf(op.tag);
    bool ok = true;
    switch (w) {
      case Where::Outside:
        ok = session != Tri::Yes;
        break;
      case Where::Session:
        ok = session != Tri::No && page != Tri::Yes;
        break;
      case Where::Page:
        ok = page != Tri::No;
        break;
      case Where::SessionOrPage:
        ok = session != Tri::No;
        break;
      case Where::Anywhere:
        break;
    }
    if (!ok) {
      const char *now = page == Tri::Yes      ? "in a page"
                        : session == Tri::Yes ? "in a session outside any page"
                                              : "outside any session";
      return Fail(op, Format("%s (%s)", now, WhereText(w)));
    }
    if (!running.empty() && (op.tag == kBeginSession || op.tag == kEndSession || op.tag == kBeginPage ||
                             op.tag == kEndPage))
      return Fail(op, "inside an executed stream (a stream holds page content only)");
    return true;
  }

  bool CheckRequired(const XlDecOp &op) {
    for (const Required &r : kRequired) {
      if (r.tag != op.tag) continue;
      for (uint16_t id : r.ids)
        if (id && !op.Find(id)) return Fail(op, Format("without its %s attribute", XlDecAttributeName(id)));
    }
    if (op.tag == kBeginPage && (op.Find(kCustomMediaSize) != nullptr) != (op.Find(kCustomMediaSizeUnits) != nullptr))
      return Fail(op, "with only one of CustomMediaSize and CustomMediaSizeUnits");
    return true;
  }

  // Image, pattern, scan, stream and font definitions: a Read or End
  // operator needs its Begin, and nothing else stands between them.
  bool CheckBlock(const XlDecOp &op) {
    const Block *b = BlockOf(op.tag);
    if (!openKnown) {
      // A fragment may start inside a definition: the first End closes it, a
      // Begin shows there was none.
      if (b && op.tag == b->end) {
        openKnown = true;
        open = nullptr;
        return true;
      }
      if (b && op.tag == b->begin) openKnown = true;
      if (!openKnown) return true;
    }
    if (open) {
      if (op.tag == open->read || op.tag == kComment) return true;
      if (op.tag == open->end) return true;
      return Fail(op, Format("between %s and %s", XlDecOperatorName(open->begin), XlDecOperatorName(open->end)));
    }
    if (b && op.tag != b->begin)
      return Fail(op, Format("outside %s and %s", XlDecOperatorName(b->begin), XlDecOperatorName(b->end)));
    return true;
  }

  // The font of the current graphics-state level is undefined at page start.
  void ResetPage() {
    font = FontState{};
    savedFonts.clear();
    for (auto it = patterns.begin(); it != patterns.end();)
      it = it->second == kSessionPattern ? std::next(it) : patterns.erase(it);
  }

  bool FontDefined(const std::string &name) const {
    if (fonts.count(name)) return true;
    return !strict && !removedFonts.count(name);
  }
  bool StreamUnknownButAllowed(const std::string &name) const { return !strict && !removedStreams.count(name); }

  // Rows of an image or pattern block within the declared SourceHeight.
  bool CheckRows(const XlDecOp &op) {
    if (openRows < 0) return true;
    const int64_t start = ScalarOf(op, kStartLine, 0), rows = ScalarOf(op, kBlockHeight, 0);
    if (start < 0 || rows < 0 || start + rows > openRows)
      return Fail(op, Format("of rows %" PRId64 " to %" PRId64 " past the %" PRId64 " rows of its SourceHeight", start,
                             start + rows - 1, openRows));
    return true;
  }

  bool Execute(const XlDecOp &op, const std::string &name);

  bool Step(const XlDecOp &op) {
    if (!CheckPlace(op) || !CheckRequired(op) || !CheckBlock(op)) return false;
    switch (op.tag) {
      case kBeginSession:
        session = Tri::Yes;
        page = Tri::No;
        break;
      case kEndSession:
        session = page = Tri::No;
        streams.clear();
        fonts.clear();
        patterns.clear();
        break;
      case kBeginPage:
        session = page = Tri::Yes;
        openKnown = true;  // no definition stands open across a page's frame
        ResetPage();
        break;
      case kEndPage:
        page = Tri::No;
        session = Tri::Yes;
        openKnown = true;
        ResetPage();
        break;
      case kPushGS:
        savedFonts.push_back(font);
        break;
      case kPopGS:
        // An empty stack leaves the state as it is in a fragment.
        if (!savedFonts.empty()) {
          font = savedFonts.back();
          savedFonts.pop_back();
        } else if (!strict) {
          font.set = Tri::Unknown;
        }
        break;
      case kSetFont: {
        const std::string name = TextOf(op, kFontName);
        if (removedFonts.count(name) && !fonts.count(name))
          return Fail(op, "of font \"" + name + "\", which was removed");
        font.set = Tri::Yes;
        font.name = name;
        break;
      }
      case kText:
      case kTextPath:
        if (font.set == Tri::No) return Fail(op, "with no font set in this page (SetFont must follow BeginPage)");
        break;
      case kBeginFontHeader: {
        const std::string name = TextOf(op, kFontName);
        if (fonts.count(name)) return Fail(op, "of font \"" + name + "\", which is already defined");
        open = BlockOf(op.tag);
        openName = name;
        break;
      }
      case kEndFontHeader:
        if (open) {
          fonts.insert(openName);
          removedFonts.erase(openName);
        }
        open = nullptr;
        break;
      case kBeginChar: {
        const std::string name = TextOf(op, kFontName);
        if (!FontDefined(name)) return Fail(op, "of font \"" + name + "\", which is not defined");
        open = BlockOf(op.tag);
        break;
      }
      case kRemoveFont: {
        // Removing a font that is not there is only a warning.
        const std::string name = TextOf(op, kFontName);
        fonts.erase(name);
        removedFonts.insert(name);
        break;
      }
      case kBeginStream:
        open = BlockOf(op.tag);
        openName = TextOf(op, kStreamName);
        defining.clear();
        break;
      case kReadStream:
        if (open) defining.insert(defining.end(), op.data.begin(), op.data.end());
        break;
      case kEndStream:
        if (open) {
          streams[openName] = defining;
          removedStreams.erase(openName);
        }
        open = nullptr;
        break;
      case kExecStream: {
        const std::string name = TextOf(op, kStreamName);
        auto it = streams.find(name);
        if (it == streams.end()) {
          if (StreamUnknownButAllowed(name)) break;
          return Fail(op, "of stream \"" + name + "\", which is not defined");
        }
        if (!Execute(op, name)) return false;
        break;
      }
      case kRemoveStream: {
        const std::string name = TextOf(op, kStreamName);
        if (!streams.count(name) && !StreamUnknownButAllowed(name))
          return Fail(op, "of stream \"" + name + "\", which is not defined");
        for (const std::string &r : running)
          if (r == name) return Fail(op, "of stream \"" + name + "\" while it is executed");
        streams.erase(name);
        removedStreams.insert(name);
        break;
      }
      case kBeginImage:
      case kBeginRastPattern:
        open = BlockOf(op.tag);
        openRows = ScalarOf(op, kSourceHeight, -1);
        if (op.tag == kBeginRastPattern)
          patterns[ScalarOf(op, kPatternDefineID, 0)] = ScalarOf(op, kPatternPersistence, kTempPattern);
        break;
      case kReadImage:
      case kReadRastPattern:
        if (!CheckRows(op)) return false;
        break;
      case kBeginScan:
        open = BlockOf(op.tag);
        break;
      case kEndImage:
      case kEndRastPattern:
      case kEndScan:
      case kEndChar:
        open = nullptr;
        openRows = -1;
        break;
      case kSetBrushSource:
      case kSetPenSource:
        if (const XlDecAttr *a = op.Find(kPatternSelectID)) {
          const int64_t id = a->value.values.empty() ? 0 : a->value.values[0];
          if (strict && !patterns.count(id))
            return Fail(op, Format("of raster pattern %" PRId64 ", which is not defined", id));
        }
        break;
      default:
        break;
    }
    return true;
  }

  bool Run(const std::vector<XlDecOp> &ops) {
    for (const XlDecOp &op : ops)
      if (!Step(op)) return false;
    return true;
  }
};

// Executes a defined stream's operators in the current state.
bool Validator::Execute(const XlDecOp &op, const std::string &name) {
  for (const std::string &r : running)
    if (r == name) return Fail(op, "of stream \"" + name + "\" from inside itself");
  if (running.size() >= kMaxStreamDepth) return Fail(op, "nested too deep");
  const std::vector<uint8_t> data = streams[name];
  size_t body = 0;
  char binding = 0;
  std::string why;
  if (!XlSkipStreamHeader(data, &body, &binding, &why)) return Fail(op, "of stream \"" + name + "\": " + why);
  XlDecodeOptions options;
  options.bigEndian = binding == '(';
  options.validate = false;
  std::vector<XlDecOp> inner;
  if (!XlDecode(std::span<const uint8_t>(data).subspan(body), &inner, &why, options))
    return Fail(op, "of stream \"" + name + "\": " + why);
  running.push_back(name);
  if (!Run(inner)) return false;
  if (open && openKnown) {
    *error = Format("offset %zu: %s of stream \"%s\": the stream ends before %s", op.offset, op.Name().c_str(),
                    name.c_str(), XlDecOperatorName(open->end));
    return false;
  }
  running.pop_back();
  return true;
}

}  // namespace

bool XlValidate(const std::vector<XlDecOp> &ops, std::string *error, const XlValidateOptions &options) {
  std::string localError;
  if (!error) error = &localError;
  error->clear();
  XlStart start = options.start;
  if (start == XlStart::Auto) start = !ops.empty() && ops.front().tag == kBeginSession ? XlStart::Session : XlStart::Fragment;
  Validator v;
  v.error = error;
  if (start == XlStart::Fragment) {
    v.strict = false;
    v.session = v.page = Tri::Unknown;
    v.openKnown = false;
    v.font.set = Tri::Unknown;
  }
  if (!v.Run(ops)) return false;
  if (start == XlStart::Session && (v.session != Tri::No || v.open)) {
    const size_t end = ops.empty() ? 0 : ops.back().offset;
    *error = Format("offset %zu: the stream ends %s", end,
                    v.open ? "inside a definition" : v.page == Tri::Yes ? "inside a page" : "without EndSession");
    return false;
  }
  return true;
}
