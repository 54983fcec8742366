// The SNMP device queries: access and model checks, installed options,
// consumables, the overlay and profile walks, and the printer's address.
#include "mib_queries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddproc.h"
#include "mib_tables.h"
#include "port_address.h"
#include "snmp_api.h"
#include "text_fields.h"

namespace {

// ---- sessions and single Get requests

// The session of one query, closed when the query ends. The query's
// deadline (SnmpQueryDeadline) starts with it: no request is sent after it,
// and the own manager stops waiting there.
class Session {
 public:
  // On any early return h_ stays null, so callers test get() before sending and the destructor
  // closes nothing.
  Session(LPCSTR pszAgent, int nTimeOut, int nRetries) {
    // Without a configured community no request is sent. The manager keeps
    // the community pointer for the session; the settings live as long as
    // the module.
    LPCSTR pszCommunity = Dd_GetSnmpCommunity();
    if (!pszCommunity || !pszCommunity[0]) {
      SetLastError(DEVICE_QUERY_ERROR_NO_COMMUNITY);
      return;
    }
    // The deadline is fixed before the open, so time spent opening counts against the query: with
    // a 5000 ms setting, no request goes out 5000 ms after this line.
    deadline_ = GetTickCount64() + Dd_GetQueryDeadlineMs();
    h_ = g_SnmpApi.pfnOpen(const_cast<LPSTR>(pszAgent), const_cast<LPSTR>(pszCommunity), nTimeOut, nRetries);
    // Only the own manager is given the deadline; with another request function, the deadline is
    // kept only by expired() between requests.
    if (h_ && g_SnmpApi.pfnRequest == &Snmp_OwnRequest) Snmp_OwnSetDeadline(deadline_);
  }
  // Closing could overwrite the error the query left (for instance ERROR_TIMEOUT), so the last
  // error is saved before the close and restored after it.
  ~Session() {
    if (!h_) return;
    DWORD dwError = GetLastError();
    // The own manager's deadline is reset to 0 before the close, so that a later session does not
    // inherit this one's deadline.
    if (g_SnmpApi.pfnRequest == &Snmp_OwnRequest) Snmp_OwnSetDeadline(0);
    g_SnmpApi.pfnClose(h_);
    SetLastError(dwError);
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  LPSNMP_MGR_SESSION get() const { return h_; }
  // A session that never opened has deadline_ 0 and so counts as expired.
  bool expired() const { return GetTickCount64() >= deadline_; }

 private:
  LPSNMP_MGR_SESSION h_ = nullptr;
  ULONGLONG deadline_ = 0;
};

// One Get request's answer; the binding is freed with it.
struct Answer {
  AsnInteger32 status = 0, index = 0;
  SnmpVarBind binding{};
  // Starting the value as ASN_NULL means an answer that the request never filled is neither a
  // number nor a text to AnswerNumber and AnswerText.
  Answer() { binding.value.asnType = ASN_NULL; }
  ~Answer() { g_SnmpApi.pfnVarBindFree(&binding); }
  Answer(const Answer &) = delete;
  Answer &operator=(const Answer &) = delete;
  // The agent reported no error status and no failing binding; every match except
  // SNMP_MATCH_EXISTS requires this.
  bool clean() const { return status == 0 && index == 0; }
};

// Get of object + instance; false when the request failed, with
// ERROR_TIMEOUT once the query's deadline has passed.
bool Get(const Session &s, const char *pszOid, const char *pszSuffix, Answer &a) {
  // The deadline is checked before anything is built, so a walk that runs out of time stops at its
  // next Get.
  if (s.expired()) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  char szName[SNMP_OID_TEXT_SIZE + DEVICE_QUERY_KEY_SIZE];
  // The suffix is appended verbatim: "1.3.6.1.2.1.1.2" with ".0" becomes "1.3.6.1.2.1.1.2.0"; a
  // null suffix adds nothing, and snprintf clips a name too long for the buffer.
  std::snprintf(szName, sizeof szName, "%s%s", pszOid, pszSuffix ? pszSuffix : "");
  if (!g_SnmpApi.pfnStrToOid(szName, &a.binding.name)) return false;
  SnmpVarBindList list{&a.binding, 1};
  if (g_SnmpApi.pfnRequest(s.get(), SNMP_PDU_GET, &list, &a.status, &a.index)) return true;
  // A failed request is reported as ERROR_TIMEOUT only once the deadline has passed; before that,
  // the error the request function left stays.
  if (s.expired()) SetLastError(ERROR_TIMEOUT);
  return false;
}

// A walk's failure: null with the error.
std::nullptr_t RefuseList(DWORD dwError) {
  SetLastError(dwError);
  return nullptr;
}

// The rows' keys a walk has met: an agent that answers a key again repeats
// itself, and the walk ends.
struct RowKey {
  char sz[SNMP_LIST_NAME_SIZE];
};
// A linear scan over every key so far, so a walk's checks grow quadratically, bounded by
// MIB_WALK_LIMIT rows.
bool SeenBefore(const RowKey *pKeys, size_t n, const char *pszKey) {
  for (size_t i = 0; i < n; ++i)
    if (std::strcmp(pKeys[i].sz, pszKey) == 0) return true;
  return false;
}

bool IsIntegerType(BYTE t) {
  return t == ASN_INTEGER || t == ASN_COUNTER32 || t == ASN_GAUGE32 || t == ASN_TIMETICKS || t == ASN_UNSIGNED32;
}
bool IsTextType(BYTE t) {
  return t == ASN_BITS || t == ASN_OCTETSTRING || t == ASN_SEQUENCE || t == ASN_IPADDRESS || t == ASN_OPAQUE;
}

// The answer as a number; false (and -1) when it is not of an integer type.
bool AnswerNumber(const Answer &a, int64_t *pValue) {
  const AsnAny &v = a.binding.value;
  *pValue = -1;
  if (!IsIntegerType(v.asnType)) return false;
  *pValue = v.asnType == ASN_INTEGER ? static_cast<int64_t>(v.asnValue.number) : static_cast<int64_t>(v.asnValue.unsigned32);
  return true;
}

// The answer's first cbText - 1 bytes as text; false (and "") when it is not
// of a text type.
bool AnswerText(const Answer &a, char *pszText, size_t cbText) {
  const AsnAny &v = a.binding.value;
  pszText[0] = 0;
  if (!IsTextType(v.asnType)) return false;
  // The copy is clipped: a 40-byte string into a 32-byte buffer gives 31 bytes plus the
  // terminator. A zero length or a null stream gives "".
  size_t n = v.asnValue.string.length < cbText - 1 ? v.asnValue.string.length : cbText - 1;
  if (n && v.asnValue.string.stream) std::memcpy(pszText, v.asnValue.string.stream, n);
  pszText[n] = 0;
  return true;
}

// The answer, an object identifier, equals the dotted text (leading "."
// optional) sub-identifier by sub-identifier.
bool AnswerIsOid(const Answer &a, const char *pszText) {
  const AsnAny &v = a.binding.value;
  if (v.asnType != ASN_OBJECTIDENTIFIER) return false;
  const char *p = pszText[0] == '.' ? pszText + 1 : pszText;
  UINT i = 0;
  while (*p) {
    char *end;
    unsigned long long id = std::strtoull(p, &end, 10);
    // Fails on a part without digits (as in "1..3"), on a character other than '.' after the
    // digits, or when the text has more parts than the answer has ids.
    if (end == p || (*end && *end != '.') || i >= v.asnValue.object.idLength || id != v.asnValue.object.ids[i])
      return false;
    ++i;
    p = *end ? end + 1 : end;
  }
  return i == v.asnValue.object.idLength;
}

bool Matches(const Answer &a, int32_t nKind, const char *pszValue) {
  switch (nKind) {
    // Existence needs only a zero status: the index and the value's type are not looked at.
    case SNMP_MATCH_EXISTS: return a.status == 0;
    case SNMP_MATCH_NUMBER: {
      int64_t n;
      // The table's value is parsed with strtoll, so a value text without a leading number
      // compares as 0.
      return a.clean() && AnswerNumber(a, &n) && n == std::strtoll(pszValue, nullptr, 10);
    }
    case SNMP_MATCH_TEXT: {
      char szText[SNMP_VALUE_TEXT_SIZE];
      // Only the first SNMP_VALUE_TEXT_SIZE - 1 bytes of the answer take part in the comparison.
      return a.clean() && AnswerText(a, szText, sizeof szText) && std::strcmp(szText, pszValue) == 0;
    }
    case SNMP_MATCH_OID: return a.clean() && AnswerIsOid(a, pszValue);
    // An unknown kind never matches, so its row is passed over.
    default: return false;
  }
}

// A key of a caller's record (not necessarily terminated) equals a table key,
// without regard to case.
bool SameKey(const char *pszRecordKey, const char *pszTableKey) {
  char szKey[DEVICE_QUERY_KEY_SIZE];
  Str_CopyAnsi(szKey, sizeof szKey, pszRecordKey);
  // The comparison ignores case under lstrcmpiA's rules, so "Duplex" finds "DUPLEX".
  return lstrcmpiA(szKey, pszTableKey) == 0;
}

BOOL Refuse(DWORD dwError) {
  SetLastError(dwError);
  return FALSE;
}

// ---- the walks' growing arrays (LocalAlloc, so that no exception leaves)

template <typename T>
class Nodes {
 public:
  ~Nodes() {
    if (p_) LocalFree(p_);
  }
  // The capacity doubles from 16 (16, 32, 64 and so on). On a failed allocation the old array and
  // its count stay as they were and add answers false. Items are moved with memcpy and never
  // destroyed, so T has to be plain data.
  bool add(const T &item) {
    if (n_ == cap_) {
      size_t cap = cap_ ? cap_ * 2 : 16;
      T *p = static_cast<T *>(LocalAlloc(LPTR, cap * sizeof(T)));
      if (!p) return false;
      if (n_) std::memcpy(p, p_, n_ * sizeof(T));
      if (p_) LocalFree(p_);
      p_ = p;
      cap_ = cap;
    }
    p_[n_++] = item;
    return true;
  }
  size_t size() const { return n_; }
  const T *data() const { return p_; }

