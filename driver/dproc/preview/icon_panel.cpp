// The settings icon panel of the document pages: a grid of 5 by 3 icons, one
// per group of settings, each showing its group's state and carrying a
// tooltip that lists the group's settings.
#include <algorithm>
#include <cstring>
#include <vector>

#include <win/commctrl.h>
#include <win/windows.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include "dproc.h"
#include "hints.h"
#include "preview.h"
#include "preview_draw.h"
#include "ui_queries.h"

namespace {

void AddIcon(IconPanelCell &cell, int nImage, int nMask = 0) {
  if (cell.nIcons >= ICON_PANEL_MAX_ICONS) return;
  cell.Images[cell.nIcons] = nImage;
  cell.Masks[cell.nIcons] = nMask ? nMask : nImage + 1;
  ++cell.nIcons;
}

void AddTip(IconPanelCell &cell, int nEntry) {
  if (cell.nTips < ICON_PANEL_MAX_TIPS) cell.Tips[cell.nTips++] = nEntry;
}

void OutputMethodCell(const DeviceModel &model, const OEMDEV &rec, IconPanelCell &cell) {
  if (rec.bCreateForm) {
    AddIcon(cell, 801);
    AddTip(cell, 8);
    return;
  }
  const bool bTandem = model.Tandem && rec.bTandem;
  if (bTandem) AddIcon(cell, 813);
  switch (rec.nOutputMethod) {
    case 1: case 7: AddIcon(cell, 807); AddTip(cell, 2); break;
    case 2: case 8: AddIcon(cell, 809); AddTip(cell, 3); break;
    case 3: AddIcon(cell, 803); AddIcon(cell, 811); AddTip(cell, 4); break;
    case 4: case 10: AddIcon(cell, 805); AddTip(cell, 5); break;
    case 9: AddIcon(cell, 803); AddIcon(cell, 815); AddTip(cell, 6); break;
    case 11: AddIcon(cell, 1086); AddTip(cell, 9); break;
    default: AddIcon(cell, 803); AddTip(cell, 1); break;
  }
  if (bTandem) AddTip(cell, 7);
}

void FoldingCell(const DeviceModel &model, const OEMDEV &rec, IconPanelCell &cell) {
  const bool s = model.CenterStaple && rec.bCenterStapleFold;
  const bool t = model.Trim && rec.bTrim;
  const int nPlain = s ? (t ? 839 : 837) : 833;
  if (!model.Folding) {
    AddIcon(cell, nPlain);
    if (s) AddTip(cell, 81);
    else if (model.CenterStaple) AddTip(cell, 80);
  } else {
    if (rec.bFolding) {
      static constexpr struct {
        int nMode, nIcon, nTip;
      } kModes[] = {{1, 861, 53}, {2, 861, 54}, {4, 847, 52},  {5, 849, 55},  {6, 851, 56},  {7, 863, 57},
                    {8, 865, 58}, {9, 829, 59}, {10, 831, 60}, {11, 841, 61}, {12, 843, 62}, {13, 857, 63},
                    {14, 859, 64}};
      int nIcon = 845, nTip = 51;
      for (const auto &m : kModes)
        if (m.nMode == rec.nFoldingMode) nIcon = m.nIcon, nTip = m.nTip;
      if (rec.nFoldingMode == 15) nIcon = t ? 855 : 853, nTip = 65;
      AddIcon(cell, nIcon);
      AddTip(cell, nTip);
    } else {
      AddIcon(cell, nPlain);
      AddTip(cell, 50);
    }
    if (model.CenterStaple) AddTip(cell, s ? 81 : 80);
  }
  if (model.Trim) AddTip(cell, t ? 91 : 90);
}

void CoversCell(const OEMDEV &rec, IconPanelCell &cell) {
  auto coverIcon = [](int nMode, int nSame, int nOther) {
    if (nMode == 1 || nMode == 4) return nSame;
    if (nMode == 2 || nMode == 3 || nMode == 5) return nOther;
    return 0;
  };
  if (rec.bBackCover)
    if (int n = coverIcon(rec.nBackCoverMode, 867, 869)) AddIcon(cell, n);
  AddIcon(cell, rec.bFrontCover || rec.bBackCover ? 873 : 871);
  if (rec.bFrontCover)
    if (int n = coverIcon(rec.nFrontCoverMode, 877, 879)) AddIcon(cell, n);
  // Tips by mode: 1 or 4, 2, 3, 5.
  auto coverTip = [&](bool bSet, int nMode, int nClear, const int (&byMode)[4]) {
    if (!bSet) return AddTip(cell, nClear);
    if (nMode == 1 || nMode == 4) AddTip(cell, byMode[0]);
    else if (nMode == 2) AddTip(cell, byMode[1]);
    else if (nMode == 3) AddTip(cell, byMode[2]);
    else if (nMode == 5) AddTip(cell, byMode[3]);
  };
  coverTip(rec.bFrontCover, rec.nFrontCoverMode, 103, {104, 106, 107, 105});
  coverTip(rec.bBackCover, rec.nBackCoverMode, 108, {109, 111, 112, 110});
}

void SeparatorCell(const OEMDEV &rec, IconPanelCell &cell) {
  int nIcon = 885, nTip = 120;
  if (rec.CoverPrinter.bSeparator) {
    switch (rec.CoverPrinter.nSeparatorMode) {
      case 1: nIcon = 891, nTip = 121; break;
      case 2: nIcon = 893, nTip = 122; break;
      case 3: nIcon = 889, nTip = 124; break;
      default: nIcon = 887, nTip = 123; break;
    }
  }
  AddIcon(cell, nIcon);
  AddTip(cell, nTip);
}

void OhpCell(const OEMDEV &rec, IconPanelCell &cell) {
  constexpr int kOhpMask = 898;
  if (!rec.bOHP) AddIcon(cell, 899, kOhpMask), AddTip(cell, 130);
  else if (rec.nOHPMode == 2) AddIcon(cell, 900, kOhpMask), AddTip(cell, 132);
  else AddIcon(cell, 897, kOhpMask), AddTip(cell, 131);
}

void WatermarkCell(const DeviceModel &model, const OEMDEV &rec, bool bWatermarkShown, IconPanelCell &cell) {
  if (model.Overlay) {
    int nImage = 11112, nTip = 220;
    if (bWatermarkShown) nImage = 11118, nTip = 223;
    if (rec.bCreateForm) nImage += 4, nTip += 1;
    else if (rec.bOverlay) nImage += 2, nTip += 2;
    AddIcon(cell, nImage);
    AddTip(cell, nTip);
    return;
  }
  constexpr int kWatermarkMask = 906;
  if (!bWatermarkShown) AddIcon(cell, 907, kWatermarkMask), AddTip(cell, 150);
  else if (rec.WmkInfo.bBkGrnd) AddIcon(cell, 909, kWatermarkMask), AddTip(cell, 151);
  else AddIcon(cell, 908, kWatermarkMask), AddTip(cell, 152);
}

void ColourCell(const OEMDEV &rec, IconPanelCell &cell) {
  static constexpr struct {
    int nColour, nColourTip, nMono, nMonoTip;
  } kRows[] = {{910, 160, 930, 180}, {910, 161, 930, 181}, {922, 162, 940, 182}, {924, 163, 942, 183},
               {918, 164, 938, 184}, {928, 165, 946, 185}, {912, 166, 932, 186}, {920, 167, 930, 187},
               {914, 168, 934, 188}, {916, 169, 936, 189}};
  const auto &row = kRows[rec.nColorMatch < std::size(kRows) ? rec.nColorMatch : 0];
  const bool bMono = rec.nColorMode == 1;
  AddIcon(cell, bMono ? row.nMono : row.nColour);
  AddTip(cell, bMono ? row.nMonoTip : row.nColourTip);
}

// One icon fitted into a cell: 1:1 at its top-left corner when it fits,
// else scaled down and centred; the mask with SRCAND, then the image with
// SRCINVERT. Nothing when either bitmap is missing.
void DrawFittedIcon(HDC hdc, const RECT &cell, int nImage, int nMask) {
  const PrvPicture image(nImage), mask(nMask);
  if (!image.loaded() || !mask.loaded()) {
    Prv_Trace("missing %d or its mask %d", nImage, nMask);
    return;
  }
  const int cellW = cell.right - cell.left, cellH = cell.bottom - cell.top;
  int x = cell.left, y = cell.top, w = image.cx(), h = image.cy();
  if (w > cellW || h > cellH) {
    const double scale = std::min(double(cellH) / image.cy(), double(cellW) / image.cx());
    w = int(image.cx() * scale);
    h = int(image.cy() * scale);
    x = cell.left + cellW / 2 - w / 2;
    y = cell.top + cellH / 2 - h / 2;
  }
  if (w <= 0 || h <= 0) return;
  HDC hSource = CreateCompatibleDC(hdc);
  if (!hSource) return;
  HGDIOBJ hOld = SelectObject(hSource, mask.handle());
  StretchBlt(hdc, x, y, w, h, hSource, 0, 0, mask.cx(), mask.cy(), SRCAND);
  SelectObject(hSource, image.handle());
  StretchBlt(hdc, x, y, w, h, hSource, 0, 0, image.cx(), image.cy(), SRCINVERT);
  SelectObject(hSource, hOld);
  DeleteDC(hSource);
  Prv_Trace("masked %d mask %d at %d,%d size %dx%d", nImage, nMask, x, y, w, h);
}

// The panel's tools on the page's tooltip window from an earlier drawing,
// so that every drawing leaves one tool per cell, with the current text.
void RemovePanelTools(HWND hPage, HWND hTooltip) {
  if (!hTooltip) return;
  std::vector<UINT_PTR> ids;
  TOOLINFOW ti = {};
  ti.cbSize = sizeof ti;
  for (UINT i = 0; SendMessageW(hTooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)); ++i)
    if (ti.hwnd == hPage && !(ti.uFlags & TTF_IDISHWND)) ids.push_back(ti.uId);
  for (UINT_PTR id : ids) {
    TOOLINFOW del = {};
    del.cbSize = sizeof del;
    del.hwnd = hPage;
    del.uId = id;
    SendMessageW(hTooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&del));
  }
}

}  // namespace

