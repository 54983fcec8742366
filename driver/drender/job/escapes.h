// The escape services of the rendering library: what DrvEscape does for the
// codes of escape_codes.h, and the operations of other areas it calls.
#pragma once

#include <win/windows.h>

#include "escape_codes.h"
#include "oemdev.h"

struct PDEV;

// Copies the fields of the job credentials into their OEMDEV members
// (nRecipientUserType, szRecipientUserName, byRecipientPassword,
// nRecipientPasswordLen, szDepartmentName, byDepartmentPassword,
// nDepartmentPasswordLen, nServerSetting, bySecPassword, nSecPasswordLen),
// each with its width; no other member changes and the checksum is not
// recomputed. Nothing happens when either is null.
void Pdev_CopyJobCredentials(OEMDEV *pOemDev, const JobCredentials *pCredentials);

// The bridge codes 10000 to 10004 (and QUERYESCSUPPORT for them: iEsc is then
// QUERYESCSUPPORT and the queried code is the uint16 at the start of the
// input). Loads TAVLIN_U from the library's folder for the one call, binds
// the SPRINST_* export of the code and calls it; the export's result code
// travels in the output. 0 when the library or the export is missing or the
// input or output is too short; the output is then untouched.
ULONG Pdev_CallSprinstExport(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// Takes a chapter list block (escape_codes.h) into the record: a copy of its
// 82 + 574 x n bytes whose entries pointer points behind its header. FALSE
// when the block is shorter than its header, longer than cbBlock or cannot
// be allocated; the record then holds no chapter list. A list it replaces
// is freed unless the job header still reads it, in which case it is kept
// until Pdev_FreeChapterLists.
BOOL Pdev_SetChapterList(PDEV *pPdev, const BYTE *pBlock, DWORD cbBlock);

// Frees the record's chapter list and every replaced list it kept.
void Pdev_FreeChapterLists(PDEV *pPdev);
