// The public part of a DEVMODE as a caller handed it: only the fields that
// lie within its dmSize are there to be read.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "device_model.h"
#include "oemdev.h"

// Copies the public part of pIn into *pOut, reduced to what pIn holds: bytes
// at and beyond pIn's dmSize are zero in the copy and the dmFields bits of the
// fields that lie (even partly) there are cleared, so that nothing behind a
// short DEVMODE is read. FALSE (the copy all zero) for a null argument or a
// DEVMODE too short to hold its dmFields.
BOOL Dm_CopyPublicFields(const DEVMODEW *pIn, DEVMODEW *pOut);

// How dmColor and a settings record's colour mode agree. Into the record:
// DMCOLOR_MONOCHROME prints in grey (nColorMode 1); DMCOLOR_COLOR turns grey
// back to full colour (0) unless the printer prints black and white only
// (bMonoOnly); two-colour and the other modes stay, as does any other value.
void Odm_MergeDmColor(OEMDEV *pRecord, short dmColor, BOOL bMonoOnly);
// dmColor of the record: DMCOLOR_MONOCHROME for grey or a black-and-white
// model (DmColor 2), else DMCOLOR_COLOR.
short Odm_DmColorOf(const DeviceModel *pModel, const OEMDEV *pRecord);

// The manual zoom a settings record takes, in per cent.
#define OEMDEV_SCALE_MIN 25
#define OEMDEV_SCALE_MAX 400

// How dmScale and a settings record's zoom agree. Into the record: a scale of
// 25 to 400 percent is the manual zoom (bScaleAuto 0, nScale); 100 leaves a
// fit to the output paper as it is; other values change nothing.
void Odm_MergeDmScale(OEMDEV *pRecord, short dmScale);
// dmScale of the record: its manual zoom, else 100.
short Odm_DmScaleOf(const OEMDEV *pRecord);
