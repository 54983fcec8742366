// How the printed sheet lies and where its binding edge is: small pure rules
// over a settings record and the device model that the pages, the settings
// code and the rendering core all apply.
#pragma once

#include "device_model.h"
#include "oemdev.h"

#define BINDING_AUTO 14
#define BINDING_LEFT 15
#define BINDING_RIGHT 16
#define BINDING_TOP 17
#define TRAY_SAME_AS_DOCUMENT 0x7FFF

// The sheet's orientation (1 portrait, 2 landscape) for a document
// orientation: turned by booklets, 2-up and 6-up layouts and the combination
// layout; an n-up index above 5 returns the orientation unchanged.
int Page_GetEffectiveOrientation(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord);
// The automatic binding edge, 15 (left) or 17 (top), of a paper on a sheet of
// the given effective orientation.
int Page_GetAutoBindingPosition(const DeviceModel *pModel, int nPaperId, int nOrientation, const OEMDEV *pRecord);
// nBinding with automatic binding resolved for the effective output paper.
int Page_GetBindingPosition(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord);
// 1 when the binding means long-edge binding in DEVMODE terms (DMDUP_VERTICAL).
int Page_IsDuplexVertical(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord);
// The media type set for an input tray (0x7FFF: the record's tray); 0 for a
// tray that no per-tray entry names.
int16_t Page_GetTrayMediaType(const DeviceModel *pModel, int nTrayId, const OEMDEV *pRecord);
// The per-tray entry (0..9) of a tray; 10 for the automatic tray or none.
int Page_GetTrayInfoIndex(const DeviceModel *pModel, int nTrayId, const OEMDEV *pRecord);
// 1 landscape sheet, 0 portrait sheet, -1 for an n-up index above 5
// (booklets and the combination layout are not considered).
int Page_IsSheetLandscape(const OEMDEV *pRecord);
// 1 when the sheet is portrait once the combination layout's turn is undone
// for its modes 0..5 (unless told to ignore the combination).
int Page_IsPortraitAfterLayout(const DeviceModel *pModel, const OEMDEV *pRecord, BOOL bIgnoreLayout);
// The n-up index of the record: nNup when n-up is on, with the poster sizes
// 7, 8 and 9 counting as no n-up; else 0.
int Page_GetNupIndex(const OEMDEV *pRecord);
// 0 portrait document with 2-up, 1 landscape document with 2-up, 2 n-up
// indexes 2..5, -1 otherwise.
int Ui_GetNupLayoutClass(const OEMDEV *pRecord);
// The id of the automatic-selection tray ("InTrayAuto", 7 unless the device
// description gives another).
int16_t Page_GetAutoTrayId();
