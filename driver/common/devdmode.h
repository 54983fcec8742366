// The printer-wide part of a job's settings: DevDMode and the device-option
// block DevOption inside it. Both are stored in the printer's data and cross
// libraries, so their layouts are fixed byte for byte.
#pragma once

#include <cstddef>

#include <win/windows.h>
#include <win/wingdi.h>

#pragma pack(push, 1)

// Paper and media the device reports for one input tray.
struct TrayMediaEntry {
  char szKey[32];  // tray key of the device model's tray row
  int32_t nTrayId;
  int16_t nSize;
  int16_t nOrientation;
  int16_t nMediaType;
  int16_t nWeight;
  int16_t nColor;
  uint8_t nHole;
  BYTE reserved;
};
static_assert(sizeof(TrayMediaEntry) == 48);

#define DEVOPTION_TRAYS 10
#define DEVOPTION_MAX_OPTIONS 64

// Installed options, per-tray media, acquisition settings and printer switches.
struct DevOption {
  TrayMediaEntry TrayMedia[DEVOPTION_TRAYS];
  int16_t bEncryptionKey;
  BYTE byEncryptionKey[73];
  BYTE reserved1;
  int16_t nEncryptionKeyLen;
  uint8_t byTravimeldTool;
  BYTE reserved2;
  int16_t bAutoAcquisition;
  uint8_t byDestCustomize;
  BYTE reserved3;
  WCHAR szDestPrinterName[64];
  int32_t nOptionCount;
  int32_t nOptionValue[DEVOPTION_MAX_OPTIONS];
  int16_t bEMFSpool;
  int16_t bDisplayConstMsg;
  int16_t bUseServerForm;
  int16_t bFirstSheetAll;
  int16_t bHardSecurityMode;
  int16_t bVerifyAttestation;
  int16_t bAttestationPopup;
  BYTE reserved4[2];
};
static_assert(sizeof(DevOption) == 968);
static_assert(offsetof(DevOption, bEncryptionKey) == 480 && offsetof(DevOption, byEncryptionKey) == 482);
static_assert(offsetof(DevOption, nEncryptionKeyLen) == 556 && offsetof(DevOption, byTravimeldTool) == 558);
static_assert(offsetof(DevOption, bAutoAcquisition) == 560 && offsetof(DevOption, byDestCustomize) == 562);
static_assert(offsetof(DevOption, szDestPrinterName) == 564 && offsetof(DevOption, nOptionCount) == 692);
static_assert(offsetof(DevOption, nOptionValue) == 696 && offsetof(DevOption, bEMFSpool) == 952);
static_assert(offsetof(DevOption, bDisplayConstMsg) == 954 && offsetof(DevOption, bUseServerForm) == 956);
static_assert(offsetof(DevOption, bFirstSheetAll) == 958 && offsetof(DevOption, bHardSecurityMode) == 960);
static_assert(offsetof(DevOption, bVerifyAttestation) == 962 && offsetof(DevOption, bAttestationPopup) == 964);

#define DEVDMODE_HTINFO_COUNT 33

// The printer-wide block that follows the DEVMODE in a job's settings.
struct DevDMode {
  int32_t HalftoneInfo[DEVDMODE_HTINFO_COUNT];  // halftone flags, pattern size, pel size, colour information
  DevOption Option;
  BYTE reserved[81];
  WCHAR szHostName[17];  // at an odd offset
  char szAccessNumber[5];
  COLORADJUSTMENT ColorAdjustment;
};
static_assert(sizeof(DevDMode) == 1244);
static_assert(offsetof(DevDMode, Option) == 132 && offsetof(DevDMode, reserved) == 1100);
static_assert(offsetof(DevDMode, szHostName) == 1181 && offsetof(DevDMode, szAccessNumber) == 1215);
static_assert(offsetof(DevDMode, ColorAdjustment) == 1220);

#pragma pack(pop)

// How DevDMode is kept in the printer's data: two values, "Private DevMode01"
// with its first 1,024 bytes and "Private DevMode02" with the other 220.
#define DEVDMODE_PART1_SIZE 1024
#define DEVDMODE_PART2_SIZE 220
#define DEVDMODE_PART1_NAME u"Private DevMode01"
#define DEVDMODE_PART2_NAME u"Private DevMode02"
static_assert(DEVDMODE_PART1_SIZE + DEVDMODE_PART2_SIZE == sizeof(DevDMode));

// The administrator's default device-option block in the printer's data.
#define DEFAULT_DEVOPTION_NAME u"DefaultDevOption"

// The library's built-in default device-option block: every tray entry with
// an empty key, size 9, portrait, media type 256, weight and colour 257; the
// start-up writes the section defaults and the device-option table into it.
extern DevOption g_DefaultDevOption;

// Puts the built-in default device-option block back to its initial values.
void Dom_InitDefaultDevOption();

// The halftone and colour defaults that the reset writes into the first 33
// int32 of DevDMode: halftone flags, pattern size, device pel size, then the
// colour information (chromaticities of red, green, blue, cyan, magenta,
// yellow and white, gammas and dye values).
extern const int32_t g_DevDModeHalftoneDefaults[DEVDMODE_HTINFO_COUNT];

// Writes the 33 halftone and colour defaults. FALSE for a null block.
BOOL Dom_SetHalftoneDefaults(DevDMode *pDevDMode);

// The reset printer-wide block: all zero, the halftone defaults and a copy of
// the built-in default device-option block. FALSE for a null block.
BOOL Dom_ResetDevDMode(DevDMode *pDevDMode);

// The two parts of a DevDMode as they are stored: bytes 0..1023 and the
// remaining 220 bytes, both pointing into the block.
struct DevDModeParts {
  const BYTE *pPart1;
  DWORD cbPart1;
  const BYTE *pPart2;
  DWORD cbPart2;
};

// Splits a block into its two stored parts. FALSE for a null argument.
BOOL Dom_SplitDevDMode(const DevDMode *pDevDMode, DevDModeParts *pParts);

// Joins two stored parts into a block. The pair is taken only whole: both
// parts present, the first of exactly 1,024 bytes and the second of exactly
// 220 (the only sizes that add up to 1,244 within the two buffers). Otherwise
// the block is left untouched and the result is FALSE.
BOOL Dom_JoinDevDMode(DevDMode *pDevDMode, const BYTE *pPart1, DWORD cbPart1, const BYTE *pPart2, DWORD cbPart2);

// The device-option block a Default button takes: the stored administrator
// default when it is there with exactly 968 bytes (result TRUE), else the
// built-in default (result FALSE). Nothing is written for a null destination.
BOOL Dom_TakeDefaultDevOption(DevOption *pDevOption, const BYTE *pStored, DWORD cbStored);

// The check a device-option block handed in from outside gets (an escape's
// input). The block has no header or checksum; it is accepted when it holds
// at least 968 bytes and its counts stay inside their arrays: nOptionCount
// 0..64 and nEncryptionKeyLen 0..73. Reads only the cbData bytes given;
// FALSE for null data.
BOOL Dom_IsAcceptedDevOption(const void *pData, size_t cbData);
