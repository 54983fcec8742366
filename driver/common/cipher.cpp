#include "cipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <climits>
#include <cstring>
#include <initializer_list>

namespace {

// ===========================================================================
// The library
// ===========================================================================

// The module's own OpenSSL library context and the primitives fetched from
// it, made at the first need and released when the module is unloaded. A
// primitive the library cannot give stays null.
class CryptoLibrary {
 public:
  static const CryptoLibrary &Get() {
    static const CryptoLibrary library;
    return library;
  }

  EVP_CIPHER *desEcb = nullptr;
  EVP_CIPHER *aesEcb[3] = {};  // 128-, 192- and 256-bit keys
  EVP_CIPHER *aes256Cbc = nullptr;
  EVP_MD *sha256 = nullptr;

 private:
  CryptoLibrary() {
    context_ = OSSL_LIB_CTX_new();
    if (!context_) return;
    default_ = OSSL_PROVIDER_load(context_, "default");
    legacy_ = OSSL_PROVIDER_load(context_, "legacy");
    desEcb = EVP_CIPHER_fetch(context_, "DES-ECB", nullptr);
    aesEcb[0] = EVP_CIPHER_fetch(context_, "AES-128-ECB", nullptr);
    aesEcb[1] = EVP_CIPHER_fetch(context_, "AES-192-ECB", nullptr);
    aesEcb[2] = EVP_CIPHER_fetch(context_, "AES-256-ECB", nullptr);
    aes256Cbc = EVP_CIPHER_fetch(context_, "AES-256-CBC", nullptr);
    sha256 = EVP_MD_fetch(context_, "SHA2-256", nullptr);
  }
  ~CryptoLibrary() {
    for (EVP_CIPHER *c : {desEcb, aesEcb[0], aesEcb[1], aesEcb[2], aes256Cbc}) EVP_CIPHER_free(c);
    EVP_MD_free(sha256);
    if (legacy_) OSSL_PROVIDER_unload(legacy_);
    if (default_) OSSL_PROVIDER_unload(default_);
    OSSL_LIB_CTX_free(context_);
  }
  CryptoLibrary(const CryptoLibrary &) = delete;
  CryptoLibrary &operator=(const CryptoLibrary &) = delete;

