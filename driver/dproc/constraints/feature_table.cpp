// The feature table: built from the feature control table, re-keyed for the
// binding edge, bound to the settings being edited, and the lookups of rows,
// options and values the constraint engine runs on.
#include "feature_table.h"

#include <cstring>
#include <initializer_list>

#include <win/winuser.h>

#include "default_oemdev.h"
#include "dialog_helpers.h"
#include "hints.h"
#include "page_rules.h"
#include "ui_queries.h"

// The module's table. The lookups below bound their loops by g_nFeatureRows rather than by the
// table's end row, so the two must describe the same table.
FeatureRow *g_pFeatureRows = nullptr;
int32_t g_nFeatureRows = 0;
// Positions in the built table of features that callers need directly. Each build resets them,
// with nBindingEdge and nOhpInterleave at -1 to mean "not found yet".
FeatureRememberedRows g_FeatureRemembered = {};
// When 0 or more, Cst_FindChangedFeatureRow picks the changed row by this device option index
// instead of by dialog control.
int32_t g_nCstDeviceOptionIndex = -1;
int32_t g_MediaDialogMode = 0;

namespace {

// Cst_SetBindingEdgeFeature overwrites this with one of its three canonical names, each shorter
// than the buffer. The next build uses it as the binding-edge row's keyword.
char g_szBindingEdge[CST_ANSI_KEYWORD_SIZE] = "BindingEdge";  // the static entry's keyword until chosen

// The fast path widens one byte at a time and stops at the first byte of 0x80 or above. For
// example, "Nup_op" copies 6 units, reaches its terminator and returns at once.
void ToWide(LPCSTR pszText, WCHAR (&szDest)[CST_ANSI_KEYWORD_SIZE]) {
  memset(szDest, 0, sizeof(szDest));
  // Keywords are plain ASCII as a rule: every code page maps those alike.
  size_t i = 0;
  for (; i < CST_ANSI_KEYWORD_SIZE && pszText[i] && static_cast<unsigned char>(pszText[i]) < 0x80; ++i)
    szDest[i] = static_cast<WCHAR>(pszText[i]);
  if (i == CST_ANSI_KEYWORD_SIZE || !pszText[i]) {
    // With 32 ASCII bytes and no terminator in range, i reaches 32. A 31-byte keyword still fits
    // with its terminator.
    if (i == CST_ANSI_KEYWORD_SIZE) memset(szDest, 0, sizeof(szDest));  // too long for the buffer: converts to nothing
    szDest[CST_ANSI_KEYWORD_SIZE - 1] = 0;
    return;
  }
  // This clears the ASCII prefix already copied and converts the whole string with the ANSI code
  // page. MultiByteToWideChar fails when the result needs more than 32 units, and then the keyword
  // stays empty.
  memset(szDest, 0, sizeof(szDest));
  if (pszText[0] && MultiByteToWideChar(CP_ACP, 0, pszText, -1, szDest, CST_ANSI_KEYWORD_SIZE) <= 0)
    memset(szDest, 0, sizeof(szDest));
  szDest[CST_ANSI_KEYWORD_SIZE - 1] = 0;
}

// Wide keyword to ANSI (at most 31 bytes); empty when it does not convert.
void ToAnsi(LPCWSTR pszText, char (&szDest)[CST_ANSI_KEYWORD_SIZE + 1]) {
  memset(szDest, 0, sizeof(szDest));
  if (!pszText || !pszText[0]) return;
  WCHAR szWide[CST_ANSI_KEYWORD_SIZE + 1] = {};
  // At most 32 wide units go into a buffer that stays terminated, so the conversion reads nothing
  // past them. A longer keyword is cut to its first 32 units.
  for (int i = 0; i < CST_ANSI_KEYWORD_SIZE && pszText[i]; ++i) szWide[i] = pszText[i];
  // The output limit of 32 bytes includes the terminator. A result that would not fit makes the
  // call fail, and the buffer is then cleared.
  if (WideCharToMultiByte(CP_ACP, 0, szWide, -1, szDest, CST_ANSI_KEYWORD_SIZE, nullptr, nullptr) <= 0)
    memset(szDest, 0, sizeof(szDest));
  szDest[CST_ANSI_KEYWORD_SIZE] = 0;
}

// Exact comparison over at most 32 units.
bool KeywordEquals(LPCWSTR a, LPCWSTR b) {
  for (int i = 0; i < CST_ANSI_KEYWORD_SIZE; ++i) {
    // A null keyword compares as empty. Two keywords that agree through all 32 units count as
    // equal even if they differ after that.
    const WCHAR ca = a ? a[i] : 0, cb = b ? b[i] : 0;
    if (ca != cb) return false;
    if (!ca) return true;
  }
  return true;
}

bool KeywordIs(const WCHAR (&szKeyword)[CST_ANSI_KEYWORD_SIZE], LPCSTR pszName) {
  char szAnsi[CST_ANSI_KEYWORD_SIZE + 1];
  // The row's wide keyword is turned back into ANSI for Xdt_NameEquals. A keyword that does not
  // convert becomes empty.
  ToAnsi(szKeyword, szAnsi);
  return Xdt_NameEquals(szAnsi, pszName) != FALSE;
}

// Xdt_NameEquals on two keywords, their first letters compared first: most
// keywords already differ there.
bool NameIs(const char *pszA, const char *pszB) {
  return Xdt_FoldAscii(pszA[0]) == Xdt_FoldAscii(pszB[0]) && Xdt_NameEquals(pszA, pszB) != FALSE;
}

// The capability gate: the stop icon needs the device's feature.
int32_t GatedStopIcon(const FeatureControlEntry &entry, const DeviceModel *pModel) {
  // Without a device model, every row keeps its stop icon. With one, a gated feature keeps its
  // icon only where the model's flag is nonzero: a TonerSave row on a model whose TonerSave is 0
  // gets icon 0. The three OHP keywords share one flag.
  if (!pModel) return entry.nStopIcon;
  const struct {
    LPCSTR pszFeature;
    int32_t nFlag;
  } kGates[] = {{"PaperOption1", pModel->PaperOption1},     {"PaperOption2", pModel->PaperOption2},
                {"OHP_Interleave", pModel->OHP_Interleave}, {"OHP_Interleave_op", pModel->OHP_Interleave},
                {"OHPIntTray", pModel->OHP_Interleave},     {"TonerSave", pModel->TonerSave},
                {"ColorSeparation", pModel->ColorSeparation}};
  for (const auto &gate : kGates)
    if (NameIs(entry.szFeature, gate.pszFeature) && !gate.nFlag) return 0;
  return entry.nStopIcon;
}

// Records a built row's position under its feature name. The comparison is strcmp, so case
// matters. If two rows carry the same keyword, the later one overwrites the earlier, which is
// unlike the lookups, where the first row wins.
void Remember(const char *pszFeature, int32_t nRow) {
  FeatureRememberedRows &r = g_FeatureRemembered;
  const struct {
    LPCSTR pszFeature;
    int32_t *pnRow;
  } kRows[] = {{"PaperSize", &r.nPaperSize},           {"OutPaperSize", &r.nOutPaperSize},
               {"Resolution", &r.nResolution},         {"Staple_op", &r.nStapleOp},
               {"HolePunch_op", &r.nHolePunchOp},      {"UserPaper_Width", &r.nUserPaperWidth},
               {"UserPaper_Length", &r.nUserPaperLength}, {"OutUserPaper_Width", &r.nOutUserPaperWidth},
               {"OutUserPaper_Length", &r.nOutUserPaperLength}, {"ColAdj_Smoothing", &r.nColAdjSmoothing},
               {"HeaderFooter", &r.nHeaderFooter}};
  for (const auto &k : kRows)
    if (pszFeature[0] == k.pszFeature[0] && strcmp(pszFeature, k.pszFeature) == 0) *k.pnRow = nRow;
}

// Copies whole fixed-size id arrays, including the 0 end marker and the slots after it.
void CopyIds(int32_t *pDest, const int32_t *pSource, int nCount) { memcpy(pDest, pSource, nCount * sizeof(int32_t)); }

// The binding-edge row of the module's table, found on first need.
FeatureRow *BindingEdgeRow() {
  if (!g_pFeatureRows) return nullptr;
  // The search runs once and its result is cached. The cache only holds a found position, so while
  // the row is missing every call searches again.
  if (g_FeatureRemembered.nBindingEdge < 0)
    for (int32_t i = 0; i < g_nFeatureRows; ++i)
      if (g_pFeatureRows[i].nControl == CST_BINDING_EDGE_CONTROL) {
        g_FeatureRemembered.nBindingEdge = i;
        break;
      }
  return g_FeatureRemembered.nBindingEdge >= 0 ? &g_pFeatureRows[g_FeatureRemembered.nBindingEdge] : nullptr;
}

}  // namespace

