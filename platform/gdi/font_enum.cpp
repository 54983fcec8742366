// Font family enumeration over the installed fonts (font_table.cpp).
//
// Every installed font is TrueType or OpenType, so each report has the font
// type TRUETYPE_FONTTYPE. The metrics reported are those of the face realised
// at an em height of 16 units (12 points on a 96-dpi screen), the design
// values ride in the NEWTEXTMETRIC fields that carry font units.
#include <new>

#include "gdi_internal.h"
#include "win/winerror.h"

namespace gdi {
namespace {

constexpr LONG kEnumEmHeight = 16;

struct EnumReport {
  ENUMLOGFONTEXW elf;
  NEWTEXTMETRICEXW ntm;
};

// Fills the records handed to the callback for one face under a family name,
// in a character set the face supports.
void fillReport(const FontFace &face, const FontFamily &family, BYTE charset, const DcRecord &dc, EnumReport &r) {
  r = EnumReport{};
  faceTextMetrics(face, -kEnumEmHeight, dc.logPixelsX, dc.logPixelsY, charset, &r.ntm.ntmTm);
  r.ntm.ntmFontSig = face.fontSig;
  faceLogFont(face, family.name, r.ntm.ntmTm, &r.elf.elfLogFont);

  // A substitute reports the Windows name in its full name too ("Arial Bold").
  std::u16string fullName = face.fullName;
  if (!family.substituteOf.empty()) {
    const std::u16string &real = family.substituteOf;
    if (fullName.size() >= real.size() && fullName.compare(0, real.size(), real) == 0)
      fullName = family.name + fullName.substr(real.size());
    else
      fullName = face.regular && !face.bold ? family.name : family.name + u" " + face.style;
  }
  copyName(r.elf.elfFullName, LF_FULLFACESIZE, fullName);
  copyName(r.elf.elfStyle, LF_FACESIZE, face.style);
  copyName(r.elf.elfScript, LF_FACESIZE, charsetScriptName(charset));
}

// The face name of a LOGFONT, read no further than its 32 units.
std::u16string_view faceNameOf(const LOGFONTW &lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  return std::u16string_view(lf.lfFaceName, n);
}

int enumerate(HDC hdc, const LOGFONTW *lf, FONTENUMPROCW proc, LPARAM lParam) {
  std::shared_ptr<DcRecord> dc = findDc(hdc);
  if (!dc) return 0;
  if (!lf || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BYTE charset = lf->lfCharSet;
  std::u16string_view name = faceNameOf(*lf);
  int result = 1;
  EnumReport report;

  // Reports one face; false when the callback asked to stop.
  auto report1 = [&](const FontFace &face, const FontFamily &family) {
    if (!faceSupportsCharset(face, charset)) return true;
    fillReport(face, family, charset == DEFAULT_CHARSET ? primaryCharset(face) : charset, *dc, report);
    // NEWTEXTMETRICEXW begins with the TEXTMETRICW fields, as callbacks expect.
    result = proc(&report.elf.elfLogFont, reinterpret_cast<const TEXTMETRICW *>(&report.ntm), TRUETYPE_FONTTYPE, lParam);
    return result != 0;
  };

  if (!name.empty()) {
    const FontFamily *family = findFontFamily(name);
    if (!family) return result;
    for (const FontFace *face : family->faces)
      if (!report1(*face, *family)) break;
    return result;
  }
  for (const FontFamily &family : fontTable().families) {
    // The family's representative face, or its first face of the character set.
    const FontFace *face = representativeFace(family);
    if (face && !faceSupportsCharset(*face, charset)) {
      face = nullptr;
      for (const FontFace *f : family.faces)
        if (faceSupportsCharset(*f, charset)) {
          face = f;
          break;
        }
    }
    if (face && !report1(*face, family)) break;
  }
  return result;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                             DWORD) {
  try {
    return enumerate(hdc, lpLogfont, lpProc, lParam);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

WINAPI_EXPORT int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpszFamily, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (!findDc(hdc)) return 0;
  if (!lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpszFamily) {
    size_t n = 0;
    while (n < LF_FACESIZE && lpszFamily[n]) ++n;
    if (n == LF_FACESIZE) return 1;  // longer than any face name: nothing matches
    copyName(lf.lfFaceName, LF_FACESIZE, std::u16string_view(lpszFamily, n));
  }
  try {
    return enumerate(hdc, &lf, lpProc, lParam);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