  OSSL_LIB_CTX *context_ = nullptr;
  OSSL_PROVIDER *default_ = nullptr;
  OSSL_PROVIDER *legacy_ = nullptr;
};

// Runs a block cipher without padding over cb bytes (whole blocks) from in to
// out, which may be the same buffer. False when the cipher is missing or
// fails; out may then hold part of the result.
bool RunCipher(const EVP_CIPHER *cipher, const BYTE *key, const BYTE *iv, bool encrypt, const BYTE *in, BYTE *out,
               int cb) {
  if (!cipher) return false;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int n = 0, last = 0;
  bool ok = ctx && EVP_CipherInit_ex2(ctx, cipher, key, iv, encrypt ? 1 : 0, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && (cb == 0 || EVP_CipherUpdate(ctx, out, &n, in, cb) == 1) &&
            n == cb && EVP_CipherFinal_ex(ctx, out + n, &last) == 1 && last == 0;
  EVP_CIPHER_CTX_free(ctx);  // clears the key schedule
  return ok;
}

// ===========================================================================
// DES
// ===========================================================================

// The key of Crypt_DesSetKey / Crypt_DesBlock.
BYTE g_desKey[8];
bool g_desEncipher = true;
bool g_desKeySet = false;

// ECB over the whole blocks of cb bytes in place.
bool DesEcb(const BYTE key[8], bool encrypt, BYTE *data, int cb) {
  return RunCipher(CryptoLibrary::Get().desEcb, key, nullptr, encrypt, data, data, cb / 8 * 8);
}

// The DES key of the row (key id, model id) selects, in the cipher's byte
// order. False without key material.
bool DesSelectKey(int nKeyId, int nModelId, BYTE key[8]) {
  const CryptKeyMaterial *keys = Crypt_GetKeyMaterial();
  if (!keys) return false;
  const CryptDesKeyRow &row = keys->aDesKeys[Crypt_SelectDesKeyRow(keys, nKeyId, nModelId)];
  for (int i = 0; i < 8; ++i) key[i] = row.abKey[keys->abDesKeyOrder[i]];
  return true;
}

// ===========================================================================
// AES
// ===========================================================================

bool IsKeyState(const CryptAesKey *k, int use) {
  return k && k->nUse == use && (k->nRounds == 10 || k->nRounds == 12 || k->nRounds == 14);
}

bool AesBlock(const CryptAesKey *key, bool encrypt, BYTE block[CRYPT_AES_BLOCK]) {
  const EVP_CIPHER *cipher = CryptoLibrary::Get().aesEcb[(key->nRounds - 10) / 2];
  BYTE out[CRYPT_AES_BLOCK];
  bool ok = RunCipher(cipher, key->abKey, nullptr, encrypt, block, out, CRYPT_AES_BLOCK);
  if (ok) memcpy(block, out, CRYPT_AES_BLOCK);
  Crypt_Wipe(out, sizeof out);
  return ok;
}

// Key and IV of a 20-character pass phrase; false when the digest fails.
bool AesKeyFromPassPhrase(const char *pPassPhrase, BYTE key[32], BYTE iv[CRYPT_AES_BLOCK]) {
  BYTE digest[CRYPT_SHA256_DIGEST];
  const BYTE *phrase = reinterpret_cast<const BYTE *>(pPassPhrase);
  bool ok = Crypt_Sha256(phrase, 10, key) && Crypt_Sha256(phrase + 10, 10, digest);
  memcpy(iv, digest, CRYPT_AES_BLOCK);
  Crypt_Wipe(digest, sizeof digest);
  return ok;
}

// AES-256-CBC in place over cb bytes (whole blocks) with the pass phrase's
// key and IV.
bool AesCbcWithPassPhrase(const char *pPassPhrase, bool encrypt, BYTE *data, int cb) {
  BYTE key[32], iv[CRYPT_AES_BLOCK];
  bool ok = AesKeyFromPassPhrase(pPassPhrase, key, iv) &&
            RunCipher(CryptoLibrary::Get().aes256Cbc, key, iv, encrypt, data, data, cb);
  Crypt_Wipe(key, sizeof key);
  Crypt_Wipe(iv, sizeof iv);
  return ok;
}

// The table pass phrase of (key id, model id), re-ordered; false without key
// material.
bool TablePassPhrase(int nKeyId, int nModelId, char phrase[CRYPT_PASSPHRASE_LEN]) {
  char row[CRYPT_PASSPHRASE_LEN];
  memset(phrase, 0, CRYPT_PASSPHRASE_LEN);
  bool ok = Crypt_LookupPassPhrase(nKeyId, nModelId, row) && Crypt_PermutePassPhrase(phrase, row);
  Crypt_Wipe(row, sizeof row);
  return ok;
}

BYTE g_digest[CRYPT_SHA256_DIGEST];  // the digest of callers that pass no buffer

}  // namespace

// ---------------------------------------------------------------------------
// DES
// ---------------------------------------------------------------------------

BOOL Crypt_DesSetKey(const BYTE abKeyNibbles[16], int nDirection) {
  if (!abKeyNibbles || (nDirection != CRYPT_DES_ENCIPHER && nDirection != CRYPT_DES_DECIPHER)) return FALSE;
  for (int i = 0; i < 8; ++i)
    g_desKey[i] = static_cast<BYTE>((abKeyNibbles[2 * i] & 15) << 4 | (abKeyNibbles[2 * i + 1] & 15));
  g_desEncipher = nDirection == CRYPT_DES_ENCIPHER;
  g_desKeySet = true;
  return TRUE;
}

BOOL Crypt_DesBlock(BYTE abBlock[8]) {
  if (!abBlock || !g_desKeySet) return FALSE;
  return DesEcb(g_desKey, g_desEncipher, abBlock, 8);
}

BOOL Crypt_DesEncrypt(BYTE *pData, int cbData, BOOL bPad, int *pcbOut, int nKeyId, int nModelId) {
  if (!pData || !pcbOut) return FALSE;
  *pcbOut = 0;
  if (cbData < 0 || (bPad && cbData > INT_MAX - 8)) return FALSE;
  const int whole = cbData / 8 * 8, out = bPad ? whole + 8 : cbData;
  BYTE key[8];
  if (!DesSelectKey(nKeyId, nModelId, key)) {
    Crypt_Wipe(pData, static_cast<size_t>(cbData));
    return FALSE;
  }
  if (bPad) memset(pData + cbData, out - cbData, static_cast<size_t>(out - cbData));
  bool ok = DesEcb(key, true, pData, out);
  Crypt_Wipe(key, sizeof key);
  if (!ok) {
    Crypt_Wipe(pData, static_cast<size_t>(out));
    return FALSE;
  }
  *pcbOut = out;
  return TRUE;
}

BOOL Crypt_DesDecrypt(BYTE *pData, int cbData, BOOL bPad, int nKeyId, int nModelId) {
  if (!pData || cbData < 8) return FALSE;
  BYTE key[8];
  bool ok = DesSelectKey(nKeyId, nModelId, key) && DesEcb(key, false, pData, cbData);
  Crypt_Wipe(key, sizeof key);
  if (!ok) return FALSE;
  if (bPad) {
    const int whole = cbData / 8 * 8;
    BYTE v = pData[whole - 1];
    if (v >= 1 && v <= 8) pData[whole - v] = 0;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// AES
// ---------------------------------------------------------------------------

int Crypt_AesSetKey(CryptAesKey *pKey, const BYTE *pbKey, int cbKey) {
  if (!pKey) return 1;
  Crypt_Wipe(pKey, sizeof *pKey);
  if (!pbKey || (cbKey != 16 && cbKey != 24 && cbKey != 32)) return 1;
  memcpy(pKey->abKey, pbKey, static_cast<size_t>(cbKey));
  pKey->nRounds = cbKey / 4 + 6;
  pKey->nUse = CRYPT_AES_ENCRYPT_KEY;
  return 0;
}

BOOL Crypt_AesInvertKey(CryptAesKey *pKey) {
  if (!IsKeyState(pKey, CRYPT_AES_ENCRYPT_KEY)) return FALSE;
  pKey->nUse = CRYPT_AES_DECRYPT_KEY;
  return TRUE;
}

BOOL Crypt_AesEncryptBlock(const CryptAesKey *pKey, BYTE abBlock[16]) {
  if (!IsKeyState(pKey, CRYPT_AES_ENCRYPT_KEY) || !abBlock) return FALSE;
  return AesBlock(pKey, true, abBlock);
}

BOOL Crypt_AesDecryptBlock(const CryptAesKey *pKey, BYTE abBlock[16]) {
  if (!IsKeyState(pKey, CRYPT_AES_DECRYPT_KEY) || !abBlock) return FALSE;
  return AesBlock(pKey, false, abBlock);
}

BOOL Crypt_AesCbcEncrypt(const CryptAesKey *pKey, BYTE *pOut, const BYTE *pIn, int cbData, BYTE abIv[16],
                         CryptAesBlockProc pfnBlock) {
  if (!pKey || !pOut || !pIn || !abIv || !pfnBlock || cbData < 0 || cbData % CRYPT_AES_BLOCK) return FALSE;
  for (int i = 0; i < cbData; i += CRYPT_AES_BLOCK) {
    BYTE block[CRYPT_AES_BLOCK];
    for (int k = 0; k < CRYPT_AES_BLOCK; ++k) block[k] = static_cast<BYTE>(pIn[i + k] ^ abIv[k]);
    if (!pfnBlock(pKey, block)) return FALSE;
    memcpy(pOut + i, block, CRYPT_AES_BLOCK);
    memcpy(abIv, block, CRYPT_AES_BLOCK);
  }
  return TRUE;
}

BOOL Crypt_AesCbcDecrypt(const CryptAesKey *pKey, BYTE *pOut, const BYTE *pIn, int cbData, BYTE abIv[16],
                         CryptAesBlockProc pfnBlock) {
  if (!pKey || !pOut || !pIn || !abIv || !pfnBlock || cbData < 0 || cbData % CRYPT_AES_BLOCK) return FALSE;
  for (int i = 0; i < cbData; i += CRYPT_AES_BLOCK) {
    BYTE cipher[CRYPT_AES_BLOCK], block[CRYPT_AES_BLOCK];
    memcpy(cipher, pIn + i, CRYPT_AES_BLOCK);
    memcpy(block, cipher, CRYPT_AES_BLOCK);
    if (!pfnBlock(pKey, block)) return FALSE;
    for (int k = 0; k < CRYPT_AES_BLOCK; ++k) pOut[i + k] = static_cast<BYTE>(block[k] ^ abIv[k]);
    memcpy(abIv, cipher, CRYPT_AES_BLOCK);
    Crypt_Wipe(block, sizeof block);
  }
  return TRUE;
}

BOOL Crypt_AesEncryptBuffer(BYTE *pData, int cbData, int nNoPad, const char *pPassPhrase, int *pcbOut) {
  if (!pData || !pPassPhrase || !pcbOut) return FALSE;
  *pcbOut = 0;
  if (cbData < 0) return FALSE;
  int padded;
  if (nNoPad & 0xFF) {
    if (cbData % CRYPT_AES_BLOCK) {
      Crypt_Wipe(pData, static_cast<size_t>(cbData));
      return FALSE;
    }
    padded = cbData;
  } else {
    if (cbData > INT_MAX - CRYPT_AES_BLOCK) {
      Crypt_Wipe(pData, static_cast<size_t>(cbData));
      return FALSE;
    }
    padded = (cbData / CRYPT_AES_BLOCK + 1) * CRYPT_AES_BLOCK;
    memset(pData + cbData, padded - cbData - 1, static_cast<size_t>(padded - cbData));
  }
  if (!AesCbcWithPassPhrase(pPassPhrase, true, pData, padded)) {
    Crypt_Wipe(pData, static_cast<size_t>(padded));
    return FALSE;
  }
  *pcbOut = padded;
  return TRUE;
}

BOOL Crypt_AesDecryptBuffer(BYTE *pData, int cbData, const char *pPassPhrase, int *pcbOut) {
  if (!pData || !pPassPhrase || !pcbOut) return FALSE;
  *pcbOut = 0;
  if (cbData <= 0 || cbData % CRYPT_AES_BLOCK) return FALSE;
  if (!AesCbcWithPassPhrase(pPassPhrase, false, pData, cbData)) return FALSE;
  BYTE v = pData[cbData - 1];
  if (v >= CRYPT_AES_BLOCK || v >= cbData) return FALSE;
  memset(pData + cbData - v - 1, 0, static_cast<size_t>(v) + 1);
  *pcbOut = cbData - v - 1;
  return TRUE;
}

BOOL Crypt_LookupPassPhrase(int nKeyId, int nModelId, char abPassPhrase[CRYPT_PASSPHRASE_LEN]) {
  if (!abPassPhrase) return FALSE;
  const CryptKeyMaterial *keys = Crypt_GetKeyMaterial();
  if (!keys) return FALSE;
  memcpy(abPassPhrase, keys->aPassPhrases[Crypt_SelectPassPhraseRow(keys, nKeyId, nModelId)].achPassPhrase,
         CRYPT_PASSPHRASE_LEN);
  return TRUE;
}

BOOL Crypt_PermutePassPhrase(char *pDest, const char *pSrc) {
  if (!pDest || !pSrc) return FALSE;
  const CryptKeyMaterial *keys = Crypt_GetKeyMaterial();
  if (!keys) return FALSE;
  char out[CRYPT_PASSPHRASE_LEN];
  for (int i = 0; i < CRYPT_PASSPHRASE_LEN; ++i) out[keys->abPermutation[i]] = pSrc[i];
  memcpy(pDest, out, CRYPT_PASSPHRASE_LEN);
  Crypt_Wipe(out, sizeof out);
  return TRUE;
}

BOOL Crypt_AesEncrypt(BYTE *pData, int cbData, int nNoPad, const char *pPassPhrase, int *pcbOut, int nKeyId,
                      int nModelId) {
  if (!pData || !pPassPhrase || !pcbOut) return FALSE;
  if (nKeyId == 0) return Crypt_AesEncryptBuffer(pData, cbData, nNoPad, pPassPhrase, pcbOut);
  *pcbOut = 0;
  if (cbData < 0) return FALSE;
  char phrase[CRYPT_PASSPHRASE_LEN];
  if (!TablePassPhrase(nKeyId, nModelId, phrase)) {
    Crypt_Wipe(pData, static_cast<size_t>(cbData));
    return FALSE;
  }
  BOOL ok = Crypt_AesEncryptBuffer(pData, cbData, nNoPad, phrase, pcbOut);
  Crypt_Wipe(phrase, sizeof phrase);
  return ok;
}

BOOL Crypt_AesDecrypt(BYTE *pData, int cbData, const char *pPassPhrase, int *pcbOut, int nKeyId, int nModelId) {
  if (!pData || !pPassPhrase || !pcbOut) return FALSE;
  if (nKeyId == 0) return Crypt_AesDecryptBuffer(pData, cbData, pPassPhrase, pcbOut);
  *pcbOut = 0;
  char phrase[CRYPT_PASSPHRASE_LEN];
  if (!TablePassPhrase(nKeyId, nModelId, phrase)) return FALSE;
  BOOL ok = Crypt_AesDecryptBuffer(pData, cbData, phrase, pcbOut);
  Crypt_Wipe(phrase, sizeof phrase);
  return ok;
}

// ---------------------------------------------------------------------------
// SHA-256
// ---------------------------------------------------------------------------

BOOL Crypt_Sha256Init(CryptSha256 *pState) {
  if (!pState) return FALSE;
  pState->pContext = nullptr;
  const EVP_MD *md = CryptoLibrary::Get().sha256;
  EVP_MD_CTX *ctx = md ? EVP_MD_CTX_new() : nullptr;
  if (!ctx) return FALSE;
  if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return FALSE;
  }
  pState->pContext = ctx;
  return TRUE;
}

BOOL Crypt_Sha256Update(CryptSha256 *pState, const BYTE *pData, DWORD cbData) {
  if (!pState || !pState->pContext) return FALSE;
  if (!pData || cbData == 0) return TRUE;
  return EVP_DigestUpdate(pState->pContext, pData, cbData) == 1;
}

BOOL Crypt_Sha256Final(CryptSha256 *pState, BYTE abDigest[CRYPT_SHA256_DIGEST]) {
  if (!pState || !abDigest) return FALSE;
  unsigned int n = 0;
  bool ok = pState->pContext && EVP_DigestFinal_ex(pState->pContext, abDigest, &n) == 1 && n == CRYPT_SHA256_DIGEST;
  if (!ok) memset(abDigest, 0, CRYPT_SHA256_DIGEST);
  EVP_MD_CTX_free(pState->pContext);
  pState->pContext = nullptr;
  return ok;
}

BYTE *Crypt_Sha256(const BYTE *pData, DWORD cbData, BYTE *pDigest) {
  if (!pData && cbData != 0) return nullptr;
  BYTE *digest = pDigest ? pDigest : g_digest;
  CryptSha256 state;
  bool ok = Crypt_Sha256Init(&state) && Crypt_Sha256Update(&state, pData, cbData);
  ok = Crypt_Sha256Final(&state, digest) && ok;
  return ok ? digest : nullptr;
}
