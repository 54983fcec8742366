// BER coding of the own SNMP manager: lengths, integers, object identifiers,
// elements, and the request and response messages built from them.
#include "ber.h"

#include <cstring>

namespace {

// Gives zero-filled local memory, asking for one byte when n is 0, so empty content still yields a
// non-null pointer; callers treat null as failure.
BYTE *allocBytes(size_t n) { return static_cast<BYTE *>(LocalAlloc(LPTR, n ? n : 1)); }

}  // namespace

// Frees the bytes only when the element owns them, then resets it to empty, so a second call does
// nothing and the element can serve again as an empty parent for Ber_AppendChild.
void Ber_Free(BerElement *pElement) {
  if (!pElement) return;
  if (pElement->bOwns && pElement->pBytes) LocalFree(pElement->pBytes);
  pElement->pBytes = nullptr;
  pElement->cbBytes = 0;
  pElement->bOwns = FALSE;
}

// Uses the short form below 128, else 0x80 plus the count of length octets, then those octets high
// first. Example: 300 gives n = 2 and writes 0x82 0x01 0x2C, returning 3. pOut must hold up to 5
// bytes.
size_t Ber_WriteLength(uint32_t length, BYTE *pOut) {
  if (length < 0x80) {
    pOut[0] = static_cast<BYTE>(length);
    return 1;
  }
  size_t n = length <= 0xFFFF ? 2 : length <= 0xFFFFFF ? 3 : 4;
  pOut[0] = static_cast<BYTE>(0x80 | n);
  for (size_t i = 0; i < n; ++i) pOut[1 + i] = static_cast<BYTE>(length >> (8 * (n - 1 - i)));
  return n + 1;
}

// Accepts the short form and long forms of 1 to 4 octets; 0x80 (no octets) and longer forms are
// refused. Example: 0x81 0xC8 gives length 200 and *pUsed 2.
bool Ber_ReadLength(std::span<const BYTE> in, uint32_t *pLength, size_t *pUsed) {
  if (in.empty()) return false;
  BYTE first = in[0];
  if (first < 0x80) {
    *pLength = first;
    *pUsed = 1;
    return true;
  }
  size_t n = first & 0x7F;
  if (n < 1 || n > 4 || in.size() < 1 + n) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | in[1 + i];
  *pLength = v;
  *pUsed = 1 + n;
  return true;
}

// Yields the shortest two's complement form, high octet first; pOut needs 4 bytes. Example: 128 is
// 00 00 00 80; start stops at 2 because 0x80 has its top bit set, giving 00 80. -1 shrinks to the
// single octet FF.
size_t Ber_IntegerContent(int32_t value, BYTE *pOut) {
  // Drop leading octets that only repeat the sign of the next one.
  BYTE bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(static_cast<uint32_t>(value) >> (24 - 8 * i));
  int start = 0;
  while (start < 3 && ((bytes[start] == 0x00 && !(bytes[start + 1] & 0x80)) ||
                       (bytes[start] == 0xFF && (bytes[start + 1] & 0x80))))
    ++start;
  size_t n = 4 - start;
  std::memcpy(pOut, bytes + start, n);
  return n;
}

// Starts from all ones when the first octet is negative, so the value is sign-extended. Example:
// FF 7F gives 0xFFFFFF7F, that is -129.
bool Ber_ReadInteger(std::span<const BYTE> content, int32_t *pValue) {
  if (content.empty() || content.size() > 4) return false;
  uint32_t v = (content[0] & 0x80) ? 0xFFFFFFFFu : 0u;
  for (BYTE b : content) v = (v << 8) | b;
  *pValue = static_cast<int32_t>(v);
  return true;
}

// A value with its top bit set arrives as five octets behind a 00; that 00 is dropped and the four
// left are read as signed, then cast back. Example: 00 FF FF FF FF gives 4294967295.
bool Ber_ReadUnsigned(std::span<const BYTE> content, uint32_t *pValue) {
  if (content.size() == 5 && content[0] == 0x00) content = content.subspan(1);
  int32_t v;
  if (!Ber_ReadInteger(content, &v)) return false;
  *pValue = static_cast<uint32_t>(v);
  return true;
}

