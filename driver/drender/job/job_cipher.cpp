// Job value encryption: the values of enciphered placeholders (passwords,
// credentials) go to the printer as the cipher bytes of the cipher the
// device model names, under the key material of the selected machine's
// family or the user's own encryption key.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "cipher.h"
#include "job/command_templates.h"
#include "crypt_text.h"
#include "device_model.h"
#include "device_options.h"
#include "drender.h"
#include "job/job_values.h"
#include "pdev.h"
#include "job/template_expand.h"
#include "text_fields.h"

PjlEncryptionSettings g_PjlEncryption = {1, 0};

namespace {

// Texts that agree, ignoring letter case, over the length of the shorter;
// an empty text agrees with nothing.
BOOL AgreeOverShorter(const char *a, size_t cbA, const char *b, size_t cbB) {
  const size_t na = strnlen(a, cbA), nb = strnlen(b, cbB);
  if (na == 0 || nb == 0) return FALSE;
  return strncasecmp(a, b, na < nb ? na : nb) == 0;
}

// A decimal setting: an optional sign and at least one digit, nothing else.
BOOL ParseDecimal(const char *p, int *pnValue) {
  bool bNegative = false;
  if (*p == '-' || *p == '+') bNegative = *p++ == '-';
  if (*p == 0) return FALSE;
  long v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9' || v > 100000000) return FALSE;
    v = v * 10 + (*p - '0');
  }
  *pnValue = static_cast<int>(bNegative ? -v : v);
  return TRUE;
}

// The family name of the machine that the "OpMachine" option selects: the
// "EncryptionKey..." entry of its MachineInfo row, else the option value's
// key itself. FALSE when no machine is selected.
BOOL MachineFamily(const DevOption *pDevOption, const DeviceOptionRow *pOptions, char (&szFamily)[33]) {
  if (pDevOption == nullptr || pOptions == nullptr || pOptions[0].szKey[0] == 0) return FALSE;
  for (int i = 0; pOptions[i].szKey[0]; ++i) {
    if (strncasecmp(pOptions[i].szKey, "OpMachine", sizeof pOptions[i].szKey) != 0) continue;
    // Only the first "OpMachine" row counts.
    if (i >= DEVOPTION_MAX_OPTIONS || pOptions[i].pValues == nullptr) return FALSE;
    const int32_t nValue = pDevOption->nOptionValue[i];
    const OptionValueRow *pValue = nullptr;
    for (int32_t j = 0; nValue >= 0 && pOptions[i].pValues[j].szKey[0]; ++j)
      if (j == nValue) pValue = &pOptions[i].pValues[j];
    if (pValue == nullptr) return FALSE;
    Str_CopyFixed(szFamily, sizeof szFamily, pValue->szKey, sizeof pValue->szKey);
    const DeviceModel *pModel = g_Drender.pModel;
    for (int32_t r = 0; pModel && pModel->MachineInfoList && r < pModel->MachineInfoCount; ++r) {
      const MachineInfoRow &row = pModel->MachineInfoList[r];
      if (!AgreeOverShorter(row.szName, sizeof row.szName, pValue->szKey, sizeof pValue->szKey)) continue;
      for (int32_t e = 0; row.pEntries && e < row.nEntries && row.pEntries[e].szKey[0]; ++e) {
        const MachineInfoEntry &entry = row.pEntries[e];
        if (strncasecmp(entry.szKey, "EncryptionKey", 13) != 0) continue;
        Str_CopyFixed(szFamily, sizeof szFamily, entry.szValue, sizeof entry.szValue);
        return TRUE;
      }
    }
    return TRUE;
  }
  return FALSE;
}

int SelectKey(const DevOption *pDevOption, const DeviceOptionRow *pOptions, bool bAes, int *pnKeyId,
              int *pnModelId) {
  int nKeyId = g_PjlEncryption.nKeyId, nModelId = g_PjlEncryption.nModelId;
  char szFamily[33] = {};
  const CryptKeyMaterial *pKeys = Crypt_GetKeyMaterial();
  if (pKeys && MachineFamily(pDevOption, pOptions, szFamily)) {
    const CryptFamilyRow *pRows = bAes ? pKeys->aAesFamilies : pKeys->aDesFamilies;
    const int nRows = bAes ? CRYPT_AES_FAMILY_ROWS : CRYPT_DES_FAMILY_ROWS;
    for (int i = 0; i < nRows; ++i) {
      if (!AgreeOverShorter(pRows[i].szFamily, sizeof pRows[i].szFamily, szFamily, sizeof szFamily)) continue;
      nKeyId = pRows[i].nKeyId;
      nModelId = pRows[i].nModelId;
      break;
    }
  }
  if (pnKeyId) *pnKeyId = nKeyId;
  if (pnModelId) *pnModelId = nModelId;
  return nModelId;
}

// The job value cipher of the device records: the job's device options and
// the placeholder's limit as the capacity.
DWORD EncryptForDevice(PDEV *pPdev, int nCipher, BYTE *pValue, DWORD, DWORD cbMax) {
  if (pPdev == nullptr) return 0;
  return Pjl_EncryptJobValue(pPdev->hPrinter, nCipher, &pPdev->Settings.DevDM.Option, nullptr, pValue, cbMax);
}

}  // namespace

