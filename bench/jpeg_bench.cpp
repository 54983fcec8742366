// TAVLIN_J against libjpeg-turbo's encoder: the same 24-bit pictures at
// qualities 50, 75 and 90 in the three samplings. Each case reports the
// stream size and the PSNR of libjpeg's decoding; the summary after the run
// gives, per case, TAVLIN_J's time (the whole call, size pass and encode
// pass, and the encode pass alone) as a multiple of libjpeg-turbo's with its
// SIMD code on and off, and the size ratio.
//
// libjpeg-turbo decides once per process whether to use its SIMD code
// (JSIMD_FORCENONE=1 turns it off), so its plain-code runs take place in a
// child process forked before the library is first used; the child hands its
// figures back through a pipe. Times are medians over the runs, whatever
// --benchmark_repetitions asks for.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define XMD_H
#include <jpeglib.h>

#include "jpeg_test_util.h"
#include "ljpeg.h"

namespace {

// A 600-dpi A4 page is 4,960 pixels wide; the bands are what the rendering
// core hands the encoder one after another.
constexpr uint32_t kWidth = 4960;
constexpr uint32_t kBandHeight = 256;
constexpr int kBands = 4;

// Photograph-like: a smooth picture with grain and hard-edged shapes.
RgbImage MakePhotoBand(uint32_t seed) {
  RgbImage img = MakePicture(kWidth, kBandHeight);
  RgbImage grain = MakeNoise(kWidth, kBandHeight, seed, false);
  for (size_t i = 0; i < img.rgb.size(); ++i) {
    int v = img.rgb[i] + (grain.rgb[i] % 25) - 12;
    img.rgb[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  for (uint32_t y = 40; y < 200; ++y)
    for (uint32_t x = (seed * 700) % 4000; x < (seed * 700) % 4000 + 500; ++x) {
      uint8_t *p = &img.rgb[3 * (static_cast<size_t>(y) * kWidth + x)];
      p[0] = 200, p[1] = 30, p[2] = static_cast<uint8_t>(seed * 40);
    }
  return img;
}

// Flat colour: large areas of a few colours, as business graphics are.
RgbImage MakeFlatBand(uint32_t seed) {
  RgbImage img;
  img.width = kWidth;
  img.height = kBandHeight;
  img.rgb.assign(3 * static_cast<size_t>(kWidth) * kBandHeight, 255);
  static const uint8_t colours[4][3] = {{0, 80, 160}, {230, 120, 0}, {40, 160, 60}, {255, 255, 255}};
  for (uint32_t y = 0; y < kBandHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t *c = colours[((x / 620) + (y / 96) + seed) % 4];
      uint8_t *p = &img.rgb[3 * (static_cast<size_t>(y) * kWidth + x)];
      p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
  return img;
}

struct Picture {
  std::vector<RgbImage> bands;
  std::vector<std::vector<uint8_t>> packed;  // TAVLIN_J's input, red first
};

const Picture &GetPicture(int kind) {
  static std::map<int, Picture> pictures;
  auto it = pictures.find(kind);
  if (it != pictures.end()) return it->second;
  Picture pic;
  for (int b = 0; b < kBands; ++b) {
    pic.bands.push_back(kind == 0 ? MakePhotoBand(b + 1) : MakeFlatBand(b));
    pic.packed.push_back(PackBottomUp(pic.bands.back(), 24, JPEG_ORDER_RED_FIRST));
  }
  return pictures.emplace(kind, std::move(pic)).first->second;
}

const char *const kSamplingNames[] = {"420", "422", "444"};

// libjpeg with the same DCT and the sampling asked.
bool LibjpegEncode(const RgbImage &img, int quality, int sampling, std::vector<uint8_t> *pOut) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char *data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = img.width;
  cinfo.image_height = img.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = sampling == JPEG_SAMPLING_444 ? 1 : 2;
  cinfo.comp_info[0].v_samp_factor = sampling == JPEG_SAMPLING_420 ? 2 : 1;
  jpeg_start_compress(&cinfo, TRUE);
  size_t rowBytes = 3 * static_cast<size_t>(img.width);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&img.rgb[rowBytes * cinfo.next_scanline]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  pOut->assign(data, data + size);
  free(data);
  return true;
}

// TAVLIN_J as the rendering core calls it: the size pass, then the encode
// pass into a buffer of that size; with fEncodeOnly the size is taken from
// the buffer already there and only the encode pass runs.
bool TavlinEncode(const std::vector<uint8_t> &input, int quality, int sampling, bool fEncodeOnly,
                  std::vector<uint8_t> *pOut) {
  JpegEncodeParams params{};
  params.pInput = input.data();
  params.cbInput = static_cast<uint32_t>(input.size());
  params.nWidth = kWidth;
  params.nHeight = kBandHeight;
  params.wBitCount = 24;
  params.bQuality = static_cast<uint8_t>(quality);
  params.bSampling = static_cast<uint8_t>(sampling);
  params.bColorOrder = JPEG_ORDER_RED_FIRST;
  if (fEncodeOnly && !pOut->empty()) {
    params.cbOutput = static_cast<uint32_t>(pOut->size());
  } else {
    if (Jpeg_EncodeStart(&params, JPEG_MODE_SIZE) != JPEG_OK) return false;
    pOut->resize(params.cbOutput);
  }
  params.pOutput = pOut->data();
  return Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE) == JPEG_OK;
}

enum Encoder { kTavlinWhole, kTavlinEncodePass, kLibjpegSimd, kLibjpegPlain, kEncoders };
const char *const kEncoderNames[kEncoders] = {"tavlin_j", "tavlin_j_encode_pass", "libjpeg_simd", "libjpeg_plain"};

// args: picture kind (0 photo, 1 flat), quality, sampling.
template <Encoder kEncoder>
void BM_Encode(benchmark::State &state) {
  const Picture &pic = GetPicture(static_cast<int>(state.range(0)));
  int quality = static_cast<int>(state.range(1));
  int sampling = static_cast<int>(state.range(2));
  constexpr bool kLibjpeg = kEncoder == kLibjpegSimd || kEncoder == kLibjpegPlain;
  std::vector<std::vector<uint8_t>> streams(kBands);
  if (kEncoder == kTavlinEncodePass)
    for (int b = 0; b < kBands; ++b) TavlinEncode(pic.packed[b], quality, sampling, false, &streams[b]);
  for (auto _ : state) {
    for (int b = 0; b < kBands; ++b) {
      bool ok = kLibjpeg ? LibjpegEncode(pic.bands[b], quality, sampling, &streams[b])
                         : TavlinEncode(pic.packed[b], quality, sampling, kEncoder == kTavlinEncodePass, &streams[b]);
      if (!ok) {
        state.SkipWithError("encoding failed");
        return;
      }
    }
    benchmark::ClobberMemory();
  }
  double bytes = 0, psnr = 0;
  for (int b = 0; b < kBands; ++b) {
    bytes += static_cast<double>(streams[b].size());
    Decoded dec = DecodeWithLibjpeg(streams[b]);
    if (!dec.ok || dec.warnings != 0) {
      state.SkipWithError("libjpeg could not decode the stream cleanly");
      return;
    }
    psnr += Psnr(dec, pic.bands[b]) / kBands;
  }
  state.counters["bytes"] = bytes;
  state.counters["psnr_db"] = psnr;
  state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(kWidth) * kBandHeight * kBands / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::string(state.range(0) == 0 ? "photo" : "flat") + " q" + std::to_string(quality) + " " +
                 kSamplingNames[sampling]);
}

void Cases(benchmark::internal::Benchmark *b) {
  for (int kind : {0, 1})
    for (int q : {50, 75, 90})
      for (int s : {JPEG_SAMPLING_420, JPEG_SAMPLING_422, JPEG_SAMPLING_444}) b->Args({kind, q, s});
  b->Unit(benchmark::kMillisecond);
}

constexpr void (*kBenchmarks[kEncoders])(benchmark::State &) = {
    BM_Encode<kTavlinWhole>, BM_Encode<kTavlinEncodePass>, BM_Encode<kLibjpegSimd>, BM_Encode<kLibjpegPlain>};

// The figures of one encoder on one case: the time of every run (or, when
// only aggregates are reported, their median), bytes and PSNR.
struct Figures {
  std::vector<double> times;
  double medianAggregate = -1;
  double bytes = 0, psnr = 0;
  bool present = false;

