// Stored lists of numbered values, saved through a backup and a mark so that
// an interrupted save leaves the old list or the new one whole.
#include "value_journal.h"

#include <win/strsafe.h>
#include <win/winreg.h>
#include <win/winspool.h>

DWORD ValueStore::Read(LPCWSTR pszName, void *pData, DWORD cb, DWORD *pcbRead) const {
  DWORD type = 0, cbRead = cb;
  DWORD err;
  if (hPrinter) {
    err = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), &type, static_cast<LPBYTE>(pData), cb, &cbRead);
  } else {
    err = DWORD(RegQueryValueExW(hKey, pszName, nullptr, &type, static_cast<LPBYTE>(pData), &cbRead));
  }
  if (err == ERROR_SUCCESS && cbRead > cb) err = ERROR_MORE_DATA;
  *pcbRead = err == ERROR_SUCCESS ? cbRead : 0;
  return err;
}

DWORD ValueStore::Write(LPCWSTR pszName, DWORD type, const void *pData, DWORD cb) const {
  static BYTE empty = 0;
  auto *p = pData ? static_cast<LPBYTE>(const_cast<void *>(pData)) : &empty;
  if (hPrinter) return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), type, p, cb);
  return DWORD(RegSetValueExW(hKey, pszName, 0, type, p, cb));
}

DWORD ValueStore::Remove(LPCWSTR pszName) const {
  if (hPrinter) return DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(pszName));
  return DWORD(RegDeleteValueW(hKey, pszName));
}

BOOL ValueStore::ReadCount(LPCWSTR pszName, DWORD *pn) const {
  DWORD n = 0, cb = 0;
  if (Read(pszName, &n, sizeof n, &cb) != ERROR_SUCCESS || cb != sizeof n) return FALSE;
  *pn = n;
  return TRUE;
}

BOOL ValueStore::WriteCount(LPCWSTR pszName, DWORD n) const {
  return Write(pszName, REG_DWORD, &n, sizeof n) == ERROR_SUCCESS;
}

namespace {

constexpr DWORD kNameCch = 64;

void Name(LPWSTR psz, LPCWSTR pszFormat, DWORD n) { StringCchPrintfW(psz, kNameCch, pszFormat, int(n)); }

// The list under its own names or the backup's; FALSE when its count is
// missing or out of range, or (all or nothing) a value cannot be read.
BOOL ReadList(const ValueStore &s, const JournalListSpec &spec, BOOL bBackup, JournalValues *pValues) {
  pValues->clear();
  DWORD n = 0;
  if (!s.ReadCount(bBackup ? spec.pszBackupCount : spec.pszCount, &n) || n > spec.nMaxValues) return FALSE;
  std::vector<BYTE> buffer(spec.cbMaxValue ? spec.cbMaxValue : 1);
  for (DWORD i = 0; i < n; ++i) {
    WCHAR szName[kNameCch];
    Name(szName, bBackup ? spec.pszBackupValue : spec.pszValue, spec.nFirst + i);
    DWORD cb = 0;
    const BOOL bRead = s.Read(szName, buffer.data(), spec.cbMaxValue, &cb) == ERROR_SUCCESS &&
                       (!spec.bExact || cb == spec.cbMaxValue);
    if (!bRead) {
      if (spec.mode == JOURNAL_ALL_OR_NOTHING) {
        pValues->clear();
        return FALSE;
      }
      if (spec.mode == JOURNAL_PREFIX) return TRUE;
      continue;
    }
    pValues->emplace_back(buffer.begin(), buffer.begin() + cb);
  }
  return TRUE;
}

BOOL WriteValues(const ValueStore &s, const JournalListSpec &spec, LPCWSTR pszFormat, const JournalValues &values) {
  for (DWORD i = 0; i < values.size(); ++i) {
    WCHAR szName[kNameCch];
    Name(szName, pszFormat, spec.nFirst + i);
    if (s.Write(szName, spec.dwType, values[i].data(), DWORD(values[i].size())) != ERROR_SUCCESS) return FALSE;
  }
  return TRUE;
}

// Removes the values at positions nFrom on (0 is the list's first number):
// every one below nForced, then further ones while they exist.
void RemoveValues(const ValueStore &s, const JournalListSpec &spec, LPCWSTR pszFormat, DWORD nFrom, DWORD nForced) {
  for (DWORD i = nFrom; i < spec.nMaxValues; ++i) {
    WCHAR szName[kNameCch];
    Name(szName, pszFormat, spec.nFirst + i);
    if (s.Remove(szName) != ERROR_SUCCESS && i >= nForced) return;
  }
}

// The values become the kept list again and the mark goes; TRUE when all of
// it was written.
BOOL RollBack(const ValueStore &s, const JournalListSpec &spec, const JournalValues &kept) {
  DWORD nStored = 0;
  if (!s.ReadCount(spec.pszCount, &nStored)) nStored = 0;
  const DWORD n = DWORD(kept.size());
  if (!s.WriteCount(spec.pszCount, n) || !WriteValues(s, spec, spec.pszValue, kept)) return FALSE;
  RemoveValues(s, spec, spec.pszValue, n, nStored);
  if (s.Remove(spec.pszBackupCount) != ERROR_SUCCESS) return FALSE;
  RemoveValues(s, spec, spec.pszBackupValue, 0, n);
  return TRUE;
}

}  // namespace

BOOL Jnl_LoadList(const ValueStore &s, const JournalListSpec &spec, JournalValues *pValues) {
  if (!pValues) return FALSE;
  if (ReadList(s, spec, TRUE, pValues)) {
    RollBack(s, spec, *pValues);
    return TRUE;
  }
  return ReadList(s, spec, FALSE, pValues);
}

BOOL Jnl_SaveList(const ValueStore &s, const JournalListSpec &spec, const JournalValues &values) {
  if (values.size() > spec.nMaxValues) return FALSE;
  // 1. The old list aside, unless an unfinished save keeps it already.
  JournalValues old;
  if (!ReadList(s, spec, TRUE, &old)) {
    if (!ReadList(s, spec, FALSE, &old)) old.clear();  // a damaged list loads empty: that is the old list
    if (!WriteValues(s, spec, spec.pszBackupValue, old) || !s.WriteCount(spec.pszBackupCount, DWORD(old.size())))
      return FALSE;
  }
  // 2. The new list under the values' own names.
  DWORD nStored = 0;
  if (!s.ReadCount(spec.pszCount, &nStored)) nStored = 0;
  const DWORD n = DWORD(values.size());
  if (!s.WriteCount(spec.pszCount, n) || !WriteValues(s, spec, spec.pszValue, values)) {
    JournalValues kept;
    if (ReadList(s, spec, TRUE, &kept)) RollBack(s, spec, kept);
    return FALSE;
  }
  RemoveValues(s, spec, spec.pszValue, n, nStored);
  // 3. The mark goes: the new list is the list.
  DWORD nBackup = 0;
  s.ReadCount(spec.pszBackupCount, &nBackup);
  if (s.Remove(spec.pszBackupCount) != ERROR_SUCCESS) return FALSE;
  RemoveValues(s, spec, spec.pszBackupValue, 0, nBackup);
  return TRUE;
}
