// The six version texts: the driver's, the device description's three, the
// command templates' and the constraint rules'. A missing file, section or
// key, or a damaged chain, leaves the built-in text.
#include <cstring>

#include "module_path.h"
#include "ui_tables.h"

namespace {

struct VersionKey {
  const char *pszKey;
  WCHAR *pszText;
};

// Follows a chain of 16-byte items {key, -, value, next} from dwItem for at
// most cItems items; each key found in the table takes its value. The chain
// stays inside the file and moves forward.
void ReadVersionItems(XdtFile *pFile, DWORD dwItem, DWORD cItems, const VersionKey *pKeys, size_t cKeys) {
  const DWORD cbFile = Xdt_FileSize(pFile);
  for (DWORD i = 0; i < cItems && dwItem != 0 && cbFile >= sizeof(XdtItem) && dwItem <= cbFile - sizeof(XdtItem);
       ++i) {
    XdtItem item = {};
    if (Xdt_Read(pFile, &item, sizeof item, dwItem) != sizeof item) return;
    char szKey[260];
    Ui_ReadXdtKeyText(pFile, item.dwKey, szKey);
    for (size_t k = 0; k < cKeys; ++k) {
      if (!Xdt_NameEquals(szKey, pKeys[k].pszKey)) continue;
      WCHAR szValue[UI_VERSION_CCH];
      if (Ui_ReadXdtValueText(pFile, item.dwText, szValue)) memcpy(pKeys[k].pszText, szValue, sizeof szValue);
    }
    if (item.dwNext <= dwItem) return;
    dwItem = item.dwNext;
  }
}

// The "Version" section of a device-description file.
void ReadVersionSection(XdtFile *pFile, const VersionKey *pKeys, size_t cKeys) {
  const DWORD dwHeader = Xdt_FindSection(pFile, "Version");
  XdtSectionHeader header = {};
  XdtDescriptor desc = {};
  if (dwHeader == 0 || Xdt_Read(pFile, &header, sizeof header, dwHeader) != sizeof header ||
      Xdt_Read(pFile, &desc, sizeof desc, dwHeader + XDT_SECTION_DESCRIPTOR) != sizeof desc)
    return;
  ReadVersionItems(pFile, header.dwFirstItem, desc.dwCount, pKeys, cKeys);
}

XdtFile *OpenSibling(HMODULE hModule, LPCWSTR pszName) {
  WCHAR szPath[MAX_PATH];
  return Mod_GetSiblingPath(hModule, pszName, szPath, MAX_PATH) ? Xdt_Open(szPath) : nullptr;
}

}  // namespace

BOOL Ui_ReadXdtKeyText(XdtFile *pFile, DWORD dwOffset, char (&szKey)[260]) {
  memset(szKey, 0, sizeof szKey);
  if (dwOffset == 0) return FALSE;
  DWORD i = 0;
  for (; i + 1 < sizeof szKey; ++i) {
    char c = 0;
    if (dwOffset > 0xFFFFFFFFu - i || Xdt_Read(pFile, &c, 1, dwOffset + i) != 1 || c == 0) break;
    szKey[i] = c;
  }
  return i > 0;
}

BOOL Ui_ReadXdtValueText(XdtFile *pFile, DWORD dwOffset, WCHAR (&szValue)[UI_VERSION_CCH]) {
  memset(szValue, 0, sizeof szValue);
  if (dwOffset == 0) return FALSE;
  BOOL bRead = FALSE;
  for (DWORD i = 0; i + 1 < UI_VERSION_CCH; ++i) {
    WCHAR c = 0;
    if (dwOffset > 0xFFFFFFFFu - 2 * i || Xdt_Read(pFile, &c, 2, dwOffset + 2 * i) != 2) break;
    bRead = TRUE;
    if (c == 0) break;
    szValue[i] = c;
  }
  return bRead;
}

void Ui_ReadVersionTexts(XdtFile *pFile) {
  const VersionKey keys[] = {{"Ver_Basic", g_UiVersions.szBasic},
                             {"Ver_UISetup", g_UiVersions.szUISetup},
                             {"Ver_Localize", g_UiVersions.szLocalize}};
  ReadVersionSection(pFile, keys, 3);
}

void Ui_ReadDriverVersion(HMODULE hModule) {
  XdtFile *pFile = OpenSibling(hModule, u"TAVLIN__.XDT");
  if (!pFile) return;
  const VersionKey key = {"Ver_driver", g_UiVersions.szDriver};
  ReadVersionSection(pFile, &key, 1);
  Xdt_Close(pFile);
}

void Ui_ReadCommandVersion(HMODULE hModule) {
  XdtFile *pFile = OpenSibling(hModule, u"TAVLIN_M.XDT");
  if (!pFile) return;
  // The command-template file: an 8-byte header {-, end of the section
  // headers}, then 40-byte section headers {name, first item, next}; the
  // "Version" header is followed by {item count, -}.
  XdtFileHeader fileHeader = {};
  const DWORD cbFile = Xdt_FileSize(pFile);
  if (Xdt_Read(pFile, &fileHeader, sizeof fileHeader, 0) == sizeof fileHeader) {
    const DWORD dwEnd = fileHeader.dwDirectoryEnd < cbFile ? fileHeader.dwDirectoryEnd : cbFile;
    DWORD dwHeader = sizeof(XdtFileHeader);
    for (;;) {
      struct {
        char szName[32];
        uint32_t dwFirstItem;
        uint32_t dwNext;
      } header = {};
      uint32_t desc[2] = {};
      if (Xdt_Read(pFile, &header, sizeof header, dwHeader) != sizeof header) break;
      char szName[33] = {};
      memcpy(szName, header.szName, 32);
      if (Xdt_NameEquals(szName, "Version")) {
        if (Xdt_Read(pFile, desc, sizeof desc, dwHeader + sizeof header) == sizeof desc) {
          const VersionKey key = {"Ver_Command", g_UiVersions.szCommand};
          ReadVersionItems(pFile, header.dwFirstItem, desc[0], &key, 1);
        }
        break;
      }
      // A header chain ends at the end offset and only moves forward.
      if (header.dwNext >= dwEnd || header.dwNext <= dwHeader) break;
      dwHeader = header.dwNext;
    }
  }
  Xdt_Close(pFile);
}

void Ui_SetConstraintVersion(const BYTE *pHeader) {
  if (!pHeader) return;
  char szKey[65] = {};
  memcpy(szKey, pHeader + 48, 64);
  if (!Xdt_NameEquals(szKey, "Ver_Cst")) return;
  char szText[129] = {};
  memcpy(szText, pHeader + 112, 128);
  WCHAR szVersion[UI_VERSION_CCH] = {};
  // At most 31 units and the terminator; a text that does not fit is cut.
  WCHAR szWide[130] = {};
  if (MultiByteToWideChar(CP_ACP, 0, szText, -1, szWide, 130) <= 0) return;
  memcpy(szVersion, szWide, (UI_VERSION_CCH - 1) * sizeof(WCHAR));
  szVersion[UI_VERSION_CCH - 1] = 0;
  memcpy(g_UiVersions.szConstraint, szVersion, sizeof szVersion);
}
