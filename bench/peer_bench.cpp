// End to end against the peer PCL XL writer: `tavlin print` and Ghostscript's
// pxlcolor device at 600 dpi print the same jobs, generated here: a photo
// over the whole A4 sheet (4,960 x 7,016 pixels), 1,000 pages of text (40
// lines in three fonts, a box and a circle per page) and 50 mixed pages (20
// lines of text, a box, a circle and a small picture each). The photo is
// printed by both in one compression family at a time: JPEG (tavlin at the
// peer's fixed quality 75, 4:2:0) and delta row. Both read the same
// compressed picture: tavlin the PNG file, the peer the PNG's own zlib stream
// through its Flate filter with the PNG row predictors; a third line gives
// the peer reading the raw pixels instead. The image blocks of each output
// are decoded to show the compression really used (the peer may fall back to
// another for some). Where ISA-L's igzip and libjpeg-turbo's cjpeg are
// installed, the JPEG photo is also set against the floor of the work: igzip
// inflating the PNG's image data (rewrapped as a gzip file) followed by cjpeg
// coding the raw pixels at the same quality and sampling. Two cases set
// tavlin against itself: the fixed cost of a job, two blank pages, against
// `tavlin --help`, and the document sheet opened and cancelled (`tavlin ui`)
// against the paper preview (`tavlin preview`).
//
// Each program runs as a whole process, the programs of a case taking turns
// (A, B, A, B ...), so that each run of tavlin has a run of the other beside
// it in time: the figures are tavlin's time and peak memory as the median of
// the ratios of those pairs, with their smallest and largest, then the medians
// of each program's own figures. At the end the summary gives each row of
// the speed targets with its figure now and its target. The peer's cases are
// skipped when `gs` is not installed.
//
// The run pins itself to two cores (the last two it may use) unless told
// otherwise:
//   peer_bench [--pairs N] [--cpus LIST|all] [--only CASE,...] [--bin DIR]
// --pairs sets the pairs per case (default 5, or TAVLIN_BENCH_RUNS); --cpus
// the cores (taskset's list form, "all" for no pinning); --only runs the
// cases named (photo-jpeg, photo-delta, text, mixed, blank, ui); --bin
// measures the tavlin of another build folder's bin/.
#include <png.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include "testing/xl_decoder.h"

namespace {

// The page: A4 at 600 dpi, the photo over the whole sheet.
constexpr int kDpi = 600;
constexpr int kPhotoWidth = 4960, kPhotoHeight = 7016;
constexpr int kTextPages = 1000, kLinesPerPage = 40;

// A photograph's kind of content: smooth light, edges and fine texture.
std::vector<unsigned char> PhotoPixels() {
  std::vector<unsigned char> rgb(size_t(kPhotoWidth) * kPhotoHeight * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double u = double(x) / kPhotoWidth, v = double(y) / kPhotoHeight;
      const double light = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v) * std::cos(4.0 * v - 2.0 * u);
      const bool stripe = (int(std::hypot(x - 2400.0, y - 3000.0)) / 180) % 2 == 0;
      const int noise = int(seed >> 27) - 16;
      unsigned char *p = &rgb[(size_t(y) * kPhotoWidth + x) * 3];
      p[0] = static_cast<unsigned char>(std::clamp(int(220 * light) + (stripe ? 25 : 0) + noise, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp(int(160 * light + 60 * v) + noise, 0, 255));
      p[2] = static_cast<unsigned char>(std::clamp(int(120 * (1 - light) + 90 * u) + (stripe ? 0 : 30) + noise, 0, 255));
    }
  }
  return rgb;
}

bool WritePng(const std::string &path, const std::vector<unsigned char> &rgb, int width = kPhotoWidth,
              int height = kPhotoHeight) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * width * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}

const char *kDevmode =
    "\"devmode\": {\"dmPaperSize\": 9, \"dmOrientation\": 1, \"dmPrintQuality\": 600, \"dmYResolution\": 600, "
    "\"dmColor\": 2}";

