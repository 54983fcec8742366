// Dialog templates in their two resource forms, read within the bytes given.
//
// DLGTEMPLATE: style, extended style, item count, x, y, cx, cy (18 bytes).
// DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style, style,
// item count, x, y, cx, cy (26 bytes). Then the menu, the class and the title,
// each an empty field (0), an ordinal (0xFFFF and a number) or a terminated
// UTF-16 text; with DS_SETFONT the point size (and for the extended form the
// weight, italic flag and character set) and the face name. Each item starts
// on a DWORD boundary of the template: style, extended style, x, y, cx, cy and
// a 16-bit id (18 bytes), or help id, extended style, style, x, y, cx, cy and
// a 32-bit id (24 bytes); its class, its title, and a 16-bit size of creation
// data that follows.
#include <cstring>

#include "user_internal.h"

namespace user {
namespace {

class Reader {
 public:
  Reader(const BYTE *base, size_t size) : base_(base), size_(size) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  const BYTE *here() const { return base_ + pos_; }

  WORD word() {
    if (!need(2)) return 0;
    WORD v = (WORD)(base_[pos_] | (base_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD dword() {
    WORD lo = word();
    WORD hi = word();
    return (DWORD)lo | ((DWORD)hi << 16);
  }
  short sword() { return (short)word(); }
  BYTE byte() {
    if (!need(1)) return 0;
    return base_[pos_++];
  }
  // A terminated UTF-16 text.
  std::u16string text() {
    std::u16string s;
    for (;;) {
      WORD c = word();
      if (!ok_ || c == 0) break;
      s.push_back((char16_t)c);
    }
    return s;
  }
  // An empty field, an ordinal or a text.
  void field(std::u16string *s, bool *isOrdinal, WORD *ordinal) {
    WORD first = peekWord();
    if (!ok_) return;
    if (first == 0xFFFF) {
      word();
      WORD ord = word();
      if (isOrdinal) *isOrdinal = true;
      if (ordinal) *ordinal = ord;
      if (s) s->clear();
      return;
    }
    std::u16string t = text();
    if (s) *s = t;
    if (isOrdinal) *isOrdinal = false;
  }
  void align4() {
    size_t p = (pos_ + 3) & ~(size_t)3;
    if (p > size_) {
      ok_ = false;
      return;
    }
    pos_ = p;
  }
  bool skip(size_t n) {
    if (!need(n)) return false;
    pos_ += n;
    return true;
  }

 private:
  bool need(size_t n) {
    if (!ok_ || n > size_ - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  WORD peekWord() {
    if (!need(2)) return 0;
    return (WORD)(base_[pos_] | (base_[pos_ + 1] << 8));
  }

  const BYTE *base_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

const char16_t *atomClassName(WORD atom) {
  switch (atom) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
  }
  return nullptr;
}

}  // namespace

bool parseDialogTemplate(const BYTE *bytes, size_t size, DialogTemplate *out) {
  if (!bytes || !out || size < sizeof(DLGTEMPLATE)) return false;
  Reader r(bytes, size);
  DialogTemplate t;
  WORD count;
  WORD first = r.word();
  WORD second = r.word();
  t.extended = first == 1 && second == 0xFFFF;
  if (t.extended) {
    t.helpId = r.dword();
    t.exStyle = r.dword();
    t.style = r.dword();
  } else {
    t.style = (DWORD)first | ((DWORD)second << 16);
    t.exStyle = r.dword();
  }
  count = r.word();
  t.x = r.sword();
  t.y = r.sword();
  t.cx = r.sword();
  t.cy = r.sword();
  WORD ord = 0;
  r.field(&t.menu, &t.menuIsOrdinal, &ord);
  r.field(&t.className, &t.classIsOrdinal, &t.classOrdinal);
  bool titleOrd = false;
  r.field(&t.title, &titleOrd, &ord);
  if (t.style & DS_SETFONT) {
    t.pointSize = r.word();
    if (t.extended) {
      t.weight = r.word();
      t.italic = r.byte();
      t.charset = r.byte();
    }
    t.face = r.text();
  }
  if (!r.ok()) return false;
  for (WORD i = 0; i < count; ++i) {
    r.align4();
    TemplateItem item;
    if (t.extended) {
      item.helpId = r.dword();
      item.exStyle = r.dword();
      item.style = r.dword();
    } else {
      item.style = r.dword();
      item.exStyle = r.dword();
    }
    item.x = r.sword();
    item.y = r.sword();
    item.cx = r.sword();
    item.cy = r.sword();
    item.id = t.extended ? r.dword() : r.word();
    bool classOrd = false;
    WORD atom = 0;
    r.field(&item.className, &classOrd, &atom);
    if (!r.ok()) return false;
    if (classOrd) {
      const char16_t *name = atomClassName(atom);
      if (!name) return false;  // not a class of the dialog manager
      item.className = name;
    }
    r.field(&item.title, &item.titleIsOrdinal, &item.titleOrdinal);
    WORD extra = r.word();
    if (!r.ok()) return false;
    if (extra) {
      // The size word counts the bytes that follow it; the control receives
      // the data with its size word in front.
      item.data = r.here() - 2;
      item.dataSize = extra;
      if (!r.skip(extra)) return false;
    }
    if (!r.ok()) return false;
    t.items.push_back(std::move(item));
  }
  if (!r.ok()) return false;
  t.extent = r.pos();
  *out = std::move(t);
  return true;
}

}  // namespace user
