// File-version information. The platform's files carry no version resource,
// so the file functions answer "no version information" for every file that
// exists; VerQueryValueW walks a VS_VERSIONINFO block within its own lengths.
#include <cstring>
#include <string_view>

#include "win/windows.h"
#include "win/winver.h"

namespace {

// Why a file has no version information: it does not exist (the error of
// the attribute query), or it exists and has no resource section.
DWORD MissingVersionError(LPCWSTR lptstrFilename) {
  if (!lptstrFilename || !*lptstrFilename) return ERROR_INVALID_PARAMETER;
  if (GetFileAttributesW(lptstrFilename) == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error ? error : ERROR_FILE_NOT_FOUND;
  }
  return ERROR_RESOURCE_DATA_NOT_FOUND;
}

WORD ReadWord(const BYTE *p) { return static_cast<WORD>(p[0] | p[1] << 8); }

constexpr size_t Align4(size_t offset) { return (offset + 3) & ~size_t(3); }

// One node of a version block: {wLength, wValueLength, wType, key, padding,
// value, padding, children}, all inside [start, start + wLength).
struct VersionNode {
  size_t start = 0, end = 0;            // offsets in the block
  size_t keyStart = 0, keyChars = 0;    // the key's characters (no terminator)
  size_t valueStart = 0, valueBytes = 0;
  WORD valueLength = 0;                 // as stored: characters for text, bytes otherwise
  size_t childrenStart = 0;
};

// Reads the node at `start`, which must lie inside [start, limit). False when
// the node's lengths do not fit.
bool ReadNode(const BYTE *block, size_t start, size_t limit, VersionNode &node) {
  if (start + 6 > limit) return false;
  WORD length = ReadWord(block + start);
  if (length < 6 || start + length > limit) return false;
  node.start = start;
  node.end = start + length;
  node.valueLength = ReadWord(block + start + 2);
  WORD type = ReadWord(block + start + 4);
  node.keyStart = start + 6;
  size_t at = node.keyStart;
  while (true) {
    if (at + 2 > node.end) return false;  // the key's terminator must be inside the node
    if (ReadWord(block + at) == 0) break;
    at += 2;
  }
  node.keyChars = (at - node.keyStart) / 2;
  node.valueStart = Align4(at + 2);
  node.valueBytes = type == 1 ? size_t(node.valueLength) * 2 : node.valueLength;
  if (node.valueBytes && node.valueStart + node.valueBytes > node.end) return false;
  node.childrenStart = Align4(node.valueStart + node.valueBytes);
  return true;
}

bool KeyEquals(const BYTE *block, const VersionNode &node, std::u16string_view name) {
  if (node.keyChars != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t a = ReadWord(block + node.keyStart + 2 * i), b = name[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

WINAPI_EXPORT DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  SetLastError(MissingVersionError(lptstrFilename));
  return 0;
}

WINAPI_EXPORT BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD, LPVOID) {
  SetLastError(MissingVersionError(lptstrFilename));
  return FALSE;
}

WINAPI_EXPORT BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE *block = static_cast<const BYTE *>(pBlock);
  VersionNode node;
  if (!ReadNode(block, 0, ReadWord(block), node)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  std::u16string_view path(lpSubBlock);
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == u'\\') {
      ++at;
      continue;
    }
    size_t cut = path.find(u'\\', at);
    std::u16string_view name = path.substr(at, cut == std::u16string_view::npos ? path.size() - at : cut - at);
    at += name.size();
    bool found = false;
    for (size_t child = node.childrenStart; child < node.end;) {
      VersionNode next;
      if (!ReadNode(block, child, node.end, next)) break;
      if (KeyEquals(block, next, name)) {
        node = next;
        found = true;
        break;
      }
      child = Align4(next.end);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
  }
  if (node.valueBytes == 0) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *lplpBuffer = const_cast<BYTE *>(block + node.valueStart);
  *puLen = node.valueLength;
  return TRUE;
}
