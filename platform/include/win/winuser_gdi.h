// The window manager's drawing helpers on GDI contexts: rectangles and edges
// in the system colours, bitmaps and icons of module resources, DIB scans.
#pragma once

#include "wingdi.h"
#include "winuser.h"

// DrawEdge
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// LoadImageW
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000
#ifndef IMAGE_CURSOR
#define IMAGE_CURSOR 2
#endif

// DrawIconEx
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// System icons (LoadIconW with a null module)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// Classic look: the fixed colours of GetSysColor, one brush per colour that
// lives as long as the process (DeleteObject leaves it alone); null for an
// index without a colour.
WINAPI_EXPORT HBRUSH WINAPI GetSysColorBrush(int nIndex);

WINAPI_EXPORT int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr);
// Inverts every pixel of the rectangle (DSTINVERT).
WINAPI_EXPORT BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc);
// A dotted frame drawn by inverting every other pixel; drawing it twice
// restores the pixels.
WINAPI_EXPORT BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc);
// Raised, sunken, etched and bump edges of one or two pixels in the 3D
// colours; BF_MIDDLE fills the inside with COLOR_BTNFACE, BF_ADJUST shrinks
// the rectangle by the edge's width. Diagonal edges are not drawn.
WINAPI_EXPORT BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

// cLines scan lines of a DIB starting at scan line uStartScan (counted from
// the bottom of a bottom-up DIB); returns the lines drawn, 0 on failure.
WINAPI_EXPORT int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                           UINT StartScan, UINT cLines, const VOID *lpvBits,
                                           const BITMAPINFO *lpbmi, UINT ColorUse);

// RT_BITMAP resources (1, 4, 8, 24 and 32 bits, BI_RGB): a 1-bit resource
// stays monochrome, any other becomes a 32-bit bitmap; LoadImageW with
// LR_CREATEDIBSECTION keeps the resource's format and colour table.
WINAPI_EXPORT HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// RT_GROUP_ICON resources (the image nearest to the system icon size, then
// the deepest) and, with a null module, the system icons IDI_*.
WINAPI_EXPORT HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
// IMAGE_BITMAP and IMAGE_ICON from module resources (cx, cy: the wanted icon
// size; 0 takes the image's own size, or the system size with
// LR_DEFAULTSIZE). Files (LR_LOADFROMFILE) and cursors are refused with
// ERROR_NOT_SUPPORTED.
WINAPI_EXPORT HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
WINAPI_EXPORT BOOL WINAPI DestroyIcon(HICON hIcon);
// An icon of copies of the bitmaps (the caller keeps its own): the mask (1
// where the picture is left out) and the colour image, of the mask's size.
// Without a colour bitmap the mask is twice as high, the AND mask above the
// XOR image. Null with ERROR_INVALID_PARAMETER without a usable mask.
WINAPI_EXPORT HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
// Copies of the icon's mask (1 bit) and colour (32 bits) bitmaps.
WINAPI_EXPORT BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
// The mask with SRCAND, then the image with SRCINVERT (DI_NORMAL); cx, cy 0:
// the icon's own size, or the system size with DI_DEFAULTSIZE.
WINAPI_EXPORT BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                                     UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);
WINAPI_EXPORT BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
