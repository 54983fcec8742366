// Settings transfer: the exports that write a printer's settings to a
// settings file, read one back into the printer's defaults, store one as the
// administrator defaults, import personal information, and turn result codes
// into texts; the search for the private record inside a DEVMODE.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "oemdev.h"

// Result codes of the transfer exports.
enum SprinstResult : DWORD {
  SPRINST_OK = 0,
  SPRINST_E_OPEN_PRINTER = 1,
  SPRINST_E_DEVMODE = 2,
  SPRINST_E_STORE_DEVMODE = 3,
  SPRINST_E_READ_DEVOPTION = 4,
  SPRINST_E_PRINTER_WIDE = 5,
  SPRINST_E_MEMORY = 6,
  SPRINST_E_READ_FILE = 7,
  SPRINST_E_WRITE_FILE = 8,
  SPRINST_E_ADMIN_DEFAULTS = 9,
  SPRINST_E_MODEL = 10,
  SPRINST_E_LANGUAGE = 11,
  SPRINST_E_UNUSED = 12,
  SPRINST_E_VERSION = 13,
  SPRINST_E_VALUE_REJECTED = 14,
};
#define SPRINST_LAST_CODE 14
#define SPRINST_MESSAGE_ROWS 16  // ERMSG_00 .. ERMSG_14, ERMSG_XX
#define SPRINST_MESSAGE_SIZE 290

// What the last transfer of this thread left out though it succeeded (a
// form file whose header is damaged), one line each, as printing tells it;
// the text of result 0 ends with them. Cleared when a transfer starts.
void Sprinst_ClearNotes();
void Sprinst_AddNote(LPCWSTR pszText);

// The printer-wide values the default setting writes.
#define SPRINST_DEFAULT_OEMDEV u"DefaultOEMDEV"
#define SPRINST_DEFAULT_EASYSET u"DefaultEasySet"

extern "C" {
DECLSPEC_EXPORT DWORD SPRINST_SettingExport(LPCSTR pszPrinterName, LPCSTR pszFilePath);
DECLSPEC_EXPORT DWORD SPRINST_SettingImport(LPCSTR pszPrinterName, LPCSTR pszFilePath);
DECLSPEC_EXPORT DWORD SPRINST_DefaultSetting(LPCSTR pszPrinterName, LPCSTR pszFilePath);
DECLSPEC_EXPORT DWORD SPRINST_PersonalInfoImport(LPCSTR pszPrinterName, LPCSTR pszFilePath);
// The text of a result code (ANSI), never null; the library owns it.
DECLSPEC_EXPORT LPCSTR SPRINST_GetErrorMsg(DWORD dwResult);
// The private record inside a DEVMODE's driver-extra bytes: the first offset
// k at which its 12-byte header (size 10,584, "SPLX", version 1) stands and
// the whole record lies within dmDriverExtra. Null with
// ERROR_INVALID_PARAMETER for a null DEVMODE, ERROR_INVALID_DATA otherwise.
DECLSPEC_EXPORT OEMDEV *FindOEMDevPtr(DEVMODEW *pDevMode);
}
