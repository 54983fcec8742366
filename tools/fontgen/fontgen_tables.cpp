// The faces measured for the resident fonts and the code-page tables.
#include "fontgen.h"

// Faces from the Debian packages fonts-urw-base35, fonts-liberation2,
// fonts-ipafont-gothic and fonts-ipafont-mincho. A family the printer shows
// in fewer real styles lists the face its simulated styles start from.
const FontGenFaces g_FontGenFaces[XL_FONT_FAMILIES] = {
    {{"URWGothic-Book.otf", "URWGothic-Demi.otf", "URWGothic-BookOblique.otf", "URWGothic-DemiOblique.otf"}, TRUE},
    {{"NimbusSans-Bold.otf", "NimbusSans-Bold.otf", "NimbusSans-Bold.otf", "NimbusSans-Bold.otf"}, FALSE},
    {{"NimbusSans-Regular.otf", "NimbusSans-Regular.otf", "NimbusSans-Regular.otf", "NimbusSans-Regular.otf"},
     FALSE},
    {{"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf", "NimbusSans-Bold.otf"}, FALSE},
    {{"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"},
     TRUE},
    {{"URWBookman-Light.otf", "URWBookman-Demi.otf", "URWBookman-LightItalic.otf", "URWBookman-DemiItalic.otf"},
     TRUE},
    {{"NimbusRoman-Bold.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Bold.otf"}, FALSE},
    {{"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf", "NimbusSans-BoldItalic.otf"}, FALSE},
    {{"NimbusRoman-Regular.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Italic.otf", "NimbusRoman-BoldItalic.otf"},
     TRUE},
    {{"Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf"}, FALSE},
    {{"NimbusMonoPS-Regular.otf", "NimbusMonoPS-Bold.otf", "NimbusMonoPS-Italic.otf", "NimbusMonoPS-BoldItalic.otf"},
     TRUE},
    {{"NimbusMonoPS-Regular.otf", "NimbusMonoPS-Bold.otf", "NimbusMonoPS-Italic.otf", "NimbusMonoPS-BoldItalic.otf"},
     TRUE},
    {{"P052-Roman.otf", "P052-Bold.otf", "P052-Italic.otf", "P052-BoldItalic.otf"}, FALSE},
    {{"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf", "NimbusSans-BoldItalic.otf"}, TRUE},
    {{"NimbusSansNarrow-Regular.otf", "NimbusSansNarrow-Bold.otf", "NimbusSansNarrow-Oblique.otf",
      "NimbusSansNarrow-BoldOblique.otf"},
     TRUE},
    {{"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-Italic.ttf"},
     FALSE},
    {{"Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf"}, FALSE},
    {{"C059-Roman.otf", "C059-Bold.otf", "C059-Italic.otf", "C059-BdIta.otf"}, TRUE},
    {{"P052-Roman.otf", "P052-Bold.otf", "P052-Italic.otf", "P052-BoldItalic.otf"}, TRUE},
    {{"StandardSymbolsPS.otf", "StandardSymbolsPS.otf", "StandardSymbolsPS.otf", "StandardSymbolsPS.otf"}, TRUE},
    {{"StandardSymbolsPS.otf", "StandardSymbolsPS.otf", "StandardSymbolsPS.otf", "StandardSymbolsPS.otf"}, TRUE},
    {{"NimbusRoman-Regular.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Italic.otf", "NimbusRoman-BoldItalic.otf"},
     TRUE},
    {{"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"},
     TRUE},
    {{"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf", "NimbusSans-BoldItalic.otf"}, FALSE},
    {{"NimbusSansNarrow-Regular.otf", "NimbusSansNarrow-Bold.otf", "NimbusSansNarrow-Oblique.otf",
      "NimbusSansNarrow-BoldOblique.otf"},
     FALSE},
    {{"D050000L.otf", "D050000L.otf", "D050000L.otf", "D050000L.otf"}, FALSE},
    {{"Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf"}, TRUE},
    {{"D050000L.otf", "D050000L.otf", "D050000L.otf", "D050000L.otf"}, TRUE},
    {{"ipag.ttf", "ipag.ttf", "ipag.ttf", "ipag.ttf"}, FALSE},
    {{"ipagp.ttf", "ipagp.ttf", "ipagp.ttf", "ipagp.ttf"}, FALSE},
    {{"ipam.ttf", "ipam.ttf", "ipam.ttf", "ipam.ttf"}, FALSE},
    {{"ipamp.ttf", "ipamp.ttf", "ipamp.ttf", "ipamp.ttf"}, FALSE},
};

