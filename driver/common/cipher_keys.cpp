/*
 * Reads a key file once per process into one module-wide CryptKeyMaterial, checks it line by line
 * and then table by table, and picks table rows by key id and model id. Crypt_GetKeyMaterial and
 * Crypt_GetKeyStatus go through LoadOnce. LoadOnce finds the path (the override, else the file
 * beside the module) and calls Crypt_ReadKeyFile, which checks the file's type, mode, owner and
 * size before Crypt_ParseKeyMaterial sees its bytes. g_lock guards the override path and the
 * loading, and g_status lets later readers skip the lock. Any result, failure included, stays
 * until Crypt_SetKeyFile wipes the material and resets the status.
 */
#include "cipher_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include <standin/paths.h>

#include "module_path.h"

namespace {

// The longest line accepted, measured after a trailing carriage return is dropped: 200 characters
// pass, 201 fail the whole parse.
constexpr DWORD kMaxLine = 200;
constexpr int kMaxTokens = 24;  // the longest entry, the permutation, has 21

// One line split into tokens (views into the text).
struct Line {
  // Views into the caller's text, so a Line is valid only while that text lives; slots past count
  // may still hold an earlier line's tokens.
  std::string_view tokens[kMaxTokens];
  int count;
};

// Only space and tab split tokens; other control characters never get here, since the parser
// refuses them first.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits text into tokens; false when it has more than kMaxTokens.
bool SplitLine(std::string_view text, Line &line) {
  line.count = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) break;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Checked only when one more token is found, so exactly kMaxTokens tokens fit and trailing
    // blanks never cause a refusal.
    if (line.count == kMaxTokens) return false;
    line.tokens[line.count++] = text.substr(start, i - start);
  }
  return true;
}

// A decimal int32: an optional '-', then 1 to 10 digits.
bool ParseInt(std::string_view t, int32_t &value) {
  // A lone "-" is empty once its prefix goes and fails the length test; a leading '+' is not
  // accepted.
  bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  // Ten digits keep v within int64, so the loop cannot overflow; the range test then trims to
  // int32: "-2147483648" passes, "2147483648" fails.
  if (t.empty() || t.size() > 10) return false;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits per byte, high nibble first: "0A" gives 0x0A. An all-zero key returns false,
// though its bytes are already written to key.
bool ParseDesKey(std::string_view t, BYTE key[8]) {
  if (t.size() != 16) return false;
  bool anySet = false;
  for (int i = 0; i < 8; ++i) {
    int hi = HexDigit(t[2 * i]), lo = HexDigit(t[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    key[i] = static_cast<BYTE>(hi << 4 | lo);
    anySet = anySet || key[i] != 0;
  }
  return anySet;
}

// Exactly CRYPT_PASSPHRASE_LEN characters from 0x21 to 0x7E, copied without a terminator.
bool ParsePassPhrase(std::string_view t, char phrase[CRYPT_PASSPHRASE_LEN]) {
  if (t.size() != CRYPT_PASSPHRASE_LEN) return false;
  for (int i = 0; i < CRYPT_PASSPHRASE_LEN; ++i) {
    if (t[i] < 0x21 || t[i] > 0x7E) return false;
    phrase[i] = t[i];
  }
  return true;
}

// A family name: 1 to 15 printable characters without blanks.
bool ParseFamilyName(std::string_view t, char name[CRYPT_FAMILY_NAME_SIZE]) {
  // One byte is kept for the terminator, so at most CRYPT_FAMILY_NAME_SIZE - 1 characters.
  if (t.empty() || t.size() >= CRYPT_FAMILY_NAME_SIZE) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] < 0x21 || t[i] > 0x7E) return false;
    name[i] = t[i];
  }
  name[t.size()] = 0;
  return true;
}

