// Fuzz target: a TrueType font image (a font file or a collection) as the
// rendering library downloads it: the collection member, the font header
// with its tables, and characters by code and by glyph index.
#include <cstring>

#include "capture_device.h"
#include "fuzz_support.h"
#include "hooks.h"
#include "pdev.h"
#include "text/char_download.h"
#include "text/download_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const BYTE *pImage = data;
  uint32_t cbImage = static_cast<uint32_t>(size), dwBase = 0;
  if (cbImage >= 4 && memcmp(pImage, "ttcf", 4) == 0) {
    dwBase = Font_FindCollectionMember(u"Fuzz Sans", 0, pImage, cbImage);
    if (dwBase >= cbImage) return 0;
    pImage += dwBase;
    cbImage -= dwBase;
  }
  CaptureDevice device;
  Font_InitDownloadedFontList(device.Dev());
  Font_WriteFontHeader(device.Dev(), "BP00000000Fuzz", pImage, cbImage, dwBase, FALSE);
  for (BOOL bGlyphIndex : {FALSE, TRUE}) {
    FONTOBJ font = {};
    for (uint16_t code : {uint16_t(0x20), uint16_t(0x41), uint16_t(0xE9), uint16_t(0x3042), uint16_t(3)})
      Font_DownloadTrueTypeGlyph(device.Dev(), &font, "BP00000000Fuzz", code, 0, FALSE, pImage, cbImage, dwBase,
                                 bGlyphIndex);
    DrvDestroyFont(&font);
  }
  Font_FreeDownloadedFontList(device.Dev());
  return 0;
}
