// Credential cipher front end over the cipher module.
#include "crypt_text.h"

#include <win/wcrt.h>
#include <win/winspool.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "text_fields.h"
#include "user_key.h"

CryptSettings g_CryptSettings = {CRYPT_MODE_NONE, 1, 0};

namespace {

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

// A whole decimal int32: blanks, an optional sign, digits, blanks.
bool ParseDecimal(LPCSTR pszText, int &nValue) {
  const char *p = pszText;
  while (*p == ' ' || *p == '\t') ++p;
  bool bNegative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return false;
  if (bNegative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  nValue = static_cast<int>(v);
  return true;
}

void ReadSettingRow(LPCSTR pszKey, LPCSTR pszValue, void *) {
  if (Xdt_NameEquals(pszKey, "Encryption")) {
    g_CryptSettings.EncryptionMode = Xdt_NameEquals(pszValue, "AES")   ? CRYPT_MODE_AES
                                     : Xdt_NameEquals(pszValue, "DES") ? CRYPT_MODE_DES
                                                                       : CRYPT_MODE_NONE;
    return;
  }
  int *pSetting = Xdt_NameEquals(pszKey, "EncKeyID") ? &g_CryptSettings.nKeyId
                  : Xdt_NameEquals(pszKey, "ModelID") ? &g_CryptSettings.nModelId
                                                      : nullptr;
  if (!pSetting) return;
  // A value that is no number must not turn into key id 0 (the printer's own
  // key) or another key by accident.
  if (!ParseDecimal(pszValue, *pSetting)) {
    char szReport[96];
    snprintf(szReport, sizeof szReport, "UI_Encryption: %s is not a decimal number; the setting is kept\n", pszKey);
    OutputDebugStringA(szReport);
  }
}

// ---------------------------------------------------------------------------
// Printer key texts, kept per printer
// ---------------------------------------------------------------------------

constexpr int kKeptPrinters = 16;
constexpr DWORD kPrinterNameCch = 260;

struct KeptKeyText {
  WCHAR szPrinter[kPrinterNameCch];  // empty: a free slot
  char szKeyText[CRYPT_KEY_TEXT_SIZE];
};

std::mutex g_keptLock;
KeptKeyText g_kept[kKeptPrinters];

KeptKeyText *FindKept(LPCWSTR pszPrinter) {
  for (KeptKeyText &k : g_kept)
    if (k.szPrinter[0] && _wcsicmp(k.szPrinter, pszPrinter) == 0) return &k;
  return nullptr;
}

// Derives the key text from the printer's "InitDataBackup".
bool DeriveKeyText(HANDLE hPrinter, char szKeyText[CRYPT_KEY_TEXT_SIZE]) {
  DWORD dwType = 0, cbNeeded = 0;
  DWORD rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), &dwType, nullptr, 0, &cbNeeded);
  if ((rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) || cbNeeded == 0) return false;
  // The length with its lowest bit cleared must exceed 40.
  if ((cbNeeded & ~1u) <= 40) return false;
  std::vector<BYTE> data(cbNeeded);
  DWORD cbRead = 0;
  rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), &dwType, data.data(), cbNeeded, &cbRead);
  if (rc != ERROR_SUCCESS || cbRead > cbNeeded || (cbRead & ~1u) <= 40) {
    Crypt_Wipe(data.data(), data.size());
    return false;
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (DWORD i = 0; i < 10; ++i) {
    BYTE b = static_cast<BYTE>(data[i] + data[cbRead - 1 - i]);
    szKeyText[2 * i] = kHex[b >> 4];
    szKeyText[2 * i + 1] = kHex[b & 15];
  }
  szKeyText[20] = 0;
  Crypt_Wipe(data.data(), data.size());
  return true;
}

// ---------------------------------------------------------------------------
// Pass phrases and buffers
// ---------------------------------------------------------------------------

