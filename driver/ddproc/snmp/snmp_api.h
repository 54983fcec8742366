// The SNMP manager table every device query goes through: bound at process
// attach either to the system's SNMP management libraries or to the
// library's own minimal SNMPv1 manager (Get requests with NULL values, one
// agent per session, the first binding of a response decoded). Both work on
// the records of win/snmp.h.
#pragma once

#include <win/windows.h>
#include <win/snmp.h>

typedef BOOL (*PFN_SnmpStrToOid)(LPSTR pszText, AsnObjectIdentifier *pOid);
typedef INT (*PFN_SnmpRequest)(LPSNMP_MGR_SESSION hSession, BYTE pduType, SnmpVarBindList *pList,
                               AsnInteger32 *pErrorStatus, AsnInteger32 *pErrorIndex);
typedef BOOL (*PFN_SnmpClose)(LPSNMP_MGR_SESSION hSession);
typedef LPSNMP_MGR_SESSION (*PFN_SnmpOpen)(LPSTR pszAgent, LPSTR pszCommunity, INT nTimeOut, INT nRetries);
typedef VOID (*PFN_SnmpVarBindListFree)(SnmpVarBindList *pList);
typedef VOID (*PFN_SnmpVarBindFree)(SnmpVarBind *pBinding);
typedef VOID (*PFN_SnmpOidFree)(AsnObjectIdentifier *pOid);
typedef VOID (*PFN_SnmpMemFree)(LPVOID pBlock);
typedef LPVOID (*PFN_SnmpMemAlloc)(UINT cbBytes);

// Nine operation slots in this order, then the two library handles and the
// bound flag. Module-wide, zero at load.
struct SnmpApiTable {
  PFN_SnmpStrToOid pfnStrToOid;
  PFN_SnmpRequest pfnRequest;
  PFN_SnmpClose pfnClose;
  PFN_SnmpOpen pfnOpen;
  PFN_SnmpVarBindListFree pfnVarBindListFree;
  PFN_SnmpVarBindFree pfnVarBindFree;
  PFN_SnmpOidFree pfnOidFree;
  PFN_SnmpMemFree pfnMemFree;
  PFN_SnmpMemAlloc pfnMemAlloc;
  HMODULE hMgmtApi;
  HMODULE hSnmpApi;
  BOOL bBound;
};

extern SnmpApiTable g_SnmpApi;

// At process attach: the system libraries (MGMTAPI.DLL and SNMPAPI.DLL from
// the system directory) on the NT platform when both load, else the own
// manager. 1 when the table is usable; 0 when the system libraries lack a
// name (no SNMP for this process). A second call while bound returns 1.
BOOL Snmp_BindApi();
// At process detach: frees the libraries and clears every slot and the flag.
void Snmp_UnbindApi();
// 1 when all nine slots are set.
BOOL Snmp_IsApiBound();
// LocalFree when not null.
void Snmp_LocalFree(LPVOID pBlock);

// The UDP port the own manager sends to (161 unless the machine's setting
// says otherwise; the module's attach sets it).
void Snmp_SetAgentPort(WORD port);
WORD Snmp_GetAgentPort();

// The own manager's operations. Open takes the agent as a dotted IPv4
// address or a host name (its first address), optionally followed by
// ":PORT", which replaces the machine's agent port for that session.
BOOL Snmp_OwnStrToOid(LPSTR pszText, AsnObjectIdentifier *pOid);
INT Snmp_OwnRequest(LPSNMP_MGR_SESSION hSession, BYTE pduType, SnmpVarBindList *pList, AsnInteger32 *pErrorStatus,
                    AsnInteger32 *pErrorIndex);
BOOL Snmp_OwnClose(LPSNMP_MGR_SESSION hSession);
LPSNMP_MGR_SESSION Snmp_OwnOpen(LPSTR pszAgent, LPSTR pszCommunity, INT nTimeOut, INT nRetries);
VOID Snmp_OwnVarBindListFree(SnmpVarBindList *pList);
VOID Snmp_OwnVarBindFree(SnmpVarBind *pBinding);
VOID Snmp_OwnOidFree(AsnObjectIdentifier *pOid);
LPVOID Snmp_OwnMemAlloc(UINT cbBytes);

// A request answered by a datagram larger than SNMP_OWN_RECEIVE_SIZE bytes
// ends with the socket's WSAEMSGSIZE; another failed receive with -1.
// The last error of a request that no datagram answered.
#define SNMP_ERROR_NO_RESPONSE 4102
// The last error of a request answered for another object than the one asked
// (an agent that left the table it was asked about).
#define SNMP_ERROR_OTHER_OBJECT 0x20000101

// The latest moment (a GetTickCount64 value; 0: none) until which the own
// manager's requests made by the calling thread may wait: a request still
// waiting then ends with ERROR_TIMEOUT. A device query sets it for its
// session, so that its deadline holds inside a request too.
void Snmp_OwnSetDeadline(ULONGLONG ullTick);
#define SNMP_OWN_SEND_COUNT 5
#define SNMP_OWN_STALE_LIMIT 5
#define SNMP_OWN_RECEIVE_SIZE 4096
#define SNMP_OWN_FIRST_REQUEST_ID 256