// "aes-family NAME KEY-ID MODEL-ID" or "des-family NAME KEY-ID MODEL-ID".
bool ParseFamilyRow(const Line &line, CryptFamilyRow &row) {
  // The keyword in tokens[0] is matched by the caller. A failure can leave the row partly written,
  // and the key id reserved for fallback rows is refused.
  return line.count == 4 && ParseFamilyName(line.tokens[1], row.szFamily) && ParseInt(line.tokens[2], row.nKeyId) &&
         ParseInt(line.tokens[3], row.nModelId) && row.nKeyId != CRYPT_FALLBACK_KEY_ID;
}

// count positions, each of 0..count-1 exactly once.
bool ParsePermutation(const Line &line, int count, BYTE *out) {
  // line.count includes the keyword, so 20 positions need 21 tokens.
  if (line.count != count + 1) return false;
  // Sized for the larger of the two counts the parser passes (20 and 8).
  bool seen[CRYPT_PASSPHRASE_LEN] = {};
  for (int i = 0; i < count; ++i) {
    int32_t v;
    // The range test comes before seen[v] so the index stays in bounds, and a repeated position
    // fails.
    if (!ParseInt(line.tokens[i + 1], v) || v < 0 || v >= count || seen[v]) return false;
    seen[v] = true;
    out[i] = static_cast<BYTE>(v);
  }
  return true;
}

// The whole-table checks once every row is in.
const char *CheckTables(const CryptKeyMaterial &k) {
  // Counts key-id groups and requires the rows of each key id to stand together: key ids 3,3,5
  // make two groups, while 3,5,3 fail at the third row.
  int distinct = 0;
  for (int i = 0; i < CRYPT_DES_KEY_ROWS; ++i) {
    const CryptDesKeyRow &r = k.aDesKeys[i];
    // This row continues the group above: its model id is compared with every earlier row of the
    // group, walking back until the key id changes.
    if (i > 0 && k.aDesKeys[i - 1].nKeyId == r.nKeyId) {
      // Another model of the key id above: its model id must be new.
      for (int j = i - 1; j >= 0 && k.aDesKeys[j].nKeyId == r.nKeyId; --j)
        if (k.aDesKeys[j].nModelId == r.nModelId) return "DES key table: a key id and model id appear twice";
      continue;
    }
    // The first row of a key id: no earlier group may have it.
    for (int j = 0; j < i; ++j)
      if (k.aDesKeys[j].nKeyId == r.nKeyId) return "DES key table: the rows of a key id do not stand together";
    ++distinct;
  }
  // The fallback row at index CRYPT_DES_KEY_ROWS is not examined here.
  if (distinct != CRYPT_DES_KEY_IDS) return "DES key table: not 10 distinct key ids";
  // Pass-phrase rows all have model id 0, so a second row with the same key id could never be
  // selected; duplicates are refused.
  for (int i = 0; i < CRYPT_PASSPHRASE_ROWS; ++i)
    for (int j = 0; j < i; ++j)
      if (k.aPassPhrases[j].nKeyId == k.aPassPhrases[i].nKeyId) return "pass-phrase table: a key id appears twice";
  // Null means the tables pass; any other value is the refusal reason.
  return nullptr;
}

// Module-wide state: the material, its status and the file it comes from.
std::mutex g_lock;
// Holds NOT_LOADED until LoadOnce finishes; after that, any value (success or failure) is kept
// until Crypt_SetKeyFile resets it.
std::atomic<int> g_status{CRYPT_KEYS_NOT_LOADED};
// Written only under g_lock while g_status is NOT_LOADED; Crypt_GetKeyMaterial hands out its
// address only when the status is OK.
CryptKeyMaterial g_keys;
std::u16string g_overridePath;  // empty: the file beside the module

// Any object of this module: its address names the library that links it.
const int g_moduleAnchor = 0;

// The texts passed in this file are fixed strings and never key bytes. A line above 0 adds the
// line number, and snprintf cuts the message to the buffer.
void ReportRefusal(const char *what, int line, const char *reason) {
  char text[256];
  if (line > 0)
    snprintf(text, sizeof text, "cipher key file refused: %s (line %d: %s)\n", what, line, reason);
  else
    snprintf(text, sizeof text, "cipher key file refused: %s%s%s\n", what, reason ? ": " : "", reason ? reason : "");
  OutputDebugStringA(text);
}

