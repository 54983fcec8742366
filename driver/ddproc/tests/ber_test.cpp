// BER coding of the own SNMP manager: lengths, integers, identifiers, the
// request message and the response decoder's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ber.h"
#include "snmp_api.h"
#include "snmp_messages.h"

namespace {

using snmptest::Bytes;
using snmptest::cat;
using snmptest::tlv;

// Copies an element's encoded bytes into a vector so they can be compared with the expected
// octets.
Bytes bytesOf(const BerElement &e) { return Bytes(e.pBytes, e.pBytes + e.cbBytes); }

// The writer never uses 0x81. A length of 128 already takes 0x82 with the two octets 0x00 0x80,
// and 65536 needs three octets after 0x83.
TEST(BerTest, LengthsRoundTripInShortAndLongForms) {
  struct {
    uint32_t length;
    Bytes octets;
  } cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x82, 0x00, 0x80}},
      {65535, {0x82, 0xFF, 0xFF}},
      {65536, {0x83, 0x01, 0x00, 0x00}},
      {16777216, {0x84, 0x01, 0x00, 0x00, 0x00}},
  };
  for (const auto &c : cases) {
    // Five octets are the most Ber_WriteLength writes: 0x84 and four length octets.
    BYTE out[5];
    size_t n = Ber_WriteLength(c.length, out);
    EXPECT_EQ(Bytes(out, out + n), c.octets) << c.length;
    uint32_t back = 0;
    size_t used = 0;
    ASSERT_TRUE(Ber_ReadLength(c.octets, &back, &used)) << c.length;
    EXPECT_EQ(back, c.length);
    // The octets used cover the whole encoding, for example 3 for 0x82 0xFF 0xFF.
    EXPECT_EQ(used, c.octets.size());
  }
  // Every long form of one to four octets reads, also when not minimal.
  struct {
    Bytes octets;
    bool ok;
    uint32_t length;
  } reads[] = {
      {{0x81, 0x80}, true, 128},         {{0x84, 0x00, 0x00, 0x00, 0x05}, true, 5},
      {{0x80}, false, 0},                {{0x85, 0, 0, 0, 0, 1}, false, 0},
      {{0x82, 0x01}, false, 0},          {{}, false, 0},
  };
  // 0x81 0x80 and a zero-padded 0x84 form both read even though the writer never makes them.
  // Refused are 0x80 (indefinite), 0x85 (five octets), 0x82 with a length octet missing, and empty
  // input.
  for (const auto &r : reads) {
    uint32_t back = 0;
    size_t used = 0;
    EXPECT_EQ(Ber_ReadLength(r.octets, &back, &used), r.ok);
    if (r.ok) { EXPECT_EQ(back, r.length); }
  }
}

// The minimal content keeps the sign bit honest. 0x80 needs a leading 0x00 because 0x80 alone
// would read as -128, and -129 becomes 0xFF 0x7F because 0x7F alone would read as +127.
TEST(BerTest, IntegersUseTheFewestOctetsAndReadBackSigned) {
  struct {
    int32_t value;
    Bytes content;
  } cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x00, 0x80}},
      {0x8000, {0x00, 0x80, 0x00}},
      {-1, {0xFF}},
      {-129, {0xFF, 0x7F}},
      {INT32_MIN, {0x80, 0x00, 0x00, 0x00}},
  };
  for (const auto &c : cases) {
    // INT32_MIN takes all four octets, the most an INTEGER content holds.
    BYTE out[4];
    size_t n = Ber_IntegerContent(c.value, out);
    EXPECT_EQ(Bytes(out, out + n), c.content) << c.value;
    int32_t back = 0;
    ASSERT_TRUE(Ber_ReadInteger(c.content, &back));
    EXPECT_EQ(back, c.value);
  }
  int32_t v;
  EXPECT_FALSE(Ber_ReadInteger(Bytes{}, &v));
  EXPECT_FALSE(Ber_ReadInteger(Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, &v));  // longer INTEGERs are refused, not cut

  // Counter, Gauge and TimeTicks: the five-octet form with its leading zero.
  struct {
    Bytes content;
    bool ok;
    uint32_t value;
  } unsignedCases[] = {
      {{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, true, 0xFFFFFFFFu},
      {{0x00, 0x80, 0x00, 0x00, 0x00}, true, 0x80000000u},
      {{0x2A}, true, 42},
      {{0x01, 0x00, 0x00, 0x00, 0x00}, false, 0},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, false, 0},
  };
  // The five-octet form is accepted only behind a 0x00. A leading 0x01 would put the value past 32
  // bits, and six octets are refused outright.
  for (const auto &c : unsignedCases) {
    uint32_t u = 0;
    EXPECT_EQ(Ber_ReadUnsigned(c.content, &u), c.ok);
    if (c.ok) { EXPECT_EQ(u, c.value); }
  }
}

