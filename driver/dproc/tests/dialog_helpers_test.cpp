// Modal dialogs from a template library on each kind of system, the copy in
// the default GUI font, and message boxes with texts of the message table.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/paths.h>
#include <standin/strings.h>
#include <standin/ui_script.h>
#include <win/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_helpers.h"
#include "core/ui_tables.h"
#include "dproc.h"
#include "testing/standin_fixture.h"

namespace {

// Converts a UTF-16 window string to UTF-8 for gtest comparisons and messages.
std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

// What the dialog procedure saw at WM_INITDIALOG.
struct Seen {
  LPARAM param = 0;
  DWORD style = 0;
  LONG_PTR windowId = 0;
  // Counts the messages that arrive before WM_INITDIALOG, which shows that early messages also
  // reach the procedure.
  int messagesBeforeInit = 0;
  bool initSeen = false;
  std::vector<std::string> controls;  // "id class text"
};
// This is global because a DLGPROC has no context pointer; Open clears it before each dialog.
Seen g_seen;

// Records what the procedure sees at WM_INITDIALOG (window ID, init parameter, style and each
// child as "id class text"), then ends the dialog with 42, so the modal call returns at once
// without any input.
INT_PTR CALLBACK RecordingProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg != WM_INITDIALOG) {
    if (!g_seen.initSeen) ++g_seen.messagesBeforeInit;
    return FALSE;
  }
  g_seen.initSeen = true;
  g_seen.windowId = GetWindowLongPtrW(hDlg, GWLP_ID);
  g_seen.param = lParam;
  g_seen.style = DWORD(GetWindowLongW(hDlg, GWL_STYLE));
  // Children are listed in window order (GW_CHILD, then GW_HWNDNEXT), so the lists from two
  // systems can be compared element by element.
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR cls[64] = {}, text[64] = {};
    GetClassNameW(c, cls, 64);
    GetWindowTextW(c, text, 64);
    g_seen.controls.push_back(std::to_string(GetDlgCtrlID(c)) + " " + U8(cls) + " " + U8(text));
  }
  EndDialog(hDlg, 42);
  return TRUE;
}

class MyDialogBoxTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    std::u16string path;
    // DLGFIX_DLL is a POSIX path, converted to a Windows path before LoadLibraryW.
    ASSERT_TRUE(Standin_PosixPathToWin(DLGFIX_DLL, path));
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    Standin_UiReset();
    StandinTest::TearDown();
  }
  // Opens template id; the dialog ends itself with 42.
  INT_PTR Open(int id) {
    g_seen = Seen();
    // No owner window; 0x5150 is the init parameter that the tests expect to see in lParam.
    return MyDialogBox(module_, nullptr, id, RecordingProc, 0x5150);
  }
  HMODULE module_ = nullptr;
};

TEST_F(MyDialogBoxTest, VistaDropsTheQuestionMarkOfClassicTemplatesOnly) {
  // Version 6.0 with the NT platform.
  Standin_SetOsVersion(6, 0, 6000, VER_PLATFORM_WIN32_NT);
  ASSERT_EQ(Open(300), 42);
  EXPECT_EQ(g_seen.param, 0x5150);
  EXPECT_EQ(g_seen.style & DS_CONTEXTHELP, 0u) << "a DIALOG template opens without it";
  ASSERT_EQ(Open(301), 42);
  EXPECT_EQ(g_seen.style & DS_CONTEXTHELP, DWORD(DS_CONTEXTHELP)) << "a DIALOGEX template keeps it";
  // Before Vista the resource is shown as it is.
  Standin_SetOsVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
  ASSERT_EQ(Open(300), 42);
  EXPECT_EQ(g_seen.style & DS_CONTEXTHELP, DWORD(DS_CONTEXTHELP));
}

