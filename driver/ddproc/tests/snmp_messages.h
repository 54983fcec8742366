// SNMP messages for the tests, built octet by octet so that a case can
// choose length forms and break rules on purpose.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ber.h"

namespace snmptest {

using Bytes = std::vector<BYTE>;

// tag, length, content; longOctets > 0 forces the long length form with that
// many octets.
inline Bytes tlv(BYTE tag, const Bytes &content, int longOctets = 0) {
  Bytes out{tag};
  if (longOctets > 0) {
    out.push_back(static_cast<BYTE>(0x80 | longOctets));
    for (int i = longOctets - 1; i >= 0; --i) out.push_back(static_cast<BYTE>(content.size() >> (8 * i)));
  } else {
    BYTE len[5];
    size_t n = Ber_WriteLength(static_cast<uint32_t>(content.size()), len);
    out.insert(out.end(), len, len + n);
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes integer(int32_t v) {
  BYTE c[4];
  size_t n = Ber_IntegerContent(v, c);
  return tlv(ASN_INTEGER, Bytes(c, c + n));
}

struct Response {
  int32_t id = 0;
  std::string community = "tarnek";
  int32_t status = 0, index = 0;
  BYTE valueTag = ASN_NULL;
  Bytes value;
  int outerLongOctets = 0;  // the message's own length form
  Bytes name = {0x2B, 6, 1, 2, 1, 1, 2, 0};  // the binding's name (content octets): sysObjectID.0
};

inline Bytes encode(const Response &r) {
  Bytes binding = tlv(0x30, cat({tlv(0x06, r.name), tlv(r.valueTag, r.value)}));
  Bytes pdu = tlv(0xA2, cat({integer(r.id), integer(r.status), integer(r.index), tlv(0x30, binding)}));
  return tlv(0x30, cat({integer(0), tlv(0x04, Bytes(r.community.begin(), r.community.end())), pdu}),
             r.outerLongOctets);
}

// The request identifier of a Get request; false when it cannot be read.
inline bool requestIdOf(const Bytes &request, int32_t *id) {
  std::span<const BYTE> in(request), msg, c, pdu;
  BYTE tag;
  return Ber_ExpectElement(in, 0x30, &msg) && Ber_ExpectElement(msg, ASN_INTEGER, &c) &&
         Ber_ExpectElement(msg, ASN_OCTETSTRING, &c) && Ber_ReadElement(msg, &tag, &pdu) &&
         Ber_ExpectElement(pdu, ASN_INTEGER, &c) && Ber_ReadInteger(c, id);
}

// The first binding's name of a Get request: its content octets and its
// dotted text; false when it cannot be read.
inline bool requestNameOf(const Bytes &request, Bytes *content, std::string *text) {
  std::span<const BYTE> in(request), msg, c, pdu, list, binding, name;
  BYTE tag;
  if (!(Ber_ExpectElement(in, 0x30, &msg) && Ber_ExpectElement(msg, ASN_INTEGER, &c) &&
        Ber_ExpectElement(msg, ASN_OCTETSTRING, &c) && Ber_ReadElement(msg, &tag, &pdu) &&
        Ber_ExpectElement(pdu, ASN_INTEGER, &c) && Ber_ExpectElement(pdu, ASN_INTEGER, &c) &&
        Ber_ExpectElement(pdu, ASN_INTEGER, &c) && Ber_ExpectElement(pdu, 0x30, &list) &&
        Ber_ExpectElement(list, 0x30, &binding) && Ber_ExpectElement(binding, ASN_OBJECTIDENTIFIER, &name)))
    return false;
  UINT ids[64], count = 0;
  if (!Ber_ReadOid(name, ids, 64, &count)) return false;
  content->assign(name.begin(), name.end());
  text->clear();
  for (UINT i = 0; i < count; ++i) text->append((i ? "." : "") + std::to_string(ids[i]));
  return true;
}

// A text value (OCTET STRING content).
inline Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// INTEGER content of v.
inline Bytes integerContent(int32_t v) {
  BYTE c[4];
  size_t n = Ber_IntegerContent(v, c);
  return Bytes(c, c + n);
}

}  // namespace snmptest