IconPanelCell Page_GetIconPanelCell(int nRow, int nColumn, const OEMDEV *pOemDev, const DevOption *pDevOption,
                                    BOOL bStandAlone) {
  IconPanelCell cell = {};
  if (!pOemDev || !g_pDeviceModel) return cell;
  const DeviceModel &model = *g_pDeviceModel;
  const OEMDEV &rec = *pOemDev;
  auto flag = [&](int32_t bFeature, uint8_t bSet, int nOn, int nTipOn, int nOff, int nTipOff) {
    if (!bFeature) return;
    AddIcon(cell, bSet ? nOn : nOff);
    AddTip(cell, bSet ? nTipOn : nTipOff);
  };
  // A watermark is not shown for a booklet of a core driver's sheet on a
  // model that prints booklets itself.
  const bool bWatermarkShown = rec.bWmk && (bStandAlone || rec.nDuplex != 3 || !model.BookletPrint);
  switch (nRow * 10 + nColumn) {
    case 0: OutputMethodCell(model, rec, cell); break;
    case 1: flag(model.ImageShift, rec.bImgShift, 819, 21, 817, 20); break;
    case 2: flag(model.Chapter, rec.bChapterMode, 823, 31, 821, 30); break;
    case 3: flag(model.DivideOutput, rec.bPageLoop, 827, 41, 825, 40); break;
    case 4:
      if (model.CenterStaple || model.Folding) FoldingCell(model, rec, cell);
      break;
    case 10: CoversCell(rec, cell); break;
    case 11:
      if (model.SeparatePagePrint) SeparatorCell(rec, cell);
      break;
    case 12:
      if (model.OHP_Interleave) OhpCell(rec, cell);
      break;
    case 13: WatermarkCell(model, rec, bWatermarkShown, cell); break;
    case 20: ColourCell(rec, cell); break;
    case 21:
      flag(model.UserAuthentication,
           Dev_IsDeviceOptionValue(pDevOption, g_pDeviceOptionTable, "DevUserAuthentication", "DevUserAuthentic_Dis"),
           948, 200, 950, 201);
      break;
    case 22:
      flag(model.AccountTrackSetting,
           Dev_IsDeviceOptionValue(pDevOption, g_pDeviceOptionTable, "DevAccountTrack", "DevAccountTrack_Ena"), 954,
           211, 952, 210);
      break;
    default: break;
  }
  return cell;
}

