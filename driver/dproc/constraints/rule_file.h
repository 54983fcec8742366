// The constraint-rule file TAVLIN_C.XDT as it stands on disk: a 240-byte
// header and four arrays (rules, condition terms, expression items, action
// pairs), each found by a count and an absolute offset in the header. All
// integers are little-endian; terms hold UTF-16 text, the header ANSI text.
// The rule compiler writes this layout, the user-interface library reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#define CST_FILE_NAME "TAVLIN_C.XDT"
#define CST_VERSION_SECTION "Ver_Cst"  // section name of a header that carries a version text
#define CST_KEYWORD_CCH 32             // UTF-16 units of a keyword, its terminator included when it has one
#define CST_SECTION_NAME_SIZE 64
#define CST_VERSION_TEXT_SIZE 128
#define CST_MAX_STACK 20  // values the expression evaluator holds

// Rule kinds and their group numbers (the order of the groups).
enum ConstraintKind : int32_t {
  CST_KIND_CHANGE = 1022,  // group 0: the target takes the value
  CST_KIND_FORBID = 1023,  // group 1: the value is forbidden in the target's list
  CST_KIND_HINT = 1024,    // group 2: hint numbers for the dialogs of the first term
  CST_KIND_RESET = 1025,   // group 3: the target is enabled again on every pass
};
#define CST_GROUP_COUNT 4

// Comparisons of a term.
enum ConstraintCompare : int32_t {
  CST_CMP_EQUAL = 1005,
  CST_CMP_NOT_EQUAL = 1006,
  CST_CMP_LESS = 1009,
  CST_CMP_GREATER = 1010,
  CST_CMP_LESS_EQUAL = 1011,
  CST_CMP_LESS_EQUAL_2 = 1012,
  CST_CMP_GREATER_EQUAL = 1013,
  CST_CMP_GREATER_EQUAL_2 = 1014,
};

// Expression items: a number below CST_ITEM_AND is a term of the rule.
enum ConstraintItem : int32_t {
  CST_ITEM_AND = 1003,
  CST_ITEM_OR = 1004,
  CST_ITEM_END = 1017,
};

// Action codes.
enum ConstraintAction : int32_t {
  CST_ACT_ENABLE = 1028,    // the rule enables or disables the target's controls
  CST_ACT_QUESTION = 1029,  // a line of the change question ("ChgMessageStr")
  CST_ACT_WARNING = 1030,   // a line of the conflict warning ("CstMessageStr")
  CST_ACT_TOOLTIP = 1031,   // a tooltip line ("ToolChipStr"); raises the stop icon of a change rule
  CST_ACT_HINT = 1032,      // a hint number ("HintStr")
};

#pragma pack(push, 1)
struct ConstraintFileHeader {
  int32_t nRules;
  uint32_t dwRules;
  uint32_t reserved0;
  int32_t nTerms;
  uint32_t dwTerms;
  uint32_t reserved1;
  int32_t nItems;
  uint32_t dwItems;
  uint32_t reserved2;
  int32_t nPairs;
  uint32_t dwPairs;
  uint32_t reserved3;
  char szSection[CST_SECTION_NAME_SIZE];
  char szVersion[CST_VERSION_TEXT_SIZE];  // ANSI, zero-terminated
};

struct ConstraintTerm {
  char16_t szFeature[CST_KEYWORD_CCH];  // zero-terminated or filling all 32 units
  char16_t szOption[CST_KEYWORD_CCH];   // empty: any row of the feature, no value
  int32_t nCompare;
};

struct ConstraintRuleRecord {
  int32_t nKind;
  uint8_t nTerms;
  uint8_t reserved0[7];
  int32_t nItems;
  uint8_t reserved1[4];
  ConstraintTerm Target;  // names the target feature row
  ConstraintTerm Value;   // its option names the target option
  uint8_t nPairs;
  uint8_t reserved2[7];
};

struct ConstraintActionPair {
  int32_t nCode;
  int32_t nArgument;
};
#pragma pack(pop)

static_assert(sizeof(ConstraintFileHeader) == 240 && offsetof(ConstraintFileHeader, nTerms) == 12 &&
              offsetof(ConstraintFileHeader, nItems) == 24 && offsetof(ConstraintFileHeader, nPairs) == 36 &&
              offsetof(ConstraintFileHeader, szSection) == 48 && offsetof(ConstraintFileHeader, szVersion) == 112);
static_assert(sizeof(ConstraintTerm) == 132 && offsetof(ConstraintTerm, szOption) == 64 &&
              offsetof(ConstraintTerm, nCompare) == 128);
static_assert(sizeof(ConstraintRuleRecord) == 292 && offsetof(ConstraintRuleRecord, nTerms) == 4 &&
              offsetof(ConstraintRuleRecord, nItems) == 12 && offsetof(ConstraintRuleRecord, Target) == 20 &&
              offsetof(ConstraintRuleRecord, Value) == 152 && offsetof(ConstraintRuleRecord, nPairs) == 284);
static_assert(sizeof(ConstraintActionPair) == 8);
