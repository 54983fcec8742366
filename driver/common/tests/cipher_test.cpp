// The cipher module: known answers of FIPS 180-2, FIPS 197, SP 800-38A and
// FIPS 46-3, agreement with OpenSSL's libcrypto on random inputs, the driver's
// padding and key selection, and the key file with its refusals.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cipher.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes FromHex(const char *hex) {
  Bytes out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out.push_back(static_cast<BYTE>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const BYTE *p, size_t cb) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < cb; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}
std::string ToHex(const Bytes &b) { return ToHex(b.data(), b.size()); }

Bytes Text(const char *s) { return Bytes(s, s + strlen(s)); }

// ---------------------------------------------------------------------------
// Key material of the tests: known values in the installed file's format.
// ---------------------------------------------------------------------------

constexpr int kDesGroups[10] = {3, 2, 1, 4, 2, 3, 1, 2, 3, 2};  // rows per key id 1..10
constexpr BYTE kDesOrder[8] = {2, 5, 0, 7, 1, 4, 6, 3};
constexpr const char *kDesFallback = "F0E1D2C3B4A59687";
constexpr const char *kPhraseFallback = "fallbackPassPhrase!!";
constexpr const char *kDefaultPhrase = "defaultPassPhrase#20";

int PermutationOf(int i) { return (i * 7 + 3) % CRYPT_PASSPHRASE_LEN; }

struct DesRow {
  int keyId, modelId;
  Bytes key;  // stored order
};

std::vector<DesRow> DesRows() {
  std::vector<DesRow> rows;
  for (int g = 0; g < 10; ++g)
    for (int j = 0; j < kDesGroups[g]; ++j) {
      Bytes key(8);
      for (int i = 0; i < 8; ++i) key[i] = static_cast<BYTE>((g + 1) * 37 + j * 101 + i * 29 + 1);
      // Key id 2 has no row for model id 0.
      int modelId = j == 0 && g != 1 ? 0 : 10 * (g + 1) + j;
      rows.push_back({g + 1, modelId, key});
    }
  return rows;
}

std::string PhraseOf(int keyId) {
  std::string s;
  for (int i = 0; i < CRYPT_PASSPHRASE_LEN; ++i) s += static_cast<char>('A' + (keyId * 7 + i * 3) % 26 + (i % 2) * 32);
  return s;
}

std::vector<std::string> KeyLines() {
  std::vector<std::string> lines = {"# test keys", "tavlin-keys 1", "des-key-order"};
  for (BYTE b : kDesOrder) lines.back() += " " + std::to_string(b);
  for (const DesRow &r : DesRows()) {
    std::string hex = ToHex(r.key);
    for (char &c : hex) c = static_cast<char>(toupper(c));
    lines.push_back("des " + std::to_string(r.keyId) + " " + std::to_string(r.modelId) + " " + hex);
  }
  lines.push_back(std::string("des-fallback ") + kDesFallback);
  lines.push_back("phrase-permutation");
  for (int i = 0; i < CRYPT_PASSPHRASE_LEN; ++i) lines.back() += " " + std::to_string(PermutationOf(i));
  for (int k = 1; k <= CRYPT_PASSPHRASE_ROWS; ++k) lines.push_back("phrase " + std::to_string(k) + " 0 " + PhraseOf(k));
  lines.push_back(std::string("phrase-fallback ") + kPhraseFallback);
  lines.push_back(std::string("default-phrase ") + kDefaultPhrase);
  for (int k = 1; k <= CRYPT_AES_FAMILY_ROWS; ++k)
    lines.push_back("aes-family AF" + std::to_string(k) + " " + std::to_string((k - 1) % CRYPT_PASSPHRASE_ROWS + 1) + " 0");
  for (int k = 1; k <= CRYPT_DES_FAMILY_ROWS; ++k)
    lines.push_back("des-family DF" + std::to_string(k) + " " + std::to_string((k - 1) % 10 + 1) + " 0");
  return lines;
}

std::string Join(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += l + "\n";
  return s;
}

// The 8 DES key bytes as the cipher takes them from a stored row.
Bytes OrderedKey(const Bytes &stored) {
  Bytes k(8);
  for (int i = 0; i < 8; ++i) k[i] = stored[kDesOrder[i]];
  return k;
}

// The pass phrase a table row gives after the permutation.
std::string PermutedPhrase(const std::string &row) {
  std::string out(CRYPT_PASSPHRASE_LEN, '\0');
  for (int i = 0; i < CRYPT_PASSPHRASE_LEN; ++i) out[PermutationOf(i)] = row[i];
  return out;
}

// ---------------------------------------------------------------------------
// The independent implementation.
// ---------------------------------------------------------------------------

Bytes OsslCipher(const EVP_CIPHER *cipher, const Bytes &key, const BYTE *iv, const Bytes &in, bool encrypt) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Bytes out(in.size() + 32);
  int n1 = 0, n2 = 0;
  bool ok = ctx && EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), static_cast<int>(in.size())) == 1 &&
            EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_TRUE(ok) << "OpenSSL cipher failed";
  out.resize(ok ? static_cast<size_t>(n1 + n2) : 0);
  return out;
}

Bytes OsslSha256(const void *p, size_t cb) {
  Bytes d(SHA256_DIGEST_LENGTH);
  SHA256(static_cast<const unsigned char *>(p), cb, d.data());
  return d;
}

// DES-ECB of OpenSSL 3 lives in the legacy provider, loaded here into a
// context of the test's own so that the process's default context stays as
// the module must leave it.
const EVP_CIPHER *OsslDesEcb() {
  static EVP_CIPHER *cipher = [] {
    OSSL_LIB_CTX *context = OSSL_LIB_CTX_new();
    OSSL_PROVIDER_load(context, "legacy");
    return EVP_CIPHER_fetch(context, "DES-ECB", nullptr);
  }();
  return cipher;
}

// ---------------------------------------------------------------------------
// Fixture: a fresh state folder and a key file of the known values above.
// ---------------------------------------------------------------------------

class CipherTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    ASSERT_EQ(mkdir((HomeDir() + "/keys").c_str(), 0700), 0);
    keyFile_ = WriteKeyFile("TAVLIN_K.KEY", Join(KeyLines()));
    ASSERT_TRUE(Crypt_SetKeyFile(keyFile_.c_str()));
    ASSERT_EQ(Crypt_GetKeyStatus(), CRYPT_KEYS_OK);
  }
  void TearDown() override {
    Crypt_SetKeyFile(nullptr);
    StandinTest::TearDown();
  }

  // Writes a file into the test's key folder; its Windows path.
  std::u16string WriteKeyFile(const std::string &name, const std::string &text, mode_t mode = 0600) {
    std::string path = HomeDir() + "/keys/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return u"";
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return WinPath(path);
  }

  std::u16string keyFile_;
};

// ===========================================================================
// SHA-256
// ===========================================================================

TEST(CipherSha256, KnownAnswers) {
  struct Case {
    std::string message;
    const char *digest;
  };
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case &c : cases) {
    BYTE digest[CRYPT_SHA256_DIGEST];
    const BYTE *data = reinterpret_cast<const BYTE *>(c.message.data());
    EXPECT_EQ(Crypt_Sha256(data, static_cast<DWORD>(c.message.size()), digest), digest);
    EXPECT_EQ(ToHex(digest, sizeof digest), c.digest) << c.message.size() << " bytes";
  }
}

TEST(CipherSha256, ChunkedUpdatesAgreeWithOpenSsl) {
  std::mt19937 rng(11);
  // Lengths around the block and padding boundaries, fed in chunks of
  // different sizes.
  for (DWORD length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
    Bytes message(length);
    for (BYTE &b : message) b = static_cast<BYTE>(rng());
    Bytes expected = OsslSha256(message.data(), message.size());
    for (DWORD chunk : {1u, 7u, 63u, 64u, 65u}) {
      CryptSha256 state;
      Crypt_Sha256Init(&state);
      for (DWORD at = 0; at < length; at += chunk)
        Crypt_Sha256Update(&state, message.data() + at, std::min(chunk, length - at));
      BYTE digest[CRYPT_SHA256_DIGEST];
      Crypt_Sha256Final(&state, digest);
      EXPECT_EQ(ToHex(digest, sizeof digest), ToHex(expected)) << length << " bytes in chunks of " << chunk;
    }
  }
}

TEST(CipherSha256, NullArguments) {
  const BYTE abc[] = {'a', 'b', 'c'};
  // Without a destination the module's own buffer receives the digest.
  BYTE *digest = Crypt_Sha256(abc, 3, nullptr);
  ASSERT_NE(digest, nullptr);
  EXPECT_EQ(ToHex(digest, CRYPT_SHA256_DIGEST), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  BYTE out[CRYPT_SHA256_DIGEST];
  EXPECT_EQ(Crypt_Sha256(nullptr, 5, out), nullptr);
  EXPECT_EQ(ToHex(Crypt_Sha256(nullptr, 0, out), CRYPT_SHA256_DIGEST),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// ===========================================================================
// AES
// ===========================================================================

TEST(CipherAes, Fips197KnownAnswers) {
  struct Case {
    const char *key, *cipher;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case &c : cases) {
    Bytes key = FromHex(c.key), block = FromHex("00112233445566778899aabbccddeeff");
    CryptAesKey state;
    ASSERT_EQ(Crypt_AesSetKey(&state, key.data(), static_cast<int>(key.size())), 0);
    EXPECT_EQ(state.nRounds, static_cast<int>(key.size()) / 4 + 6);
    ASSERT_TRUE(Crypt_AesEncryptBlock(&state, block.data()));
    EXPECT_EQ(ToHex(block), c.cipher) << key.size() * 8 << "-bit key";
    ASSERT_TRUE(Crypt_AesInvertKey(&state));
    ASSERT_TRUE(Crypt_AesDecryptBlock(&state, block.data()));
    EXPECT_EQ(ToHex(block), "00112233445566778899aabbccddeeff");
  }
}

TEST(CipherAes, KeyStatesAreCheckedBeforeUse) {
  Bytes key(64, 0x5A);
  CryptAesKey state;
  for (int length : {0, 8, 15, 17, 31, 33, 64, -16}) {
    EXPECT_EQ(Crypt_AesSetKey(&state, key.data(), length), 1) << length;
    BYTE block[16] = {1, 2, 3};
    EXPECT_FALSE(Crypt_AesEncryptBlock(&state, block)) << "no key after a refused length " << length;
    EXPECT_EQ(block[0], 1);
    EXPECT_FALSE(Crypt_AesInvertKey(&state));
  }
  EXPECT_EQ(Crypt_AesSetKey(nullptr, key.data(), 32), 1);
  EXPECT_EQ(Crypt_AesSetKey(&state, nullptr, 32), 1);

  // Each direction takes only its own kind of key; a key inverts once.
  BYTE block[16] = {};
  ASSERT_EQ(Crypt_AesSetKey(&state, key.data(), 32), 0);
  EXPECT_FALSE(Crypt_AesDecryptBlock(&state, block));
  ASSERT_TRUE(Crypt_AesInvertKey(&state));
  EXPECT_FALSE(Crypt_AesInvertKey(&state));
  EXPECT_FALSE(Crypt_AesEncryptBlock(&state, block));
  EXPECT_EQ(ToHex(block, 16), std::string(32, '0'));
}

TEST(CipherAes, Sp80038aCbcAes256) {
  const Bytes key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
  CryptAesKey state;
  ASSERT_EQ(Crypt_AesSetKey(&state, key.data(), 32), 0);

  // In two chained calls: the IV carries the last cipher block over.
  Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
  Bytes out(plain.size());
  ASSERT_TRUE(Crypt_AesCbcEncrypt(&state, out.data(), plain.data(), 32, iv.data(), Crypt_AesEncryptBlock));
  EXPECT_EQ(ToHex(iv), cipher.substr(32, 32));
  ASSERT_TRUE(Crypt_AesCbcEncrypt(&state, out.data() + 32, plain.data() + 32, 32, iv.data(), Crypt_AesEncryptBlock));
  EXPECT_EQ(ToHex(out), cipher);
  EXPECT_EQ(ToHex(iv), cipher.substr(96, 32));

  // Deciphered in place.
  ASSERT_TRUE(Crypt_AesInvertKey(&state));
  iv = FromHex("000102030405060708090a0b0c0d0e0f");
  ASSERT_TRUE(Crypt_AesCbcDecrypt(&state, out.data(), out.data(), 64, iv.data(), Crypt_AesDecryptBlock));
  EXPECT_EQ(ToHex(out), ToHex(plain));
  EXPECT_EQ(ToHex(iv), cipher.substr(96, 32));

  // Only whole blocks, and every argument.
  Bytes before = out;
  EXPECT_FALSE(Crypt_AesCbcDecrypt(&state, out.data(), out.data(), 20, iv.data(), Crypt_AesDecryptBlock));
  EXPECT_FALSE(Crypt_AesCbcDecrypt(&state, out.data(), out.data(), 16, iv.data(), nullptr));
  EXPECT_FALSE(Crypt_AesCbcDecrypt(&state, out.data(), out.data(), 16, nullptr, Crypt_AesDecryptBlock));
  EXPECT_EQ(out, before);
}

TEST(CipherAes, CbcAgreesWithOpenSsl) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 100; ++round) {
    Bytes key(32), iv(16), plain(16 * (1 + rng() % 8));
    for (Bytes *b : {&key, &iv, &plain})
      for (BYTE &x : *b) x = static_cast<BYTE>(rng());
    Bytes expected = OsslCipher(EVP_aes_256_cbc(), key, iv.data(), plain, true);
    CryptAesKey state;
    ASSERT_EQ(Crypt_AesSetKey(&state, key.data(), 32), 0);
    Bytes out(plain.size()), chain = iv;
    ASSERT_TRUE(Crypt_AesCbcEncrypt(&state, out.data(), plain.data(), static_cast<int>(plain.size()), chain.data(),
                                    Crypt_AesEncryptBlock));
    ASSERT_EQ(ToHex(out), ToHex(expected)) << "round " << round;
    ASSERT_TRUE(Crypt_AesInvertKey(&state));
    chain = iv;
    ASSERT_TRUE(Crypt_AesCbcDecrypt(&state, out.data(), out.data(), static_cast<int>(out.size()), chain.data(),
                                    Crypt_AesDecryptBlock));
    ASSERT_EQ(out, plain) << "round " << round;
  }
}

// The pass-phrase buffers: key and IV from SHA-256 of the two halves, the
// driver's padding applied by hand on the OpenSSL side.
TEST(CipherAes, PassPhraseBuffersAgreeWithOpenSsl) {
  std::mt19937 rng(7);
  for (int length = 0; length <= 70; ++length) {
    char phrase[CRYPT_PASSPHRASE_LEN];
    for (char &c : phrase) c = static_cast<char>(0x21 + rng() % 94);
    Bytes plain(length);
    for (BYTE &b : plain) b = static_cast<BYTE>(rng());

    int padded = (length / 16 + 1) * 16;
    Bytes byHand = plain;
    byHand.resize(padded, static_cast<BYTE>(padded - length - 1));
    Bytes key = OsslSha256(phrase, 10), iv = OsslSha256(phrase + 10, 10);
    Bytes expected = OsslCipher(EVP_aes_256_cbc(), key, iv.data(), byHand, true);

    Bytes buffer = plain;
    buffer.resize(padded + 16, 0xEE);  // the bytes after the padded length stay untouched
    int out = -1;
    ASSERT_TRUE(Crypt_AesEncryptBuffer(buffer.data(), length, 0, phrase, &out));
    ASSERT_EQ(out, padded);
    EXPECT_EQ(ToHex(buffer.data(), padded), ToHex(expected)) << length << " bytes";
    EXPECT_EQ(ToHex(buffer.data() + padded, 16), std::string(32, 'e'));

    ASSERT_TRUE(Crypt_AesDecryptBuffer(buffer.data(), padded, phrase, &out));
    EXPECT_EQ(out, length);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), plain);
    EXPECT_EQ(ToHex(buffer.data() + length, padded - length), std::string(2 * (padded - length), '0'));
  }
}

