// Cipher module: DES in ECB mode (FIPS 46-3), AES in CBC mode (FIPS 197,
// SP 800-38A) and SHA-256 (FIPS 180-2), with the driver's key selection and
// padding. The credential cipher and the job value encryption rest on it.
//
// The primitives are OpenSSL's libcrypto, fetched from a library context of
// the module's own into which it loads the default provider and the legacy
// one (where OpenSSL 3 keeps DES): the process's own OpenSSL set-up is
// neither used nor changed. When the library cannot give a primitive (no
// legacy provider installed, say), the operations that need it fail as they
// do without key material.
//
// Keys are not entered by users: DES keys and AES pass phrases come from the
// installed key material (cipher_keys.h), selected by a key id and a model id.
// An AES key and IV are derived from a 20-character pass phrase: the key is
// SHA-256 of characters 0..9, the IV the first 16 bytes of SHA-256 of
// characters 10..19.
//
// Results and failures:
// - Lengths are byte counts and must not be negative.
// - Every operation works in place. The enciphering operations that pad write
//   past `length`: the caller's buffer must hold the padded length (DES: length
//   rounded up to a multiple of 8, plus 8 when it already is one; AES: length
//   rounded down to a multiple of 16, plus 16).
// - Null data, pass-phrase or out-length pointers make an operation return
//   FALSE without work (an out length, when given, is not touched then).
// - When the key material an operation needs is missing or invalid, the
//   operation fails: FALSE and an out length of 0; it never enciphers with a
//   zero or made-up key. An enciphering call that fails then (or, for AES
//   without padding, on a length that is not whole blocks) clears the
//   `length` bytes of its data, so that no plain text stays where cipher text
//   was expected; a failed deciphering call leaves the data as it was unless
//   said otherwise.
//
// Concurrency: the key of Crypt_DesSetKey / Crypt_DesBlock and the digest
// buffer of Crypt_Sha256 are module-wide and unguarded. Everything else works
// in the caller's memory.
#pragma once

#include <win/windows.h>

#include <cstdint>

#include "cipher_keys.h"

// ---------------------------------------------------------------------------
// DES
// ---------------------------------------------------------------------------

#define CRYPT_DES_DECIPHER 0
#define CRYPT_DES_ENCIPHER 1

// Sets the module's DES key from a 64-bit key given as 16 nibbles, most
// significant first (only the low four bits of each entry count), for
// enciphering (CRYPT_DES_ENCIPHER) or deciphering (CRYPT_DES_DECIPHER). FALSE
// for a null key or another direction; the key is then unchanged.
BOOL Crypt_DesSetKey(const BYTE abKeyNibbles[16], int nDirection);

// Enciphers or deciphers one 8-byte block in place with the module's DES key.
// FALSE, the block unchanged, when no key has been set in this process or DES
// is not available.
BOOL Crypt_DesBlock(BYTE abBlock[8]);

// Selects the DES key by (nKeyId, nModelId), then enciphers every whole
// 8-byte block of pData in place (ECB). With bPad: r = cbData mod 8; 8 - r
// bytes of value 8 - r follow the r tail bytes and that block is enciphered
// too; *pcbOut = cbData rounded up to a multiple of 8, plus 8 when it already
// was one. Without bPad a tail shorter than 8 bytes stays plain and *pcbOut =
// cbData.
BOOL Crypt_DesEncrypt(BYTE *pData, int cbData, BOOL bPad, int *pcbOut, int nKeyId, int nModelId);

// Selects the DES key as Crypt_DesEncrypt and deciphers the whole 8-byte
// blocks of pData in place; a shorter tail stays as it is. With bPad, when the
// last deciphered byte v is 1 to 8, the byte v positions before the end of the
// deciphered blocks becomes 0 (ending the text where the padding began).
// FALSE without work when cbData is below 8: there is no block to decipher.
// Nothing at or after pData + cbData is read or written.
BOOL Crypt_DesDecrypt(BYTE *pData, int cbData, BOOL bPad, int nKeyId, int nModelId);

// ---------------------------------------------------------------------------
// AES
// ---------------------------------------------------------------------------

#define CRYPT_AES_BLOCK 16

// An AES key state, kept in the caller's frame.
struct CryptAesKey {
  int nRounds;    // 10, 12 or 14; 0 for a state that holds no key
  int nUse;       // CRYPT_AES_ENCRYPT_KEY or CRYPT_AES_DECRYPT_KEY
  BYTE abKey[32];  // the key, its first 4 x (nRounds - 6) bytes
};
#define CRYPT_AES_ENCRYPT_KEY 1
#define CRYPT_AES_DECRYPT_KEY 2

// Takes a 16-, 24- or 32-byte key as an encryption key. 0 on success; 1
// for another length or a null argument (the state then holds no key).
int Crypt_AesSetKey(CryptAesKey *pKey, const BYTE *pbKey, int cbKey);

// Turns an encryption key into a decryption key. FALSE when the state does
// not hold an encryption key.
BOOL Crypt_AesInvertKey(CryptAesKey *pKey);

