// The own SNMPv1 manager: a session over a connected UDP socket, the dotted
// text parser, and the Get request with its bounded waits for the answer.
#include <algorithm>
#include <chrono>
#include <cstring>

#include <win/winsock.h>

#include "ber.h"
#include "own_session.h"
#include "snmp_api.h"

namespace {

// An agent text may end in ":PORT" (1 to 65535), which then replaces the
// machine's agent port for this session; *pHost receives the text before it.
WORD splitAgentPort(const char *pszAgent, char *pHost, size_t cbHost) {
  const char *colon = std::strrchr(pszAgent, ':');
  size_t hostLen = std::strlen(pszAgent);
  WORD port = Snmp_GetAgentPort();
  if (colon && colon[1]) {
    unsigned long v = 0;
    const char *p = colon + 1;
    while (*p >= '0' && *p <= '9' && v <= 65535) v = v * 10 + static_cast<unsigned long>(*p++ - '0');
    if (*p == 0 && v >= 1 && v <= 65535) {
      port = static_cast<WORD>(v);
      hostLen = static_cast<size_t>(colon - pszAgent);
    }
  }
  if (hostLen >= cbHost) hostLen = cbHost - 1;
  std::memcpy(pHost, pszAgent, hostLen);
  pHost[hostLen] = 0;
  return port;
}

void closeSession(SnmpOwnSession *s) {
  if (s->hSocket != INVALID_SOCKET) closesocket(s->hSocket);
  WSACleanup();
  LocalFree(s);
}

// Fails an Open: keeps the error across the clean-up.
LPSNMP_MGR_SESSION failOpen(SnmpOwnSession *s, DWORD error, bool started) {
  if (s->hSocket != INVALID_SOCKET) closesocket(s->hSocket);
  if (started) WSACleanup();
  LocalFree(s);
  SetLastError(error);
  return nullptr;
}

}  // namespace

LPSNMP_MGR_SESSION Snmp_OwnOpen(LPSTR pszAgent, LPSTR pszCommunity, INT nTimeOut, INT nRetries) {
  auto *s = static_cast<SnmpOwnSession *>(LocalAlloc(LPTR, sizeof(SnmpOwnSession)));
  if (!s) return nullptr;
  s->hSocket = INVALID_SOCKET;
  if (!pszAgent || !pszCommunity) return failOpen(s, ERROR_INVALID_PARAMETER, false);
  WSADATA data;
  int r = WSAStartup(MAKEWORD(1, 1), &data);
  if (r != 0) return failOpen(s, static_cast<DWORD>(r), false);
  if (data.wVersion != MAKEWORD(1, 1)) return failOpen(s, ERROR_READ_FAULT, true);
  s->hSocket = socket(AF_INET, SOCK_DGRAM, 0);
  if (s->hSocket == INVALID_SOCKET) return failOpen(s, static_cast<DWORD>(WSAGetLastError()), true);
  char host[256];
  s->agent.sin_family = AF_INET;
  s->agent.sin_port = htons(splitAgentPort(pszAgent, host, sizeof host));
  ULONG addr = inet_addr(host);
  if (addr == INADDR_NONE) {
    HOSTENT *h = gethostbyname(host);
    if (!h || !h->h_addr_list[0] || h->h_length != 4)
      return failOpen(s, static_cast<DWORD>(WSAGetLastError()), true);
    std::memcpy(&addr, h->h_addr_list[0], 4);
  }
  s->agent.sin_addr.s_addr = addr;
  if (connect(s->hSocket, reinterpret_cast<SOCKADDR *>(&s->agent), sizeof s->agent) == SOCKET_ERROR)
    return failOpen(s, static_cast<DWORD>(WSAGetLastError()), true);
  s->pszCommunity = pszCommunity;
  s->nTimeOut = nTimeOut;
  s->nRetries = nRetries;
  s->nRequestId = SNMP_OWN_FIRST_REQUEST_ID;
  return s;
}

