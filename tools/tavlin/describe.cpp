// tavlin describe: a readable dump of a device-description file and of the
// device model built from it.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <standin/paths.h>
#include <standin/strings.h>

#include "device_model.h"
#include "module_path.h"
#include "user_input.h"
#include "tavlin.h"

namespace {

// Kind hints the compiler leaves in a section header's reserved words.
enum SectionKind : uint32_t { kItems = 1, kRecords = 2, kRange = 3, kTable = 4 };

// Converts a code-page string to UTF-8 by way of UTF-16.
std::string Ansi(const char *psz) { return Standin_Utf16ToUtf8(Standin_AnsiToUtf16(psz)); }

// Reads the string into a zeroed buffer. A failed read yields "", so a bad offset shows as an
// empty field and the dump goes on.
std::string AnsiAt(XdtFile *pFile, DWORD dwOffset) {
  char sz[XDT_STRING_BUFFER] = {};
  return Xdt_ReadString(pFile, dwOffset, sz) ? Ansi(sz) : std::string();
}

std::string TextAt(XdtFile *pFile, DWORD dwOffset) {
  WCHAR sz[XDT_STRING_BUFFER] = {};
  return Xdt_ReadWString(pFile, dwOffset, sz) ? Standin_Utf16ToUtf8(sz) : std::string();
}

// A failed read leaves n at 0, so an unreadable offset reads as 0.
uint32_t U32At(XdtFile *pFile, DWORD dwOffset) {
  int32_t n = 0;
  Xdt_ReadInt32(pFile, dwOffset, &n);
  return static_cast<uint32_t>(n);
}

// Follows the item chain from the header's first item through each item's dwNext link. It stops
// after desc.dwCount items, at a zero link, or after 4096 steps, so a chain that loops back on
// itself still ends. The default is stored as an item's offset, and the item at that offset is
// marked "*".
void DumpItems(XdtFile *pFile, const XdtSectionHeader &header, const XdtDescriptor &desc) {
  printf("  item list, %u items\n", desc.dwCount);
  DWORD dwItem = header.dwFirstItem;
  for (DWORD i = 0; i < desc.dwCount && dwItem != 0 && i < 4096; ++i) {
    XdtItem item = {};
    Xdt_ReadBlock(pFile, dwItem, sizeof(item), &item);
    printf("  %s %-32s \"%s\"\n", dwItem == desc.dwDefault ? "*" : " ", AnsiAt(pFile, item.dwKey).c_str(),
           TextAt(pFile, item.dwText).c_str());
    dwItem = item.dwNext;
  }
}

// Records are reached through a table of 4-byte offsets at desc.dwItemTable. The count is passed
// through Xdt_BoundCount before any of the table is read. The record size taken from the section
// header picks one of three layouts below.
void DumpRecords(XdtFile *pFile, const XdtDescriptor &desc, DWORD cbRecord) {
  printf("  record list, %u records of %u bytes\n", desc.dwCount, cbRecord);
  DWORD cRecords = Xdt_BoundCount(pFile, desc.dwItemTable, 4, desc.dwCount);
  for (DWORD i = 0; i < cRecords; ++i) {
    DWORD dwRecord = U32At(pFile, desc.dwItemTable + i * 4);
    const char *pszMark = dwRecord == desc.dwDefault ? "*" : " ";
    if (cbRecord == 8) {  // a single value
      printf("  %s %d\n", pszMark, static_cast<int32_t>(U32At(pFile, dwRecord)));
    } else if (cbRecord == 24) {  // a name with key/value entries
      // A 24-byte record holds a 16-byte name, an entry count at +16 and an entry offset at +20.
      // Each entry is 32 bytes: a 16-byte key, then a 16-byte value. The buffers are one byte
      // longer than the data, so a full-width name, key or value still ends in a terminator.
      char szName[17] = {};
      Xdt_ReadBlock(pFile, dwRecord, 16, szName);
      DWORD cEntries = Xdt_BoundCount(pFile, U32At(pFile, dwRecord + 20), 32, U32At(pFile, dwRecord + 16));
      printf("  %s %s:", pszMark, Ansi(szName).c_str());
      for (DWORD j = 0; j < cEntries; ++j) {
        char entry[33] = {};
        Xdt_ReadBlock(pFile, U32At(pFile, dwRecord + 20) + j * 32, 32, entry);
        char szKey[17] = {};
        memcpy(szKey, entry, 16);
        printf(" %s=%s", Ansi(szKey).c_str(), Ansi(entry + 16).c_str());
      }
      printf("\n");
    } else {  // records that begin like an item: key and display text
      printf("  %s %-32s \"%s\"\n", pszMark, AnsiAt(pFile, U32At(pFile, dwRecord)).c_str(),
             TextAt(pFile, U32At(pFile, dwRecord + 8)).c_str());
    }
  }
}

// Reads the file header and then walks the sections. Xdt_NextSection is called from offset 0 and
// then from each returned offset until it returns 0. Each section's descriptor sits at a fixed
// distance from its header, and the layout hint in dwReserved[0] picks how the section is dumped.
void DumpFile(XdtFile *pFile) {
  XdtFileHeader fileHeader = {};
  Xdt_ReadBlock(pFile, 0, sizeof(fileHeader), &fileHeader);
  printf("%s: %u bytes, directory end %u\n", Standin_Utf16ToUtf8(pFile->szPath).c_str(), Xdt_FileSize(pFile),
         fileHeader.dwDirectoryEnd);
  XdtSectionHeader header;
  for (DWORD dwOffset = Xdt_NextSection(pFile, 0, &header); dwOffset != 0;
       dwOffset = Xdt_NextSection(pFile, dwOffset, &header)) {
    char szName[33] = {};
    // The 32-byte name is copied into a 33-byte zeroed buffer, so a name using all 32 bytes is
    // still terminated.
    memcpy(szName, header.szName, 32);
    XdtDescriptor desc = {};
    Xdt_ReadDescriptor(pFile, dwOffset + XDT_SECTION_DESCRIPTOR, &desc);
    printf("\n[%s]\n", szName);
    switch (header.dwReserved[0]) {
      case kItems:
        DumpItems(pFile, header, desc);
        break;
      case kRecords:
        DumpRecords(pFile, desc, header.dwReserved[1]);
        break;
      case kRange: {
        XdtRangeValues range = {};
        Xdt_ReadRange(pFile, dwOffset + XDT_SECTION_RANGE, &range);
        printf("  range %d .. %d, default %d\n", range.nMin, range.nMax, range.nDefault);
        break;
      }
      case kTable: {
        // The row width comes from the second reserved word; when that word is 0, it falls back to
        // the size of a key/value row.
        DWORD cbRow = header.dwReserved[1] ? header.dwReserved[1] : sizeof(XdtKeyValueRow);
        Xdt_ForEachRow(
            pFile, szName, cbRow,
            [](LPCSTR pszKey, LPCSTR pszValue, void *) {
              printf("    %-32s = %s\n", Ansi(pszKey).c_str(), Ansi(pszValue).c_str());
            },
            nullptr);
        break;
      }
      default:
        printf("  %u entries (layout not marked)\n", desc.dwCount);
        break;
    }
  }
}

void DumpModel(const DeviceModel *pModel) {
  printf("\nDevice model\n\nFeatureSetting flags:\n");
  // The callback is a lambda without captures so it can be passed as a plain function pointer. The
  // column counter therefore travels through the context pointer, and every third flag ends a
  // line.
  int nColumn = 0;
  Dev_EnumFeatureFlags(
      pModel,
      [](LPCSTR pszName, int32_t nValue, void *pContext) {
        int &column = *static_cast<int *>(pContext);
        printf("  %-30s %4d", pszName, nValue);
        if (++column % 3 == 0) printf("\n");
      },
      &nColumn);
  // Ends the last line when it holds only one or two flags.
  if (nColumn % 3) printf("\n");

  printf("\nRanges:\n");
  printf("  copies                %d .. %d\n", pModel->CopiesMin, pModel->CopiesMax);
  printf("  user paper width      %d .. %d (0.1 mm)\n", pModel->UserPaperWidthMin, pModel->UserPaperWidthMax);
  printf("  user paper length     %d .. %d (0.1 mm)\n", pModel->UserPaperLengthMin, pModel->UserPaperLengthMax);
  printf("  numbering start       %d .. %d\n", pModel->NmeStartNumberMin, pModel->NmeStartNumberMax);
  printf("  density               %d .. %d\n", pModel->DensityMin, pModel->DensityMax);
  printf("  brightness            %d .. %d\n", pModel->BrightnessMin, pModel->BrightnessMax);
  printf("  contrast              %d .. %d\n", pModel->ContrastMin, pModel->ContrastMax);

  printf("\nDevice:\n");
  printf("  print rate            %d (PPM %d, unit %d)\n", pModel->PrintRate, pModel->PrintRatePPM,
         pModel->PrintRateUnit);
  printf("  printable width       %d\n", pModel->PrintableWidth);
  printf("  staple                %d\n", pModel->DevInfoStaple);
  printf("  colour device         %d (dmColor %d)\n", pModel->ColorDevice, pModel->DmColor);
  printf("  PDL version           %d.%d\n", pModel->PDLTypeMajor, pModel->PDLTypeMinor);
  printf("  machine encryption    %d\n", pModel->MachineEncryption);
  printf("  paper figure MFP      %d\n", pModel->PaperSizeFigureMFP);
  printf("  country (language)    0x%04X\n", pModel->Country);
  // Both the printed count and the loop leave out the list's final row; a count of 0 or below
  // prints 0. The entry loop inside each row leaves out its final entry in the same way.
  printf("  machines              %d\n", pModel->MachineInfoCount > 0 ? pModel->MachineInfoCount - 1 : 0);
  for (int32_t i = 0; pModel->MachineInfoList && i + 1 < pModel->MachineInfoCount; ++i) {
    const MachineInfoRow &row = pModel->MachineInfoList[i];
    printf("    %s:", row.szName);
    for (int32_t j = 0; row.pEntries && j + 1 < row.nEntries; ++j)
      printf(" %s=%s", row.pEntries[j].szKey, row.pEntries[j].szValue);
    printf("\n");
  }
}

}  // namespace

