// Spooler and per-user key lookups of the rendering library, and its two
// text conversions.
#include "job/spooler_lookup.h"

#include <win/wcrt.h>

#include <cstring>

#include "spooler_block.h"

namespace {

// One reply of the spooler (printer or job information) in a block of its
// own. Strings it points at must lie inside the block.
struct SpoolerBlock {
  BYTE *pData = nullptr;
  DWORD cbData = 0;

  SpoolerBlock() = default;
  // A view of a block that another owner frees.
  SpoolerBlock(BYTE *p, DWORD cb, bool bOwned) : pData(p), cbData(cb), m_bOwned(bOwned) {}
  SpoolerBlock(const SpoolerBlock &) = delete;
  SpoolerBlock &operator=(const SpoolerBlock &) = delete;
  ~SpoolerBlock() {
    if (pData && m_bOwned) LocalFree(pData);
  }

  BOOL Contains(const void *p, size_t cb) const {
    const uintptr_t u = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(pData);
    return pData && u >= start && u - start <= cbData && cbData - (u - start) >= cb;
  }

  // The length of a UTF-16 string inside the block; -1 when it does not end
  // inside it.
  long StringLength(LPCWSTR psz) const {
    if (!Contains(psz, sizeof(WCHAR))) return -1;
    const size_t cchRoom = (cbData - (reinterpret_cast<uintptr_t>(psz) - reinterpret_cast<uintptr_t>(pData))) / 2;
    for (size_t i = 0; i < cchRoom; ++i) {
      WCHAR ch;
      memcpy(&ch, psz + i, sizeof(ch));
      if (!ch) return long(i);
    }
    return -1;
  }

 private:
  bool m_bOwned = true;
};

// The reply of one query in a block of its own (see Spl_QueryBlock); FALSE
// when it cannot be had.
template <typename Query>
BOOL ReadSpoolerBlock(SpoolerBlock &block, size_t cbFixed, DWORD cbFirst, Query query) {
  block.pData = Spl_QueryBlock(query, static_cast<DWORD>(cbFixed), cbFirst, &block.cbData);
  return block.pData != nullptr;
}

// A text of the block into cbDest bytes, cut so that it ends with a
// terminator inside them, the rest of the destination zeroed. FALSE for a
// string that does not lie in the block or a destination without room for a
// terminator.
BOOL CopyBlockText(const SpoolerBlock &block, LPCWSTR psz, void *pDest, DWORD cbDest) {
  const long cch = block.StringLength(psz);
  const size_t cchDest = cbDest / sizeof(WCHAR);
  if (cch < 0 || cchDest == 0) return FALSE;
  const size_t cchCopy = size_t(cch) < cchDest - 1 ? size_t(cch) : cchDest - 1;
  memcpy(pDest, psz, cchCopy * sizeof(WCHAR));
  memset(static_cast<BYTE *>(pDest) + cchCopy * sizeof(WCHAR), 0, cbDest - cchCopy * sizeof(WCHAR));
  return TRUE;
}

// The DEVMODE of the printer information, dmSize + dmDriverExtra bytes (a
// 16-bit sum) bounded by the destination and by the block; the rest of the
// destination zeroed.
BOOL CopyBlockDevMode(const SpoolerBlock &block, const DEVMODEW *pDevMode, void *pDest, DWORD cbDest) {
  constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  if (!block.Contains(pDevMode, kSizesEnd)) return FALSE;
  WORD cbDevMode = static_cast<WORD>(pDevMode->dmSize + pDevMode->dmDriverExtra);
  size_t cb = cbDevMode < cbDest ? cbDevMode : cbDest;
  const size_t cbInBlock = block.cbData - (reinterpret_cast<uintptr_t>(pDevMode) - reinterpret_cast<uintptr_t>(block.pData));
  if (cb > cbInBlock) cb = cbInBlock;
  memcpy(pDest, pDevMode, cb);
  memset(static_cast<BYTE *>(pDest) + cb, 0, cbDest - cb);
  return TRUE;
}

UINT CodePageOf(int nCodePage) { return nCodePage == -1 ? CP_ACP : static_cast<UINT>(nCodePage); }

}  // namespace