TEST(CipherAes, PaddingEdges) {
  const char *phrase = "47193528604718395260";
  struct Case {
    int length;
    int padded;
    BYTE pad;  // value of every pad byte
  };
  // 0 bytes: one block of fifteens; 15 bytes: one pad byte of 0; a whole
  // block gains a whole block.
  const Case cases[] = {{0, 16, 15}, {1, 16, 14}, {15, 16, 0}, {16, 32, 15}, {17, 32, 14}, {31, 32, 0}, {32, 48, 15}};
  for (const Case &c : cases) {
    Bytes buffer(c.padded, 'x');
    int out = 0;
    ASSERT_TRUE(Crypt_AesEncryptBuffer(buffer.data(), c.length, 0, phrase, &out));
    EXPECT_EQ(out, c.padded) << c.length;

    // The plain text behind the cipher text, padding included.
    CryptAesKey key;
    BYTE digest[CRYPT_SHA256_DIGEST];
    Crypt_Sha256(reinterpret_cast<const BYTE *>(phrase), 10, digest);
    ASSERT_EQ(Crypt_AesSetKey(&key, digest, 32), 0);
    ASSERT_TRUE(Crypt_AesInvertKey(&key));
    Crypt_Sha256(reinterpret_cast<const BYTE *>(phrase) + 10, 10, digest);
    Bytes raw = buffer;
    ASSERT_TRUE(Crypt_AesCbcDecrypt(&key, raw.data(), raw.data(), c.padded, digest, Crypt_AesDecryptBlock));
    EXPECT_EQ(ToHex(raw.data(), c.length), ToHex(Bytes(c.length, 'x')));
    EXPECT_EQ(Bytes(raw.begin() + c.length, raw.end()), Bytes(c.padded - c.length, c.pad)) << c.length;

    ASSERT_TRUE(Crypt_AesDecryptBuffer(buffer.data(), c.padded, phrase, &out));
    EXPECT_EQ(out, c.length);
  }
}

TEST(CipherAes, NoPadFlagTakesTheLowByte) {
  const char *phrase = "ABCDEFGHIJKLMNOPQRST";
  Bytes buffer(32, 'q');
  int out = 0;
  // 0x100 has no low byte: padded.
  ASSERT_TRUE(Crypt_AesEncryptBuffer(buffer.data(), 16, 0x100, phrase, &out));
  EXPECT_EQ(out, 32);
  ASSERT_TRUE(Crypt_AesDecryptBuffer(buffer.data(), 32, phrase, &out));
  EXPECT_EQ(out, 16);
  // Low byte set: whole blocks as they are, the same cipher text as CBC with
  // the pass phrase's key and IV.
  Bytes plain(32, 'q'), expected = plain;
  ASSERT_TRUE(Crypt_AesEncryptBuffer(plain.data(), 32, 0x101, phrase, &out));
  EXPECT_EQ(out, 32);
  expected = OsslCipher(EVP_aes_256_cbc(), OsslSha256(phrase, 10), OsslSha256(phrase + 10, 10).data(), expected, true);
  EXPECT_EQ(plain, expected);

  // Without padding the length must be whole blocks; the plain text is not
  // left in place of a cipher text.
  Bytes odd(20, 'p');
  out = -1;
  EXPECT_FALSE(Crypt_AesEncryptBuffer(odd.data(), 20, 1, phrase, &out));
  EXPECT_EQ(out, 0);
  EXPECT_EQ(odd, Bytes(20, 0));
}