int Cmd_Describe(const std::vector<std::string> &args) {
  std::u16string path;
  if (args.size() > 1) return Fail("describe takes at most one file");
  // With no argument, TAVLIN_D.XDT beside this program is read. With one, the user's file is
  // checked, resolved to an absolute real path and converted to a Windows path before Xdt_Open.
  if (args.empty()) {
    WCHAR szPath[MAX_PATH];
    if (!Mod_GetSiblingPath(nullptr, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return Fail("cannot find this program's folder");
    path = szPath;
  } else {
    std::string error;
    if (!CheckUserFile(args[0], "the device description", error)) return Fail(error);
    char szReal[PATH_MAX];
    if (!realpath(args[0].c_str(), szReal)) return Fail("cannot open " + args[0]);
    if (!Standin_PosixPathToWin(szReal, path)) return Fail("cannot name " + args[0] + " as a Windows path");
  }
  XdtFile *pFile = Xdt_Open(path.c_str());
  if (!pFile) return Fail("cannot open " + Standin_Utf16ToUtf8(path));
  DumpFile(pFile);
  // The model is built from the open file, and the file is then closed before the null check, so
  // both paths close it. From here on only the model is read, and it is freed after the dump.
  DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
  Xdt_Close(pFile);
  if (!pModel) return Fail("out of memory building the device model");
  DumpModel(pModel);
  Dev_FreeDeviceModel(pModel);
  return 0;
}
