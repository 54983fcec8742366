// Pictures of windows for tests and the host program: a top-level window and
// its children drawn in the classic look (frame and caption, static texts,
// buttons with their check and radio marks, edits, combo boxes showing their
// current item and, while dropped, their open list below them, list boxes,
// group boxes, owner-drawn items through the
// owner's WM_DRAWITEM; the common controls: up-down arrows, trackbars,
// progress bars, tabs, list views in report mode with their header and small
// images; tooltips show nothing), the same pixels every time for the same
// fonts.
#pragma once

#include "win/windows.h"
#include "win/winuser_gdi.h"

// A new 32-bit top-down DIB section of the window's size holding its
// picture (the caller deletes it), grown to the right and below when a
// dropped combo list hangs past the window's edge (the desktop colour,
// COLOR_BACKGROUND, around the window); null with the last error when hwnd is not
// a window or the bitmap cannot be made.
WINAPI_EXPORT HBITMAP Standin_UiDrawWindow(HWND hwnd);

// The picture written as an 8-bit RGB PNG file at a POSIX path; FALSE with
// the last error when the window cannot be drawn or the file not written.
WINAPI_EXPORT BOOL Standin_UiSnapshotPng(HWND hwnd, const char *posixPath);
