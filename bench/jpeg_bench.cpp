// TAVLIN_J against libjpeg-turbo's encoder: the same 24-bit pictures at
// qualities 50, 75, 90 and 95 in the three samplings. Each case reports the
// stream size and the PSNR of libjpeg's decoding; the summary after the run
// gives, per case, TAVLIN_J's time (the whole call, size pass and encode
// pass, and the encode pass alone) as a multiple of libjpeg-turbo's with its
// SIMD code on and off, and the size ratio.
//
// Times are the coding thread's processor time. The four encoders of a case
// run one after another, in the same order, once per round (TAVLIN_BENCH_ROUNDS rounds, default 5): each run of TAVLIN_J has
// a run of each libjpeg-turbo beside it in time, and the summary gives the
// median of those pairs' ratios with the smallest and largest. Every run is a
// benchmark of its own ("tavlin_j/photo q75 420/round:2"), so that
// --benchmark_out keeps every figure.
//
// libjpeg-turbo decides once per process whether to use its SIMD code
// (JSIMD_FORCENONE=1 turns it off), so its plain-code runs take place in a
// child process forked before the library is first used, which codes on
// request and hands back its times through a pipe.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

struct Case {
  int kind;  // 0 photo, 1 flat
  int quality;
  int sampling;
  std::string Label() const {
    return std::string(kind == 0 ? "photo" : "flat") + " q" + std::to_string(quality) + " " + kSamplingNames[sampling];
  }
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (int kind : {0, 1})
    for (int q : {50, 75, 90, 95})
      for (int s : {JPEG_SAMPLING_420, JPEG_SAMPLING_422, JPEG_SAMPLING_444}) cases.push_back({kind, q, s});
  return cases;
}

// ---- the child with libjpeg-turbo's plain code --------------------------------

// Requests are a case's index; answers the seconds the bands took and their
// bytes.
struct PlainCoder {
  pid_t pid = -1;
  int toChild = -1, fromChild = -1;
};

struct PlainAnswer {
  double seconds;
  double bytes;
  bool ok;
};

bool WriteAll(int fd, const void *p, size_t n) {
  for (size_t done = 0; done < n;) {
    ssize_t w = write(fd, static_cast<const char *>(p) + done, n - done);
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, void *p, size_t n) {
  for (size_t done = 0; done < n;) {
    ssize_t r = read(fd, static_cast<char *>(p) + done, n - done);
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// The calling thread's processor time: on a machine others load, the time a
// coder spends waiting for a processor is not its own.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

PlainAnswer CodeBands(const Case &c) {
  const Picture &pic = GetPicture(c.kind);
  std::vector<uint8_t> stream;
  PlainAnswer a{0, 0, true};
  const double start = ThreadSeconds();
  for (int b = 0; b < kBands; ++b) {
    a.ok = a.ok && LibjpegEncode(pic.bands[b], c.quality, c.sampling, &stream);
    a.bytes += static_cast<double>(stream.size());
  }
  a.seconds = ThreadSeconds() - start;
  return a;
}

PlainCoder StartPlainCoder() {
  PlainCoder coder;
  int down[2], up[2];
  if (pipe(down) != 0) return coder;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return coder;
  }
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    setenv("JSIMD_FORCENONE", "1", 1);
    const std::vector<Case> cases = Cases();
    for (int32_t index; ReadAll(down[0], &index, sizeof index);) {
      PlainAnswer a{0, 0, false};
      if (index >= 0 && size_t(index) < cases.size()) a = CodeBands(cases[size_t(index)]);
      if (!WriteAll(up[1], &a, sizeof a)) break;
    }
    _exit(0);
  }
  close(down[0]);
  close(up[1]);
  if (pid < 0) {
    close(down[1]);
    close(up[0]);
    return coder;
  }
  coder.pid = pid;
  coder.toChild = down[1];
  coder.fromChild = up[0];
  return coder;
}

PlainCoder g_plain;

PlainAnswer AskPlain(int32_t index) {
  PlainAnswer a{0, 0, false};
  if (g_plain.pid < 0 || !WriteAll(g_plain.toChild, &index, sizeof index) ||
      !ReadAll(g_plain.fromChild, &a, sizeof a))
    return PlainAnswer{0, 0, false};
  return a;
}

// ---- the benchmarks -----------------------------------------------------------

void Encode(benchmark::State &state, Encoder encoder, int32_t index, const Case &c) {
  const Picture &pic = GetPicture(c.kind);
  std::vector<std::vector<uint8_t>> streams(kBands);
  if (encoder == kTavlinEncodePass)
    for (int b = 0; b < kBands; ++b) TavlinEncode(pic.packed[b], c.quality, c.sampling, false, &streams[b]);
  double plainBytes = 0;
  for (auto _ : state) {
    if (encoder == kLibjpegPlain) {
      PlainAnswer a = AskPlain(index);
      if (!a.ok) {
        state.SkipWithError("the plain-code libjpeg-turbo did not answer");
        return;
      }
      state.SetIterationTime(a.seconds);
      plainBytes = a.bytes;
      continue;
    }
    const double start = ThreadSeconds();
    for (int b = 0; b < kBands; ++b) {
      bool ok = encoder == kLibjpegSimd
                    ? LibjpegEncode(pic.bands[b], c.quality, c.sampling, &streams[b])
                    : TavlinEncode(pic.packed[b], c.quality, c.sampling, encoder == kTavlinEncodePass, &streams[b]);
      if (!ok) {
        state.SkipWithError("encoding failed");
        return;
      }
    }
    benchmark::ClobberMemory();
    state.SetIterationTime(ThreadSeconds() - start);
  }
  double bytes = 0, psnr = 0;
  if (encoder == kLibjpegPlain) {
    bytes = plainBytes;
  } else {
    for (int b = 0; b < kBands; ++b) {
      bytes += static_cast<double>(streams[b].size());
      Decoded dec = DecodeWithLibjpeg(streams[b]);
      if (!dec.ok || dec.warnings != 0) {
        state.SkipWithError("libjpeg could not decode the stream cleanly");
        return;
      }
      psnr += Psnr(dec, pic.bands[b]) / kBands;
    }
    state.counters["psnr_db"] = psnr;
  }
  state.counters["bytes"] = bytes;
  state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(kWidth) * kBandHeight * kBands / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(c.Label());
}

// One run's figures, found again by case, encoder and round.
struct Figures {
  double time = -1, bytes = 0, psnr = 0;
};

// "ENCODER/CASE/round:R/..." of a run's name.
bool ParseName(const std::string &name, int *pEncoder, std::string *pCase, int *pRound) {
  const size_t slash = name.find('/');
  const size_t round = name.find("/round:");
  if (slash == std::string::npos || round == std::string::npos || round <= slash) return false;
  *pEncoder = -1;
  for (int e = 0; e < kEncoders; ++e)
    if (name.compare(0, slash, kEncoderNames[e]) == 0) *pEncoder = e;
  *pCase = name.substr(slash + 1, round - slash - 1);
  *pRound = std::atoi(name.c_str() + round + 7);
  return *pEncoder >= 0;
}

struct Spread {
  double median = 0, low = 0, high = 0;
  bool present = false;
};

Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.low = v.front();
  s.high = v.back();
  s.present = true;
  return s;
}