// The window identifier that tells the constraint engine which dialog hosts
// a control is the template number from WM_INITDIALOG on, on every system,
// and the procedure sees the messages that come before it as well.
TEST_F(MyDialogBoxTest, DialogsCarryTheirTemplateNumberAsWindowIdentifier) {
  const struct {
    DWORD major, minor, build, platform;
  } kSystems[] = {{6, 0, 6000, VER_PLATFORM_WIN32_NT}, {5, 1, 2600, VER_PLATFORM_WIN32_NT},
                  {4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS}};
  for (const auto &system : kSystems) {
    Standin_SetOsVersion(system.major, system.minor, system.build, system.platform);
    for (int id : {300, 301}) {
      ASSERT_EQ(Open(id), 42) << system.major << " " << id;
      EXPECT_EQ(g_seen.windowId, id) << system.major;
      EXPECT_EQ(g_seen.param, 0x5150);
      EXPECT_GT(g_seen.messagesBeforeInit, 0) << "WM_SETFONT reaches the procedure";
    }
  }
  // A dialog opened from another's WM_INITDIALOG gets its own number.
  static LONG_PTR outerId, innerId;
  static HMODULE module;
  module = module_;
  auto outer = [](HWND hDlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg != WM_INITDIALOG) return FALSE;
    // The inner dialog opens while the outer one is still in WM_INITDIALOG.
    MyDialogBox(module, hDlg, 300, [](HWND hInner, UINT m, WPARAM, LPARAM) -> INT_PTR {
      if (m != WM_INITDIALOG) return FALSE;
      innerId = GetWindowLongPtrW(hInner, GWLP_ID);
      EndDialog(hInner, 1);
      return TRUE;
    }, 0);
    // This is read after the inner dialog has closed, so the check shows that the nested open did
    // not change the outer window's ID.
    outerId = GetWindowLongPtrW(hDlg, GWLP_ID);
    EndDialog(hDlg, 7);
    return TRUE;
  };
  EXPECT_EQ(MyDialogBox(module_, nullptr, 301, outer, 0), 7);
  EXPECT_EQ(outerId, 301);
  EXPECT_EQ(innerId, 300);
}

TEST_F(MyDialogBoxTest, AMissingTemplateGivesMinusOneOnEverySystem) {
  struct Case {
    DWORD major, minor, platform;
  } cases[] = {{10, 0, VER_PLATFORM_WIN32_NT}, {5, 1, VER_PLATFORM_WIN32_NT}, {4, 10, VER_PLATFORM_WIN32_WINDOWS}};
  for (const Case &c : cases) {
    Standin_SetOsVersion(c.major, c.minor, 1000, c.platform);
    // The error is cleared first, so the error checked afterwards must come from the failed call.
    SetLastError(0);
    EXPECT_EQ(Open(399), -1) << c.major << "." << c.minor;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_TRUE(g_seen.controls.empty());
  }
  // A null module also gives -1.
  EXPECT_EQ(MyDialogBox(nullptr, nullptr, 300, RecordingProc, 0), -1) << "no template library";
  EXPECT_EQ(FaxCoverSheet_PopupDialog(), -1);
}

// The font fields of a template: point size, weight, italic, character set
// and face; the offset of its first item.
struct TemplateFont {
  WORD points = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::string face;
  size_t items = 0;
};

// Walks a dialog template header that carries font fields. An extended template starts with the
// words 1 and 0xFFFF and has a 26-byte fixed header; a classic one has 18 bytes. The menu, class
// and title that follow are each either 0xFFFF plus an ordinal (4 bytes) or a null-terminated
// UTF-16 string. Next come the point size, then weight, italic and charset for the extended form,
// and then the face name.
TemplateFont ReadFont(const BYTE *p) {
  auto word = [&](size_t off) { return WORD(p[off] | (p[off + 1] << 8)); };
  const bool extended = word(0) == 1 && word(2) == 0xFFFF;
  size_t off = extended ? 26 : 18;
  for (int i = 0; i < 3; ++i) {
    if (word(off) == 0xFFFF) off += 4;
    else
      while (true) {
        const WORD w = word(off);
        off += 2;
        if (!w) break;
      }
  }
  TemplateFont f;
  f.points = word(off);
  off += 2;
  if (extended) {
    f.weight = word(off);
    f.italic = p[off + 2];
    f.charset = p[off + 3];
    off += 4;
  }
  std::u16string face;
  for (WORD w; (w = word(off)) != 0; off += 2) face.push_back(char16_t(w));
  f.face = Standin_Utf16ToUtf8(face.c_str());
  // The first item starts on a DWORD boundary: a face whose terminator starts at offset 60 gives
  // (60 + 2 + 3) & ~3 = 64.
  f.items = (off + 2 + 3) & ~size_t(3);
  return f;
}

