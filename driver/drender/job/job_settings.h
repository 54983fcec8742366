// The job's settings block (JobSettings) of a device record, and the paper
// lookups its merge needs.
//
// DrvEnablePDEV builds the block from three sources in turn: the printer's
// stored settings (its default DEVMODE and the printer-wide part in its
// printer data), or the printer interface's defaults when those are missing
// or invalid; the application's private record when it passes every check;
// the application's public DEVMODE fields, each within the device's ranges.
// The public fields are then rewritten from the private record. The library
// never writes the block back to the printer (the printer interface stores
// the printer-wide part with Odm_WritePrivateDevMode, private_devmode.h).
//
// Paper ids: the model's paper rows; 256 the record's user-defined size; 512
// to 522 the printer's custom papers ("CustomPaperData"); 0x1000 + n + 1 the
// spooler form at position n of the printer's forms. A paper index is the
// row's position in the model's list, or the row count plus the custom
// paper's or the spooler form's position.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "custom_paper.h"
#include "devdmode.h"
#include "oemdev.h"
#include "private_devmode.h"

class PrinterInfoReply;

#define PDEV_FORM_NAME_CCH 32  // dmFormName

// TRUE when a DEVMODE is this driver's own: dmSpecVersion 0x401, dmSize 220
// and dmDriverExtra 10,596 (only then is anything behind the public part
// read), the signature at byte 10,808, the record's private size, model and
// PDL strings and its checksum. The printer name is not used.
BOOL Pdev_IsValidDevMode(const DEVMODEW *pDevMode, LPCWSTR pszPrinterName);

// The printer's stored settings into the block: its DEVMODE and both
// "Private DevMode" values when all are there and valid; otherwise the whole
// block is cleared and takes the defaults of the printer interface library
// (TAVLIN_C's _UdcResetSelfDMode, loaded beside this library for the call),
// signed and checksummed. FALSE for a null block, and when the defaults
// cannot be had (TAVLIN_C, its export or its user-interface library missing):
// the block is then all zero, unsigned, so that nothing takes it for valid
// settings.
// pReply: the printer's information already read, or null to read it here.
BOOL Pdev_ReadPrinterSettings(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName,
                              const PrinterInfoReply *pReply = nullptr);

// Builds a job's settings: the printer's settings, the application DEVMODE's
// private record when Pdev_IsValidDevMode accepts it, its public fields
// merged within the device's ranges (also from a DEVMODE that is not this
// driver's), the checksum. pAppDevMode may be null. FALSE, with the
// destination untouched, when the work block cannot be allocated or
// Pdev_ReadPrinterSettings fails: the device cannot be enabled without
// settings.
BOOL Pdev_BuildJobSettings(JobSettings *pSettings, const DEVMODEW *pAppDevMode, HANDLE hPrinter,
                           LPCWSTR pszPrinterName, const PrinterInfoReply *pReply = nullptr);
// The same built in the destination itself, without a work block: for a
// destination that is given up when this fails, as it is then left all zero
// or partly built.
BOOL Pdev_BuildJobSettingsInPlace(JobSettings *pSettings, const DEVMODEW *pAppDevMode, HANDLE hPrinter,
                                  LPCWSTR pszPrinterName, const PrinterInfoReply *pReply = nullptr);

// Merges the public fields that the application DEVMODE's dmFields names,
// each only with a value the model lists (paper, media type, tray,
// resolution) or within its range (copies), then refreshes the public fields
// (Pdev_UpdatePublicFields). Fields that lie beyond the DEVMODE's dmSize are
// not read. Returns Pdev_UpdatePublicFields's result; FALSE for a null block.
BOOL Pdev_MergePublicFields(JobSettings *pSettings, const DEVMODEW *pAppDevMode, HANDLE hPrinter,
                            LPCWSTR pszPrinterName);

// Rewrites the public DEVMODE fields of the block from its private record:
// the device name (up to its first comma, at most 31 characters; not changed
// when pszDeviceName is null), orientation, paper, copies, tray,
// resolutions, colour, duplex (when dmFields names it), TrueType option,
// media type, ICM and the form name. dmFields is left as it is. FALSE for a
// null block.
BOOL Pdev_UpdatePublicFields(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszDeviceName);

// dmDuplex of the block from its record and the model's binding kind; 1 when
// dmDuplex changed.
int Pdev_SetDmDuplex(JobSettings *pSettings, const OEMDEV *pRecord);

// Models without four-edge binding: long-edge duplex (nDuplex 2) and an
// automatic binding resolved to the edge the application DEVMODE's duplex
// direction and orientation ask for; 1 when nDuplex or nBinding changed.
int Pdev_MapDuplexToBinding(OEMDEV *pRecord, const DEVMODEW *pAppDevMode);

// Clears the 682-byte image and reads "CustomPaperData" into it; a shorter
// value is accepted, its count kept within the entries received. TRUE when
// the read succeeded.
BOOL Pdev_ReadCustomPaperData(HANDLE hPrinter, CustomPaperData *pData);

// The paper index of a paper id, or -1: a model row, a custom paper, or
// (with the block's spooler-forms switch and a printer handle) a spooler
// form. The DEVMODE is not read.
int Pdev_FindPaperIndex(HANDLE hPrinter, const DEVMODEW *pDevMode, const DevDMode *pDevDMode, int32_t nPaperId);

// The width and length (0.1 mm) of the paper whose id is pDevMode's
// dmPaperSize, at paper index nIndex: a custom paper, a spooler form (with
// the spooler-forms switch), the record's user-defined size (limited to the
// selected machine's printable width on models whose CustomPaperType is 2),
// or the model row at the index. Nothing is written when no source applies.
void Pdev_GetPaperDimensions(HANDLE hPrinter, const DriverDevMode *pDevMode, const DevDMode *pDevDMode, int nIndex,
                             int16_t *pnWidth, int16_t *pnLength);

// The name of the same paper into PDEV_FORM_NAME_CCH units (at most 31
// characters, terminated): the custom paper's, the spooler form's, or the
// model row's display text (the user-defined size takes the text of the row
// with id 256). Nothing is written when no source applies.
void Pdev_GetFormName(HANDLE hPrinter, const DriverDevMode *pDevMode, const DevDMode *pDevDMode, int nIndex,
                      LPWSTR pszName);
