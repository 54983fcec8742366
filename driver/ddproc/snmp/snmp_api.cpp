// Binding of the SNMP manager table at process attach, its release at
// detach, and the own manager's memory and record helpers.
#include "snmp_api.h"

#include <cstring>

// The module-wide table every caller goes through. Snmp_BindApi fills it, Snmp_UnbindApi resets it
// to all zero, and Snmp_IsApiBound checks its nine operation slots.
SnmpApiTable g_SnmpApi;

namespace {

// Read by each Open of the own manager, so a port set through Snmp_SetAgentPort reaches only
// sessions opened after it.
WORD g_agentPort = 161;

// The full path of a library in the system directory.
HMODULE loadSystemLibrary(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  size_t len = 0;
  while (name[len]) ++len;
  // The directory, a backslash, the name and its terminator must all fit. For example, a
  // 19-character directory leaves room for names of up to 239 characters in a 260-character
  // MAX_PATH buffer.
  if (n == 0 || n + 1 + len >= MAX_PATH) return nullptr;
  path[n] = u'\\';
  std::memcpy(path + n + 1, name, (len + 1) * sizeof(WCHAR));
  // A full path, so LoadLibraryW takes the file only from the system directory.
  return LoadLibraryW(path);
}

template <typename T>
bool bindName(HMODULE h, const char *name, T *slot) {
  // The slot is written even when the lookup fails, so a missing name leaves that slot null.
  FARPROC p = GetProcAddress(h, name);
  *slot = reinterpret_cast<T>(p);
  return p != nullptr;
}

void fillOwn() {
  // Points all nine slots at the own manager. Memory is released through Snmp_LocalFree, which
  // matches the LocalAlloc behind Snmp_OwnMemAlloc.
  g_SnmpApi.pfnStrToOid = Snmp_OwnStrToOid;
  g_SnmpApi.pfnRequest = Snmp_OwnRequest;
  g_SnmpApi.pfnClose = Snmp_OwnClose;
  g_SnmpApi.pfnOpen = Snmp_OwnOpen;
  g_SnmpApi.pfnVarBindListFree = Snmp_OwnVarBindListFree;
  g_SnmpApi.pfnVarBindFree = Snmp_OwnVarBindFree;
  g_SnmpApi.pfnOidFree = Snmp_OwnOidFree;
  g_SnmpApi.pfnMemFree = Snmp_LocalFree;
  g_SnmpApi.pfnMemAlloc = Snmp_OwnMemAlloc;
}

void freeLibraries() {
  // Frees only the handles that are set and then clears both, so it can run when neither library
  // loaded.
  if (g_SnmpApi.hMgmtApi) FreeLibrary(g_SnmpApi.hMgmtApi);
  if (g_SnmpApi.hSnmpApi) FreeLibrary(g_SnmpApi.hSnmpApi);
  g_SnmpApi.hMgmtApi = nullptr;
  g_SnmpApi.hSnmpApi = nullptr;
}

}  // namespace

