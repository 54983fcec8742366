#include "font_judge.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>

#include "standin/strings.h"

namespace {

// The Windows-platform, US English string of a name id.
std::u16string WindowsName(FT_Face face, unsigned id) {
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(face, i, &n) || n.name_id != id || n.platform_id != 3 || n.language_id != 0x409) continue;
    std::u16string s;
    for (FT_UInt k = 0; k + 1 < n.string_len; k += 2) s += char16_t(n.string[k] << 8 | n.string[k + 1]);
    return s;
  }
  return {};
}

}  // namespace

std::vector<JudgeFace> JudgeFaces() {
  std::vector<JudgeFace> faces;
  FcConfig *config = FcInitLoadConfigAndFonts();
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_OUTLINE, FC_FONTFORMAT, nullptr);
  FcFontSet *set = FcFontList(config, pattern, objects);
  FT_Library lib;
  FT_Init_FreeType(&lib);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8 *file, *format;
    int index = 0;
    FcBool outline = FcFalse;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline);
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch || !outline) continue;
    if (strcmp((const char *)format, "TrueType") && strcmp((const char *)format, "CFF")) continue;
    if (index >> 16) continue;
    FT_Face face;
    if (FT_New_Face(lib, (const char *)file, index, &face)) continue;
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (FT_IS_SFNT(face) && os2) {
      JudgeFace j;
      j.path = (const char *)file;
      j.family = WindowsName(face, 1);
      j.fullName = WindowsName(face, 4);
      j.weight = os2->usWeightClass;
      j.italic = os2->fsSelection & 1;
      j.unitsPerEm = face->units_per_EM;
      j.winAscent = os2->usWinAscent;
      j.winDescent = os2->usWinDescent;
      j.sig.fsUsb[0] = DWORD(os2->ulUnicodeRange1);
      j.sig.fsUsb[1] = DWORD(os2->ulUnicodeRange2);
      j.sig.fsUsb[2] = DWORD(os2->ulUnicodeRange3);
      j.sig.fsUsb[3] = DWORD(os2->ulUnicodeRange4);
      j.sig.fsCsb[0] = DWORD(os2->ulCodePageRange1);
      j.sig.fsCsb[1] = DWORD(os2->ulCodePageRange2);
      if (!j.family.empty()) faces.push_back(j);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return faces;
}

std::string JudgeMatchFile(const char *family) {
  std::string path;
  FcConfig *config = FcInitLoadConfigAndFonts();
  FcPattern *pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern *match = FcFontMatch(config, pattern, &result);
  FcChar8 *file;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = (const char *)file;
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return path;
}

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }
