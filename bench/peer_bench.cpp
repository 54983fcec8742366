// End to end against the peer PCL XL writer: `tavlin print` and Ghostscript's
// pxlcolor device at 600 dpi print the same two jobs, generated here: a
// full-page photo and 1,000 pages of text (40 lines in three fonts, a box and
// a circle per page). Each program runs as a whole process, the two taking
// turns; the table gives the median wall time, the median peak memory and
// the bytes written, and tavlin's figures as ratios of the peer's. Skipped
// when `gs` is not installed. TAVLIN_BENCH_RUNS sets the runs per program
// (default 3).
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
#include <fstream>
#include <string>
#include <vector>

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

void WriteJobs(const std::string &dir) {
  const int left = 100, top = 99;  // the printable area's origin on the sheet
  std::ofstream photo(dir + "/photo.json");
  photo << "{\"document\": \"Photo\", " << kDevmode << ", \"pages\": [{\"calls\": [{\"call\": \"StretchDIBits\", "
        << "\"image\": \"photo.png\", \"dest\": [0, 0, " << kPhotoWidth << ", " << kPhotoHeight << "]}]}]}\n";
  std::ofstream ps(dir + "/photo.ps");
  ps << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n/DeviceRGB setcolorspace\n"
     << Pt(left) << " " << kPageHeightPt - Pt(top + kPhotoHeight) << " translate " << Pt(kPhotoWidth) << " "
     << Pt(kPhotoHeight) << " scale\n"
     << "<< /ImageType 1 /Width " << kPhotoWidth << " /Height " << kPhotoHeight
     << " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" << kPhotoWidth << " 0 0 -" << kPhotoHeight
     << " 0 " << kPhotoHeight << "] /DataSource (" << dir << "/photo.rgb) (r) file >> image\nshowpage\n";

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
      tps << psFaces[i % 3] << " 12 selectfont " << Pt(left + 300) << " "
          << kPageHeightPt - Pt(top + 300 + i * 150 + 80) << " moveto (" << line(page, i) << ") show\n";
    tps << "1 setlinewidth " << Pt(left + 3400) << " " << kPageHeightPt - Pt(top + 6700) << " " << Pt(900) << " "
        << Pt(500) << " rectstroke newpath " << Pt(left + 2550) << " " << kPageHeightPt - Pt(top + 6450) << " "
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
    if (!WritePng(dir + "/photo.png", rgb)) return 1;
    std::ofstream(dir + "/photo.rgb", std::ios::binary).write(reinterpret_cast<const char *>(rgb.data()),
                                                             std::streamsize(rgb.size()));
  }
  WriteJobs(dir);
  // The state folder is set up (driver, default printer) before timing.
  const std::string home = dir + "/state";
  if (!Measure({tavlin, "print", dir + "/photo.json", "-o", dir + "/warm.prn"}, home, dir + "/warm.prn").ok) {
    fprintf(stderr, "peer_bench: tavlin print failed\n");
    return 1;
  }

  printf("End to end, %d runs each (medians): tavlin print against gs -sDEVICE=pxlcolor -r600\n", runs);
  printf("%-24s %-8s %9s %10s %12s\n", "job", "program", "time s", "peak MiB", "bytes");
  for (const char *job : {"photo", "text"}) {
    std::vector<Run> mine, peer;
    const std::string out = dir + "/" + job;
    for (int i = 0; i < runs; ++i) {
      mine.push_back(Measure({tavlin, "print", dir + "/" + job + ".json", "-o", out + ".prn"}, home, out + ".prn"));
      peer.push_back(Measure({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "--permit-file-read=" + dir + "/",
                              "-sDEVICE=pxlcolor", "-r600", "-sOutputFile=" + out + ".pxl", dir + "/" + job + ".ps"},
                             "", out + ".pxl"));
      if (!mine.back().ok || !peer.back().ok) {
        fprintf(stderr, "peer_bench: %s failed\n", mine.back().ok ? "gs" : "tavlin print");
        return 1;
      }
    }
    const Figures a = Summarise(mine), b = Summarise(peer);
    const std::string name = std::string(job) == "photo" ? "full-page photo" : "1,000 text pages";
    printf("%-24s %-8s %9.3f %10.1f %12lld\n", name.c_str(), "tavlin", a.seconds, a.peakMiB, a.bytes);
    printf("%-24s %-8s %9.3f %10.1f %12lld\n", "", "gs", b.seconds, b.peakMiB, b.bytes);
    printf("%-24s %-8s %8.2fx %9.2fx %11.2fx\n", "", "ratio", a.seconds / b.seconds, a.peakMiB / b.peakMiB,
           double(a.bytes) / double(b.bytes));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
