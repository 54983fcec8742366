// The device's encryption key, read from the device and stored enciphered in
// a device-option block.
#pragma once

#include <win/windows.h>

#include "duicore.h"

// What TAVLIN_U's DWSA_GetEncryption fills: the key kind's name and the key.
struct DeviceEncryptionRecord {
  char szKind[32];  // "FactoryDefault", "UserDefined" or "Unidentified"
  char szKey[32];
};
static_assert(sizeof(DeviceEncryptionRecord) == 64 && offsetof(DeviceEncryptionRecord, szKey) == 32);

// DWSA_GetEncryption (owner window or null, printer, device address,
// device-option block, OEMDEV, out answered, out DeviceEncryptionRecord).
typedef int (*PFN_DWSA_GetEncryption)(HWND hWnd, HANDLE hPrinter, LPCSTR pszAddress, DevOption *pOption,
                                      OEMDEV *pOemDev, int *pbOk, BYTE *pRecord);

#define DEVKEY_MAX_LEN 20    // a key is cut to its first 20 bytes
#define DEVKEY_TEXT_SIZE 21  // room for a key and a terminator
#define DEVKEY_FACTORY_DEFAULT 1
#define DEVKEY_USER_DEFINED 2
#define DEVKEY_UNIDENTIFIED 3

// The key of the device at the block's login address: nonzero when the
// device answered, with the key (at most 20 bytes, zero-filled buffer), its
// length and its kind (1 factory default, 2 user defined, 3 unidentified,
// else 0). 0 without an address or an answer.
int Drv_GetDeviceEncryption(HANDLE hPrinter, DevOption *pDevOption, OEMDEV *pOemDev, char szKey[DEVKEY_TEXT_SIZE],
                            int *pnLength, int *pnKind, PFN_DWSA_GetEncryption pfnGetEncryption);

// Enciphers the key with the credential cipher (plain for cipher mode 0) into
// the block's key bytes and length when the result is not empty, and sets the
// user-defined flag (1 for kind 2 with a stored key, else 0).
void Drv_StoreDeviceEncryptionKey(HANDLE hPrinter, const char *pszKey, int nLength, int nKind, DevOption *pDevOption);
