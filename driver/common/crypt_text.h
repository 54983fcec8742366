// Credential cipher front end: enciphers and deciphers zero-terminated texts
// (passwords, department and secure-print codes, the device encryption key)
// in their own buffers, with the cipher and key material the device
// description names.
//
// The settings come from the "UI_Encryption" key/value section of
// TAVLIN_D.XDT: "Encryption" (AES, DES or none), "EncKeyID" and "ModelID".
// DES texts are padded with '+' to 64 characters and always encipher to 72
// bytes. AES texts are padded to whole 16-byte blocks; the 20-character pass
// phrase is the key material's row for the key id, or, for key id 0, the
// printer's own key text derived from its random printer data
// "InitDataBackup" (written by Crypt_SetUIAesKeyInfo), or the installed
// default pass phrase when the printer has none.
//
// Every function works in place; a null buffer gives 0. Sizes are byte
// counts; negative sizes count as 0. Nothing at or after pBuffer + cbBuffer is
// read or written. Cipher texts are binary: callers keep them as REG_BINARY
// values or byte fields with their length.
//
// Concurrency: the settings are written at library start and only read
// afterwards; the printer key texts are kept per printer under a lock. The
// DES key schedule of the cipher module is module-wide, so enciphering and
// deciphering with DES are not reentrant across threads.
#pragma once

#include <win/windows.h>

#include "cipher.h"
#include "xdt_reader.h"

#define CRYPT_MODE_NONE 0
#define CRYPT_MODE_DES 1
#define CRYPT_MODE_AES 2

#define CRYPT_DES_TEXT_LEN 64    // DES texts are filled with '+' to this length ...
#define CRYPT_DES_CIPHER_LEN 72  // ... and encipher to this many bytes
#define CRYPT_DES_BUFFER 73      // room Crypt_DesEncryptText needs: the cipher text and a zero after it

#define CRYPT_KEY_TEXT_SIZE 21              // a printer key text: 20 hexadecimal digits and a terminator
#define CRYPT_INIT_DATA_NAME u"InitDataBackup"  // printer data the printer key text is derived from
#define CRYPT_INIT_DATA_SIZE 64             // four GUIDs
#define CRYPT_INIT_DATA_MIN 42              // shorter values are not used

// The cipher settings of this library.
struct CryptSettings {
  int EncryptionMode;  // CRYPT_MODE_NONE, CRYPT_MODE_DES or CRYPT_MODE_AES; default none
  int nKeyId;          // "EncKeyID"; default 1
  int nModelId;        // "ModelID"; default 0
};
extern CryptSettings g_CryptSettings;

// Puts the settings back to their defaults (mode 0, key id 1, model id 0).
void Crypt_ResetEncryptionSettings(void);

// Reads the rows of section "UI_Encryption" (rows of two 32-byte fields, key
// and value, both compared without regard to case and whole): "Encryption"
// "AES" gives mode 2, "DES" mode 1, any other text 0; "EncKeyID" and
// "ModelID" are decimal numbers. A value that is not a decimal number keeps
// the setting as it was (reported to the debugger). Rows with other keys are
// ignored; a null file or a missing section leaves the settings as they are.
void Crypt_ReadEncryptionSettings(XdtFile *pFile);

// The installed default pass phrase (20 characters, not terminated), a
// setting of the key file. FALSE, abPassPhrase untouched, without usable key
// material.
BOOL Crypt_GetDefaultPassPhrase(char abPassPhrase[CRYPT_PASSPHRASE_LEN]);

// What the user-interface library's export SetUIAesKeyInfo does: when the key
// id is 0, writes four new GUIDs (64 bytes, REG_BINARY) as the printer's
// "InitDataBackup", replacing an earlier value, and forgets the key text this
// library kept for that printer. Nothing is written when the key id is not 0
// or a GUID cannot be made. TRUE when the value was written. The handle needs
// PRINTER_ACCESS_ADMINISTER.
BOOL Crypt_SetUIAesKeyInfo(HANDLE hPrinter);

// The printer's key text: 20 upper-case hexadecimal digits, two per i = 0..9
// of (byte i + byte n-1-i) mod 256 of its n-byte "InitDataBackup". Derived at
// the first need and kept for the rest of the process, per printer (by the
// printer's name, without regard to case). FALSE, szKeyText untouched, when
// the key id is not 0, or the printer has no "InitDataBackup" of at least 42
// bytes.
BOOL Crypt_GetPrinterKeyText(HANDLE hPrinter, char szKeyText[CRYPT_KEY_TEXT_SIZE]);

// Forgets every kept printer key text (for tests and tools).
void Crypt_ForgetPrinterKeyTexts(void);

// Enciphers the text in pBuffer by the setting's mode: 1 Crypt_DesEncryptText,
// 2 Crypt_AesEncryptString with the printer's key text and the configured
// ids, 0 nothing. Returns the cipher length (mode 0: the text's length), 0
// when nothing could be enciphered; when 0 < result < cbBuffer, byte result
// becomes 0.
int Crypt_EncryptText(HANDLE hPrinter, BYTE *pBuffer, int cbBuffer);

// Deciphers cbCipher bytes in pBuffer by the setting's mode. DES: the padding
// is removed and the text ends at its first '+' (every byte of the buffer
// from there on becomes 0); a cipher text that cannot be deciphered, or that
// does not end within the buffer, leaves the buffer cleared and gives 0. AES:
// Crypt_AesDecryptString with the printer's key text and the configured ids.
// Mode 0: the text's length. Returns the plain length; when 0 < result <
// cbBuffer, byte result becomes 0. A cipher length of 0 or above cbBuffer
// gives 0.
int Crypt_DecryptText(HANDLE hPrinter, BYTE *pBuffer, int cbCipher, int cbBuffer);

// AES whatever the mode, unless it is 0: mode 2 with the printer's key text
// and the configured ids, mode 1 with key id 1 and model id 0; mode 0 returns
// the text's length. Results as Crypt_EncryptText / Crypt_DecryptText.
int Crypt_EncryptTextAes(HANDLE hPrinter, BYTE *pBuffer, int cbBuffer);
int Crypt_DecryptTextAes(HANDLE hPrinter, BYTE *pBuffer, int cbCipher, int cbBuffer);

// The text (at most 64 characters count; a longer one loses the rest) filled
// with '+' to 64 characters, bytes 64 to 72 cleared, and the 64 bytes
// enciphered with DES and a pad block under the configured ids: returns 72,
// with byte 72 zero. 0 when the buffer has fewer than 73 bytes or the key
// material is missing (the buffer's first 64 bytes are then cleared).
int Crypt_DesEncryptText(BYTE *pBuffer, int cbBuffer);

// AES-256-CBC of the n-byte text with p = 16 - n mod 16 pad bytes (each p -
// 1): returns the padded length, 0 when cbBuffer is below it, the text does
// not end within the buffer, or the key material is missing. pPassPhrase: 20
// characters, null for the default pass phrase; not used when nKeyId is not 0.
int Crypt_AesEncryptString(BYTE *pBuffer, int cbBuffer, const char *pPassPhrase, int nKeyId, int nModelId);

// Deciphers cbCipher bytes (a multiple of 16, at most cbBuffer). The last byte
// v gives the plain length cbCipher - v - 1 and the last v + 1 bytes become 0;
// a v above 15 or one that leaves no room makes the cipher text invalid: 0,
// the buffer deciphered but not cut. 0 for a cipher length of 0.
int Crypt_AesDecryptString(BYTE *pBuffer, int cbCipher, int cbBuffer, const char *pPassPhrase, int nKeyId,
                           int nModelId);