TEST(CipherAes, DecipheredTextWithoutValidPaddingIsRefused) {
  const char *phrase = "ABCDEFGHIJKLMNOPQRST";
  for (BYTE last : {BYTE(16), BYTE(17), BYTE(0x80), BYTE(0xFF)}) {
    Bytes block(16, 'z');
    block[15] = last;
    int out = -1;
    ASSERT_TRUE(Crypt_AesEncryptBuffer(block.data(), 16, 1, phrase, &out));
    ASSERT_TRUE(Crypt_AesDecryptBuffer(block.data(), 16, phrase, &out) == FALSE);
    EXPECT_EQ(out, 0) << int(last);
    // Deciphered, but not cut.
    EXPECT_EQ(block[15], last);
    EXPECT_EQ(block[0], 'z');
  }
  // Cipher lengths that are not whole blocks are not deciphered.
  for (int length : {0, 15, 17, -16}) {
    Bytes data(32, 'c');
    int out = -1;
    EXPECT_FALSE(Crypt_AesDecryptBuffer(data.data(), length, phrase, &out)) << length;
    EXPECT_EQ(out, 0);
    EXPECT_EQ(data, Bytes(32, 'c'));
  }
}

// ===========================================================================
// DES
// ===========================================================================

Bytes Nibbles(const Bytes &key) {
  Bytes n;
  for (BYTE b : key) {
    n.push_back(b >> 4);
    n.push_back(b & 15);
  }
  return n;
}

TEST(CipherDes, KnownAnswers) {
  struct Case {
    const char *key, *plain, *cipher;
  };
  const Case cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85e813540f0ab405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3fa40e8a984d4815"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
      {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
  };
  for (const Case &c : cases) {
    Bytes block = FromHex(c.plain);
    ASSERT_TRUE(Crypt_DesSetKey(Nibbles(FromHex(c.key)).data(), CRYPT_DES_ENCIPHER));
    ASSERT_TRUE(Crypt_DesBlock(block.data()));
    EXPECT_EQ(ToHex(block), c.cipher) << c.key;
    ASSERT_TRUE(Crypt_DesSetKey(Nibbles(FromHex(c.key)).data(), CRYPT_DES_DECIPHER));
    ASSERT_TRUE(Crypt_DesBlock(block.data()));
    EXPECT_EQ(ToHex(block), ToHex(FromHex(c.plain)));
  }
}

TEST(CipherDes, SetKeyArguments) {
  Bytes key = Nibbles(FromHex("133457799BBCDFF1"));
  ASSERT_TRUE(Crypt_DesSetKey(key.data(), CRYPT_DES_ENCIPHER));
  EXPECT_FALSE(Crypt_DesSetKey(key.data(), 2));
  EXPECT_FALSE(Crypt_DesSetKey(nullptr, CRYPT_DES_ENCIPHER));
  // The refused calls left the enciphering key in place; only the low four
  // bits of a nibble count.
  Bytes block = FromHex("0123456789ABCDEF");
  ASSERT_TRUE(Crypt_DesBlock(block.data()));
  EXPECT_EQ(ToHex(block), "85e813540f0ab405");
  for (BYTE &n : key) n |= 0xF0;
  ASSERT_TRUE(Crypt_DesSetKey(key.data(), CRYPT_DES_DECIPHER));
  ASSERT_TRUE(Crypt_DesBlock(block.data()));
  EXPECT_EQ(ToHex(block), "0123456789abcdef");
  EXPECT_FALSE(Crypt_DesBlock(nullptr));
}

TEST(CipherDes, EcbAgreesWithOpenSsl) {
  const EVP_CIPHER *des = OsslDesEcb();
  if (!des) GTEST_SKIP() << "OpenSSL's legacy provider (DES-ECB) cannot be loaded: comparison skipped";
  std::mt19937 rng(46);
  for (int round = 0; round < 200; ++round) {
    Bytes key(8), plain(8 * (1 + rng() % 4));
    for (BYTE &b : key) b = static_cast<BYTE>(rng());
    for (BYTE &b : plain) b = static_cast<BYTE>(rng());
    Bytes expected = OsslCipher(des, key, nullptr, plain, true);
    Bytes data = plain;
    ASSERT_TRUE(Crypt_DesSetKey(Nibbles(key).data(), CRYPT_DES_ENCIPHER));
    for (size_t i = 0; i < data.size(); i += 8) ASSERT_TRUE(Crypt_DesBlock(data.data() + i));
    ASSERT_EQ(ToHex(data), ToHex(expected)) << "round " << round;
    ASSERT_TRUE(Crypt_DesSetKey(Nibbles(key).data(), CRYPT_DES_DECIPHER));
    for (size_t i = 0; i < data.size(); i += 8) ASSERT_TRUE(Crypt_DesBlock(data.data() + i));
    ASSERT_EQ(data, plain) << "round " << round;
  }
}

// ===========================================================================
// Key selection and the table-driven operations
// ===========================================================================

