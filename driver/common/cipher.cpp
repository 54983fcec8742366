#include "cipher.h"

#include <climits>
#include <cstring>

namespace {

// ===========================================================================
// DES
// ===========================================================================

// Bit positions count from 1 at the most significant bit of the input.
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22,
    62, 30, 37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11,
    51, 19, 59, 27, 34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};
constexpr uint8_t kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kPermutationP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                       2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// The eight S-boxes: [box][row][column], row = outer bits, column = inner four.
constexpr uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Output bit i (from the most significant of n) is input bit table[i] of an
// input of inBits bits.
constexpr uint64_t Permute(uint64_t in, int inBits, const uint8_t *table, int n) {
  uint64_t out = 0;
  for (int i = 0; i < n; ++i) out = out << 1 | ((in >> (inBits - table[i])) & 1);
  return out;
}

// Each S-box combined with the permutation P: the 32-bit contribution of box
// b for a 6-bit input.
struct DesSpTables {
  uint32_t sp[8][64];
};

constexpr DesSpTables MakeDesSpTables() {
  DesSpTables t{};
  for (int b = 0; b < 8; ++b)
    for (int x = 0; x < 64; ++x) {
      int row = (x >> 4 & 2) | (x & 1);
      int column = x >> 1 & 15;
      uint64_t s = static_cast<uint64_t>(kSBoxes[b][row][column]) << (28 - 4 * b);
      t.sp[b][x] = static_cast<uint32_t>(Permute(s, 32, kPermutationP, 32));
    }
  return t;
}

constexpr DesSpTables kDesSp = MakeDesSpTables();

// The module's round keys (48 bits each) in the order of use.
uint64_t g_desRoundKeys[16];
bool g_desKeySet = false;

uint32_t DesF(uint32_t r, uint64_t roundKey) {
  uint64_t x = Permute(r, 32, kExpansion, 48) ^ roundKey;
  uint32_t f = 0;
  for (int b = 0; b < 8; ++b) f |= kDesSp.sp[b][(x >> (42 - 6 * b)) & 63];
  return f;
}

uint64_t LoadBigEndian64(const BYTE *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

void StoreBigEndian64(BYTE *p, uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<BYTE>(v);
    v >>= 8;
  }
}

void DesCryptBlock(BYTE *block) {
  uint64_t v = Permute(LoadBigEndian64(block), 64, kInitialPermutation, 64);
  uint32_t l = static_cast<uint32_t>(v >> 32), r = static_cast<uint32_t>(v);
  for (int i = 0; i < 16; ++i) {
    uint32_t next = l ^ DesF(r, g_desRoundKeys[i]);
    l = r;
    r = next;
  }
  v = Permute(static_cast<uint64_t>(r) << 32 | l, 64, kFinalPermutation, 64);
  StoreBigEndian64(block, v);
}

// Sets the round keys from the DES key row (key id, model id) selects. FALSE
// without key material.
bool DesSelectKey(int nKeyId, int nModelId, int nDirection) {
  const CryptKeyMaterial *keys = Crypt_GetKeyMaterial();
  if (!keys) return false;
  const CryptDesKeyRow &row = keys->aDesKeys[Crypt_SelectDesKeyRow(keys, nKeyId, nModelId)];
  BYTE nibbles[16];
  for (int i = 0; i < 8; ++i) {
    BYTE b = row.abKey[keys->abDesKeyOrder[i]];
    nibbles[2 * i] = static_cast<BYTE>(b >> 4);
    nibbles[2 * i + 1] = static_cast<BYTE>(b & 15);
  }
  BOOL ok = Crypt_DesSetKey(nibbles, nDirection);
  Crypt_Wipe(nibbles, sizeof nibbles);
  return ok != FALSE;
}

// ===========================================================================
// AES
// ===========================================================================

