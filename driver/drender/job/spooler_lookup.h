// What the rendering library reads of the spooler and of the user's registry
// while it renders a job: the printer's information items, the per-user key
// of the user the calling thread runs for, the printer's name as the job's
// per-user key spells it, and the two text conversions (UTF-16 and the ANSI
// code page) used throughout the library. None of these keeps state
// beyond the one reading a PrinterInfoReply holds.
#pragma once

#include <win/windows.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include "user_key.h"

// Items of the printer's PRINTER_INFO_2 that Reg_GetPrinterInfoItem copies.
#define PRINTER_ITEM_DRIVER_NAME 0      // pDriverName, text
#define PRINTER_ITEM_PRINT_PROCESSOR 4  // pPrintProcessor, text
#define PRINTER_ITEM_DEVMODE 10         // pDevMode: dmSize + dmDriverExtra bytes, at most the destination's size
#define PRINTER_ITEM_DRIVER_NAME2 11    // pDriverName, text
#define PRINTER_ITEM_PORT_NAME 12       // pPortName, text
#define PRINTER_ITEM_ATTRIBUTES 13      // Attributes, a DWORD (the destination must hold 4 bytes)
#define PRINTER_ITEM_PRINTER_NAME 14    // pPrinterName, text

#define REG_JOB_KEY_NAME_CCH 260  // what the callers give for a printer key name
#define REG_COMPUTER_NAME_CCH 16  // the local computer name: 15 characters and a terminator

// The per-user key of the user the calling thread runs for is opened with
// Reg_OpenUserKey of user_key.h: created with a nonzero flag (the job's
// per-user values), opened only with 0 (the overlay form lookup).

// The printer's name as the per-user key of a spooler job spells it: the
// machine that submitted the job is read from the job (JOB_INFO_1
// pMachineName, leading backslashes removed); a job that cannot be read
// counts as a job of this machine. Then Reg_QualifyPrinterKeyName. cchOut
// bounds every length test (callers give REG_JOB_KEY_NAME_CCH).
DWORD Reg_GetJobPrinterKeyName(LPCWSTR pszPrinterName, HANDLE hPrinter, DWORD dwJobId, LPWSTR pszOut, DWORD cchOut);

// The printer key name for a job from pszMachine (null: this machine): a
// machine whose name differs from this computer's name (UTF-16 units
// compared exactly, so letter case counts) puts this computer's name in
// front as the prefix of Reg_GetPrinterKeyName; the same machine or none puts
// nothing in front. Returns Reg_GetPrinterKeyName's result.
DWORD Reg_QualifyPrinterKeyName(LPCWSTR pszPrinterName, LPCWSTR pszMachine, LPWSTR pszOut, DWORD cchOut);

// Copies one item of the printer's PRINTER_INFO_2 (PRINTER_ITEM_*) into
// pDest of cbDest bytes, cleared first. A text ends with a terminator inside
// the destination (cut when longer). FALSE, with the destination cleared,
// when the information cannot be read, the member is absent, the item is
// unknown or the destination of item 13 holds fewer than 4 bytes.
BOOL Reg_GetPrinterInfoItem(HANDLE hPrinter, void *pDest, DWORD cbDest, int nItem);

// The printer's PRINTER_INFO_2 read once, for a caller that copies several
// items of it: each Item is what Reg_GetPrinterInfoItem would copy from
// that one reading.
class PrinterInfoReply {
 public:
  explicit PrinterInfoReply(HANDLE hPrinter);
  ~PrinterInfoReply();
  PrinterInfoReply(const PrinterInfoReply &) = delete;
  PrinterInfoReply &operator=(const PrinterInfoReply &) = delete;
  BOOL Item(void *pDest, DWORD cbDest, int nItem) const;

 private:
  BYTE *m_pData = nullptr;  // null: the information could not be read
  DWORD m_cbData = 0;
};

// UTF-16 text (cchText units, -1: up to its terminator) into cbDest bytes
// of the code page (-1: the ANSI code page), cleared first, without a
// default character; the last byte is always 0. Returns the length in bytes
// of the string before the first zero. Nothing is written for a null or
// empty destination (result 0).
int Reg_WideToAnsi(LPCWSTR pszText, int cchText, LPSTR pszDest, int cbDest, int nCodePage);

// ANSI text (cbText bytes, -1: up to its terminator) of the ANSI code page
// into cbDest bytes of UTF-16, cleared first; the last unit (cbDest / 2 - 1)
// is always 0. Returns the length in units of the string before the first
// zero. Nothing is written when cbDest is below 2 (result 0).
int Reg_AnsiToWide(LPCSTR pszText, int cbText, LPWSTR pszDest, int cbDest);
