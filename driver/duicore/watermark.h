// The page watermark: one centred copy or a tiled pattern of the job's
// watermark text, rotated by its angle, optionally thickened (emulated bold)
// and framed by a circle or a box, drawn with ordinary GDI text and line
// calls. Drv_DrawPageWatermark (job_events.h) is the entry of the page end.
//
// Geometry is integer arithmetic over two tables of cos and sin at whole
// degrees; a table value divided by 100 is the factor at 10,000. Rotating a
// point about a centre by angle a (c, s at 10,000; y of the point upward
// from the centre in the frame rule, the device's y in the text rule):
//   text start:  x' = cx + (c(x-cx) + s(y-cy)) / 10000
//                y' = cy + (c(y-cy) - s(x-cx)) / 10000
//   frame point: (cx + (s dy + c dx) / 10000, cy + (c dy - s dx) / 10000)
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/wingdi.h>

#define WM_TRIG_ENTRIES 360

// cos and sin of (i - 180) degrees times 1,000,000, truncated toward zero.
const int32_t *Drv_WmCosTable();
const int32_t *Drv_WmSinTable();
// The table index of an angle in degrees: (angle + 180) mod 360, for any
// angle (negative ones included).
int Drv_WmTrigIndex(int nAngle);

// The wait between refused text calls goes through this function (null
// restores the kernel's Sleep); tests put a counter in its place.
typedef void (*PFN_DrvWmSleep)(DWORD dwMilliseconds);
void Drv_SetWmSleep(PFN_DrvWmSleep pfn);

// One copy centred at (nCenterX, nCenterY): the text (regular, real bold, or
// thickened when bEmulateBold with a bold style) and its frame. 1/0.
int Drv_WmDrawOne(HDC hdc, int nCenterX, int nCenterY, const TEXTMETRICW *ptm, int nTextWidth, BOOL bEmulateBold,
                  COLORREF crColor, LPCWSTR pszText, int nStyle, int nAngle, int nFrame, int nPenWidth);

// Copies over the whole page in rows and columns, the pattern placed by the
// position (percent of a pitch). 1/0 (the first failed copy ends it).
int Drv_WmDrawTiled(HDC hdc, int nResoX, int nResoY, const TEXTMETRICW *ptm, int nTextWidth, BOOL bEmulateBold,
                    COLORREF crColor, LPCWSTR pszText, int nStyle, int nAngle, int nFrame, int nPenWidth,
                    int nPosX, int nPosY, int nWidth, int nHeight);

// The text at (x, y) turned about the copy's centre; up to 10 attempts 50 ms
// apart. The result of the last ExtTextOutW.
BOOL Drv_WmTextOutRotated(HDC hdc, LPCWSTR pszText, int x, int y, int nAngle, int nCenterX, int nCenterY);

// The text at the eight offsets k * nStep (k = 1 .. nCount) around (x, y),
// never at (x, y) itself. 1/0.
int Drv_WmTextOutBold(HDC hdc, LPCWSTR pszText, int x, int y, int nAngle, int nCenterX, int nCenterY, int nStep,
                      int nCount);

// The frames around a copy: an ellipse of 361 points and a closed box of 5,
// in a solid pen of nPenWidth in crColor (the context's pen is restored).
// The result of Polyline; FALSE when the pen cannot be made or selected.
BOOL Drv_WmDrawCircleFrame(HDC hdc, int nCenterX, int nCenterY, int nTextWidth, int nTextHeight, int nAngle,
                           COLORREF crColor, int nPenWidth);
BOOL Drv_WmDrawBoxFrame(HDC hdc, int nCenterX, int nCenterY, int nTextWidth, int nTextHeight, int nAngle,
                        COLORREF crColor, int nPenWidth);
