// Job values of the template lines: the producers that a placeholder's key
// names, and the cipher that an encrypted placeholder asks for.
#pragma once

#include <win/windows.h>

struct PDEV;

// One placeholder's request.
struct JobValueRequest {
  LPCSTR pszKey;   // the key, at most 31 characters
  BOOL bApi;       // the API form was used
  BOOL bUtf8;      // the value is wanted in UTF-8
  DWORD cbMax;     // value bytes allowed (the buffer holds one more)
};

// Writes the value of a key into the zero-filled buffer (at most cbMax bytes).
// 1 produced (possibly empty), 0 failed: the line is then not written. A key
// outside the vocabulary gives an empty value and 1; a key of the vocabulary
// whose producer is not available fails.
typedef int (*JobValueProducer)(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Job_ProduceValue(PDEV *pPdev, const JobValueRequest &request, char *pszValue);

// Replaces the zero-terminated value in the buffer by its cipher bytes and
// returns their count; 0 when it cannot be enciphered. nCipher: 1 DES, 2 AES.
typedef DWORD (*JobValueCipher)(PDEV *pPdev, int nCipher, BYTE *pValue, DWORD cbCapacity, DWORD cbMax);
// The cipher in use; null (every encrypted value fails) until one is set.
extern JobValueCipher g_pfnJobValueCipher;