void Page_DrawSettingsIconPanel(HDC hdc, const RECT *pRect, HWND hPage, HWND hTooltip) {
  Page_DrawIconPanelFor(hdc, pRect, Ui_GetPageContext(hPage), hPage, hTooltip);
}

void Page_DrawIconPanelFor(HDC hdc, const RECT *pRect, const PageContext *pPage, HWND hPage, HWND hTooltip) {
  if (!hdc || !pRect) return;
  const RECT &rc = *pRect;
  const int cx = std::abs(int(rc.right - rc.left)), cy = std::abs(int(rc.bottom - rc.top));
  HDC hMem = CreateCompatibleDC(hdc);
  if (!hMem) return;
  HBITMAP hBitmap = CreateCompatibleBitmap(hdc, cx, cy);
  HGDIOBJ hOldBitmap = hBitmap ? SelectObject(hMem, hBitmap) : nullptr;
  FillRect(hMem, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetStretchBltMode(hMem, COLORONCOLOR);

  const OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  const BOOL bStandAlone = Ui_ResolvePageContext(pPage).pUi != nullptr;
  const int w = (rc.right - rc.left - 6) / 5, h = (rc.bottom - rc.top - 6) / 3;
  RemovePanelTools(hPage, hTooltip);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) {
      const IconPanelCell cell = Page_GetIconPanelCell(i, j, pOemDev, Ui_GetDevOption(pPage), bStandAlone);
      const RECT rcCell = {rc.left + 3 + j * w, rc.top + 3 + i * h, rc.left + 3 + (j + 1) * w,
                           rc.top + 3 + (i + 1) * h};
      for (int k = 0; k < cell.nIcons; ++k) DrawFittedIcon(hMem, rcCell, cell.Images[k], cell.Masks[k]);
      if (cell.nTips) Prv_Trace("cell %d,%d tips %d", i, j, cell.nTips);
      if (cell.nTips && hTooltip) Hint_AddIconPanelTooltip(hPage, hTooltip, &rcCell, cell.Tips, cell.nTips);
    }

  Page_DrawSunkenFrame(hMem, &rc);
  BitBlt(hdc, 0, 0, cx, cy, hMem, 0, 0, SRCCOPY);
  if (hOldBitmap) SelectObject(hMem, hOldBitmap);
  if (hBitmap) DeleteObject(hBitmap);
  DeleteDC(hMem);
}
