// The keyed settings text: parsing and writing back verbatim lines, first-match
// lookup and in-place update, integer and quoted-string values, UTF-8 files.
//
// A document keeps its text once. The text read (a file's bytes, or a UTF-16
// text turned into the same form) holds every line followed by CR LF; a
// section read is the place of its name and the range of its lines in it,
// and a line read is found by its offset. Lines set later are kept in a
// second text, each as a record; a line read that is replaced points to its
// record. The form is UTF-8, generalised so that an unpaired surrogate of a
// UTF-16 text takes the three bytes its code unit would: every UTF-16 text
// comes back unit for unit. The keys of a section are found through an index
// of its first key-value line of each key, made when a key is first looked up,
// under a hash keyed by a secret of the document's own.
#include "settings_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMadeName = 0x80000000u;  // a section kept in the made text
constexpr uint32_t kMadeLine = 0x80000000u;  // a line reference to a made line
// The texts are addressed by 32-bit offsets below the flag bit.
constexpr size_t kMaxText = 0x7FFFFFFFu;

// ---- the text form

void AppendCodeUnit(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The bytes of n UTF-16 units.
size_t EncodedSize(const char16_t *p, size_t n) {
  size_t cb = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (IsHigh(c) && i + 1 < n && IsLow(p[i + 1])) cb += 4, ++i;
    else cb += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  }
  return cb;
}

