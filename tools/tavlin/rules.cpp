// tavlin rules: a constraint-rule file decoded as the user-interface library
// loads it, with the message texts of the device description beside it.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <standin/paths.h>
#include <standin/strings.h>

#include "module_path.h"
#include "user_input.h"
#include "rule_table.h"
#include "tavlin.h"
#include "xdt_reader.h"
#include "xdt_sections.h"

namespace {

// A file beside this program, or the given POSIX path, as a Windows path.
bool ResolvePath(const std::string &given, const char16_t *pszDefault, std::u16string *pPath, std::string *pError) {
  // Empty: the file of that name beside this program. Otherwise the given path is checked as a
  // user file, resolved by realpath and turned into a Windows path.
  if (given.empty()) {
    WCHAR szPath[MAX_PATH];
    if (!Mod_GetSiblingPath(nullptr, pszDefault, szPath, MAX_PATH)) {
      *pError = "cannot find this program's folder";
      return false;
    }
    *pPath = szPath;
    return true;
  }
  if (!CheckUserFile(given, "the file", *pError)) return false;
  char szReal[PATH_MAX];
  if (!realpath(given.c_str(), szReal) || !Standin_PosixPathToWin(szReal, *pPath)) {
    *pError = "cannot open " + given;
    return false;
  }
  return true;
}

// The entries of a message section by number.
typedef std::map<int32_t, std::string> Messages;

// A null file or a missing section gives an empty map. Entries that fail to read are skipped, and
// an entry without text maps to "".
Messages ReadMessages(XdtFile *pFile, LPCSTR pszSection) {
  Messages messages;
  XdtEntries entries;
  if (!pFile || !Xdt_OpenEntries(pFile, pszSection, &entries)) return messages;
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    XdtItem item;
    if (!Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), &item, sizeof(item))) continue;
    char szKey[XDT_STRING_BUFFER] = {};
    Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
    WCHAR szText[XDT_STRING_BUFFER] = {};
    if (item.dwText) Xdt_ReadWString(pFile, item.dwText, szText);
    // Keys become numbers through Xdt_KeyNumber. When two keys give the same number, the later
    // entry replaces the earlier.
    messages[Xdt_KeyNumber(szKey)] = Standin_Utf16ToUtf8(szText);
  }
  return messages;
}

std::string Keyword(const char16_t (&szText)[CST_KEYWORD_CCH]) {
  std::u16string text;
  // Reading stops at the first NUL, or at the array's end when there is none.
  for (char16_t c : szText) {
    if (!c) break;
    text.push_back(c);
  }
  return Standin_Utf16ToUtf8(text);
}

std::string Option(const char16_t (&szText)[CST_KEYWORD_CCH]) {
  const std::string text = Keyword(szText);
  // An empty option prints as "" so the line keeps its three parts.
  return text.empty() ? "\"\"" : text;
}

std::string Compare(int32_t nCompare) {
  switch (nCompare) {
    case CST_CMP_EQUAL: return "=";
    case CST_CMP_NOT_EQUAL: return "!=";
    case CST_CMP_LESS: return "<";
    case CST_CMP_GREATER: return ">";
    // Two codes each stand for <= and >=. An unknown code prints with its number, as "?9?".
    case CST_CMP_LESS_EQUAL: case CST_CMP_LESS_EQUAL_2: return "<=";
    case CST_CMP_GREATER_EQUAL: case CST_CMP_GREATER_EQUAL_2: return ">=";
    default: return "?" + std::to_string(nCompare) + "?";
  }
}

