// End to end against the peer PCL XL writer: `tavlin print` and Ghostscript's
// pxlcolor device at 600 dpi print the same jobs, generated here: a full-page
// photo and 1,000 pages of text (40 lines in three fonts, a box and a circle
// per page). The photo is printed by both in one compression family at a
// time: JPEG (tavlin at the peer's fixed quality 75, 4:2:0) and delta row.
// Both read the same compressed picture: tavlin the PNG file, the peer the
// PNG's own zlib stream through its Flate filter with the PNG row predictors;
// a third line gives the peer reading the raw pixels instead. The image
// blocks of each output are decoded to show the compression really used
// (the peer may fall back to another for some). Each program runs as a whole
// process, the programs taking turns; the table gives the median wall time,
// the median peak memory and the bytes written, and tavlin's figures as
// ratios of the peer's. Skipped when `gs` is not installed. TAVLIN_BENCH_RUNS
// sets the runs per program (default 3).
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The page: A4 at 600 dpi, the photo over the printable area.
constexpr int kDpi = 600;
constexpr int kPhotoWidth = 4760, kPhotoHeight = 6816;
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

bool WritePng(const std::string &path, const std::vector<unsigned char> &rgb) {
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
  png_set_IHDR(png, info, kPhotoWidth, kPhotoHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kPhotoHeight; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * kPhotoWidth * 3]));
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

// The photo as PostScript, its pixels read from source (a file and filters).
std::string PhotoPs(const std::string &source) {
  std::ostringstream ps;
  ps << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n/DeviceRGB setcolorspace\n"
     << Pt(kLeft) << " " << kPageHeightPt - Pt(kTop + kPhotoHeight) << " translate " << Pt(kPhotoWidth) << " "
     << Pt(kPhotoHeight) << " scale\n"
     << "<< /ImageType 1 /Width " << kPhotoWidth << " /Height " << kPhotoHeight
     << " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" << kPhotoWidth << " 0 0 -" << kPhotoHeight
     << " 0 " << kPhotoHeight << "] /DataSource " << source << " >> image\nshowpage\n";
  return ps.str();
}

void WriteJobs(const std::string &dir) {
  // tavlin's settings for each family: JPEG at the quality and sampling of
  // the peer's quantisation tables (quality 75, 4:2:0), and delta row.
  const std::pair<const char *, const char *> families[] = {
      {"jpeg", "{\"nCompressMode\": 4, \"nJpegCompressRatio\": 75, \"nJpegSamplingRate\": 2}"},
      {"delta", "{\"nCompressMode\": 3}"}};
  for (const auto &[family, oemdev] : families)
    std::ofstream(dir + "/photo_" + family + ".json")
        << "{\"document\": \"Photo\", " << kDevmode << ", \"oemdev\": " << oemdev
        << ", \"pages\": [{\"calls\": [{\"call\": \"StretchDIBits\", \"image\": \"photo.png\", \"dest\": [0, 0, "
        << kPhotoWidth << ", " << kPhotoHeight << "]}]}]}\n";
  std::ofstream(dir + "/photo_raw.ps") << PhotoPs("(" + dir + "/photo.rgb) (r) file");
  std::ofstream(dir + "/photo_png.ps") << PhotoPs("(" + dir + "/photo.zlib) (r) file << /Predictor 15 /Colors 3 /Columns " +
                                                   std::to_string(kPhotoWidth) +
                                                   " /BitsPerComponent 8 >> /FlateDecode filter");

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
  for (int page = 0; page < kTextPages; ++page) {
    for (int i = 0; i < kLinesPerPage; ++i)
      tps << psFaces[i % 3] << " 12 selectfont " << Pt(kLeft + 300) << " "
          << kPageHeightPt - Pt(kTop + 300 + i * 150 + 80) << " moveto (" << line(page, i) << ") show\n";
    tps << "1 setlinewidth " << Pt(kLeft + 3400) << " " << kPageHeightPt - Pt(kTop + 6700) << " " << Pt(900) << " "
        << Pt(500) << " rectstroke newpath " << Pt(kLeft + 2550) << " " << kPageHeightPt - Pt(kTop + 6450) << " "
        << Pt(250) << " 0 360 arc stroke showpage\n";
  }
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  long long bytes = 0;
  bool ok = false;
};

// Runs a command as a process of its own: wall time and peak memory.
Run Measure(const std::vector<std::string> &argv, const std::string &home, const std::string &output) {
  std::filesystem::remove(output);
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
  r.bytes = static_cast<long long>(std::filesystem::file_size(output, ec));
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !ec;
  return r;
}

template <class T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  double seconds;
  double peakMiB;
  long long bytes;
};

Figures Summarise(const std::vector<Run> &runs) {
  std::vector<double> t, m;
  for (const Run &r : runs) {
    t.push_back(r.seconds);
    m.push_back(r.peakKiB / 1024.0);
  }
  return {Median(t), Median(m), runs.back().bytes};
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
  std::string output;
};

struct Case {
  const char *name;
  int imageMode;  // the compression mode of the image blocks, or 0
  std::vector<Program> programs;  // tavlin first, then the peer's
};

}  // namespace

