// Internal helpers of the common controls, shared by their files.
#pragma once

#include <string>

#include "../user/ui_paint.h"
#include "../user/user_internal.h"
#include "win/commctrl.h"

namespace comctl {

// The deterministic text metrics of the common controls (commctrl.h).
constexpr int kCharWidth = 6;
constexpr int kTabHeight = 18;
constexpr int kHeaderHeight = 20;
constexpr int kBitmapMargin = 6;
inline int textWidth(const std::u16string &s) { return kCharWidth * (int)s.size(); }

// WM_NOTIFY to the control's parent with the header filled in; the parent's
// answer (a dialog's DWLP_MSGRESULT).
LRESULT sendNotify(HWND control, NMHDR *hdr, UINT code);

// A text given to a control: null, LPSTR_TEXTCALLBACKW and resource numbers
// give an empty text; `max` bounds the characters read (-1: to the terminator).
std::u16string textOf(LPCWSTR text, int max = -1);
// Copies a text into a caller's buffer of `max` characters, terminated.
int copyText(const std::u16string &text, LPWSTR out, int max);

LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TooltipProc(HWND, UINT, WPARAM, LPARAM);

// The controls' pictures (ui_paint.h): each draws from the state its control
// holds; tooltips draw nothing.
void PaintUpDown(HDC, const std::shared_ptr<user::Wnd> &, const RECT &);
void PaintTrackbar(HDC, const std::shared_ptr<user::Wnd> &, const RECT &);
void PaintProgress(HDC, const std::shared_ptr<user::Wnd> &, const RECT &);
void PaintTab(HDC, const std::shared_ptr<user::Wnd> &, const RECT &);
void PaintListView(HDC, const std::shared_ptr<user::Wnd> &, const RECT &);
void PaintHeader(HDC, const std::shared_ptr<user::Wnd> &, const RECT &);
void PaintTooltip(HDC, const std::shared_ptr<user::Wnd> &, const RECT &);

}  // namespace comctl