DWORD Reg_QualifyPrinterKeyName(LPCWSTR pszPrinterName, LPCWSTR pszMachine, LPWSTR pszOut, DWORD cchOut) {
  WCHAR szComputer[REG_COMPUTER_NAME_CCH] = {};
  LPCWSTR pszPrefix = nullptr;
  if (pszMachine) {
    DWORD cchComputer = REG_COMPUTER_NAME_CCH;
    if (!GetComputerNameW(szComputer, &cchComputer)) szComputer[0] = 0;
    szComputer[REG_COMPUTER_NAME_CCH - 1] = 0;
    if (wcscmp(szComputer, pszMachine) != 0) pszPrefix = szComputer;
  }
  return Reg_GetPrinterKeyName(pszPrinterName, pszPrefix, pszOut, cchOut);
}

DWORD Reg_GetJobPrinterKeyName(LPCWSTR pszPrinterName, HANDLE hPrinter, DWORD dwJobId, LPWSTR pszOut, DWORD cchOut) {
  SpoolerBlock block;
  LPCWSTR pszMachine = nullptr;
  if (ReadSpoolerBlock(block, sizeof(JOB_INFO_1W), SPL_FIRST_BLOCK_SMALL, [&](BYTE *p, DWORD cb, DWORD *pcb) {
        return GetJobW(hPrinter, dwJobId, 1, p, cb, pcb);
      })) {
    JOB_INFO_1W info;
    memcpy(&info, block.pData, sizeof(info));
    if (info.pMachineName && block.StringLength(info.pMachineName) >= 0) {
      pszMachine = info.pMachineName;
      while (*pszMachine == u'\\') ++pszMachine;
    }
  }
  return Reg_QualifyPrinterKeyName(pszPrinterName, pszMachine, pszOut, cchOut);
}

namespace {

// One item of a PRINTER_INFO_2 reply (null block: none could be read) into
// the destination, as Reg_GetPrinterInfoItem says.
BOOL CopyPrinterInfoItem(const SpoolerBlock &block, void *pDest, DWORD cbDest, int nItem) {
  if (!pDest) return FALSE;
  // The destination is zeroed where an item does not fill it, and wholly
  // when no item is had.
  if (!block.pData) {
    memset(pDest, 0, cbDest);
    return FALSE;
  }
  PRINTER_INFO_2W info;
  memcpy(&info, block.pData, sizeof(info));

  BOOL bOk = FALSE;
  switch (nItem) {
    case PRINTER_ITEM_DRIVER_NAME:
    case PRINTER_ITEM_DRIVER_NAME2:
      bOk = info.pDriverName && CopyBlockText(block, info.pDriverName, pDest, cbDest);
      break;
    case PRINTER_ITEM_PRINT_PROCESSOR:
      bOk = info.pPrintProcessor && CopyBlockText(block, info.pPrintProcessor, pDest, cbDest);
      break;
    case PRINTER_ITEM_PORT_NAME:
      bOk = info.pPortName && CopyBlockText(block, info.pPortName, pDest, cbDest);
      break;
    case PRINTER_ITEM_PRINTER_NAME:
      bOk = info.pPrinterName && CopyBlockText(block, info.pPrinterName, pDest, cbDest);
      break;
    case PRINTER_ITEM_DEVMODE:
      bOk = info.pDevMode && CopyBlockDevMode(block, info.pDevMode, pDest, cbDest);
      break;
    case PRINTER_ITEM_ATTRIBUTES:
      if (cbDest >= sizeof(DWORD)) {
        memcpy(pDest, &info.Attributes, sizeof(DWORD));
        memset(static_cast<BYTE *>(pDest) + sizeof(DWORD), 0, cbDest - sizeof(DWORD));
        bOk = TRUE;
      }
      break;
    default:
      break;
  }
  if (!bOk) memset(pDest, 0, cbDest);
  return bOk;
}

BYTE *ReadPrinterInfo2(HANDLE hPrinter, DWORD *pcbData) {
  return Spl_QueryBlock([&](BYTE *p, DWORD cb, DWORD *pcb) { return GetPrinterW(hPrinter, 2, p, cb, pcb); },
                        static_cast<DWORD>(sizeof(PRINTER_INFO_2W)), SPL_FIRST_BLOCK_PRINTER2, pcbData);
}

}  // namespace