TEST_F(CipherTest, RowSelection) {
  const CryptKeyMaterial *keys = Crypt_GetKeyMaterial();
  ASSERT_NE(keys, nullptr);
  // Key id 1 holds rows 0..2 (model ids 0, 11, 12), key id 2 rows 3..4
  // (model ids 20, 21), key id 4 rows 6..9 (model ids 0, 41, 42, 43).
  struct Case {
    int keyId, modelId, desRow;
  };
  const Case cases[] = {
      {1, 0, 0},                     // model id 0: the key id's first row
      {2, 0, 3},                     // whatever that row's model id
      {1, 11, 1},  {1, 12, 2},       // a model of the key id
      {2, 20, 3},  {2, 21, 4},       //
      {4, 43, 9},  {4, 0, 6},        //
      {1, 41, CRYPT_DES_KEY_ROWS},   // a model id of another key id: the fallback row
      {1, 99, CRYPT_DES_KEY_ROWS},   // a model id no row has
      {77, 0, CRYPT_DES_KEY_ROWS},   // a key id not in the table
      {0, 0, CRYPT_DES_KEY_ROWS},    //
      {-1, 0, CRYPT_DES_KEY_ROWS},   // the fallback's own key id
      {3, 0, 5},                     // a key id of one row
  };
  for (const Case &c : cases)
    EXPECT_EQ(Crypt_SelectDesKeyRow(keys, c.keyId, c.modelId), c.desRow) << c.keyId << "/" << c.modelId;
  EXPECT_EQ(keys->aDesKeys[CRYPT_DES_KEY_ROWS].nKeyId, CRYPT_FALLBACK_KEY_ID);

  EXPECT_EQ(Crypt_SelectPassPhraseRow(keys, 5, 0), 4);
  EXPECT_EQ(Crypt_SelectPassPhraseRow(keys, 5, 3), CRYPT_PASSPHRASE_ROWS);
  EXPECT_EQ(Crypt_SelectPassPhraseRow(keys, 18, 0), CRYPT_PASSPHRASE_ROWS);
  EXPECT_EQ(Crypt_SelectPassPhraseRow(keys, 0, 0), CRYPT_PASSPHRASE_ROWS);
}

TEST_F(CipherTest, DesEncryptTakesTheSelectedKeyInItsByteOrder) {
  const EVP_CIPHER *des = OsslDesEcb();
  if (!des) GTEST_SKIP() << "OpenSSL's legacy provider (DES-ECB) cannot be loaded: comparison skipped";
  const std::vector<DesRow> rows = DesRows();
  struct Case {
    int keyId, modelId;
    Bytes storedKey;
  };
  const Case cases[] = {
      {1, 0, rows[0].key}, {4, 42, rows[8].key}, {10, 101, rows[22].key}, {10, 7, FromHex(kDesFallback)},
      {55, 0, FromHex(kDesFallback)},
  };
  std::mt19937 rng(3);
  for (const Case &c : cases) {
    Bytes plain(24);
    for (BYTE &b : plain) b = static_cast<BYTE>(rng());
    Bytes data = plain;
    int out = -1;
    ASSERT_TRUE(Crypt_DesEncrypt(data.data(), 24, FALSE, &out, c.keyId, c.modelId));
    EXPECT_EQ(out, 24);
    EXPECT_EQ(ToHex(data), ToHex(OsslCipher(des, OrderedKey(c.storedKey), nullptr, plain, true)))
        << c.keyId << "/" << c.modelId;
    ASSERT_TRUE(Crypt_DesDecrypt(data.data(), 24, FALSE, c.keyId, c.modelId));
    EXPECT_EQ(data, plain);
  }
}

// DES comes from the module's own library context: the process's default
// context gains no legacy provider, so a host that never asked for DES still
// cannot fetch it, and the module works whatever the host loaded.
TEST_F(CipherTest, DesLeavesTheProcessOpenSslContextAlone) {
  const int legacyBefore = OSSL_PROVIDER_available(nullptr, "legacy");
  Bytes data = Text("password");
  data.resize(16);
  int out = 0;
  ASSERT_TRUE(Crypt_DesEncrypt(data.data(), 8, TRUE, &out, 1, 0));
  ASSERT_TRUE(Crypt_DesDecrypt(data.data(), out, TRUE, 1, 0));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(data.data())), "password");
  EXPECT_EQ(OSSL_PROVIDER_available(nullptr, "legacy"), legacyBefore);
  if (!legacyBefore) {
    EVP_CIPHER *des = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
    EXPECT_EQ(des, nullptr) << "DES became available in the process's own context";
    EVP_CIPHER_free(des);
  }
}

TEST_F(CipherTest, DesPadding) {
  struct Case {
    int length, out;
  };
  // r = length mod 8 gains 8 - r bytes of value 8 - r; a multiple of 8 gains
  // a whole block of eights (64 -> 72).
  const Case cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {9, 16}, {15, 16}, {64, 72}};
  for (const Case &c : cases) {
    Bytes data(c.out + 8, 0xEE);
    for (int i = 0; i < c.length; ++i) data[i] = static_cast<BYTE>('a' + i % 26);
    const Bytes plain = data;
    int out = -1;
    ASSERT_TRUE(Crypt_DesEncrypt(data.data(), c.length, TRUE, &out, 2, 0));
    EXPECT_EQ(out, c.out) << c.length;
    EXPECT_EQ(ToHex(data.data() + c.out, 8), std::string(16, 'e')) << "nothing after the padded length";

    // Deciphered without padding removal: the text, then the pad bytes.
    Bytes raw = data;
    ASSERT_TRUE(Crypt_DesDecrypt(raw.data(), c.out, FALSE, 2, 0));
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + c.length), Bytes(plain.begin(), plain.begin() + c.length));
    const BYTE pad = static_cast<BYTE>(c.out - c.length);
    EXPECT_EQ(Bytes(raw.begin() + c.length, raw.begin() + c.out), Bytes(pad, pad)) << c.length;

    // With padding removal the text ends where the padding began.
    ASSERT_TRUE(Crypt_DesDecrypt(data.data(), c.out, TRUE, 2, 0));
    EXPECT_EQ(data[c.length], 0) << c.length;
    EXPECT_EQ(Bytes(data.begin(), data.begin() + c.length), Bytes(plain.begin(), plain.begin() + c.length));
  }
}

TEST_F(CipherTest, DesWithoutPaddingLeavesTheTailPlain) {
  Bytes data = Text("0123456789");
  data.resize(16, 0xEE);
  int out = -1;
  ASSERT_TRUE(Crypt_DesEncrypt(data.data(), 10, FALSE, &out, 1, 0));
  EXPECT_EQ(out, 10);
  EXPECT_NE(Bytes(data.begin(), data.begin() + 8), Text("01234567"));
  EXPECT_EQ(data[8], '8');
  EXPECT_EQ(data[9], '9');
  EXPECT_EQ(data[10], 0xEE);
  ASSERT_TRUE(Crypt_DesDecrypt(data.data(), 10, FALSE, 1, 0));
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 10), Text("0123456789"));
  EXPECT_EQ(data[10], 0xEE);
}

