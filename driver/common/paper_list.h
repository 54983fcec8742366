// The combined paper list that DEVMODEs are matched against and that the
// device capabilities report: the model's paper rows, then the printer's
// custom papers, then (when the printer uses them) the print server's forms
// that fit the device. It is not stored: it is read anew from the model,
// the printer data "CustomPaperData" and the spooler's forms. The printer is
// the record's hPrinter; without it only the model's papers are listed.
//
// Also here: the resolutions, media types and print rates of the device
// capabilities. Everything reads the library's model (g_pDeviceModel) and
// device-option table (g_pDeviceOptionTable).
#pragma once

#include <win/windows.h>
#include <win/winspool.h>

#include "custom_paper.h"
#include "devdmode.h"
#include "device_model.h"
#include "oemdev.h"

// Paper names of the capability answers: 64 UTF-16 units per entry.
#define ODM_PAPER_NAME_CCH 64

// One reading of the combined list, for a run of lookups that must agree
// (a capability query reads the custom papers and the forms once).
struct OdmPaperList {
  const DeviceModel *pModel;
  const OEMDEV *pRecord;
  int nModel;    // model paper rows (up to the first without key or id)
  BOOL bCustom;  // custom papers are in the list
  int nCustom;   // their count (0 when the data did not read)
  CustomPaperData Custom;
  BOOL bForms;       // spooler forms are in the list
  BYTE *pFormBlock;  // EnumFormsW level 1, LocalAlloc
  DWORD cForms;      // forms enumerated
  DWORD *pAccepted;  // 0-based enumeration positions of the accepted forms, LocalAlloc
  int nAccepted;
};

// The model's paper rows, up to the first without key or id.
int Odm_CountModelPapers(const DeviceModel *pModel);
// The printer's forms (EnumFormsW level 1) in a LocalAlloc block of their
// own with their number; null (and 0) when there are none or they cannot be
// read.
BYTE *Odm_EnumPrinterForms(HANDLE hPrinter, DWORD *pcForms);

// Reads the list for a record and an optional printer-wide block (forms are
// listed only when its bUseServerForm is set). Never fails: what cannot be
// read is left out. Release with Odm_ClosePaperList.
void Odm_OpenPaperList(const OEMDEV *pRecord, const DevDMode *pDevDMode, OdmPaperList *pList);
void Odm_ClosePaperList(OdmPaperList *pList);

int Odm_PaperListCount(const OdmPaperList *pList);
// The entry's id: the model row's paper id, the custom paper's id (512..522),
// 0x1000 plus the form's 1-based enumeration position; the record's
// nPaperSize for an index past the end.
int32_t Odm_PaperListId(const OdmPaperList *pList, int nIndex);
// Index of the first entry with the id; -1 when none has it.
int Odm_PaperListFind(const OdmPaperList *pList, int32_t nPaperId);
// The entry's name, at most cchName - 1 units and a terminator. FALSE (and
// nothing written) for an index outside the list or an entry without data.
BOOL Odm_PaperListName(const OdmPaperList *pList, int nIndex, LPWSTR pszName, DWORD cchName);
// The entry's width and length in 0.1 mm (256: the record's
// sizInUserDefPaperMM; custom papers and forms: their size / 100, truncated).
// FALSE (and nothing written) for an index outside the list.
BOOL Odm_PaperListSize(const OdmPaperList *pList, int nIndex, int32_t *pnWidth, int32_t *pnLength);

// The same operations, each reading the list for its call.
int Odm_GetPaperCount(const OEMDEV *pRecord, const DevDMode *pDevDMode);
int32_t Odm_GetPaperId(const OEMDEV *pRecord, const DevDMode *pDevDMode, int nIndex);
int Odm_FindPaperIndex(const OEMDEV *pRecord, const DevDMode *pDevDMode, int32_t nPaperId);
BOOL Odm_GetPaperName(const OEMDEV *pRecord, const DevDMode *pDevDMode, int nIndex, LPWSTR pszName, DWORD cchName);
BOOL Odm_GetPaperSize(const OEMDEV *pRecord, const DevDMode *pDevDMode, int nIndex, int32_t *pnWidth,
                      int32_t *pnLength);

// DC_PAPERS (2: int16 ids), DC_PAPERSIZE (3: two int32 per entry) and
// DC_PAPERNAMES (16: 64-unit names): the entry count; with a buffer, one
// element per entry in list order.
DWORD Odm_GetPaperCapability(WORD wCapability, const OEMDEV *pRecord, const DevDMode *pDevDMode, void *pOutput);
// DC_MEDIAREADY (29: the paper list's names), DC_MEDIATYPENAMES (34: media
// type display texts, 64 units each) and DC_MEDIATYPES (35: media type values,
// int32): the entry count; with a buffer, the entries.
DWORD Odm_GetMediaCapability(WORD wCapability, const OEMDEV *pRecord, const DevDMode *pDevDMode, void *pOutput);
// The distinct (horizontal, vertical) resolution pairs of the model in list
// order; with a buffer, two int32 per pair. Returns their number.
DWORD Odm_EnumResolutions(int32_t *pPairs);

// The print rate and its unit (1 pages, 2 characters, 3 lines, 4 images per
// minute): the model's DevInfo values, overridden by the MachineInfo row of
// the machine chosen in the device option "OpMachine" of the block. 1.
BOOL Odm_GetPrintRate(const DevDMode *pDevDMode, int32_t *pnRate, int32_t *pnUnit);
// The print rate in pages per minute, found the same way. 1.
BOOL Odm_GetPrintRatePpm(const DevDMode *pDevDMode, int32_t *pnRate);
