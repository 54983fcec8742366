// The check of an overlay form's body: whole PCL XL tokens with the
// operators of a page's content only, so that a damaged or foreign body never
// reaches a job's stream.
#include "imposition/form_body.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "output/xl_encode.h"

namespace {

// Operators that frame a session, a page, a data source or a stream: the
// job around the form writes them, a form's page never does.
struct NamedTag {
  BYTE tag;
  const char *name;
};
constexpr NamedTag kForbidden[] = {
    {0x41, "BeginSession"}, {0x42, "EndSession"},     {0x43, "BeginPage"},  {0x44, "EndPage"},
    {0x48, "OpenDataSource"}, {0x49, "CloseDataSource"}, {0x4B, "Query"},    {0x5B, "BeginStream"},
    {0x5C, "ReadStream"},   {0x5D, "EndStream"},      {0x5E, "ExecStream"}, {0x5F, "RemoveStream"},
};

// Definitions: the operator that begins one, the one that reads its data and
// the one that ends it.
struct Definition {
  BYTE begin, read, end;
  const char *name;
};
constexpr Definition kDefinitions[] = {
    {0xB0, 0xB1, 0xB2, "an image (BeginImage)"},
    {0xB3, 0xB4, 0xB5, "a raster pattern (BeginRastPattern)"},
    {0x4F, 0x50, 0x51, "a font header (BeginFontHeader)"},
    {0x52, 0x53, 0x54, "a character (BeginChar)"},
    {0xB6, 0xB9, 0xB8, "a scan (BeginScan)"},
};
constexpr BYTE kComment = 0x47;
constexpr BYTE kVendorUnique = 0x46;
constexpr BYTE kPushGS = 0x61;
constexpr BYTE kPopGS = 0x60;

// BezierPath, BezierRelPath, LinePath and LineRelPath, which may take their
// points as embedded data.
bool IsPointPath(BYTE tag) { return tag == 0x93 || tag == 0x95 || tag == 0x9B || tag == 0x9D; }

const Definition *DefinitionOf(BYTE tag) {
  for (const Definition &d : kDefinitions)
    if (d.begin == tag || d.read == tag || d.end == tag) return &d;
  return nullptr;
}

bool IsKnownOperator(BYTE tag) {
  if (tag == XL_NO_OPERATOR) return false;
  for (BYTE t : XlOperatorTable)
    if (t == tag) return true;
  return false;
}

// Bytes of one element of a value's type (the low three bits of its tag).
uint32_t ElementSize(BYTE tag) {
  switch (tag & 0x07) {
    case 0: return 1;  // ubyte
    case 1: return 2;  // uint16
    case 3: return 2;  // sint16
    case 2:            // uint32
    case 4:            // sint32
    case 5: return 4;  // real32
    default: return 0;
  }
}

enum TokenKind { TK_BAD, TK_VALUE, TK_ARRAY, TK_ATTRIBUTE, TK_DATA, TK_OPERATOR };

// The kind of token a tag starts and the length of its fixed part (tag
// included); for an array, the length of its tag and count tag only.
TokenKind KindOf(BYTE tag, uint32_t *pHead) {
  const uint32_t e = ElementSize(tag);
  if (tag >= 0xC0 && tag <= 0xC5 && e) { *pHead = 1 + e; return TK_VALUE; }
  if (tag >= 0xD0 && tag <= 0xD5 && e) { *pHead = 1 + 2 * e; return TK_VALUE; }
  if (tag >= 0xE0 && tag <= 0xE5 && e) { *pHead = 1 + 4 * e; return TK_VALUE; }
  if (tag >= 0xC8 && tag <= 0xCD && e) { *pHead = 2; return TK_ARRAY; }
  if (tag == 0xF8) { *pHead = 2; return TK_ATTRIBUTE; }
  if (tag == 0xF9) { *pHead = 3; return TK_ATTRIBUTE; }
  if (tag == 0xFA) { *pHead = 5; return TK_DATA; }
  if (tag == 0xFB) { *pHead = 2; return TK_DATA; }
  if (IsKnownOperator(tag)) { *pHead = 1; return TK_OPERATOR; }
  return TK_BAD;
}

BOOL Fail(FormBodyCheck *c, uint64_t at, const char *text) {
  if (!c->bFailed)
    snprintf(c->szReason, sizeof c->szReason, "%.120s (body byte %llu)", text, static_cast<unsigned long long>(at));
  c->bFailed = 1;
  return FALSE;
}

// The same with a text made of a prefix, a name and a suffix.
BOOL Fail(FormBodyCheck *c, uint64_t at, const char *prefix, const char *name, const char *suffix) {
  char text[FORM_BODY_REASON_CCH];
  snprintf(text, sizeof text, "%s%s%s", prefix, name, suffix);
  return Fail(c, at, text);
}

const char *TagText(BYTE tag, char (&buffer)[8]) {
  snprintf(buffer, sizeof buffer, "0x%02X", tag);
  return buffer;
}

// The operator tag at body offset at.
BOOL TakeOperator(FormBodyCheck *c, BYTE tag, uint64_t at) {
  for (const NamedTag &f : kForbidden)
    if (f.tag == tag) return Fail(c, at, "it holds ", f.name, ", which a form may not hold");
  if (c->nValues) return Fail(c, at, "a value has no attribute identifier");
  const Definition *d = DefinitionOf(tag);
  if (c->nDefinition) {
    const Definition *open = DefinitionOf(c->nDefinition);
    if (tag == open->end) c->nDefinition = 0;
    else if (tag != open->read && tag != kComment) {
      char hex[8];
      return Fail(c, at, "operator ", TagText(tag, hex), (std::string(" comes inside ") + open->name).c_str());
    }
  } else if (d) {
    if (tag != d->begin) return Fail(c, at, "a read or end comes outside ", d->name, "");
    c->nDefinition = tag;
  }
  if (tag == kPushGS) ++c->nGraphicsDepth;
  if (tag == kPopGS) {
    if (c->nGraphicsDepth == 0) return Fail(c, at, "PopGS restores a state the form did not save");
    --c->nGraphicsDepth;
  }
  c->nAttributes = 0;
  c->bDataAllowed = (d && tag == d->read) || tag == kVendorUnique || IsPointPath(tag);
  return TRUE;
}

// One token whose fixed part is p[0 .. head), at body offset at.
BOOL TakeToken(FormBodyCheck *c, const BYTE *p, TokenKind kind, uint64_t at) {
  switch (kind) {
    case TK_VALUE:
    case TK_ARRAY:
      if (c->nValues) return Fail(c, at, "a value has no attribute identifier");
      c->nValues = 1;
      c->bDataAllowed = 0;
      if (kind == TK_ARRAY) {
        uint32_t count = p[2];
        if (p[1] == 0xC1) count |= static_cast<uint32_t>(p[3]) << 8;
        c->nSkip = static_cast<uint64_t>(count) * ElementSize(p[0]);
      }
      return TRUE;
    case TK_ATTRIBUTE:
      if (!c->nValues) return Fail(c, at, "an attribute identifier has no value");
      c->nValues = 0;
      ++c->nAttributes;
      c->bDataAllowed = 0;
      return TRUE;
    case TK_DATA:
      if (!c->bDataAllowed) return Fail(c, at, "embedded data follows no operator that reads it");
      c->bDataAllowed = 0;
      c->nSkip = p[0] == 0xFB ? p[1]
                              : (p[1] | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]) << 16 |
                                 static_cast<uint32_t>(p[4]) << 24);
      return TRUE;
    case TK_OPERATOR: return TakeOperator(c, p[0], at);
    default: {
      char hex[8];
      return Fail(c, at, "byte ", TagText(p[0], hex), " is no PCL XL tag");
    }
  }
}