// Turns a status into the Win32 error that Crypt_GetKeyMaterial sets; CRYPT_KEYS_INVALID and any
// unlisted value give ERROR_INVALID_DATA.
DWORD ErrorOf(CryptKeyStatus status) {
  switch (status) {
    case CRYPT_KEYS_OK: return NO_ERROR;
    case CRYPT_KEYS_MISSING: return ERROR_FILE_NOT_FOUND;
    case CRYPT_KEYS_UNREADABLE:
    case CRYPT_KEYS_UNPROTECTED: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_DATA;
  }
}

// Crypt_GetKeyFilePath with the lock held.
BOOL KeyFilePath(LPWSTR pszPath, DWORD cchPath) {
  // The output is emptied first, so this function's own failure paths leave an empty string.
  if (!pszPath || cchPath == 0) return FALSE;
  pszPath[0] = 0;
  if (!g_overridePath.empty()) {
    // Room is needed for the terminator: a 10-unit path needs cchPath of at least 11.
    if (g_overridePath.size() + 1 > cchPath) return FALSE;
    // The loop runs through index size, so the terminator from c_str is copied too.
    for (size_t i = 0; i <= g_overridePath.size(); ++i) pszPath[i] = g_overridePath.c_str()[i];
    return TRUE;
  }
  HMODULE hModule = nullptr;
  // The address of g_moduleAnchor finds the library that holds this code rather than the host
  // executable; the refcount is unchanged, so no FreeLibrary is owed.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&g_moduleAnchor), &hModule))
    return FALSE;
  return Mod_GetSiblingPath(hModule, CRYPT_KEY_FILE_NAME, pszPath, cchPath);
}

// Reads the key material under the lock when it has not been read yet.
CryptKeyStatus LoadOnce() {
  // This acquire pairs with the release store below, so a thread that sees a final status also
  // sees g_keys filled.
  int status = g_status.load(std::memory_order_acquire);
  if (status != CRYPT_KEYS_NOT_LOADED) return static_cast<CryptKeyStatus>(status);
  std::lock_guard<std::mutex> guard(g_lock);
  // Checked again under the lock, since another thread may have loaded while this one waited.
  status = g_status.load(std::memory_order_relaxed);
  if (status != CRYPT_KEYS_NOT_LOADED) return static_cast<CryptKeyStatus>(status);
  // Crypt_SetKeyFile refuses overrides of MAX_PATH units or more, so an override always fits here
  // with its terminator.
  WCHAR path[MAX_PATH];
  CryptKeyStatus result = CRYPT_KEYS_MISSING;
  if (KeyFilePath(path, MAX_PATH)) result = Crypt_ReadKeyFile(path, &g_keys);
  else ReportRefusal("its path cannot be had", 0, nullptr);
  // Stored only after g_keys is written, and failures are stored too, so a bad file is not read
  // again at each call.
  g_status.store(result, std::memory_order_release);
  return result;
}

}  // namespace

// Volatile byte stores keep the writes from being dropped; a cb of 0 writes nothing.
void Crypt_Wipe(void *p, size_t cb) {
  volatile BYTE *b = static_cast<volatile BYTE *>(p);
  while (cb--) *b++ = 0;
}