// ---- building

FeatureRow *Cst_BuildFeatureTable(const FeatureControlEntry *pEntries, const DeviceOptionRow *pOptions,
                                  const DeviceModel *pModel) {
  // The table is built in two passes: first the rows are counted, then filled. The OptionSetting
  // entry expands into one row per device option. For example, 307 entries with one OptionSetting
  // entry and 4 device options give 306 + 4 = 310 rows. GPTR zero-fills the extra end row.
  if (!pEntries) return nullptr;
  int32_t nCount = 0, nOptions = 0;
  // The device options are counted up to the first empty key. A null list counts 0, so the
  // OptionSetting entry then adds no rows.
  for (const DeviceOptionRow *p = pOptions; p && p->szKey[0]; ++p) ++nOptions;
  for (const FeatureControlEntry *e = pEntries; e->szFeature[0]; ++e)
    nCount += NameIs(e->szFeature, CST_OPTION_SETTING) ? nOptions : 1;
  auto *pRows = static_cast<FeatureRow *>(GlobalAlloc(GPTR, (nCount + 1) * sizeof(FeatureRow)));
  if (!pRows) return nullptr;
  // Reset before filling, so the positions Remember records refer to this table.
  g_FeatureRemembered = {};
  g_FeatureRemembered.nBindingEdge = -1;
  g_FeatureRemembered.nOhpInterleave = -1;
  int32_t b = 0;
  for (const FeatureControlEntry *e = pEntries; e->szFeature[0]; ++e) {
    auto fill = [&](FeatureRow &row) {
      row.nControl = e->nControl;
      CopyIds(row.Related, e->Related, CST_MAX_RELATED);
      CopyIds(row.Dialogs, e->Dialogs, CST_MAX_DIALOGS);
      row.nKind = e->nKind;
      row.nStopIcon = GatedStopIcon(*e, pModel);
      row.bDeviceList = e->bDeviceList;
      // -1 marks that no change is pending for the row.
      row.nPending = -1;
    };
    if (NameIs(e->szFeature, CST_OPTION_SETTING)) {
      for (int32_t i = 0; i < nOptions; ++i, ++b) {
        FeatureRow &row = pRows[b];
        fill(row);
        char szKey[CST_ANSI_KEYWORD_SIZE] = {};
        // Copies 31 bytes and leaves a terminator after them, so a longer device key is cut short
        // before it is widened.
        memcpy(szKey, pOptions[i].szKey, sizeof(szKey) - 1);
        ToWide(szKey, row.szFeature);
        // A device-option row keeps an empty item and takes the option's own value list rather
        // than looking one up by name.
        row.bDeviceOption = 1;
        row.pOptions = pOptions[i].pValues;
      }
      continue;
    }
    FeatureRow &row = pRows[b];
    fill(row);
    // The binding-edge row is keyed by the current g_szBindingEdge, and its option list is found
    // by that name rather than by the entry's keyword.
    const char *pszFeature = e->nControl == CST_BINDING_EDGE_CONTROL ? g_szBindingEdge : e->szFeature;
    ToWide(pszFeature, row.szFeature);
    ToWide(e->szItem, row.szItem);
    row.pOptions = Cst_FindFeatureOptionList(pszFeature, pModel);
    if (!row.pOptions && row.nKind == CST_CTRL_CHECK) {
      // Each check box without a list gets its own Off/On copy, and Cst_FreeFeatureRows frees it.
      // If the allocation fails, the row has no options.
      row.pOwnOptions = static_cast<OptionValueRow *>(GlobalAlloc(GPTR, sizeof(g_CstCheckBoxOptions)));
      if (row.pOwnOptions) memcpy(row.pOwnOptions, g_CstCheckBoxOptions, sizeof(g_CstCheckBoxOptions));
      row.pOptions = row.pOwnOptions;
    }
    // Records the entry's own keyword at b, the row's position in the output table rather than the
    // entry's position.
    Remember(e->szFeature, b);
    ++b;
  }
  return pRows;
}