  double Time() const {
    if (times.empty()) return medianAggregate;
    std::vector<double> t = times;
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  }
};

using FigureTable = std::map<std::string, Figures[kEncoders]>;

// Collects every run; prints TAVLIN_J's figures against libjpeg-turbo's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool fSummary) : fSummary_(fSummary) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      std::string name = run.benchmark_name();
      int nEncoder = -1;
      for (int e = 0; e < kEncoders; ++e)
        if (size_t n = std::strlen(kEncoderNames[e]); name.compare(0, n, kEncoderNames[e]) == 0 && name[n] == '/')
          nEncoder = e;
      if (nEncoder < 0) continue;
      Figures &f = figures_[run.report_label][nEncoder];
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") f.medianAggregate = run.GetAdjustedRealTime();
        continue;
      }
      f.times.push_back(run.GetAdjustedRealTime());
      auto bytes = run.counters.find("bytes");
      auto psnr = run.counters.find("psnr_db");
      if (bytes != run.counters.end()) f.bytes = bytes->second.value;
      if (psnr != run.counters.end()) f.psnr = psnr->second.value;
      f.present = true;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (fSummary_) PrintSummary();
  }

  // Figures as text lines and back, to cross from the child process.
  std::string Serialize() const {
    std::ostringstream out;
    for (const auto &[label, all] : figures_)
      for (int e = 0; e < kEncoders; ++e) {
        const Figures &f = all[e];
        if (!f.present && f.medianAggregate < 0) continue;
        out << label << '\t' << e << '\t' << f.medianAggregate << '\t' << f.bytes << '\t' << f.psnr;
        for (double t : f.times) out << '\t' << t;
        out << '\n';
      }
    return out.str();
  }

  void Merge(const std::string &text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string label, value;
      std::vector<double> numbers;
      if (!std::getline(fields, label, '\t')) continue;
      while (std::getline(fields, value, '\t')) numbers.push_back(std::strtod(value.c_str(), nullptr));
      if (numbers.size() < 4 || numbers[0] < 0 || numbers[0] >= static_cast<double>(kEncoders)) continue;
      Figures &f = figures_[label][static_cast<int>(numbers[0])];
      f.medianAggregate = numbers[1];
      f.bytes = numbers[2];
      f.psnr = numbers[3];
      f.times.assign(numbers.begin() + 4, numbers.end());
      f.present = true;
    }
  }

 private:
  void PrintSummary() const {
    auto ratio = [](const Figures &a, const Figures &b, char *buf, size_t cb) {
      if (a.present && b.present && b.Time() > 0)
        std::snprintf(buf, cb, "%.3f", a.Time() / b.Time());
      else
        std::snprintf(buf, cb, "-");
      return buf;
    };
    std::printf("\nTAVLIN_J's time as a multiple of libjpeg-turbo's, its SIMD code on and off (medians):\n");
    std::printf("%-16s %9s %9s %9s %9s %9s %9s %9s\n", "case", "whole", "whole", "encode", "encode", "size",
                "psnr", "psnr");
    std::printf("%-16s %9s %9s %9s %9s %9s %9s %9s\n", "", "/simd", "/plain", "/simd", "/plain", "ratio", "tavlin_j",
                "libjpeg");
    for (const auto &[label, f] : figures_) {
      const Figures &libjpeg = f[kLibjpegSimd].present ? f[kLibjpegSimd] : f[kLibjpegPlain];
      if (!f[kTavlinWhole].present || !libjpeg.present) continue;
      char a[4][16];
      std::printf("%-16s %9s %9s %9s %9s %9.4f %9.2f %9.2f\n", label.c_str(),
                  ratio(f[kTavlinWhole], f[kLibjpegSimd], a[0], 16), ratio(f[kTavlinWhole], f[kLibjpegPlain], a[1], 16),
                  ratio(f[kTavlinEncodePass], f[kLibjpegSimd], a[2], 16),
                  ratio(f[kTavlinEncodePass], f[kLibjpegPlain], a[3], 16), f[kTavlinWhole].bytes / libjpeg.bytes,
                  f[kTavlinWhole].psnr, libjpeg.psnr);
    }
  }

  bool fSummary_;
  FigureTable figures_;
};

// Runs libjpeg-turbo's plain-code cases in a child process and returns their
// figures as text; empty when the child could not run.
std::string RunPlainLibjpeg() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    close(fds[0]);
    setenv("JSIMD_FORCENONE", "1", 1);
    benchmark::RegisterBenchmark(kEncoderNames[kLibjpegPlain], kBenchmarks[kLibjpegPlain])->Apply(Cases);
    RatioReporter reporter(false);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::string text = reporter.Serialize();
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // libjpeg-turbo is not used before the fork: the child's first call sees
  // JSIMD_FORCENONE.
  unsetenv("JSIMD_FORCENONE");
  std::string plain = RunPlainLibjpeg();
  for (int e : {kTavlinWhole, kTavlinEncodePass, kLibjpegSimd})
    benchmark::RegisterBenchmark(kEncoderNames[e], kBenchmarks[e])->Apply(Cases);
  RatioReporter reporter(true);
  reporter.Merge(plain);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
