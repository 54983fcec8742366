// The sections of preset bodies and settings files other than [OEMDEV]: the
// header, per-page lists, overlay list, watermarks and their order, device
// options, tray media, acquisition, initial settings and custom papers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device_model.h"
#include "settings_file/settings_sections.h"
#include "ui_queries.h"

namespace {

// Per-thread strict flag. Only Es_XferSettingsFile's guard sets it, for reading, so preset bodies
// are always read leniently.
thread_local bool t_strict = false;

// Keeps ASCII and turns every other unit into ?; used only to build message text.
std::string Narrow(const std::u16string &s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// One transfer run: the direction, the document, and the last failure. In
// the strict reading of settings files a value must be whole: an integer a
// decimal number within its field and its member's range, a text within its
// field; every entry a count announces must be there.
struct Xfer {
  // Nonzero writes the record's fields into the document; zero reads the document into the record.
  int nDirection;
  SettingText *pDoc;
  std::u16string section;
  // Starts at success. Each Fail clears it and records the error, but later keys are still
  // handled, so one bad key does not stop the rest of the section.
  int nResult = 1;
  DWORD dwError = 0;
  size_t nFound = 0;  // keys read that the document holds
  size_t nAsked = 0;  // keys read

  void Fail() {
    nResult = 0;
    dwError = GetLastError();
  }
  void Fail(DWORD dwCode) {
    nResult = 0;
    dwError = dwCode;
  }
  int Done() {
    // Restores the recorded error, since calls after the failure may have changed the last error.
    if (!nResult) SetLastError(dwError);
    return nResult;
  }
  bool Has(const std::u16string &key) const { return Stx_HasValue(pDoc, section.c_str(), key.c_str()); }
  std::string Where(const std::u16string &key) const { return "[" + Narrow(section) + "] " + Narrow(key); }
  // Records a readable problem note and fails the key with ERROR_INVALID_DATA.
  void Refuse(const std::u16string &key, const std::string &what) {
    Stx_NoteFileProblem("The value of " + Where(key) + " " + what + ".");
    Fail(ERROR_INVALID_DATA);
  }

  // An integer field of cb bytes (1, 2 or 4), signed or not. Reading a
  // missing key keeps the field; a value outside what the named member of
  // the range table takes fails the key and leaves the field.
  void Int(const std::u16string &key, void *pField, int cb, bool bSigned, const char *pszMember = nullptr) {
    // Writing widens the field by its size and sign; the 2-byte case uses memcpy for unaligned
    // fields. For example, bytes FF FF give -1 when signed and 65535 when not.
    if (nDirection) {
      int32_t v = 0;
      if (cb == 1) v = bSigned ? *static_cast<int8_t *>(pField) : *static_cast<uint8_t *>(pField);
      else if (cb == 2) {
        uint16_t u;
        memcpy(&u, pField, 2);
        v = bSigned ? static_cast<int16_t>(u) : u;
      } else memcpy(&v, pField, 4);
      if (!Stx_SetInt(pDoc, section.c_str(), key.c_str(), v)) Fail();
      return;
    }
    // A key is counted as asked before its presence is checked, so CheckEntry can compare keys
    // asked with keys found.
    ++nAsked;
    if (!Has(key)) return;
    ++nFound;
    INT32 v = 0;
    if (t_strict) {
      // Strict reading needs a whole decimal that fits the field and the member. Lax reading takes
      // whatever Stx_GetInt parses, then checks it against the member and field.
      if (!StrictInt(key, cb, bSigned, &v, pszMember)) return;
    } else if (!Stx_GetInt(pDoc, section.c_str(), key.c_str(), &v)) {
      Fail();
      return;
    } else if (!Es_MemberFieldValueAllowed(pszMember, v, cb, bSigned)) {
      Fail(ERROR_INVALID_DATA);
      return;
    }
    // Only the low cb bytes are stored; the checks above have already bounded the value.
    if (cb == 1) *static_cast<uint8_t *>(pField) = static_cast<uint8_t>(v);
    else if (cb == 2) {
      const uint16_t u = static_cast<uint16_t>(v);
      memcpy(pField, &u, 2);
    } else memcpy(pField, &v, 4);
  }
  // The key's value as a decimal number that the field holds.
  bool StrictInt(const std::u16string &key, int cb, bool bSigned, INT32 *pnValue, const char *pszMember = nullptr) {
    int64_t v = 0;
    if (!Es_ReadWholeInteger(pDoc, section.c_str(), key.c_str(), cb, bSigned, pszMember, &v)) {
      Fail(ERROR_INVALID_DATA);
      return false;
    }
    *pnValue = static_cast<INT32>(static_cast<uint32_t>(v));
    return true;
  }
  void I16(const std::u16string &key, void *p, const char *pszMember = nullptr) { Int(key, p, 2, true, pszMember); }
  void U16(const std::u16string &key, void *p, const char *pszMember = nullptr) { Int(key, p, 2, false, pszMember); }
  void I32(const std::u16string &key, void *p, const char *pszMember = nullptr) { Int(key, p, 4, true, pszMember); }
  void U8(const std::u16string &key, void *p, const char *pszMember = nullptr) { Int(key, p, 1, false, pszMember); }

  // A UTF-16 field of cch units at any address.
  void StrW(const std::u16string &key, void *pField, size_t cch) {
    // One extra zeroed unit, so a field that is full without a terminator is still written as
    // ended text.
    std::vector<WCHAR> buf(cch + 1, 0);
    if (nDirection) {
      memcpy(buf.data(), pField, cch * sizeof(WCHAR));
      if (!Stx_SetString(pDoc, section.c_str(), key.c_str(), buf.data())) Fail();
      return;
    }
    ++nAsked;
    // Unlike the other readers, StrW reads even when the key is missing. The buffer is preloaded
    // with the field's text, and the field changes only when Es_ReadText succeeds.
    if (Has(key)) ++nFound;
    memcpy(buf.data(), pField, cch * sizeof(WCHAR));
    if (!Es_ReadText(pDoc, section.c_str(), key.c_str(), buf.data(), static_cast<DWORD>(cch))) {
      Fail();
      return;
    }
    memcpy(pField, buf.data(), cch * sizeof(WCHAR));
  }

  // An ANSI field of cb bytes.
  void StrA(const std::u16string &key, void *pField, size_t cb) {
    std::vector<char> buf(cb + 1, 0);
    if (nDirection) {
      memcpy(buf.data(), pField, cb);
      if (!Stx_SetStringA(pDoc, section.c_str(), key.c_str(), buf.data())) Fail();
      return;
    }
    ++nAsked;
    if (!Has(key)) return;
    ++nFound;
    if (!Stx_GetStringA(pDoc, section.c_str(), key.c_str(), buf.data(), static_cast<DWORD>(cb))) {
      // The message gives cb - 1 bytes as the text room, leaving one byte for the terminator.
      if (t_strict)
        Refuse(key, "is longer than its field (" + std::to_string(cb - 1) + " bytes) or has characters it cannot hold");
      else
        Fail();
      return;
    }
    memcpy(pField, buf.data(), cb);
  }

  // A count read or written as an unsigned integer. Reading: false when the
  // key holds a value above nMax (the section is unreadable), or when the
  // document lacks the key (the list is not read: the caller keeps its own).
  bool Count(const std::u16string &key, void *pnCount, uint32_t nMax) {
    // The count may be a member of a packed record: copied, never loaded in place.
    if (nDirection) {
      uint32_t n;
      memcpy(&n, pnCount, sizeof n);
      if (!Stx_SetInt(pDoc, section.c_str(), key.c_str(), static_cast<INT32>(n))) Fail();
      return true;
    }
    // A missing count is not a failure. The caller keeps its own list and count.
    if (!Has(key)) return false;
    INT32 v = 0;
    if (t_strict) {
      if (!StrictInt(key, 4, true, &v)) return false;
    } else if (!Stx_GetInt(pDoc, section.c_str(), key.c_str(), &v)) {
      Fail();
      return false;
    }
    // Negative counts are refused too. For example, 300 with a bound of 256 fails the section.
    if (v < 0 || static_cast<uint32_t>(v) > nMax) {
      if (t_strict) Refuse(key, "(" + std::to_string(v) + ") is above its bound of " + std::to_string(nMax));
      else Fail(ERROR_INVALID_DATA);
      return false;
    }
    const uint32_t n = static_cast<uint32_t>(v);
    memcpy(pnCount, &n, sizeof n);
    return true;
  }

  // The keys read and found so far, taken before an entry of a list.
  struct Mark {
    size_t nFound, nAsked;
  };
  Mark Here() const { return {nFound, nAsked}; }
  // Entry u of a list that announced nCount: in the strict reading it must
  // hold every one of its keys (an entry is new to the printer, so a key it
  // lacks has no value to keep). Call with the mark taken before the entry.
  void CheckEntry(const Mark &before, uint32_t u, uint32_t nCount, const char *pszCountKey) {
    // Checks only in strict reading, and only while nothing has failed yet, so one damaged entry
    // gives one note.
    if (!t_strict || nDirection || !nResult) return;
    const size_t nHas = nFound - before.nFound, nKeys = nAsked - before.nAsked;
    // No keys of the entry at all means the file stops before it; some keys missing means it is
    // cut short or damaged.
    if (nHas == nKeys) return;
    if (nHas == 0)
      Stx_NoteFileProblem("[" + Narrow(section) + "] ends before entry " + std::to_string(u) + " of the " +
                          std::to_string(nCount) + " its " + pszCountKey + " announces: the file was cut short.");
    else
      Stx_NoteFileProblem("[" + Narrow(section) + "] holds only " + std::to_string(nHas) + " of the " +
                          std::to_string(nKeys) + " keys of entry " + std::to_string(u) + " of the " +
                          std::to_string(nCount) + " its " + pszCountKey +
                          " announces: the file was cut short or damaged.");
    // ERROR_HANDLE_EOF marks a list shorter than its count, apart from the ERROR_INVALID_DATA of a
    // bad value.
    Fail(ERROR_HANDLE_EOF);
  }
};

// A decimal number with nothing else but blanks around it; FALSE for any
// other text. Numbers far outside 32 bits come back as 2^40.
BOOL ParseWholeDecimal(LPCWSTR pszText, int64_t *pnValue) {
  // A null text is rejected before it is read.
  if (!pszText) return FALSE;
  const char16_t *p = pszText;
  while (*p == u' ' || *p == u'\t') ++p;
  bool neg = false;
  // One optional sign is allowed, and at least one digit must follow it.
  if (*p == u'+' || *p == u'-') neg = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return FALSE;
  int64_t v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    // Clamping at 2^40 keeps v from overflowing. Every clamped value is still outside every 1-, 2-
    // or 4-byte field, so the range check rejects it; for example, 99999999999999 becomes 2^40.
    if (v > (int64_t(1) << 40)) v = int64_t(1) << 40;  // far outside every field
  }
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p) return FALSE;
  *pnValue = neg ? -v : v;
  return TRUE;
}