void Cst_FreeFeatureRows(FeatureRow *pRows) {
  if (!pRows) return;
  // The walk stops only at the zeroed end row, which has both an empty keyword and control 0. A
  // built row whose keyword failed to convert still has a control, so the walk goes on past it.
  for (FeatureRow *p = pRows; p->szFeature[0] || p->nControl; ++p)
    if (p->pOwnOptions) GlobalFree(p->pOwnOptions);
  GlobalFree(pRows);
}

// ---- binding edge

int Cst_SetBindingEdgeFeature(LPCSTR pszKeyword) {
  LPCSTR pszCanonical = nullptr;
  // Only these three spellings are accepted, and the stored keyword takes the canonical spelling.
  // Any other name, null included, returns 0 and changes nothing.
  for (LPCSTR pszName : {CST_BINDING_EDGE_PORTRAIT, CST_BINDING_EDGE_LANDSCAPE, CST_BINDING_EDGE_MFP})
    if (pszKeyword && Xdt_NameEquals(pszKeyword, pszName)) pszCanonical = pszName;
  if (!pszCanonical) return 0;
  strcpy(g_szBindingEdge, pszCanonical);
  if (FeatureRow *pRow = BindingEdgeRow()) {
    ToWide(pszCanonical, pRow->szFeature);
    // After being re-keyed, the row takes the option list of its new name from the current device
    // model.
    pRow->pOptions = Cst_FindFeatureOptionList(pszCanonical, g_pDeviceModel);
  }
  return 1;
}

