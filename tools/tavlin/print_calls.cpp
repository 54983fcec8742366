// The GDI calls a job file's page may hold: each object of the page's
// "calls" array names a GDI function ("call") and gives its arguments by
// name. Coordinates are the context's logical units (device pixels until the
// page sets a mapping mode); objects are named by "id" and live until the
// end of the page; images are PNG files beside the job file.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <memory>
#include <vector>

#include "job_file.h"
#include "png_rows.h"
#include "print_job.h"
#include "user_input.h"

#include <win/wingdi.h>

namespace {

using json = nlohmann::json;

struct CallError {
  std::string text;
};

[[noreturn]] void Fail(const std::string &text) { throw CallError{text}; }

// ---- values -----------------------------------------------------------------

const json &Arg(const json &call, const char *key) {
  auto it = call.find(key);
  if (it == call.end()) Fail(std::string("missing \"") + key + "\"");
  return *it;
}

int IntOf(const json &v, const char *what) {
  int64_t n = 0;
  if (!JobInteger(v, &n) || n < -0x7FFFFFFF || n > 0x7FFFFFFF) Fail(std::string("\"") + what + "\" must be an integer");
  return int(n);
}


std::vector<int> Ints(const json &v, size_t n, const char *what) {
  if (!v.is_array() || v.size() != n) Fail(std::string("\"") + what + "\" must be " + std::to_string(n) + " integers");
  std::vector<int> out;
  for (const json &e : v) out.push_back(IntOf(e, what));
  return out;
}

POINT PointOf(const json &v, const char *what) {
  std::vector<int> p = Ints(v, 2, what);
  return {p[0], p[1]};
}

RECT RectOf(const json &v, const char *what) {
  std::vector<int> r = Ints(v, 4, what);
  return {r[0], r[1], r[2], r[3]};
}

std::vector<POINT> PointsOf(const json &v, const char *what) {
  if (!v.is_array()) Fail(std::string("\"") + what + "\" must be an array of points");
  std::vector<POINT> out;
  for (const json &p : v) out.push_back(PointOf(p, what));
  return out;
}

// "#RRGGBB", [r, g, b] or a COLORREF number (0x00BBGGRR).
COLORREF ColorOf(const json &v) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    unsigned r, g, b;
    char extra;
    if (s.size() == 7 && sscanf(s.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &extra) == 3) return RGB(r, g, b);
  } else if (v.is_array() && v.size() == 3) {
    std::vector<int> c = Ints(v, 3, "color");
    for (int x : c)
      if (x < 0 || x > 255) Fail("colour channels are 0 to 255");
    return RGB(c[0], c[1], c[2]);
  } else if (int64_t n = 0; JobInteger(v, &n) && n >= 0 && n <= 0xFFFFFF) {
    return COLORREF(n);
  }
  Fail("a colour is \"#RRGGBB\", [r, g, b] or a COLORREF number");
}

struct Name {
  const char *name;
  long value;
};

// One constant by its Windows name or its 32-bit number.
long NamedOne(const json &v, const std::vector<Name> &names, const char *what) {
  if (int64_t n = 0; JobInteger(v, &n) && n >= INT32_MIN && n <= int64_t(UINT32_MAX)) return long(n);
  if (const std::string *s = v.get_ptr<const std::string *>())
    for (const Name &n : names)
      if (*s == n.name) return n.value;
  Fail(std::string("unknown ") + what + " " + Echo(v.dump()));
}

// A constant, or a list of constants or-ed together.
long Named(const json &v, const std::vector<Name> &names, const char *what) {
  if (!v.is_array()) return NamedOne(v, names, what);
  long all = 0;
  for (const json &e : v) all |= NamedOne(e, names, what);
  return all;
}

#define N(x) {#x, long(x)}
const std::vector<Name> kPenStyles = {N(PS_SOLID),        N(PS_DASH),         N(PS_DOT),          N(PS_DASHDOT),
                                      N(PS_DASHDOTDOT),   N(PS_NULL),         N(PS_INSIDEFRAME),  N(PS_USERSTYLE),
                                      N(PS_ALTERNATE),    N(PS_ENDCAP_ROUND), N(PS_ENDCAP_SQUARE), N(PS_ENDCAP_FLAT),
                                      N(PS_JOIN_ROUND),   N(PS_JOIN_BEVEL),   N(PS_JOIN_MITER),   N(PS_COSMETIC),
                                      N(PS_GEOMETRIC)};
const std::vector<Name> kBrushStyles = {N(BS_SOLID), N(BS_NULL), N(BS_HATCHED)};
const std::vector<Name> kHatches = {N(HS_HORIZONTAL), N(HS_VERTICAL), N(HS_FDIAGONAL),
                                    N(HS_BDIAGONAL),  N(HS_CROSS),    N(HS_DIAGCROSS)};
const std::vector<Name> kRop2 = {N(R2_BLACK),   N(R2_NOTMERGEPEN), N(R2_MASKNOTPEN), N(R2_NOTCOPYPEN),
                                 N(R2_MASKPENNOT), N(R2_NOT),      N(R2_XORPEN),     N(R2_NOTMASKPEN),
                                 N(R2_MASKPEN), N(R2_NOTXORPEN),   N(R2_NOP),        N(R2_MERGENOTPEN),
                                 N(R2_COPYPEN), N(R2_MERGEPENNOT), N(R2_MERGEPEN),   N(R2_WHITE)};
const std::vector<Name> kFillModes = {N(ALTERNATE), N(WINDING)};
const std::vector<Name> kBkModes = {N(TRANSPARENT), N(OPAQUE)};
const std::vector<Name> kMapModes = {N(MM_TEXT),      N(MM_LOMETRIC), N(MM_HIMETRIC),  N(MM_LOENGLISH),
                                     N(MM_HIENGLISH), N(MM_TWIPS),    N(MM_ISOTROPIC), N(MM_ANISOTROPIC)};
const std::vector<Name> kStretchModes = {N(BLACKONWHITE), N(WHITEONBLACK), N(COLORONCOLOR), N(HALFTONE)};
const std::vector<Name> kRegionModes = {N(RGN_AND), N(RGN_OR), N(RGN_XOR), N(RGN_DIFF), N(RGN_COPY)};
const std::vector<Name> kRops = {N(SRCCOPY),   N(SRCPAINT),  N(SRCAND),    N(SRCINVERT), N(SRCERASE),
                                 N(NOTSRCCOPY), N(NOTSRCERASE), N(MERGECOPY), N(MERGEPAINT), N(PATCOPY),
                                 N(PATPAINT),  N(PATINVERT), N(DSTINVERT), N(BLACKNESS), N(WHITENESS)};