TEST(BerTest, DottedTextsBecomeIdentifiers) {
  ASSERT_TRUE(Snmp_BindApi());
  // An empty component counts as 0, so "1..3" and "1.3." still parse. A single component, a first
  // above 2, a second above 39, a value of 2^32 and a 16-digit component are all refused.
  struct {
    const char *text;
    std::vector<UINT> ids;  // empty: refused
  } cases[] = {
      {".1.3.6.1.2.1.1.2.0", {1, 3, 6, 1, 2, 1, 1, 2, 0}},
      {"1.3.6.1.2.1.1.2.0", {1, 3, 6, 1, 2, 1, 1, 2, 0}},
      {"1", {}},
      {"3.1", {}},
      {"1.40", {}},
      {"1..3", {1, 0, 3}},
      {"1.3.", {1, 3, 0}},
      {"", {}},
      {".", {}},
      {"1.3.x", {}},
      {"1.3.4294967295", {1, 3, 4294967295u}},
      {"1.3.4294967296", {}},
      {"1.3.1234567890123456", {}},
  };
  for (const auto &c : cases) {
    AsnObjectIdentifier oid{};
    std::string text = c.text;
    BOOL ok = Snmp_OwnStrToOid(text.data(), &oid);
    EXPECT_EQ(ok, !c.ids.empty()) << c.text;
    // On refusal the record stays cleared (ids null, length 0), so the vector built from it is
    // empty and matches.
    EXPECT_EQ(std::vector<UINT>(oid.ids, oid.ids + oid.idLength), c.ids) << c.text;
    Snmp_OwnOidFree(&oid);
  }
  // 128 sub-identifiers, but not 129.
  std::string text = "1.3";
  // "1.3" and 126 more ".1" make 128 components, exactly SNMP_MAX_OID_TEXT_IDS. Appending one more
  // makes 129, which is refused.
  for (int i = 2; i < 128; ++i) text += ".1";
  AsnObjectIdentifier oid{};
  EXPECT_TRUE(Snmp_OwnStrToOid(text.data(), &oid));
  EXPECT_EQ(oid.idLength, 128u);
  Snmp_OwnOidFree(&oid);
  text += ".1";
  EXPECT_FALSE(Snmp_OwnStrToOid(text.data(), &oid));
  Snmp_UnbindApi();
}