// Device pixels of the job files to PostScript points, y up.
double Pt(double px) { return px * 72.0 / kDpi; }
constexpr double kPageHeightPt = 842.0;
// The printable area's origin on the sheet, in device pixels.
constexpr int kLeft = 100, kTop = 99;

// The PNG's image data, its IDAT chunks joined: one zlib stream of rows, each
// led by its filter type byte.
bool WriteZlibStream(const std::string &png, const std::string &out) {
  std::ifstream in(png, std::ios::binary);
  std::ofstream z(out, std::ios::binary);
  unsigned char head[8];
  if (!in.read(reinterpret_cast<char *>(head), 8)) return false;
  std::vector<char> data;
  while (in.read(reinterpret_cast<char *>(head), 8)) {
    const uint32_t length = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
    data.resize(size_t(length) + 4);  // and the chunk's CRC
    if (!in.read(data.data(), std::streamsize(data.size()))) return false;
    if (memcmp(head + 4, "IDAT", 4) == 0) z.write(data.data(), length);
  }
  return bool(z.flush());
}

// The PNG's image data as a gzip file: its deflate data between the zlib
// header and checksum, with the gzip header, and the CRC and length of the
// inflated rows after it.
bool WriteGzip(const std::string &zlibPath, const std::string &out) {
  std::ifstream in(zlibPath, std::ios::binary);
  const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
  if (data.size() < 6) return false;
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<unsigned char *>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  std::vector<unsigned char> rows(1 << 20);
  uLong crc = crc32(0, nullptr, 0), length = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = rows.data();
    z.avail_out = static_cast<uInt>(rows.size());
    result = inflate(&z, Z_NO_FLUSH);
    const uInt n = static_cast<uInt>(rows.size() - z.avail_out);
    crc = crc32(crc, rows.data(), n);
    length += n;
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  std::ofstream gz(out, std::ios::binary);
  const unsigned char header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
  gz.write(reinterpret_cast<const char *>(header), sizeof header);
  gz.write(reinterpret_cast<const char *>(data.data() + 2), std::streamsize(data.size() - 6));
  const uint32_t trailer[2] = {uint32_t(crc), uint32_t(length)};  // little-endian, as gzip wants
  gz.write(reinterpret_cast<const char *>(trailer), sizeof trailer);
  return bool(gz.flush());
}

// A picture as PostScript at device pixel (x, y), one image pixel to a device
// pixel, its pixels read from source (a file and filters).
std::string ImagePs(const std::string &source, int x, int y, int width, int height) {
  std::ostringstream ps;
  ps << "gsave /DeviceRGB setcolorspace " << Pt(kLeft + x) << " " << kPageHeightPt - Pt(kTop + y + height)
     << " translate " << Pt(width) << " " << Pt(height) << " scale\n"
     << "<< /ImageType 1 /Width " << width << " /Height " << height
     << " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" << width << " 0 0 -" << height << " 0 " << height
     << "] /DataSource " << source << " >> image grestore\n";
  return ps.str();
}

std::string FlateSource(const std::string &zlib, int width) {
  return "(" + zlib + ") (r) file << /Predictor 15 /Colors 3 /Columns " + std::to_string(width) +
         " /BitsPerComponent 8 >> /FlateDecode filter";
}

// The photo as PostScript, over the whole sheet.
std::string PhotoPs(const std::string &source) {
  return "%!PS\n<< /PageSize [595 842] >> setpagedevice\n" +
         ImagePs(source, -kLeft, -kTop, kPhotoWidth, kPhotoHeight) + "showpage\n";
}

// The mixed pages' picture: the photo's top left corner, as wide as the
// narrowest picture the driver sends in JPEG (1,280 pixels; a narrower one
// goes in delta row whatever the settings ask), so that both programs code
// it in JPEG.
constexpr int kSmallWidth = 1280, kSmallHeight = 800, kMixedPages = 50, kMixedLines = 20;

