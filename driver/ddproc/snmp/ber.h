// BER coding of the own SNMP manager (definite lengths only): pure functions
// over byte spans that build a Get request and take a response apart. Every
// read is bounded by the bytes received: a declared length that reaches past
// them, a length form other than short or 1-4 long octets, or a value that
// does not fit its record is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <win/windows.h>
#include <win/snmp.h>

// BER identifier octets the manager reads and writes besides the value types
// of win/snmp.h.
#define BER_SEQUENCE 0x30

// Limits of the identifiers the manager handles.
#define SNMP_MAX_OID_TEXT_IDS 128   // sub-identifiers in a dotted text
#define SNMP_MAX_REQUEST_OID_OCTETS 128  // content octets of a name in a request
#define SNMP_MAX_REPLY_OID_IDS 32   // sub-identifiers of an identifier in a response

// One encoded element {bytes, length, owns-bytes flag}.
struct BerElement {
  BYTE *pBytes;
  DWORD cbBytes;
  BOOL bOwns;
};

// Releases the bytes when owned and always clears the three fields.
void Ber_Free(BerElement *pElement);

// The length octets of a content length: one below 128, else 0x82, 0x83 or
// 0x84 and two, three or four big-endian octets. Writes at most 5 octets and
// returns how many.
size_t Ber_WriteLength(uint32_t length, BYTE *pOut);

// A length at the start of `in`: the short form or 0x80|n with n = 1..4
// big-endian octets. False for another form or missing octets.
bool Ber_ReadLength(std::span<const BYTE> in, uint32_t *pLength, size_t *pUsed);

// The minimal two's-complement big-endian content of an INTEGER (1-4 octets).
size_t Ber_IntegerContent(int32_t value, BYTE *pOut);

// INTEGER content: 1 to 4 octets, sign-extended. Longer or empty: false.
bool Ber_ReadInteger(std::span<const BYTE> content, int32_t *pValue);

// Counter, Gauge and TimeTicks content: 1 to 4 octets, or 5 whose first is
// 0x00 (the form an agent uses for values of 2^31 and above).
bool Ber_ReadUnsigned(std::span<const BYTE> content, uint32_t *pValue);

// The content of an OBJECT IDENTIFIER: at least two sub-identifiers, the
// first below 3 and the second below 40; at most cbOut (and
// SNMP_MAX_REQUEST_OID_OCTETS) octets. False when the identifier breaks a
// rule or does not fit.
bool Ber_OidContent(const UINT *pIds, UINT nIds, BYTE *pOut, size_t cbOut, size_t *pUsed);

// OBJECT IDENTIFIER content into at most nCapacity sub-identifiers: the first
// octet gives value / 40 and value % 40, then base-128 groups. False for
// empty content, a group cut off at the end, a sub-identifier beyond 32 bits
// or more sub-identifiers than nCapacity.
bool Ber_ReadOid(std::span<const BYTE> content, UINT *pIds, UINT nCapacity, UINT *pCount);

// A primitive element (tag, length, content) in newly allocated bytes.
BOOL Ber_MakeElement(BYTE tag, std::span<const BYTE> content, BerElement *pOut);

// Appends a child's encoding to a constructed element's content and encodes
// the element's header anew for the grown content. *pParent starts cleared
// (an element with no content yet). False without memory; the parent is
// then unchanged.
BOOL Ber_AppendChild(BYTE tag, BerElement *pParent, const BerElement *pChild);

// The next element of `in`: its tag and content; `in` moves past it. False
// when the header is cut off or the declared length reaches past `in`.
bool Ber_ReadElement(std::span<const BYTE> &in, BYTE *pTag, std::span<const BYTE> *pContent);

// The same, and the tag must be `tag`.
bool Ber_ExpectElement(std::span<const BYTE> &in, BYTE tag, std::span<const BYTE> *pContent);

// ---------------------------------------------------------------------------
// SNMPv1 messages

// A Get-style request: SEQUENCE { INTEGER 0, OCTET STRING community, PDU
// (tag pduType) { INTEGER request id, INTEGER 0, INTEGER 0, SEQUENCE { for
// each name SEQUENCE { OBJECT IDENTIFIER, NULL } } } }. Fails with
// ERROR_INVALID_PARAMETER for a name the encoder refuses, or
// ERROR_NOT_ENOUGH_MEMORY.
DWORD Snmp_EncodeRequest(std::span<const BYTE> community, BYTE pduType, int32_t requestId,
                         const SnmpVarBindList *pList, BerElement *pOut);

enum SnmpDecodeResult {
  SNMP_DECODE_OK = 0,
  SNMP_DECODE_BAD_FORMAT,     // an element is not the one expected, or breaks a rule
  SNMP_DECODE_BAD_COMMUNITY,  // another community than the session's
  SNMP_DECODE_STALE,          // the answer to another request
};

// What a response says, the value still in the response's bytes.
struct SnmpResponseView {
  int32_t requestId;
  BOOL bStatusRead;  // the error status and index below were read
  int32_t errorStatus;
  int32_t errorIndex;
  BYTE valueTag;
  std::span<const BYTE> value;
  std::span<const BYTE> name;  // the first binding's name (content octets)
};

// A GetResponse for the request `requestId`: version, community (byte for
// byte), PDU tag 0xA2, request id (another id: SNMP_DECODE_STALE), error
// status and index, the binding list and the first binding's name and
// value. Bytes after the message are ignored.
SnmpDecodeResult Snmp_DecodeResponse(std::span<const BYTE> message, std::span<const BYTE> community,
                                     int32_t requestId, SnmpResponseView *pOut);

// A response value into a binding's value, allocated with the own MemAlloc:
// INTEGER as a signed number; Counter, Gauge and TimeTicks as unsigned;
// OCTET STRING, NULL, SEQUENCE, IpAddress and Opaque as a copy of the
// content octets with `dynamic` set; OBJECT IDENTIFIER as its sub-identifiers
// (at most SNMP_MAX_REPLY_OID_IDS). The type becomes the tag. Returns 0,
// ERROR_BAD_FORMAT for any other tag or content that breaks its type's rule,
// or ERROR_NOT_ENOUGH_MEMORY; *pValue is untouched on failure.
DWORD Snmp_ValueToAny(BYTE tag, std::span<const BYTE> content, AsnAny *pValue);
