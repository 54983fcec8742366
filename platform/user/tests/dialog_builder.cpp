#include "dialog_builder.h"

#include "standin/ui_script.h"

namespace {

class Writer {
 public:
  std::vector<BYTE> bytes;
  void word(WORD v) {
    bytes.push_back((BYTE)(v & 0xff));
    bytes.push_back((BYTE)(v >> 8));
  }
  void dword(DWORD v) {
    word((WORD)(v & 0xffff));
    word((WORD)(v >> 16));
  }
  void text(const char16_t *s) {
    for (; s && *s; ++s) word((WORD)*s);
    word(0);
  }
  void align4() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

}  // namespace

std::vector<BYTE> BuildTemplate(const DialogSpec &spec, bool extended) {
  Writer w;
  if (extended) {
    w.word(1);
    w.word(0xFFFF);
    w.dword(0);  // help id
    w.dword(0);  // extended style
    w.dword(spec.style);
  } else {
    w.dword(spec.style);
    w.dword(0);
  }
  w.word((WORD)spec.items.size());
  w.word((WORD)spec.x);
  w.word((WORD)spec.y);
  w.word((WORD)spec.cx);
  w.word((WORD)spec.cy);
  w.word(0);  // no menu
  if (spec.className)
    w.text(spec.className);
  else
    w.word(0);
  w.text(spec.title);
  if (spec.style & DS_SETFONT) {
    w.word(spec.pointSize);
    if (extended) {
      w.word(400);
      w.bytes.push_back(0);
      w.bytes.push_back(1);
    }
    w.text(u"MS Shell Dlg");
  }
  for (const ItemSpec &it : spec.items) {
    w.align4();
    if (extended) {
      w.dword(0);
      w.dword(it.exStyle);
      w.dword(it.style);
    } else {
      w.dword(it.style);
      w.dword(it.exStyle);
    }
    w.word((WORD)it.x);
    w.word((WORD)it.y);
    w.word((WORD)it.cx);
    w.word((WORD)it.cy);
    if (extended)
      w.dword(it.id);
    else
      w.word((WORD)it.id);
    if (it.classAtom) {
      w.word(0xFFFF);
      w.word(it.classAtom);
    } else {
      w.text(it.className);
    }
    w.text(it.title);
    w.word((WORD)it.data.size());
    w.bytes.insert(w.bytes.end(), it.data.begin(), it.data.end());
  }
  return w.bytes;
}

HWND DroppedListOf(HWND combo) {
  for (HWND h = FindWindowExW(nullptr, nullptr, u"ComboLBox", nullptr); h;
       h = FindWindowExW(nullptr, h, u"ComboLBox", nullptr))
    if (GetWindow(h, GW_OWNER) == combo) return h;
  return nullptr;
}

void UiTest::SetUp() {
  StandinTest::SetUp();
  Standin_UiReset();
}

void UiTest::TearDown() {
  Standin_UiReset();
  StandinTest::TearDown();
}
