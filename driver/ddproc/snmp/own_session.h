// The own manager's session block: one zero-filled allocation per Open.
#pragma once

#include <win/windows.h>
#include <win/winsock.h>

#include "snmp_api.h"

struct SnmpOwnSession {
  SOCKET hSocket;
  SOCKADDR_IN agent;       // the agent's IPv4 address and UDP port
  LPSTR pszCommunity;      // the caller's text, not copied
  INT nTimeOut;            // ms each send waits for its answer
  INT nRetries;            // kept; the own manager always sends up to five times
  int32_t nRequestId;      // the current request identifier
  BYTE Buffer[SNMP_OWN_RECEIVE_SIZE];
};