// The postfix expression written out with brackets where "or" stands inside
// "and"; an expression the evaluator could not read is said to be so.
std::string Condition(const ConstraintRule &rule) {
  // bOr marks a node whose top operator is "or". It is used to decide whether the node needs
  // brackets when it becomes an operand of "and".
  struct Node {
    std::string text;
    bool bOr;
  };
  std::vector<Node> stack;
  for (int32_t i = 0; i < rule.nItems; ++i) {
    const int32_t item = rule.pItems[i];
    // The end marker gives a result only when exactly one expression is left. Any other stack size
    // falls through to the failure text.
    if (item == CST_ITEM_END) {
      if (stack.size() != 1) break;
      return stack.back().text;
    }
    // Items below CST_ITEM_AND index the rule's terms. Each one pushes "feature op option".
    if (item < CST_ITEM_AND) {
      // The stack is capped at CST_MAX_STACK.
      if (stack.size() >= CST_MAX_STACK) break;
      const ConstraintTerm &term = rule.pTerms[item];
      stack.push_back({Keyword(term.szFeature) + " " + Compare(term.nCompare) + " " + Option(term.szOption), false});
    } else if ((item == CST_ITEM_AND || item == CST_ITEM_OR) && stack.size() >= 2) {
      Node b = stack.back();
      stack.pop_back();
      Node a = stack.back();
      stack.pop_back();
      const bool bOr = item == CST_ITEM_OR;
      // Brackets go only around an "or" used inside "and". With terms A, B, C and the items A B OR
      // C AND END, the result is "(A or B) and C". An "and" inside "or" stays bare.
      auto wrap = [bOr](const Node &n) { return !bOr && n.bOr ? "(" + n.text + ")" : n.text; };
      stack.push_back({wrap(a) + (bOr ? " or " : " and ") + wrap(b), bOr});
    } else {
      // An unknown item, or an operator with fewer than two operands, ends the reading as
      // unreadable.
      break;
    }
  }
  // This is reached when the items run out before the end marker, or when a check above broke the
  // loop.
  return "(never holds: the expression does not end well)";
}

const char *KindName(int32_t nKind) {
  switch (nKind) {
    case CST_KIND_CHANGE: return "change";
    case CST_KIND_FORBID: return "forbid";
    case CST_KIND_HINT: return "hint";
    case CST_KIND_RESET: return "reset";
    // Unknown kinds give null, which the rule listing tests to print the kind number instead.
    default: return nullptr;
  }
}

}  // namespace