BOOL Crypt_ParseKeyMaterial(const char *pText, DWORD cbText, CryptKeyMaterial *pKeys, int *pnLine,
                            const char **ppszReason) {
  if (pnLine) *pnLine = 0;
  if (ppszReason) *ppszReason = nullptr;
  if (!pKeys) return FALSE;
  // Wiped first, so fields the file does not set are zero and family names end at their
  // terminator.
  Crypt_Wipe(pKeys, sizeof *pKeys);
  // Every refusal wipes what has been parsed so far, so partial material never survives a failure.
  auto fail = [&](int line, const char *reason) -> BOOL {
    Crypt_Wipe(pKeys, sizeof *pKeys);
    if (pnLine) *pnLine = line;
    if (ppszReason) *ppszReason = reason;
    return FALSE;
  };
  if (!pText) return fail(0, "no text");
  if (cbText > CRYPT_KEY_FILE_MAX) return fail(0, "file too large");

  std::string_view text(pText, cbText);
  bool header = false, desOrder = false, permutation = false, desFallback = false, phraseFallback = false,
       defaultPhrase = false;
  int desRows = 0, phraseRows = 0, aesFamilyRows = 0, desFamilyRows = 0, lineNo = 0;
  Line line;
  size_t pos = 0;
  // Lines end at '\n', and a last line without one is still parsed; empty text yields no lines and
  // fails at the header check.
  while (pos < text.size()) {
    ++lineNo;
    size_t end = text.find('\n', pos);
    std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // CRLF endings are accepted by dropping one trailing carriage return.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.size() > kMaxLine) return fail(lineNo, "line too long");
    // Only tab and 0x20..0x7E pass, so a NUL, an inner carriage return or any non-ASCII byte
    // refuses the whole file.
    for (char c : raw)
      if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return fail(lineNo, "a character other than printable ASCII");
    size_t firstChar = raw.find_first_not_of(" \t");
    // Blank lines and lines whose first non-blank is '#' are skipped, even before the header; a
    // '#' after that point is an ordinary token.
    if (firstChar == std::string_view::npos || raw[firstChar] == '#') continue;
    if (!SplitLine(raw, line)) return fail(lineNo, "too many fields");

    std::string_view kw = line.tokens[0];
    if (!header) {
      if (kw != "tavlin-keys" || line.count != 2 || line.tokens[1] != "1")
        return fail(lineNo, "the file does not begin with \"tavlin-keys 1\"");
      header = true;
    } else if (kw == "des") {
      // Checked before the row is taken, so the index stays within the counted rows.
      if (desRows == CRYPT_DES_KEY_ROWS) return fail(lineNo, "more than 23 DES key rows");
      CryptDesKeyRow &r = pKeys->aDesKeys[desRows];
      if (line.count != 4 || !ParseInt(line.tokens[1], r.nKeyId) || !ParseInt(line.tokens[2], r.nModelId))
        return fail(lineNo, "a DES key row is \"des KEY-ID MODEL-ID KEY\"");
      if (r.nKeyId == CRYPT_FALLBACK_KEY_ID) return fail(lineNo, "key id -1 is reserved for the fallback row");
      if (!ParseDesKey(line.tokens[3], r.abKey)) return fail(lineNo, "a DES key is 16 hexadecimal digits, not all zero");
      ++desRows;
    } else if (kw == "des-fallback") {
      // The fallback sits one past the counted rows, which is the index SelectRow returns when
      // nothing matches.
      CryptDesKeyRow &r = pKeys->aDesKeys[CRYPT_DES_KEY_ROWS];
      if (desFallback) return fail(lineNo, "a second DES fallback row");
      if (line.count != 2 || !ParseDesKey(line.tokens[1], r.abKey))
        return fail(lineNo, "the DES fallback row is \"des-fallback KEY\", the key not all zero");
      // Key id -1 marks fallback rows; ordinary rows are refused if they use it.
      r.nKeyId = CRYPT_FALLBACK_KEY_ID;
      r.nModelId = 0;
      desFallback = true;
    } else if (kw == "phrase") {
      if (phraseRows == CRYPT_PASSPHRASE_ROWS) return fail(lineNo, "more than 17 pass-phrase rows");
      CryptPassPhraseRow &r = pKeys->aPassPhrases[phraseRows];
      if (line.count != 4 || !ParseInt(line.tokens[1], r.nKeyId) || !ParseInt(line.tokens[2], r.nModelId))
        return fail(lineNo, "a pass-phrase row is \"phrase KEY-ID MODEL-ID PASS-PHRASE\"");
      if (r.nKeyId == CRYPT_FALLBACK_KEY_ID) return fail(lineNo, "key id -1 is reserved for the fallback row");
      // Since every pass-phrase row has model id 0, a lookup with a nonzero model id always ends
      // at the fallback row.
      if (r.nModelId != 0) return fail(lineNo, "pass-phrase rows have model id 0");
      if (!ParsePassPhrase(line.tokens[3], r.achPassPhrase))
        return fail(lineNo, "a pass phrase is 20 printable characters without blanks");
      ++phraseRows;
    } else if (kw == "phrase-fallback") {
      CryptPassPhraseRow &r = pKeys->aPassPhrases[CRYPT_PASSPHRASE_ROWS];
      if (phraseFallback) return fail(lineNo, "a second pass-phrase fallback row");
      if (line.count != 2 || !ParsePassPhrase(line.tokens[1], r.achPassPhrase))
        return fail(lineNo, "the pass-phrase fallback row is \"phrase-fallback PASS-PHRASE\"");
      r.nKeyId = CRYPT_FALLBACK_KEY_ID;
      r.nModelId = 0;
      phraseFallback = true;
    } else if (kw == "default-phrase") {
      if (defaultPhrase) return fail(lineNo, "a second default pass phrase");
      if (line.count != 2 || !ParsePassPhrase(line.tokens[1], pKeys->achDefaultPassPhrase))
        return fail(lineNo, "the default pass phrase is \"default-phrase PASS-PHRASE\"");
      defaultPhrase = true;
    } else if (kw == "phrase-permutation") {
      if (permutation) return fail(lineNo, "a second pass-phrase permutation");
      if (!ParsePermutation(line, CRYPT_PASSPHRASE_LEN, pKeys->abPermutation))
        return fail(lineNo, "the pass-phrase permutation is 20 positions, each of 0..19 once");
      permutation = true;
    } else if (kw == "des-key-order") {
      if (desOrder) return fail(lineNo, "a second DES key order");
      // The DES key order is a permutation of 8 positions, checked the same way as the pass-phrase
      // permutation.
      if (!ParsePermutation(line, 8, pKeys->abDesKeyOrder))
        return fail(lineNo, "the DES key order is 8 positions, each of 0..7 once");
      desOrder = true;
    } else if (kw == "aes-family") {
      if (aesFamilyRows == CRYPT_AES_FAMILY_ROWS) return fail(lineNo, "more than 18 AES machine-family rows");
      CryptFamilyRow &r = pKeys->aAesFamilies[aesFamilyRows];
      if (!ParseFamilyRow(line, r))
        return fail(lineNo, "a machine-family row is \"aes-family NAME KEY-ID MODEL-ID\", the name 1 to 15 characters");
      // DES family rows below may carry any model id; only AES family rows must have 0.
      if (r.nModelId != 0) return fail(lineNo, "AES machine-family rows have model id 0");
      ++aesFamilyRows;
    } else if (kw == "des-family") {
      if (desFamilyRows == CRYPT_DES_FAMILY_ROWS) return fail(lineNo, "more than 25 DES machine-family rows");
      if (!ParseFamilyRow(line, pKeys->aDesFamilies[desFamilyRows]))
        return fail(lineNo, "a machine-family row is \"des-family NAME KEY-ID MODEL-ID\", the name 1 to 15 characters");
      ++desFamilyRows;
    } else {
      return fail(lineNo, "unknown entry");
    }
  }
  if (!header) return fail(0, "the file does not begin with \"tavlin-keys 1\"");
  // Counts must match exactly: too few rows fail here, while too many fail at the row that exceeds
  // the limit.
  if (desRows != CRYPT_DES_KEY_ROWS) return fail(0, "not 23 DES key rows");
  if (!desFallback) return fail(0, "no DES fallback row");
  if (phraseRows != CRYPT_PASSPHRASE_ROWS) return fail(0, "not 17 pass-phrase rows");
  if (!phraseFallback) return fail(0, "no pass-phrase fallback row");
  if (!permutation) return fail(0, "no pass-phrase permutation");
  if (!desOrder) return fail(0, "no DES key order");
  if (!defaultPhrase) return fail(0, "no default pass phrase");
  if (aesFamilyRows != CRYPT_AES_FAMILY_ROWS) return fail(0, "not 18 AES machine-family rows");
  if (desFamilyRows != CRYPT_DES_FAMILY_ROWS) return fail(0, "not 25 DES machine-family rows");
  // The whole-table checks run only once every row is present.
  if (const char *reason = CheckTables(*pKeys)) return fail(0, reason);
  return TRUE;
}