// A number as the file writes it, without the blanks around it; one too
// long to read whole is cut, with the count of its digits.
std::string AsWritten(LPCWSTR pszNumber) {
  std::u16string text(pszNumber);
  text.erase(0, text.find_first_not_of(u" \t"));
  // An all-blank text ends up empty, since npos + 1 wraps to 0.
  text.erase(text.find_last_not_of(u" \t") + 1);
  constexpr size_t kShown = 20;
  if (text.size() <= kShown) return Narrow(text);
  // The sign is not counted as a digit. For example, a minus sign and 30 digits show the first 20
  // characters, then ..., 30 digits.
  const size_t nDigits = text.size() - (text[0] == u'+' || text[0] == u'-');
  return Narrow(text.substr(0, kShown)) + "..., " + std::to_string(nDigits) + " digits";
}

// Widens each byte of plain ASCII key text. The second form builds numbered keys; for example,
// Form, 3 and .szPath give Form3.szPath.
std::u16string N(const char *psz) { return std::u16string(psz, psz + strlen(psz)); }
std::u16string N(const char *pszPrefix, uint32_t n, const char *pszSuffix = "") {
  return N(pszPrefix) + N(std::to_string(n).c_str()) + N(pszSuffix);
}

// Zeroed blocks of count elements; one of at least one element so that a
// list of count 0 still has an address.
template <typename T>
T *AllocArray(uint32_t nCount) {
  // Zero becomes one element, and the size check keeps the multiplication from wrapping.
  const size_t n = nCount ? nCount : 1;
  if (n > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T *>(GlobalAlloc(GPTR, n * sizeof(T)));
}

// A restore mask with every group on, used for settings files.
const BYTE kAllGroups[8] = {1, 1, 1, 1, 1, 1, 1, 1};

} // namespace