TEST_F(MyDialogBoxTest, NineXShowsACopyInTheDefaultGuiFont) {
  Standin_SetOsVersion(6, 1, 7601, VER_PLATFORM_WIN32_NT);
  // The controls as NT shows them, used later to check the converted copies shown on 9x.
  std::vector<std::vector<std::string>> controlsOnNt;
  for (int id : {300, 301, 302}) {
    ASSERT_EQ(Open(id), 42);
    controlsOnNt.push_back(g_seen.controls);
  }
  LOGFONTW gui = {};
  ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui), int(sizeof(gui)));

  struct Case {
    int id;
    bool extended;
  } cases[] = {{300, false}, {301, true}};
  for (const Case &c : cases) {
    const DWORD size = Ui_LoadDialogTemplate(module_, c.id, nullptr, 0);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> copy(size, 0xCC);
    // A buffer one byte short gets nothing written (byte 0 is still 0xCC), but the full size is
    // still returned.
    EXPECT_EQ(Ui_LoadDialogTemplate(module_, c.id, copy.data(), size - 1), size) << "a small buffer: size only";
    EXPECT_EQ(copy[0], 0xCC);
    ASSERT_EQ(Ui_LoadDialogTemplate(module_, c.id, copy.data(), size), size);
    const TemplateFont font = ReadFont(copy.data());
    EXPECT_EQ(font.face, U8(gui.lfFaceName)) << c.id;
    EXPECT_NE(font.face, "Courier New");
    EXPECT_EQ(font.points, 8) << "11 pixels at 96 dpi are 165 twips, 8 points";
    // The copy keeps the first item DWORD-aligned even when the new face name changes the header's
    // length.
    EXPECT_EQ(font.items % 4, 0u);
    if (c.extended) {
      EXPECT_EQ(font.weight, WORD(gui.lfWeight));
      EXPECT_EQ(font.italic, gui.lfItalic);
      EXPECT_EQ(font.charset, gui.lfCharSet);
    }
  }

  // The converted copies open with the same controls as on NT.
  Standin_SetOsVersion(4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS);
  int i = 0;
  for (int id : {300, 301, 302}) {
    ASSERT_EQ(Open(id), 42) << id;
    EXPECT_EQ(g_seen.controls, controlsOnNt[i++]) << id;
    EXPECT_EQ(g_seen.controls.size(), id == 302 ? 1u : 3u);
  }
}

TEST_F(MyDialogBoxTest, TemplatesThatCannotBeConvertedAreCopiedAsTheyAre) {
  // 302 names no font; 303's face name runs past the resource's end.
  for (int id : {302, 303}) {
    HRSRC info = FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG);
    ASSERT_NE(info, nullptr);
    const DWORD cb = SizeofResource(module_, info);
    const BYTE *resource = static_cast<const BYTE *>(LockResource(LoadResource(module_, info)));
    std::vector<BYTE> copy(cb * 2, 0xCC);
    // With a buffer twice the resource's size, the returned value is the buffer's size, and the
    // bytes after the resource are zeroed.
    ASSERT_EQ(Ui_LoadDialogTemplate(module_, id, copy.data(), DWORD(copy.size())), cb * 2);
    EXPECT_EQ(memcmp(copy.data(), resource, cb), 0) << id;
    for (DWORD k = cb; k < cb * 2; ++k) EXPECT_EQ(copy[k], 0) << id << " byte " << k;
  }
  EXPECT_EQ(Ui_LoadDialogTemplate(module_, 399, nullptr, 0), 0u);
}

// ---- message boxes

class MessageBoxTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    Ui_AllocMessageTables();
    // The message table block must exist before SetEntry can lock it.
    ASSERT_NE(g_MessageStrTable.hBlocks[MSG_MESSAGE], nullptr);
  }
  void TearDown() override {
    Ui_FreeMessageTables();
    Standin_UiReset();
    StandinTest::TearDown();
  }
  // Entries are fixed-width slots of MESSAGE_ENTRY_CCH WCHARs. The slot is cleared first, and a
  // text of exactly that width is stored without a terminator.
  void SetEntry(int entry, const std::u16string &text) {
    auto *table = static_cast<WCHAR *>(GlobalLock(g_MessageStrTable.hBlocks[MSG_MESSAGE]));
    WCHAR *slot = table + entry * MESSAGE_ENTRY_CCH;
    memset(slot, 0, MESSAGE_ENTRY_CCH * sizeof(WCHAR));
    memcpy(slot, text.data(), std::min<size_t>(text.size(), MESSAGE_ENTRY_CCH) * sizeof(WCHAR));
    GlobalUnlock(g_MessageStrTable.hBlocks[MSG_MESSAGE]);
  }
  UI_MESSAGEBOX_RECORD Box(int index) {
    UI_MESSAGEBOX_RECORD r = {};
    EXPECT_TRUE(Standin_UiGetMessageBox(index, &r));
    return r;
  }
};