TEST(BerTest, IdentifierContentHasItsLimits) {
  BYTE out[200];
  size_t n = 0;
  UINT sysObjectId[] = {1, 3, 6, 1, 2, 1, 1, 2, 0};
  ASSERT_TRUE(Ber_OidContent(sysObjectId, 9, out, sizeof out, &n));
  // The first two sub-identifiers share one octet, 1 * 40 + 3 = 43 = 0x2B. Every later one below
  // 128 takes a single octet.
  EXPECT_EQ(Bytes(out, out + n), (Bytes{0x2B, 6, 1, 2, 1, 1, 2, 0}));
  UINT big[] = {1, 3, 6, 1, 4, 1, 32473, 4294967295u};
  ASSERT_TRUE(Ber_OidContent(big, 8, out, sizeof out, &n));
  // 32473 = 1 * 16384 + 125 * 128 + 89 gives the groups 0x81 0xFD 0x59. 2^32 - 1 needs five
  // groups: 0x8F, three 0xFF, then 0x7F without the continuation bit.
  EXPECT_EQ(Bytes(out, out + n), (Bytes{0x2B, 6, 1, 4, 1, 0x81, 0xFD, 0x59, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}));
  UINT ids[40];
  UINT count = 0;
  ASSERT_TRUE(Ber_ReadOid(Bytes(out, out + n), ids, 40, &count));
  EXPECT_EQ(std::vector<UINT>(ids, ids + count), std::vector<UINT>(big, big + 8));

  UINT badFirst[] = {3, 1}, badSecond[] = {1, 40};
  EXPECT_FALSE(Ber_OidContent(badFirst, 2, out, sizeof out, &n));
  EXPECT_FALSE(Ber_OidContent(badSecond, 2, out, sizeof out, &n));
  // A single sub-identifier is refused because the first octet needs two.
  EXPECT_FALSE(Ber_OidContent(sysObjectId, 1, out, sizeof out, &n));
  // 128 content octets are the most a request carries.
  std::vector<UINT> longName(129, 1);
  longName[1] = 3;
  ASSERT_TRUE(Ber_OidContent(longName.data(), 128, out, sizeof out, &n));
  EXPECT_EQ(n, 127u);
  ASSERT_TRUE(Ber_OidContent(longName.data(), 129, out, sizeof out, &n));
  EXPECT_EQ(n, 128u);
  longName.push_back(1);
  EXPECT_FALSE(Ber_OidContent(longName.data(), 130, out, sizeof out, &n));

  // A reply identifier: 32 sub-identifiers at most, no cut-off group, no
  // sub-identifier beyond 32 bits.
  Bytes arcs32(31, 0x01);
  // 0x2B yields two sub-identifiers and the thirty 0x01 octets yield thirty more, 32 in all. One
  // more octet exceeds SNMP_MAX_REPLY_OID_IDS.
  arcs32[0] = 0x2B;
  EXPECT_TRUE(Ber_ReadOid(arcs32, ids, SNMP_MAX_REPLY_OID_IDS, &count));
  EXPECT_EQ(count, 32u);
  arcs32.push_back(0x01);
  EXPECT_FALSE(Ber_ReadOid(arcs32, ids, SNMP_MAX_REPLY_OID_IDS, &count));
  // 0x86 has its continuation bit set with nothing after it.
  EXPECT_FALSE(Ber_ReadOid(Bytes{0x2B, 0x86}, ids, 40, &count));
  // The groups 0x10, 0, 0, 0, 0 make 16 * 2^28 = 2^32, one past 32 bits.
  EXPECT_FALSE(Ber_ReadOid(Bytes{0x2B, 0x90, 0x80, 0x80, 0x80, 0x00}, ids, 40, &count));
  EXPECT_FALSE(Ber_ReadOid(Bytes{}, ids, 40, &count));
}

