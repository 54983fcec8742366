// The page transform (origin, rotation, scale), execution of captured pages
// as streams, the clip operators, and the restriction of every clip to the
// page's own area: the printer's whole page for an ordinary page, or a box
// computed from the page geometry for imposed, booklet, zoomed and poster
// pages.
#pragma once

#include <cstdint>

#include <win/windows.h>

struct PDEV;

// PageOrigin from the device record's page origin, SetPageOrigin.
void Xl_WriteSetPageOrigin(PDEV *pPdev);
// PageAngle, SetPageRotation.
void Xl_WriteSetPageRotation(PDEV *pPdev, int16_t nAngle);
// PageScale from two values in millionths (1,000,000 = 1.0), SetPageScale.
void Xl_WriteSetPageScale(PDEV *pPdev, int32_t nScaleX, int32_t nScaleY);
// StreamName (the name up to its NUL, at most 65,535 bytes), ExecStream.
void Xl_WriteExecStream(PDEV *pPdev, const char *pszName);

// BoundingBox, ClipRegion eInterior, SetClipRectangle.
void Xl_WriteSetClipRectangle(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom);
// ClipRegion eInterior, SetClipIntersect.
void Xl_WriteSetClipIntersect(PDEV *pPdev);
// ClipRegion eInterior, SetClipReplace; then the page-area restriction is
// due and intersected at once.
void Xl_WriteSetClipReplace(PDEV *pPdev);
// The clip rectangle (0, 0, width, height); then the restriction is due and
// intersected at once.
void Xl_ClipToPageBox(PDEV *pPdev, WORD wWidth, WORD wHeight);
// BoundingBox as uint16_box, RectanglePath (added to the current path).
void Xl_WriteRectanglePathU16(PDEV *pPdev, WORD left, WORD top, WORD right, WORD bottom);

// When the restriction is due: SetClipToPage, or the page-area box for
// imposed, booklet, zoomed, poster and other-paper pages; then done.
void Xl_ClipToPageArea(PDEV *pPdev);
// Intersects the current clip with the page area where the page has one.
void Xl_IntersectPageArea(PDEV *pPdev);

// The page area, centred on the paper with equal margins, in pixels; first
// and second are exchanged for the 2-up and 6-up layouts and for booklets.
void Xl_GetPageAreaSize(PDEV *pPdev, int32_t *pnFirst, int32_t *pnSecond);
// The printable size in pixels, enlarged for a manual zoom that reduces the
// page below its fit on the output paper.
void Xl_GetScaledPageSize(PDEV *pPdev, int32_t *pnWidth, int32_t *pnHeight);
