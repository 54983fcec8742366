// Member descriptors of the settings records OEMDEV, DevDMode and DevOption:
// for every member its settings-text name ("PTInfoAuto.szKey",
// "PTInfoEach[3].nValue", "WmkInfo.crColor", "SubTTFontName[2]" ...), its
// offset, size and type. Sub-structure members are named by the member, a
// point and the inner name; array rows carry their index in brackets.
// Reserved bytes have no descriptor. The record printer of the host program
// and the settings-text serialiser both walk these tables.
#pragma once

#include <win/windows.h>

#include "oemdev.h"

enum RecordMemberType : uint8_t {
  RMT_INT8,
  RMT_UINT8,
  RMT_INT16,
  RMT_UINT16,
  RMT_INT32,
  RMT_UINT32,
  RMT_HANDLE,  // pointer-sized slot, meaningful in memory only
  RMT_CHAR,    // char[n]: zero-terminated ANSI text, zero-padded
  RMT_WCHAR,   // wchar[n]: zero-terminated UTF-16LE text, zero-padded (cbSize = 2 n)
  RMT_BYTES,   // byte[n]
};

// Flags of a member.
#define RMF_NOT_IN_TEXT 0x01  // not written to settings text (the profile class of a profile entry)

#define RECORD_MEMBER_NAME_SIZE 48

struct RecordMember {
  char szName[RECORD_MEMBER_NAME_SIZE];  // settings-text name
  uint32_t dwOffset;                     // from the record's first byte
  uint32_t cbSize;
  RecordMemberType type;
  uint8_t fFlags;
};

// One record's descriptors, in offset order.
struct RecordLayout {
  const char *pszName;  // "OEMDEV", "DevDMode", "DevOption"
  uint32_t cbRecord;
  const RecordMember *pMembers;
  uint32_t cMembers;
};

extern const RecordLayout g_OemDevLayout;
extern const RecordLayout g_DevDModeLayout;
extern const RecordLayout g_DevOptionLayout;

// The layout of a record by its name (exact comparison); null when unknown.
const RecordLayout *Rec_FindLayout(LPCSTR pszRecordName);

// The member of that name (exact comparison); null when there is none.
const RecordMember *Rec_FindMember(const RecordLayout *pLayout, LPCSTR pszName);

// Reads an integer member (RMT_INT8 .. RMT_HANDLE; a handle gives its bits)
// of a record of cbRecord bytes, little-endian, sign-extended for the signed
// types. FALSE for a text or byte member or a member that does not lie
// within cbRecord.
BOOL Rec_GetInteger(const RecordMember *pMember, const void *pRecord, size_t cbRecord, int64_t *pValue);

// Writes an integer member, keeping the value's low bytes. FALSE as above.
BOOL Rec_SetInteger(const RecordMember *pMember, void *pRecord, size_t cbRecord, int64_t value);
