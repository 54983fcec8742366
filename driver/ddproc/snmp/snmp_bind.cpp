// The binding of the SNMP manager table at process attach and its release at
// detach.
//
// PLACEHOLDER: no SNMP manager is bound until the SNMP transport is built;
// the transport replaces this file.
#include "ddproc.h"

BOOL Snmp_BindApi() { return FALSE; }

void Snmp_UnbindApi() {}