int Cst_SelectBindingEdgeFeature(const OEMDEV *pRecord) {
  if (!pRecord) return 0;
  // On a four-edge binding device, a result of 1 from Page_IsSheetLandscape picks the landscape
  // keyword and any other result picks portrait. Every other device gets the MFP keyword. The
  // return is 1 for any non-null record.
  if (g_pDeviceModel && g_pDeviceModel->BindingEdge)
    Cst_SetBindingEdgeFeature(Page_IsSheetLandscape(pRecord) == 1 ? CST_BINDING_EDGE_LANDSCAPE
                                                                    : CST_BINDING_EDGE_PORTRAIT);
  else
    Cst_SetBindingEdgeFeature(CST_BINDING_EDGE_MFP);
  return 1;
}

LPCSTR Cst_GetBindingEdgeKeyword() { return g_szBindingEdge; }

// ---- lookups

namespace {

// On a four-edge binding device the binding-edge row answers to all its
// names, whichever it carries at the moment.
bool IsBindingEdgeAlias(LPCWSTR pszFeature, const DeviceModel *pModel) {
  return pModel && pModel->BindingEdge &&
         (KeywordEquals(pszFeature, u"BindingEdge_PRN_Portrait") ||
          KeywordEquals(pszFeature, u"BindingEdge_PRN_Landscape") || KeywordEquals(pszFeature, u"BindingEdge_PS"));
}

// Whether a row is the one the keywords name: its keyword, and its option
// where both it and the lookup name one.
bool RowAnswers(const FeatureRow &row, LPCWSTR pszFeature, LPCWSTR pszOption) {
  if (!KeywordEquals(row.szFeature, pszFeature)) return false;
  // An absent or empty option, or a row without an item, matches on the keyword alone. For
  // example, a lookup for feature X with option A matches an X row whose item is empty or A, but
  // not one whose item is B.
  return !pszOption || !pszOption[0] || !row.szItem[0] || KeywordEquals(row.szItem, pszOption);
}

}  // namespace

