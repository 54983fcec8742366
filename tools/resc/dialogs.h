// Dialog templates for the resource compiler: the records a `dialog` or
// `dialogex` block describes, their bytes in the classic DLGTEMPLATE or the
// extended DLGTEMPLATEEX form, and the Windows names of window styles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace resc {

struct DialogControl {
  uint32_t style = 0, ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;            // 16 bits in the classic form
  uint16_t class_atom = 0;    // 0x80-0x85, or 0 for class_name
  std::u16string class_name;
  bool text_is_ordinal = false;
  uint16_t ordinal = 0;
  std::u16string text;
};

struct DialogTemplate {
  bool extended = false;
  uint32_t style = 0, ex_style = 0;  // style carries DS_SETFONT when has_font
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  bool has_font = false;
  uint16_t points = 0, weight = 0;  // weight, italic, charset: extended form only
  uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<DialogControl> controls;
};

// The template's bytes: header, empty menu and class, caption, font when
// DS_SETFONT, then each control on a 4-byte boundary with an empty block of
// creation data.
std::vector<uint8_t> DialogTemplateBytes(const DialogTemplate& t);

// The value of a window style's Windows name (WS_CHILD, DS_SETFONT,
// BS_OWNERDRAW, ES_READONLY, UDS_ARROWKEYS ...); false for an unknown name.
bool StyleByName(std::string_view name, uint32_t* value);

// The atom of a dialog manager class by its name in any letter case (Button
// 0x80, Edit, Static, ListBox, ScrollBar, ComboBox 0x85); false for others.
bool ControlAtomByName(std::string_view name, uint16_t* atom);

}  // namespace resc
