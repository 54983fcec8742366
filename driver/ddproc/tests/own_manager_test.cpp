// The own SNMP manager against a scripted UDP responder on 127.0.0.1: sends
// and waits, stale and foreign answers, length forms, and the refusal of
// answers whose lengths do not hold.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "own_session.h"
#include "snmp_api.h"
#include "scripted_responder.h"
#include "snmp_messages.h"
#include "testing/standin_fixture.h"

namespace {

using snmptest::Bytes;
using snmptest::ScriptedResponder;

// Sets only the id, the value's tag and the value; the cases below change community, name, status,
// index or outerLongOctets on the result before encoding it.
snmptest::Response answer(int32_t id, BYTE tag, const Bytes &value) {
  snmptest::Response r;
  r.id = id;
  r.valueTag = tag;
  r.value = value;
  return r;
}

class OwnManagerTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // Snmp_BindApi fills g_SnmpApi, the table get() calls through; several tests below call the
    // Snmp_Own functions directly instead.
    ASSERT_TRUE(Snmp_BindApi());
    ASSERT_EQ(g_SnmpApi.pfnRequest, &Snmp_OwnRequest);  // no system manager here
  }
  void TearDown() override {
    // get() points the agent port at each responder's own port, so it is put back to 161 before
    // unbinding and later tests do not inherit a stale port.
    Snmp_SetAgentPort(161);
    Snmp_UnbindApi();
    StandinTest::TearDown();
  }

  // One Get of sysObjectID.0 through the table; returns the result, the last
  // error and the binding (freed by the caller).
  struct Outcome {
    INT result;
    DWORD error;
    AsnInteger32 status, index;
    SnmpVarBind binding;
  };
  // With firstId nonzero the session's counter is set one below it, so the request sent carries
  // firstId; the 0x8000 test relies on this to find that identifier in the bytes sent.
  Outcome get(const ScriptedResponder &r, int32_t firstId = 0) {
    Snmp_SetAgentPort(r.port());
    char agent[] = "127.0.0.1", community[] = "tarnek";
    // 50 is the time-out of each send, which keeps the five sends to a silent agent short.
    LPSNMP_MGR_SESSION s = g_SnmpApi.pfnOpen(agent, community, 50, 1);
    EXPECT_NE(s, nullptr);
    if (firstId) static_cast<SnmpOwnSession *>(s)->nRequestId = firstId - 1;
    Outcome o{};
    char name[] = ".1.3.6.1.2.1.1.2.0";
    EXPECT_TRUE(g_SnmpApi.pfnStrToOid(name, &o.binding.name));
    // A Get is sent with a NULL value; a refused answer must leave it NULL, as the other-object
    // test checks.
    o.binding.value.asnType = ASN_NULL;
    SnmpVarBindList list{&o.binding, 1};
    // -7 marks the out values as unwritten, so a test can tell whether the request stored a status
    // and index.
    o.status = o.index = -7;
    o.result = g_SnmpApi.pfnRequest(s, SNMP_PDU_GET, &list, &o.status, &o.index);
    // Read before pfnClose, which could otherwise replace the request's error.
    o.error = GetLastError();
    EXPECT_TRUE(g_SnmpApi.pfnClose(s));
    return o;
  }
};

TEST_F(OwnManagerTest, AnAgentThatNeverAnswersIsAskedFiveTimes) {
  ScriptedResponder r([](const Bytes &, int32_t) { return std::vector<Bytes>{}; });
  Outcome o = get(r);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, DWORD(SNMP_ERROR_NO_RESPONSE));
  EXPECT_EQ(r.requests(), 5);
  EXPECT_EQ(o.status, -7);  // nothing written
  g_SnmpApi.pfnVarBindFree(&o.binding);
}

