// Settings normalisers: members of a settings record whose stored form
// depends on other members (binding codes, n-up order, booklet order,
// combination layout mode, staple and punch positions, layouts that need EMF
// spooling) are moved to the value that fits after an orientation, paper or
// layout change, a DEVMODE merge or a preset. Each returns 1 when it changed
// its member. The model is the library's (g_pDeviceModel); without one
// nothing changes.
//
// Two watermark operations make a record's watermark agree with the sheet's
// watermark lists and with the installed fonts.
#pragma once

#include <win/windows.h>

#include "oemdev.h"
#include "page_context.h"

// Odm_RemapBindingEdge on the page's record on a model with four-edge
// binding (BindingEdge set); 0 otherwise.
int Odm_NormalizeBindingEdge(const PageContext *pPage);
// Four-edge binding models: nBinding into the pair of codes of the sheet's
// orientation (no change for an n-up index above 5); other models: into
// 14..17 (anything else becomes 14, automatic).
int Odm_RemapBindingEdge(OEMDEV *pRecord);
// nPageLayout into the orders of the record's n-up layout class.
int Odm_RemapPageLayout(OEMDEV *pRecord);
// nStapleMode (of the page's record) or nPunchNum replaced by the position's
// alternative for the binding side when the side rules the position out.
int Odm_RemapStaplePosition(const PageContext *pPage);
int Odm_RemapPunchPosition(OEMDEV *pRecord);
// Poster n-up layouts without EMF spooling, a Poster flag or on a RAW-only
// queue become the built-in default's nNup.
int Odm_CheckEmfNupLayout(const PageContext *pPage);
// A booklet (nDuplex 3) without EMF spooling or on a RAW-only queue becomes
// the built-in default's nDuplex.
int Odm_CheckEmfBooklet(const PageContext *pPage);
// nBookletOrder 1/2 for portrait documents, 3/4 for landscape ones.
int Odm_RemapBookletOrder(OEMDEV *pRecord);
// nLayoutMode 2/3 for a landscape, 4/5 for a portrait sheet after the layout.
int Odm_RemapLayoutMode(OEMDEV *pRecord);

// Runs, on a copy of pBuffer placed in the page's record (the page's own
// record is put back afterwards), the EMF checks, the binding edge, page
// layout, staple position, booklet order and layout mode normalisers, and
// sets nColorMode 1 for a monochrome driver. The OR of the normalisers'
// results (the colour change is not reported); 0 for a null page, record or
// buffer.
int Odm_NormalizeForDevice(const PageContext *pPage, OEMDEV *pBuffer);

// A watermark whose face is not an installed TrueType face (or when no
// display device context can be had) takes the face "Arial".
void Odm_ValidateWatermarkFont(WatermarkRecord *pWatermark);

// Finds the record's watermark (WmkInfo) in the sheet's lists by the order
// list and its content and sets wWmkListPos; otherwise takes WmkInfo from
// the stored watermark at wWmkListPos (or the first entry).
void Odm_ResyncWatermark(const PageContext *pPage, OEMDEV *pRecord);
// The same over the watermark lists and order of a work area.
void Odm_ResyncWatermarkToLists(const PageWorkArea *pWork, OEMDEV *pRecord);