// Folds the first two arcs into one octet, 40 * first + second, then writes each further arc in
// 7-bit groups, high bit set on all but the last. Example: 1.3.6 gives 2B 06; an arc of 300 gives
// 82 2C.
bool Ber_OidContent(const UINT *pIds, UINT nIds, BYTE *pOut, size_t cbOut, size_t *pUsed) {
  if (!pIds || nIds < 2 || pIds[0] >= 3 || pIds[1] >= 40) return false;
  if (cbOut > SNMP_MAX_REQUEST_OID_OCTETS) cbOut = SNMP_MAX_REQUEST_OID_OCTETS;
  size_t used = 0;
  // Fails at once when cbOut is 0.
  if (used >= cbOut) return false;
  pOut[used++] = static_cast<BYTE>(40 * pIds[0] + pIds[1]);
  for (UINT i = 2; i < nIds; ++i) {
    UINT v = pIds[i];
    int groups = 1;
    while (groups < 5 && (v >> (7 * groups))) ++groups;
    if (used + groups > cbOut) return false;
    for (int g = groups - 1; g >= 0; --g) {
      BYTE b = static_cast<BYTE>((v >> (7 * g)) & 0x7F);
      pOut[used++] = g ? static_cast<BYTE>(b | 0x80) : b;
    }
  }
  *pUsed = used;
  return true;
}

// Splits the first octet by 40. Example: 2B gives 1.3. Each following group is gathered in 64
// bits, so an arc above 32 bits is refused rather than wrapped.
bool Ber_ReadOid(std::span<const BYTE> content, UINT *pIds, UINT nCapacity, UINT *pCount) {
  if (content.empty() || nCapacity < 2) return false;
  UINT count = 0;
  pIds[count++] = content[0] / 40;
  pIds[count++] = content[0] % 40;
  uint64_t v = 0;
  bool open = false;  // a group has begun and not ended
  for (size_t i = 1; i < content.size(); ++i) {
    BYTE b = content[i];
    v = (v << 7) | (b & 0x7F);
    if (v > 0xFFFFFFFFu) return false;
    open = true;
    if (!(b & 0x80)) {
      if (count >= nCapacity) return false;
      pIds[count++] = static_cast<UINT>(v);
      v = 0;
      open = false;
    }
  }
  // A last octet that still has its continuation bit leaves a group open; that content is refused.
  if (open) return false;
  *pCount = count;
  return true;
}

// The header is the tag and at most 5 length octets. pOut is overwritten without freeing what it
// held; the new buffer is owned.
BOOL Ber_MakeElement(BYTE tag, std::span<const BYTE> content, BerElement *pOut) {
  BYTE header[6];
  header[0] = tag;
  size_t h = 1 + Ber_WriteLength(static_cast<uint32_t>(content.size()), header + 1);
  BYTE *p = allocBytes(h + content.size());
  if (!p) return FALSE;
  std::memcpy(p, header, h);
  if (!content.empty()) std::memcpy(p + h, content.data(), content.size());
  pOut->pBytes = p;
  pOut->cbBytes = static_cast<DWORD>(h + content.size());
  pOut->bOwns = TRUE;
  return TRUE;
}

// Rebuilds the parent in a new buffer: its current content, then the child's bytes, under a fresh
// header carrying the given tag. A parent with no bytes starts empty. On any failure the parent is
// left as it was.
BOOL Ber_AppendChild(BYTE tag, BerElement *pParent, const BerElement *pChild) {
  std::span<const BYTE> old;
  if (pParent->pBytes) {
    std::span<const BYTE> all(pParent->pBytes, pParent->cbBytes);
    BYTE oldTag;
    if (!Ber_ReadElement(all, &oldTag, &old)) return FALSE;
  }
  size_t size = old.size() + pChild->cbBytes;
  BerElement grown{};
  BYTE header[6];
  header[0] = tag;
  size_t h = 1 + Ber_WriteLength(static_cast<uint32_t>(size), header + 1);
  BYTE *p = allocBytes(h + size);
  if (!p) return FALSE;
  std::memcpy(p, header, h);
  if (!old.empty()) std::memcpy(p + h, old.data(), old.size());
  if (pChild->cbBytes) std::memcpy(p + h + old.size(), pChild->pBytes, pChild->cbBytes);
  grown.pBytes = p;
  grown.cbBytes = static_cast<DWORD>(h + size);
  grown.bOwns = TRUE;
  Ber_Free(pParent);
  *pParent = grown;
  return TRUE;
}