// The 20 characters the AES functions take: for key id 0 the given pass
// phrase or the default one; for other key ids the table row is used and the
// phrase is only a placeholder.
bool ResolvePassPhrase(const char *pPassPhrase, int nKeyId, char abPhrase[CRYPT_PASSPHRASE_LEN]) {
  memset(abPhrase, 0, CRYPT_PASSPHRASE_LEN);
  if (nKeyId != 0) return true;
  if (pPassPhrase) {
    memcpy(abPhrase, pPassPhrase, CRYPT_PASSPHRASE_LEN);
    return true;
  }
  return Crypt_GetDefaultPassPhrase(abPhrase) != FALSE;
}

// The length of the zero-terminated text in the buffer, at most cbBuffer.
int TextLength(const BYTE *pBuffer, int cbBuffer) {
  return cbBuffer > 0 ? static_cast<int>(strnlen(reinterpret_cast<const char *>(pBuffer), size_t(cbBuffer))) : 0;
}

// Ends the buffer's text at the result when there is room.
int Terminate(BYTE *pBuffer, int nResult, int cbBuffer) {
  if (nResult > 0 && nResult < cbBuffer) pBuffer[nResult] = 0;
  return nResult;
}

// The pass phrase for the printer: its key text, or none (the default).
struct PrinterPhrase {
  char szKeyText[CRYPT_KEY_TEXT_SIZE] = {};
  bool bHave = false;
  explicit PrinterPhrase(HANDLE hPrinter) { bHave = Crypt_GetPrinterKeyText(hPrinter, szKeyText) != FALSE; }
  ~PrinterPhrase() { Crypt_Wipe(szKeyText, sizeof szKeyText); }
  const char *Get() const { return bHave ? szKeyText : nullptr; }
};

// DES in mode 1: padding removed, the text ends at its first '+'.
int DesDecryptText(BYTE *pBuffer, int cbCipher, int cbBuffer) {
  if (!Crypt_DesDecrypt(pBuffer, cbCipher, TRUE, g_CryptSettings.nKeyId, g_CryptSettings.nModelId)) {
    Crypt_Wipe(pBuffer, size_t(cbBuffer));
    return 0;
  }
  void *pPlus = memchr(pBuffer, '+', size_t(cbBuffer));
  if (pPlus) {
    BYTE *p = static_cast<BYTE *>(pPlus);
    memset(p, 0, size_t(pBuffer + cbBuffer - p));
  }
  int nLength = TextLength(pBuffer, cbBuffer);
  if (nLength >= cbBuffer) {
    // No end within the buffer: not a text this cipher made.
    Crypt_Wipe(pBuffer, size_t(cbBuffer));
    return 0;
  }
  return nLength;
}

}  // namespace

void Crypt_ResetEncryptionSettings(void) { g_CryptSettings = {CRYPT_MODE_NONE, 1, 0}; }

void Crypt_ReadEncryptionSettings(XdtFile *pFile) {
  if (!pFile) return;
  constexpr DWORD kRowSize = 64;  // key char[32], value char[32]
  Xdt_ForEachRow(pFile, "UI_Encryption", kRowSize, ReadSettingRow, nullptr);
}

BOOL Crypt_GetDefaultPassPhrase(char abPassPhrase[CRYPT_PASSPHRASE_LEN]) {
  if (!abPassPhrase) return FALSE;
  const CryptKeyMaterial *pKeys = Crypt_GetKeyMaterial();
  if (!pKeys) return FALSE;
  memcpy(abPassPhrase, pKeys->achDefaultPassPhrase, CRYPT_PASSPHRASE_LEN);
  return TRUE;
}

BOOL Crypt_SetUIAesKeyInfo(HANDLE hPrinter) {
  if (!hPrinter || g_CryptSettings.nKeyId != 0) return FALSE;
  GUID aGuids[4];
  static_assert(sizeof aGuids == CRYPT_INIT_DATA_SIZE);
  for (GUID &g : aGuids) {
    // A value that is not wholly random would make a weak key: none is written.
    if (FAILED(CoCreateGuid(&g))) {
      Crypt_Wipe(aGuids, sizeof aGuids);
      return FALSE;
    }
  }
  DWORD rc = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), REG_BINARY,
                             reinterpret_cast<LPBYTE>(aGuids), sizeof aGuids);
  Crypt_Wipe(aGuids, sizeof aGuids);
  if (rc != ERROR_SUCCESS) return FALSE;
  // This library must not go on enciphering with the key of the value just
  // replaced.
  WCHAR szPrinter[kPrinterNameCch];
  if (Ui_GetPrinterName(hPrinter, szPrinter, kPrinterNameCch)) {
    std::lock_guard<std::mutex> guard(g_keptLock);
    if (KeptKeyText *pKept = FindKept(szPrinter)) Crypt_Wipe(pKept, sizeof *pKept);
  }
  return TRUE;
}