TEST_F(MessageBoxTest, TextsAreComposedOnlyWhenTheyTakeTheValues) {
  SetEntry(1, u"Driver");
  SetEntry(2, u"Copies must lie between %d and %d.\\nCheck the value.");
  SetEntry(3, u"Tray %s is empty.");
  SetEntry(4, u"The form %s is on %s.");
  SetEntry(5, u" (code %d)");
  SetEntry(6, u"%d%% done");
  // The scripted answer covers only the first box; the later boxes return IDOK.
  Standin_UiAnswerMessageBox(nullptr, nullptr, IDRETRY, nullptr, nullptr);
  EXPECT_EQ(Ui_MessageBoxStr(nullptr, 1, 2, 0, MB_OK | MB_ICONSTOP, 1, 999), IDRETRY);
  // Entry 3 holds %s, but integers are supplied, so the text is shown unformatted.
  EXPECT_EQ(Ui_MessageBoxStr(nullptr, 1, 3, 0, MB_OK, 7, 8), IDOK);
  // The fourth argument appends a second entry (5) to the text; it is left unformatted here as
  // well.
  Ui_MessageBoxStr(nullptr, 1, 3, 5, MB_OK, 7, 8);
  Ui_MessageBoxStr(nullptr, 1, 6, 0, MB_OK, 50, 0);
  Ui_MessageBoxStrText(nullptr, 1, 4, 0, MB_OK, u"Letterhead", u"Tray 2");
  Ui_MessageBoxStrText(nullptr, 1, 2, 0, MB_OK, u"1", u"2");
  Ui_MessageBoxStr(nullptr, 0, 7, 0, MB_OK, 0, 0);  // empty entries: a box all the same

  struct Expected {
    UINT type;
    const char *caption, *text;
  } expected[] = {
      {MB_OK | MB_ICONSTOP, "Driver", "Copies must lie between 1 and 999. \nCheck the value."},
      {MB_OK, "Driver", "Tray %s is empty."},  // "%s" where integers come: shown unformatted
      {MB_OK, "Driver", "Tray %s is empty. (code %d)"},
      {MB_OK, "Driver", "50% done"},
      {MB_OK, "Driver", "The form Letterhead is on Tray 2."},
      {MB_OK, "Driver", "Copies must lie between %d and %d. \nCheck the value."},
      {MB_OK, "", ""},
  };
  ASSERT_EQ(Standin_UiMessageBoxCount(), int(std::size(expected)));
  for (int i = 0; i < int(std::size(expected)); ++i) {
    UI_MESSAGEBOX_RECORD r = Box(i);
    EXPECT_EQ(r.kind, UI_LOG_MESSAGEBOX);
    EXPECT_EQ(r.type, expected[i].type) << i;
    EXPECT_EQ(U8(r.caption), expected[i].caption) << i;
    EXPECT_EQ(U8(r.text), expected[i].text) << i;
  }
}

TEST_F(MessageBoxTest, FormatCheck) {
  struct Case {
    const char16_t *format;
    BOOL ints, texts;
  } cases[] = {
      {u"%d and %u", TRUE, FALSE},   {u"%-5ld|%04X", TRUE, FALSE}, {u"%c%%", TRUE, FALSE},
      {u"no conversion", TRUE, TRUE}, {u"%d %d %d", FALSE, FALSE},  {u"%*d", FALSE, FALSE},
      {u"%I64d", FALSE, FALSE},       {u"50%", FALSE, FALSE},       {u"%s or %ls", FALSE, TRUE},
      {u"%S", FALSE, FALSE},          {u"%hs", FALSE, FALSE},       {u"%d %s", FALSE, FALSE},
      {u"%n", FALSE, FALSE},
  };
  for (const Case &c : cases) {
    WCHAR out[64];
    EXPECT_EQ(Ui_FormatMessageInts(out, 64, c.format, 1, 2), c.ints) << U8(c.format);
    EXPECT_EQ(Ui_FormatMessageTexts(out, 64, c.format, u"a", u"b"), c.texts) << U8(c.format);
    if (!c.texts) {
      // On rejection the output holds the format copied unchanged.
      EXPECT_EQ(U8(out), U8(c.format)) << "shown as it stands";
    }
  }
}