TEST(BerTest, RequestMessageIsEncodedWholeAndLongContentUsesTheLongForm) {
  UINT name[] = {1, 3, 6, 1, 2, 1, 1, 2, 0};
  SnmpVarBind b{};
  b.name.ids = name;
  b.name.idLength = 9;
  SnmpVarBindList list{&b, 1};
  const char *community = "tarnek";
  BerElement m{};
  ASSERT_EQ(Snmp_EncodeRequest(std::span<const BYTE>(reinterpret_cast<const BYTE *>(community), 6), SNMP_PDU_GET,
                               0x8000, &list, &m),
            0u);
  // The outer length 0x28 = 40 is 3 (version) + 8 (community) + 2 + 27 (PDU). The PDU's 0x1B = 27
  // is 5 for request id 0x8000, which needs 00 80 00 to stay positive, 3 + 3 for status and index,
  // and 16 for the binding list.
  Bytes expected = {0x30, 0x28, 0x02, 0x01, 0x00, 0x04, 0x06, 't',  'a',  'r',  'n',  'e',  'k',  0xA0, 0x1B,
                    0x02, 0x03, 0x00, 0x80, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
                    0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00, 0x05, 0x00};
  EXPECT_EQ(bytesOf(m), expected);
  Ber_Free(&m);
  // Ber_Free clears the fields as well as releasing the bytes.
  EXPECT_EQ(m.pBytes, nullptr);
  EXPECT_EQ(m.cbBytes, 0u);

  // Ten bindings make the content pass 127 octets.
  SnmpVarBind many[10] = {};
  for (SnmpVarBind &x : many) x.name = b.name;
  SnmpVarBindList longList{many, 10};
  ASSERT_EQ(Snmp_EncodeRequest(std::span<const BYTE>(reinterpret_cast<const BYTE *>(community), 6), SNMP_PDU_GET, 1,
                               &longList, &m),
            0u);
  EXPECT_EQ(m.pBytes[1], 0x82);
  std::span<const BYTE> all(m.pBytes, m.cbBytes), content;
  EXPECT_TRUE(Ber_ExpectElement(all, BER_SEQUENCE, &content));
  // Ber_ExpectElement moved `all` past the element, so an empty `all` shows the declared length
  // covers exactly the encoded bytes.
  EXPECT_TRUE(all.empty());
  EXPECT_EQ(content.size(), m.cbBytes - 4u);
  Ber_Free(&m);

  UINT bad[] = {1, 40};
  b.name.ids = bad;
  b.name.idLength = 2;
  // {1, 40} breaks the second-sub-identifier rule. m was cleared by the earlier Ber_Free and stays
  // unallocated.
  EXPECT_EQ(Snmp_EncodeRequest({}, SNMP_PDU_GET, 1, &list, &m), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(m.pBytes, nullptr);
}

// The defaults, id 300 and community "tarnek", are the ones the decoding cases pass as expected.
Bytes response(BYTE valueTag, const Bytes &value, int32_t id = 300, const std::string &community = "tarnek") {
  snmptest::Response r;
  r.id = id;
  r.community = community;
  r.valueTag = valueTag;
  r.value = value;
  return snmptest::encode(r);
}

TEST(BerTest, ResponsesDecodeOrAreRefusedAtTheFirstBadElement) {
  const std::string community = "tarnek";
  std::span<const BYTE> comm(reinterpret_cast<const BYTE *>(community.data()), community.size());
  Bytes good = response(0x04, {'Z', 'T'});
  Bytes cut(good.begin(), good.end() - 1);
  Bytes lying = good;
  lying[1] += 1;  // the outer length claims one octet more than arrived
  Bytes innerLie = good;
  innerLie[innerLie.size() - 3] = 0x7F;  // the value's length reaches past the end
  Bytes indefinite = good;
  // 0x80 as the outer length is the indefinite form, which the decoder refuses.
  indefinite[1] = 0x80;
  struct {
    const char *what;
    Bytes message;
    int32_t id;
    SnmpDecodeResult result;
  } cases[] = {
      {"good", good, 300, SNMP_DECODE_OK},
      {"stale", good, 301, SNMP_DECODE_STALE},
      {"other community", response(0x04, {}, 300, "public"), 300, SNMP_DECODE_BAD_COMMUNITY},
      {"cut off", cut, 300, SNMP_DECODE_BAD_FORMAT},
      {"outer length lies", lying, 300, SNMP_DECODE_BAD_FORMAT},
      {"value length lies", innerLie, 300, SNMP_DECODE_BAD_FORMAT},
      {"indefinite length", indefinite, 300, SNMP_DECODE_BAD_FORMAT},
      {"not a response", tlv(0x30, cat({tlv(0x02, {0}), tlv(0x04, Bytes(community.begin(), community.end())),
                                        tlv(0xA0, {})})),
       300, SNMP_DECODE_BAD_FORMAT},
      {"empty", {}, 300, SNMP_DECODE_BAD_FORMAT},
  };
  // "stale" asks for id 301 while the message carries 300. "not a response" has PDU tag 0xA0 where
  // a GetResponse needs 0xA2.
  for (const auto &c : cases) {
    SnmpResponseView v;
    EXPECT_EQ(Snmp_DecodeResponse(c.message, comm, c.id, &v), c.result) << c.what;
  }
  SnmpResponseView v;
  ASSERT_EQ(Snmp_DecodeResponse(good, comm, 300, &v), SNMP_DECODE_OK);
  EXPECT_EQ(v.valueTag, 0x04);
  EXPECT_EQ(Bytes(v.value.begin(), v.value.end()), (Bytes{'Z', 'T'}));
}

TEST(BerTest, ValuesBecomeBindingValuesByTheirTag) {
  struct {
    BYTE tag;
    Bytes content;
    DWORD error;
    int64_t number;  // integer types
  } cases[] = {
      {ASN_INTEGER, {0xFF, 0xFE}, 0, -2},
      {ASN_INTEGER, {0x00, 0x80, 0x00, 0x00, 0x00}, ERROR_BAD_FORMAT, 0},
      {ASN_COUNTER32, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0xFFFFFFFF},
      {ASN_GAUGE32, {0x00, 0x80, 0x00, 0x00, 0x00}, 0, 0x80000000},
      {ASN_TIMETICKS, {0x01}, 0, 1},
      {ASN_OCTETSTRING, {'a', 'b'}, 0, 0},
      {ASN_IPADDRESS, {127, 0, 0, 1}, 0, 0},
      {ASN_NULL, {}, 0, 0},
      {ASN_OBJECTIDENTIFIER, {0x2B, 6, 1}, 0, 0},
      {ASN_UNSIGNED32, {1}, ERROR_BAD_FORMAT, 0},
      {0x80, {}, ERROR_BAD_FORMAT, 0},
  };
  for (const auto &c : cases) {
    AsnAny v{};
    // A marker type, so a failed decode visibly leaves the record untouched.
    v.asnType = 0x77;
    EXPECT_EQ(Snmp_ValueToAny(c.tag, c.content, &v), c.error) << int(c.tag);
    if (c.error) {
      EXPECT_EQ(v.asnType, 0x77);  // untouched
      continue;
    }
    EXPECT_EQ(v.asnType, c.tag);
    if (c.tag == ASN_INTEGER) {
      EXPECT_EQ(v.asnValue.number, c.number);
    } else if (c.tag >= ASN_COUNTER32 && c.tag <= ASN_TIMETICKS) {
      EXPECT_EQ(v.asnValue.counter, c.number);
    } else if (c.tag == ASN_OBJECTIDENTIFIER) {
      // 0x2B 6 1 reads as 1, 3, 6, 1: four sub-identifiers.
      EXPECT_EQ(v.asnValue.object.idLength, 4u);
    } else {
      EXPECT_EQ(Bytes(v.asnValue.string.stream, v.asnValue.string.stream + v.asnValue.string.length), c.content);
      EXPECT_TRUE(v.asnValue.string.dynamic);
    }
    // Placing the value in a binding with an empty name lets Snmp_OwnVarBindFree release its
    // allocation and reset the type to ASN_NULL.
    SnmpVarBind b{};
    b.value = v;
    Snmp_OwnVarBindFree(&b);
    EXPECT_EQ(b.value.asnType, ASN_NULL);
  }
}

}  // namespace