 private:
  T *p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
};

char *Instance(char (&out)[16], int nIndex) {
  // Gives the instance suffix appended to a column's object, e.g. 7 gives ".7".
  std::snprintf(out, sizeof out, ".%d", nIndex);
  return out;
}

// The text of an object of a walk: false when the request failed; *pbText
// tells whether the answer was a text.
bool GetText(const Session &s, const char *pszOid, const char *pszSuffix, char *pszText, size_t cbText, bool *pbText) {
  Answer a;
  if (!Get(s, pszOid, pszSuffix, a)) return false;
  *pbText = a.clean() && AnswerText(a, pszText, cbText);
  if (!*pbText) pszText[0] = 0;
  return true;
}

// Get of an integer object: false when the request failed; *pbFound when the
// answer is an integer (then in *pnValue).
bool GetNumber(const Session &s, const char *pszOid, const char *pszSuffix, int64_t *pnValue, bool *pbFound) {
  Answer a;
  if (!Get(s, pszOid, pszSuffix, a)) return false;
  *pbFound = a.clean() && AnswerNumber(a, pnValue);
  return true;
}

// The code name of a name column's row for the object's answer: false when
// the request failed; *ppRow null when the code has no row.
bool GetCodeRow(const Session &s, const SnmpNameColumn &col, const char *pszSuffix, const SnmpCodeName **ppRow) {
  *ppRow = nullptr;
  int64_t n;
  bool bFound;
  if (!GetNumber(s, col.szOid, pszSuffix, &n, &bFound)) return false;
  // The loop has no break, so when two rows carry the same code the last one wins; an answer that
  // is not a number leaves *ppRow null.
  for (int32_t i = 0; bFound && i < col.nRows; ++i)
    if (col.pRows[i].nCode == n) *ppRow = &col.pRows[i];
  return true;
}

}  // namespace

BOOL Mib_IsAccessOK(LPCSTR pszAgent) {
  if (!Snmp_IsApiBound()) return FALSE;
  // An empty agent is refused here, unlike in the other queries, which refuse only a null one.
  if (!pszAgent || !pszAgent[0]) return Refuse(ERROR_INVALID_PARAMETER);
  Session s(pszAgent, MIB_ACCESS_TIMEOUT_MS, MIB_ACCESS_RETRIES);
  if (!s.get()) return FALSE;
  Answer a;
  // Get answers true whenever the request went through, even with an error status, so any reply
  // from the agent counts as access.
  return Get(s, "1.3.6.1.2.1.1.2.0", "", a);
}

BOOL Mib_IsModelOK(LPCSTR pszAgent) {
  if (!Snmp_IsApiBound()) return FALSE;
  if (!pszAgent) return Refuse(ERROR_INVALID_PARAMETER);
  const SnmpModelCheckTable *t = Mib_ModelCheckTable();
  if (!t->bEnabled) return TRUE;
  Session s(pszAgent, MIB_QUERY_TIMEOUT_MS, MIB_QUERY_RETRIES);
  if (!s.get()) return FALSE;
  // The rows are tried in order and the first match decides. A failed request ends the check with
  // FALSE, and no matching row also gives FALSE, without an error set.
  for (int32_t i = 0; i < t->nRows; ++i) {
    Answer a;
    if (!Get(s, t->pRows[i].szOid, "", a)) return FALSE;
    if (Matches(a, t->pRows[i].nKind, t->pRows[i].szValue)) return TRUE;
  }
  return FALSE;
}

BOOL Snmp_OptionRequest(LPCSTR pszAgent, DWORD nCount, OptionQueryRecord *pRecords) {
  if (!Snmp_IsApiBound()) return FALSE;
  if (!pszAgent || !pRecords) return Refuse(ERROR_INVALID_PARAMETER);
  Session s(pszAgent, MIB_QUERY_TIMEOUT_MS, MIB_QUERY_RETRIES);
  if (!s.get()) return FALSE;
  const SnmpOptionTable *t = Mib_OptionTable();
  for (DWORD r = 0; r < nCount; ++r) {
    OptionQueryRecord &rec = pRecords[r];
    // Each record's option is cleared only when the loop reaches it, so the option text is empty
    // whenever no row answers.
    std::memset(rec.szOption, 0, sizeof rec.szOption);
    const SnmpOptionFeature *f = nullptr;
    for (int32_t i = 0; i < t->nFeatures && !f; ++i)
      if (SameKey(rec.szFeature, t->pFeatures[i].szFeature)) f = &t->pFeatures[i];
    if (!f) continue;
    const char *pszAnswer = nullptr;
    for (int32_t i = 0; i < f->nRows; ++i) {
      const SnmpOptionRow &row = f->pRows[i];
      // A row without an object is the feature's default and answers unconditionally; a row
      // without an instance suffix ends the feature's rows with no answer.
      if (!row.szOid[0]) {
        pszAnswer = row.szOption;
        break;
      }
      if (!row.szSuffix[0]) break;
      Answer a;
      // A failed request leaves this record empty and moves on to the next one, unless the query's
      // deadline has passed.
      if (!Get(s, row.szOid, row.szSuffix, a)) {
        if (s.expired()) return Refuse(ERROR_TIMEOUT);  // the records after it stay empty
        break;
      }
      if (Matches(a, row.nKind, row.szValue)) {
        pszAnswer = row.szOption;
        break;
      }
    }
    if (pszAnswer) Str_CopyAnsi(rec.szOption, sizeof rec.szOption, pszAnswer);
  }
  // TRUE even when every record came back empty; nCount 0 still opens a session.
  return TRUE;
}

BOOL Snmp_MrkSupRequest(LPCSTR pszAgent, DWORD nCount, ConsumableRecord *pRecords) {
  if (!Snmp_IsApiBound()) return FALSE;
  if (!pszAgent || !pRecords) return Refuse(ERROR_INVALID_PARAMETER);
  Session s(pszAgent, MIB_QUERY_TIMEOUT_MS, MIB_QUERY_RETRIES);
  if (!s.get()) return FALSE;
  const SnmpConsumableTable *t = Mib_ConsumableTable();
  for (DWORD r = 0; r < nCount; ++r) {
    ConsumableRecord &rec = pRecords[r];
    rec.nKind = rec.nValue = 0;
    rec.crColor = 0;
    const ConsumableItem *item = nullptr;
    for (int32_t i = 0; i < t->nRows && !item; ++i)
      if (t->pItems[i].nKind != CONSUMABLE_KIND_END && SameKey(rec.szItem, t->pItems[i].szItem)) item = &t->pItems[i];
    if (!item) return FALSE;  // the records after it stay untouched
    // Kinds other than level and state are copied from the table with no request sent.
    if (item->nKind != CONSUMABLE_KIND_LEVEL && item->nKind != CONSUMABLE_KIND_STATE) {
      rec.nKind = item->nKind;
      continue;
    }
    int64_t nMax, nLevel;
    bool bMax = false, bLevel = false;
    // Both the maximum and the level must come back as integers; otherwise the record keeps its
    // zeroed kind, value and colour.
    if (!GetNumber(s, t->szMaxCapacityOid, item->szSuffix, &nMax, &bMax) || !bMax ||
        !GetNumber(s, t->szLevelOid, item->szSuffix, &nLevel, &bLevel) || !bLevel) {
      if (s.expired()) return Refuse(ERROR_TIMEOUT);
      continue;
    }
    const int nMaxValue = static_cast<int>(nMax), nLevelValue = static_cast<int>(nLevel);
    if (item->nKind == CONSUMABLE_KIND_LEVEL) {
      // A maximum of -2 (unknown) or 0 says only whether some is left.
      int nPercent = nMaxValue > 0 ? MulDiv(nLevelValue, 100, nMaxValue) : (nLevelValue > 0 ? 100 : 0);
      if (nPercent < 0 || nPercent > 100) continue;
      rec.nKind = CONSUMABLE_KIND_LEVEL;
      rec.nValue = nPercent;
      rec.crColor = item->crColor;
    } else {
      int nState;
      // Level 0 reads as full for a waste item and as empty otherwise, level 1 as near full or
      // near empty; other negative levels such as -1 and -2 give state 0.
      if (nLevelValue == 0) nState = item->bWaste ? CONSUMABLE_STATE_FULL : CONSUMABLE_STATE_EMPTY;
      else if (nLevelValue == 1) nState = item->bWaste ? CONSUMABLE_STATE_NEAR_FULL : CONSUMABLE_STATE_NEAR_EMPTY;
      else if (nLevelValue > 1 || nLevelValue == -3) nState = CONSUMABLE_STATE_READY;  // -3: some remaining
      else nState = 0;
      rec.nKind = CONSUMABLE_KIND_STATE;
      rec.nValue = nState;
    }
  }
  return TRUE;
}

SnmpOverlayList *Snmp_OverlayRequest(LPCSTR pszAgent, int nSelector) {
  if (!Snmp_IsApiBound()) return nullptr;
  if (!pszAgent || (nSelector != 0 && nSelector != 1)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Session s(pszAgent, MIB_QUERY_TIMEOUT_MS, MIB_QUERY_RETRIES);
  if (!s.get()) return nullptr;
  const SnmpOverlayTable *t = Mib_OverlayTable();
  // The selector picks one of the two filters; both are walked over the same rows.
  const SnmpValueFilter &filter = t->Filters[nSelector];
  Nodes<SnmpOverlayEntry> entries;
  Nodes<RowKey> keys;
  // Rows are read at indexes .1, .2 and so on until the name column's answer is missing, not a
  // text, or empty; there is no upper index in the table.
  for (int nIndex = 1;; ++nIndex) {
    char szInstance[16];
    Instance(szInstance, nIndex);
    RowKey key{};
    char *szPath = key.sz;
    bool bText;
    // A failed request drops the whole list, with the error that Get left.
    if (!GetText(s, t->szNameOid, szInstance, key.sz, sizeof key.sz, &bText)) return nullptr;
    if (!bText || !szPath[0]) break;
    // The limit is checked only after a row with a name is found, so a table of exactly
    // MIB_WALK_LIMIT rows ends normally and one more row refuses the list.
    if (nIndex > MIB_WALK_LIMIT) return RefuseList(DEVICE_QUERY_ERROR_TOO_MANY_ROWS);
    if (SeenBefore(keys.data(), keys.size(), szPath)) return RefuseList(DEVICE_QUERY_ERROR_REPEATED_ROW);
    if (!keys.add(key)) return nullptr;
    bool bCounts = false;
    // A row counts when the filter column equals any of the filter's values; a filter without
    // values lets no row through, giving an empty list.
    for (int32_t v = 0; v < filter.nValues && !bCounts; ++v) {
      int64_t n;
      bool bFound;
      if (!GetNumber(s, filter.szOid, szInstance, &n, &bFound)) return nullptr;
      bCounts = bFound && n == filter.pValues[v];
    }
    if (!bCounts) continue;
    SnmpOverlayEntry e{};
    if (!GetText(s, t->szTextOid, szInstance, e.szName, sizeof e.szName, &bText)) return nullptr;
    Str_CopyAnsi(e.szText2, sizeof e.szText2, e.szName);
    // The storage is the path's first part.
    char szStorage[SNMP_LIST_NAME_SIZE];
    Str_CopyAnsi(szStorage, sizeof szStorage, key.sz);
    // For example, the path "HD/forms/a" gives the storage "HD" and the location "OvlForm_HDD",
    // and "CF" gives the memory card. Any other storage takes the table's location name.
    if (char *slash = std::strchr(szStorage, '/')) *slash = 0;
    const char *pszLocation = t->Location.szName;
    if (lstrcmpiA(szStorage, "HD") == 0) pszLocation = "OvlForm_HDD";
    else if (lstrcmpiA(szStorage, "CF") == 0) pszLocation = "OvlForm_MemoryCard1";
    Str_CopyAnsi(e.szLocation, sizeof e.szLocation, pszLocation);
    if (!entries.add(e)) return nullptr;
  }
  // Header and entries share one LocalAlloc block, with pEntries pointing just past the header, so
  // a single free releases both. An empty walk still returns a list with nCount 0, which a caller
  // can tell apart from failure's null.
  size_t cb = sizeof(SnmpOverlayList) + entries.size() * sizeof(SnmpOverlayEntry);
  auto *list = static_cast<SnmpOverlayList *>(LocalAlloc(LPTR, cb));
  if (!list) return nullptr;
  list->nCount = static_cast<uint32_t>(entries.size());
  list->pEntries = entries.size() ? reinterpret_cast<SnmpOverlayEntry *>(list + 1) : nullptr;
  if (entries.size()) std::memcpy(list->pEntries, entries.data(), entries.size() * sizeof(SnmpOverlayEntry));
  return list;
}

SnmpProfileList *Snmp_ProfileRequest(LPCSTR pszAgent) {
  if (!Snmp_IsApiBound()) return nullptr;
  if (!pszAgent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Session s(pszAgent, MIB_QUERY_TIMEOUT_MS, MIB_QUERY_RETRIES);
  if (!s.get()) return nullptr;
  const SnmpProfileTable *t = Mib_ProfileTable();
  // A missing model counts as one without device-link profiles.
  const bool bDeviceLink = g_DdModule.pModel && g_DdModule.pModel->UseDeviceLinkProfile;
  Nodes<SnmpProfileEntry> classes[SNMP_PROFILE_CLASSES];
  Nodes<RowKey> keys;
  for (int nIndex = 1;; ++nIndex) {
    char szInstance[16];
    Instance(szInstance, nIndex);
    SnmpProfileEntry e{};
    bool bText;
    // The fourth column's text is both the row's presence test and its repeat key.
    if (!GetText(s, t->szCol4Oid, szInstance, e.szText2, sizeof e.szText2, &bText)) return nullptr;
    if (!bText || !e.szText2[0]) break;
    if (nIndex > MIB_WALK_LIMIT) return RefuseList(DEVICE_QUERY_ERROR_TOO_MANY_ROWS);
    RowKey key{};
    Str_CopyAnsi(key.sz, sizeof key.sz, e.szText2);
    if (SeenBefore(keys.data(), keys.size(), key.sz)) return RefuseList(DEVICE_QUERY_ERROR_REPEATED_ROW);
    if (!keys.add(key)) return nullptr;
    bool bMember[SNMP_PROFILE_CLASSES] = {}, bAny = false;
    // A row may belong to several classes and is then copied into each; a row in none of them is
    // skipped before its other columns are read.
    for (int c = 0; c < SNMP_PROFILE_CLASSES; ++c) {
      const SnmpValueFilter &f = t->Classes[c];
      for (int32_t v = 0; v < f.nValues && !bMember[c]; ++v) {
        int64_t n;
        bool bFound;
        if (!GetNumber(s, f.szOid, szInstance, &n, &bFound)) return nullptr;
        bMember[c] = bFound && n == f.pValues[v];
      }
      bAny = bAny || bMember[c];
    }
    if (!bAny) continue;
    if (!GetText(s, t->szCol3Oid, szInstance, e.szName, sizeof e.szName, &bText)) return nullptr;
    const SnmpCodeName *pLocation = nullptr, *pSpace = nullptr;
    // A code column whose object is empty is not queried; its pointer stays null, and the row is
    // then dropped further down.
    if (t->Location.szOid[0] && !GetCodeRow(s, t->Location, szInstance, &pLocation)) return nullptr;
    if (t->ColorSpace.szOid[0] && !GetCodeRow(s, t->ColorSpace, szInstance, &pSpace)) return nullptr;
    if (!bDeviceLink) {
      // Without device-link profiles a profile of class code 4 is left out.
      int64_t n;
      bool bFound;
      if (!GetNumber(s, t->szCol5Oid, szInstance, &n, &bFound)) return nullptr;
      if (bFound && n == 4) continue;
    }
    // Rows whose location or colour-space code has no name in the table are dropped.
    if (!pLocation || !pSpace) continue;
    Str_CopyAnsi(e.szLocation, sizeof e.szLocation, pLocation->szName);
    e.nColorSpace = pSpace->nCode;
    for (int c = 0; c < SNMP_PROFILE_CLASSES; ++c)
      if (bMember[c] && !classes[c].add(e)) return nullptr;
  }
  size_t total = 0;
  for (const auto &c : classes) total += c.size();
  auto *list = static_cast<SnmpProfileList *>(LocalAlloc(LPTR, sizeof(SnmpProfileList) + total * sizeof(SnmpProfileEntry)));
  if (!list) return nullptr;
  // The classes' entries follow the header back to back in class order: with counts 2, 0 and 3,
  // class 0 takes the first two, class 1 gets a null pointer, and class 2 takes the next three.
  auto *next = reinterpret_cast<SnmpProfileEntry *>(list + 1);
  for (int c = 0; c < SNMP_PROFILE_CLASSES; ++c) {
    list->Classes[c].nCount = static_cast<uint32_t>(classes[c].size());
    list->Classes[c].pEntries = classes[c].size() ? next : nullptr;
    if (classes[c].size()) std::memcpy(next, classes[c].data(), classes[c].size() * sizeof(SnmpProfileEntry));
    next += classes[c].size();
  }
  return list;
}

BOOL Mib_InputTrayStatus(LPCSTR, DWORD nCount, TrayStatusRecord *pRecords) {
  // The agent is not contacted: each record keeps its leading DEVICE_QUERY_KEY_SIZE key bytes and
  // the rest is zeroed. A null array is accepted, and the result is always TRUE.
  for (DWORD i = 0; pRecords && i < nCount; ++i)
    std::memset(reinterpret_cast<BYTE *>(&pRecords[i]) + DEVICE_QUERY_KEY_SIZE, 0,
                sizeof(TrayStatusRecord) - DEVICE_QUERY_KEY_SIZE);
  return TRUE;
}

BOOL Mib_GetPrinterIPAddress(LPCWSTR pszPrinterName, const DevOption *pDevOption, LPSTR pszAddress, DWORD cbAddress,
                             LPDWORD pcbNeeded) {
  // A null option gives FALSE with no error set.
  if (!pDevOption) return FALSE;
  if (pDevOption->byDestCustomize == 0) {
    // The port's address, with its convention: an address too long for the
    // buffer still answers TRUE, with the size it needs.
    DWORD cbLength = 0;
    BOOL bOk = Port_GetPrinterHostAddress(pszPrinterName, pszAddress, cbAddress, &cbLength);
    if (bOk && pcbNeeded) *pcbNeeded = cbLength;
    return bOk;
  }
  WCHAR szName[64 + 1];
  // The destination name is taken up to 64 characters and converted with the ANSI code page.
  Str_CopyWide(szName, 64 + 1, pDevOption->szDestPrinterName);
  if (!szName[0]) return FALSE;
  int cbNeeded = WideCharToMultiByte(CP_ACP, 0, szName, -1, nullptr, 0, nullptr, nullptr);
  if (cbNeeded <= 0) return FALSE;
  // The needed size, terminator included, is reported before the buffer check: "prn01" needs 6
  // bytes, so a 4-byte buffer gives FALSE with *pcbNeeded 6. The port branch instead answers TRUE
  // in that case.
  if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(cbNeeded);
  if (!pszAddress || cbAddress < static_cast<DWORD>(cbNeeded)) return FALSE;
  return WideCharToMultiByte(CP_ACP, 0, szName, -1, pszAddress, static_cast<int>(cbAddress), nullptr, nullptr) > 0;
}