BOOL Crypt_GetPrinterKeyText(HANDLE hPrinter, char szKeyText[CRYPT_KEY_TEXT_SIZE]) {
  if (!hPrinter || !szKeyText || g_CryptSettings.nKeyId != 0) return FALSE;
  WCHAR szPrinter[kPrinterNameCch];
  bool bNamed = Ui_GetPrinterName(hPrinter, szPrinter, kPrinterNameCch) && szPrinter[0];
  std::lock_guard<std::mutex> guard(g_keptLock);
  if (bNamed) {
    if (const KeptKeyText *pKept = FindKept(szPrinter)) {
      memcpy(szKeyText, pKept->szKeyText, CRYPT_KEY_TEXT_SIZE);
      return TRUE;
    }
  }
  char szDerived[CRYPT_KEY_TEXT_SIZE];
  if (!DeriveKeyText(hPrinter, szDerived)) return FALSE;
  memcpy(szKeyText, szDerived, CRYPT_KEY_TEXT_SIZE);
  // A printer without a readable name, or one beyond the kept ones, has its
  // text derived again at each need.
  if (bNamed) {
    for (KeptKeyText &k : g_kept) {
      if (k.szPrinter[0]) continue;
      Str_CopyWide(k.szPrinter, kPrinterNameCch, szPrinter);
      memcpy(k.szKeyText, szDerived, CRYPT_KEY_TEXT_SIZE);
      break;
    }
  }
  Crypt_Wipe(szDerived, sizeof szDerived);
  return TRUE;
}

void Crypt_ForgetPrinterKeyTexts(void) {
  std::lock_guard<std::mutex> guard(g_keptLock);
  Crypt_Wipe(g_kept, sizeof g_kept);
}

int Crypt_DesEncryptText(BYTE *pBuffer, int cbBuffer) {
  // The cipher text and the zero after it: 73 bytes are written.
  if (!pBuffer || cbBuffer < CRYPT_DES_BUFFER) return 0;
  int n = TextLength(pBuffer, CRYPT_DES_TEXT_LEN);
  memset(pBuffer + n, '+', size_t(CRYPT_DES_TEXT_LEN - n));
  memset(pBuffer + CRYPT_DES_TEXT_LEN, 0, CRYPT_DES_BUFFER - CRYPT_DES_TEXT_LEN);
  int cbOut = 0;
  if (!Crypt_DesEncrypt(pBuffer, CRYPT_DES_TEXT_LEN, TRUE, &cbOut, g_CryptSettings.nKeyId, g_CryptSettings.nModelId))
    return 0;
  return cbOut == CRYPT_DES_CIPHER_LEN ? cbOut : 0;
}

int Crypt_AesEncryptString(BYTE *pBuffer, int cbBuffer, const char *pPassPhrase, int nKeyId, int nModelId) {
  if (!pBuffer || cbBuffer <= 0) return 0;
  int n = TextLength(pBuffer, cbBuffer);
  if (n >= cbBuffer) return 0;  // no end within the buffer
  if (cbBuffer < (n + 16) / 16 * 16) return 0;
  char abPhrase[CRYPT_PASSPHRASE_LEN];
  int cbOut = 0;
  BOOL bDone = ResolvePassPhrase(pPassPhrase, nKeyId, abPhrase) &&
               Crypt_AesEncrypt(pBuffer, n, 0, abPhrase, &cbOut, nKeyId, nModelId);
  Crypt_Wipe(abPhrase, sizeof abPhrase);
  return bDone && cbOut > 0 ? cbOut : 0;
}

