// Draw_WriteImage on a whole A4 page at 600 dpi (4,960 x 7,016 pixels, 24
// bits, rows bottom-up as an application's bitmap has them) in each
// compression: run-length (on a printer without delta row), delta row and
// JPEG at quality 90 in its three samplings. Each
// case reports the bytes of PCL XL written for the page (bytes_out, and
// against the raw pixels ratio_raw) and the megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device_model.h"
#include "drender.h"
#include "output/gstate_cache.h"
#include "draw/image_output.h"
#include "output/page_store.h"
#include "pdev.h"

namespace {

constexpr LONG kWidth = 4960;
constexpr LONG kHeight = 7016;
constexpr size_t kRow = (size_t(kWidth) * 3 + 3) / 4 * 4;

// The page: rows bottom-up, bytes red, green, blue.
struct PageImage {
  std::vector<uint8_t> bits;
  SURFOBJ so{};
};

uint32_t Next(uint32_t &s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// kind 0: photograph-like (smooth colour with grain); 1: business graphics
// (white page, text-like strokes and a few flat colour areas).
const PageImage &GetPage(int kind) {
  static std::unique_ptr<PageImage> pages[2];
  if (pages[kind]) return *pages[kind];
  auto page = std::make_unique<PageImage>();
  page->bits.assign(kRow * kHeight, 255);
  uint32_t s = 7u + uint32_t(kind);
  for (LONG y = 0; y < kHeight; ++y) {
    uint8_t *row = page->bits.data() + size_t(kHeight - 1 - y) * kRow;  // top row is the last in memory
    for (LONG x = 0; x < kWidth; ++x) {
      uint8_t *p = row + 3 * size_t(x);
      if (kind == 0) {
        const int grain = int(Next(s) % 21) - 10;
        const int r = x * 255 / kWidth + grain, g = (x + y) * 255 / (kWidth + kHeight) + grain,
                  b = y * 255 / kHeight + grain;
        p[0] = uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
        p[1] = uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
        p[2] = uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
      } else {
        const bool bText = (y % 60) < 40 && (x % 23) < 3 && (x / 900) % 2 == 0;
        const bool bBox = y > 3000 && y < 4500 && x > 600 && x < 4300;
        if (bBox) p[0] = 0, p[1] = 80, p[2] = 160;
        else if (bText) p[0] = p[1] = p[2] = 0;
      }
    }
  }
  SURFOBJ &so = page->so;
  so.sizlBitmap = SIZEL{kWidth, kHeight};
  so.cjBits = ULONG(page->bits.size());
  so.pvBits = page->bits.data();
  so.pvScan0 = page->bits.data() + size_t(kHeight - 1) * kRow;
  so.lDelta = -LONG(kRow);
  so.iBitmapFormat = BMF_24BPP;
  so.iType = STYPE_BITMAP;
  pages[kind] = std::move(page);
  return *pages[kind];
}

// A device record whose output collects in a memory store, on a printer
// that takes delta row, with TAVLIN_J found beside this program's libraries.
struct BenchDevice {
  std::unique_ptr<PDEV> pdev = std::make_unique<PDEV>();
  std::unique_ptr<DeviceModel> model = std::make_unique<DeviceModel>();
  PageStore *store = nullptr;
  HMODULE hJpeg = nullptr;

  BenchDevice() {
    model->PDLTypeMajor = 3;
    g_Drender.pModel = model.get();
    std::u16string path = u"Z:";
    for (const char *p = TAVLIN_BENCH_BIN_DIR; *p; ++p) path += *p == '/' ? u'\\' : char16_t(*p);
    path += u"\\TAVLIN_J.DLL";
    hJpeg = LoadLibraryW(path.c_str());
    g_Drender.hModule = hJpeg;
    pdev->nResoH = pdev->nResoV = 600;
    store = Out_CreateStore(1, STORE_KIND_MEMORY);
    pdev->bCaptureMode = 1;
    pdev->pCaptureStore = store;
    Xl_InitGraphicsStateCache(pdev.get());
  }
  ~BenchDevice() {
    Xl_FreeGraphicsStateCache(pdev.get());
    Out_DestroyStore(store);
    g_Drender.pModel = nullptr;
    g_Drender.hModule = nullptr;
    if (hJpeg) FreeLibrary(hJpeg);
  }
};

// code: 1 run-length, 3 delta row, 2 JPEG (the record's compression codes);
// sampling: the JPEG sampling code. Direct-colour images use delta row
// wherever the printer takes it, so run-length is measured on a printer of
// protocol class 2.0.
void BM_WriteImage(benchmark::State &state, int kind, int code, int sampling) {
  const PageImage &page = GetPage(kind);
  BenchDevice dev;
  if (code == 2 && !dev.hJpeg) {
    state.SkipWithError("TAVLIN_J.DLL not found beside the libraries");
    return;
  }
  if (code == 1) dev.model->PDLTypeMajor = 2;
  dev.pdev->nImageCompression = code;
  dev.pdev->nJpegSampling = sampling;
  dev.pdev->nJpegQuality = 90;
  const SIZEL sizl{kWidth, kHeight};
  const RECTL rcl{0, 0, kWidth, kHeight};
  SURFOBJ so = page.so;
  uint64_t cbOut = 0;
  for (auto _ : state) {
    Out_ResetStore(dev.store, TRUE);
    Xl_ResetGraphicsStateCache(dev.pdev.get());
    if (!Draw_WriteImage(dev.pdev.get(), nullptr, &so, &sizl, nullptr, &rcl, nullptr, FALSE, FALSE)) {
      state.SkipWithError("Draw_WriteImage failed");
      return;
    }
    cbOut = dev.store->dwHighWater;
  }
  const double megapixels = double(kWidth) * kHeight / 1e6;
  state.counters["bytes_out"] = benchmark::Counter(double(cbOut));
  state.counters["ratio_raw"] = benchmark::Counter(double(cbOut) / (double(kWidth) * kHeight * 3));
  state.counters["MPix/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void Register() {
  const char *const kinds[] = {"photo", "graphics"};
  struct Mode {
    const char *name;
    int code, sampling;
  } modes[] = {{"rle", 1, 0}, {"delta_row", 3, 0}, {"jpeg_420", 2, 0}, {"jpeg_422", 2, 1}, {"jpeg_444", 2, 2}};
  for (int kind = 0; kind < 2; ++kind)
    for (const Mode &m : modes)
      benchmark::RegisterBenchmark((std::string("WriteImage/A4_600dpi/") + kinds[kind] + "/" + m.name).c_str(),
                                   BM_WriteImage, kind, m.code, m.sampling)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2.0)
          ->UseRealTime();
}

}  // namespace

int main(int argc, char **argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
