// A device reset in the middle of a job: what moves from the old device
// record to the new one, and whether the new settings start a new sheet.
#pragma once

#include <win/windows.h>

struct PDEV;

// Moves the running job (stores, counters, BeginPage state, identity,
// credentials when the job asks for them at print time, the printer-wide
// options) to the new record and lets the new DEVMODE change only the
// page-level settings.
void Pdev_CarryJobState(PDEV *pOld, PDEV *pNew);
// 1 when the output paper, media type (unless the new one is 256), tray,
// duplex or binding edge differ.
int Pdev_PageSettingsDiffer(PDEV *pOld, PDEV *pNew);
// 1 when the n-up value, its page-order class or the booklet-order class
// differ.
int Pdev_LayoutDiffers(PDEV *pOld, PDEV *pNew);
// Copies the credential members when the job asks for authentication at
// print time. TRUE.
BOOL Pdev_CarryCredentials(PDEV *pOld, PDEV *pNew);
