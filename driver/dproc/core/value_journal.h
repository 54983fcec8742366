// Stored lists of numbered values (a count value and "Name1", "Name2" ...) in
// a printer's data or a registry key, written so that an interrupted save
// loses nothing: the watermark, preset and preset-order stores use it.
//
// A save first copies the list as it loads under backup names and then
// writes a mark (the backup's count); only then are the values themselves
// rewritten, under their own names and types. The mark goes last, the
// backup after it. While a mark stands, the backup is the list: the next load
// rolls the values back to it, and a later save keeps it as the old list. A
// failure or a crash at any write therefore leaves the old list or the new
// one, whole.
#pragma once

#include <win/windows.h>

#include <vector>

// A printer's data (hPrinter) or a registry key (hKey).
struct ValueStore {
  HANDLE hPrinter = nullptr;
  HKEY hKey = nullptr;

  // The value into pData (cb bytes at most); ERROR_MORE_DATA when larger.
  DWORD Read(LPCWSTR pszName, void *pData, DWORD cb, DWORD *pcbRead) const;
  DWORD Write(LPCWSTR pszName, DWORD type, const void *pData, DWORD cb) const;
  DWORD Remove(LPCWSTR pszName) const;
  BOOL ReadCount(LPCWSTR pszName, DWORD *pn) const;
  BOOL WriteCount(LPCWSTR pszName, DWORD n) const;
};

// What a value that cannot be read (missing, larger than cbMaxValue, or not
// exactly cbMaxValue with bExact) does to a list.
enum JournalReadMode {
  JOURNAL_ALL_OR_NOTHING,  // the list is unreadable
  JOURNAL_PREFIX,          // the list ends before it
  JOURNAL_SKIP,            // it is left out
};

// The names and limits of one list. Value names are formats with one integer
// (the number, from nFirst); the backup names are the list's own ones kept
// aside ("WMInfoCntOld", "WaterMarkOld%d").
struct JournalListSpec {
  LPCWSTR pszCount;
  LPCWSTR pszValue;
  LPCWSTR pszBackupCount;
  LPCWSTR pszBackupValue;
  DWORD nFirst;       // number of the first value (0 or 1)
  DWORD nMaxValues;   // a count above this is damaged: the list is unreadable
  DWORD cbMaxValue;
  BOOL bExact;        // each value must be cbMaxValue bytes
  DWORD dwType;       // REG_BINARY, REG_SZ ...
  JournalReadMode mode;
};

typedef std::vector<std::vector<BYTE>> JournalValues;

// The list as it loads: the backup while a mark stands (rolled back into the
// values when the store can be written), else the values. FALSE when the
// count is missing or out of range (or, all or nothing, a value unreadable).
BOOL Jnl_LoadList(const ValueStore &s, const JournalListSpec &spec, JournalValues *pValues);
// The whole list under the values' names; TRUE when the new list is the list.
// After FALSE the store loads as the old list or the new one.
BOOL Jnl_SaveList(const ValueStore &s, const JournalListSpec &spec, const JournalValues &values);
