// Key material of the cipher module: the DES key table, the AES pass-phrase
// table, the pass-phrase permutation, the DES key byte order, the default
// pass phrase of the credential cipher (the AES pass phrase of key id 0 for a
// printer that has no key text of its own), and the machine-family tables
// that choose the key id and model id of the job values for each cipher.
//
// The values are an installed setting, not code: the file TAVLIN_K.KEY beside
// the library that links this module (its text format is described in its
// source, data/TAVLIN_K.keys). Each library holds its own copy of the
// material; it is read once per process, at the first need, and kept. The
// file must be a regular file that belongs to the process's user (or to
// root) and that neither the group nor others may read or write. Anything
// else, a missing file, or a file that is not exactly of the expected shape
// leaves the module without key material: the operations that need it fail
// (see cipher.h). Key bytes are never logged; a refused file is reported
// through OutputDebugString by its reason and line only.
#pragma once

#include <win/windows.h>

#include <cstdint>

#define CRYPT_KEY_FILE_NAME u"TAVLIN_K.KEY"

#define CRYPT_DES_KEY_ROWS 23       // rows of the DES key table, the fallback row not counted
#define CRYPT_DES_KEY_IDS 10        // distinct key ids of the DES key table
#define CRYPT_PASSPHRASE_ROWS 17    // rows of the pass-phrase table, the fallback row not counted
#define CRYPT_PASSPHRASE_LEN 20     // characters of a pass phrase (not terminated)
#define CRYPT_FALLBACK_KEY_ID (-1)  // key id of both fallback rows
#define CRYPT_KEY_FILE_MAX 65536    // larger key files are refused
#define CRYPT_AES_FAMILY_ROWS 18    // rows of the machine-family table of the job values' AES
#define CRYPT_DES_FAMILY_ROWS 25    // rows of the machine-family table of the job values' DES
#define CRYPT_FAMILY_NAME_SIZE 16   // a family name: at most 15 characters and a terminator

struct CryptDesKeyRow {
  int32_t nKeyId;
  int32_t nModelId;
  BYTE abKey[8];  // stored order; Crypt_DesKeyOrder gives the order of the DES key
};

struct CryptPassPhraseRow {
  int32_t nKeyId;
  int32_t nModelId;
  char achPassPhrase[CRYPT_PASSPHRASE_LEN];
};

// A machine family and the key id and model id that select its key
// material for the job values.
struct CryptFamilyRow {
  char szFamily[CRYPT_FAMILY_NAME_SIZE];
  int32_t nKeyId;
  int32_t nModelId;
};

// The whole key material. The fallback rows are the last row of each table.
struct CryptKeyMaterial {
  CryptDesKeyRow aDesKeys[CRYPT_DES_KEY_ROWS + 1];
  CryptPassPhraseRow aPassPhrases[CRYPT_PASSPHRASE_ROWS + 1];
  BYTE abPermutation[CRYPT_PASSPHRASE_LEN];  // character i moves to position abPermutation[i]
  BYTE abDesKeyOrder[8];                     // byte n of the DES key is stored byte abDesKeyOrder[n]
  char achDefaultPassPhrase[CRYPT_PASSPHRASE_LEN];  // used as it stands (not permuted)
  CryptFamilyRow aAesFamilies[CRYPT_AES_FAMILY_ROWS];  // job values enciphered with AES
  CryptFamilyRow aDesFamilies[CRYPT_DES_FAMILY_ROWS];  // job values enciphered with DES
};

// Why the key material is or is not usable.
enum CryptKeyStatus {
  CRYPT_KEYS_NOT_LOADED = 0,  // not looked for yet
  CRYPT_KEYS_OK = 1,
  CRYPT_KEYS_MISSING = 2,      // no file, or its path cannot be had
  CRYPT_KEYS_UNREADABLE = 3,   // the file exists but cannot be opened or read
  CRYPT_KEYS_UNPROTECTED = 4,  // not a regular file, open to group or others, or another user's
  CRYPT_KEYS_INVALID = 5,      // not of the expected format or shape
};

// Parses key-file text of cbText bytes (no terminator needed) into *pKeys.
// FALSE when the text is not exactly of the documented format and shape; then
// *pKeys is cleared and, when given, *pnLine receives the line at fault (0 for
// the file as a whole) and *ppszReason a short description without key bytes.
BOOL Crypt_ParseKeyMaterial(const char *pText, DWORD cbText, CryptKeyMaterial *pKeys, int *pnLine,
                            const char **ppszReason);

// Reads and checks the key file at pszPath (a Windows path). Returns the
// status; *pKeys holds the material only for CRYPT_KEYS_OK and is cleared
// otherwise.
CryptKeyStatus Crypt_ReadKeyFile(LPCWSTR pszPath, CryptKeyMaterial *pKeys);

// The module's key material, read at the first call of the process; null when
// it is not usable (GetLastError: ERROR_FILE_NOT_FOUND for a missing file,
// ERROR_ACCESS_DENIED for an unreadable or unprotected one, ERROR_INVALID_DATA
// for a malformed one). The result stays valid until Crypt_SetKeyFile.
const CryptKeyMaterial *Crypt_GetKeyMaterial(void);

// The status of the module's key material (reading it first when needed).
CryptKeyStatus Crypt_GetKeyStatus(void);

// Points the module at another key file (a Windows path), or back at the file
// beside the library with null. The material read so far is wiped and the new
// file is read at the next need. For tests and tools; not to be called while
// another thread enciphers.
BOOL Crypt_SetKeyFile(LPCWSTR pszPath);

// The path of the key file the module reads (the one set by Crypt_SetKeyFile,
// else TAVLIN_K.KEY in the folder of the module that links this code). FALSE
// when it cannot be had or does not fit in cchPath units.
BOOL Crypt_GetKeyFilePath(LPWSTR pszPath, DWORD cchPath);

// Row selection, the same for both tables: the first row with the key id;
// none, the fallback row. When the requested model id is 0 that first row is
// the result; otherwise that row and the rows directly after it with the same
// key id are searched for the model id, and the fallback row is the result
// when none has it. The result is an index into the table (the fallback row is
// the last index).
int Crypt_SelectDesKeyRow(const CryptKeyMaterial *pKeys, int nKeyId, int nModelId);
int Crypt_SelectPassPhraseRow(const CryptKeyMaterial *pKeys, int nKeyId, int nModelId);

// Writes zeros that the compiler may not drop.
void Crypt_Wipe(void *p, size_t cb);