int Cst_FindFeatureRow(const FeatureRow *pRows, LPCWSTR pszFeature, LPCWSTR pszOption, const DeviceModel *pModel) {
  if (!pRows || !pszFeature) return -1;
  const bool bEdgeAlias = IsBindingEdgeAlias(pszFeature, pModel);
  for (int i = 0; pRows[i].szFeature[0]; ++i) {
    // For an alias, the binding-edge row is returned at its own position unless an earlier row
    // answers the keyword itself.
    if (bEdgeAlias && pRows[i].nControl == CST_BINDING_EDGE_CONTROL) return i;
    if (RowAnswers(pRows[i], pszFeature, pszOption)) return i;
  }
  return -1;
}

// Builds a counting-sort index keyed by each keyword's first UTF-16 unit. First m_start[u + 1]
// counts the rows starting with u; after the running sum, those rows sit at m_pOrder[m_start[u]]
// up to m_start[u + 1]. For example, rows "Ab", "Bc", "Ad" give bucket A the positions 0 and 2,
// and bucket B position 1.
FeatureRowFinder::FeatureRowFinder(const FeatureRow *pRows, const DeviceModel *pModel)
    : m_pRows(pRows), m_pModel(pModel) {
  if (!pRows) return;
  // The rows a lookup reaches: those before the first without a keyword.
  int32_t nRows = 0;
  while (pRows[nRows].szFeature[0]) ++nRows;
  for (int32_t i = 0; i < nRows; ++i)
    if (pRows[i].szFeature[0] < kBuckets) ++m_start[pRows[i].szFeature[0] + 1];
  for (int u = 1; u <= kBuckets; ++u) m_start[u] += m_start[u - 1];
  // One slot more than the indexed rows, so the allocation is never of zero bytes.
  const SIZE_T cbOrder = (static_cast<SIZE_T>(m_start[kBuckets]) + 1) * sizeof(int32_t);
  m_pOrder = static_cast<int32_t *>(GlobalAlloc(GMEM_FIXED, cbOrder));
  if (!m_pOrder) return;
  int32_t next[kBuckets];
  memcpy(next, m_start, sizeof next);
  // Filling in table order keeps each bucket in table order, so find returns the same first match
  // as the plain scan.
  for (int32_t i = 0; i < nRows; ++i)
    if (pRows[i].szFeature[0] < kBuckets) m_pOrder[next[pRows[i].szFeature[0]]++] = i;
}

FeatureRowFinder::~FeatureRowFinder() {
  // Only the index is owned; the rows stay the caller's.
  if (m_pOrder) GlobalFree(m_pOrder);
}

int FeatureRowFinder::find(LPCWSTR pszFeature, LPCWSTR pszOption) const {
  if (!m_pRows || !pszFeature) return -1;
  // Without the index, or where the binding-edge row answers to other names,
  // or for a keyword outside the buckets, the rows are read one by one.
  if (!m_pOrder || IsBindingEdgeAlias(pszFeature, m_pModel) || pszFeature[0] >= kBuckets)
    return Cst_FindFeatureRow(m_pRows, pszFeature, pszOption, m_pModel);
  // In table order, the rows whose keyword starts as this one does.
  for (int32_t k = m_start[pszFeature[0]]; k < m_start[pszFeature[0] + 1]; ++k) {
    const int32_t i = m_pOrder[k];
    if (RowAnswers(m_pRows[i], pszFeature, pszOption)) return i;
  }
  return -1;
}

