// The constraint engine: every page and dialog runs DoConstraints when it
// opens and after each change of a constrained control. It binds the feature
// table to the settings being edited, applies the change rules (asking
// first), refuses forbidden choices, enables and disables controls, marks
// forbidden list items, raises stop icons with their tooltips and lists the
// hints; the special checks run in the same pass.
#pragma once

#include <win/windows.h>

#include <cstdint>

#include "feature_table.h"
#include "hints.h"
#include "page_context.h"
#include "rule_table.h"

// What DoConstraints returns.
enum ConstraintResult : int32_t {
  CST_RESULT_NONE = 0,        // no page context, or values bound only
  CST_RESULT_REFUSED = 100,   // the user answered No to the change question
  CST_RESULT_CONFLICT = 101,  // a conflict warning was shown
  CST_RESULT_UPDATED = 199,   // the page was updated
};

#define CST_TEXT_CCH 1024          // the change question and the conflict warning
#define CST_TOOLTIP_REMEMBERED 20  // tooltip numbers a stop icon remembers per pass
#define CST_EVAL_HOLDS 110         // Cst_EvaluateRule: evaluated, truth in *pbHolds
#define CST_EVAL_NOT_INVOLVED 111  // the rule does not test the changed control

// Printer facts collected at the start of a pass.
struct CstPrinterFacts {
  BOOL bCollected;
  BOOL bAdmin;       // the user administers the printer
  BOOL bRawOnly;     // the printer takes RAW data only
  BOOL bVista;       // Windows Vista or later
  BOOL bKeyMissing;  // the printer has no local key (a printer connection)
  BOOL bHostForm;    // the sheet is the printer interface's own
  BOOL bMono;        // the monochrome driver
};
extern CstPrinterFacts g_CstFacts;
// The sheet's custom paper lists are installed (the work area's flag).
extern BOOL g_bCstCustomPaper;
// The OHP interleave check box may be used (the Cover Page page reads it).
extern int32_t g_bOhpInterleaveAllowed;

// What the dialogs that own some lists publish for the stop icons.
struct CstDialogFacts {
  // The Watermark Setting dialog, when it fills its list.
  int32_t nPrivateWatermarks;  // listed watermarks of the first kind (at most 20)
  int32_t nSharedWatermarks;   // of the second kind (at most 30)
  // The preset dialogs: the selected preset of list 1907 and the listed presets.
  int32_t bPresetSelected;
  int32_t bPresetShared;
  int16_t nPresetFixed;  // the selected preset's int16 at offset 776 of its record
  int32_t nSharedPresets;
  int32_t nPrivatePresets;
  // The Overlay page: what the device's permanent settings enforce, and the
  // overlay forms listed for the device's overlay kind.
  int32_t bEnforceCopyProtect, bEnforceDateStamp, bEnforcePageNumber, bEnforceHeaderFooter;
  int32_t nOverlayForms;
};
extern CstDialogFacts g_CstDialogFacts;

// The Paper Setting dialog's choice while it is open (its tray list 1848 is
// in the window): the tray whose media it edits and that media.
struct CstTrayChoice {
  int32_t nTray;
  int32_t nMediaType;
};
extern CstTrayChoice g_CstTrayChoice;

// A forced change of the special checks; a list ends with control id 0.
struct SpecialChange {
  int32_t nControl;
  void *pValue;
  int32_t nType;
  int32_t nValue;
  int32_t nRow;
};
#define CST_SPECIAL_CHANGES 16

// One pass: the window, the change and the settings.
struct CstPass {
  HWND hWnd;
  WORD wControl;
  BOOL bPrinterSheet;
  BOOL bShowMessages;
  BOOL bChanged;
  const PageContext *pPage;
  OEMDEV *pOemDev;
  DevOption *pDevOption;
  PageWorkArea *pWork;
  uint8_t *pFired;  // one flag per rule
  WCHAR szWarning[CST_TEXT_CCH];
  WCHAR szQuestion[CST_TEXT_CCH];
  BOOL bWarningHeading, bQuestionHeading;
  int32_t UsedQuestions[64], nUsedQuestions;
  int32_t UsedWarnings[64], nUsedWarnings;
};

// ---- the engine