BOOL Snmp_OwnClose(LPSNMP_MGR_SESSION hSession) {
  if (hSession) closeSession(static_cast<SnmpOwnSession *>(hSession));
  return TRUE;
}

BOOL Snmp_OwnStrToOid(LPSTR pszText, AsnObjectIdentifier *pOid) {
  if (!pOid) return FALSE;
  pOid->idLength = 0;
  pOid->ids = nullptr;
  if (!pszText) return FALSE;
  const char *p = pszText;
  if (*p == '.') ++p;
  if (*p == 0) return FALSE;
  UINT ids[SNMP_MAX_OID_TEXT_IDS];
  UINT count = 0;
  for (;;) {
    // One component: up to 15 digits; empty counts as 0. A value beyond 32
    // bits is refused rather than wrapped.
    uint64_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      if (++digits > 15) return FALSE;
      v = v * 10 + static_cast<uint64_t>(*p++ - '0');
    }
    if (v > 0xFFFFFFFFu || count == SNMP_MAX_OID_TEXT_IDS) return FALSE;
    ids[count++] = static_cast<UINT>(v);
    if (*p == 0) break;
    if (*p != '.') return FALSE;
    ++p;
  }
  if (count < 2 || ids[0] >= 3 || ids[1] >= 40) return FALSE;
  auto *out = static_cast<UINT *>(Snmp_OwnMemAlloc(count * sizeof(UINT)));
  if (!out) return FALSE;
  std::memcpy(out, ids, count * sizeof(UINT));
  pOid->ids = out;
  pOid->idLength = count;
  return TRUE;
}

namespace {

using Clock = std::chrono::steady_clock;

// The calling thread's query deadline in GetTickCount64 milliseconds; 0: none.
thread_local ULONGLONG t_ullDeadline = 0;

// The query deadline as a moment of the clock, or the far future.
Clock::time_point QueryDeadline() {
  if (!t_ullDeadline) return Clock::time_point::max();
  const ULONGLONG now = GetTickCount64();
  const ULONGLONG left = t_ullDeadline > now ? t_ullDeadline - now : 0;
  return Clock::now() + std::chrono::milliseconds(left);
}

enum class Wait { Datagram, TimedOut, Failed };

// Waits, in the kernel, until a datagram is there or the deadline passes;
// then receives it. A refused port reported by the network (an earlier send
// found nobody) is not an answer: the wait goes on.
Wait receiveBefore(SnmpOwnSession *s, Clock::time_point deadline, int *pLength) {
  for (;;) {
    // Rounded up: a wait in whole milliseconds never ends before the deadline.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    WSAPOLLFD p{s->hSocket, POLLRDNORM, 0};
    int r = WSAPoll(&p, 1, static_cast<INT>(left));
    if (r == SOCKET_ERROR) return Wait::Failed;
    if (r == 0) {
      if (Clock::now() < deadline) continue;
      return Wait::TimedOut;
    }
    int n = recv(s->hSocket, reinterpret_cast<char *>(s->Buffer), sizeof s->Buffer, 0);
    if (n >= 0) {
      *pLength = n;
      return Wait::Datagram;
    }
    if (WSAGetLastError() != WSAECONNRESET) return Wait::Failed;
  }
}

// The name the response's first binding carries is the one that was asked.
bool SameName(const AsnObjectIdentifier &asked, std::span<const BYTE> answered) {
  BYTE content[SNMP_MAX_REQUEST_OID_OCTETS];
  size_t used = 0;
  return Ber_OidContent(asked.ids, asked.idLength, content, sizeof content, &used) && used == answered.size() &&
         std::memcmp(content, answered.data(), used) == 0;
}

}  // namespace

void Snmp_OwnSetDeadline(ULONGLONG ullTick) { t_ullDeadline = ullTick; }

