// Stand-ins for the system's SNMP management libraries, for the tests of the
// device-dependent library's manager binding. Built as MGMTAPI.DLL (the
// manager calls) and SNMPAPI.DLL (the utility calls), and once more as an
// SNMPAPI.DLL that lacks SnmpUtilOidFree. None of them talks to an agent:
// the tests only look at which library the table was bound to.
#include <win/windows.h>
#include <win/snmp.h>

#define DOUBLE_EXPORT extern "C" DECLSPEC_EXPORT

#ifdef SNMP_DOUBLE_MGMTAPI
DOUBLE_EXPORT LPSNMP_MGR_SESSION SnmpMgrOpen(LPSTR, LPSTR, INT, INT) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
DOUBLE_EXPORT BOOL SnmpMgrClose(LPSNMP_MGR_SESSION) { return TRUE; }
DOUBLE_EXPORT INT SnmpMgrRequest(LPSNMP_MGR_SESSION, BYTE, SnmpVarBindList *, AsnInteger32 *, AsnInteger32 *) {
  return 0;
}
DOUBLE_EXPORT BOOL SnmpMgrStrToOid(LPSTR, AsnObjectIdentifier *) { return FALSE; }
#endif

#ifdef SNMP_DOUBLE_SNMPAPI
DOUBLE_EXPORT LPVOID SnmpUtilMemAlloc(UINT n) { return LocalAlloc(LPTR, n); }
DOUBLE_EXPORT VOID SnmpUtilMemFree(LPVOID p) {
  if (p) LocalFree(p);
}
#ifndef SNMP_DOUBLE_LACKS_OIDFREE
DOUBLE_EXPORT VOID SnmpUtilOidFree(AsnObjectIdentifier *) {}
#endif
DOUBLE_EXPORT VOID SnmpUtilVarBindFree(SnmpVarBind *) {}
DOUBLE_EXPORT VOID SnmpUtilVarBindListFree(SnmpVarBindList *) {}
#endif
