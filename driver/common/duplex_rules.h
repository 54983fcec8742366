// How a DEVMODE's duplex value and a settings record's duplex and binding
// agree: dmDuplex written from the record, and the record's binding moved to
// the edge an application's duplex value asks for. The user-interface library
// applies them to its own model, the rendering library to its shared model.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "device_model.h"
#include "oemdev.h"

// dmDuplex from the record: nDuplex 1 gives DMDUP_SIMPLEX; 3 (booklet) or a
// set bMusenToji gives DMDUP_VERTICAL; 2 gives DMDUP_VERTICAL when the
// binding means long-edge duplex for the record's orientation
// (Page_IsDuplexVertical of the model), else DMDUP_HORIZONTAL; any other
// nDuplex leaves dmDuplex. 1 when dmDuplex changed.
int Odm_SetDmDuplexFor(const DeviceModel *pModel, DEVMODEW *pDevMode, const OEMDEV *pRecord);

// Models without four-edge binding: nDuplex := 2, and the binding moved to
// the edge the source DEVMODE's dmDuplex and dmOrientation ask for (15 left
// or 17 top, swapped for a sheet that 2-up, 6-up or the combination layout
// turns): an automatic binding (14) whose automatic position is the other
// edge, or a fixed left, right or top binding that binds along the other
// edge (right binds along the same edge as left), becomes the asked edge.
// Other bindings, layouts other than none, 2-, 4-, 6-, 9- and 16-up, and
// source orientations other than 1 and 2 leave the binding. 1 when nDuplex
// or nBinding changed.
int Odm_MapDuplexToAutoBindingFor(const DeviceModel *pModel, OEMDEV *pRecord, const DEVMODEW *pSource);

// Four-edge binding models: nBinding into the pair that the DEVMODE duplex
// value (1, 2 or 3) asks for: {0, 1} long edge and {6, 7} short edge on a
// portrait sheet, {2, 3} long edge and {4, 5} short edge on a landscape sheet
// (2-up and 6-up turn the sheet); the pair's first code when nBinding is not
// already in it. 1 when it changed.
int Odm_MapDuplexToBindingEdge(OEMDEV *pRecord, int nDuplex);