TEST_F(MessageBoxTest, LongTextsAreCutWithinTheEntrySize) {
  SetEntry(1, u"C");
  // 280 letters plus a ten-digit number are cut to 289 characters, so the last digit is lost.
  SetEntry(2, std::u16string(280, u'a') + u"%d");
  SetEntry(3, std::u16string(289, u'b'));
  Ui_MessageBoxStr(nullptr, 1, 2, 0, MB_OK, 1234567890, 0);
  // Appending entry 3 to itself still gives 289 characters, so the composed text never grows past
  // that length.
  Ui_MessageBoxStr(nullptr, 1, 3, 3, MB_OK, 0, 0);
  EXPECT_EQ(U8(Box(0).text), std::string(280, 'a') + "123456789");
  EXPECT_EQ(U8(Box(1).text), std::string(289, 'b'));

  WCHAR text[8];
  memset(text, 0xCC, sizeof(text));
  SetEntry(4, u"x\\ny and more");
  // A count of 5 holds "x \ny" and its terminator, because the backslash-n pair expands to a space
  // and a newline; text[5] must stay untouched.
  Ui_GetMessageStr(4, text, 5);
  EXPECT_EQ(U8(text), "x \ny");
  EXPECT_EQ(text[5], 0xCCCC) << "nothing past the count";
  // An entry outside the table gives an empty string.
  Ui_GetMessageStr(999, text, 5);
  EXPECT_EQ(U8(text), "");
}

TEST_F(MessageBoxTest, NoMemoryGivesCancelWithoutABox) {
  SetEntry(1, u"C");
  // With allocations failing, the call returns IDCANCEL and logs no box.
  Standin_FailAllocations(3);
  EXPECT_EQ(Ui_MessageBoxStr(nullptr, 1, 1, 0, MB_YESNO, 0, 0), IDCANCEL);
  Standin_FailAllocations(0);
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
}

TEST_F(MessageBoxTest, WarningBoxesAtTablePositions) {
  SetEntry(10, u"Warning");
  SetEntry(11, u"Line one\\nline two");
  // The positions are character offsets into the table, not entry numbers: offset +4 into
  // "Warning" gives the caption "ing", and +5 into the text gives "one \nline two".
  EXPECT_EQ(Ui_WarningBoxStrAt(nullptr, 10 * MESSAGE_ENTRY_CCH, 11 * MESSAGE_ENTRY_CCH, 0), 1);
  EXPECT_EQ(Ui_WarningBoxStrAt(nullptr, 10 * MESSAGE_ENTRY_CCH + 4, 11 * MESSAGE_ENTRY_CCH + 5, 0), 1);
  // An empty text, a negative offset and an offset at the table's end each return 0 without a box,
  // so only two boxes are logged.
  EXPECT_EQ(Ui_WarningBoxStrAt(nullptr, 10 * MESSAGE_ENTRY_CCH, 12 * MESSAGE_ENTRY_CCH, 0), 0) << "empty text";
  EXPECT_EQ(Ui_WarningBoxStrAt(nullptr, -1, 11 * MESSAGE_ENTRY_CCH, 0), 0);
  EXPECT_EQ(Ui_WarningBoxStrAt(nullptr, 10 * MESSAGE_ENTRY_CCH, MESSAGE_ENTRIES * MESSAGE_ENTRY_CCH, 0), 0);
  ASSERT_EQ(Standin_UiMessageBoxCount(), 2);
  EXPECT_EQ(Box(0).type, UINT(MB_ICONWARNING));
  EXPECT_EQ(U8(Box(0).caption), "Warning");
  EXPECT_EQ(U8(Box(0).text), "Line one \nline two");
  EXPECT_EQ(U8(Box(1).caption), "ing");
  EXPECT_EQ(U8(Box(1).text), "one \nline two");
}

}  // namespace
