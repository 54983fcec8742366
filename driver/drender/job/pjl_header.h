// The PJL job header: the PJL_StartCommand entries of the command templates
// walked in file order, each writing the value rows the job's settings
// choose.
#pragma once

#include <win/windows.h>

struct PDEV;

#define EMBEDED_HOOK_COUNT 10

// A hook of the header for entries named "Embeded_<n>": device record and
// the entry's index in the section.
typedef void (*EmbededHook)(PDEV *pPdev, int nEntryIndex);
extern EmbededHook EmbededHookTable[EMBEDED_HOOK_COUNT];

// Reads the user's per-user job values into the job's settings before the
// header is written: Job_LoadUserJobValues (null reads nothing).
typedef int (*UserJobValuesLoader)(PDEV *pPdev);
extern UserJobValuesLoader g_pfnLoadUserJobValues;

// Writes the header lines. Nothing without a PJL_StartCommand table.
void Job_WritePjlHeader(PDEV *pPdev);

// Writes the trailer: the row "EndJob" of every PJL_EndCommand entry named
// "Trailer".
void Job_WritePjlTrailer(PDEV *pPdev);