// In device-option mode, an index that no option carries falls back to the table's first option,
// and the row is matched by that option's key. Otherwise, the dialog's window identifier picks the
// first row that has this control and is hosted in that dialog.
int Cst_FindChangedFeatureRow(HWND hWnd, WORD wControl) {
  if (!g_pFeatureRows) return CST_NO_OPTION;
  if (g_nCstDeviceOptionIndex >= 0) {
    const DeviceOptionRow *pOption = nullptr;
    for (const DeviceOptionRow *p = g_pDeviceOptionTable; p && p->szKey[0]; ++p)
      if (p->nIndex == g_nCstDeviceOptionIndex) {
        pOption = p;
        break;
      }
    if (!pOption && g_pDeviceOptionTable && g_pDeviceOptionTable[0].szKey[0]) pOption = g_pDeviceOptionTable;
    if (!pOption) return CST_NO_OPTION;
    char szKey[CST_ANSI_KEYWORD_SIZE] = {};
    memcpy(szKey, pOption->szKey, sizeof(szKey) - 1);
    WCHAR szWide[CST_ANSI_KEYWORD_SIZE];
    ToWide(szKey, szWide);
    for (int i = 0; i < g_nFeatureRows; ++i)
      if (KeywordEquals(g_pFeatureRows[i].szFeature, szWide)) return i;
    return CST_NO_OPTION;
  }
  const int32_t nWindowId = hWnd ? static_cast<int32_t>(GetWindowLongPtrW(hWnd, GWLP_ID)) : 0;
  for (int i = 0; i < g_nFeatureRows; ++i) {
    const FeatureRow &row = g_pFeatureRows[i];
    if (row.nControl != wControl) continue;
    for (int32_t nDialog : row.Dialogs)
      if (nDialog == nWindowId) return i;
  }
  return CST_NO_OPTION;
}

int Cst_OptionIndexOf(LPCWSTR pszOption, const FeatureRow *pRow) {
  // An empty option is reported apart from an unknown one.
  if (!pszOption || !pszOption[0]) return CST_EMPTY_OPTION;
  if (!pRow) return CST_NO_OPTION;
  // For an edit field the "index" is the parsed number itself, and Cst_OptionValueAt passes it
  // through unchanged.
  if (pRow->nKind == CST_CTRL_EDIT) {
    char szNumber[CST_ANSI_KEYWORD_SIZE + 1];
    ToAnsi(pszOption, szNumber);
    return Cst_ParseDecimalValue(szNumber);
  }
  // The paper marker is checked before the list, so it stands even for rows without options.
  // Cst_OptionValueAt resolves it.
  if (KeywordEquals(pszOption, u"DefaultPaper")) return CST_DEFAULT_PAPER;
  if (!pRow->pOptions) return CST_NO_OPTION;
  char szKey[CST_ANSI_KEYWORD_SIZE + 1];
  ToAnsi(pszOption, szKey);
  const int nIndex = szKey[0] ? Cst_FindListOption(pRow->pOptions, szKey) : -1;
  return nIndex < 0 ? CST_NO_OPTION : nIndex;
}

int Cst_OptionValueAt(const FeatureRow *pRow, int nIndex) {
  if (!pRow) return CST_NO_OPTION;
  if (pRow->nKind == CST_CTRL_EDIT) return nIndex;
  if (nIndex == CST_EMPTY_OPTION) return CST_NO_VALUE;
  // Looks up the locale's default paper key in the model's paper size list. If there is no model
  // or no such paper, the result is CST_NO_OPTION.
  if (nIndex == CST_DEFAULT_PAPER) {
    char szKey[CST_ANSI_KEYWORD_SIZE + 1] = {};
    Ui_GetLocaleDefaultPaperKey(g_pDeviceModel, szKey, sizeof(szKey));
    if (g_pDeviceModel) {
      OptionValueRow *pList = reinterpret_cast<OptionValueRow *>(g_pDeviceModel->PaperSizeList);
      if (const OptionValueRow *pPaper = Cst_ListRow(pList, Cst_FindListOption(pList, szKey))) return pPaper->nValue;
    }
    return CST_NO_OPTION;
  }
  // CST_NO_LIST tells a row without any list apart from an index that names no row.
  if (!pRow->pOptions) return CST_NO_LIST;
  // An index past the list's end (CST_NO_OPTION among them) names no row.
  const OptionValueRow *pOption = Cst_ListRow(pRow->pOptions, nIndex);
  return pOption ? pOption->nValue : CST_NO_OPTION;
}