int main() {
  if (system("command -v gs >/dev/null 2>&1") != 0) {
    printf("peer_bench: gs is not installed; the end-to-end comparison is skipped\n");
    return 0;
  }
  const int runs = std::max(1, atoi(getenv("TAVLIN_BENCH_RUNS") ? getenv("TAVLIN_BENCH_RUNS") : "3"));
  char pattern[] = "/tmp/tavlin-peer-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string tavlin = std::string(TAVLIN_BENCH_BIN_DIR) + "/tavlin";

  {
    // The picture goes before anything is measured: a process started from
    // this one counts this one's memory until it executes its program.
    std::vector<unsigned char> rgb = PhotoPixels();
    if (!WritePng(dir + "/photo.png", rgb) || !WriteZlibStream(dir + "/photo.png", dir + "/photo.zlib")) return 1;
    std::ofstream(dir + "/photo.rgb", std::ios::binary).write(reinterpret_cast<const char *>(rgb.data()),
                                                             std::streamsize(rgb.size()));
  }
  WriteJobs(dir);
  // The state folder is set up (driver, default printer) before timing.
  const std::string home = dir + "/state";
  if (!Measure({tavlin, "print", dir + "/photo_jpeg.json", "-o", dir + "/warm.prn"}, home, dir + "/warm.prn").ok) {
    fprintf(stderr, "peer_bench: tavlin print failed\n");
    return 1;
  }

  auto print = [&](const std::string &job, const std::string &out) {
    return Program{"tavlin", {tavlin, "print", dir + "/" + job, "-o", dir + "/" + out}, dir + "/" + out};
  };
  auto gs = [&](const char *name, const std::string &ps, const std::string &out, const std::string &mode) {
    std::vector<std::string> argv = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "--permit-file-read=" + dir + "/",
                                     "-sDEVICE=pxlcolor", "-r600"};
    if (!mode.empty()) argv.push_back("-dCompressMode=" + mode);
    argv.insert(argv.end(), {"-sOutputFile=" + dir + "/" + out, dir + "/" + ps});
    return Program{name, argv, dir + "/" + out};
  };
  const std::vector<Case> cases = {
      {"photo, JPEG", 2,
       {print("photo_jpeg.json", "jpeg.prn"), gs("gs", "photo_png.ps", "jpeg.pxl", "2"),
        gs("gs raw", "photo_raw.ps", "jpeg_raw.pxl", "2")}},
      {"photo, delta row", 3,
       {print("photo_delta.json", "delta.prn"), gs("gs", "photo_png.ps", "delta.pxl", "3"),
        gs("gs raw", "photo_raw.ps", "delta_raw.pxl", "3")}},
      {"1,000 text pages", 0, {print("text.json", "text.prn"), gs("gs", "text.ps", "text.pxl", "")}},
  };

  // Every case is measured before any output is decoded, which would leave
  // this process large for the programs started after it.
  std::vector<std::vector<Figures>> figures(cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case &c = cases[k];
    std::vector<std::vector<Run>> results(c.programs.size());
    for (int i = 0; i < runs; ++i) {
      for (size_t p = 0; p < c.programs.size(); ++p) {
        results[p].push_back(Measure(c.programs[p].argv, p == 0 ? home : "", c.programs[p].output));
        if (!results[p].back().ok) {
          fprintf(stderr, "peer_bench: %s failed on %s\n", c.programs[p].name, c.name);
          return 1;
        }
      }
    }
    for (const std::vector<Run> &r : results) figures[k].push_back(Summarise(r));
  }

  printf("End to end, %d runs each (medians): tavlin print against gs -sDEVICE=pxlcolor -r600\n", runs);
  printf("photo: %d x %d pixels, raw %.1f MiB; tavlin reads the PNG, gs its zlib stream through FlateDecode,\n"
         "gs raw the raw pixels\n",
         kPhotoWidth, kPhotoHeight, double(kPhotoWidth) * kPhotoHeight * 3 / (1 << 20));
  printf("%-18s %-8s %-18s %9s %10s %12s\n", "job", "program", "image blocks", "time s", "peak MiB", "bytes");
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case &c = cases[k];
    const std::vector<Figures> &f = figures[k];
    for (size_t p = 0; p < c.programs.size(); ++p) {
      const std::string blocks = c.imageMode ? ImageBlocks(c.programs[p].output, c.imageMode) : "-";
      printf("%-18s %-8s %-18s %9.3f %10.1f %12lld\n", p == 0 ? c.name : "", c.programs[p].name, blocks.c_str(),
             f[p].seconds, f[p].peakMiB, f[p].bytes);
    }
    for (size_t p = 1; p < c.programs.size(); ++p)
      printf("%-18s %-8s %-18s %8.2fx %9.2fx %11.2fx\n", "", "ratio", ("to " + std::string(c.programs[p].name)).c_str(),
             f[0].seconds / f[p].seconds, f[0].peakMiB / f[p].peakMiB, double(f[0].bytes) / double(f[p].bytes));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
