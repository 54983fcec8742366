// Records of the system SNMP management API: object identifiers, values,
// variable bindings and their lists, the value type tags and the PDU types.
// The stand-in does not provide the management libraries themselves (a
// user's machine may lack them); the driver's own SNMP manager works on the
// same records.
#pragma once

#include "windef.h"

typedef LONG AsnInteger32;
typedef UINT AsnUnsigned32;
typedef UINT AsnCounter32;
typedef UINT AsnGauge32;
typedef UINT AsnTimeticks;

typedef struct {
  UINT idLength;  // number of sub-identifiers
  UINT *ids;
} AsnObjectIdentifier, AsnObjectName;

typedef struct {
  BYTE *stream;
  UINT length;
  BOOL dynamic;  // the stream was allocated for this value and is freed with it
} AsnOctetString;

typedef struct {
  BYTE asnType;
  union {
    AsnInteger32 number;
    AsnUnsigned32 unsigned32;
    ULONGLONG counter64;
    AsnOctetString string;
    AsnOctetString bits;
    AsnObjectIdentifier object;
    AsnOctetString sequence;
    AsnOctetString address;
    AsnCounter32 counter;
    AsnGauge32 gauge;
    AsnTimeticks ticks;
    AsnOctetString arbitrary;
  } asnValue;
} AsnAny, AsnObjectSyntax;

typedef struct {
  AsnObjectName name;
  AsnObjectSyntax value;
} SnmpVarBind;

typedef struct {
  SnmpVarBind *list;
  UINT len;
} SnmpVarBindList;

// Value types (BER identifier octets).
#define ASN_INTEGER 0x02
#define ASN_BITS 0x03
#define ASN_OCTETSTRING 0x04
#define ASN_NULL 0x05
#define ASN_OBJECTIDENTIFIER 0x06
#define ASN_SEQUENCE 0x30
#define ASN_IPADDRESS 0x40
#define ASN_COUNTER32 0x41
#define ASN_GAUGE32 0x42
#define ASN_TIMETICKS 0x43
#define ASN_OPAQUE 0x44
#define ASN_UNSIGNED32 0x47
#define ASN_INTEGER32 ASN_INTEGER

// PDU types.
#define SNMP_PDU_GET 0xA0
#define SNMP_PDU_GETNEXT 0xA1
#define SNMP_PDU_RESPONSE 0xA2

// Error status values of a response.
#define SNMP_ERRORSTATUS_NOERROR 0
#define SNMP_ERRORSTATUS_TOOBIG 1
#define SNMP_ERRORSTATUS_NOSUCHNAME 2
#define SNMP_ERRORSTATUS_BADVALUE 3
#define SNMP_ERRORSTATUS_READONLY 4
#define SNMP_ERRORSTATUS_GENERR 5

// A manager session, opaque to its users.
typedef PVOID LPSNMP_MGR_SESSION;
