// Dialog templates built from a few lines, in the classic or the extended
// resource form, for the window manager's tests.
#pragma once

#include <string>
#include <vector>

#include "testing/standin_fixture.h"
#include "win/winbase.h"
#include "win/winuser.h"

struct ItemSpec {
  WORD classAtom;             // 0x80 to 0x85, or 0 to use className
  const char16_t *className;  // when classAtom is 0
  const char16_t *title;
  DWORD id;
  DWORD style;
  short x, y, cx, cy;
  DWORD exStyle = 0;
  std::vector<BYTE> data = {};
};

struct DialogSpec {
  DWORD style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  short x = 0, y = 0, cx = 200, cy = 100;
  const char16_t *title = u"Test";
  std::vector<ItemSpec> items;
  const char16_t *className = nullptr;
  WORD pointSize = 8;  // of the font DS_SETFONT names
};

// The template's bytes, ending with its last item (no padding after it).
std::vector<BYTE> BuildTemplate(const DialogSpec &spec, bool extended);

// The list window that a combo box shows while dropped.
HWND DroppedListOf(HWND combo);

// Control classes by atom.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84, kComboBox = 0x85;

// Each test starts and ends with a reset window manager.
class UiTest : public StandinTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};
