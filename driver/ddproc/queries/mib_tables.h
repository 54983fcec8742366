// The SNMP device-query tables: which objects answer the model check, each
// installable option, the consumables, the stored overlay forms and colour
// profiles, and how an answer is matched. Objects below the device maker's
// private-enterprise arc take the arc of the machine's setting, filled in
// when the module attaches (Mib_BuildTables); the tables are read only
// afterwards, also by the callers of the MIB_*Info exports.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "device_query_records.h"

#define SNMP_OID_TEXT_SIZE 256
#define SNMP_VALUE_TEXT_SIZE 256

// How a row's object is compared with its value text.
enum SnmpMatchKind : int32_t {
  SNMP_MATCH_EXISTS = 0,  // the request succeeded with error status 0
  SNMP_MATCH_NUMBER = 1,  // an integer-typed value equal to the text read as a decimal number
  SNMP_MATCH_TEXT = 2,    // a text-typed value whose first 255 bytes equal the text
  SNMP_MATCH_OID = 3,     // an object identifier equal to the dotted text
};

struct SnmpModelCheckRow {
  char szOid[SNMP_OID_TEXT_SIZE];  // the object with its instance
  int32_t nKind;
  char szValue[SNMP_VALUE_TEXT_SIZE];
};
static_assert(sizeof(SnmpModelCheckRow) == 516);

struct SnmpModelCheckTable {
  int32_t bEnabled;
  int32_t nRows;
  const SnmpModelCheckRow *pRows;
};

struct SnmpOptionRow {
  char szOption[DEVICE_QUERY_KEY_SIZE];  // the value key written as the answer
  char szOid[SNMP_OID_TEXT_SIZE];        // the object without instance; "" for the fallback row
  char szSuffix[DEVICE_QUERY_KEY_SIZE];  // the instance
  int32_t nKind;
  char szValue[SNMP_VALUE_TEXT_SIZE];
};
static_assert(sizeof(SnmpOptionRow) == 580);

struct SnmpOptionFeature {
  char szFeature[DEVICE_QUERY_KEY_SIZE];
  int32_t nRows;
  const SnmpOptionRow *pRows;
};

struct SnmpOptionTable {
  int32_t nFeatures;
  const SnmpOptionFeature *pFeatures;
};

struct SnmpConsumableTable {
  char szMaxCapacityOid[SNMP_OID_TEXT_SIZE];
  char szLevelOid[SNMP_OID_TEXT_SIZE];
  int32_t nRows;
  const ConsumableItem *pItems;
};

struct SnmpValueFilter {
  char szOid[SNMP_OID_TEXT_SIZE];
  int32_t nValues;
  const int32_t *pValues;
};

struct SnmpCodeName {
  char szName[DEVICE_QUERY_KEY_SIZE];
  int32_t nCode;
};
static_assert(sizeof(SnmpCodeName) == 36);

struct SnmpNameColumn {
  char szOid[SNMP_OID_TEXT_SIZE];  // "" when the column is not asked
  int32_t nRows;
  const SnmpCodeName *pRows;
  char szName[DEVICE_QUERY_KEY_SIZE];  // the default name
};

struct SnmpOverlayTable {
  char szNameOid[SNMP_OID_TEXT_SIZE];  // col 3: the storage path ("HD/NAME")
  char szTextOid[SNMP_OID_TEXT_SIZE];  // col 4: the form's name
  SnmpNameColumn Location;             // col 5
  SnmpValueFilter Filters[2];          // col 2, by selector
};

struct SnmpProfileTable {
  char szCol3Oid[SNMP_OID_TEXT_SIZE];  // the profile's name
  char szCol4Oid[SNMP_OID_TEXT_SIZE];  // its file name
  char szCol5Oid[SNMP_OID_TEXT_SIZE];  // its class code
  SnmpNameColumn Location;             // col 2
  SnmpNameColumn ColorSpace;           // col 6
  SnmpValueFilter Classes[SNMP_PROFILE_CLASSES];  // col 5
};

// Fills the tables' objects below the private arc ("1.3.6.1.4.1.n").
void Mib_BuildTables(LPCSTR pszPrivateArc);

const SnmpModelCheckTable *Mib_ModelCheckTable();
const SnmpOptionTable *Mib_OptionTable();
const SnmpConsumableTable *Mib_ConsumableTable();
const SnmpOverlayTable *Mib_OverlayTable();
const SnmpProfileTable *Mib_ProfileTable();
const ConsumableItem *Mib_ConsumableItems();