// The output is wiped first; any status other than OK leaves it zero, because the parser wipes on
// failure.
CryptKeyStatus Crypt_ReadKeyFile(LPCWSTR pszPath, CryptKeyMaterial *pKeys) {
  if (!pKeys) return CRYPT_KEYS_MISSING;
  Crypt_Wipe(pKeys, sizeof *pKeys);
  std::string posix;
  if (!pszPath || !Standin_WinPathToPosix(pszPath, posix)) {
    ReportRefusal("its path cannot be had", 0, nullptr);
    return CRYPT_KEYS_MISSING;
  }
  // O_NONBLOCK keeps the open of a FIFO or device from hanging, and the regular-file check below
  // then refuses it; O_CLOEXEC keeps the descriptor out of child processes.
  int fd = open(posix.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // errno is read before ReportRefusal runs. ENOENT and ENOTDIR mean missing; any other error,
    // such as EACCES, means unreadable.
    bool missing = errno == ENOENT || errno == ENOTDIR;
    ReportRefusal(missing ? "no such file" : "it cannot be opened", 0, nullptr);
    return missing ? CRYPT_KEYS_MISSING : CRYPT_KEYS_UNREADABLE;
  }
  // Closes fd on every return from here on.
  struct FdCloser {
    int fd;
    ~FdCloser() { close(fd); }
  } closer{fd};

  // The checks apply to the file actually opened.
  struct stat st {};
  // fstat works on the descriptor, so the checks and the read concern the same file even if the
  // path is replaced.
  if (fstat(fd, &st) != 0) {
    ReportRefusal("it cannot be examined", 0, nullptr);
    return CRYPT_KEYS_UNREADABLE;
  }
  if (!S_ISREG(st.st_mode)) {
    ReportRefusal("not a regular file", 0, nullptr);
    return CRYPT_KEYS_UNPROTECTED;
  }
  // Any read or write bit for group or others refuses the file: mode 0640 fails and 0600 passes.
  // Execute bits are not checked.
  if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) {
    ReportRefusal("the group or others may read or write it", 0, nullptr);
    return CRYPT_KEYS_UNPROTECTED;
  }
  // The owner must be the effective user or root.
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    ReportRefusal("it belongs to another user", 0, nullptr);
    return CRYPT_KEYS_UNPROTECTED;
  }
  if (st.st_size > CRYPT_KEY_FILE_MAX) {
    ReportRefusal("not a key file", 0, "file too large");
    return CRYPT_KEYS_INVALID;
  }

  // Read at most one byte more than the limit, so a file that grew is seen.
  static_assert(CRYPT_KEY_FILE_MAX < 0x7FFFFFFF);
  char *buffer = static_cast<char *>(LocalAlloc(LMEM_FIXED, CRYPT_KEY_FILE_MAX + 1));
  if (!buffer) {
    ReportRefusal("it cannot be read", 0, "out of memory");
    return CRYPT_KEYS_UNREADABLE;
  }
  size_t got = 0;
  bool readError = false;
  // Reads until the limit plus one byte or end of file. Short reads continue and EINTR is retried,
  // while any other error stops the loop.
  while (got < CRYPT_KEY_FILE_MAX + 1) {
    ssize_t n = read(fd, buffer + got, CRYPT_KEY_FILE_MAX + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = true;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  CryptKeyStatus result = CRYPT_KEYS_OK;
  int line = 0;
  const char *reason = nullptr;
  if (readError) {
    ReportRefusal("it cannot be read", 0, nullptr);
    result = CRYPT_KEYS_UNREADABLE;
  } else if (got > CRYPT_KEY_FILE_MAX) {
    ReportRefusal("not a key file", 0, "file too large");
    result = CRYPT_KEYS_INVALID;
  } else if (!Crypt_ParseKeyMaterial(buffer, static_cast<DWORD>(got), pKeys, &line, &reason)) {
    ReportRefusal("not a valid key file", line, reason);
    result = CRYPT_KEYS_INVALID;
  }
  // Wiped before it is freed, whatever the outcome.
  Crypt_Wipe(buffer, CRYPT_KEY_FILE_MAX + 1);
  LocalFree(buffer);
  return result;
}

BOOL Crypt_GetKeyFilePath(LPWSTR pszPath, DWORD cchPath) {
  // Held so the override is not read while Crypt_SetKeyFile changes it.
  std::lock_guard<std::mutex> guard(g_lock);
  return KeyFilePath(pszPath, cchPath);
}

const CryptKeyMaterial *Crypt_GetKeyMaterial(void) {
  CryptKeyStatus status = LoadOnce();
  // The address of the module-wide copy; Crypt_SetKeyFile wipes what it points at.
  if (status == CRYPT_KEYS_OK) return &g_keys;
  SetLastError(ErrorOf(status));
  return nullptr;
}

CryptKeyStatus Crypt_GetKeyStatus(void) { return LoadOnce(); }

BOOL Crypt_SetKeyFile(LPCWSTR pszPath) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (pszPath) {
    size_t n = 0;
    while (pszPath[n]) {
      // A path of MAX_PATH units or more is refused, leaving the previous override and material
      // untouched.
      if (++n >= MAX_PATH) return FALSE;
    }
    g_overridePath.assign(pszPath, n);
  } else {
    g_overridePath.clear();
  }
  // Wiped and reset even when the path is unchanged, so the next need reads the file again.
  Crypt_Wipe(&g_keys, sizeof g_keys);
  g_status.store(CRYPT_KEYS_NOT_LOADED, std::memory_order_release);
  return TRUE;
}