const std::vector<Name> kGradientModes = {N(GRADIENT_FILL_RECT_H), N(GRADIENT_FILL_RECT_V), N(GRADIENT_FILL_TRIANGLE)};
const std::vector<Name> kStock = {N(WHITE_BRUSH), N(LTGRAY_BRUSH), N(GRAY_BRUSH), N(DKGRAY_BRUSH), N(BLACK_BRUSH),
                                  N(NULL_BRUSH),  N(WHITE_PEN),    N(BLACK_PEN), N(NULL_PEN),      N(DC_BRUSH),
                                  N(DC_PEN)};
const std::vector<Name> kTextAlign = {N(TA_LEFT), N(TA_RIGHT), N(TA_CENTER), N(TA_TOP), N(TA_BOTTOM), N(TA_BASELINE),
                                     N(TA_UPDATECP)};
const std::vector<Name> kCharsets = {N(ANSI_CHARSET), N(DEFAULT_CHARSET), N(SYMBOL_CHARSET), N(SHIFTJIS_CHARSET),
                                     N(HANGUL_CHARSET), N(GB2312_CHARSET), N(CHINESEBIG5_CHARSET)};
#undef N

// A JSON string (UTF-8) as UTF-16; invalid sequences become U+FFFD.
std::u16string Utf16Of(const json &v, const char *what) {
  if (!v.is_string()) Fail(std::string("\"") + what + "\" must be a string");
  const std::string &s = v.get_ref<const std::string &>();
  std::u16string out(s.size(), u'\0');  // never more units than bytes
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out[n++] = char16_t(c);
      ++i;
      continue;
    }
    int more = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t cp = more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
    bool ok = more >= 0;
    for (int k = 1; ok && k <= more; ++k) {
      if (i + size_t(k) >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out[n++] = u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out[n++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      out[n++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out[n++] = char16_t(cp);
    }
    i += size_t(more) + 1;
  }
  out.resize(n);
  return out;
}

// ---- names looked up by hash ----------------------------------------------------

// A fixed set of names found by one hash of the name and one comparison: the
// seed is chosen so that no two names share a slot, which the table's
// constant initialisation checks when the program is compiled.
constexpr uint32_t NameHash(std::string_view name, uint32_t seed) {
  uint32_t h = 2166136261u ^ seed;  // FNV-1a
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

template <size_t N, unsigned Bits, uint32_t Seed>
class NameTable {
 public:
  template <class Names>
  explicit consteval NameTable(const Names &names) {
    for (size_t i = 0; i < N; ++i) names_[i] = names[i];
    for (int16_t &slot : slots_) slot = -1;
    for (size_t i = 0; i < N; ++i) {
      int16_t &slot = slots_[Slot(names[i])];
      if (slot != -1) throw "two names share a slot: choose another seed";
      slot = int16_t(i);
    }
  }
  // The name's index in the list, or -1.
  constexpr int Find(std::string_view name) const {
    const int i = slots_[Slot(name)];
    return i >= 0 && names_[size_t(i)] == name ? i : -1;
  }
  constexpr std::string_view Name(size_t i) const { return names_[i]; }

 private:
  static constexpr size_t Slot(std::string_view name) { return NameHash(name, Seed) >> (32 - Bits); }
  std::string_view names_[N] = {};
  int16_t slots_[size_t(1) << Bits] = {};
};

// ---- a call's arguments -----------------------------------------------------------

// The names of the arguments the calls read.
constexpr std::string_view kArgNames[] = {
    "align",  "angle",  "at",      "brush",   "call",      "charset", "color",  "corner",   "dest",
    "end",    "face",   "hatch",   "height",  "id",        "image",   "italic", "level",    "mode",
    "object", "point",  "points",  "polygons", "rect",     "rects",   "region", "rop",      "rop2",
    "size",   "source", "spacing", "src1",    "src2",      "start",   "strikeout", "string", "style",
    "styles", "triangles", "underline", "vertices", "weight", "width"};
constexpr size_t kArgCount = std::size(kArgNames);
constexpr NameTable<kArgCount, 7, 5879> kArgTable(kArgNames);

// An argument name written in the code, numbered when the program is
// compiled (a name not in kArgNames does not compile).
struct ArgKey {
  consteval ArgKey(const char *n) : index(size_t(kArgTable.Find(n))), name(n) {
    if (kArgTable.Find(n) < 0) throw "not an argument name: add it to kArgNames";
  }
  size_t index;
  const char *name;
};

// A call object's members by argument number, sorted out once per call;
// members no call reads are left aside, as before.
class CallArgs {
 public:
  explicit CallArgs(const json &call) {
    if (!call.is_object()) return;
    isObject_ = true;
    for (auto it = call.begin(); it != call.end(); ++it)
      if (const int i = kArgTable.Find(it.key()); i >= 0) args_[size_t(i)] = &it.value();
  }
  bool isObject() const { return isObject_; }
  const json *find(ArgKey key) const { return args_[key.index]; }
  bool contains(ArgKey key) const { return find(key) != nullptr; }
  // Only for a member that is there.
  const json &operator[](ArgKey key) const { return *find(key); }
  // The member, or fallback (which must outlive the use of the result).
  const json &value(ArgKey key, const json &fallback) const {
    const json *v = find(key);
    return v ? *v : fallback;
  }
  // A yes/no member: a member that is not a boolean throws the library's
  // type error, as its value() does.
  bool flag(ArgKey key, bool fallback) const {
    const json *v = find(key);
    return v ? v->get<bool>() : fallback;
  }

 private:
  bool isObject_ = false;
  const json *args_[kArgCount] = {};
};

const json &Arg(const CallArgs &call, ArgKey key) {
  const json *v = call.find(key);
  if (!v) Fail(std::string("missing \"") + key.name + "\"");
  return *v;
}

int Int(const CallArgs &call, ArgKey key) { return IntOf(Arg(call, key), key.name); }

int IntOr(const CallArgs &call, ArgKey key, int fallback) {
  const json *v = call.find(key);
  return v ? IntOf(*v, key.name) : fallback;
}

// ---- images -------------------------------------------------------------------

// A file as it stands: where, how long and when last written or changed.
struct FileStamp {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec written{}, changed{};

  static FileStamp Of(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const FileStamp &o) const {
    auto same = [](const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return known && o.known && device == o.device && inode == o.inode && size == o.size && same(written, o.written) &&
           same(changed, o.changed);
  }
};

// An image as a bottom-up DIB section, the form Windows applications usually
// hold pictures in: 24 bits a pixel (blue, green, red) for an opaque PNG, 32
// bits (blue, green, red and a zero byte) for one with transparency, laid
// over white. A palette PNG, and a grey one of 8 bits or fewer without an
// alpha channel, is a section of 1, 4 or 8 bits a pixel (the fewest that hold
// its colours) with its palette, transparent entries laid over white. The PNG
// is decoded straight into the section's rows.
struct Image {
  int width = 0, height = 0;
  int bitCount = 24;
  HBITMAP dib = nullptr;
  BYTE *bits = nullptr;
  std::vector<RGBQUAD> palette;  // the colours of an indexed section
  FileStamp stamp;               // the file as it was when read

  Image() = default;
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  ~Image() {
    if (dib) DeleteObject(dib);
  }
  // The section's header with its palette, as a BITMAPINFO.
  std::vector<BYTE> InfoBytes() const {
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + palette.size() * sizeof(RGBQUAD));
    const BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), width, height, 1, WORD(bitCount), BI_RGB, 0, 0, 0,
                                     DWORD(palette.size()), 0};
    memcpy(info.data(), &header, sizeof(header));
    if (!palette.empty()) memcpy(info.data() + sizeof(header), palette.data(), palette.size() * sizeof(RGBQUAD));
    return info;
  }
  const BITMAPINFO *Info(const std::vector<BYTE> &bytes) const {
    return reinterpret_cast<const BITMAPINFO *>(bytes.data());
  }
  size_t Stride() const { return (size_t(width) * bitCount + 31) / 32 * 4; }
  size_t Size() const { return Stride() * size_t(height); }
};

