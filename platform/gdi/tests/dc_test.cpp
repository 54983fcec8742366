// Device contexts of the object table, and the sizes of the font records.
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/wingdi.h"
#include "win/winuser.h"

namespace {

class DcTest : public StandinTest {};

TEST_F(DcTest, MemoryContextIsDeletedOnce) {
  HDC hdc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, hdc);
  HDC fromIt = CreateCompatibleDC(hdc);
  ASSERT_NE(nullptr, fromIt);
  EXPECT_NE(hdc, fromIt);
  EXPECT_TRUE(DeleteDC(hdc));
  SetLastError(0);
  EXPECT_FALSE(DeleteDC(hdc));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, CreateCompatibleDC(hdc));
  EXPECT_TRUE(DeleteDC(fromIt));
}

TEST_F(DcTest, StaleHandleStaysInvalidWhenItsSlotIsReused) {
  HDC first = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(DeleteDC(first));
  HDC second = CreateCompatibleDC(nullptr);  // takes the freed slot
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(DeleteDC(first));
  EXPECT_EQ(0, ReleaseDC(nullptr, first));
  EXPECT_TRUE(DeleteDC(second));
}

TEST_F(DcTest, ScreenContextBelongsToReleaseDC) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(nullptr, screen);
  EXPECT_FALSE(DeleteDC(screen));  // not made by a Create function
  EXPECT_EQ(1, ReleaseDC(nullptr, screen));
  EXPECT_EQ(0, ReleaseDC(nullptr, screen));

  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, memory);
  EXPECT_EQ(0, ReleaseDC(nullptr, memory));  // not from GetDC: left alone
  EXPECT_TRUE(DeleteDC(memory));
}

TEST_F(DcTest, WindowContextsMeasureTextAsTheScreenDoes) {
  int dummy = 0;
  SetLastError(0);
  EXPECT_EQ(nullptr, GetDC(reinterpret_cast<HWND>(&dummy)));
  EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());

  HWND hwnd = CreateWindowExW(0, u"STATIC", u"label", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, hwnd);
  HDC window = GetDC(hwnd), screen = GetDC(nullptr);
  ASSERT_NE(nullptr, window);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  SIZE inWindow{}, onScreen{};
  HGDIOBJ oldWindow = SelectObject(window, font), oldScreen = SelectObject(screen, font);
  EXPECT_TRUE(GetTextExtentPoint32W(window, u"Measured", 8, &inWindow));
  EXPECT_TRUE(GetTextExtentPoint32W(screen, u"Measured", 8, &onScreen));
  EXPECT_GT(inWindow.cx, 0);
  EXPECT_EQ(inWindow.cx, onScreen.cx);
  SelectObject(window, oldWindow);
  SelectObject(screen, oldScreen);
  EXPECT_FALSE(DeleteDC(window));  // belongs to ReleaseDC
  EXPECT_EQ(1, ReleaseDC(hwnd, window));
  EXPECT_EQ(1, ReleaseDC(nullptr, screen));
  DeleteObject(font);
  DestroyWindow(hwnd);
  EXPECT_EQ(nullptr, GetDC(hwnd));
}

int CALLBACK CountFont(const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM lParam) {
  ++*reinterpret_cast<int *>(lParam);
  return 1;
}

TEST_F(DcTest, ForeignValuesAreNotContexts) {
  int local = 0;
  HANDLE file = CreateFileW(u"Z:\\dev\\null", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(nullptr, screen);
  ASSERT_EQ(1, ReleaseDC(nullptr, screen));
  const HDC values[] = {
      nullptr,
      reinterpret_cast<HDC>(INVALID_HANDLE_VALUE),
      reinterpret_cast<HDC>(file),  // a kernel handle
      reinterpret_cast<HDC>(&local),
      reinterpret_cast<HDC>(ULONG_PTR(0x01FF0001)),  // no such kind
      reinterpret_cast<HDC>(ULONG_PTR(0xFFFFFFFF)),
      screen,  // released
  };
  for (HDC value : values) {
    SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(value));
    EXPECT_FALSE(DeleteDC(value));
    EXPECT_EQ(0, ReleaseDC(nullptr, value));
    if (value) {  // null asks for one compatible with the screen
      EXPECT_EQ(nullptr, CreateCompatibleDC(value));
    }
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    int count = 0;
    EXPECT_EQ(0, EnumFontFamiliesExW(value, &lf, CountFont, reinterpret_cast<LPARAM>(&count), 0));
    EXPECT_EQ(0, EnumFontFamiliesW(value, nullptr, CountFont, reinterpret_cast<LPARAM>(&count)));
    EXPECT_EQ(0, count);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

TEST(FontRecords, KeepWindowsSizes) {
  struct Row {
    const char *name;
    size_t size, expected;
  };
  const Row rows[] = {
      {"LOGFONTW", sizeof(LOGFONTW), 92},
      {"LOGFONTA", sizeof(LOGFONTA), 60},
      {"TEXTMETRICW", sizeof(TEXTMETRICW), 60},
      {"NEWTEXTMETRICW", sizeof(NEWTEXTMETRICW), 76},
      {"FONTSIGNATURE", sizeof(FONTSIGNATURE), 24},
      {"NEWTEXTMETRICEXW", sizeof(NEWTEXTMETRICEXW), 100},
      {"ENUMLOGFONTW", sizeof(ENUMLOGFONTW), 284},
      {"ENUMLOGFONTEXW", sizeof(ENUMLOGFONTEXW), 348},
      {"LOGFONTW.lfFaceName", offsetof(LOGFONTW, lfFaceName), 28},
      {"NEWTEXTMETRICW.ntmFlags", offsetof(NEWTEXTMETRICW, ntmFlags), 60},
      {"ENUMLOGFONTEXW.elfScript", offsetof(ENUMLOGFONTEXW, elfScript), 284},
  };
  for (const Row &row : rows) EXPECT_EQ(row.expected, row.size) << row.name;
}

}  // namespace
