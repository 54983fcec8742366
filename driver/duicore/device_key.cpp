// The device's encryption key: read through TAVLIN_U's device web service and
// kept, enciphered with the credential cipher, in a settings record's
// device-option block, so that the rendering library can encipher job values
// in a form the device reads.
#include <cstring>

#include "acquisition.h"
#include "auth_values.h"
#include "crypt_text.h"
#include "device_key.h"
#include "text_fields.h"

namespace {

constexpr int kKeyFieldSize = 73;  // DevOption's enciphered key bytes

struct KindName {
  const char *pszName;
  int nKind;
};
constexpr KindName kKinds[] = {{"FactoryDefault", DEVKEY_FACTORY_DEFAULT},
                               {"UserDefined", DEVKEY_USER_DEFINED},
                               {"Unidentified", DEVKEY_UNIDENTIFIED}};

}  // namespace

int Drv_GetDeviceEncryption(HANDLE hPrinter, DevOption *pDevOption, OEMDEV *pOemDev,
                            char szKey[DEVKEY_TEXT_SIZE], int *pnLength, int *pnKind,
                            PFN_DWSA_GetEncryption pfnGetEncryption) {
  if (!pDevOption || !szKey || !pnLength || !pnKind || !pfnGetEncryption) return 0;
  char szAddress[AUTH_ADDRESS_SIZE];
  if (Auth_GetLoginAddress(hPrinter, pDevOption, szAddress) == 0 || !szAddress[0]) return 0;
  DeviceEncryptionRecord record;
  memset(&record, 0, sizeof record);
  int bAnswered = 0;
  pfnGetEncryption(nullptr, hPrinter, szAddress, pDevOption, pOemDev, &bAnswered, reinterpret_cast<BYTE *>(&record));
  if (!bAnswered) {
    SecureZeroMemory(&record, sizeof record);
    return 0;
  }
  char szKind[sizeof record.szKind + 1];
  Str_CopyFixed(szKind, sizeof szKind, record.szKind, sizeof record.szKind);
  *pnKind = 0;
  for (const KindName &k : kKinds)
    if (lstrcmpiA(szKind, k.pszName) == 0) *pnKind = k.nKind;
  const size_t cch = strnlen(record.szKey, sizeof record.szKey);
  *pnLength = static_cast<int>(cch < DEVKEY_MAX_LEN ? cch : DEVKEY_MAX_LEN);
  memset(szKey, 0, DEVKEY_TEXT_SIZE);
  memcpy(szKey, record.szKey, *pnLength);
  SecureZeroMemory(&record, sizeof record);
  return 1;
}

void Drv_StoreDeviceEncryptionKey(HANDLE hPrinter, const char *pszKey, int nLength, int nKind, DevOption *pDevOption) {
  if (!pDevOption) return;
  if (nLength < 0) nLength = 0;
  if (nLength > DEVKEY_MAX_LEN) nLength = DEVKEY_MAX_LEN;
  BYTE buffer[kKeyFieldSize];
  memset(buffer, 0, sizeof buffer);
  if (pszKey && nLength) memcpy(buffer, pszKey, nLength);
  int nStored = nLength;
  if (g_CryptSettings.EncryptionMode != CRYPT_MODE_NONE) {
    nStored = Crypt_EncryptText(hPrinter, buffer, sizeof buffer);
    if (nStored > 0 && nStored < kKeyFieldSize) buffer[nStored] = 0;
  }
  if (nStored > 0) {
    memcpy(pDevOption->byEncryptionKey, buffer, sizeof buffer);
    const int16_t nLen = static_cast<int16_t>(nStored);
    memcpy(&pDevOption->nEncryptionKeyLen, &nLen, sizeof nLen);
  }
  const int16_t bUserDefined = nKind == DEVKEY_USER_DEFINED && nStored > 0 ? 1 : 0;
  memcpy(&pDevOption->bEncryptionKey, &bUserDefined, sizeof bUserDefined);
  SecureZeroMemory(buffer, sizeof buffer);
}

void Drv_ReadDeviceEncryptionKey(HANDLE hPrinter, JobSettings *pSettings) {
  if (!pSettings) return;
  auto pfn = reinterpret_cast<PFN_DWSA_GetEncryption>(Drv_GetUiProc("DWSA_GetEncryption"));
  if (!pfn) return;
  char szKey[DEVKEY_TEXT_SIZE];
  int nLength = 0, nKind = 0;
  if (Drv_GetDeviceEncryption(hPrinter, &pSettings->DevDM.Option, &pSettings->DriverDM.OemDev, szKey, &nLength,
                              &nKind, pfn))
    Drv_StoreDeviceEncryptionKey(hPrinter, szKey, nLength, nKind, &pSettings->DevDM.Option);
  SecureZeroMemory(szKey, sizeof szKey);
}