constexpr uint8_t GfDouble(uint8_t x) { return static_cast<uint8_t>(x << 1 ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr uint8_t GfMultiply(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  while (b) {
    if (b & 1) p ^= a;
    a = GfDouble(a);
    b >>= 1;
  }
  return p;
}

constexpr uint32_t RotateRight(uint32_t v, int n) { return n == 0 ? v : (v >> n | v << (32 - n)); }

// The S-box, its inverse and the four combined round tables of each direction
// (S-box with MixColumns, inverse S-box with InvMixColumns), computed from
// the field arithmetic of FIPS 197.
struct AesTables {
  uint8_t sbox[256];
  uint8_t inverseSbox[256];
  uint32_t encrypt[4][256];
  uint32_t decrypt[4][256];
};

constexpr AesTables MakeAesTables() {
  AesTables t{};
  for (int x = 0; x < 256; ++x) {
    // Multiplicative inverse as x^254 (0 stays 0), then the affine map.
    uint8_t inverse = 1, base = static_cast<uint8_t>(x);
    for (int e = 254; e; e >>= 1) {
      if (e & 1) inverse = GfMultiply(inverse, base);
      base = GfMultiply(base, base);
    }
    if (x == 0) inverse = 0;
    uint8_t s = inverse;
    for (int r = 1; r <= 4; ++r) s ^= static_cast<uint8_t>(inverse << r | inverse >> (8 - r));
    s ^= 0x63;
    t.sbox[x] = s;
    t.inverseSbox[s] = static_cast<uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    uint8_t s = t.sbox[x];
    uint32_t e = static_cast<uint32_t>(GfMultiply(s, 2)) << 24 | static_cast<uint32_t>(s) << 16 |
                 static_cast<uint32_t>(s) << 8 | GfMultiply(s, 3);
    uint8_t v = t.inverseSbox[x];
    uint32_t d = static_cast<uint32_t>(GfMultiply(v, 14)) << 24 | static_cast<uint32_t>(GfMultiply(v, 9)) << 16 |
                 static_cast<uint32_t>(GfMultiply(v, 13)) << 8 | GfMultiply(v, 11);
    for (int k = 0; k < 4; ++k) {
      t.encrypt[k][x] = RotateRight(e, 8 * k);
      t.decrypt[k][x] = RotateRight(d, 8 * k);
    }
  }
  return t;
}

constexpr AesTables kAes = MakeAesTables();
static_assert(kAes.sbox[0x00] == 0x63 && kAes.sbox[0x53] == 0xED && kAes.inverseSbox[0x63] == 0x00);

uint32_t LoadBigEndian32(const BYTE *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

void StoreBigEndian32(BYTE *p, uint32_t v) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

uint32_t SubWord(uint32_t w) {
  return static_cast<uint32_t>(kAes.sbox[w >> 24]) << 24 | static_cast<uint32_t>(kAes.sbox[w >> 16 & 255]) << 16 |
         static_cast<uint32_t>(kAes.sbox[w >> 8 & 255]) << 8 | kAes.sbox[w & 255];
}

bool IsKeyState(const CryptAesKey *k, int use) {
  return k && k->nUse == use && (k->nRounds == 10 || k->nRounds == 12 || k->nRounds == 14);
}

// Key and IV of a 20-character pass phrase, an encryption key expanded.
void AesKeyFromPassPhrase(const char *pPassPhrase, CryptAesKey *key, BYTE iv[16]) {
  BYTE digest[CRYPT_SHA256_DIGEST];
  Crypt_Sha256(reinterpret_cast<const BYTE *>(pPassPhrase), 10, digest);
  Crypt_AesSetKey(key, digest, 32);
  Crypt_Sha256(reinterpret_cast<const BYTE *>(pPassPhrase) + 10, 10, digest);
  memcpy(iv, digest, 16);
  Crypt_Wipe(digest, sizeof digest);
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

// ===========================================================================
// SHA-256
// ===========================================================================

constexpr uint32_t kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr uint32_t kSha256Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

BYTE g_digest[CRYPT_SHA256_DIGEST];  // the digest of callers that pass no buffer

}  // namespace

// ---------------------------------------------------------------------------
// DES
// ---------------------------------------------------------------------------

BOOL Crypt_DesSetKey(const BYTE abKeyNibbles[16], int nDirection) {
  if (!abKeyNibbles || (nDirection != CRYPT_DES_ENCIPHER && nDirection != CRYPT_DES_DECIPHER)) return FALSE;
  uint64_t key = 0;
  for (int i = 0; i < 16; ++i) key = key << 4 | (abKeyNibbles[i] & 15);
  uint64_t cd = Permute(key, 64, kPermutedChoice1, 56);
  uint32_t c = static_cast<uint32_t>(cd >> 28), d = static_cast<uint32_t>(cd & 0x0FFFFFFF);
  for (int i = 0; i < 16; ++i) {
    for (int s = 0; s < kKeyShifts[i]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    uint64_t roundKey = Permute(static_cast<uint64_t>(c) << 28 | d, 56, kPermutedChoice2, 48);
    g_desRoundKeys[nDirection == CRYPT_DES_ENCIPHER ? i : 15 - i] = roundKey;
  }
  g_desKeySet = true;
  return TRUE;
}

BOOL Crypt_DesBlock(BYTE abBlock[8]) {
  if (!abBlock || !g_desKeySet) return FALSE;
  DesCryptBlock(abBlock);
  return TRUE;
}

BOOL Crypt_DesEncrypt(BYTE *pData, int cbData, BOOL bPad, int *pcbOut, int nKeyId, int nModelId) {
  if (!pData || !pcbOut) return FALSE;
  *pcbOut = 0;
  if (cbData < 0 || (bPad && cbData > INT_MAX - 8)) return FALSE;
  if (!DesSelectKey(nKeyId, nModelId, CRYPT_DES_ENCIPHER)) {
    Crypt_Wipe(pData, static_cast<size_t>(cbData));
    return FALSE;
  }
  int whole = cbData / 8 * 8;
  for (int i = 0; i < whole; i += 8) DesCryptBlock(pData + i);
  if (!bPad) {
    *pcbOut = cbData;
    return TRUE;
  }
  int tail = cbData - whole;
  BYTE pad = static_cast<BYTE>(8 - tail);
  memset(pData + cbData, pad, pad);
  DesCryptBlock(pData + whole);
  *pcbOut = whole + 8;
  return TRUE;
}

BOOL Crypt_DesDecrypt(BYTE *pData, int cbData, BOOL bPad, int nKeyId, int nModelId) {
  if (!pData || cbData < 8) return FALSE;
  if (!DesSelectKey(nKeyId, nModelId, CRYPT_DES_DECIPHER)) return FALSE;
  int whole = cbData / 8 * 8;
  for (int i = 0; i < whole; i += 8) DesCryptBlock(pData + i);
  if (bPad) {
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
  const int nk = cbKey / 4, rounds = nk + 6, words = 4 * (rounds + 1);
  uint32_t *w = pKey->adwRoundKeys;
  for (int i = 0; i < nk; ++i) w[i] = LoadBigEndian32(pbKey + 4 * i);
  uint8_t rcon = 1;
  for (int i = nk; i < words; ++i) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = SubWord(t << 8 | t >> 24) ^ static_cast<uint32_t>(rcon) << 24;
      rcon = GfDouble(rcon);
    } else if (nk > 6 && i % nk == 4) {
      t = SubWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  pKey->nRounds = rounds;
  pKey->nUse = CRYPT_AES_ENCRYPT_KEY;
  return 0;
}

BOOL Crypt_AesInvertKey(CryptAesKey *pKey) {
  if (!IsKeyState(pKey, CRYPT_AES_ENCRYPT_KEY)) return FALSE;
  uint32_t *w = pKey->adwRoundKeys;
  const int rounds = pKey->nRounds;
  // Round keys in reverse order.
  for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4)
    for (int k = 0; k < 4; ++k) {
      uint32_t t = w[i + k];
      w[i + k] = w[j + k];
      w[j + k] = t;
    }
  // InvMixColumns on the inner round keys.
  for (int i = 4; i < 4 * rounds; ++i) {
    uint32_t v = w[i];
    w[i] = kAes.decrypt[0][kAes.sbox[v >> 24]] ^ kAes.decrypt[1][kAes.sbox[v >> 16 & 255]] ^
           kAes.decrypt[2][kAes.sbox[v >> 8 & 255]] ^ kAes.decrypt[3][kAes.sbox[v & 255]];
  }
  pKey->nUse = CRYPT_AES_DECRYPT_KEY;
  return TRUE;
}

BOOL Crypt_AesEncryptBlock(const CryptAesKey *pKey, BYTE abBlock[16]) {
  if (!IsKeyState(pKey, CRYPT_AES_ENCRYPT_KEY) || !abBlock) return FALSE;
  const uint32_t *rk = pKey->adwRoundKeys;
  const auto &T = kAes.encrypt;
  uint32_t s0 = LoadBigEndian32(abBlock) ^ rk[0], s1 = LoadBigEndian32(abBlock + 4) ^ rk[1];
  uint32_t s2 = LoadBigEndian32(abBlock + 8) ^ rk[2], s3 = LoadBigEndian32(abBlock + 12) ^ rk[3];
  for (int r = 1; r < pKey->nRounds; ++r) {
    rk += 4;
    uint32_t t0 = T[0][s0 >> 24] ^ T[1][s1 >> 16 & 255] ^ T[2][s2 >> 8 & 255] ^ T[3][s3 & 255] ^ rk[0];
    uint32_t t1 = T[0][s1 >> 24] ^ T[1][s2 >> 16 & 255] ^ T[2][s3 >> 8 & 255] ^ T[3][s0 & 255] ^ rk[1];
    uint32_t t2 = T[0][s2 >> 24] ^ T[1][s3 >> 16 & 255] ^ T[2][s0 >> 8 & 255] ^ T[3][s1 & 255] ^ rk[2];
    uint32_t t3 = T[0][s3 >> 24] ^ T[1][s0 >> 16 & 255] ^ T[2][s1 >> 8 & 255] ^ T[3][s2 & 255] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const uint8_t *S = kAes.sbox;
  auto last = [S](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (static_cast<uint32_t>(S[a >> 24]) << 24 | static_cast<uint32_t>(S[b >> 16 & 255]) << 16 |
            static_cast<uint32_t>(S[c >> 8 & 255]) << 8 | S[d & 255]) ^
           k;
  };
  StoreBigEndian32(abBlock, last(s0, s1, s2, s3, rk[0]));
  StoreBigEndian32(abBlock + 4, last(s1, s2, s3, s0, rk[1]));
  StoreBigEndian32(abBlock + 8, last(s2, s3, s0, s1, rk[2]));
  StoreBigEndian32(abBlock + 12, last(s3, s0, s1, s2, rk[3]));
  return TRUE;
}

BOOL Crypt_AesDecryptBlock(const CryptAesKey *pKey, BYTE abBlock[16]) {
  if (!IsKeyState(pKey, CRYPT_AES_DECRYPT_KEY) || !abBlock) return FALSE;
  const uint32_t *rk = pKey->adwRoundKeys;
  const auto &T = kAes.decrypt;
  uint32_t s0 = LoadBigEndian32(abBlock) ^ rk[0], s1 = LoadBigEndian32(abBlock + 4) ^ rk[1];
  uint32_t s2 = LoadBigEndian32(abBlock + 8) ^ rk[2], s3 = LoadBigEndian32(abBlock + 12) ^ rk[3];
  for (int r = 1; r < pKey->nRounds; ++r) {
    rk += 4;
    uint32_t t0 = T[0][s0 >> 24] ^ T[1][s3 >> 16 & 255] ^ T[2][s2 >> 8 & 255] ^ T[3][s1 & 255] ^ rk[0];
    uint32_t t1 = T[0][s1 >> 24] ^ T[1][s0 >> 16 & 255] ^ T[2][s3 >> 8 & 255] ^ T[3][s2 & 255] ^ rk[1];
    uint32_t t2 = T[0][s2 >> 24] ^ T[1][s1 >> 16 & 255] ^ T[2][s0 >> 8 & 255] ^ T[3][s3 & 255] ^ rk[2];
    uint32_t t3 = T[0][s3 >> 24] ^ T[1][s2 >> 16 & 255] ^ T[2][s1 >> 8 & 255] ^ T[3][s0 & 255] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const uint8_t *S = kAes.inverseSbox;
  auto last = [S](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (static_cast<uint32_t>(S[a >> 24]) << 24 | static_cast<uint32_t>(S[b >> 16 & 255]) << 16 |
            static_cast<uint32_t>(S[c >> 8 & 255]) << 8 | S[d & 255]) ^
           k;
  };
  StoreBigEndian32(abBlock, last(s0, s3, s2, s1, rk[0]));
  StoreBigEndian32(abBlock + 4, last(s1, s0, s3, s2, rk[1]));
  StoreBigEndian32(abBlock + 8, last(s2, s1, s0, s3, rk[2]));
  StoreBigEndian32(abBlock + 12, last(s3, s2, s1, s0, rk[3]));
  return TRUE;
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
  CryptAesKey key;
  BYTE iv[CRYPT_AES_BLOCK];
  AesKeyFromPassPhrase(pPassPhrase, &key, iv);
  BOOL ok = Crypt_AesCbcEncrypt(&key, pData, pData, padded, iv, Crypt_AesEncryptBlock);
  Crypt_Wipe(&key, sizeof key);
  Crypt_Wipe(iv, sizeof iv);
  if (!ok) {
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
  CryptAesKey key;
  BYTE iv[CRYPT_AES_BLOCK];
  AesKeyFromPassPhrase(pPassPhrase, &key, iv);
  BOOL ok = Crypt_AesInvertKey(&key) && Crypt_AesCbcDecrypt(&key, pData, pData, cbData, iv, Crypt_AesDecryptBlock);
  Crypt_Wipe(&key, sizeof key);
  Crypt_Wipe(iv, sizeof iv);
  if (!ok) return FALSE;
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

void Crypt_Sha256Init(CryptSha256 *pState) {
  if (!pState) return;
  memset(pState, 0, sizeof *pState);
  memcpy(pState->adwHash, kSha256Initial, sizeof kSha256Initial);
}

void Crypt_Sha256Transform(CryptSha256 *pState, const BYTE abBlock[64]) {
  if (!pState || !abBlock) return;
  auto rotr = [](uint32_t v, int n) { return v >> n | v << (32 - n); };
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian32(abBlock + 4 * i);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t h[8];
  memcpy(h, pState->adwHash, sizeof h);
  for (int i = 0; i < 64; ++i) {
    uint32_t e = h[4], a = h[0];
    uint32_t t1 = h[7] + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & h[5]) ^ (~e & h[6])) +
                  kSha256Constants[i] + w[i];
    uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & h[1]) ^ (a & h[2]) ^ (h[1] & h[2]));
    h[7] = h[6];
    h[6] = h[5];
    h[5] = h[4];
    h[4] = h[3] + t1;
    h[3] = h[2];
    h[2] = h[1];
    h[1] = h[0];
    h[0] = t1 + t2;
  }
  for (int i = 0; i < 8; ++i) pState->adwHash[i] += h[i];
  Crypt_Wipe(w, sizeof w);
  Crypt_Wipe(h, sizeof h);
}

void Crypt_Sha256Update(CryptSha256 *pState, const BYTE *pData, DWORD cbData) {
  if (!pState || !pData || pState->cbFill >= 64) return;
  pState->qwBitCount += static_cast<uint64_t>(cbData) * 8;
  while (cbData > 0) {
    DWORD take = 64 - pState->cbFill;
    if (take > cbData) take = cbData;
    memcpy(pState->abBlock + pState->cbFill, pData, take);
    pState->cbFill += take;
    pData += take;
    cbData -= take;
    if (pState->cbFill == 64) {
      Crypt_Sha256Transform(pState, pState->abBlock);
      pState->cbFill = 0;
    }
  }
}

void Crypt_Sha256Final(CryptSha256 *pState, BYTE abDigest[CRYPT_SHA256_DIGEST]) {
  if (!pState || !abDigest || pState->cbFill >= 64) return;
  uint64_t bits = pState->qwBitCount;
  DWORD fill = pState->cbFill;
  pState->abBlock[fill++] = 0x80;
  if (fill > 56) {
    memset(pState->abBlock + fill, 0, 64 - fill);
    Crypt_Sha256Transform(pState, pState->abBlock);
    fill = 0;
  }
  memset(pState->abBlock + fill, 0, 56 - fill);
  for (int i = 0; i < 8; ++i) pState->abBlock[56 + i] = static_cast<BYTE>(bits >> (56 - 8 * i));
  Crypt_Sha256Transform(pState, pState->abBlock);
  for (int i = 0; i < 8; ++i) StoreBigEndian32(abDigest + 4 * i, pState->adwHash[i]);
  Crypt_Wipe(pState, sizeof *pState);
}

BYTE *Crypt_Sha256(const BYTE *pData, DWORD cbData, BYTE *pDigest) {
  if (!pData && cbData != 0) return nullptr;
  BYTE *digest = pDigest ? pDigest : g_digest;
  CryptSha256 state;
  Crypt_Sha256Init(&state);
  if (cbData) Crypt_Sha256Update(&state, pData, cbData);
  Crypt_Sha256Final(&state, digest);
  return digest;
}