BOOL Reg_GetPrinterInfoItem(HANDLE hPrinter, void *pDest, DWORD cbDest, int nItem) {
  if (!pDest) return FALSE;
  SpoolerBlock block;
  block.pData = ReadPrinterInfo2(hPrinter, &block.cbData);
  return CopyPrinterInfoItem(block, pDest, cbDest, nItem);
}

PrinterInfoReply::PrinterInfoReply(HANDLE hPrinter) { m_pData = ReadPrinterInfo2(hPrinter, &m_cbData); }

PrinterInfoReply::~PrinterInfoReply() {
  if (m_pData) LocalFree(m_pData);
}

BOOL PrinterInfoReply::Item(void *pDest, DWORD cbDest, int nItem) const {
  const SpoolerBlock view(m_pData, m_cbData, false);
  return CopyPrinterInfoItem(view, pDest, cbDest, nItem);
}

int Reg_WideToAnsi(LPCWSTR pszText, int cchText, LPSTR pszDest, int cbDest, int nCodePage) {
  if (!pszDest || cbDest < 1) return 0;
  memset(pszDest, 0, size_t(cbDest));
  if (!pszText) return 0;
  const UINT cp = CodePageOf(nCodePage);
  // The string proper; its terminator is written here, not converted.
  int cch = cchText < 0 ? int(wcslen(pszText)) : cchText;
  if (cch > 0 && WideCharToMultiByte(cp, 0, pszText, cch, pszDest, cbDest - 1, nullptr, nullptr) == 0) {
    // Too long for the destination: the longest run of whole characters that
    // fits (a surrogate pair is never split).
    auto fits = [&](int n) {
      int cb = WideCharToMultiByte(cp, 0, pszText, n, nullptr, 0, nullptr, nullptr);
      return cb > 0 && cb <= cbDest - 1;
    };
    int lo = 0, hi = cch;  // fits(lo) holds, fits(hi) does not
    while (hi - lo > 1) {
      int mid = lo + (hi - lo) / 2;
      (fits(mid) ? lo : hi) = mid;
    }
    if (lo > 0 && pszText[lo - 1] >= 0xD800 && pszText[lo - 1] <= 0xDBFF) --lo;
    memset(pszDest, 0, size_t(cbDest));
    if (lo > 0) WideCharToMultiByte(cp, 0, pszText, lo, pszDest, cbDest - 1, nullptr, nullptr);
  }
  pszDest[cbDest - 1] = 0;
  return int(strnlen(pszDest, size_t(cbDest)));
}

int Reg_AnsiToWide(LPCSTR pszText, int cbText, LPWSTR pszDest, int cbDest) {
  if (!pszDest || cbDest < 2) return 0;
  const int cchDest = cbDest / 2;
  memset(pszDest, 0, size_t(cchDest) * sizeof(WCHAR));
  if (!pszText) return 0;
  int cb = cbText < 0 ? int(strlen(pszText)) : cbText;
  if (cb > 0 && MultiByteToWideChar(CP_ACP, 0, pszText, cb, pszDest, cchDest - 1) == 0) {
    // Too long: the whole conversion, cut to the room without splitting a
    // surrogate pair.
    int cchAll = MultiByteToWideChar(CP_ACP, 0, pszText, cb, nullptr, 0);
    if (cchAll > 0) {
      auto *pAll = static_cast<LPWSTR>(LocalAlloc(LPTR, size_t(cchAll) * sizeof(WCHAR)));
      if (pAll) {
        if (MultiByteToWideChar(CP_ACP, 0, pszText, cb, pAll, cchAll) == cchAll) {
          int cchCopy = cchAll < cchDest - 1 ? cchAll : cchDest - 1;
          if (cchCopy > 0 && pAll[cchCopy - 1] >= 0xD800 && pAll[cchCopy - 1] <= 0xDBFF) --cchCopy;
          memcpy(pszDest, pAll, size_t(cchCopy) * sizeof(WCHAR));
        }
        LocalFree(pAll);
      }
    }
  }
  pszDest[cchDest - 1] = 0;
  return int(wcsnlen(pszDest, size_t(cchDest)));
}