int Crypt_AesDecryptString(BYTE *pBuffer, int cbCipher, int cbBuffer, const char *pPassPhrase, int nKeyId,
                           int nModelId) {
  if (!pBuffer || cbCipher <= 0 || cbCipher > cbBuffer) return 0;
  char abPhrase[CRYPT_PASSPHRASE_LEN];
  int cbOut = 0;
  BOOL bDone = ResolvePassPhrase(pPassPhrase, nKeyId, abPhrase) &&
               Crypt_AesDecrypt(pBuffer, cbCipher, abPhrase, &cbOut, nKeyId, nModelId);
  Crypt_Wipe(abPhrase, sizeof abPhrase);
  if (!bDone || cbOut <= 0) return 0;
  return Terminate(pBuffer, cbOut, cbBuffer);
}

int Crypt_EncryptText(HANDLE hPrinter, BYTE *pBuffer, int cbBuffer) {
  if (!pBuffer) return 0;
  int nResult = 0;
  switch (g_CryptSettings.EncryptionMode) {
    case CRYPT_MODE_DES: nResult = Crypt_DesEncryptText(pBuffer, cbBuffer); break;
    case CRYPT_MODE_AES: {
      PrinterPhrase phrase(hPrinter);
      nResult = Crypt_AesEncryptString(pBuffer, cbBuffer, phrase.Get(), g_CryptSettings.nKeyId,
                                       g_CryptSettings.nModelId);
      break;
    }
    default: return TextLength(pBuffer, cbBuffer);
  }
  return Terminate(pBuffer, nResult, cbBuffer);
}

int Crypt_DecryptText(HANDLE hPrinter, BYTE *pBuffer, int cbCipher, int cbBuffer) {
  if (!pBuffer) return 0;
  int nResult = 0;
  switch (g_CryptSettings.EncryptionMode) {
    case CRYPT_MODE_DES:
      if (cbCipher <= 0 || cbCipher > cbBuffer) return 0;
      nResult = DesDecryptText(pBuffer, cbCipher, cbBuffer);
      break;
    case CRYPT_MODE_AES: {
      PrinterPhrase phrase(hPrinter);
      nResult = Crypt_AesDecryptString(pBuffer, cbCipher, cbBuffer, phrase.Get(), g_CryptSettings.nKeyId,
                                       g_CryptSettings.nModelId);
      break;
    }
    default: return TextLength(pBuffer, cbBuffer);
  }
  return Terminate(pBuffer, nResult, cbBuffer);
}

int Crypt_EncryptTextAes(HANDLE hPrinter, BYTE *pBuffer, int cbBuffer) {
  if (!pBuffer) return 0;
  int nResult = 0;
  switch (g_CryptSettings.EncryptionMode) {
    case CRYPT_MODE_DES: nResult = Crypt_AesEncryptString(pBuffer, cbBuffer, nullptr, 1, 0); break;
    case CRYPT_MODE_AES: {
      PrinterPhrase phrase(hPrinter);
      nResult = Crypt_AesEncryptString(pBuffer, cbBuffer, phrase.Get(), g_CryptSettings.nKeyId,
                                       g_CryptSettings.nModelId);
      break;
    }
    default: return TextLength(pBuffer, cbBuffer);
  }
  return Terminate(pBuffer, nResult, cbBuffer);
}

int Crypt_DecryptTextAes(HANDLE hPrinter, BYTE *pBuffer, int cbCipher, int cbBuffer) {
  if (!pBuffer) return 0;
  switch (g_CryptSettings.EncryptionMode) {
    case CRYPT_MODE_DES: return Crypt_AesDecryptString(pBuffer, cbCipher, cbBuffer, nullptr, 1, 0);
    case CRYPT_MODE_AES: {
      PrinterPhrase phrase(hPrinter);
      return Crypt_AesDecryptString(pBuffer, cbCipher, cbBuffer, phrase.Get(), g_CryptSettings.nKeyId,
                                    g_CryptSettings.nModelId);
    }
    default: return TextLength(pBuffer, cbBuffer);
  }
}