BOOL Es_StrictReading() { return t_strict ? TRUE : FALSE; }

BOOL Es_ReadWholeInteger(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, int cb, BOOL bSigned,
                         const char *pszMember, int64_t *pnValue) {
  auto Refuse = [&](const std::string &what) {
    Stx_NoteFileProblem("The value of [" + Narrow(pszSection) + "] " + Narrow(pszKey) + " " + what + ".");
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  };
  // A missing key reads as empty text and so is refused as not a number.
  WCHAR sz[STX_MAX_VALUE + 1] = {};
  Stx_GetRaw(pDoc, pszSection, pszKey, u"", sz, STX_MAX_VALUE + 1);
  int64_t v = 0, nMin = 0, nMax = 0;
  if (!ParseWholeDecimal(sz, &v)) return Refuse("is not a number");
  // One- and two-byte fields take their type's range. Four-byte fields take INT32_MIN up to
  // INT32_MAX, or up to UINT32_MAX when unsigned.
  if (cb == 1) nMin = bSigned ? INT8_MIN : 0, nMax = bSigned ? INT8_MAX : UINT8_MAX;
  else if (cb == 2) nMin = bSigned ? INT16_MIN : 0, nMax = bSigned ? INT16_MAX : UINT16_MAX;
  else nMin = INT32_MIN, nMax = bSigned ? INT32_MAX : UINT32_MAX;
  if (v < nMin || v > nMax) return Refuse("(" + AsWritten(sz) + ") does not fit its field");
  // The member check gets the value's 32-bit pattern, as StrictInt stores it.
  if (pszMember && !Es_MemberValueAllowed(pszMember, static_cast<INT32>(static_cast<uint32_t>(v))))
    return Refuse("(" + AsWritten(sz) + ") is outside what the printer takes");
  *pnValue = v;
  return TRUE;
}

BOOL Es_ReadText(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf) {
  // Lax reading takes what Stx_GetString returns. Strict reading needs the whole value to fit; a
  // too-long value becomes a note and ERROR_INVALID_DATA, and other failures keep their own error.
  if (!t_strict) return Stx_GetString(pDoc, pszSection, pszKey, pBuf, cchBuf);
  if (Stx_GetStringWhole(pDoc, pszSection, pszKey, pBuf, cchBuf)) return TRUE;
  if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    Stx_NoteFileProblem("The value of [" + Narrow(pszSection) + "] " + Narrow(pszKey) + " is longer than its field (" +
                        std::to_string(cchBuf - 1) + " characters).");
    SetLastError(ERROR_INVALID_DATA);
  }
  return FALSE;
}

// Type 1 means a list of form files; any other type, or no model, means device forms.
BOOL Es_OverlayListIsFormFiles() { return g_pDeviceModel && g_pDeviceModel->Overlay_DlgType == 1; }