// Turns each backslash followed by n into a space and a line feed, in place.
void Ui_ExpandNewlines(LPWSTR pszText);

int Cst_UpdatePage(CstPass *pPass);
int Cst_ApplyRules(CstPass *pPass);
// Evaluates the first nTerms terms of rule nRule; with bMustInvolve, only a
// rule that tests the changed control's feature. CST_EVAL_HOLDS with the
// truth, CST_EVAL_NOT_INVOLVED, CST_NO_OPTION (not applicable) or
// CST_NO_LIST (a term without list). *pnFirstRow, when given, is the first
// term's row.
int Cst_EvaluateRule(CstPass *pPass, int32_t nRule, int32_t nTerms, BOOL bMustInvolve, BOOL *pbHolds,
                     int32_t *pnFirstRow = nullptr);
BOOL Cst_CompareTerm(const FeatureRow *pRow, int32_t nValue, int32_t nCompare);
// A postfix expression over the term results; false when it ends without
// 1017, or when the stack over- or underflows.
BOOL Cst_EvalExpression(const int32_t *pItems, int32_t nItems, const int32_t *pResults, int32_t nResults);
BOOL Cst_CompareCustomPaperSize(int32_t nRow, int32_t nValue, int32_t nCompare);
BOOL Cst_IsCustomPaperPair(int32_t nRow, int32_t a, int32_t b);
BOOL Cst_ComputeValueChanges(CstPass *pPass);
BOOL Cst_AskChangeConfirmation(CstPass *pPass);
void Cst_ApplyPendingValue(CstPass *pPass, int32_t nRule, int32_t nRow);
int Cst_RunRuleActions(CstPass *pPass, int32_t nRule, int32_t nRow, int32_t nOption, BOOL *pbHintMet, BOOL *pbHolds,
                       int32_t *pnFirstRow);
void Cst_UpdateEnableStates(CstPass *pPass);
void Cst_EnableFeatureControls(HWND hWnd, int32_t nRow, int32_t nOption, WORD wControl);
BOOL Cst_CheckProhibitions(CstPass *pPass);
int Cst_ReportProhibitedChoice(CstPass *pPass, int32_t nRow, int32_t nOption);

// The target row's option value of a rule's value term (its option index in
// *pnIndex when given).
int32_t Cst_RuleTargetValue(const ConstraintRule &rule, int32_t nRow, int32_t *pnIndex = nullptr);
// A custom paper id: 512 to 522, or a form (bit 0x1000).
BOOL Cst_IsCustomPaper(int32_t nPaper);
// The first row with the control id, or -1.
int32_t Cst_FindRowByControl(int32_t nControl);
// Selects the combo or list item of a row's option with the value; FALSE
// when no item shows it.
BOOL Cst_SelectOptionItem(HWND hWnd, const FeatureRow &row, int32_t nValue);

// ---- the special checks

int Cst_CheckBookletNupLimits(CstPass *pPass, LPWSTR pszBuffer, DWORD cchBuffer, BOOL bMessages);
int Cst_CheckFinisherPosition(CstPass *pPass, LPWSTR pszBuffer, DWORD cchBuffer);
int Cst_StaplePositionFor(const DeviceModel *pModel, int32_t nValue, int32_t nPosition, int32_t *pnReplacement);
int Cst_PunchPositionFor(const DeviceModel *pModel, int32_t nValue, int32_t nPosition, int32_t *pnReplacement);
BOOL Cst_CollectSpecialChanges(CstPass *pPass, SpecialChange *pList, BOOL *pbApply);
int Cst_CollectEmfSpoolChanges(CstPass *pPass, SpecialChange *pList, BOOL *pbApply);
BOOL Cst_ApplySpecialChanges(CstPass *pPass, const SpecialChange *pList);
void Cst_SetRuleTooltips(CstPass *pPass);
void Cst_SetSpecialStopIcons(CstPass *pPass);
// The rows "Booklet" of the print types and "2x2", "3x3", "4x4" (i 0 to 2)
// of the n-up list, looked up on every use (the lists may be replaced);
// null when missing.
OptionValueRow *Cst_CachedBookletRow();
OptionValueRow *Cst_CachedPosterRow(int i);
