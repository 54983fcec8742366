// Font and string objects, the glyph sets of single-byte code pages and the
// engine's memory for drivers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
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
  XFORML matrix{1, 0, 0, 1, 0, 0};  // the transform's matrix, notional to device
  // The TrueType file image, when given: shared with its owner, not copied.
  std::shared_ptr<const void> fileOwner;
  const BYTE *file = nullptr;
  size_t fileSize = 0;
  ULONG faceIndex = 0;        // the member of a collection to render
  std::shared_ptr<const std::vector<bool>> upright;  // glyphs turned upright (a vertical face)
  // The glyph FONTOBJ_cGetGlyphs made last: valid until the next call.
  GLYPHDATA glyph{};
  std::vector<BYTE> bits;
};

struct String : EngineObject {
  static constexpr BYTE kKind = ENGINE_STRING;
  String() : EngineObject(kKind) {}
  const void *pub() const { return &so; }

  STROBJ so{};
  std::u16string text;
  DWORD codePage = 0;
  std::vector<GLYPHPOS> glyphs;
  bool enumerated = false;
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
    f->matrix = *pxform;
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

BOOL Standin_EngSetStrObjGlyphs(STROBJ *pstro, const HGLYPH *phg, const POINTL *pptl) {
  String *s = lookup<String>(pstro);
  if (!s || (s->so.cGlyphs && (!phg || !pptl))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->glyphs.assign(s->so.cGlyphs, GLYPHPOS{});
  for (ULONG i = 0; i < s->so.cGlyphs; ++i) {
    s->glyphs[i].hg = phg[i];
    s->glyphs[i].ptl = pptl[i];
  }
  s->so.pgp = s->glyphs.empty() ? nullptr : s->glyphs.data();
  return TRUE;
}

VOID STROBJ_vEnumStart(STROBJ *pstro) {
  if (String *s = lookup<String>(pstro)) s->enumerated = false;
}

BOOL STROBJ_bEnum(STROBJ *pstro, ULONG *pc, PGLYPHPOS *ppgpos) {
  String *s = lookup<String>(pstro);
  if (!s || !pc || !ppgpos) return FALSE;
  if (s->enumerated || s->glyphs.empty()) {
    *pc = 0;
    *ppgpos = nullptr;
    return FALSE;
  }
  s->enumerated = true;
  *pc = static_cast<ULONG>(s->glyphs.size());
  *ppgpos = s->glyphs.data();
  return FALSE;  // one batch holds every glyph
}

namespace gdi {

BOOL setFontObjFile(FONTOBJ *pfo, std::shared_ptr<const void> owner, const BYTE *data, size_t size, ULONG faceIndex) {
  Font *f = lookup<Font>(pfo);
  if (!f || (size && !data) || size > 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  f->fileOwner = size ? std::move(owner) : nullptr;
  f->file = size ? data : nullptr;
  f->fileSize = size;
  f->faceIndex = faceIndex;
  return TRUE;
}

void setFontObjUprightGlyphs(FONTOBJ *pfo, std::shared_ptr<const std::vector<bool>> glyphs) {
  if (Font *f = lookup<Font>(pfo)) f->upright = std::move(glyphs);
}

}  // namespace gdi

BOOL Standin_EngSetFontObjFile(FONTOBJ *pfo, const void *pvFile, ULONG cjFile, ULONG iFaceIndex) {
  if (!lookup<Font>(pfo) || (cjFile && !pvFile)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's bytes may go away: the font keeps a copy of its own.
  std::shared_ptr<std::vector<BYTE>> copy;
  try {
    copy = std::make_shared<std::vector<BYTE>>(static_cast<const BYTE *>(pvFile),
                                               static_cast<const BYTE *>(pvFile) + cjFile);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const BYTE *data = copy->data();
  return setFontObjFile(pfo, std::move(copy), data, cjFile, iFaceIndex);
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ *pfo, ULONG *pcjFile) {
  Font *f = lookup<Font>(pfo);
  if (pcjFile) *pcjFile = f ? static_cast<ULONG>(f->fileSize) : 0;
  return f && f->fileSize ? const_cast<BYTE *>(f->file) : nullptr;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ *pfo, ULONG iMode, ULONG cGlyph, HGLYPH *phg, PVOID *ppvGlyph) {
  Font *f = lookup<Font>(pfo);
  if (!f || iMode != FO_GLYPHBITS || cGlyph != 1 || !phg || !ppvGlyph || !f->fileSize) return 0;
  // The glyph rendered from the font file under the font's transform: one
  // font unit of the notional space becomes eM11.. device pixels.
  const bool upright = f->upright && *phg < f->upright->size() && (*f->upright)[*phg];
  if (!RenderGlyph(f->file, f->fileSize, f->faceIndex, f->matrix, *phg, upright, &f->glyph, &f->bits)) return 0;
  f->glyph.gdf.pgb = reinterpret_cast<GLYPHBITS *>(f->bits.data());
  f->glyph.hg = *phg;
  *ppvGlyph = &f->glyph;
  return 1;
}

DWORD STROBJ_dwGetCodePage(STROBJ *pstro) {
  const String *s = lookup<String>(pstro);
  return s ? s->codePage : 0;
}

PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG) {
  // Zeroed through calloc: a large block comes as fresh pages that are zero
  // already, and are not touched until used.
  void *block = fl & FL_ZERO_MEMORY ? std::calloc(1, sizeof(MemoryHeader) + size_t(cj))
                                    : std::malloc(sizeof(MemoryHeader) + size_t(cj));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  static_cast<MemoryHeader *>(block)->size = cj;
  return static_cast<BYTE *>(block) + sizeof(MemoryHeader);
}

VOID EngFreeMem(PVOID pv) {
  if (pv) std::free(static_cast<BYTE *>(pv) - sizeof(MemoryHeader));
}

namespace {

// The bytes of the glyph set of a code page's range: the characters sorted
// (of two codes for one character the lower stays), in runs of consecutive
// characters; each run's handle pointer holds the offset of its first
// handle from the set's start.
std::vector<BYTE> BuildGlyphSetImage(UINT codePage, INT nFirstChar, INT cChars) {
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
  std::stable_sort(codes.begin(), codes.end(), [](const Code &a, const Code &b) { return a.wc < b.wc; });
  codes.erase(std::unique(codes.begin(), codes.end(), [](const Code &a, const Code &b) { return a.wc == b.wc; }),
              codes.end());
  ULONG runs = 0;
  for (size_t i = 0; i < codes.size(); ++i)
    if (i == 0 || codes[i].wc != codes[i - 1].wc + 1) ++runs;
  const size_t header = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * std::max<ULONG>(runs, 1);
  const size_t size = header + sizeof(HGLYPH) * codes.size();
  std::vector<BYTE> image(size, 0);
  auto *set = reinterpret_cast<FD_GLYPHSET *>(image.data());
  set->cjThis = ULONG(size);
  set->flAccel = GS_8BIT_HANDLES;
  set->cGlyphsSupported = ULONG(codes.size());
  set->cRuns = runs;
  HGLYPH *handles = reinterpret_cast<HGLYPH *>(image.data() + header);
  WCRUN *run = nullptr;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i == 0 || codes[i].wc != codes[i - 1].wc + 1) {
      run = run ? run + 1 : set->awcrun;
      run->wcLow = codes[i].wc;
      run->cGlyphs = 0;
      run->phg = reinterpret_cast<HGLYPH *>(header + sizeof(HGLYPH) * i);
    }
    ++run->cGlyphs;
    handles[i] = codes[i].code;
  }
  return image;
}

}  // namespace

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
  // A driver asks this for each of its fonts, mostly with the same code page
  // and range: the set of each is built once for the process (a code page's
  // table never changes) and copied, its runs pointed into the copy.
  static std::mutex known_lock;
  static std::map<std::tuple<UINT, INT, INT>, std::vector<BYTE>> known;
  std::vector<BYTE> image;
  {
    std::lock_guard<std::mutex> guard(known_lock);
    auto found = known.find({codePage, nFirstChar, cChars});
    if (found != known.end()) image = found->second;
  }
  if (image.empty()) {
    image = BuildGlyphSetImage(codePage, nFirstChar, cChars);
    std::lock_guard<std::mutex> guard(known_lock);
    known.emplace(std::make_tuple(codePage, nFirstChar, cChars), image);
  }
  auto *set = static_cast<FD_GLYPHSET *>(EngAllocMem(0, ULONG(image.size()), 0));
  if (!set) return nullptr;
  memcpy(set, image.data(), image.size());
  // The image's runs hold their handles' offsets from the set's start.
  BYTE *base = reinterpret_cast<BYTE *>(set);
  for (ULONG i = 0; i < set->cRuns; ++i) {
    WCRUN &run = set->awcrun[i];
    run.phg = reinterpret_cast<HGLYPH *>(base + reinterpret_cast<uintptr_t>(run.phg));
  }
  return set;
}