int Es_XferHeader(int nDirection, SettingText *pDoc, const void *pFactoryRow, PresetHeader *pHeader, int *pnFilled) {
  (void)pFactoryRow;  // factory presets are installed by the preset store
  if (pnFilled) *pnFilled = 0;
  if (!pDoc || !pHeader) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One Xfer serves both sections: changing section between keys keeps failures gathered in one
  // result.
  Xfer x{nDirection, pDoc, u"DriverInfo"};
  x.StrW(u"model", pHeader->szModel, 32);
  x.StrW(u"version", pHeader->szVersion, 16);
  x.I32(u"versionnum", &pHeader->versionnum);
  x.StrW(u"system", pHeader->szSystem, 32);
  x.StrW(u"language", pHeader->szLanguage, 8);
  x.section = u"EasySetName";
  x.StrW(u"name", pHeader->szName, 32);
  x.StrW(u"comment", pHeader->szComment, 256);
  return x.Done();
}

int Es_XferInterSheetLists(int nDirection, SettingText *pDoc, SettingsBundle *pBundle, const BYTE *pRestoreMask) {
  if (!pDoc || !pBundle || !pRestoreMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Reading honours the restore mask; writing ignores it.
  if (!nDirection && !pRestoreMask[RM_INTERSHEET]) return 1;
  Xfer x{nDirection, pDoc, u""};
  for (uint32_t n = 1; n <= ES_INTERSHEET_LISTS; ++n) {
    x.section = N("InterSheet", n);
    InterSheetListData *pList = pBundle->pInterSheet[n - 1];
    // Writing skips list slots the bundle lacks; nothing is written for them.
    if (nDirection && !pList) continue;
    // Reading: a section with its count brings a list of its own entries; the
    // list's name and tab-paper keys that it lacks keep the bundle's values.
    // A section without its count changes only the name and tab-paper keys
    // it holds, of the bundle's list when it has one.
    const bool bCounted = !nDirection && x.Has(u"ISPerPageNum");
    // A section without a count still updates the name and tab-paper keys of a list the bundle
    // already has.
    if (!nDirection && !bCounted && !pList) continue;
    if (bCounted) {
      uint32_t nCount = 0;
      // A count above the bound ends the call at once and leaves the bundle's list untouched.
      if (!x.Count(u"ISPerPageNum", &nCount, ES_MAX_PAGE_ENTRIES)) return x.Done();
      // The bundle's list is replaced only after both allocations succeed. Its name and tab
      // settings are copied over first, so keys the section lacks keep those values.
      pList = static_cast<InterSheetListData *>(LocalAlloc(LPTR, sizeof(InterSheetListData)));
      if (!pList) {
        x.Fail(ERROR_NOT_ENOUGH_MEMORY);
        return x.Done();
      }
      if (const InterSheetListData *pKept = pBundle->pInterSheet[n - 1]) {
        memcpy(pList->szListName, pKept->szListName, sizeof pList->szListName);
        pList->TabSetting = pKept->TabSetting;
      }
      if (nCount) {
        pList->pEntries = static_cast<InterSheetPageEntry *>(LocalAlloc(LPTR, nCount * sizeof(InterSheetPageEntry)));
        if (!pList->pEntries) {
          LocalFree(pList);
          x.Fail(ERROR_NOT_ENOUGH_MEMORY);
          return x.Done();
        }
      }
      pList->nEntryCount = nCount;
      Reg_FreeInterSheetList(pBundle->pInterSheet[n - 1]);
      pBundle->pInterSheet[n - 1] = pList;
    }
    x.StrW(u"InterSheetListName", pList->szListName, 17);
    // Writing puts the count after the name; reading has already taken it above.
    if (nDirection) x.Count(u"ISPerPageNum", &pList->nEntryCount, ES_MAX_PAGE_ENTRIES);
    // Entries are read only from a counted section. A section without a count leaves the existing
    // entries untouched.
    for (uint32_t j = 1; (nDirection || bCounted) && pList->pEntries && j <= pList->nEntryCount; ++j) {
      InterSheetPageEntry &e = pList->pEntries[j - 1];
      // For example, entry 2's nStaple key is ISPerPage2.nStaple.
      auto K = [&](const char *psz) { return N("ISPerPage", j, ".") + N(psz); };
      const Xfer::Mark before = x.Here();
      x.StrW(K("szPageNumber"), e.szPageNumber, 33);
      x.I32(K("nPrintType"), &e.nPrintType, "InterSheet.nPrintType");
      x.I32(K("nPaperSource"), &e.nPaperSource);
      x.I16(K("nStaple"), &e.nStaple, "InterSheet.nStaple");
      x.I16(K("nHolePunch"), &e.nHolePunch);
      x.I32(K("fgStapleEnd"), &e.fgStapleEnd);
      x.I32(K("fgUseTabPaper"), &e.fgUseTabPaper, "InterSheet.fgUseTabPaper");
      x.StrW(K("TabText.szText"), e.TabText.szText, 193);
      x.I32(K("TabText.nTabPos"), &e.TabText.nTabPos);
      x.I32(K("TabText.nOrient"), &e.TabText.nOrient);
      x.I32(K("TabText.nPositionV"), &e.TabText.nPositionV);
      x.I32(K("TabText.nPositionH"), &e.TabText.nPositionH);
      x.StrW(K("TabText.szFontName"), e.TabText.szFontName, 32);
      x.I32(K("TabText.nStyle"), &e.TabText.nStyle);
      x.I32(K("TabText.dwSize"), &e.TabText.dwSize);
      x.I32(K("TabText.nRealTabPos"), &e.TabText.nRealTabPos);
      x.I32(K("nIndex"), &e.nIndex);
      x.CheckEntry(before, j, pList->nEntryCount, "ISPerPageNum");
    }
    TabSettingData &t = pList->TabSetting;
    // Tab-paper keys are handled for every list; in reading, each missing key keeps its value.
    x.I32(u"TabPaper.nPaperSize", &t.nPaperSize, "InterSheet.TabPaper.nPaperSize");
    x.I32(u"TabPaper.sizPaper.cx", &t.sizPaper.cx);
    x.I32(u"TabPaper.sizPaper.cy", &t.sizPaper.cy);
    x.I32(u"TabPaper.ofsHorzTab", &t.ofsHorzTab);
    x.I32(u"TabPaper.nNumberOfTab", &t.nNumberOfTab);
    x.I32(u"TabPaper.nSpaceAbove", &t.nSpaceAbove);
    x.I32(u"TabPaper.nSpaceBelow", &t.nSpaceBelow);
    x.I32(u"TabPaper.nGap", &t.nGap);
    x.I32(u"TabPaper.nTextPosition", &t.nTextPosition);
  }
  return x.Done();
}

int Es_XferOverlayList(int nDirection, SettingText *pDoc, SettingsBundle *pBundle, const BYTE *pRestoreMask) {
  if (!pDoc || !pBundle || !pRestoreMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!nDirection && !pRestoreMask[RM_OVERLAY]) return 1;
  Xfer x{nDirection, pDoc, u"Overlay"};
  uint32_t nCount = pBundle->nOverlay;
  if (!nDirection && !x.Has(u"FormListNum")) return 1;  // the bundle's list stays
  if (!x.Count(u"FormListNum", &nCount, ES_MAX_FORMS)) return x.Done();
  if (!nDirection) {
    // An empty list read still has an address: a list was read.
    OverlayListEntry *pEntries = AllocArray<OverlayListEntry>(nCount);
    if (!pEntries) {
      x.Fail(ERROR_NOT_ENOUGH_MEMORY);
      return x.Done();
    }
    // The old list is freed only after the new block exists, so a failed allocation keeps it.
    if (pBundle->pOverlay) GlobalFree(pBundle->pOverlay);
    pBundle->pOverlay = pEntries;
    pBundle->nOverlay = nCount;
  }
  // The model's list kind picks the keys: a path, or a device name, comment and location.
  const BOOL bFiles = Es_OverlayListIsFormFiles();
  for (uint32_t u = 1; pBundle->pOverlay && u <= pBundle->nOverlay; ++u) {
    OverlayListEntry &e = pBundle->pOverlay[u - 1];
    const Xfer::Mark before = x.Here();
    if (bFiles) {
      x.StrW(N("Form", u, ".szPath"), e.szPath, 520);
    } else {
      x.StrA(N("Form", u, ".szFname"), e.Device.szName, 16);
      x.StrA(N("Form", u, ".szFormName"), e.Device.szComment, 64);
      x.I32(N("Form", u, ".nLocation"), &e.Device.nLocation);
    }
    x.CheckEntry(before, u, pBundle->nOverlay, "FormListNum");
  }
  return x.Done();
}

int Es_XferWatermarkList(int bShared, int nDirection, SettingText *pDoc, SettingsBundle *pBundle,
                         const BYTE *pRestoreMask) {
  if (!pDoc || !pBundle || !pRestoreMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The shared list is read only when both the watermark bit and the shared-watermark bit are set.
  if (!nDirection && (!pRestoreMask[RM_WATERMARK] || (bShared && !pRestoreMask[RM_SHARED_WATERMARK]))) return 1;
  Xfer x{nDirection, pDoc, bShared ? u"Watermark_Public" : u"Watermark_Private"};
  // References let the same code fill whichever of the two lists bShared selects.
  WatermarkRecord *&pList = bShared ? pBundle->pSharedWm : pBundle->pUserWm;
  uint32_t &nList = bShared ? pBundle->nSharedWm : pBundle->nUserWm;
  uint32_t nCount = nList;
  if (!nDirection && !x.Has(u"WMInfoCnt")) return 1;  // the bundle's list stays
  if (!x.Count(u"WMInfoCnt", &nCount, bShared ? ES_MAX_SHARED_WATERMARKS : ES_MAX_USER_WATERMARKS)) return x.Done();
  if (!nDirection) {
    // The block holds one zeroed record more than the count.
    WatermarkRecord *pNew = AllocArray<WatermarkRecord>(nCount + 1);
    if (!pNew) {
      x.Fail(ERROR_NOT_ENOUGH_MEMORY);
      return x.Done();
    }
    if (pList) GlobalFree(pList);
    pList = pNew;
    nList = nCount;
  }
  for (uint32_t u = 1; pList && u <= nList; ++u) {
    WatermarkRecord &r = pList[u - 1];
    auto K = [&](const char *psz) { return N("WMInfo", u, ".") + N(psz); };
    const Xfer::Mark before = x.Here();
    x.StrA(K("szKey"), r.szKey, sizeof r.szKey);
    x.StrW(K("szWmkTitle"), r.szWmkTitle, 32);
    x.StrW(K("szWmkStr"), r.szWmkStr, 129);
    x.StrW(K("szFontName"), r.szFontName, 32);
    x.I16(K("nStyle"), &r.nStyle, "WmkInfo.nStyle");
    x.U16(K("wSize"), &r.wSize, "WmkInfo.wSize");
    x.I32(K("crColor"), &r.crColor);
    x.I16(K("nAngle"), &r.nAngle, "WmkInfo.nAngle");
    x.I32(K("ptWmkPos.x"), &r.ptWmkPos.x, "WmkInfo.ptWmkPos.x");
    x.I32(K("ptWmkPos.y"), &r.ptWmkPos.y, "WmkInfo.ptWmkPos.y");
    x.I32(K("ptStrPOS.x"), &r.ptStrPOS.x);
    x.I32(K("ptStrPOS.y"), &r.ptStrPOS.y);
    x.U16(K("wFrame"), &r.wFrame, "WmkInfo.wFrame");
    x.U8(K("bBkGrnd"), &r.bBkGrnd, "WmkInfo.bBkGrnd");
    x.U8(K("bFstPg"), &r.bFstPg, "WmkInfo.bFstPg");
    x.U8(K("bMultiStamp"), &r.bMultiStamp, "WmkInfo.bMultiStamp");
    x.CheckEntry(before, u, nList, "WMInfoCnt");
  }
  return x.Done();
}

int Es_XferWatermarkOrder(int nDirection, SettingText *pDoc, SettingsBundle *pBundle, const BYTE *pRestoreMask) {
  if (!pDoc || !pBundle || !pRestoreMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!nDirection && !pRestoreMask[RM_WATERMARK]) return 1;
  Xfer x{nDirection, pDoc, u"Watermark_Order"};
  uint32_t nCount = pBundle->nWmOrder;
  if (!nDirection && !x.Has(u"WMOrderCnt")) return 1;  // the bundle's order stays
  if (!x.Count(u"WMOrderCnt", &nCount, ES_MAX_WATERMARK_ORDER)) return x.Done();
  if (!nDirection) {
    WatermarkOrderEntry *pNew = AllocArray<WatermarkOrderEntry>(nCount);
    if (!pNew) {
      x.Fail(ERROR_NOT_ENOUGH_MEMORY);
      return x.Done();
    }
    if (pBundle->pWmOrder) GlobalFree(pBundle->pWmOrder);
    pBundle->pWmOrder = pNew;
    pBundle->nWmOrder = nCount;
  }
  for (uint32_t u = 1; pBundle->pWmOrder && u <= pBundle->nWmOrder; ++u) {
    WatermarkOrderEntry &e = pBundle->pWmOrder[u - 1];
    const Xfer::Mark before = x.Here();
    // The key is named bPublic but is read into and written from nKind.
    x.I32(N("WMOrder", u, ".bPublic"), &e.nKind);
    x.StrW(N("WMOrder", u, ".szName"), e.szName, 32);
    x.CheckEntry(before, u, pBundle->nWmOrder, "WMOrderCnt");
  }
  return x.Done();
}

int Es_XferSourceTrays(int nDirection, SettingText *pDoc, SettingsBundle *pBundle) {
  if (!pDoc || !pBundle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Xfer x{nDirection, pDoc, u"SourceTraySetting"};
  // Each tray uses numbered keys, such as PaperSize1 for the first. The section is handled
  // whatever the restore mask says.
  for (uint32_t d = 1; d <= DEVOPTION_TRAYS; ++d) {
    TrayMediaEntry &t = pBundle->Option.TrayMedia[d - 1];
    x.I16(N("PaperSize", d), &t.nSize, "SourceTraySetting.PaperSize");
    x.I16(N("PaperDir", d), &t.nOrientation, "SourceTraySetting.PaperDir");
    x.I16(N("PaperType", d), &t.nMediaType, "SourceTraySetting.PaperType");
    x.I16(N("PaperWeight", d), &t.nWeight, "SourceTraySetting.PaperWeight");
    x.I16(N("PaperColor", d), &t.nColor, "SourceTraySetting.PaperColor");
    x.U8(N("PaperPrePunched", d), &t.nHole, "SourceTraySetting.PaperPrePunched");
  }
  return x.Done();
}

int Es_XferInitialSetting(int nDirection, SettingText *pDoc, SettingsBundle *pBundle) {
  if (!pDoc || !pBundle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Xfer x{nDirection, pDoc, u"InitialSetting"};
  DevOption &o = pBundle->Option;
  x.I16(u"EMFSpool", &o.bEMFSpool, "InitialSetting.EMFSpool");
  x.I16(u"DisplayConstMsg", &o.bDisplayConstMsg, "InitialSetting.DisplayConstMsg");
  x.I16(u"UseServerForm", &o.bUseServerForm, "InitialSetting.UseServerForm");
  x.I16(u"FirstSheetAll", &o.bFirstSheetAll, "InitialSetting.FirstSheetAll");
  x.I16(u"HardSecurityMode", &o.bHardSecurityMode, "InitialSetting.HardSecurityMode");
  return x.Done();
}

int Es_XferCustomPaper(int nDirection, SettingText *pDoc, SettingsBundle *pBundle) {
  if (!pDoc || !pBundle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Xfer x{nDirection, pDoc, u"CustomPaper"};
  CustomPaperData &c = pBundle->CustomPaper;
  // When reading, a present count is first bounds-checked by Count, so an out-of-range count fails
  // before I16 stores it.
  const bool bCounted = !nDirection && x.Has(u"PaperCount");
  if (bCounted) {
    uint32_t n = 0;
    if (!x.Count(u"PaperCount", &n, ES_MAX_CUSTOM_PAPERS)) return x.Done();
  }
  x.I16(u"PaperCount", &c.nCount);
  // The loop count is clamped to the block, so a stored count outside it cannot index past
  // Entries. For example, -3 gives 0 and a count above the bound gives the bound.
  const int nCount = c.nCount < 0 ? 0 : std::min<int>(c.nCount, ES_MAX_CUSTOM_PAPERS);
  for (int i = 1; i <= nCount; ++i) {
    CustomPaperEntry &e = c.Entries[i - 1];
    const uint32_t d = static_cast<uint32_t>(i);
    const Xfer::Mark before = x.Here();
    x.StrW(N("name", d), e.szName, CUSTOM_PAPER_NAME_CCH);
    x.I32(N("width", d), &e.nWidth, "CustomPaper.nWidth");
    x.I32(N("length", d), &e.nLength, "CustomPaper.nLength");
    x.I32(N("image", d, ".left"), &e.nImageLeft);
    x.I32(N("image", d, ".top"), &e.nImageTop);
    x.I32(N("image", d, ".right"), &e.nImageRight);
    x.I32(N("image", d, ".bottom"), &e.nImageBottom);
    x.I16(N("paper", d), &e.nPaperId, "CustomPaper.nPaperId");
    x.I16(N("unit", d), &e.nUnit, "CustomPaper.nUnit");
    if (bCounted) x.CheckEntry(before, d, static_cast<uint32_t>(nCount), "PaperCount");
  }
  return x.Done();
}

namespace {

// The sections a preset body and a settings file share, in order; 1 when
// all succeeded, else 0 with the last failure's error in *pdwError.
int XferBody(int nDirection, SettingText *pDoc, SettingsBundle *pBundle, int bJobIdentity, const BYTE *pMask,
             DWORD *pdwError) {
  int nResult = 1;
  // Each step records a failure but the later steps still run. The last failing step's error is
  // the one reported.
  auto Step = [&](int nOk) {
    if (!nOk) {
      nResult = 0;
      *pdwError = GetLastError();
    }
  };
  Step(Es_XferHeader(nDirection, pDoc, nullptr, &pBundle->Header, nullptr));
  // bJobIdentity and the mask pass through to the [OEMDEV] section, whose handling lies in
  // Es_XferOemDev.
  Step(Es_XferOemDev(nDirection, pDoc, bJobIdentity, pBundle->pOemDev, pMask));
  Step(Es_XferInterSheetLists(nDirection, pDoc, pBundle, pMask));
  Step(Es_XferOverlayList(nDirection, pDoc, pBundle, pMask));
  Step(Es_XferWatermarkList(0, nDirection, pDoc, pBundle, pMask));
  Step(Es_XferWatermarkList(1, nDirection, pDoc, pBundle, pMask));
  Step(Es_XferWatermarkOrder(nDirection, pDoc, pBundle, pMask));
  return nResult;
}

} // namespace

int Es_XferPresetBody(int nDirection, SettingText *pDoc, SettingsBundle *pBundle) {
  if (!pDoc || !pBundle || !pBundle->pOemDev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD dwError = 0;
  // A preset body uses the restore mask from its own header and passes 0 for bJobIdentity.
  const int nResult = XferBody(nDirection, pDoc, pBundle, 0, pBundle->Header.RestoreMask, &dwError);
  if (!nResult) SetLastError(dwError);
  return nResult;
}

int Es_XferSettingsFile(int nDirection, SettingText *pDoc, SettingsBundle *pBundle) {
  if (!pDoc || !pBundle || !pBundle->pOemDev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Reading a settings file is strict: see Xfer.
  struct Strict {
    // Sets strictness for reading and restores the previous flag on every return, including the
    // early ones below.
    explicit Strict(bool b) : bWas(t_strict) { t_strict = b; }
    ~Strict() { t_strict = bWas; }
    bool bWas;
  } strict(nDirection == 0);
  DWORD dwError = 0;
  // A settings file restores every group and passes 1 for bJobIdentity, then adds the device
  // sections below.
  int nResult = XferBody(nDirection, pDoc, pBundle, 1, kAllGroups, &dwError);
  auto Step = [&](int nOk) {
    if (!nOk) {
      nResult = 0;
      dwError = GetLastError();
    }
  };

  DevOption &o = pBundle->Option;
  {
    Xfer x{nDirection, pDoc, u"DeviceOption"};
    uint32_t nCount = static_cast<uint32_t>(o.nOptionCount);
    bool bCount = true;
    if (nDirection) {
      // A stored count outside the block's room is written as what it holds.
      if (o.nOptionCount < 0 || o.nOptionCount > ES_MAX_OPTIONS) nCount = o.nOptionCount < 0 ? 0 : ES_MAX_OPTIONS;
      x.Count(u"OptionCount", &nCount, ES_MAX_OPTIONS);
    } else if (x.Has(u"OptionCount")) {
      // A bad count leaves bCount false, so no options are read and the stored count stays.
      bCount = x.Count(u"OptionCount", &nCount, ES_MAX_OPTIONS);
      if (bCount) o.nOptionCount = static_cast<int32_t>(nCount);
    } else {
      // Without a count key, the stored count, clamped to the block, decides which option keys are
      // read.
      nCount = o.nOptionCount < 0 ? 0 : std::min<uint32_t>(o.nOptionCount, ES_MAX_OPTIONS);
    }
    const bool bCounted = !nDirection && x.Has(u"OptionCount");
    for (uint32_t i = 1; bCount && i <= nCount; ++i) {
      const Xfer::Mark before = x.Here();
      // Each option has its own range member. For example, the third is DeviceOption.Option3.
      const std::string member = "DeviceOption.Option" + std::to_string(i);
      x.I32(N("Option", i), &o.nOptionValue[i - 1], member.c_str());
      if (bCounted) x.CheckEntry(before, i, nCount, "OptionCount");
    }
    Step(x.Done());
  }
  Step(Es_XferSourceTrays(nDirection, pDoc, pBundle));
  {
    Xfer x{nDirection, pDoc, u"AcquistionSetting"};
    x.I16(u"AutoAcquisition", &o.bAutoAcquisition, "AcquistionSetting.AutoAcquisition");
    x.U8(u"CustomAcquisition", &o.byDestCustomize, "AcquistionSetting.CustomAcquisition");
    x.StrW(u"IPAddress", o.szDestPrinterName, 63);
    Step(x.Done());
  }
  Step(Es_XferInitialSetting(nDirection, pDoc, pBundle));
  {
    Xfer x{nDirection, pDoc, u"Travimeld"};
    x.U8(u"Travimeld", &o.byTravimeldTool, "Travimeld.Travimeld");
    Step(x.Done());
  }
  Step(Es_XferCustomPaper(nDirection, pDoc, pBundle));
  if (!nResult) SetLastError(dwError);
  return nResult;
}

// Frees every list and nulls each pointer and count, so a second call frees nothing again.
void Es_FreeBundleLists(SettingsBundle *pBundle) {
  if (!pBundle) return;
  for (InterSheetListData *&pList : pBundle->pInterSheet) {
    Reg_FreeInterSheetList(pList);
    pList = nullptr;
  }
  for (void **pp : {reinterpret_cast<void **>(&pBundle->pOverlay), reinterpret_cast<void **>(&pBundle->pSharedWm),
                    reinterpret_cast<void **>(&pBundle->pUserWm), reinterpret_cast<void **>(&pBundle->pWmOrder)}) {
    if (*pp) GlobalFree(*pp);
    *pp = nullptr;
  }
  pBundle->nOverlay = pBundle->nSharedWm = pBundle->nUserWm = pBundle->nWmOrder = 0;
  // Each profile reference is freed and then reset to all zeros.
  for (ProfileListRef &r : pBundle->Profiles) {
    if (r.pEntries) GlobalFree(r.pEntries);
    r = {};
  }
}

SettingsBundle *Es_LoadPresetBundle(HANDLE hPrinter, const PresetHeader *pHeader, const WCHAR *pBody, DWORD cbBody,
                                    OEMDEV *pOemDev) {
  if (!pHeader || !pBody || !pOemDev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The zeroed allocation starts every list pointer at null, so reading only fills lists the body
  // holds. pOemDev stays the caller's and is never freed here.
  SettingsBundle *pBundle = static_cast<SettingsBundle *>(GlobalAlloc(GPTR, sizeof(SettingsBundle)));
  if (!pBundle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pBundle->Header = *pHeader;
  pBundle->pOemDev = pOemDev;
  // The byte size becomes a count of WCHARs; an odd trailing byte is dropped.
  SettingText *pDoc = Stx_ParseText(pBody, cbBody / sizeof(WCHAR));
  if (!pDoc) {
    const DWORD dwError = GetLastError();
    GlobalFree(pBundle);
    SetLastError(dwError);
    return nullptr;
  }
  const int nOk = Es_XferPresetBody(0, pDoc, pBundle);
  // The error is taken before the calls below can change it.
  const DWORD dwError = GetLastError();
  // On a mono driver the colour mode is set to 1 whatever the body held. This runs on failure too,
  // since pOemDev is the caller's record.
  if (Odm_IsMonoDriver(hPrinter, nullptr)) pOemDev->nColorMode = 1;
  Stx_FreeDocument(pDoc);
  if (!nOk) {
    // On failure, any lists already read are freed with the bundle, so the caller receives only
    // null.
    Es_FreeBundleLists(pBundle);
    GlobalFree(pBundle);
    SetLastError(dwError);
    return nullptr;
  }
  return pBundle;
}

// For example, with 3 forms a position of 5 becomes 0. With no forms the position becomes -1 and
// the overlay is turned off.
void Es_NormalizeListPositions(OEMDEV *pOemDev, uint32_t nForms, uint32_t nWatermarks) {
  if (!pOemDev) return;
  if (nForms > 0) {
    if (pOemDev->nFormListPos < 0 || static_cast<uint32_t>(pOemDev->nFormListPos) >= nForms)
      pOemDev->nFormListPos = 0;
  } else {
    pOemDev->nFormListPos = -1;
    pOemDev->bOverlay = 0;
  }
  // A watermark position at or past the count becomes 0, so with no watermarks it is always 0.
  if (pOemDev->wWmkListPos >= nWatermarks) pOemDev->wWmkListPos = 0;
}