// The length of the fixed part of the token that starts at p (avail bytes
// known), 0 when more bytes are needed to tell; kind set.
uint32_t HeadOf(FormBodyCheck *c, const BYTE *p, uint32_t avail, TokenKind *pKind, uint64_t at) {
  uint32_t head = 1;
  *pKind = KindOf(p[0], &head);
  if (*pKind == TK_ARRAY) {
    if (avail < 2) return 0;
    if (p[1] == 0xC0) head = 3;
    else if (p[1] == 0xC1) head = 4;
    else {
      Fail(c, at, "an array's length is not a ubyte or uint16 value");
      *pKind = TK_BAD;
      return 1;
    }
  }
  return head;
}

}  // namespace

void Form_BeginBodyCheck(FormBodyCheck *pCheck) { memset(pCheck, 0, sizeof *pCheck); }

BOOL Form_CheckBodyBytes(FormBodyCheck *c, const BYTE *p, uint32_t cb) {
  if (c->bFailed) return FALSE;
  uint32_t i = 0;
  while (i < cb) {
    if (c->nSkip) {
      const uint64_t n = c->nSkip < cb - i ? c->nSkip : cb - i;
      c->nSkip -= n;
      i += static_cast<uint32_t>(n);
      c->nOffset += n;
      continue;
    }
    if (c->nPending) {
      // A token cut by the end of the last piece: gather its fixed part.
      TokenKind kind;
      uint32_t head = HeadOf(c, c->Pending, c->nPending, &kind, c->nOffset - c->nPending);
      if (c->bFailed) return FALSE;
      while ((head == 0 || c->nPending < head) && i < cb) {
        c->Pending[c->nPending++] = p[i++];
        ++c->nOffset;
        if (head == 0) head = HeadOf(c, c->Pending, c->nPending, &kind, c->nOffset - c->nPending);
        if (c->bFailed) return FALSE;
      }
      if (head == 0 || c->nPending < head) return TRUE;
      const uint64_t at = c->nOffset - c->nPending;
      c->nPending = 0;
      if (!TakeToken(c, c->Pending, kind, at)) return FALSE;
      continue;
    }
    TokenKind kind;
    const uint32_t head = HeadOf(c, p + i, cb - i, &kind, c->nOffset);
    if (c->bFailed) return FALSE;
    if (kind == TK_BAD) return TakeToken(c, p + i, kind, c->nOffset);
    if (head == 0 || head > cb - i) {
      // Kept for the next piece.
      c->nPending = cb - i;
      memcpy(c->Pending, p + i, c->nPending);
      c->nOffset += c->nPending;
      return TRUE;
    }
    if (!TakeToken(c, p + i, kind, c->nOffset)) return FALSE;
    i += head;
    c->nOffset += head;
  }
  return TRUE;
}

BOOL Form_EndBodyCheck(FormBodyCheck *c) {
  if (c->bFailed) return FALSE;
  if (c->nOffset == 0) return Fail(c, 0, "its body is empty");
  if (c->nPending || c->nSkip) return Fail(c, c->nOffset, "its body ends inside a value or its data");
  if (c->nValues || c->nAttributes) return Fail(c, c->nOffset, "its body ends inside an operator's attributes");
  if (c->nDefinition) return Fail(c, c->nOffset, "its body ends inside ", DefinitionOf(c->nDefinition)->name, "");
  return TRUE;
}