// The largest image a job may load: 16,384 pixels a side, 64 million pixels.
constexpr png_uint_32 kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 64ull << 20;

// A palette or grey PNG whose header image holds, read by libpng into a
// section of 1, 4 or 8 bits a pixel with the file's colours.
void LoadIndexedPng(const std::string &path, png_image *image, Image *out) {
  image->format = PNG_FORMAT_BGRA_COLORMAP;
  std::vector<BYTE> colormap(PNG_IMAGE_COLORMAP_SIZE(*image));
  std::vector<BYTE> indices(size_t(image->width) * image->height);
  if (!png_image_finish_read(image, nullptr, indices.data(), png_int_32(image->width), colormap.data()))
    Fail("cannot read image '" + path + "': " + image->message);
  const size_t entries = std::min<size_t>(image->colormap_entries, colormap.size() / 4);
  out->bitCount = entries <= 2 ? 1 : entries <= 16 ? 4 : 8;
  for (size_t i = 0; i < entries; ++i) {
    const BYTE *c = &colormap[i * 4];
    const unsigned a = c[3];
    const auto over = [a](unsigned v) { return BYTE((v * a + 255 * (255 - a) + 127) / 255); };
    out->palette.push_back(RGBQUAD{over(c[0]), over(c[1]), over(c[2]), 0});
  }
  const std::vector<BYTE> info = out->InfoBytes();
  void *bits = nullptr;
  out->dib = CreateDIBSection(nullptr, out->Info(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!out->dib || !bits) Fail("cannot make a bitmap of image '" + path + "'");
  out->bits = static_cast<BYTE *>(bits);
  memset(out->bits, 0, out->Size());
  // The section's rows bottom-up, each index packed at the section's depth,
  // the leftmost pixel in the high bits.
  const int depth = out->bitCount, perByte = 8 / depth;
  for (int y = 0; y < out->height; ++y) {
    const BYTE *from = &indices[size_t(y) * size_t(out->width)];
    BYTE *row = out->bits + size_t(out->height - 1 - y) * out->Stride();
    for (int x = 0; x < out->width; ++x) {
      const unsigned index = std::min<unsigned>(from[x], unsigned(entries ? entries - 1 : 0));
      row[x / perByte] |= BYTE(index << (8 - depth * (x % perByte + 1)));
    }
  }
}

// A PNG file open, its header read by libpng: the way into its pixels, the
// quick reader's or libpng's.
class PngFile {
 public:
  explicit PngFile(const std::string &path) : path_(path), file_(nullptr, fclose) {
    std::string error;
    if (!CheckUserFile(path, "image", error))
      Fail(error.rfind("cannot read", 0) == 0 ? "cannot open image '" + Echo(path, 256) + "'" : error);
    file_.reset(fopen(path.c_str(), "rb"));
    if (!file_) Fail("cannot open image '" + path + "'");
    png_image &image = header_.image;
    if (!png_image_begin_read_from_stdio(&image, file_.get()))
      Fail("'" + path + "' is not a PNG image: " + image.message);
    header_.begun = true;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
        uint64_t(image.width) * image.height > kMaxPixels)
      Fail("image '" + path + "' is too large");
    // 16-bit samples of a file that gives no gamma are sRGB, as 8-bit ones
    // are, not linear light.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    afterHeader_ = ftell(file_.get());
  }

  FILE *File() const { return file_.get(); }
  png_image *Image() { return &header_.image; }
  bool Alpha() const { return (header_.image.format & PNG_FORMAT_FLAG_ALPHA) != 0; }
  // Read as indexed colour, by libpng.
  bool Indexed() const {
    return (header_.image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 || header_.image.format == PNG_FORMAT_GRAY;
  }
  // libpng reads on after the header into rows laid out at stride bytes a
  // row (negative: the bottom row first, as a section holds them).
  void ReadWithLibpng(BYTE *bits, ptrdiff_t stride) {
    if (afterHeader_ < 0 || fseek(file_.get(), afterHeader_, SEEK_SET) != 0) Fail("cannot read image '" + path_ + "'");
    png_image &image = header_.image;
    image.format = Alpha() ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    if (!png_image_finish_read(&image, nullptr, bits, png_int_32(stride), nullptr))
      Fail("cannot read image '" + path_ + "': " + image.message);
  }

 private:
  // libpng's state of the file, freed also when the constructor fails.
  struct Header {
    png_image image;
    bool begun = false;
    Header() {
      memset(&image, 0, sizeof(image));
      image.version = PNG_IMAGE_VERSION;
    }
    ~Header() {
      if (begun) png_image_free(&image);
    }
  };
  std::string path_;
  std::unique_ptr<FILE, int (*)(FILE *)> file_;
  Header header_;
  long afterHeader_ = -1;
};

// Reads a PNG file with libpng into a new DIB section.
std::unique_ptr<Image> LoadPng(const std::string &path) {
  PngFile png(path);
  png_image &image = *png.Image();
  const bool alpha = png.Alpha();
  auto out = std::make_unique<Image>();
  out->width = int(image.width);
  out->height = int(image.height);
  if (png.Indexed()) {
    LoadIndexedPng(path, &image, out.get());
    return out;
  }
  out->bitCount = alpha ? 32 : 24;
  const std::vector<BYTE> info = out->InfoBytes();
  void *bits = nullptr;
  out->dib = CreateDIBSection(nullptr, out->Info(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!out->dib || !bits) Fail("cannot make a bitmap of image '" + path + "'");
  out->bits = static_cast<BYTE *>(bits);
  // The common kind of file goes the quick way, from the top row down; when
  // that does not take it, libpng reads on after the header, with a negative
  // row stride: the bottom row first, as the section holds them.
  const ptrdiff_t stride = ptrdiff_t(out->Stride());
  if (!PngReadRowsFast(png.File(), image.width, image.height, alpha, out->bits + (out->height - 1) * stride, -stride))
    png.ReadWithLibpng(out->bits, -stride);
  if (alpha) PngOverWhite(out->bits, out->Size());
  return out;
}

// A job that shows the same small pictures on page after page (a letter's
// logo) reads each of them once: the images a page used are kept for the
// next page, as long as their file stays as it was and they are small
// together. A large picture goes with its page.
constexpr size_t kKeptImageBytes = size_t(32) << 20;

using Images = std::map<std::string, std::unique_ptr<Image>>;

Images &KeptImages() {
  static Images *kept = new Images;  // alive to the end of the process
  return *kept;
}

std::string ImagePath(const std::string &directory, const std::string &file) {
  return !file.empty() && file[0] == '/' ? file : directory + "/" + file;
}

// The image of path: the one kept from the last page while its file is
// unchanged, else read anew.
std::unique_ptr<Image> KeptOrLoadedPng(const std::string &path) {
  const FileStamp now = FileStamp::Of(path);
  Images &kept = KeptImages();
  auto it = kept.find(path);
  if (it != kept.end() && it->second->stamp == now) {
    std::unique_ptr<Image> image = std::move(it->second);
    kept.erase(it);
    return image;
  }
  std::unique_ptr<Image> image = LoadPng(path);
  image->stamp = now;
  return image;
}

// At a page's end: its images are kept for the next, those of the page
// before that it did not use let go.
void KeepImages(const std::string &directory, Images &images) {
  Images &kept = KeptImages();
  kept.clear();
  size_t bytes = 0;
  for (auto &[file, image] : images) {
    if (!image->stamp.known || image->Size() > kKeptImageBytes - bytes) continue;
    bytes += image->Size();
    kept[ImagePath(directory, file)] = std::move(image);
  }
  images.clear();
}

// ---- the page -------------------------------------------------------------------

struct Page {
  HDC hdc;
  std::string directory;
  std::map<std::string, HGDIOBJ> objects;
  std::map<std::string, std::unique_ptr<Image>> images;

  ~Page() {
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    for (auto &o : objects) DeleteObject(o.second);
    KeepImages(directory, images);
  }

  const Image &ImageOf(const CallArgs &call) {
    const json &name = Arg(call, "image");
    if (!name.is_string()) Fail("\"image\" must be a file name");
    std::string file = name.get<std::string>();
    auto it = images.find(file);
    if (it != images.end()) return *it->second;
    return *images.emplace(file, KeptOrLoadedPng(ImagePath(directory, file))).first->second;
  }

  void Add(const CallArgs &call, HGDIOBJ object) {
    if (!object) Fail("failed (error " + std::to_string(GetLastError()) + ")");
    const json &id = Arg(call, "id");
    if (!id.is_string()) Fail("\"id\" must be a name");
    auto it = objects.find(id.get<std::string>());
    if (it != objects.end()) {
      SelectObject(hdc, GetStockObject(BLACK_PEN));
      SelectObject(hdc, GetStockObject(WHITE_BRUSH));
      DeleteObject(it->second);
      objects.erase(it);
    }
    objects[id.get<std::string>()] = object;
  }

  // An object by its id, or a stock object by its name.
  HGDIOBJ Object(const json &v) {
    if (!v.is_string()) Fail("an object is named by its id or a stock name");
    auto it = objects.find(v.get<std::string>());
    if (it != objects.end()) return it->second;
    return GetStockObject(int(Named(v, kStock, "object")));
  }

  HRGN Region(const json &v) {
    HGDIOBJ o = Object(v);
    if (GetObjectType(o) != OBJ_REGION) Fail(Echo(v.dump()) + " is not a region");
    return static_cast<HRGN>(o);
  }
};

void Check(BOOL ok) {
  if (!ok) Fail("failed (error " + std::to_string(GetLastError()) + ")");
}

// StretchBlt or BitBlt of an image through a memory context holding its
// section.
void BlitImage(Page &page, const Image &image, RECT dest, RECT source, DWORD rop) {
  HDC memory = CreateCompatibleDC(page.hdc);
  if (!memory) Fail("cannot make a memory context for the image");
  HGDIOBJ old = SelectObject(memory, image.dib);
  BOOL ok = old && old != HGDI_ERROR &&
            StretchBlt(page.hdc, dest.left, dest.top, dest.right, dest.bottom, memory, source.left, source.top,
                       source.right, source.bottom, rop);
  if (old && old != HGDI_ERROR) SelectObject(memory, old);
  DeleteDC(memory);
  Check(ok);
}

// A large picture drawn at its own size goes to GDI a band of rows at a time,
// each band a bottom-up DIB of its own, read by the quick reader while GDI
// and the driver code the band before: the driver's work and the inflating
// overlap, and only a few bands' rows are held, not the whole picture.
constexpr size_t kBandBytes = size_t(4) << 20;

// Draws the picture of a StretchDIBits call in bands when it is large (one a
// page would not keep), read the quick way, and drawn whole with SRCCOPY at
// its own size, one image pixel to a device pixel. False, with nothing
// drawn, for any other call or picture: it is then drawn whole, and any
// fault of the call found there. A file the quick reader gives up on after
// bands went out is read whole by libpng, and its remaining rows drawn from
// that.
bool DrawPngInBands(Page &page, const CallArgs &call) {
  const json &name = Arg(call, "image");
  if (!name.is_string() || call.contains("source") || page.images.count(name.get<std::string>())) return false;
  int x, y, width, height;
  try {
    if (DWORD(Named(call.value("rop", json("SRCCOPY")), kRops, "ROP")) != SRCCOPY) return false;
    const RECT dest = RectOf(Arg(call, "dest"), "dest");
    x = dest.left, y = dest.top, width = dest.right, height = dest.bottom;
  } catch (const CallError &) {
    return false;
  }
  if (GetMapMode(page.hdc) != MM_TEXT) return false;
  POINT unit[2] = {{0, 0}, {1 << 16, 1 << 16}};
  if (!LPtoDP(page.hdc, unit, 2) || unit[1].x - unit[0].x != 1 << 16 || unit[1].y - unit[0].y != 1 << 16)
    return false;
  const std::string file = name.get<std::string>();
  const std::string path = ImagePath(page.directory, file);
  PngFile png(path);
  const png_image &header = *png.Image();
  if (png.Indexed() || int64_t(header.width) != width || int64_t(header.height) != height) return false;
  const bool alpha = png.Alpha();
  Image band;
  band.width = width;
  band.bitCount = alpha ? 32 : 24;
  const size_t stride = band.Stride();
  if (stride * size_t(height) <= kKeptImageBytes) return false;
  // Bands of whole 16-row blocks, as JPEG codes them.
  const uint32_t bandRows =
      uint32_t(std::min<size_t>(size_t(height), std::max<size_t>(16, kBandBytes / stride / 16 * 16)));
  PngBandReader reader(png.File(), header.width, header.height, alpha, bandRows, stride);
  uint8_t *bits = nullptr;
  int done = 0;
  for (uint32_t rows; (rows = reader.Next(&bits)) > 0; done += int(rows)) {
    if (alpha) PngOverWhite(bits, stride * rows);
    band.height = int(rows);
    const std::vector<BYTE> info = band.InfoBytes();
    Check(StretchDIBits(page.hdc, x, y + done, width, int(rows), 0, 0, width, int(rows), bits, band.Info(info),
                        DIB_RGB_COLORS, SRCCOPY) != 0);
  }
  if (reader.Finish()) return true;
  if (done == 0) return false;
  // libpng decides on the whole file; the rows not yet drawn come from it.
  const std::unique_ptr<Image> whole = LoadPng(path);
  if (done < height) {
    const std::vector<BYTE> info = whole->InfoBytes();
    Check(StretchDIBits(page.hdc, x, y + done, width, height - done, 0, 0, width, height - done, whole->bits,
                        whole->Info(info), DIB_RGB_COLORS, SRCCOPY) != 0);
  }
  return true;
}

// ---- the calls ----------------------------------------------------------------

// The calls a page may name; a name is looked up once per call, by its hash
// (NameTable), and the call is then chosen by its number.
enum class Call {
  Unknown,
  AbortPath,
  Arc,
  BeginPath,
  BitBlt,
  Chord,
  CloseFigure,
  CombineRgn,
  CreateEllipticRgn,
  CreateHatchBrush,
  CreatePatternBrush,
  CreatePen,
  CreatePolygonRgn,
  CreateRectRgn,
  CreateSolidBrush,
  DeleteObject,
  Ellipse,
  EndPath,
  ExcludeClipRect,
  ExtCreatePen,
  ExtSelectClipRgn,
  FillPath,
  FillRect,
  FillRgn,
  GradientFill,
  IntersectClipRect,
  LineTo,
  MoveToEx,
  PaintRgn,
  PatBlt,
  Pie,
  PolyBezier,
  PolyBezierTo,
  PolyPolygon,
  Polygon,
  Polyline,
  PolylineTo,
  Rectangle,
  RestoreDC,
  RoundRect,
  SaveDC,
  SelectClipRgn,
  SelectObject,
  SetBkColor,
  SetBkMode,
  SetBrushOrgEx,
  SetMapMode,
  SetPolyFillMode,
  SetROP2,
  SetStretchBltMode,
  SetTextColor,
  SetViewportExtEx,
  SetViewportOrgEx,
  SetWindowExtEx,
  SetWindowOrgEx,
  StretchBlt,
  StretchDIBits,
  StrokeAndFillPath,
  StrokePath,
  Text
};

struct CallName {
  std::string_view name;
  Call call;
};
constexpr CallName kCallNames[] = {
    {"AbortPath", Call::AbortPath},
    {"Arc", Call::Arc},
    {"BeginPath", Call::BeginPath},
    {"BitBlt", Call::BitBlt},
    {"Chord", Call::Chord},
    {"CloseFigure", Call::CloseFigure},
    {"CombineRgn", Call::CombineRgn},
    {"CreateEllipticRgn", Call::CreateEllipticRgn},
    {"CreateHatchBrush", Call::CreateHatchBrush},
    {"CreatePatternBrush", Call::CreatePatternBrush},
    {"CreatePen", Call::CreatePen},
    {"CreatePolygonRgn", Call::CreatePolygonRgn},
    {"CreateRectRgn", Call::CreateRectRgn},
    {"CreateSolidBrush", Call::CreateSolidBrush},
    {"DeleteObject", Call::DeleteObject},
    {"Ellipse", Call::Ellipse},
    {"EndPath", Call::EndPath},
    {"ExcludeClipRect", Call::ExcludeClipRect},
    {"ExtCreatePen", Call::ExtCreatePen},
    {"ExtSelectClipRgn", Call::ExtSelectClipRgn},
    {"FillPath", Call::FillPath},
    {"FillRect", Call::FillRect},
    {"FillRgn", Call::FillRgn},
    {"GradientFill", Call::GradientFill},
    {"IntersectClipRect", Call::IntersectClipRect},
    {"LineTo", Call::LineTo},
    {"MoveToEx", Call::MoveToEx},
    {"PaintRgn", Call::PaintRgn},
    {"PatBlt", Call::PatBlt},
    {"Pie", Call::Pie},
    {"PolyBezier", Call::PolyBezier},
    {"PolyBezierTo", Call::PolyBezierTo},
    {"PolyPolygon", Call::PolyPolygon},
    {"Polygon", Call::Polygon},
    {"Polyline", Call::Polyline},
    {"PolylineTo", Call::PolylineTo},
    {"Rectangle", Call::Rectangle},
    {"RestoreDC", Call::RestoreDC},
    {"RoundRect", Call::RoundRect},
    {"SaveDC", Call::SaveDC},
    {"SelectClipRgn", Call::SelectClipRgn},
    {"SelectObject", Call::SelectObject},
    {"SetBkColor", Call::SetBkColor},
    {"SetBkMode", Call::SetBkMode},
    {"SetBrushOrgEx", Call::SetBrushOrgEx},
    {"SetMapMode", Call::SetMapMode},
    {"SetPolyFillMode", Call::SetPolyFillMode},
    {"SetROP2", Call::SetROP2},
    {"SetStretchBltMode", Call::SetStretchBltMode},
    {"SetTextColor", Call::SetTextColor},
    {"SetViewportExtEx", Call::SetViewportExtEx},
    {"SetViewportOrgEx", Call::SetViewportOrgEx},
    {"SetWindowExtEx", Call::SetWindowExtEx},
    {"SetWindowOrgEx", Call::SetWindowOrgEx},
    {"StretchBlt", Call::StretchBlt},
    {"StretchDIBits", Call::StretchDIBits},
    {"StrokeAndFillPath", Call::StrokeAndFillPath},
    {"StrokePath", Call::StrokePath},
    {"text", Call::Text}
};
consteval std::array<std::string_view, std::size(kCallNames)> CallNameList() {
  std::array<std::string_view, std::size(kCallNames)> names;
  for (size_t i = 0; i < names.size(); ++i) names[i] = kCallNames[i].name;
  return names;
}
constexpr NameTable<std::size(kCallNames), 8, 205> kCallTable(CallNameList());

Call CallOf(std::string_view name) {
  const int i = kCallTable.Find(name);
  return i >= 0 ? kCallNames[i].call : Call::Unknown;
}

// The call's name, or null when the object names none.
const std::string *CallNameOf(const CallArgs &call) {
  const json *name = call.find("call");
  return name && name->is_string() ? name->get_ptr<const std::string *>() : nullptr;
}

void Play(Page &page, const CallArgs &call) {
  const std::string *callName = CallNameOf(call);
  if (!callName) Fail("a call is an object with \"call\"");
  const std::string &name = *callName;
  const Call kind = CallOf(name);
  HDC hdc = page.hdc;

  // Objects.
  if (kind == Call::CreatePen) {
    page.Add(call, CreatePen(int(Named(Arg(call, "style"), kPenStyles, "pen style")), IntOr(call, "width", 0),
                             ColorOf(Arg(call, "color"))));
  } else if (kind == Call::ExtCreatePen) {
    const json &b = Arg(call, "brush");
    LOGBRUSH lb = {UINT(Named(b.value("style", json("BS_SOLID")), kBrushStyles, "brush style")),
                   b.contains("color") ? ColorOf(b["color"]) : 0,
                   ULONG_PTR(b.contains("hatch") ? Named(b["hatch"], kHatches, "hatch") : 0)};
    std::vector<DWORD> styles;
    if (call.contains("styles"))
      for (const json &s : call["styles"]) {
        int v = IntOf(s, "styles");
        if (v < 0) Fail("style lengths are not negative");
        styles.push_back(DWORD(v));
      }
    int width = Int(call, "width");
    if (width < 0) Fail("\"width\" is not negative");
    page.Add(call, ExtCreatePen(DWORD(Named(Arg(call, "style"), kPenStyles, "pen style")), DWORD(width), &lb,
                                DWORD(styles.size()), styles.empty() ? nullptr : styles.data()));
  } else if (kind == Call::CreateSolidBrush) {
    page.Add(call, CreateSolidBrush(ColorOf(Arg(call, "color"))));
  } else if (kind == Call::CreateHatchBrush) {
    page.Add(call, CreateHatchBrush(int(Named(Arg(call, "hatch"), kHatches, "hatch")), ColorOf(Arg(call, "color"))));
  } else if (kind == Call::CreatePatternBrush) {
    const Image &image = page.ImageOf(call);
    std::vector<BYTE> packed = image.InfoBytes();
    const size_t header = packed.size();
    packed.resize(header + image.Size());
    memcpy(packed.data() + header, image.bits, image.Size());
    page.Add(call, CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS));
  } else if (kind == Call::CreateRectRgn) {
    RECT r = RectOf(Arg(call, "rect"), "rect");
    page.Add(call, CreateRectRgn(r.left, r.top, r.right, r.bottom));
  } else if (kind == Call::CreateEllipticRgn) {
    RECT r = RectOf(Arg(call, "rect"), "rect");
    page.Add(call, CreateEllipticRgn(r.left, r.top, r.right, r.bottom));
  } else if (kind == Call::CreatePolygonRgn) {
    std::vector<POINT> pts = PointsOf(Arg(call, "points"), "points");
    page.Add(call, CreatePolygonRgn(pts.data(), int(pts.size()),
                                    int(Named(call.value("mode", json("ALTERNATE")), kFillModes, "fill mode"))));
  } else if (kind == Call::CombineRgn) {
    if (CombineRgn(page.Region(Arg(call, "id")), page.Region(Arg(call, "src1")),
                   call.contains("src2") ? page.Region(call["src2"]) : nullptr,
                   int(Named(Arg(call, "mode"), kRegionModes, "region mode"))) == ERROR)
      Check(FALSE);
  } else if (kind == Call::SelectObject) {
    HGDIOBJ o = page.Object(Arg(call, "object"));
    HGDIOBJ r = SelectObject(hdc, o);
    if (!r || r == HGDI_ERROR) Check(FALSE);
  } else if (kind == Call::DeleteObject) {
    const json &id = Arg(call, "object");
    auto it = id.is_string() ? page.objects.find(id.get<std::string>()) : page.objects.end();
    if (it == page.objects.end()) Fail("no object " + Echo(id.dump()));
    Check(DeleteObject(it->second));
    page.objects.erase(it);
  } else if (kind == Call::SelectClipRgn) {
    const json &r = Arg(call, "region");
    if (SelectClipRgn(hdc, r.is_null() ? nullptr : page.Region(r)) == ERROR) Check(FALSE);
  } else if (kind == Call::ExtSelectClipRgn) {
    const json &r = Arg(call, "region");
    if (ExtSelectClipRgn(hdc, r.is_null() ? nullptr : page.Region(r),
                         int(Named(Arg(call, "mode"), kRegionModes, "region mode"))) == ERROR)
      Check(FALSE);
  } else if (kind == Call::IntersectClipRect || kind == Call::ExcludeClipRect) {
    RECT r = RectOf(Arg(call, "rect"), "rect");
    int region = kind == Call::IntersectClipRect ? IntersectClipRect(hdc, r.left, r.top, r.right, r.bottom)
                                                 : ExcludeClipRect(hdc, r.left, r.top, r.right, r.bottom);
    if (region == ERROR) Check(FALSE);

    // State.
  } else if (kind == Call::SetROP2) {
    Check(SetROP2(hdc, int(Named(Arg(call, "rop2"), kRop2, "ROP2"))));
  } else if (kind == Call::SetPolyFillMode) {
    Check(SetPolyFillMode(hdc, int(Named(Arg(call, "mode"), kFillModes, "fill mode"))));
  } else if (kind == Call::SetBkMode) {
    Check(SetBkMode(hdc, int(Named(Arg(call, "mode"), kBkModes, "background mode"))));
  } else if (kind == Call::SetBkColor) {
    Check(SetBkColor(hdc, ColorOf(Arg(call, "color"))) != CLR_INVALID);
  } else if (kind == Call::SetTextColor) {
    Check(SetTextColor(hdc, ColorOf(Arg(call, "color"))) != CLR_INVALID);
  } else if (kind == Call::SetStretchBltMode) {
    Check(SetStretchBltMode(hdc, int(Named(Arg(call, "mode"), kStretchModes, "stretch mode"))));
  } else if (kind == Call::SetBrushOrgEx) {
    POINT p = PointOf(Arg(call, "point"), "point");
    Check(SetBrushOrgEx(hdc, p.x, p.y, nullptr));
  } else if (kind == Call::SetMapMode) {
    Check(SetMapMode(hdc, int(Named(Arg(call, "mode"), kMapModes, "mapping mode"))));
  } else if (kind == Call::SetWindowOrgEx || kind == Call::SetViewportOrgEx) {
    POINT p = PointOf(Arg(call, "point"), "point");
    Check(kind == Call::SetWindowOrgEx ? SetWindowOrgEx(hdc, p.x, p.y, nullptr) : SetViewportOrgEx(hdc, p.x, p.y, nullptr));
  } else if (kind == Call::SetWindowExtEx || kind == Call::SetViewportExtEx) {
    POINT s = PointOf(Arg(call, "size"), "size");
    Check(kind == Call::SetWindowExtEx ? SetWindowExtEx(hdc, s.x, s.y, nullptr) : SetViewportExtEx(hdc, s.x, s.y, nullptr));
  } else if (kind == Call::SaveDC) {
    Check(SaveDC(hdc));
  } else if (kind == Call::RestoreDC) {
    Check(RestoreDC(hdc, IntOr(call, "level", -1)));

    // Figures.
  } else if (kind == Call::MoveToEx || kind == Call::LineTo) {
    POINT p = PointOf(Arg(call, "point"), "point");
    Check(kind == Call::MoveToEx ? MoveToEx(hdc, p.x, p.y, nullptr) : LineTo(hdc, p.x, p.y));
  } else if (kind == Call::Polyline || kind == Call::Polygon) {
    std::vector<POINT> pts = PointsOf(Arg(call, "points"), "points");
    Check(kind == Call::Polyline ? Polyline(hdc, pts.data(), int(pts.size())) : Polygon(hdc, pts.data(), int(pts.size())));
  } else if (kind == Call::PolylineTo || kind == Call::PolyBezier || kind == Call::PolyBezierTo) {
    std::vector<POINT> pts = PointsOf(Arg(call, "points"), "points");
    DWORD n = DWORD(pts.size());
    Check(kind == Call::PolylineTo ? PolylineTo(hdc, pts.data(), n)
          : kind == Call::PolyBezier ? PolyBezier(hdc, pts.data(), n)
                                 : PolyBezierTo(hdc, pts.data(), n));
  } else if (kind == Call::PolyPolygon) {
    const json &polys = Arg(call, "polygons");
    if (!polys.is_array()) Fail("\"polygons\" must be an array of point arrays");
    std::vector<POINT> pts;
    std::vector<INT> counts;
    for (const json &poly : polys) {
      std::vector<POINT> p = PointsOf(poly, "polygons");
      pts.insert(pts.end(), p.begin(), p.end());
      counts.push_back(INT(p.size()));
    }
    Check(PolyPolygon(hdc, pts.data(), counts.data(), int(counts.size())));
  } else if (kind == Call::Rectangle || kind == Call::Ellipse) {
    RECT r = RectOf(Arg(call, "rect"), "rect");
    Check(kind == Call::Rectangle ? Rectangle(hdc, r.left, r.top, r.right, r.bottom)
                              : Ellipse(hdc, r.left, r.top, r.right, r.bottom));
  } else if (kind == Call::RoundRect) {
    RECT r = RectOf(Arg(call, "rect"), "rect");
    POINT c = PointOf(Arg(call, "corner"), "corner");
    Check(RoundRect(hdc, r.left, r.top, r.right, r.bottom, c.x, c.y));
  } else if (kind == Call::Arc || kind == Call::Chord || kind == Call::Pie) {
    RECT r = RectOf(Arg(call, "rect"), "rect");
    POINT s = PointOf(Arg(call, "start"), "start"), e = PointOf(Arg(call, "end"), "end");
    auto fn = kind == Call::Arc ? Arc : kind == Call::Chord ? Chord : Pie;
    Check(fn(hdc, r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y));
  } else if (kind == Call::BeginPath) {
    Check(BeginPath(hdc));
  } else if (kind == Call::EndPath) {
    Check(EndPath(hdc));
  } else if (kind == Call::CloseFigure) {
    Check(CloseFigure(hdc));
  } else if (kind == Call::AbortPath) {
    Check(AbortPath(hdc));
  } else if (kind == Call::StrokePath) {
    Check(StrokePath(hdc));
  } else if (kind == Call::FillPath) {
    Check(FillPath(hdc));
  } else if (kind == Call::StrokeAndFillPath) {
    Check(StrokeAndFillPath(hdc));

    // Areas, images and gradients.
  } else if (kind == Call::FillRgn) {
    Check(FillRgn(hdc, page.Region(Arg(call, "region")), static_cast<HBRUSH>(page.Object(Arg(call, "brush")))));
  } else if (kind == Call::PaintRgn) {
    Check(PaintRgn(hdc, page.Region(Arg(call, "region"))));
  } else if (kind == Call::FillRect) {
    RECT r = RectOf(Arg(call, "rect"), "rect");
    Check(FillRect(hdc, &r, static_cast<HBRUSH>(page.Object(Arg(call, "brush")))));
  } else if (kind == Call::PatBlt) {
    RECT d = RectOf(Arg(call, "dest"), "dest");
    Check(PatBlt(hdc, d.left, d.top, d.right, d.bottom, DWORD(Named(call.value("rop", json("PATCOPY")), kRops, "ROP"))));
  } else if (kind == Call::StretchDIBits && DrawPngInBands(page, call)) {
    // Drawn in bands as it was read.
  } else if (kind == Call::StretchDIBits || kind == Call::StretchBlt || kind == Call::BitBlt) {
    const Image &image = page.ImageOf(call);
    DWORD rop = DWORD(Named(call.value("rop", json("SRCCOPY")), kRops, "ROP"));
    RECT source = call.contains("source") ? RectOf(call["source"], "source") : RECT{0, 0, image.width, image.height};
    RECT dest;
    if (kind == Call::BitBlt) {
      POINT at = PointOf(Arg(call, "point"), "point");
      dest = {at.x, at.y, source.right, source.bottom};
    } else {
      dest = RectOf(Arg(call, "dest"), "dest");
    }
    if (kind == Call::StretchDIBits) {
      const std::vector<BYTE> info = image.InfoBytes();
      Check(StretchDIBits(hdc, dest.left, dest.top, dest.right, dest.bottom, source.left, source.top, source.right,
                          source.bottom, image.bits, image.Info(info), DIB_RGB_COLORS, rop) != 0);
    } else {
      BlitImage(page, image, dest, source, rop);
    }
  } else if (kind == Call::GradientFill) {
    const json &vs = Arg(call, "vertices");
    if (!vs.is_array() || vs.empty()) Fail("\"vertices\" must be an array of vertices");
    std::vector<TRIVERTEX> vertices;
    for (const json &v : vs) {
      POINT p = PointOf(Arg(v, "point"), "point");
      COLORREF c = ColorOf(Arg(v, "color"));
      vertices.push_back({p.x, p.y, COLOR16(GetRValue(c) << 8), COLOR16(GetGValue(c) << 8), COLOR16(GetBValue(c) << 8), 0});
    }
    std::vector<ULONG> mesh;
    ULONG mode;
    ULONG count;
    if (call.contains("triangles")) {
      for (const json &t : call["triangles"])
        for (int i : Ints(t, 3, "triangles")) mesh.push_back(ULONG(i));
      mode = GRADIENT_FILL_TRIANGLE;
      count = ULONG(mesh.size() / 3);
    } else {
      for (const json &r : Arg(call, "rects"))
        for (int i : Ints(r, 2, "rects")) mesh.push_back(ULONG(i));
      mode = ULONG(Named(call.value("mode", json("GRADIENT_FILL_RECT_H")), kGradientModes, "gradient mode"));
      count = ULONG(mesh.size() / 2);
    }
    if (mesh.empty()) Fail("a gradient needs rectangles or triangles");
    Check(GradientFill(hdc, vertices.data(), ULONG(vertices.size()), mesh.data(), count, mode));
  } else if (kind == Call::Text) {
    // A string in a font made for the call: face, height (negative: the em
    // height), weight, italic, underline, strike-out, angle (tenths of a
    // degree), colour, an
    // optional spacing array and the alignment.
    static const json kDefaultCharset("DEFAULT_CHARSET"), kDefaultFace("Arial"), kDefaultAlign = json::array();
    std::u16string text = Utf16Of(Arg(call, "string"), "string");
    LOGFONTW lf = {};
    lf.lfHeight = IntOr(call, "height", -40);
    lf.lfWeight = IntOr(call, "weight", FW_NORMAL);
    lf.lfItalic = call.flag("italic", false) ? 1 : 0;
    lf.lfUnderline = call.flag("underline", false) ? 1 : 0;
    lf.lfStrikeOut = call.flag("strikeout", false) ? 1 : 0;
    lf.lfEscapement = lf.lfOrientation = IntOr(call, "angle", 0);
    lf.lfCharSet = BYTE(Named(call.value("charset", kDefaultCharset), kCharsets, "character set"));
    std::u16string face = Utf16Of(call.value("face", kDefaultFace), "face");
    if (face.size() >= LF_FACESIZE) Fail("\"face\" is longer than 31 characters");
    memcpy(lf.lfFaceName, face.data(), face.size() * sizeof(char16_t));
    std::vector<INT> spacing;
    if (call.contains("spacing")) {
      const json &sp = call["spacing"];
      if (!sp.is_array() || sp.size() != text.size()) Fail("\"spacing\" must give one integer per character");
      for (const json &e : sp) spacing.push_back(IntOf(e, "spacing"));
    }
    HFONT font = CreateFontIndirectW(&lf);
    Check(font != nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    COLORREF oldColor = SetTextColor(hdc, call.contains("color") ? ColorOf(call["color"]) : RGB(0, 0, 0));
    UINT oldAlign = SetTextAlign(hdc, UINT(Named(call.value("align", kDefaultAlign), kTextAlign, "alignment")));
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    POINT at = PointOf(Arg(call, "at"), "at");
    BOOL ok = ExtTextOutW(hdc, at.x, at.y, 0, nullptr, reinterpret_cast<LPCWSTR>(text.data()), UINT(text.size()),
                          spacing.empty() ? nullptr : spacing.data());
    SetBkMode(hdc, oldMode);
    SetTextAlign(hdc, oldAlign);
    SetTextColor(hdc, oldColor);
    SelectObject(hdc, old);
    DeleteObject(font);
    Check(ok);
  } else {
    Fail("unknown call " + Echo(name));
  }
}

}  // namespace

bool PlayPageCalls(HDC hdc, const nlohmann::json &calls, const std::string &jobDirectory, std::string &error) {
  static const std::string kNoName = "?";
  if (calls.is_null()) return true;
  if (!calls.is_array()) {
    error = "a page's \"calls\" must be an array";
    return false;
  }
  Page page{hdc, jobDirectory.empty() ? std::string(".") : jobDirectory, {}, {}};
  for (size_t i = 0; i < calls.size(); ++i) {
    const CallArgs call(calls[i]);
    const std::string *callName = CallNameOf(call);
    const std::string &name = callName ? *callName : kNoName;
    try {
      Play(page, call);
    } catch (const CallError &e) {
      error = "call " + std::to_string(i + 1) + " (" + Echo(name) + "): " + e.text;
      return false;
    } catch (const std::exception &e) {
      error = "call " + std::to_string(i + 1) + " (" + Echo(name) + "): " + e.what();
      return false;
    }
  }
  return true;
}