// Reads a single-octet tag and moves in past the element only on success; the content is a view
// into in.
bool Ber_ReadElement(std::span<const BYTE> &in, BYTE *pTag, std::span<const BYTE> *pContent) {
  if (in.size() < 2) return false;
  uint32_t length;
  size_t used;
  if (!Ber_ReadLength(in.subspan(1), &length, &used)) return false;
  size_t start = 1 + used;
  // The subtraction cannot wrap: Ber_ReadLength has already checked that in holds the length
  // octets.
  if (length > in.size() - start) return false;
  *pTag = in[0];
  *pContent = in.subspan(start, length);
  in = in.subspan(start + length);
  return true;
}

// On a tag mismatch in is left where it was.
bool Ber_ExpectElement(std::span<const BYTE> &in, BYTE tag, std::span<const BYTE> *pContent) {
  std::span<const BYTE> rest = in;
  BYTE got;
  if (!Ber_ReadElement(rest, &got, pContent) || got != tag) return false;
  in = rest;
  return true;
}

namespace {

// Appends a primitive child to a constructed element; false without memory.
bool appendPrimitive(BYTE parentTag, BerElement *pParent, BYTE tag, std::span<const BYTE> content) {
  // The child is freed whether or not the append succeeded, since the parent holds its own copy.
  BerElement child{};
  if (!Ber_MakeElement(tag, content, &child)) return false;
  BOOL ok = Ber_AppendChild(parentTag, pParent, &child);
  Ber_Free(&child);
  return ok;
}

bool appendInteger(BYTE parentTag, BerElement *pParent, int32_t v) {
  BYTE c[4];
  size_t n = Ber_IntegerContent(v, c);
  return appendPrimitive(parentTag, pParent, ASN_INTEGER, std::span<const BYTE>(c, n));
}

// Frees every element of the list; always returns `error`.
template <size_t N>
DWORD freeAll(BerElement (&elements)[N], DWORD error) {
  for (BerElement &e : elements) Ber_Free(&e);
  return error;
}

}  // namespace

// Builds from the inside out. Each binding is an OID and a NULL in e[1], appended to the list
// e[0]. The PDU e[2] holds the request id, two zeros and the list. The message e[3] holds version
// 0, the community and the PDU. On success the caller owns *pOut and frees it with Ber_Free.
DWORD Snmp_EncodeRequest(std::span<const BYTE> community, BYTE pduType, int32_t requestId,
                         const SnmpVarBindList *pList, BerElement *pOut) {
  if (!pList || (pList->len && !pList->list)) return ERROR_INVALID_PARAMETER;
  // 0: binding list, 1: one binding, 2: PDU, 3: message.
  BerElement e[4] = {};
  for (UINT i = 0; i < pList->len; ++i) {
    const AsnObjectIdentifier &name = pList->list[i].name;
    BYTE oid[SNMP_MAX_REQUEST_OID_OCTETS];
    size_t n;
    if (!Ber_OidContent(name.ids, name.idLength, oid, sizeof oid, &n)) return freeAll(e, ERROR_INVALID_PARAMETER);
    if (!appendPrimitive(BER_SEQUENCE, &e[1], ASN_OBJECTIDENTIFIER, std::span<const BYTE>(oid, n)) ||
        !appendPrimitive(BER_SEQUENCE, &e[1], ASN_NULL, {}) || !Ber_AppendChild(BER_SEQUENCE, &e[0], &e[1]))
      return freeAll(e, ERROR_NOT_ENOUGH_MEMORY);
    // Empties e[1] so the next binding starts from nothing.
    Ber_Free(&e[1]);
  }
  // A request with no bindings still carries an empty sequence.
  if (!e[0].pBytes && !Ber_MakeElement(BER_SEQUENCE, {}, &e[0])) return freeAll(e, ERROR_NOT_ENOUGH_MEMORY);
  bool ok = appendInteger(pduType, &e[2], requestId) && appendInteger(pduType, &e[2], 0) &&
            appendInteger(pduType, &e[2], 0) && Ber_AppendChild(pduType, &e[2], &e[0]) &&
            appendInteger(BER_SEQUENCE, &e[3], 0) &&
            appendPrimitive(BER_SEQUENCE, &e[3], ASN_OCTETSTRING, community) &&
            Ber_AppendChild(BER_SEQUENCE, &e[3], &e[2]);
  if (!ok) return freeAll(e, ERROR_NOT_ENOUGH_MEMORY);
  *pOut = e[3];
  // Clearing e[3] keeps freeAll from releasing the buffer just handed out.
  e[3] = BerElement{};
  return freeAll(e, 0);
}