void Encode(std::string &out, const char16_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (IsHigh(c) && i + 1 < n && IsLow(p[i + 1])) {
      AppendCodeUnit(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(p[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendCodeUnit(out, c);
    }
  }
}

std::string Encoded(const char16_t *p, size_t n) {
  std::string out;
  out.reserve(EncodedSize(p, n));
  Encode(out, p, n);
  return out;
}

// The sequence at p (the texts hold only whole sequences): its length and
// its code point.
size_t Sequence(const unsigned char *p, uint32_t *pc) {
  const unsigned char c = p[0];
  if (c < 0x80) return *pc = c, 1;
  if (c < 0xE0) return *pc = (uint32_t(c & 0x1F) << 6) | (p[1] & 0x3F), 2;
  if (c < 0xF0) return *pc = (uint32_t(c & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F), 3;
  *pc = (uint32_t(c & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  return 4;
}

// The UTF-16 units of the bytes, at most nMax of them (a pair that does not
// fit whole gives its first unit), into pOut when given; the count.
size_t Decode(std::string_view bytes, char16_t *pOut, size_t nMax = SIZE_MAX) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  size_t n = 0;
  for (size_t i = 0; i < bytes.size() && n < nMax;) {
    uint32_t c;
    i += Sequence(p + i, &c);
    if (c >= 0x10000) {
      c -= 0x10000;
      if (pOut) pOut[n] = static_cast<char16_t>(0xD800 + (c >> 10));
      if (++n == nMax) break;
      if (pOut) pOut[n] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else if (pOut) {
      pOut[n] = static_cast<char16_t>(c);
    }
    ++n;
  }
  return n;
}

std::u16string Decoded(std::string_view bytes, size_t nMax = SIZE_MAX) {
  std::u16string out(Decode(bytes, nullptr, nMax), u'\0');
  Decode(bytes, out.data(), nMax);
  return out;
}

// The bytes cut to nMax UTF-16 units: a view of them, or, when the cut falls
// inside a pair, the cut text in *pScratch.
std::string_view CutToUnits(std::string_view bytes, size_t nMax, std::string *pScratch) {
  if (bytes.size() <= nMax) return bytes;  // a unit takes at least one byte
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  size_t n = 0, i = 0;
  while (i < bytes.size()) {
    uint32_t c;
    const size_t len = Sequence(p + i, &c);
    const size_t units = c >= 0x10000 ? 2 : 1;
    if (n + units > nMax) {
      if (n == nMax) return bytes.substr(0, i);
      // Room for the first unit of the pair alone.
      *pScratch = std::string(bytes.substr(0, i));
      AppendCodeUnit(*pScratch, 0xD800 + ((c - 0x10000) >> 10));
      return *pScratch;
    }
    n += units;
    i += len;
  }
  return bytes;
}

// ---- lines

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A line's kind, key and value (before they are cut to their longest).
struct Parts {
  SettingLineKind kind;
  std::string_view key, value;
};

Parts Classify(std::string_view line) {
  size_t b = 0;
  while (b < line.size() && IsBlank(line[b])) ++b;
  if (b < line.size() && line[b] == ';') return {SLK_COMMENT, {}, {}};
  Parts parts{SLK_KEYLESS, line, {}};
  const size_t eq = line.find('=');
  if (eq != std::string_view::npos) {
    parts.key = Trim(line.substr(0, eq));
    parts.value = Trim(line.substr(eq + 1));
  }
  if (!parts.key.empty()) parts.kind = SLK_KEYVALUE;
  return parts;
}

// The name of a header line, or false when the line is none (not cut).
bool HeaderName(std::string_view line, std::string_view *pName) {
  size_t b = 0;
  while (b < line.size() && IsBlank(line[b])) ++b;
  if (b >= line.size() || line[b] != '[') return false;
  const size_t close = line.find(']', b + 1);
  if (close == std::string_view::npos || close == b + 1) return false;
  *pName = line.substr(b + 1, close - b - 1);
  return true;
}

// The end of the line that begins at `at`: the offset of its CR LF.
size_t LineEnd(const std::string &text, size_t at) {
  for (;;) {
    const void *p = memchr(text.data() + at, '\r', text.size() - at);
    // Every line of a text ends with CR LF.
    const size_t cr = static_cast<const char *>(p) - text.data();
    if (text[cr + 1] == '\n') return cr;
    at = cr + 1;
  }
}

// A key's hash under a secret key of 128 bits (SipHash-1-3): without the
// secret, no set of key names can be made to share its slots, so reading a
// section takes time in proportion to it whatever its key names.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void SipRound(uint64_t v[4]) {
  v[0] += v[1], v[1] = Rotl(v[1], 13), v[1] ^= v[0], v[0] = Rotl(v[0], 32);
  v[2] += v[3], v[3] = Rotl(v[3], 16), v[3] ^= v[2];
  v[0] += v[3], v[3] = Rotl(v[3], 21), v[3] ^= v[0];
  v[2] += v[1], v[1] = Rotl(v[1], 17), v[1] ^= v[2], v[2] = Rotl(v[2], 32);
}

uint64_t Hash(const uint64_t secret[2], std::string_view s) {
  uint64_t v[4] = {secret[0] ^ 0x736f6d6570736575ull, secret[1] ^ 0x646f72616e646f6dull,
                   secret[0] ^ 0x6c7967656e657261ull, secret[1] ^ 0x7465646279746573ull};
  const size_t nWhole = s.size() & ~size_t(7);
  for (size_t i = 0; i < nWhole; i += 8) {
    uint64_t m = 0;
    for (int b = 0; b < 8; ++b) m |= uint64_t(static_cast<unsigned char>(s[i + b])) << (8 * b);
    v[3] ^= m;
    SipRound(v);
    v[0] ^= m;
  }
  uint64_t m = uint64_t(s.size()) << 56;
  for (size_t b = 0; nWhole + b < s.size(); ++b) m |= uint64_t(static_cast<unsigned char>(s[nWhole + b])) << (8 * b);
  v[3] ^= m;
  SipRound(v);
  v[0] ^= m;
  v[2] ^= 0xFF;
  SipRound(v), SipRound(v), SipRound(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

// A secret for a document's key hashes: random, else (should the system
// have no randomness to give) the document's address and the time.
void MakeSecret(const void *pOwner, uint64_t secret[2]) {
  GUID guid{};
  if (CoCreateGuid(&guid) == S_OK) {
    memcpy(secret, &guid, 16);
    return;
  }
  secret[0] = reinterpret_cast<uintptr_t>(pOwner);
  secret[1] = GetTickCount64();
}

void FailAlloc() { SetLastError(ERROR_NOT_ENOUGH_MEMORY); }

bool Empty(LPCWSTR psz) { return !psz || !psz[0]; }

size_t Len(const char16_t *p) { return std::char_traits<char16_t>::length(p); }

}  // namespace

struct SettingText {
  // A section: where it stands, and the end of its lines read. It stands at
  // its header line in the read text; or, with kMadeName, at a record in the
  // made text (its name's length, the name, where its lines read begin) for a
  // section made by an update or whose name is no piece of its header line;
  // kNone stands for the lines before the first header.
  struct Section {
    uint32_t at;
    uint32_t end;
  };
  struct MadeLine {
    uint32_t at;  // its text in the made text
    uint32_t len;
    uint32_t next;  // the section's next made line, or kNone
  };
  // The first key-value line of each key of a section: line references
  // (a read line's offset, or kMadeLine with a made line's number), kNone
  // for a free slot.
  struct KeyIndex {
    std::vector<uint32_t> slots;
    size_t nKeys = 0;
  };

  std::string read;  // every line read, each followed by CR LF
  size_t readFrom = 0;  // where the lines begin (after a byte-order mark)
  std::string made;  // the texts of the lines set, and names that are no header's
  std::vector<Section> sections;
  std::vector<MadeLine> madeLines;
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> added;  // section: first and last made line
  std::unordered_map<uint32_t, uint32_t> replaced;  // read line: the made line that replaces it
  mutable std::unordered_map<uint32_t, KeyIndex> indexes;  // by section
  mutable uint64_t secret[2] = {};  // of the indexes' hashes, made with the first
  mutable bool bSecret = false;
  // The last sections looked up by name (kNone: none of that name), while
  // the document had nSections sections.
  struct Found {
    std::string name;
    uint32_t nSection = kNone;
    size_t nSections = SIZE_MAX;
  };
  mutable Found found[4];
  mutable unsigned nextFound = 0;

  std::string_view Name(const Section &s) const {
    if (s.at == kNone) return {};
    if (s.at & kMadeName) {
      uint32_t len;
      memcpy(&len, made.data() + (s.at & ~kMadeName), 4);
      return std::string_view(made).substr((s.at & ~kMadeName) + 4, len);
    }
    std::string_view name;
    HeaderName(std::string_view(read).substr(s.at, LineEnd(read, s.at) - s.at), &name);
    std::string unused;  // a name cut inside a pair stands in the made text
    return CutToUnits(name, STX_MAX_SECTION_NAME, &unused);
  }

  // Where the lines read of a section begin.
  size_t Begin(const Section &s) const {
    if (s.at == kNone) return readFrom;
    if (s.at & kMadeName) {
      uint32_t len, begin;
      memcpy(&len, made.data() + (s.at & ~kMadeName), 4);
      memcpy(&begin, made.data() + (s.at & ~kMadeName) + 4 + len, 4);
      return begin;
    }
    return LineEnd(read, s.at) + 2;
  }

  // The text of a line by its reference (a line read that was replaced: its
  // new text).
  std::string_view Line(uint32_t ref) const {
    if (!(ref & kMadeLine) && !replaced.empty()) {
      const auto it = replaced.find(ref);
      if (it != replaced.end()) ref = kMadeLine | it->second;
    }
    if (ref & kMadeLine) {
      const MadeLine &m = madeLines[ref & ~kMadeLine];
      return std::string_view(made).substr(m.at, m.len);
    }
    return std::string_view(read).substr(ref, LineEnd(read, ref) - ref);
  }

  // Every line of section i in order, by reference (a replaced line read by
  // its made line), to fn(ref, text).
  template <typename Fn>
  void ForEachLine(uint32_t i, Fn &&fn) const {
    const Section &s = sections[i];
    for (size_t at = Begin(s); at < s.end;) {
      const size_t end = LineEnd(read, at);
      const uint32_t ref = static_cast<uint32_t>(at);
      fn(ref, replaced.empty() ? std::string_view(read).substr(at, end - at) : Line(ref));
      at = end + 2;
    }
    const auto it = added.find(i);
    for (uint32_t m = it == added.end() ? kNone : it->second.first; m != kNone; m = madeLines[m].next)
      fn(kMadeLine | m, Line(kMadeLine | m));
  }

  // The first section of that name, or kNone.
  uint32_t FindSection(const std::string &name) const {
    for (const Found &f : found)
      if (f.nSections == sections.size() && f.name == name) return f.nSection;
    uint32_t nFound = kNone;
    for (size_t i = 0; i < sections.size(); ++i)
      if (Name(sections[i]) == name) {
        nFound = static_cast<uint32_t>(i);
        break;
      }
    found[nextFound++ % 4] = {name, nFound, sections.size()};
    return nFound;
  }

  // A line's key as the lookups compare it: cut to its longest.
  static std::string_view Key(std::string_view line, std::string *pScratch) {
    const Parts parts = Classify(line);
    if (parts.kind != SLK_KEYVALUE) return {};
    return CutToUnits(parts.key, STX_MAX_KEY, pScratch);
  }

  // The slot of the key in the index: its line's, or the free slot where it
  // would go.
  size_t Slot(const KeyIndex &index, std::string_view key) const {
    const size_t n = index.slots.size();
    std::string scratch;
    for (size_t at = ((Hash(secret, key) >> 32) * n) >> 32;; at = at + 1 == n ? 0 : at + 1)
      if (index.slots[at] == kNone || Key(Line(index.slots[at]), &scratch) == key) return at;
  }

  // The index of section i with room for nMore keys besides its own.
  KeyIndex &Index(uint32_t i, size_t nMore = 0) const {
    auto it = indexes.find(i);
    if (it != indexes.end() && (it->second.nKeys + nMore) * 2 < it->second.slots.size()) return it->second;
    size_t nLines = nMore;
    std::string scratch;
    ForEachLine(i, [&](uint32_t, std::string_view line) { nLines += Classify(line).kind == SLK_KEYVALUE; });
    if (!bSecret) MakeSecret(this, secret), bSecret = true;
    KeyIndex index;
    // An index that grows keeps room for as many keys again.
    index.slots.assign(std::max<size_t>(nLines * (nMore ? 4 : 2) + 1, 8), kNone);
    ForEachLine(i, [&](uint32_t ref, std::string_view line) {
      const std::string_view key = Key(line, &scratch);
      if (key.empty()) return;
      const size_t at = Slot(index, key);
      if (index.slots[at] == kNone) index.slots[at] = ref, ++index.nKeys;
    });
    KeyIndex &kept = indexes[i];
    kept = std::move(index);
    return kept;
  }

  // The first key-value line of the key in section i, or kNone.
  uint32_t FindLine(uint32_t i, const std::string &key) const {
    if (i == kNone || key.empty()) return kNone;
    const KeyIndex &index = Index(i);
    return index.slots[Slot(index, key)];
  }

  // A section of the name whose lines read begin and end at `begin`.
  uint32_t AddSection(std::string_view name, uint32_t begin = 0) {
    if (made.size() + name.size() + 8 > kMaxText) throw std::bad_alloc();
    const uint32_t at = static_cast<uint32_t>(made.size());
    const uint32_t len = static_cast<uint32_t>(name.size());
    made.append(reinterpret_cast<const char *>(&len), 4);
    made += name;
    made.append(reinterpret_cast<const char *>(&begin), 4);
    sections.push_back({kMadeName | at, begin});
    return static_cast<uint32_t>(sections.size() - 1);
  }

  uint32_t MakeLine(std::string_view text) {
    if (made.size() + text.size() > kMaxText || madeLines.size() >= kMadeLine - 1) throw std::bad_alloc();
    madeLines.push_back({static_cast<uint32_t>(made.size()), static_cast<uint32_t>(text.size()), kNone});
    made += text;
    return static_cast<uint32_t>(madeLines.size() - 1);
  }

  // The sections of the text read, from readFrom on; every line of it ends
  // with CR LF.
  void ReadSections() {
    size_t nHeaders = 1;
    for (size_t at = readFrom; at < read.size(); at = LineEnd(read, at) + 2) {
      size_t b = at;
      while (IsBlank(read[b])) ++b;
      nHeaders += read[b] == '[';
    }
    sections.reserve(nHeaders);
    std::string scratch;
    for (size_t at = readFrom; at < read.size();) {
      const size_t end = LineEnd(read, at);
      std::string_view name;
      if (HeaderName(std::string_view(read).substr(at, end - at), &name)) {
        const std::string_view cut = CutToUnits(name, STX_MAX_SECTION_NAME, &scratch);
        if (cut.data() == scratch.data()) AddSection(cut, static_cast<uint32_t>(end + 2));
        else sections.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(end + 2)});
      } else if (sections.empty()) {
        sections.push_back({kNone, static_cast<uint32_t>(at)});
      }
      at = end + 2;
      sections.back().end = static_cast<uint32_t>(at);
    }
  }
};

namespace {

// A document over a text whose every line ends with CR LF.
SettingText *DocumentOver(std::string &&text, size_t from) {
  SettingText *pDoc = new (std::nothrow) SettingText;
  if (!pDoc) {
    FailAlloc();
    return nullptr;
  }
  try {
    pDoc->read = std::move(text);
    pDoc->readFrom = from;
    pDoc->ReadSections();
  } catch (const std::bad_alloc &) {
    delete pDoc;
    FailAlloc();
    return nullptr;
  }
  return pDoc;
}

std::u16string Escape(LPCWSTR pszText) {
  std::u16string out = u"\"";
  for (const char16_t *p = pszText; *p; ++p) {
    switch (*p) {
    case u'\n': out += u"\\n"; break;
    case u'\r': out += u"\\r"; break;
    case u'"': out += u"\\\""; break;
    case u'\'': out += u"\\'"; break;
    case u'\\': out += u"\\\\"; break;
    default: out += *p;
    }
  }
  out += u'"';
  return out;
}

// The line of key in the section, or kNone; *pnSection the section (kNone
// when the document has none of that name).
uint32_t Lookup(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, uint32_t *pnSection = nullptr) {
  if (pnSection) *pnSection = kNone;
  if (!pDoc) return kNone;
  const uint32_t nSection = pDoc->FindSection(Encoded(pszSection, Len(pszSection)));
  if (pnSection) *pnSection = nSection;
  const size_t cchKey = Len(pszKey);
  if (nSection == kNone || cchKey > STX_MAX_KEY) return kNone;  // keys are cut to their longest
  return pDoc->FindLine(nSection, Encoded(pszKey, cchKey));
}

// The value of a line, cut to its longest.
std::string_view ValueOf(const SettingText *pDoc, uint32_t ref, std::string *pScratch) {
  return CutToUnits(Classify(pDoc->Line(ref)).value, STX_MAX_VALUE, pScratch);
}

} // namespace

SettingText *Stx_CreateDocument() {
  SettingText *pDoc = new (std::nothrow) SettingText;
  if (!pDoc) FailAlloc();
  return pDoc;
}

void Stx_FreeDocument(SettingText *pDoc) { delete pDoc; }

SettingText *Stx_ParseText(LPCWSTR pText, size_t cch) {
  if (!pText || cch == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The piece after the last CR LF is a line of its own: it gets its CR LF.
  const bool bEnded = cch >= 2 && pText[cch - 2] == u'\r' && pText[cch - 1] == u'\n';
  const size_t cb = EncodedSize(pText, cch) + (bEnded ? 0 : 2);
  if (cb > kMaxText) {
    FailAlloc();
    return nullptr;
  }
  std::string text;
  try {
    text.reserve(cb);
    Encode(text, pText, cch);
    if (!bEnded) text += "\r\n";
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return nullptr;
  }
  return DocumentOver(std::move(text), 0);
}

std::vector<SettingSectionView> Stx_Outline(const SettingText *pDoc) {
  std::vector<SettingSectionView> outline;
  if (!pDoc) return outline;
  std::string scratch;
  for (uint32_t i = 0; i < pDoc->sections.size(); ++i) {
    SettingSectionView &section = outline.emplace_back();
    section.name = Decoded(pDoc->Name(pDoc->sections[i]));
    pDoc->ForEachLine(i, [&](uint32_t, std::string_view text) {
      const Parts parts = Classify(text);
      section.lines.push_back({parts.kind, Decoded(text), Decoded(CutToUnits(parts.key, STX_MAX_KEY, &scratch)),
                               Decoded(CutToUnits(parts.value, STX_MAX_VALUE, &scratch))});
    });
  }
  return outline;
}

LPWSTR Stx_Serialize(const SettingText *pDoc, DWORD *pcbText) {
  if (pcbText) *pcbText = 0;
  if (!pDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Counted first, then written.
  auto Walk = [pDoc](char16_t *pOut) {
    size_t n = 0;
    auto Put = [&](std::string_view bytes) { n += Decode(bytes, pOut ? pOut + n : nullptr); };
    bool lastKeyValue = false;
    for (uint32_t i = 0; i < pDoc->sections.size(); ++i) {
      const std::string_view name = pDoc->Name(pDoc->sections[i]);
      if (!name.empty()) {
        Put("[");
        Put(name);
        Put("]\r\n");
      }
      pDoc->ForEachLine(i, [&](uint32_t, std::string_view line) {
        Put(line);
        Put("\r\n");
        lastKeyValue = Classify(line).kind == SLK_KEYVALUE;
      });
      if (i + 1 < pDoc->sections.size() && lastKeyValue) Put("\r\n");
    }
    return n;
  };
  const size_t cch = Walk(nullptr);
  if (cch > 0x7fffffffu / sizeof(WCHAR) - 1) {
    FailAlloc();
    return nullptr;
  }
  LPWSTR pText = static_cast<LPWSTR>(malloc((cch + 1) * sizeof(WCHAR)));
  if (!pText) {
    FailAlloc();
    return nullptr;
  }
  Walk(pText);
  pText[cch] = 0;
  if (pcbText) *pcbText = static_cast<DWORD>(cch * sizeof(WCHAR));
  return pText;
}

void Stx_FreeText(LPWSTR pText) { free(pText); }

namespace {

thread_local std::string t_fileProblem;

// Refuses a file with a sentence naming its problem: false.
bool Refuse(const std::string &sentence, DWORD dwError = ERROR_INVALID_DATA) {
  Stx_NoteFileProblem(sentence);
  SetLastError(dwError);
  return false;
}

// The length of the well-formed UTF-8 sequence at p (at most n bytes left),
// or 0 when it is none.
size_t Utf8Sequence(const unsigned char *p, size_t n) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
  else return 0;
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

} // namespace

const char *Stx_FileProblem() { return t_fileProblem.c_str(); }

void Stx_NoteFileProblem(const std::string &sentence) {
  if (t_fileProblem.empty()) t_fileProblem = sentence;
}

void Stx_ClearFileProblem() { t_fileProblem.clear(); }

namespace {

// Whether the bytes are a settings file's (else refused and the problem
// noted); *pSkip the bytes of its byte-order mark.
bool CheckFileBytes(const char *pBytes, size_t cb, size_t *pSkip) {
  const auto *p = reinterpret_cast<const unsigned char *>(pBytes);
  if (cb > STX_MAX_FILE_SIZE)
    return Refuse("It is larger than a settings file can be (" + std::to_string(STX_MAX_FILE_SIZE) + " bytes).",
                  ERROR_FILE_TOO_LARGE);
  if (!p || cb == 0) return Refuse("It is empty.");
  if (cb >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
    return Refuse("It is UTF-16 text; a settings file is UTF-8.", ERROR_NO_UNICODE_TRANSLATION);
  size_t skip = 0;
  if (cb >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) skip = 3;
  // Zero bytes: UTF-16 without its mark when every other byte is one, else
  // no text at all.
  size_t nZeroEven = 0, nZeroOdd = 0;
  for (size_t i = skip; i < cb; ++i)
    if (!p[i]) ((i - skip) % 2 ? nZeroOdd : nZeroEven)++;
  if (nZeroEven + nZeroOdd) {
    const size_t half = (cb - skip) / 2;
    if (half && (nZeroOdd * 4 >= half * 3 || nZeroEven * 4 >= half * 3))
      return Refuse("It is UTF-16 text; a settings file is UTF-8.", ERROR_NO_UNICODE_TRANSLATION);
    return Refuse("It is not text: it holds zero bytes.", ERROR_NO_UNICODE_TRANSLATION);
  }
  bool bLf = false, bCr = false;
  for (size_t i = skip; i < cb;) {
    if (p[i] == '\r') {
      if (i + 1 < cb && p[i + 1] == '\n') {
        i += 2;
        continue;
      }
      if (i + 1 < cb) bCr = true;
      ++i;
      continue;
    }
    if (p[i] == '\n') {
      bLf = true;
      ++i;
      continue;
    }
    const size_t n = Utf8Sequence(p + i, cb - i);
    if (!n)
      return Refuse("It is not UTF-8 text (a byte that UTF-8 does not allow at offset " + std::to_string(i) + ").",
                    ERROR_NO_UNICODE_TRANSLATION);
    i += n;
  }
  if (bLf) return Refuse("Its lines end in LF only, not CR LF.");
  if (bCr) return Refuse("Its lines end in CR only, not CR LF.");
  if (cb - skip < 2 || p[cb - 2] != '\r' || p[cb - 1] != '\n')
    return Refuse("It ends inside a line: the file was cut short.", ERROR_HANDLE_EOF);
  *pSkip = skip;
  return true;
}

} // namespace

SettingText *Stx_ParseFileBytes(const char *pBytes, size_t cb) {
  size_t skip = 0;
  if (!CheckFileBytes(pBytes, cb, &skip)) return nullptr;
  std::string text;
  try {
    text.assign(pBytes, cb);
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return nullptr;
  }
  return DocumentOver(std::move(text), skip);
}

SettingText *Stx_ReadFile(LPCWSTR pszPath) {
  if (Empty(pszPath)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(hFile) != FILE_TYPE_DISK) {
    CloseHandle(hFile);
    Refuse("It is not a regular file.", ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Read within the limit whatever size the file claims: one byte past it
  // tells a file that is too large. The text is read into the room its size
  // asks for, and becomes the document's own.
  LARGE_INTEGER size = {};
  const size_t cbExpected = GetFileSizeEx(hFile, &size) && size.QuadPart > 0
                                ? static_cast<size_t>(std::min<LONGLONG>(size.QuadPart, STX_MAX_FILE_SIZE))
                                : 0;
  std::string bytes;
  try {
    bytes.reserve(std::max<size_t>(cbExpected + 1, 1u << 16));
  } catch (const std::bad_alloc &) {
    CloseHandle(hFile);
    FailAlloc();
    return nullptr;
  }
  for (;;) {
    const size_t room = static_cast<size_t>(STX_MAX_FILE_SIZE) + 1 - bytes.size();
    if (room == 0) break;
    const size_t at = bytes.size();
    // What is left of the room taken, or more when the file has grown.
    const size_t left = bytes.capacity() - at;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(room, left ? std::min<size_t>(left, 1u << 20) : 1u << 20));
    try {
      bytes.resize(at + want);
    } catch (const std::bad_alloc &) {
      CloseHandle(hFile);
      FailAlloc();
      return nullptr;
    }
    DWORD cbRead = 0;
    if (!ReadFile(hFile, bytes.data() + at, want, &cbRead, nullptr)) {
      const DWORD dwError = GetLastError();
      CloseHandle(hFile);
      SetLastError(dwError);
      return nullptr;
    }
    bytes.resize(at + cbRead);
    if (cbRead == 0) break;
  }
  CloseHandle(hFile);
  size_t skip = 0;
  if (!CheckFileBytes(bytes.data(), bytes.size(), &skip)) return nullptr;
  return DocumentOver(std::move(bytes), skip);
}

BOOL Stx_WriteFile(const SettingText *pDoc, LPCWSTR pszPath) {
  if (!pDoc || Empty(pszPath)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD cbText = 0;
  LPWSTR pText = Stx_Serialize(pDoc, &cbText);
  if (!pText) return FALSE;
  const int cch = static_cast<int>(cbText / sizeof(WCHAR));
  HANDLE hFile = CreateFileW(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    Stx_FreeText(pText);
    return FALSE;
  }
  std::vector<char> bytes;
  BOOL bOk = FALSE;
  try {
    bytes.assign(3 + static_cast<size_t>(cch) * 3, 0);
    bytes[0] = '\xEF';
    bytes[1] = '\xBB';
    bytes[2] = '\xBF';
    int cbUtf8 = 0;
    if (cch > 0) cbUtf8 = WideCharToMultiByte(CP_UTF8, 0, pText, cch, bytes.data() + 3, cch * 3, nullptr, nullptr);
    if (cch == 0) SetLastError(ERROR_INVALID_DATA);
    if (cbUtf8 > 0) {
      if (bytes[3 + cbUtf8 - 1] == 0) --cbUtf8;
      const DWORD cbAll = 3 + static_cast<DWORD>(cbUtf8);
      DWORD cbDone = 0;
      bOk = TRUE;
      while (cbDone < cbAll) {
        DWORD cbWritten = 0;
        if (!WriteFile(hFile, bytes.data() + cbDone, cbAll - cbDone, &cbWritten, nullptr) || cbWritten == 0) {
          if (GetLastError() == NO_ERROR) SetLastError(ERROR_WRITE_FAULT);
          bOk = FALSE;
          break;
        }
        cbDone += cbWritten;
      }
    }
  } catch (const std::bad_alloc &) {
    FailAlloc();
  }
  const DWORD dwError = GetLastError();
  CloseHandle(hFile);
  Stx_FreeText(pText);
  if (!bOk) SetLastError(dwError);
  return bOk;
}

BOOL Stx_HasSection(const SettingText *pDoc, LPCWSTR pszSection) {
  if (Empty(pszSection) || !pDoc) return FALSE;
  uint32_t nSection = kNone;
  try {
    nSection = pDoc->FindSection(Encoded(pszSection, Len(pszSection)));
  } catch (const std::bad_alloc &) {
    FailAlloc();
  }
  return nSection != kNone ? TRUE : FALSE;
}

BOOL Stx_BeginsWithMark(const SettingText *pDoc) {
  return pDoc && pDoc->read.compare(pDoc->readFrom, 3, "\xEF\xBB\xBF") == 0 ? TRUE : FALSE;
}

BOOL Stx_GetRaw(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszDefault, LPWSTR pBuf,
                DWORD cchBuf) {
  if (Empty(pszKey) || !pBuf || cchBuf == 0 || Empty(pszSection)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(pBuf, 0, cchBuf * sizeof(WCHAR));
  try {
    const uint32_t ref = Lookup(pDoc, pszSection, pszKey);
    if (ref != kNone) {
      std::string scratch;
      const std::string_view value = ValueOf(pDoc, ref, &scratch);
      if (!value.empty()) {
        Decode(value, pBuf, cchBuf - 1);
        return TRUE;
      }
    }
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
  const size_t n = pszDefault ? std::min<size_t>(Len(pszDefault), cchBuf - 1) : 0;
  if (n) memcpy(pBuf, pszDefault, n * sizeof(WCHAR));
  return TRUE;
}

BOOL Stx_SetRaw(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue) {
  if (!pDoc || Empty(pszSection) || Empty(pszKey) || !pszValue || !pszValue[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::string text = Encoded(pszKey, Len(pszKey));
    text += '=';
    Encode(text, pszValue, Len(pszValue));
    uint32_t nSection = kNone;
    const uint32_t ref = Lookup(pDoc, pszSection, pszKey, &nSection);
    // A failure leaves the lines as they were (a section made for the line
    // stays, empty).
    if (nSection == kNone) nSection = pDoc->AddSection(Encoded(pszSection, Len(pszSection)));
    if (ref == kNone) pDoc->Index(nSection, 1);
    std::string scratch;
    const std::string newKey(SettingText::Key(text, &scratch));
    const uint32_t m = pDoc->MakeLine(text);
    if (ref == kNone) {
      auto it = pDoc->added.find(nSection);
      if (it == pDoc->added.end()) it = pDoc->added.emplace(nSection, std::make_pair(m, m)).first;
      else pDoc->madeLines[it->second.second].next = m, it->second.second = m;
      // The line is its key's first unless the section had it already.
      SettingText::KeyIndex &index = pDoc->Index(nSection);
      if (!newKey.empty()) {
        const size_t at = pDoc->Slot(index, newKey);
        if (index.slots[at] == kNone) index.slots[at] = kMadeLine | m, ++index.nKeys;
      }
    } else {
      if (ref & kMadeLine) {
        SettingText::MadeLine &old = pDoc->madeLines[ref & ~kMadeLine];
        old.at = pDoc->madeLines[m].at;
        old.len = pDoc->madeLines[m].len;
        pDoc->madeLines.pop_back();
      } else {
        pDoc->replaced[ref] = m;
      }
      // A line whose key the update changes leaves the index to be made anew.
      if (newKey != Encoded(pszKey, Len(pszKey))) pDoc->indexes.erase(nSection);
    }
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
  return TRUE;
}

INT32 Stx_ParseDecimal(LPCWSTR pszText) {
  if (!pszText) return 0;
  const char16_t *p = pszText;
  while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f') ++p;
  bool neg = false;
  if (*p == u'+' || *p == u'-') neg = *p++ == u'-';
  long long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    if (v > 2147483648LL) v = 2147483648LL;
  }
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<INT32>(v);
}

BOOL Stx_SetInt(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 nValue) {
  char sz[16];
  snprintf(sz, sizeof sz, "%d", nValue);
  WCHAR wsz[16] = {};
  for (size_t i = 0; sz[i]; ++i) wsz[i] = static_cast<WCHAR>(sz[i]);
  return Stx_SetRaw(pDoc, pszSection, pszKey, wsz);
}

BOOL Stx_GetInt(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 *pnValue) {
  if (Empty(pszSection) || Empty(pszKey) || !pnValue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR buf[64];
  if (!Stx_GetRaw(pDoc, pszSection, pszKey, u"0", buf, 64)) return FALSE;
  *pnValue = Stx_ParseDecimal(buf);
  return TRUE;
}

BOOL Stx_SetString(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszText) {
  if (!pszText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string quoted;
  try {
    quoted = Escape(pszText);
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
  return Stx_SetRaw(pDoc, pszSection, pszKey, quoted.c_str());
}

BOOL Stx_SetStringA(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCSTR pszText) {
  if (!pszText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int cch = MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
  if (cch <= 0) return FALSE;
  std::u16string wide;
  try {
    wide.resize(static_cast<size_t>(cch));
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
  if (MultiByteToWideChar(CP_ACP, 0, pszText, -1, wide.data(), cch) <= 0) return FALSE;
  return Stx_SetString(pDoc, pszSection, pszKey, wide.c_str());
}

BOOL Stx_GetString(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf) {
  if (Empty(pszSection) || Empty(pszKey) || !pBuf || cchBuf == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR raw[1024];
  if (!Stx_GetRaw(pDoc, pszSection, pszKey, u"", raw, 1024)) return FALSE;
  size_t n = Len(raw);
  if (n == 0) return TRUE;
  const WCHAR *p = raw;
  if (*p == u'"') {
    ++p;
    --n;
  }
  // The closing quote goes when the stored value has more than one unit.
  if (Len(raw) > 1 && n > 0 && p[n - 1] == u'"') --n;
  memset(pBuf, 0, cchBuf * sizeof(WCHAR));
  DWORD out = 0;
  for (size_t i = 0; i < n && out < cchBuf - 1; ++i) {
    WCHAR c = p[i];
    if (c == u'\\') {
      if (i + 1 >= n) break;
      const WCHAR e = p[++i];
      switch (e) {
      case u'"': c = u'"'; break;
      case u'\'': c = u'\''; break;
      case u'\\': c = u'\\'; break;
      case u'n': c = u'\n'; break;
      case u'r': c = u'\r'; break;
      default: continue;
      }
    }
    pBuf[out++] = c;
  }
  return TRUE;
}

BOOL Stx_HasValue(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey) {
  if (Empty(pszSection) || Empty(pszKey)) return FALSE;
  try {
    const uint32_t ref = Lookup(pDoc, pszSection, pszKey);
    std::string scratch;
    return ref != kNone && !ValueOf(pDoc, ref, &scratch).empty();
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
}

BOOL Stx_GetStringWhole(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf) {
  if (!pBuf || cchBuf == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Stx_HasValue(pDoc, pszSection, pszKey)) return Stx_GetString(pDoc, pszSection, pszKey, pBuf, cchBuf);
  // Values hold at most STX_MAX_VALUE units, and their texts no more.
  std::vector<WCHAR> whole(STX_MAX_VALUE + 2, 0);
  if (!Stx_GetString(pDoc, pszSection, pszKey, whole.data(), static_cast<DWORD>(whole.size()))) return FALSE;
  const size_t n = Len(whole.data());
  if (n >= cchBuf) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memset(pBuf, 0, cchBuf * sizeof(WCHAR));
  memcpy(pBuf, whole.data(), n * sizeof(WCHAR));
  return TRUE;
}

BOOL Stx_GetStringA(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPSTR pBuf, DWORD cbBuf) {
  if (!pBuf || cbBuf == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR wide[1024] = {};
  if (!Stx_GetString(pDoc, pszSection, pszKey, wide, 1024)) return FALSE;
  return WideCharToMultiByte(CP_ACP, 0, wide, -1, pBuf, static_cast<int>(std::min<DWORD>(cbBuf, INT_MAX)), nullptr,
                             nullptr) > 0;
}