JobValueCipher g_pfnJobValueCipher = EncryptForDevice;

void Pjl_ReadEncryptionSettings(XdtFile *pFile) {
  g_PjlEncryption = {1, 0};
  if (pFile == nullptr) return;
  CommandTemplateEntry *pTable = Job_ReadTemplateSection(pFile, "PJL_Encryption");
  if (pTable == nullptr) return;
  for (const CommandTemplateEntry *pEntry = pTable; pEntry->szName[0]; ++pEntry) {
    for (const CommandValueRow *pRow = pEntry->pRows; pRow && pRow->szName[0]; ++pRow) {
      int *pnSetting = strcasecmp(pRow->szName, "EncKeyID") == 0  ? &g_PjlEncryption.nKeyId
                       : strcasecmp(pRow->szName, "ModelID") == 0 ? &g_PjlEncryption.nModelId
                                                                   : nullptr;
      if (pnSetting == nullptr) continue;
      char szText[TEMPLATE_TEXT_BUFFER] = {};
      Job_UnescapeTemplateText(pRow->szText, szText, TEMPLATE_TEXT_BUFFER - 1);
      int nValue = 0;
      if (ParseDecimal(szText, &nValue)) *pnSetting = nValue;
    }
  }
  Job_FreeTemplateTable(pTable);
}

int Pjl_SelectAesKey(const DevOption *pDevOption, const DeviceOptionRow *pOptions, int *pnKeyId, int *pnModelId) {
  return SelectKey(pDevOption, pOptions, true, pnKeyId, pnModelId);
}

int Pjl_SelectDesKey(const DevOption *pDevOption, const DeviceOptionRow *pOptions, int *pnKeyId, int *pnModelId) {
  return SelectKey(pDevOption, pOptions, false, pnKeyId, pnModelId);
}

int Pjl_DesEncryptText(BYTE *pValue, DWORD cbCapacity, int nKeyId, int nModelId) {
  if (pValue == nullptr || cbCapacity < CRYPT_DES_CIPHER_LEN) return 0;
  size_t cch = strnlen(reinterpret_cast<const char *>(pValue), CRYPT_DES_TEXT_LEN);
  memset(pValue + cch, '+', CRYPT_DES_TEXT_LEN - cch);
  memset(pValue + CRYPT_DES_TEXT_LEN, 0, CRYPT_DES_CIPHER_LEN - CRYPT_DES_TEXT_LEN);
  if (cbCapacity > CRYPT_DES_CIPHER_LEN) pValue[CRYPT_DES_CIPHER_LEN] = 0;
  int cbOut = 0;
  if (!Crypt_DesEncrypt(pValue, CRYPT_DES_TEXT_LEN, TRUE, &cbOut, nKeyId, nModelId) || cbOut != CRYPT_DES_CIPHER_LEN) {
    Crypt_Wipe(pValue, CRYPT_DES_CIPHER_LEN);
    return 0;
  }
  return CRYPT_DES_CIPHER_LEN;
}

DWORD Pjl_EncryptJobValue(HANDLE hPrinter, int, const DevOption *pDevOption, void *, BYTE *pValue, DWORD cbCapacity) {
  if (pValue == nullptr) return 0;
  const DeviceModel *pModel = g_Drender.pModel;
  const int nMachine = pModel ? pModel->MachineEncryption : 0;
  int r = 0;
  if (nMachine == 1) {
    int nKeyId = 0, nModelId = 0;
    Pjl_SelectAesKey(pDevOption, g_Drender.pDeviceOptions, &nKeyId, &nModelId);
    // The user's own encryption key replaces the family's material.
    char abUserKey[sizeof pDevOption->byEncryptionKey + 1] = {};
    const char *pszPhrase = nullptr;
    if (pModel->EncryptionKey && pDevOption && pDevOption->bEncryptionKey != 0 && pDevOption->nEncryptionKeyLen > 0) {
      memcpy(abUserKey, pDevOption->byEncryptionKey, sizeof pDevOption->byEncryptionKey);
      const int cb = Crypt_DecryptText(hPrinter, reinterpret_cast<BYTE *>(abUserKey), pDevOption->nEncryptionKeyLen,
                                       sizeof pDevOption->byEncryptionKey);
      abUserKey[sizeof abUserKey - 1] = 0;
      if (cb > 0 && abUserKey[0] != 0) {
        pszPhrase = abUserKey;
        nKeyId = 0;
      }
    }
    r = Crypt_AesEncryptString(pValue, static_cast<int>(cbCapacity), pszPhrase, nKeyId, nModelId);
    Crypt_Wipe(abUserKey, sizeof abUserKey);
  } else if (nMachine == 2) {
    int nKeyId = 0, nModelId = 0;
    Pjl_SelectDesKey(pDevOption, g_Drender.pDeviceOptions, &nKeyId, &nModelId);
    r = Pjl_DesEncryptText(pValue, cbCapacity, nKeyId, nModelId);
  } else {
    // A printer without a cipher would receive the value in the clear: it
    // gets nothing.
    Crypt_Wipe(pValue, strnlen(reinterpret_cast<const char *>(pValue), cbCapacity));
    return 0;
  }
  if (r <= 0) return 0;
  if (static_cast<DWORD>(r) < cbCapacity) pValue[r] = 0;
  return static_cast<DWORD>(r);
}