// Checks the format, then the community, then the request id, so a reply to an older request is
// told apart from a malformed one. Only the first binding is read, and every span in *pOut points
// into message.
SnmpDecodeResult Snmp_DecodeResponse(std::span<const BYTE> message, std::span<const BYTE> community,
                                     int32_t requestId, SnmpResponseView *pOut) {
  *pOut = SnmpResponseView{};
  std::span<const BYTE> msg, c, pdu, list, binding, name;
  int32_t version;
  if (!Ber_ExpectElement(message, BER_SEQUENCE, &msg) || !Ber_ExpectElement(msg, ASN_INTEGER, &c) ||
      !Ber_ReadInteger(c, &version) || !Ber_ExpectElement(msg, ASN_OCTETSTRING, &c))
    return SNMP_DECODE_BAD_FORMAT;
  if (c.size() != community.size() || (!c.empty() && std::memcmp(c.data(), community.data(), c.size()) != 0))
    return SNMP_DECODE_BAD_COMMUNITY;
  if (!Ber_ExpectElement(msg, SNMP_PDU_RESPONSE, &pdu) || !Ber_ExpectElement(pdu, ASN_INTEGER, &c) ||
      !Ber_ReadInteger(c, &pOut->requestId))
    return SNMP_DECODE_BAD_FORMAT;
  if (pOut->requestId != requestId) return SNMP_DECODE_STALE;
  std::span<const BYTE> s, i;
  if (!Ber_ExpectElement(pdu, ASN_INTEGER, &s) || !Ber_ReadInteger(s, &pOut->errorStatus) ||
      !Ber_ExpectElement(pdu, ASN_INTEGER, &i) || !Ber_ReadInteger(i, &pOut->errorIndex))
    return SNMP_DECODE_BAD_FORMAT;
  // Marks that the error status and index were read even when the binding list that follows is
  // malformed.
  pOut->bStatusRead = TRUE;
  if (!Ber_ExpectElement(pdu, BER_SEQUENCE, &list) || !Ber_ExpectElement(list, BER_SEQUENCE, &binding) ||
      !Ber_ExpectElement(binding, ASN_OBJECTIDENTIFIER, &name) ||
      !Ber_ReadElement(binding, &pOut->valueTag, &pOut->value))
    return SNMP_DECODE_BAD_FORMAT;
  pOut->name = name;
  return SNMP_DECODE_OK;
}

// Integers and counters are stored inline. Strings and OIDs are copied into new local memory that
// pValue then points to. Any other tag returns ERROR_BAD_FORMAT and leaves pValue untouched.
DWORD Snmp_ValueToAny(BYTE tag, std::span<const BYTE> content, AsnAny *pValue) {
  switch (tag) {
    case ASN_INTEGER: {
      int32_t v;
      if (!Ber_ReadInteger(content, &v)) return ERROR_BAD_FORMAT;
      pValue->asnType = tag;
      pValue->asnValue.number = v;
      return 0;
    }
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS: {
      uint32_t v;
      if (!Ber_ReadUnsigned(content, &v)) return ERROR_BAD_FORMAT;
      pValue->asnType = tag;
      pValue->asnValue.counter = v;
      return 0;
    }
    case ASN_OCTETSTRING:
    case ASN_NULL:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE: {
      BYTE *copy = allocBytes(content.size());
      if (!copy) return ERROR_NOT_ENOUGH_MEMORY;
      if (!content.empty()) std::memcpy(copy, content.data(), content.size());
      pValue->asnType = tag;
      pValue->asnValue.string.stream = copy;
      pValue->asnValue.string.length = static_cast<UINT>(content.size());
      pValue->asnValue.string.dynamic = TRUE;
      return 0;
    }
    case ASN_OBJECTIDENTIFIER: {
      UINT ids[SNMP_MAX_REPLY_OID_IDS];
      UINT n;
      if (!Ber_ReadOid(content, ids, SNMP_MAX_REPLY_OID_IDS, &n)) return ERROR_BAD_FORMAT;
      // n is at least 2 after a successful read, so the copy is never a zero-size allocation.
      UINT *copy = static_cast<UINT *>(LocalAlloc(LPTR, n * sizeof(UINT)));
      if (!copy) return ERROR_NOT_ENOUGH_MEMORY;
      std::memcpy(copy, ids, n * sizeof(UINT));
      pValue->asnType = tag;
      pValue->asnValue.object.ids = copy;
      pValue->asnValue.object.idLength = n;
      return 0;
    }
    default:
      return ERROR_BAD_FORMAT;
  }
}