// Collects every run; prints TAVLIN_J's figures against libjpeg-turbo's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
      int encoder = -1, round = 0;
      std::string label;
      if (!ParseName(run.benchmark_name(), &encoder, &label, &round)) continue;
      Figures &f = figures_[label][round][encoder];
      f.time = run.GetAdjustedRealTime();
      auto bytes = run.counters.find("bytes");
      auto psnr = run.counters.find("psnr_db");
      if (bytes != run.counters.end()) f.bytes = bytes->second.value;
      if (psnr != run.counters.end()) f.psnr = psnr->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintSummary();
  }

 private:
  void PrintSummary() const {
    std::printf("\nTAVLIN_J's time as a multiple of libjpeg-turbo's, its SIMD code on and off: the median of the\n"
                "rounds' ratios (smallest-largest)\n");
    std::printf("%-14s %-20s %-20s %-20s %-20s %7s %6s %6s\n", "case", "whole/simd", "whole/plain", "encode/simd",
                "encode/plain", "size", "psnr", "psnr");
    std::printf("%-14s %-20s %-20s %-20s %-20s %7s %6s %6s\n", "", "", "", "", "", "ratio", "ours", "libjpeg");
    for (const auto &[label, rounds] : figures_) {
      std::vector<double> ratios[4];
      Figures last[kEncoders];
      for (const auto &[round, f] : rounds) {
        const int pairs[4][2] = {{kTavlinWhole, kLibjpegSimd},
                                 {kTavlinWhole, kLibjpegPlain},
                                 {kTavlinEncodePass, kLibjpegSimd},
                                 {kTavlinEncodePass, kLibjpegPlain}};
        for (int k = 0; k < 4; ++k)
          if (f[pairs[k][0]].time > 0 && f[pairs[k][1]].time > 0)
            ratios[k].push_back(f[pairs[k][0]].time / f[pairs[k][1]].time);
        for (int e = 0; e < kEncoders; ++e)
          if (f[e].time > 0) last[e] = f[e];
      }
      char text[4][32];
      for (int k = 0; k < 4; ++k) {
        Spread s = SpreadOf(ratios[k]);
        if (s.present)
          std::snprintf(text[k], sizeof text[k], "%.3f (%.3f-%.3f)", s.median, s.low, s.high);
        else
          std::snprintf(text[k], sizeof text[k], "-");
      }
      const double libjpegBytes = last[kLibjpegSimd].bytes > 0 ? last[kLibjpegSimd].bytes : last[kLibjpegPlain].bytes;
      std::printf("%-14s %-20s %-20s %-20s %-20s %7.4f %6.2f %6.2f\n", label.c_str(), text[0], text[1], text[2],
                  text[3], libjpegBytes > 0 ? last[kTavlinWhole].bytes / libjpegBytes : 0.0, last[kTavlinWhole].psnr,
                  last[kLibjpegSimd].psnr);
    }
  }

  // By case, then round, then encoder.
  std::map<std::string, std::map<int, Figures[kEncoders]>> figures_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // libjpeg-turbo is not used before the fork: the child's first call sees
  // JSIMD_FORCENONE.
  unsetenv("JSIMD_FORCENONE");
  g_plain = StartPlainCoder();
  const char *roundsText = getenv("TAVLIN_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 5);
  const std::vector<Case> cases = Cases();
  // Registered in the order they run: each case's encoders side by side, round
  // after round.
  for (int round = 0; round < rounds; ++round)
    for (size_t i = 0; i < cases.size(); ++i)
      for (int e = 0; e < kEncoders; ++e) {
        if (e == kLibjpegPlain && g_plain.pid < 0) continue;
        const Case c = cases[i];
        const std::string name = std::string(kEncoderNames[e]) + "/" + c.Label() + "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [e, i, c](benchmark::State &state) {
                                       Encode(state, static_cast<Encoder>(e), static_cast<int32_t>(i), c);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_plain.pid > 0) {
    close(g_plain.toChild);
    close(g_plain.fromChild);
    int status = 0;
    waitpid(g_plain.pid, &status, 0);
  }
  return 0;
}