void WriteJobs(const std::string &dir) {
  // tavlin's settings for each family: JPEG at the quality and sampling of
  // the peer's quantisation tables (quality 75, 4:2:0), and delta row.
  const std::pair<const char *, const char *> families[] = {
      {"jpeg", "{\"nCompressMode\": 4, \"nJpegCompressRatio\": 75, \"nJpegSamplingRate\": 2}"},
      {"delta", "{\"nCompressMode\": 3}"}};
  for (const auto &[family, oemdev] : families)
    std::ofstream(dir + "/photo_" + family + ".json")
        << "{\"document\": \"Photo\", " << kDevmode << ", \"oemdev\": " << oemdev
        << ", \"pages\": [{\"calls\": [{\"call\": \"StretchDIBits\", \"image\": \"photo.png\", \"dest\": [" << -kLeft
        << ", " << -kTop << ", " << kPhotoWidth << ", " << kPhotoHeight << "]}]}]}\n";
  std::ofstream(dir + "/photo_raw.ps") << PhotoPs("(" + dir + "/photo.rgb) (r) file");
  std::ofstream(dir + "/photo_png.ps") << PhotoPs(FlateSource(dir + "/photo.zlib", kPhotoWidth));

  // Text: the same lines in the job file and in PostScript (the peer's
  // metric-compatible faces of the three families).
  const char *faces[3] = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};
  const char *psFaces[3] = {"/NimbusSans-Regular", "/NimbusRoman-Regular", "/NimbusMonoPS-Regular"};
  auto line = [](int page, int i) {
    return "Page " + std::to_string(page + 1) + ", line " + std::to_string(i + 1) +
           ": the quick brown fox jumps over the lazy dog 0123456789";
  };
  std::ofstream text(dir + "/text.json");
  text << "{\"document\": \"Text\", " << kDevmode << ", \"pages\": [\n";
  for (int page = 0; page < kTextPages; ++page) {
    text << (page ? ",\n" : "") << "{\"calls\": [";
    for (int i = 0; i < kLinesPerPage; ++i)
      text << "{\"call\": \"text\", \"at\": [300, " << 300 + i * 150 << "], \"string\": \"" << line(page, i)
           << "\", \"face\": \"" << faces[i % 3] << "\", \"height\": -100}, ";
    text << "{\"call\": \"Rectangle\", \"rect\": [3400, 6200, 4300, 6700]}, "
         << "{\"call\": \"Ellipse\", \"rect\": [2300, 6200, 2800, 6700]}]}";
  }
  text << "]}\n";
  std::ofstream tps(dir + "/text.ps");
  tps << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n";
  auto psPage = [&](std::ostream &ps, int page, int lines) {
    for (int i = 0; i < lines; ++i)
      ps << psFaces[i % 3] << " 12 selectfont " << Pt(kLeft + 300) << " "
         << kPageHeightPt - Pt(kTop + 300 + i * 150 + 80) << " moveto (" << line(page, i) << ") show\n";
    ps << "1 setlinewidth " << Pt(kLeft + 3400) << " " << kPageHeightPt - Pt(kTop + 6700) << " " << Pt(900) << " "
       << Pt(500) << " rectstroke newpath " << Pt(kLeft + 2550) << " " << kPageHeightPt - Pt(kTop + 6450) << " "
       << Pt(250) << " 0 360 arc stroke\n";
  };
  for (int page = 0; page < kTextPages; ++page) {
    psPage(tps, page, kLinesPerPage);
    tps << "showpage\n";
  }

  // Mixed pages: text, the figures and the small picture below the text, in
  // JPEG at the peer's quality.
  std::ofstream mixed(dir + "/mixed.json");
  mixed << "{\"document\": \"Mixed\", " << kDevmode
        << ", \"oemdev\": {\"nCompressMode\": 4, \"nJpegCompressRatio\": 75, \"nJpegSamplingRate\": 2}"
        << ", \"pages\": [\n";
  std::ofstream mps(dir + "/mixed.ps");
  mps << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n";
  for (int page = 0; page < kMixedPages; ++page) {
    mixed << (page ? ",\n" : "") << "{\"calls\": [";
    for (int i = 0; i < kMixedLines; ++i)
      mixed << "{\"call\": \"text\", \"at\": [300, " << 300 + i * 150 << "], \"string\": \"" << line(page, i)
            << "\", \"face\": \"" << faces[i % 3] << "\", \"height\": -100}, ";
    mixed << "{\"call\": \"StretchDIBits\", \"image\": \"small.png\", \"dest\": [300, 3500, " << kSmallWidth << ", "
          << kSmallHeight << "]}, "
          << "{\"call\": \"Rectangle\", \"rect\": [3400, 6200, 4300, 6700]}, "
          << "{\"call\": \"Ellipse\", \"rect\": [2300, 6200, 2800, 6700]}]}";
    psPage(mps, page, kMixedLines);
    mps << ImagePs(FlateSource(dir + "/small.zlib", kSmallWidth), 300, 3500, kSmallWidth, kSmallHeight)
        << "showpage\n";
  }
  mixed << "]}\n";
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  long long bytes = 0;
  bool ok = false;
};

