// The resource container of this platform's modules.
//
// A module's resources live in one ELF section of its file, named
// kResSectionName, that is not loaded into memory (the stand-in reads it from
// the module's file, mapped read-only). The resource compiler (tools/resc)
// writes the section's contents; the stand-in's resource functions read them.
//
// All numbers are little-endian; offsets count from the start of the section.
//
//   header (32 bytes)
//     +0  char[4] magic "TRES"
//     +4  uint16  version (1)
//     +6  uint16  header size (32)
//     +8  uint32  number of entries
//     +12 uint16  entry size (24)
//     +14 uint16  0
//     +16 uint32  offset of the entry array
//     +20 uint32  offset of the name area
//     +24 uint32  size of the name area in bytes
//     +28 uint32  size of the whole container (at most the section's size)
//   entries (24 bytes each), sorted by type, then name, then language; named
//   types and names sort before numeric ones (names by their UTF-16 units,
//   numbers ascending)
//     +0  uint32  type: a number 1-65535, or kResNameFlag | offset of a name
//                 within the name area
//     +4  uint32  name (id): the same form
//     +8  uint16  language (LANGID)
//     +10 uint16  0
//     +12 uint32  offset of the resource's bytes
//     +16 uint32  size of the resource's bytes
//     +20 uint32  0
//   name area: names as a uint16 count followed by that many UTF-16 units,
//   upper-case (names are matched without regard to case)
//   data: each resource's bytes, starting on an 8-byte boundary
//
// The bytes of a resource are those of the Windows resource of its type:
// RT_BITMAP a DIB without its file header, RT_ICON one icon image,
// RT_GROUP_ICON the group directory (6-byte header and 14-byte entries naming
// RT_ICON ids), RT_STRING blocks of 16 counted UTF-16 strings, RT_DIALOG a
// DLGTEMPLATE or DLGTEMPLATEEX; other types are opaque bytes.
#pragma once

#include <cstdint>

namespace standin_res {

inline constexpr char kResSectionName[] = ".tavlin.res";
inline constexpr char kResMagic[4] = {'T', 'R', 'E', 'S'};
inline constexpr uint16_t kResVersion = 1;
inline constexpr uint32_t kResHeaderSize = 32;
inline constexpr uint32_t kResEntrySize = 24;
inline constexpr uint32_t kResNameFlag = 0x80000000u;
inline constexpr uint32_t kResDataAlign = 8;
inline constexpr uint32_t kResMaxNameLength = 255;  // UTF-16 units of a type or resource name

// Header field offsets.
inline constexpr uint32_t kResHdrCount = 8;
inline constexpr uint32_t kResHdrEntrySize = 12;
inline constexpr uint32_t kResHdrEntries = 16;
inline constexpr uint32_t kResHdrNames = 20;
inline constexpr uint32_t kResHdrNamesSize = 24;
inline constexpr uint32_t kResHdrTotalSize = 28;

// Entry field offsets.
inline constexpr uint32_t kResEntType = 0;
inline constexpr uint32_t kResEntName = 4;
inline constexpr uint32_t kResEntLanguage = 8;
inline constexpr uint32_t kResEntOffset = 12;
inline constexpr uint32_t kResEntSize = 16;

}  // namespace standin_res