// One 16-byte block in place. FALSE, the block unchanged, when the key state
// is not an encryption (respectively decryption) key or the cipher fails.
BOOL Crypt_AesEncryptBlock(const CryptAesKey *pKey, BYTE abBlock[16]);
BOOL Crypt_AesDecryptBlock(const CryptAesKey *pKey, BYTE abBlock[16]);

typedef BOOL (*CryptAesBlockProc)(const CryptAesKey *pKey, BYTE abBlock[16]);

// CBC over cbData bytes from pIn to pOut (which may be the same buffer),
// cbData a multiple of 16; abIv is updated to the last cipher block so that
// calls can be chained. pfnBlock is the block function (Crypt_AesEncryptBlock
// for enciphering, Crypt_AesDecryptBlock for deciphering). FALSE without work
// for a null argument or a length that is not a multiple of 16; FALSE when the
// block function fails.
BOOL Crypt_AesCbcEncrypt(const CryptAesKey *pKey, BYTE *pOut, const BYTE *pIn, int cbData, BYTE abIv[16],
                         CryptAesBlockProc pfnBlock);
BOOL Crypt_AesCbcDecrypt(const CryptAesKey *pKey, BYTE *pOut, const BYTE *pIn, int cbData, BYTE abIv[16],
                         CryptAesBlockProc pfnBlock);

// AES-256-CBC with the key and IV of the 20 characters at pPassPhrase. The
// text is padded to c = (cbData / 16 + 1) x 16 bytes, bytes cbData..c-1 each
// of value c - cbData - 1; with the low byte of nNoPad set nothing is added
// and cbData must be a multiple of 16. *pcbOut = c.
BOOL Crypt_AesEncryptBuffer(BYTE *pData, int cbData, int nNoPad, const char *pPassPhrase, int *pcbOut);

// Deciphers cbData bytes (a positive multiple of 16) in place with the key and
// IV of the pass phrase. v = the last byte: when v is below 16 the plain text
// is cbData - v - 1 bytes, *pcbOut says so and the last v + 1 bytes become 0.
// Otherwise the text is invalid: FALSE and *pcbOut = 0, the data left
// deciphered and uncut. A length that is not a positive multiple of 16: FALSE
// and *pcbOut = 0 without work.
BOOL Crypt_AesDecryptBuffer(BYTE *pData, int cbData, const char *pPassPhrase, int *pcbOut);

// The 20 bytes (not terminated) of the pass-phrase row that (nKeyId,
// nModelId) selects, as the table holds them, into abPassPhrase. FALSE,
// abPassPhrase untouched, without key material or for a null argument.
BOOL Crypt_LookupPassPhrase(int nKeyId, int nModelId, char abPassPhrase[CRYPT_PASSPHRASE_LEN]);

// Re-orders a pass phrase: pDest[position(i)] = pSrc[i] for the key
// material's permutation of the 20 positions. FALSE, pDest untouched, without
// key material or for a null argument.
BOOL Crypt_PermutePassPhrase(char *pDest, const char *pSrc);

// With nKeyId not 0 the pass phrase is the selected table row re-ordered by
// the permutation (pPassPhrase is then not used, but must not be null);
// with nKeyId 0 it is the 20 characters at pPassPhrase and no key material is
// needed. Then Crypt_AesEncryptBuffer / Crypt_AesDecryptBuffer.
BOOL Crypt_AesEncrypt(BYTE *pData, int cbData, int nNoPad, const char *pPassPhrase, int *pcbOut, int nKeyId,
                      int nModelId);
BOOL Crypt_AesDecrypt(BYTE *pData, int cbData, const char *pPassPhrase, int *pcbOut, int nKeyId, int nModelId);

// ---------------------------------------------------------------------------
// SHA-256
// ---------------------------------------------------------------------------

#define CRYPT_SHA256_DIGEST 32

struct evp_md_ctx_st;

// A running digest. Every Crypt_Sha256Init is followed by Crypt_Sha256Final,
// which releases what Init took.
struct CryptSha256 {
  evp_md_ctx_st *pContext;  // null before Init, after Final and when Init failed
};

// FALSE (the state holding no digest) when the library cannot start one.
BOOL Crypt_Sha256Init(CryptSha256 *pState);
// Takes in cbData bytes (none for null data). FALSE for a state without a
// running digest or when the library fails.
BOOL Crypt_Sha256Update(CryptSha256 *pState, const BYTE *pData, DWORD cbData);
// Writes the 32-byte digest and ends the running digest. FALSE, the digest
// zero, when the state held none or the library failed.
BOOL Crypt_Sha256Final(CryptSha256 *pState, BYTE abDigest[CRYPT_SHA256_DIGEST]);

// The digest of cbData bytes into pDigest, or into the module-wide digest
// buffer when pDigest is null. Returns the digest; null without work for null
// data with a non-zero length, and null when the library fails.
BYTE *Crypt_Sha256(const BYTE *pData, DWORD cbData, BYTE *pDigest);