// Fewer than 8 bytes hold no block: nothing is read or written, not even the
// bytes that are there (each buffer is exactly as long as its length).
TEST_F(CipherTest, DesDecipherOfFewerThanEightBytesFails) {
  for (int length = 0; length < 8; ++length) {
    Bytes data(length, 0x42);
    EXPECT_FALSE(Crypt_DesDecrypt(data.data(), length, TRUE, 1, 0)) << length;
    EXPECT_FALSE(Crypt_DesDecrypt(data.data(), length, FALSE, 1, 0)) << length;
    EXPECT_EQ(data, Bytes(length, 0x42));
  }
  BYTE byte = 0x42;
  EXPECT_FALSE(Crypt_DesDecrypt(&byte, -8, FALSE, 1, 0));
  // A padded text whose last byte is no pad value stays whole.
  Bytes data(8, 'k');
  data[7] = 9;
  int out = 0;
  ASSERT_TRUE(Crypt_DesEncrypt(data.data(), 8, FALSE, &out, 1, 0));
  ASSERT_TRUE(Crypt_DesDecrypt(data.data(), 8, TRUE, 1, 0));
  EXPECT_EQ(ToHex(data), "6b6b6b6b6b6b6b09");
}

TEST_F(CipherTest, AesWithAKeyIdTakesThePermutedTablePassPhrase) {
  char row[CRYPT_PASSPHRASE_LEN];
  ASSERT_TRUE(Crypt_LookupPassPhrase(5, 0, row));
  EXPECT_EQ(std::string(row, CRYPT_PASSPHRASE_LEN), PhraseOf(5));
  char permuted[CRYPT_PASSPHRASE_LEN];
  ASSERT_TRUE(Crypt_PermutePassPhrase(permuted, row));
  EXPECT_EQ(std::string(permuted, CRYPT_PASSPHRASE_LEN), PermutedPhrase(PhraseOf(5)));

  struct Case {
    int keyId, modelId;
    std::string tablePhrase;
  };
  const Case cases[] = {
      {5, 0, PhraseOf(5)}, {17, 0, PhraseOf(17)}, {18, 0, kPhraseFallback}, {5, 9, kPhraseFallback}};
  for (const Case &c : cases) {
    Bytes viaTable = Text("secret value"), viaPhrase = viaTable;
    viaTable.resize(32);
    viaPhrase.resize(32);
    int outTable = 0, outPhrase = 0;
    // The caller's pass phrase does not count when a key id is given.
    ASSERT_TRUE(Crypt_AesEncrypt(viaTable.data(), 12, 0, "ignored ignored igno", &outTable, c.keyId, c.modelId));
    std::string phrase = PermutedPhrase(c.tablePhrase);
    ASSERT_TRUE(Crypt_AesEncryptBuffer(viaPhrase.data(), 12, 0, phrase.data(), &outPhrase));
    EXPECT_EQ(outTable, 16);
    EXPECT_EQ(viaTable, viaPhrase) << c.keyId << "/" << c.modelId;
    int plain = 0;
    ASSERT_TRUE(Crypt_AesDecrypt(viaTable.data(), outTable, "", &plain, c.keyId, c.modelId));
    EXPECT_EQ(plain, 12);
    EXPECT_EQ(std::string(viaTable.begin(), viaTable.begin() + 12), "secret value");
  }

  // Key id 0: the caller's 20 characters.
  Bytes a = Text("value"), b = a;
  a.resize(16);
  b.resize(16);
  int outA = 0, outB = 0;
  ASSERT_TRUE(Crypt_AesEncrypt(a.data(), 5, 0, "47193528604718395260", &outA, 0, 3));
  ASSERT_TRUE(Crypt_AesEncryptBuffer(b.data(), 5, 0, "47193528604718395260", &outB));
  EXPECT_EQ(a, b);
}

TEST_F(CipherTest, NullPointersReturnWithoutWork) {
  Bytes data(32, 'd');
  const Bytes before = data;
  const char *phrase = "ABCDEFGHIJKLMNOPQRST";
  int out = 1234;
  struct Case {
    const char *what;
    std::function<BOOL()> call;
  };
  const Case cases[] = {
      {"DES encrypt, no data", [&] { return Crypt_DesEncrypt(nullptr, 8, TRUE, &out, 1, 0); }},
      {"DES encrypt, no out length", [&] { return Crypt_DesEncrypt(data.data(), 8, TRUE, nullptr, 1, 0); }},
      {"DES decrypt, no data", [&] { return Crypt_DesDecrypt(nullptr, 8, TRUE, 1, 0); }},
      {"AES encrypt, no data", [&] { return Crypt_AesEncrypt(nullptr, 8, 0, phrase, &out, 1, 0); }},
      {"AES encrypt, no pass phrase", [&] { return Crypt_AesEncrypt(data.data(), 8, 0, nullptr, &out, 1, 0); }},
      {"AES encrypt, no out length", [&] { return Crypt_AesEncrypt(data.data(), 8, 0, phrase, nullptr, 0, 0); }},
      {"AES decrypt, no data", [&] { return Crypt_AesDecrypt(nullptr, 16, phrase, &out, 1, 0); }},
      {"AES decrypt, no pass phrase", [&] { return Crypt_AesDecrypt(data.data(), 16, nullptr, &out, 0, 0); }},
      {"AES decrypt, no out length", [&] { return Crypt_AesDecrypt(data.data(), 16, phrase, nullptr, 1, 0); }},
      {"AES buffer encrypt, no pass phrase",
       [&] { return Crypt_AesEncryptBuffer(data.data(), 8, 0, nullptr, &out); }},
      {"AES buffer decrypt, no out length",
       [&] { return Crypt_AesDecryptBuffer(data.data(), 16, phrase, nullptr); }},
      {"pass-phrase lookup", [&] { return Crypt_LookupPassPhrase(1, 0, nullptr); }},
      {"permutation, no source",
       [&] { return Crypt_PermutePassPhrase(reinterpret_cast<char *>(data.data()), nullptr); }},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(out, 1234) << c.what;
    EXPECT_EQ(data, before) << c.what;
  }
}

// ===========================================================================
// The key file
// ===========================================================================