BOOL Snmp_BindApi() {
  if (g_SnmpApi.bBound) return TRUE;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // Only the NT platform tries the system libraries. On any other platform, or when either library
  // fails to load, the own manager fills the table.
  bool nt = GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  if (nt) {
    g_SnmpApi.hMgmtApi = loadSystemLibrary(u"MGMTAPI.DLL");
    g_SnmpApi.hSnmpApi = loadSystemLibrary(u"SNMPAPI.DLL");
  }
  if (nt && g_SnmpApi.hMgmtApi && g_SnmpApi.hSnmpApi) {
    HMODULE util = g_SnmpApi.hSnmpApi, mgr = g_SnmpApi.hMgmtApi;
    // The && chain stops at the first missing name, so the slots after it keep their old values.
    bool ok = bindName(util, "SnmpUtilMemAlloc", &g_SnmpApi.pfnMemAlloc) &&
              bindName(util, "SnmpUtilMemFree", &g_SnmpApi.pfnMemFree) &&
              bindName(util, "SnmpUtilOidFree", &g_SnmpApi.pfnOidFree) &&
              bindName(util, "SnmpUtilVarBindFree", &g_SnmpApi.pfnVarBindFree) &&
              bindName(util, "SnmpUtilVarBindListFree", &g_SnmpApi.pfnVarBindListFree) &&
              bindName(mgr, "SnmpMgrOpen", &g_SnmpApi.pfnOpen) && bindName(mgr, "SnmpMgrClose", &g_SnmpApi.pfnClose) &&
              bindName(mgr, "SnmpMgrRequest", &g_SnmpApi.pfnRequest);
    if (ok) {
      // Before Windows 2000 the manager has no text parser of its own.
      if (version.dwMajorVersion < 5) g_SnmpApi.pfnStrToOid = Snmp_OwnStrToOid;
      else ok = bindName(mgr, "SnmpMgrStrToOid", &g_SnmpApi.pfnStrToOid);
    }
    if (!ok) {
      // The slots already filled stay: the table is not usable.
      freeLibraries();
      return FALSE;
    }
  } else {
    // Releases a library that loaded without its partner before the own manager takes over.
    freeLibraries();
    fillOwn();
  }
  // Set only on success, so after a failed bind a later call tries again.
  g_SnmpApi.bBound = TRUE;
  return TRUE;
}

void Snmp_UnbindApi() {
  freeLibraries();
  // Clears every slot, both handles and bBound, so the next Snmp_BindApi starts from scratch.
  g_SnmpApi = SnmpApiTable{};
}

BOOL Snmp_IsApiBound() {
  const SnmpApiTable &t = g_SnmpApi;
  // Looks at the slots, not at bBound. After a failed system bind some slots may be set, and this
  // still returns 0 unless all nine are.
  return t.pfnStrToOid && t.pfnRequest && t.pfnClose && t.pfnOpen && t.pfnVarBindListFree && t.pfnVarBindFree &&
         t.pfnOidFree && t.pfnMemFree && t.pfnMemAlloc;
}

void Snmp_LocalFree(LPVOID pBlock) {
  if (pBlock) LocalFree(pBlock);
}

void Snmp_SetAgentPort(WORD port) { g_agentPort = port; }
WORD Snmp_GetAgentPort() { return g_agentPort; }

LPVOID Snmp_OwnMemAlloc(UINT cbBytes) { return LocalAlloc(LPTR, cbBytes); }

VOID Snmp_OwnOidFree(AsnObjectIdentifier *pOid) {
  if (!pOid) return;
  Snmp_LocalFree(pOid->ids);
  // Leaving the identifier empty makes a second free find nothing to release.
  pOid->ids = nullptr;
  pOid->idLength = 0;
}

VOID Snmp_OwnVarBindFree(SnmpVarBind *pBinding) {
  if (!pBinding) return;
  Snmp_OwnOidFree(&pBinding->name);
  AsnAny &v = pBinding->value;
  // Frees the value's storage by its type. String-like types release their stream only when
  // dynamic is set, and the record ends as ASN_NULL with an empty string, so a second call frees
  // nothing.
  switch (v.asnType) {
    case ASN_OBJECTIDENTIFIER: Snmp_OwnOidFree(&v.asnValue.object); break;
    case ASN_OCTETSTRING:
    case ASN_BITS:
    case ASN_NULL:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      if (v.asnValue.string.dynamic) Snmp_LocalFree(v.asnValue.string.stream);
      v.asnValue.string = AsnOctetString{};
      break;
    default: break;
  }
  v.asnType = ASN_NULL;
}

VOID Snmp_OwnVarBindListFree(SnmpVarBindList *pList) {
  if (!pList) return;
  // Skips the bindings when list is null even if len is non-zero, then frees the array and leaves
  // the list empty.
  for (UINT i = 0; pList->list && i < pList->len; ++i) Snmp_OwnVarBindFree(&pList->list[i]);
  Snmp_LocalFree(pList->list);
  pList->list = nullptr;
  pList->len = 0;
}