namespace {

// The character one code decodes to, 0 when code page cp has none.
WCHAR Decode(UINT cp, const BYTE *code, int len) {
  // Room for two units lets a code that decodes to more than one unit be detected. With
  // MB_ERR_INVALID_CHARS an invalid sequence returns 0, so both cases give 0.
  WCHAR w[2] = {};
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCSTR>(code), len, w, 2);
  return n == 1 ? w[0] : 0;
}

bool Excluded(WCHAR w) {
  return w < 0x20 || w == 0x7F || w == 0x80 || (w >= 0xE000 && w <= 0xE757) || (w >= 0xF8F0 && w <= 0xF8F3);
}

}  // namespace

BOOL FontGen_LoadCodePages(FontGenCodePages &cp) {
  // Both code pages must be available before any table is filled.
  if (!IsValidCodePage(932) || !IsValidCodePage(1252)) return FALSE;
  // Every entry starts at 0, so any character outside the repertoire reads as having no code.
  for (int i = 0; i < 65536; ++i) cp.cp932Code[i] = 0;
  // The decode pass only marks members; codes are assigned afterwards, once every byte sequence
  // has been tried.
  bool member[65536] = {};
  for (int b = 0; b < 256; ++b) {
    const BYTE code[1] = {BYTE(b)};
    // Bytes below 0x20 and the byte 0x7F are never decoded and stay 0.
    cp.cp1252[b] = b >= 0x20 && b != 0x7F ? Decode(1252, code, 1) : 0;
    if (cp.cp1252[b] >= 0x80 && cp.cp1252[b] < 0xA0) cp.cp1252[b] = 0;  // C1 controls: none
    // A lead byte has no single-byte character. Any other byte keeps its character only when it is
    // not excluded, and that character joins the repertoire.
    cp.cp932Single[b] = IsDBCSLeadByteEx(932, BYTE(b)) ? 0 : Decode(932, code, 1);
    if (cp.cp932Single[b] && !Excluded(cp.cp932Single[b])) member[cp.cp932Single[b]] = true;
    else cp.cp932Single[b] = 0;
    if (!IsDBCSLeadByteEx(932, BYTE(b))) continue;
    // Each lead byte is paired with every trail byte from 0x40 to 0xFC except 0x7F, which makes
    // 188 pairs tried per lead byte.
    for (int t = 0x40; t <= 0xFC; ++t) {
      if (t == 0x7F) continue;
      const BYTE pair[2] = {BYTE(b), BYTE(t)};
      const WCHAR w = Decode(932, pair, 2);
      if (w && !Excluded(w)) member[w] = true;
    }
  }
  // Each member's code is the one the conversion back gives.
  for (int w = 0; w < 65536; ++w) {
    if (!member[w]) continue;
    const WCHAR wc = WCHAR(w);
    BYTE out[4] = {};
    BOOL usedDefault = FALSE;
    // WC_NO_BEST_FIT_CHARS stops a character from mapping to a look-alike code. A default
    // character or a result outside one to two bytes fails the whole load, so no member is left
    // without a code.
    const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wc, 1, reinterpret_cast<LPSTR>(out), 4, nullptr,
                                      &usedDefault);
    if (usedDefault || n < 1 || n > 2) return FALSE;
    // A two-byte code keeps the lead byte in the high half; e.g. bytes 0x88 0x9F give 0x889F,
    // while single-byte codes stay below 0x100.
    cp.cp932Code[w] = n == 1 ? out[0] : uint16_t(out[0] << 8 | out[1]);
  }
  return TRUE;
}