// Runs a command as a process of its own: wall time and peak memory. The
// child is forked from this small process (its peak starts from this one's
// size at the fork), its output thrown away.
Run Measure(const std::vector<std::string> &argv, const std::string &home, const std::string &output) {
  if (!output.empty()) std::filesystem::remove(output);
  Run r;
  fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!home.empty()) setenv("TAVLIN_HOME", home.c_str(), 1);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKiB = usage.ru_maxrss;
  std::error_code ec;
  if (!output.empty()) r.bytes = static_cast<long long>(std::filesystem::file_size(output, ec));
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !ec;
  return r;
}

// The median of a list and its smallest and largest values.
struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  // An even count: the mean of the middle two.
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

// The image blocks of a spool file: how many of its ReadImage blocks use
// the compression mode wanted, of how many ("JPEG 195/195").
std::string ImageBlocks(const std::string &path, int wanted) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The PCL XL stream: from its header line after the PJL job header to the
  // universal exit in front of the PJL trailer.
  const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  const std::string_view exit = "\x1b%-12345X";
  const size_t language = text.find("ENTER LANGUAGE");
  const size_t start = language == text.npos ? text.npos : text.find('\n', language);
  size_t end = text.rfind(exit);
  for (size_t before; end != text.npos && end > 0 && (before = text.rfind(exit, end - 1)) != text.npos &&
                      before > start && text.substr(before).starts_with(std::string(exit) + "@PJL");)
    end = before;
  if (start == text.npos || end == text.npos || end <= start) return "no stream";
  std::vector<XlDecOp> ops;
  std::string error;
  XlDecodeOptions options;
  options.validate = false;
  if (!XlDecodeStream(std::span<const uint8_t>(bytes).subspan(start + 1, end - start - 1), &ops, &error, options))
    return "undecodable: " + error;
  int all = 0, inMode = 0;
  for (const XlDecOp &op : ops) {
    if (op.Name() != "ReadImage") continue;
    ++all;
    const XlDecAttr *mode = op.Find("CompressMode");
    if (mode && !mode->value.values.empty() && mode->value.values[0] == wanted) ++inMode;
  }
  const char *name = wanted == 2 ? "JPEG" : wanted == 3 ? "delta row" : "mode";
  return std::string(name) + " " + std::to_string(inMode) + "/" + std::to_string(all);
}

// One program's command line in a case.
struct Program {
  const char *name;
  std::vector<std::string> argv;
  std::string output;  // empty: the program writes no file to look at
  bool tavlin = false;  // runs with the benchmark's state folder
};

