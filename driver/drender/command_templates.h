// The command-template tables (job header, BeginPage and trailer lines) and
// the device text tables of a device record.
#pragma once

struct PDEV;

// Builds the BeginPage, PJL_StartCommand and PJL_EndCommand tables from the
// command-template file.
void Job_LoadCommandTemplates(PDEV *pPdev);

// Builds the colour-setting command table and refreshes the separator-page
// table from the device description.
void Job_LoadDeviceTextTables(PDEV *pPdev);

// Frees the template tables and the colour-setting table.
void Job_FreeCommandTemplates(PDEV *pPdev);