TEST_F(CipherTest, RefusedKeyFilesLeaveTheOperationsFailingCleanly) {
  std::string text = Join(KeyLines());
  std::vector<std::string> swapped = KeyLines();
  for (auto &l : swapped)
    if (l.rfind("phrase-permutation", 0) == 0) l = "phrase-permutation 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 18";
  ASSERT_EQ(mkdir((HomeDir() + "/keys/folder.key").c_str(), 0700), 0);
  struct Case {
    const char *what;
    std::u16string path;
    CryptKeyStatus status;
    DWORD error;
  };
  const Case cases[] = {
      {"missing", WinPath(HomeDir() + "/keys/none.key"), CRYPT_KEYS_MISSING, ERROR_FILE_NOT_FOUND},
      {"missing folder", WinPath(HomeDir()) + u"\\nowhere\\TAVLIN_K.KEY", CRYPT_KEYS_MISSING, ERROR_FILE_NOT_FOUND},
      {"world-readable", WriteKeyFile("a.key", text, 0644), CRYPT_KEYS_UNPROTECTED, ERROR_ACCESS_DENIED},
      {"group-readable", WriteKeyFile("b.key", text, 0640), CRYPT_KEYS_UNPROTECTED, ERROR_ACCESS_DENIED},
      {"group-writable", WriteKeyFile("c.key", text, 0620), CRYPT_KEYS_UNPROTECTED, ERROR_ACCESS_DENIED},
      {"world-writable", WriteKeyFile("d.key", text, 0602), CRYPT_KEYS_UNPROTECTED, ERROR_ACCESS_DENIED},
      {"a folder", WinPath(HomeDir() + "/keys/folder.key"), CRYPT_KEYS_UNPROTECTED, ERROR_ACCESS_DENIED},
      {"truncated", WriteKeyFile("e.key", text.substr(0, text.size() / 2)), CRYPT_KEYS_INVALID, ERROR_INVALID_DATA},
      {"empty", WriteKeyFile("f.key", ""), CRYPT_KEYS_INVALID, ERROR_INVALID_DATA},
      {"not a permutation", WriteKeyFile("g.key", Join(swapped)), CRYPT_KEYS_INVALID, ERROR_INVALID_DATA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Crypt_SetKeyFile(c.path.c_str()));
    EXPECT_EQ(Crypt_GetKeyStatus(), c.status);
    SetLastError(0);
    EXPECT_EQ(Crypt_GetKeyMaterial(), nullptr);
    EXPECT_EQ(GetLastError(), c.error);

    // Enciphering fails with out length 0 and no plain text left behind.
    Bytes data = Text("password"), zeros(16, 0);
    data.resize(16);
    int out = -1;
    EXPECT_FALSE(Crypt_DesEncrypt(data.data(), 8, TRUE, &out, 1, 0));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(data, zeros);
    data = Text("password");
    data.resize(16);
    out = -1;
    EXPECT_FALSE(Crypt_AesEncrypt(data.data(), 8, 0, "", &out, 1, 0));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(data, zeros);

    // Deciphering fails and leaves the data alone.
    Bytes cipher(16, 0x77);
    out = -1;
    EXPECT_FALSE(Crypt_DesDecrypt(cipher.data(), 16, TRUE, 1, 0));
    EXPECT_FALSE(Crypt_AesDecrypt(cipher.data(), 16, "", &out, 1, 0));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(cipher, Bytes(16, 0x77));
    char phrase[CRYPT_PASSPHRASE_LEN] = {'x'};
    EXPECT_FALSE(Crypt_LookupPassPhrase(1, 0, phrase));
    EXPECT_FALSE(Crypt_PermutePassPhrase(phrase, "ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(phrase[0], 'x');

    // The caller's own pass phrase needs no key material.
    data = Text("password");
    data.resize(16);
    EXPECT_TRUE(Crypt_AesEncrypt(data.data(), 8, 0, "47193528604718395260", &out, 0, 0));
    EXPECT_EQ(out, 16);
  }
  // Pointed back at a good file, the module works again.
  ASSERT_TRUE(Crypt_SetKeyFile(keyFile_.c_str()));
  EXPECT_EQ(Crypt_GetKeyStatus(), CRYPT_KEYS_OK);
}

TEST(CipherKeyText, MalformedTextsAreRefused) {
  using Lines = std::vector<std::string>;
  auto replace = [](const char *prefix, std::string by) {
    return [prefix, by](Lines &l) {
      for (auto &line : l)
        if (line.rfind(prefix, 0) == 0) {
          line = by;
          return;
        }
    };
  };
  auto drop = [](const char *prefix) {
    return [prefix](Lines &l) {
      for (size_t i = 0; i < l.size(); ++i)
        if (l[i].rfind(prefix, 0) == 0) {
          l.erase(l.begin() + static_cast<long>(i));
          return;
        }
    };
  };
  auto add = [](std::string line) { return [line](Lines &l) { l.push_back(line); }; };
  struct Case {
    const char *what;
    std::function<void(Lines &)> change;
  };
  const Case cases[] = {
      {"no header", drop("tavlin-keys")},
      {"another version", replace("tavlin-keys", "tavlin-keys 2")},
      {"22 DES rows", drop("des 5 ")},
      {"24 DES rows", add("des 11 0 0102030405060708")},
      {"9 distinct DES key ids", replace("des 3 0 ", "des 2 22 0102030405060708")},
      {"a key id's rows apart", replace("des 10 101 ", "des 1 13 0102030405060708")},
      {"a key id and model id twice", replace("des 1 12 ", "des 1 11 0102030405060708")},
      {"a DES key of 15 digits", replace("des 3 0 ", "des 3 0 010203040506070")},
      {"a DES key with a non-hex digit", replace("des 3 0 ", "des 3 0 01020304050607G8")},
      {"an all-zero DES key", replace("des 3 0 ", "des 3 0 0000000000000000")},
      {"a row with key id -1", replace("des 3 0 ", "des -1 0 0102030405060708")},
      {"a key id beyond int32", replace("des 3 0 ", "des 4294967299 0 0102030405060708")},
      {"an extra field", replace("des 3 0 ", "des 3 0 0102030405060708 x")},
      {"no DES fallback", drop("des-fallback")},
      {"two DES fallbacks", add("des-fallback 0102030405060708")},
      {"16 pass phrases", drop("phrase 9 ")},
      {"18 pass phrases", add("phrase 18 0 ABCDEFGHIJKLMNOPQRST")},
      {"a pass phrase twice", replace("phrase 9 ", "phrase 8 0 ABCDEFGHIJKLMNOPQRST")},
      {"a pass phrase with a model id", replace("phrase 9 ", "phrase 9 3 ABCDEFGHIJKLMNOPQRST")},
      {"a pass phrase of 19 characters", replace("phrase 9 ", "phrase 9 0 ABCDEFGHIJKLMNOPQRS")},
      {"a pass phrase of 21 characters", replace("phrase 9 ", "phrase 9 0 ABCDEFGHIJKLMNOPQRSTU")},
      {"no pass-phrase fallback", drop("phrase-fallback")},
      {"no default pass phrase", drop("default-phrase")},
      {"two default pass phrases", add("default-phrase ABCDEFGHIJKLMNOPQRST")},
      {"a default pass phrase of 19 characters", replace("default-phrase", "default-phrase ABCDEFGHIJKLMNOPQRS")},
      {"no permutation", drop("phrase-permutation")},
      {"a permutation of 19 positions",
       replace("phrase-permutation", "phrase-permutation 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18")},
      {"a permutation position out of range",
       replace("phrase-permutation", "phrase-permutation 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 20")},
      {"a DES key order with a repeat", replace("des-key-order", "des-key-order 0 1 2 3 4 5 6 6")},
      {"no DES key order", drop("des-key-order")},
      {"an unknown entry", add("aes 1 0 00")},
      {"17 AES family rows", drop("aes-family AF9 ")},
      {"19 AES family rows", add("aes-family AX 1 0")},
      {"an AES family row with a model id", replace("aes-family AF9 ", "aes-family AF9 9 4")},
      {"24 DES family rows", drop("des-family DF9 ")},
      {"26 DES family rows", add("des-family DX 1 0")},
      {"a family name of 16 characters", replace("des-family DF9 ", "des-family ABCDEFGHIJKLMNOP 9 0")},
      {"a family row without its model id", replace("des-family DF9 ", "des-family DF9 9")},
      {"a line of 201 characters", add("# " + std::string(199, 'x'))},
      {"a byte outside ASCII", add("# caf\xc3\xa9")},
      {"a NUL byte", add(std::string("# a\0b", 5))},
  };
  for (const Case &c : cases) {
    Lines lines = KeyLines();
    c.change(lines);
    std::string text = Join(lines);
    CryptKeyMaterial keys;
    memset(&keys, 0xAB, sizeof keys);
    int line = -1;
    const char *reason = nullptr;
    EXPECT_FALSE(Crypt_ParseKeyMaterial(text.data(), static_cast<DWORD>(text.size()), &keys, &line, &reason))
        << c.what;
    EXPECT_NE(reason, nullptr) << c.what;
    EXPECT_GE(line, 0);
    CryptKeyMaterial zero = {};
    EXPECT_EQ(memcmp(&keys, &zero, sizeof keys), 0) << c.what << ": nothing of a refused file is kept";
  }
  // The unchanged text, with Windows line ends and blank and comment lines.
  std::string text;
  for (const auto &l : KeyLines()) text += "  " + l + "\r\n\n\t# comment\r\n";
  CryptKeyMaterial keys;
  EXPECT_TRUE(Crypt_ParseKeyMaterial(text.data(), static_cast<DWORD>(text.size()), &keys, nullptr, nullptr));
  EXPECT_EQ(std::string(keys.achDefaultPassPhrase, CRYPT_PASSPHRASE_LEN), kDefaultPhrase);
  EXPECT_FALSE(Crypt_ParseKeyMaterial(text.data(), CRYPT_KEY_FILE_MAX + 1, &keys, nullptr, nullptr));
}

TEST_F(CipherTest, RefusalsAreReportedWithoutKeyBytes) {
  std::vector<std::string> lines = KeyLines();
  lines.push_back("des 11 0 C0FFEE00BADC0DE1 extra");
  std::u16string path = WriteKeyFile("bad.key", Join(lines));
  setenv("TAVLIN_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Crypt_SetKeyFile(path.c_str()));
  EXPECT_EQ(Crypt_GetKeyStatus(), CRYPT_KEYS_INVALID);
  std::string report = testing::internal::GetCapturedStderr();
  unsetenv("TAVLIN_DEBUG");
  EXPECT_NE(report.find("line " + std::to_string(lines.size())), std::string::npos) << report;
  EXPECT_EQ(report.find("C0FFEE"), std::string::npos) << report;
}

TEST(CipherKeyFile, InstalledFileIsOwnerOnlyAndValid) {
  std::string path = TestBinDir() + "/TAVLIN_K.KEY";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CryptKeyMaterial keys;
  ASSERT_EQ(Crypt_ReadKeyFile(WinPath(path).c_str(), &keys), CRYPT_KEYS_OK);
  EXPECT_EQ(keys.aDesKeys[CRYPT_DES_KEY_ROWS].nKeyId, CRYPT_FALLBACK_KEY_ID);
  EXPECT_EQ(keys.aPassPhrases[CRYPT_PASSPHRASE_ROWS].nKeyId, CRYPT_FALLBACK_KEY_ID);
  // Key id 1 model id 0, the default of the credential and job settings, has
  // rows of its own in both tables.
  EXPECT_EQ(keys.aDesKeys[Crypt_SelectDesKeyRow(&keys, 1, 0)].nKeyId, 1);
  EXPECT_EQ(keys.aPassPhrases[Crypt_SelectPassPhraseRow(&keys, 1, 0)].nKeyId, 1);
  // The credentials' default pass phrase keeps the value the printers know.
  EXPECT_EQ(std::string(keys.achDefaultPassPhrase, CRYPT_PASSPHRASE_LEN), "47193528604718395260");
}

TEST(CipherKeyFile, DefaultFileIsBesideTheModule) {
  ASSERT_TRUE(Crypt_SetKeyFile(nullptr));
  WCHAR path[MAX_PATH], module[MAX_PATH];
  ASSERT_TRUE(Crypt_GetKeyFilePath(path, MAX_PATH));
  // This test program links the module itself, so the file is looked for
  // beside the program.
  DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::u16string expected(module, n);
  expected = expected.substr(0, expected.rfind(u'\\') + 1) + CRYPT_KEY_FILE_NAME;
  EXPECT_EQ(std::u16string(path), expected);
  WCHAR small[8];
  EXPECT_FALSE(Crypt_GetKeyFilePath(small, 8));
}

}  // namespace