// The blank job takes a few milliseconds a run, so one busy moment of the
// machine would move the median of a few pairs: it runs ten times as many.
constexpr int kBlankPairScale = 10;

struct Case {
  const char *key;   // for --only
  const char *name;
  int imageMode;  // the compression mode of the image blocks, or 0
  std::vector<Program> programs;  // tavlin first, then those it is set against
  int pairScale = 1;  // pairs of this case per pair asked for
};

// A case's figures, pair by pair, for the programs after the first.
struct Result {
  std::vector<std::vector<Run>> runs;  // by program, by pair
  Spread TimeRatio(size_t p) const {
    std::vector<double> v;
    for (size_t i = 0; i < runs[0].size(); ++i) v.push_back(runs[0][i].seconds / runs[p][i].seconds);
    return SpreadOf(v);
  }
  Spread PeakRatio(size_t p) const {
    std::vector<double> v;
    for (size_t i = 0; i < runs[0].size(); ++i) v.push_back(double(runs[0][i].peakKiB) / double(runs[p][i].peakKiB));
    return SpreadOf(v);
  }
  double PeakMiB(size_t p) const {
    std::vector<double> v;
    for (const Run &r : runs[p]) v.push_back(r.peakKiB / 1024.0);
    return SpreadOf(v).median;
  }
  double Seconds(size_t p) const {
    std::vector<double> v;
    for (const Run &r : runs[p]) v.push_back(r.seconds);
    return SpreadOf(v).median;
  }
};

std::string Figure(const Spread &s, const char *unit) {
  char text[64];
  snprintf(text, sizeof text, "%.2f%s (%.2f-%.2f)", s.median, unit, s.low, s.high);
  return text;
}

// Pins this process (and so every program it starts) to the cores given in
// taskset's list form ("2,3", "4-5"), or by default to the last two it may
// use. Returns the cores as text, or "all" when not pinned.
std::string Pin(const std::string &wanted) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "all";
  std::vector<int> cores;
  if (wanted == "all") return "all";
  if (wanted.empty()) {
    for (int c = CPU_SETSIZE - 1; c >= 0 && cores.size() < 2; --c)
      if (CPU_ISSET(c, &allowed)) cores.insert(cores.begin(), c);
  } else {
    std::istringstream in(wanted);
    std::string item;
    while (std::getline(in, item, ',')) {
      int from = 0, to = 0;
      char dash = 0;
      std::istringstream one(item);
      if (!(one >> from)) return "";
      to = from;
      if (one >> dash && (dash != '-' || !(one >> to))) return "";
      for (int c = from; c <= to && c < CPU_SETSIZE; ++c)
        if (c >= 0) cores.push_back(c);
    }
  }
  if (cores.empty()) return "";
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cores) CPU_SET(c, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) return "";
  std::string text;
  for (int c : cores) text += (text.empty() ? "" : ",") + std::to_string(c);
  return text;
}

