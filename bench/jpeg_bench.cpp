// TAVLIN_J against libjpeg's encoder: the same 24-bit pictures at qualities
// 50, 75 and 90 in the three samplings. Each case reports the stream size and
// the PSNR of libjpeg's decoding; the summary after the run gives, per case,
// TAVLIN_J's time and size as ratios of libjpeg's.
//
// Run with JSIMD_FORCENONE=1 to compare against libjpeg's plain C code (the
// program sets it itself unless TAVLIN_BENCH_SIMD=1 is in the environment).
#include <benchmark/benchmark.h>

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

enum Encoder { kTavlinTwoPass, kTavlinEncodePass, kLibjpeg };
const char *const kEncoderNames[] = {"tavlin_j", "tavlin_j_encode_pass", "libjpeg"};

// args: picture kind (0 photo, 1 flat), quality, sampling.
template <Encoder kEncoder>
void BM_Encode(benchmark::State &state) {
  const Picture &pic = GetPicture(static_cast<int>(state.range(0)));
  int quality = static_cast<int>(state.range(1));
  int sampling = static_cast<int>(state.range(2));
  std::vector<std::vector<uint8_t>> streams(kBands);
  if (kEncoder == kTavlinEncodePass)
    for (int b = 0; b < kBands; ++b) TavlinEncode(pic.packed[b], quality, sampling, false, &streams[b]);
  for (auto _ : state) {
    for (int b = 0; b < kBands; ++b) {
      bool ok = kEncoder == kLibjpeg
                    ? LibjpegEncode(pic.bands[b], quality, sampling, &streams[b])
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

BENCHMARK(BM_Encode<kTavlinTwoPass>)->Name(kEncoderNames[kTavlinTwoPass])->Apply(Cases);
BENCHMARK(BM_Encode<kTavlinEncodePass>)->Name(kEncoderNames[kTavlinEncodePass])->Apply(Cases);
BENCHMARK(BM_Encode<kLibjpeg>)->Name(kEncoderNames[kLibjpeg])->Apply(Cases);

// Collects every run to print TAVLIN_J's figures against libjpeg's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      std::string name = run.benchmark_name();
      int nEncoder = kLibjpeg;
      for (int e : {kTavlinTwoPass, kTavlinEncodePass})
        if (size_t n = std::strlen(kEncoderNames[e]); name.compare(0, n, kEncoderNames[e]) == 0 && name[n] == '/')
          nEncoder = e;
      Figures &f = figures_[run.report_label][nEncoder];
      f.time = run.GetAdjustedRealTime();
      auto bytes = run.counters.find("bytes");
      auto psnr = run.counters.find("psnr_db");
      if (bytes != run.counters.end()) f.bytes = bytes->second.value;
      if (psnr != run.counters.end()) f.psnr = psnr->second.value;
      f.present = true;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Ratios of TAVLIN_J to libjpeg: time of both passes, time of the
    // encode pass alone, stream size; then the PSNR of each.
    std::printf("\n%-18s %10s %10s %10s %10s %10s\n", "case", "time", "time", "size", "psnr", "psnr");
    std::printf("%-18s %10s %10s %10s %10s %10s\n", "", "2 passes", "encode", "ratio", "tavlin_j", "libjpeg");
    for (const auto &[label, f] : figures_) {
      if (!f[kTavlinTwoPass].present || !f[kTavlinEncodePass].present || !f[kLibjpeg].present) continue;
      std::printf("%-18s %10.3f %10.3f %10.4f %10.2f %10.2f\n", label.c_str(),
                  f[kTavlinTwoPass].time / f[kLibjpeg].time, f[kTavlinEncodePass].time / f[kLibjpeg].time,
                  f[kTavlinTwoPass].bytes / f[kLibjpeg].bytes, f[kTavlinTwoPass].psnr, f[kLibjpeg].psnr);
    }
  }

 private:
  struct Figures {
    bool present = false;
    double time = 0, bytes = 0, psnr = 0;
  };
  std::map<std::string, Figures[3]> figures_;
};

}  // namespace

int main(int argc, char **argv) {
  const char *simd = std::getenv("TAVLIN_BENCH_SIMD");
  if (!simd || std::string(simd) != "1") setenv("JSIMD_FORCENONE", "1", 1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