int Cst_ReadFeatureValue(const void *pValue, const FeatureRow *pRow) {
  if (!pValue || !pRow) return 0;
  // Widens the stored value by the row's value type. The wider reads go through memcpy so that the
  // field's address need not be aligned. Unknown types read as 0.
  switch (pRow->nValueType) {
    case 1: case 2: case 3: case 7: case 8: case 10: {
      int32_t v;
      memcpy(&v, pValue, sizeof(v));
      return v;
    }
    case CST_TYPE_UINT8: return *static_cast<const uint8_t *>(pValue);
    case CST_TYPE_INT16: {
      int16_t v;
      memcpy(&v, pValue, sizeof(v));
      return v;
    }
    case CST_TYPE_UINT16: {
      uint16_t v;
      memcpy(&v, pValue, sizeof(v));
      return v;
    }
    case CST_TYPE_INT8: return *static_cast<const int8_t *>(pValue);
    default: return 0;
  }
}

void Cst_WriteFeatureValue(const FeatureRow *pRow, void *pValue, int nValue) {
  if (!pValue || !pRow) return;
  // Narrow types keep only the low bits: 300 into an 8-bit field stores 44, and 70000 into a
  // 16-bit field stores 4464. Type 10 is read above but falls to the default here and is left
  // unwritten.
  switch (pRow->nValueType) {
    case 1: case 2: case 3: case 7: case 8: {
      const int32_t v = nValue;
      memcpy(pValue, &v, sizeof(v));
      break;
    }
    case CST_TYPE_UINT8: case CST_TYPE_INT8: *static_cast<uint8_t *>(pValue) = static_cast<uint8_t>(nValue); break;
    case CST_TYPE_INT16: case CST_TYPE_UINT16: {
      const int16_t v = static_cast<int16_t>(nValue);
      memcpy(pValue, &v, sizeof(v));
      break;
    }
    default: break;  // read only
  }
}

OptionValueRow *Cst_FindOptionRow(LPCSTR pszFeature, LPCSTR pszKey) {
  if (!g_pFeatureRows || !pszFeature || !pszKey) return nullptr;
  // The search stops at the first row whose keyword names the feature. If the key is not in that
  // row's list, the result is null even when a later row carries the same feature.
  for (int i = 0; i < g_nFeatureRows; ++i) {
    if (!KeywordIs(g_pFeatureRows[i].szFeature, pszFeature)) continue;
    return Cst_ListRow(g_pFeatureRows[i].pOptions, Cst_FindListOption(g_pFeatureRows[i].pOptions, pszKey));
  }
  return nullptr;
}

int Cst_EnableControlByFeature(HWND hWnd, int nDialog, int nControl, const FeatureRow *pRows, BOOL bEnable) {
  HWND hControl = GetDlgItem(hWnd, nControl);
  // Disabling needs no row, so it skips the search.
  if (!bEnable) {
    Ui_EnableIfVisible(hControl, FALSE);
    return 0;
  }
  const FeatureRow *pRow = nullptr;
  // Takes the first row for this control that is hosted in nDialog, or in any dialog when nDialog
  // is 0. A control that no row names is enabled.
  for (const FeatureRow *p = pRows; p && p->szFeature[0] && !pRow; ++p) {
    if (p->nControl != nControl) continue;
    for (int32_t nHost : p->Dialogs)
      if (nHost && (nDialog == 0 || nHost == nDialog)) pRow = p;
  }
  const BOOL bEnabled = !pRow || !pRow->bDisabled;
  // A hidden control stays hidden and disabled.
  Ui_EnableIfVisible(hControl, bEnabled);
  return bEnabled ? 1 : 0;
}
