// The text of a tooltip's tool, as TTM_GETTEXTW hands it out, for tests of
// the tips the pages and lists show.
#pragma once

#include <win/commctrl.h>
#include <win/windows.h>

#include <string>

inline std::u16string TooltipText(HWND hTip, HWND hOwner, UINT_PTR uId = 0) {
  WCHAR text[1024] = {};
  TOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  ti.hwnd = hOwner;
  ti.uId = uId;
  ti.lpszText = text;
  SendMessageW(hTip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
  return text;
}