int Cmd_Rules(const std::vector<std::string> &args) {
  std::string file, xdt;
  for (size_t i = 0; i < args.size(); ++i) {
    // A trailing "--xdt" with no value starts with '-', so it fails as an unknown option. Usage
    // errors exit with 2 and file errors with 1.
    if (args[i] == "--xdt" && i + 1 < args.size())
      xdt = args[++i];
    else if (!args[i].empty() && args[i][0] == '-')
      return fprintf(stderr, "tavlin rules: unknown option '%s'\n", args[i].c_str()), 2;
    else if (file.empty())
      file = args[i];
    else
      return fprintf(stderr, "tavlin rules: more than one rule file given\n"), 2;
  }
  std::u16string rulePath, xdtPath;
  std::string error;
  // The rule file defaults to TAVLIN_C.XDT and the texts to TAVLIN_D.XDT. The second path is
  // resolved only when the first succeeds, so error holds the first failure.
  if (!ResolvePath(file, u"TAVLIN_C.XDT", &rulePath, &error) || !ResolvePath(xdt, u"TAVLIN_D.XDT", &xdtPath, &error))
    return fprintf(stderr, "tavlin rules: %s\n", error.c_str()), 1;

  // When the texts file does not open, pTexts is null, every map is empty and each message action
  // prints "(no text)".
  XdtFile *pTexts = Xdt_Open(xdtPath.c_str());
  const Messages questions = ReadMessages(pTexts, "ChgMessageStr"), warnings = ReadMessages(pTexts, "CstMessageStr"),
                 tooltips = ReadMessages(pTexts, "ToolChipStr"), hints = ReadMessages(pTexts, "HintStr");
  if (pTexts) Xdt_Close(pTexts);

  ConstraintFileHeader header = {};
  // The loader fills the header and the global rule arrays that are printed below. They are
  // released by Cst_FreeRuleArrays at the end.
  Cst_LoadRuleFilePath(rulePath.c_str(), reinterpret_cast<BYTE *>(&header));
  // Grouping runs on the loaded rules before g_CstGroups is printed.
  Cst_GroupRules(g_pCstRules, g_nCstRules);
  printf("file = %s\n", Standin_Utf16ToUtf8(rulePath).c_str());
  // Each buffer is one byte longer than its field and zeroed, so the copy ends in NUL even when
  // the field is full.
  char szSection[CST_SECTION_NAME_SIZE + 1] = {}, szVersion[CST_VERSION_TEXT_SIZE + 1] = {};
  memcpy(szSection, header.szSection, CST_SECTION_NAME_SIZE);
  memcpy(szVersion, header.szVersion, CST_VERSION_TEXT_SIZE);
  // The version is shown only when the header's section name is the version section.
  if (Xdt_NameEquals(szSection, CST_VERSION_SECTION))
    printf("version = \"%s\"\n", Standin_Utf16ToUtf8(Standin_AnsiToUtf16(szVersion)).c_str());
  else
    printf("version = none\n");
  printf("rules = %d\n", g_nCstRules);
  for (const ConstraintGroup &group : g_CstGroups)
    printf("group %s: first %d, count %d\n", KindName(group.nKind), group.nFirst, group.nCount);
  for (int32_t i = 0; i < g_nCstRules; ++i) {
    const ConstraintRule &rule = g_pCstRules[i];
    const char *pszKind = KindName(rule.nKind);
    if (pszKind)
      printf("\nrule %d %s%s\n", i, pszKind, rule.bAbsent ? " (absent: it runs past the file's arrays)" : "");
    else
      printf("\nrule %d kind %d (no group: the rules from here on are never used)\n", i, rule.nKind);
    // Reset rules print no condition, and neither does a rule with no items.
    if (rule.nItems > 0 && rule.nKind != CST_KIND_RESET) printf("  when %s\n", Condition(rule).c_str());
    if (rule.Target.szFeature[0]) {
      const std::string item = Keyword(rule.Target.szOption);
      // The target prints as "feature" or "feature/option".
      printf("  target %s%s\n", Keyword(rule.Target.szFeature).c_str(), item.empty() ? "" : ("/" + item).c_str());
    }
    if (rule.Value.szFeature[0]) printf("  value %s\n", Option(rule.Value.szOption).c_str());
    for (int32_t p = 0; p < rule.nPairs; ++p) {
      const ConstraintActionPair &pair = rule.pPairs[p];
      // This table maps each message action to its code and to the section of texts its argument
      // numbers: question to ChgMessageStr, warning to CstMessageStr, tooltip to ToolChipStr, hint
      // to HintStr.
      const struct {
        int32_t code;
        const char *name;
        const Messages *texts;
      } kActions[] = {{CST_ACT_QUESTION, "question", &questions}, {CST_ACT_WARNING, "warning", &warnings},
                      {CST_ACT_TOOLTIP, "tooltip", &tooltips},    {CST_ACT_HINT, "hint", &hints}};
      // Enable prints without its argument.
      if (pair.nCode == CST_ACT_ENABLE) {
        printf("  enable\n");
        continue;
      }
      bool known = false;
      for (const auto &action : kActions) {
        if (action.code != pair.nCode) continue;
        const auto text = action.texts->find(pair.nArgument);
        printf("  %s %d %s\n", action.name, pair.nArgument,
               text == action.texts->end() ? "(no text)" : ("\"" + text->second + "\"").c_str());
        known = true;
      }
      // A code missing from the table prints as its two raw numbers.
      if (!known) printf("  action %d %d\n", pair.nCode, pair.nArgument);
    }
  }
  // The global rule arrays are released only after the last rule is printed.
  Cst_FreeRuleArrays();
  return 0;
}