INT Snmp_OwnRequest(LPSNMP_MGR_SESSION hSession, BYTE pduType, SnmpVarBindList *pList, AsnInteger32 *pErrorStatus,
                    AsnInteger32 *pErrorIndex) {
  auto *s = static_cast<SnmpOwnSession *>(hSession);
  if (!s || !pList) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  s->nRequestId++;
  std::span<const BYTE> community(reinterpret_cast<const BYTE *>(s->pszCommunity), std::strlen(s->pszCommunity));
  BerElement message{};
  DWORD error = Snmp_EncodeRequest(community, pduType, s->nRequestId, pList, &message);
  if (error) {
    SetLastError(error);
    return 0;
  }
  // Each send waits up to the session's time-out (1 ms at least) for its
  // answer; answers to earlier requests are dropped, at most five per call.
  auto timeout = std::chrono::milliseconds(s->nTimeOut > 0 ? s->nTimeOut : 1);
  // No wait goes past the query's deadline.
  const Clock::time_point queryDeadline = QueryDeadline();
  int stale = 0;
  INT result = 0;
  error = SNMP_ERROR_NO_RESPONSE;
  for (int sendNo = 0; sendNo < SNMP_OWN_SEND_COUNT && error == SNMP_ERROR_NO_RESPONSE; ++sendNo) {
    if (Clock::now() >= queryDeadline) {
      error = ERROR_TIMEOUT;
      break;
    }
    if (send(s->hSocket, reinterpret_cast<const char *>(message.pBytes), static_cast<int>(message.cbBytes), 0) ==
        SOCKET_ERROR) {
      error = static_cast<DWORD>(WSAGetLastError());
      break;
    }
    Clock::time_point deadline = std::min(Clock::now() + timeout, queryDeadline);
    for (;;) {
      int length = 0;
      Wait w = receiveBefore(s, deadline, &length);
      if (w == Wait::TimedOut) {
        if (deadline == queryDeadline) error = ERROR_TIMEOUT;
        break;
      }
      if (w == Wait::Failed) {
        // A datagram larger than the receive buffer is named as such; any
        // other receive failure is -1.
        error = WSAGetLastError() == WSAEMSGSIZE ? static_cast<DWORD>(WSAEMSGSIZE) : static_cast<DWORD>(-1);
        break;
      }
      SnmpResponseView view;
      SnmpDecodeResult d = Snmp_DecodeResponse(std::span<const BYTE>(s->Buffer, static_cast<size_t>(length)),
                                               community, s->nRequestId, &view);
      if (view.bStatusRead) {
        if (pErrorStatus) *pErrorStatus = view.errorStatus;
        if (pErrorIndex) *pErrorIndex = view.errorIndex;
      }
      if (d == SNMP_DECODE_STALE) {
        if (++stale == SNMP_OWN_STALE_LIMIT) {
          error = ERROR_PATH_NOT_FOUND;
          break;
        }
        deadline = std::min(Clock::now() + timeout, queryDeadline);
        continue;
      }
      if (d == SNMP_DECODE_BAD_COMMUNITY) error = ERROR_ACCESS_DENIED;
      else if (d == SNMP_DECODE_BAD_FORMAT) error = ERROR_BAD_FORMAT;
      else if (pList->len == 0) error = 0;  // nothing to fill
      else if (!SameName(pList->list[0].name, view.name)) error = SNMP_ERROR_OTHER_OBJECT;
      else {
        AsnAny value{};
        error = Snmp_ValueToAny(view.valueTag, view.value, &value);
        if (!error) {
          // The binding keeps the name it asked for; its old value goes.
          SnmpVarBind &b = pList->list[0];
          AsnObjectIdentifier name = b.name;
          b.name = AsnObjectIdentifier{};
          Snmp_OwnVarBindFree(&b);
          b.name = name;
          b.value = value;
        }
      }
      if (!error) result = 1;
      break;
    }
  }
  Ber_Free(&message);
  if (!result) SetLastError(error);
  return result;
}