namespace {

// The selection rule over either table; Row has nKeyId and nModelId and the
// fallback row is rows[count].
template <typename Row>
int SelectRow(const Row *rows, int count, int nKeyId, int nModelId) {
  // Finds the first row with the key id; if none has it, first ends at count, the fallback index.
  int first = 0;
  while (first < count && rows[first].nKeyId != nKeyId) ++first;
  // Model id 0 takes the group's first row whatever its model id. With rows (4,0),(4,7): request
  // (4,7) gives the second row, (4,9) the fallback, and (4,0) the first.
  if (first == count || nModelId == 0) return first;
  // Only the rows right after the first are searched, which is why CheckTables requires each key
  // id's rows to stand together.
  for (int i = first; i < count && rows[i].nKeyId == nKeyId; ++i)
    if (rows[i].nModelId == nModelId) return i;
  return count;
}

}  // namespace

int Crypt_SelectDesKeyRow(const CryptKeyMaterial *pKeys, int nKeyId, int nModelId) {
  // Null material gives the fallback index without reading a table.
  if (!pKeys) return CRYPT_DES_KEY_ROWS;
  return SelectRow(pKeys->aDesKeys, CRYPT_DES_KEY_ROWS, nKeyId, nModelId);
}

int Crypt_SelectPassPhraseRow(const CryptKeyMaterial *pKeys, int nKeyId, int nModelId) {
  if (!pKeys) return CRYPT_PASSPHRASE_ROWS;
  return SelectRow(pKeys->aPassPhrases, CRYPT_PASSPHRASE_ROWS, nKeyId, nModelId);
}
