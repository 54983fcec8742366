// Font and string objects, the glyph sets of single-byte code pages and the
// engine's memory for drivers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine_internal.h"
#include "standin/engine.h"
#include "win/winnls.h"

namespace gdi {
namespace {

struct Font : EngineObject {
  static constexpr BYTE kKind = ENGINE_FONT;
  Font() : EngineObject(kKind) {}
  ~Font() override {
    if (xform) Standin_EngDeleteXformObj(xform);
  }
  const void *pub() const { return &fo; }

  FONTOBJ fo{};
  PIFIMETRICS pifi = nullptr;
  XFORMOBJ *xform = nullptr;
};

struct String : EngineObject {
  static constexpr BYTE kKind = ENGINE_STRING;
  String() : EngineObject(kKind) {}
  const void *pub() const { return &so; }

  STROBJ so{};
  std::u16string text;
  DWORD codePage = 0;
};

// Engine memory carries its size in front of the caller's bytes, so that the
// block stays aligned for any record.
struct alignas(16) MemoryHeader {
  size_t size;
};

}  // namespace
}  // namespace gdi

using namespace gdi;

FONTOBJ *Standin_EngCreateFontObj(const FONTOBJ *pfoFields, PIFIMETRICS pifi, const XFORML *pxform) {
  Font *f = createRegistered<Font>();
  if (!f) return nullptr;
  if (pfoFields) f->fo = *pfoFields;
  f->pifi = pifi;
  if (pxform) {
    f->xform = Standin_EngCreateXformObj(pxform);
    if (!f->xform) {
      unregisterObject(&f->fo, ENGINE_FONT);
      return nullptr;
    }
  }
  return &f->fo;
}

VOID Standin_EngDeleteFontObj(FONTOBJ *pfo) { unregisterObject(pfo, ENGINE_FONT); }

STROBJ *Standin_EngCreateStrObj(LPCWSTR pwsz, ULONG cGlyphs, FLONG flAccel, DWORD dwCodePage) {
  if (cGlyphs && !pwsz) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  String *s = createRegistered<String>();
  if (!s) return nullptr;
  try {
    s->text.assign(pwsz ? pwsz : u"", cGlyphs);
  } catch (const std::bad_alloc &) {
    unregisterObject(&s->so, ENGINE_STRING);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  s->so.cGlyphs = cGlyphs;
  s->so.flAccel = flAccel;
  s->so.pwszOrg = s->text.data();
  s->codePage = dwCodePage;
  return &s->so;
}

VOID Standin_EngDeleteStrObj(STROBJ *pstro) { unregisterObject(pstro, ENGINE_STRING); }

PIFIMETRICS FONTOBJ_pifi(FONTOBJ *pfo) {
  const Font *f = lookup<Font>(pfo);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return f->pifi;
}

XFORMOBJ *FONTOBJ_pxoGetXform(FONTOBJ *pfo) {
  const Font *f = lookup<Font>(pfo);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return f->xform;
}

DWORD STROBJ_dwGetCodePage(STROBJ *pstro) {
  const String *s = lookup<String>(pstro);
  return s ? s->codePage : 0;
}

PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG) {
  void *block = std::malloc(sizeof(MemoryHeader) + size_t(cj));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  static_cast<MemoryHeader *>(block)->size = cj;
  BYTE *p = static_cast<BYTE *>(block) + sizeof(MemoryHeader);
  if (fl & FL_ZERO_MEMORY) memset(p, 0, cj);
  return p;
}

VOID EngFreeMem(PVOID pv) {
  if (pv) std::free(static_cast<BYTE *>(pv) - sizeof(MemoryHeader));
}

FD_GLYPHSET *EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  if (nFirstChar < 0 || cChars < 0 || nFirstChar + cChars > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const UINT codePage = nCodePage == 0 ? GetACP() : UINT(nCodePage);
  if (!IsValidCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct Code {
    WCHAR wc;
    BYTE code;
  };
  std::vector<Code> codes;
  for (INT c = nFirstChar; c < nFirstChar + cChars; ++c) {
    const char byte = char(c);
    WCHAR wc = 0;
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &wc, 1) != 1) continue;
    codes.push_back({wc, BYTE(c)});
  }
  // Sorted by character; of two codes for one character the lower stays.
  std::stable_sort(codes.begin(), codes.end(), [](const Code &a, const Code &b) { return a.wc < b.wc; });
  codes.erase(std::unique(codes.begin(), codes.end(), [](const Code &a, const Code &b) { return a.wc == b.wc; }),
              codes.end());
  ULONG runs = 0;
  for (size_t i = 0; i < codes.size(); ++i)
    if (i == 0 || codes[i].wc != codes[i - 1].wc + 1) ++runs;
  const size_t header = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * std::max<ULONG>(runs, 1);
  const size_t size = header + sizeof(HGLYPH) * codes.size();
  auto *set = static_cast<FD_GLYPHSET *>(EngAllocMem(FL_ZERO_MEMORY, ULONG(size), 0));
  if (!set) return nullptr;
  set->cjThis = ULONG(size);
  set->flAccel = GS_8BIT_HANDLES;
  set->cGlyphsSupported = ULONG(codes.size());
  set->cRuns = runs;
  HGLYPH *handles = reinterpret_cast<HGLYPH *>(reinterpret_cast<BYTE *>(set) + header);
  WCRUN *run = nullptr;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i == 0 || codes[i].wc != codes[i - 1].wc + 1) {
      run = run ? run + 1 : set->awcrun;
      run->wcLow = codes[i].wc;
      run->cGlyphs = 0;
      run->phg = handles + i;
    }
    ++run->cGlyphs;
    handles[i] = codes[i].code;
  }
  return set;
}