TEST_F(OwnManagerTest, AnswersAreCheckedInOrder) {
  auto longValue = Bytes(300, 'x');
  struct Case {
    const char *what;
    ScriptedResponder::Script script;
    INT result;
    DWORD error;
  } cases[] = {
      {"another community",
       [](const Bytes &, int32_t id) {
         // Same id and value, only the community differs: refused with ERROR_ACCESS_DENIED rather
         // than treated as a valid answer.
         snmptest::Response a = answer(id, ASN_INTEGER, {5});
         a.community = "public";
         return std::vector<Bytes>{snmptest::encode(a)};
       },
       0, ERROR_ACCESS_DENIED},
      {"stale, then the right one",
       [](const Bytes &, int32_t id) {
         // The answer for id - 1 is dropped and the wait goes on; the second datagram then gives
         // result 1 and the number 5.
         return std::vector<Bytes>{snmptest::encode(answer(id - 1, ASN_INTEGER, {1})),
                                   snmptest::encode(answer(id, ASN_INTEGER, {5}))};
       },
       1, 0},
      {"five stale answers",
       [](const Bytes &, int32_t id) {
         std::vector<Bytes> out;
         // Ids id-5 up to id-1, all stale; after these five the request ends with
         // ERROR_PATH_NOT_FOUND without sending again.
         for (int i = 5; i >= 1; --i) out.push_back(snmptest::encode(answer(id - i, ASN_INTEGER, {1})));
         return out;
       },
       0, ERROR_PATH_NOT_FOUND},
      {"a datagram cut short",
       [](const Bytes &, int32_t id) {
         Bytes b = snmptest::encode(answer(id, ASN_INTEGER, {5}));
         // Dropping the last byte leaves the message one byte shorter than its encoded lengths
         // claim.
         b.pop_back();
         return std::vector<Bytes>{b};
       },
       0, ERROR_BAD_FORMAT},
      {"a length that lies",
       [](const Bytes &, int32_t id) {
         Bytes b = snmptest::encode(answer(id, ASN_OCTETSTRING, {'a', 'b'}));
         // The value is the last item encoded, so size-3 is the length octet of the two-byte
         // string; 0x7E claims 126 bytes where 2 remain.
         b[b.size() - 3] = 0x7E;
         return std::vector<Bytes>{b};
       },
       0, ERROR_BAD_FORMAT},
      {"an INTEGER of five octets",
       [](const Bytes &, int32_t id) {
         // Five content octets with a leading zero give 0x80000000, one more than the largest
         // signed 32-bit INTEGER.
         return std::vector<Bytes>{snmptest::encode(answer(id, ASN_INTEGER, {0x00, 0x80, 0, 0, 0}))};
       },
       0, ERROR_BAD_FORMAT},
      {"a datagram larger than the receive buffer",
       [](const Bytes &, int32_t id) {
         return std::vector<Bytes>{snmptest::encode(answer(id, ASN_OCTETSTRING, Bytes(65000, 'x')))};
       },
       0, WSAEMSGSIZE},
  };
  for (auto &c : cases) {
    ScriptedResponder r(c.script);
    Outcome o = get(r);
    EXPECT_EQ(o.result, c.result) << c.what;
    // A failed case is checked by its error, a successful one by the value it read.
    if (!c.result) {
      EXPECT_EQ(o.error, c.error) << c.what;
    } else {
      EXPECT_EQ(o.binding.value.asnValue.number, 5) << c.what;
    }
    // Every case, refused or not, costs one send: a bad or foreign answer ends the exchange or is
    // skipped, but never triggers a resend here.
    EXPECT_EQ(r.requests(), 1) << c.what;
    g_SnmpApi.pfnVarBindFree(&o.binding);
  }
}

TEST_F(OwnManagerTest, LongLengthFormsAreReadBack) {
  // The 300-byte value already needs a long-form length; each form makes the responder write the
  // outer length with outerLongOctets set to 2, 3 or 4.
  for (int form : {2, 3, 4}) {
    ScriptedResponder r([form](const Bytes &, int32_t id) {
      snmptest::Response a = answer(id, ASN_OCTETSTRING, Bytes(300, 'x'));
      a.outerLongOctets = form;
      // Nonzero status and index show that both reach the caller's out values as the agent sent
      // them.
      a.status = 2;
      a.index = 1;
      return std::vector<Bytes>{snmptest::encode(a)};
    });
    Outcome o = get(r);
    ASSERT_EQ(o.result, 1) << form;
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.index, 1);
    EXPECT_EQ(o.binding.value.asnType, ASN_OCTETSTRING);
    EXPECT_EQ(o.binding.value.asnValue.string.length, 300u);
    // The binding keeps the name it asked for.
    EXPECT_EQ(o.binding.name.idLength, 9u);
    g_SnmpApi.pfnVarBindFree(&o.binding);
  }
}

TEST_F(OwnManagerTest, RequestIdentifierWithTheSignBitSetGetsALeadingZero) {
  ScriptedResponder r([](const Bytes &, int32_t id) {
    // Five octets with a leading zero hold 0xFFFFFFFF as a positive number; TimeTicks must read
    // them back unsigned.
    return std::vector<Bytes>{snmptest::encode(answer(id, ASN_TIMETICKS, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}))};
  });
  Outcome o = get(r, 0x8000);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.binding.value.asnValue.ticks, 0xFFFFFFFFu);
  Bytes req = r.lastRequest();
  // INTEGER tag 0x02, length 3, then 00 80 00: 0x8000 has its top bit set in two octets, so a zero
  // octet keeps it positive.
  Bytes id = {0x02, 0x03, 0x00, 0x80, 0x00};
  EXPECT_NE(std::search(req.begin(), req.end(), id.begin(), id.end()), req.end());
  g_SnmpApi.pfnVarBindFree(&o.binding);
}