bool Wanted(const std::string &only, const char *key) {
  if (only.empty()) return true;
  std::istringstream in(only);
  std::string item;
  while (std::getline(in, item, ','))
    if (item == key) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  int runs = std::max(1, atoi(getenv("TAVLIN_BENCH_RUNS") ? getenv("TAVLIN_BENCH_RUNS") : "5"));
  std::string cpus, only, bin = TAVLIN_BENCH_BIN_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--pairs" && hasValue) {
      runs = std::max(1, atoi(argv[++i]));
    } else if (a == "--cpus" && hasValue) {
      cpus = argv[++i];
    } else if (a == "--only" && hasValue) {
      only = argv[++i];
    } else if (a == "--bin" && hasValue) {
      bin = argv[++i];
    } else {
      fprintf(stderr, "usage: peer_bench [--pairs N] [--cpus LIST|all] [--only CASE,...] [--bin DIR]\n");
      return 2;
    }
  }
  const std::string pinned = Pin(cpus);
  if (pinned.empty()) {
    fprintf(stderr, "peer_bench: cannot run on cores '%s'\n", cpus.c_str());
    return 2;
  }
  const std::string tavlin = bin + "/tavlin";
  const bool haveGs = system("command -v gs >/dev/null 2>&1") == 0;
  if (!haveGs) printf("peer_bench: gs is not installed; the comparisons with its pxlcolor device are skipped\n");
  char pattern[] = "/tmp/tavlin-peer-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;

  {
    // The pictures go before anything is measured: a process started from
    // this one counts this one's memory until it executes its program.
    std::vector<unsigned char> rgb = PhotoPixels();
    if (!WritePng(dir + "/photo.png", rgb) || !WriteZlibStream(dir + "/photo.png", dir + "/photo.zlib")) return 1;
    std::ofstream(dir + "/photo.rgb", std::ios::binary).write(reinterpret_cast<const char *>(rgb.data()),
                                                             std::streamsize(rgb.size()));
    std::ofstream ppm(dir + "/photo.ppm", std::ios::binary);
    ppm << "P6\n" << kPhotoWidth << " " << kPhotoHeight << "\n255\n";
    ppm.write(reinterpret_cast<const char *>(rgb.data()), std::streamsize(rgb.size()));
    if (!ppm.flush() || !WriteGzip(dir + "/photo.zlib", dir + "/photo.gz")) return 1;
    std::vector<unsigned char> small(size_t(kSmallWidth) * kSmallHeight * 3);
    for (int y = 0; y < kSmallHeight; ++y)
      memcpy(&small[size_t(y) * kSmallWidth * 3], &rgb[size_t(y) * kPhotoWidth * 3], size_t(kSmallWidth) * 3);
    if (!WritePng(dir + "/small.png", small, kSmallWidth, kSmallHeight) ||
        !WriteZlibStream(dir + "/small.png", dir + "/small.zlib"))
      return 1;
  }
  WriteJobs(dir);
  std::ofstream(dir + "/blank.json") << "{\"document\": \"Blank\", " << kDevmode
                                     << ", \"pages\": [{\"calls\": []}, {\"calls\": []}]}\n";
  // The state folder is set up (driver, default printer) before timing.
  const std::string home = dir + "/state";
  if (!Measure({tavlin, "print", dir + "/blank.json", "-o", dir + "/warm.prn"}, home, dir + "/warm.prn").ok) {
    fprintf(stderr, "peer_bench: tavlin print failed\n");
    return 1;
  }
  const std::string printer = "ZT7210";  // the printer a first use adds

  auto print = [&](const std::string &job, const std::string &out) {
    return Program{"tavlin", {tavlin, "print", dir + "/" + job, "-o", dir + "/" + out}, dir + "/" + out, true};
  };
  auto gs = [&](const char *name, const std::string &ps, const std::string &out, const std::string &mode) {
    std::vector<std::string> argv = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "--permit-file-read=" + dir + "/",
                                     "-sDEVICE=pxlcolor", "-r600"};
    if (!mode.empty()) argv.push_back("-dCompressMode=" + mode);
    argv.insert(argv.end(), {"-sOutputFile=" + dir + "/" + out, dir + "/" + ps});
    return Program{name, argv, dir + "/" + out};
  };
  // The floor: ISA-L inflating the image data, then libjpeg-turbo coding the
  // raw pixels (quality 75, 4:2:0, its integer DCT), one shell running both.
  const bool haveFloor = system("command -v igzip >/dev/null 2>&1 && command -v cjpeg >/dev/null 2>&1") == 0;
  const Program floorProgram{"floor",
                             {"sh", "-c",
                              "igzip -d -c " + dir + "/photo.gz >/dev/null && cjpeg -quality 75 -sample 2x2 -dct int "
                              "-outfile " + dir + "/floor.jpg " + dir + "/photo.ppm"},
                             ""};
  std::ofstream(dir + "/cancel.ui") << "cancel\n";
  std::vector<Program> photoJpeg = {print("photo_jpeg.json", "jpeg.prn")};
  if (haveGs)
    photoJpeg.insert(photoJpeg.end(),
                     {gs("gs", "photo_png.ps", "jpeg.pxl", "2"), gs("gs raw", "photo_raw.ps", "jpeg_raw.pxl", "2")});
  if (haveFloor) photoJpeg.push_back(floorProgram);
  std::vector<Case> cases = {
      {"photo-jpeg", "photo, JPEG", 2, photoJpeg},
      {"photo-delta", "photo, delta row", 3,
       {print("photo_delta.json", "delta.prn"), gs("gs", "photo_png.ps", "delta.pxl", "3"),
        gs("gs raw", "photo_raw.ps", "delta_raw.pxl", "3")}},
      {"text", "1,000 text pages", 0, {print("text.json", "text.prn"), gs("gs", "text.ps", "text.pxl", "")}},
      {"mixed", "50 mixed pages", 2, {print("mixed.json", "mixed.prn"), gs("gs", "mixed.ps", "mixed.pxl", "2")}},
      {"blank", "blank 2 pages", 0, {print("blank.json", "blank.prn"), Program{"--help", {tavlin, "--help"}, ""}},
       kBlankPairScale},
      {"ui", "ui open, cancel", 0,
       {Program{"ui", {tavlin, "ui", printer, "--script", dir + "/cancel.ui", "-o", dir + "/ui"}, "", true},
        Program{"preview", {tavlin, "preview", printer, "-o", dir + "/preview.png"}, dir + "/preview.png", true}}},
  };
  std::erase_if(cases, [&](const Case &c) {
    return !Wanted(only, c.key) || c.programs.size() < 2 ||
           (!haveGs && std::any_of(c.programs.begin(), c.programs.end(),
                                   [](const Program &p) { return std::string(p.name).starts_with("gs"); }));
  });

  // Every case is measured before any output is decoded, which would leave
  // this process large for the programs started after it.
  std::vector<Result> results(cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case &c = cases[k];
    results[k].runs.resize(c.programs.size());
    for (int i = 0; i < runs * c.pairScale; ++i) {
      for (size_t p = 0; p < c.programs.size(); ++p) {
        const Program &program = c.programs[p];
        results[k].runs[p].push_back(Measure(program.argv, program.tavlin ? home : "", program.output));
        if (!results[k].runs[p].back().ok) {
          fprintf(stderr, "peer_bench: %s failed on %s\n", program.name, c.name);
          return 1;
        }
      }
    }
  }

  printf("End to end, %d pairs a case (the blank job %d), on cores %s: tavlin print against gs -sDEVICE=pxlcolor -r600 (the blank job\n"
         "against tavlin --help, the document sheet opened and cancelled against tavlin preview); each program's\n"
         "runs alternate with the other's, ratios are tavlin's over the other's, pair by pair: median\n"
         "(smallest-largest)\n",
         runs, runs * kBlankPairScale, pinned.c_str());
  printf("photo: %d x %d pixels, raw %.1f MiB; tavlin reads the PNG, gs its zlib stream through FlateDecode,\n"
         "gs raw the raw pixels%s\n",
         kPhotoWidth, kPhotoHeight, double(kPhotoWidth) * kPhotoHeight * 3 / (1 << 20),
         haveFloor ? "; floor: igzip inflating the PNG's image data, then cjpeg -quality 75 -sample 2x2 of the raw pixels"
               : "; floor: not measured, igzip (package isal) or cjpeg (package libjpeg-turbo-progs) is missing");
  printf("%-17s %-8s %-16s %23s %23s %9s %9s %11s\n", "job", "program", "image blocks", "time ratio", "peak ratio",
         "time s", "peak MiB", "bytes");
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case &c = cases[k];
    const Result &r = results[k];
    for (size_t p = 0; p < c.programs.size(); ++p) {
      const std::string blocks = c.imageMode && !c.programs[p].output.empty()
                                     ? ImageBlocks(c.programs[p].output, c.imageMode)
                                     : "-";
      const std::string ratios = p == 0 ? "" : Figure(r.TimeRatio(p), "x");
      const std::string peaks = p == 0 ? "" : Figure(r.PeakRatio(p), "x");
      printf("%-17s %-8s %-16s %23s %23s %9.3f %9.1f %11lld\n", p == 0 ? c.name : "", c.programs[p].name,
             blocks.c_str(), ratios.c_str(), peaks.c_str(), r.Seconds(p), r.PeakMiB(p), r.runs[p].back().bytes);
    }
  }

  // The speed targets, row by row: the figure now (tavlin's time over the
  // other's, paired) and the target.
  auto find = [&](const char *key, const char *program) -> std::pair<const Result *, size_t> {
    for (size_t k = 0; k < cases.size(); ++k) {
      if (std::string(cases[k].key) != key) continue;
      for (size_t p = 1; p < cases[k].programs.size(); ++p)
        if (std::string(cases[k].programs[p].name) == program) return {&results[k], p};
    }
    return {nullptr, 0};
  };
  const double rawMiB = double(kPhotoWidth) * kPhotoHeight * 3 / (1 << 20);
  struct Row {
    const char *name, *key, *program;
    double timeTarget;  // 0: none
    const char *target;
    double peakTarget = 0;  // the most peak memory, times the raw photo; 0: none
  };
  const Row rows[] = {
      {"photo, JPEG q75, vs gs pxlcolor", "photo-jpeg", "gs", 1.0, "at most 1.0x; peak at most 1.3x the raw image",
       1.3},
      {"photo, delta row, vs gs pxlcolor", "photo-delta", "gs", 0, "-"},
      {"photo, JPEG, vs the floor", "photo-jpeg", "floor", 1.5, "at most 1.5x"},
      {"TAVLIN_J vs libjpeg-turbo SIMD", nullptr, nullptr, 0, "at most 1.0x (jpeg_bench gives it)"},
      {"1,000 text pages vs gs pxlcolor", "text", "gs", 0.8, "at most 0.8x; memory flat"},
      {"50 mixed pages vs gs pxlcolor", "mixed", "gs", 0, "-"},
      {"blank 2 pages vs tavlin --help", "blank", "--help", 2.0, "at most 2x"},
      {"ui open, cancel vs tavlin preview", "ui", "preview", 0, "font table off the path"},
  };
  printf("\nThe speed targets (paired time ratios as above; peaks are medians of each program's runs)\n");
  printf("%-35s %-52s %-4s %s\n", "row", "now", "met", "target");
  for (const Row &row : rows) {
    std::string now = "not measured", met = "-";
    if (!row.key) {
      now = "see jpeg_bench's summary";
    } else if (auto [r, p] = find(row.key, row.program); r) {
      const Spread t = r->TimeRatio(p);
      char text[160];
      snprintf(text, sizeof text, "%s; peak %.1f vs %.1f MiB", Figure(t, "x").c_str(), r->PeakMiB(0),
               r->PeakMiB(p));
      now = text;
      if (row.peakTarget > 0) {
        snprintf(text, sizeof text, " (%.2fx raw)", r->PeakMiB(0) / rawMiB);
        now += text;
      }
      if (row.timeTarget > 0) {
        const bool ok = t.median <= row.timeTarget && (row.peakTarget <= 0 || r->PeakMiB(0) <= row.peakTarget * rawMiB);
        met = ok ? "yes" : "no";
      }
    }
    printf("%-35s %-52s %-4s %s\n", row.name, now.c_str(), met.c_str(), row.target);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