TEST_F(OwnManagerTest, AgentNamesAreResolvedAndMayCarryAPort) {
  ScriptedResponder r([](const Bytes &, int32_t id) {
    return std::vector<Bytes>{snmptest::encode(answer(id, ASN_INTEGER, {7}))};
  });
  // The port after the name replaces the machine's agent port.
  std::string agent = "localhost:" + std::to_string(r.port());
  char community[] = "tarnek";
  // "localhost" must be resolved by name, and the port after the colon is used instead of the one
  // set by Snmp_SetAgentPort.
  LPSNMP_MGR_SESSION s = Snmp_OwnOpen(agent.data(), community, 1000, 1);
  ASSERT_NE(s, nullptr);
  SnmpVarBind b{};
  char name[] = "1.3.6.1.2.1.1.2.0";
  ASSERT_TRUE(Snmp_OwnStrToOid(name, &b.name));
  SnmpVarBindList list{&b, 1};
  // Null status and index pointers are accepted when the caller does not want them.
  EXPECT_EQ(Snmp_OwnRequest(s, SNMP_PDU_GET, &list, nullptr, nullptr), 1);
  EXPECT_EQ(b.value.asnValue.number, 7);
  Snmp_OwnVarBindFree(&b);
  Snmp_OwnClose(s);
}

// A Get answered for another object than the one asked is no answer: the
// agent has left the table it was asked about.
TEST_F(OwnManagerTest, AnAnswerForAnotherObjectIsRefused) {
  ScriptedResponder r([](const Bytes &, int32_t id) {
    snmptest::Response other = answer(id, ASN_INTEGER, {7});
    other.name = {0x2B, 6, 1, 2, 1, 1, 3, 0};  // sysUpTime.0, not sysObjectID.0
    return std::vector<Bytes>{snmptest::encode(other)};
  });
  Outcome o = get(r);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, DWORD(SNMP_ERROR_OTHER_OBJECT));
  // The refused answer's value is not copied into the binding.
  EXPECT_EQ(o.binding.value.asnType, ASN_NULL);
  g_SnmpApi.pfnVarBindFree(&o.binding);
}

// The calling thread's query deadline ends a request that is still waiting,
// however long the session's time-out; a deadline already passed sends
// nothing.
TEST_F(OwnManagerTest, TheQueryDeadlineEndsAWaitingRequest) {
  ScriptedResponder r([](const Bytes &, int32_t) { return std::vector<Bytes>{}; });
  Snmp_SetAgentPort(r.port());
  char agent[] = "127.0.0.1", community[] = "tarnek";
  LPSNMP_MGR_SESSION s = Snmp_OwnOpen(agent, community, 60000, 1);  // five sends would take 5 minutes
  ASSERT_NE(s, nullptr);
  SnmpVarBind b{};
  char name[] = "1.3.6.1.2.1.1.2.0";
  ASSERT_TRUE(Snmp_OwnStrToOid(name, &b.name));
  SnmpVarBindList list{&b, 1};
  // The deadline is 100 ms ahead while one send alone may wait 60 s, so only the deadline can end
  // this request in time.
  Snmp_OwnSetDeadline(GetTickCount64() + 100);
  EXPECT_EQ(Snmp_OwnRequest(s, SNMP_PDU_GET, &list, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // At most one send can happen before the deadline passes; this count is compared again after the
  // second request.
  const int sent = r.requests();
  EXPECT_LE(sent, 1);
  // The deadline has now passed, so this request fails at once with ERROR_TIMEOUT and sends
  // nothing, as the final check on requests() shows.
  EXPECT_EQ(Snmp_OwnRequest(s, SNMP_PDU_GET, &list, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // The deadline belongs to the calling thread, so it is reset to 0 before the test ends and
  // leaves it in place.
  Snmp_OwnSetDeadline(0);
  Snmp_OwnVarBindFree(&b);
  Snmp_OwnClose(s);
  EXPECT_EQ(r.requests(), sent);
}

TEST_F(OwnManagerTest, OpenRefusesWhatItCannotReach) {
  char community[] = "tarnek";
  // A null agent is refused with ERROR_INVALID_PARAMETER, while closing a null session is reported
  // as success.
  EXPECT_EQ(Snmp_OwnOpen(nullptr, community, 50, 1), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(Snmp_OwnClose(nullptr));
  // Every session's start is undone: Winsock is not left started.
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

}  // namespace
