// The constraint-rule compiler: parses a rule source, checks every keyword
// against the feature control table and the device description, and writes
// the rule file.
#include "rulec.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "device_model.h"
#include "device_options.h"
#include "feature_controls.h"
#include "rule_file.h"
#include "xdt_reader.h"

namespace rulec {
namespace {

struct Failure {
  int line;
  std::string message;
};

struct Term {
  std::string feature;
  std::string option;
  int32_t compare = CST_CMP_EQUAL;
};

struct Rule {
  int32_t kind = 0;
  int line = 0;
  bool has_when = false;
  std::vector<Term> terms;
  std::vector<int32_t> items;
  bool has_target = false;
  Term target;
  bool has_value = false;
  Term value;
  std::vector<ConstraintActionPair> pairs;
};

// ---- the device description the keywords are checked against

class Device {
 public:
  ~Device() {
    if (options_) Dev_FreeDeviceOptions(options_);
    if (model_) Dev_FreeDeviceModel(model_);
    if (file_) Xdt_Close(file_);
  }
  // false when the bytes do not make a device model.
  bool Load(const std::vector<uint8_t>& bytes) {
    file_ = static_cast<XdtFile*>(GlobalAlloc(GPTR, sizeof(XdtFile)));
    if (!file_) return false;
    file_->hFile = INVALID_HANDLE_VALUE;
    file_->pContent = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes.empty() ? 1 : bytes.size()));
    if (!file_->pContent) return false;
    if (!bytes.empty()) memcpy(file_->pContent, bytes.data(), bytes.size());
    file_->dwSize = static_cast<DWORD>(bytes.size());
    model_ = Dev_LoadDeviceModel(file_);
    if (!model_) return false;
    options_ = Dev_LoadDeviceOptions(file_, model_);
    return true;
  }
  const DeviceModel* model() const { return model_; }
  const DeviceOptionRow* FindOption(const std::string& key) const {
    for (const DeviceOptionRow* row = options_; row && row->szKey[0]; ++row)
      if (strncmp(row->szKey, key.c_str(), sizeof(row->szKey)) == 0) return row;
    return nullptr;
  }

 private:
  XdtFile* file_ = nullptr;
  DeviceModel* model_ = nullptr;
  DeviceOptionRow* options_ = nullptr;
};

// ---- keywords

bool IsBindingEdgeAlias(const std::string& feature) {
  return feature == CST_BINDING_EDGE_PORTRAIT || feature == CST_BINDING_EDGE_LANDSCAPE ||
         feature == CST_BINDING_EDGE_PS || feature == CST_BINDING_EDGE_MFP;
}

// What a term binds to: the kind of its row and the choices it offers.
struct Binding {
  int32_t kind = 0;
  OptionValueRow* list = nullptr;
};

class Checker {
 public:
  explicit Checker(const Device* device) : device_(device) {}

  // The first row the feature and option keywords name, as the driver looks
  // rows up; false with a message when none does.
  bool FindRow(const Term& term, Binding* binding, std::string* problem) const {
    bool feature_known = false;
    for (const FeatureControlEntry* entry = g_FeatureControlTable; entry->szFeature[0]; ++entry) {
      if (strcmp(entry->szFeature, CST_OPTION_SETTING) == 0) {
        const DeviceOptionRow* option = device_ ? device_->FindOption(term.feature) : nullptr;
        if (option) {
          binding->kind = entry->nKind;
          binding->list = option->pValues;
          return true;
        }
        continue;
      }
      const bool named = term.feature == entry->szFeature ||
                         (entry->nControl == CST_BINDING_EDGE_CONTROL && IsBindingEdgeAlias(term.feature));
      if (!named) continue;
      feature_known = true;
      if (!term.option.empty() && entry->szItem[0] && term.option != entry->szItem) continue;
      binding->kind = entry->nKind;
      binding->list = Cst_FindFeatureOptionList(term.feature.c_str(), device_ ? device_->model() : nullptr);
      if (!binding->list && entry->nKind == CST_CTRL_CHECK)
        binding->list = const_cast<OptionValueRow*>(g_CstCheckBoxOptions);
      return true;
    }
    if (feature_known)
      *problem = "feature '" + term.feature + "' has no button for the choice '" + term.option + "'";
    else
      *problem = "unknown feature '" + term.feature + "': neither a constrained control nor a device option" +
                 (device_ ? "" : " (no device description given)");
    return false;
  }

  // Checks the option keyword against the row's choices.
  bool CheckOption(const Term& term, const Binding& binding, const std::string& option, std::string* problem) const {
    if (option.empty() || option == "DefaultPaper") return true;
    if (binding.kind == CST_CTRL_EDIT) {
      if (option.find('.') != std::string::npos) {
        *problem = "number '" + option + "' of '" + term.feature + "' has a decimal point: only whole numbers are read";
        return false;
      }
      size_t digits = option[0] == '-' ? 1 : 0;
      const bool numeric = option.size() > digits && option.size() - digits <= 9 &&
                           std::all_of(option.begin() + digits, option.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!numeric) {
        *problem = "'" + term.feature + "' is a number field: '" + option + "' is not a whole number";
        return false;
      }
      return true;
    }
    if (!binding.list) {
      *problem = "feature '" + term.feature + "' has no list of choices" +
                 (device_ ? std::string() : std::string(" (no device description given)"));
      return false;
    }
    if (Cst_FindListOption(binding.list, option.c_str()) < 0) {
      *problem = "'" + option + "' is not a choice of '" + term.feature + "'";
      return false;
    }
    return true;
  }

 private:
  const Device* device_;
};

// ---- source text

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Cuts a comment: '#' at the start or after a blank, outside quotes.
std::string StripComment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

struct Token {
  enum Kind { kWord, kOp, kOpen, kClose, kAnd, kOr, kEnd } kind;
  std::string text;
  int32_t compare = 0;
};

bool IsWordChar(char c) {
  return c > ' ' && c < 127 && c != '(' && c != ')' && c != '=' && c != '!' && c != '<' && c != '>' && c != '"';
}

bool Tokenize(const std::string& text, std::vector<Token>* tokens, std::string* problem) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '(' || c == ')') {
      tokens->push_back({c == '(' ? Token::kOpen : Token::kClose, std::string(1, c)});
      ++i;
    } else if (c == '=' || c == '!' || c == '<' || c == '>') {
      static const struct {
        const char* text;
        int32_t code;
      } kOps[] = {{"!=", CST_CMP_NOT_EQUAL}, {"<=", CST_CMP_LESS_EQUAL}, {">=", CST_CMP_GREATER_EQUAL},
                  {"=", CST_CMP_EQUAL},      {"<", CST_CMP_LESS},        {">", CST_CMP_GREATER}};
      bool found = false;
      for (const auto& op : kOps) {
        const size_t n = strlen(op.text);
        if (text.compare(i, n, op.text) == 0) {
          tokens->push_back({Token::kOp, op.text, op.code});
          i += n;
          found = true;
          break;
        }
      }
      if (!found) {
        *problem = "unknown operator '" + text.substr(i, 2) + "'";
        return false;
      }
    } else if (c == '"') {
      const size_t close = text.find('"', i + 1);
      if (close == std::string::npos) {
        *problem = "a quoted keyword is not closed";
        return false;
      }
      tokens->push_back({Token::kWord, text.substr(i + 1, close - i - 1)});
      i = close + 1;
    } else if (IsWordChar(c)) {
      size_t e = i;
      while (e < text.size() && IsWordChar(text[e])) ++e;
      const std::string word = text.substr(i, e - i);
      if (word == "and")
        tokens->push_back({Token::kAnd, word});
      else if (word == "or")
        tokens->push_back({Token::kOr, word});
      else
        tokens->push_back({Token::kWord, word});
      i = e;
    } else {
      *problem = "unexpected character '" + std::string(1, c) + "' (keywords are ASCII)";
      return false;
    }
  }
  tokens->push_back({Token::kEnd, ""});
  return true;
}

// Condition: or-expression of and-expressions of terms and brackets, written
// out in postfix with the terms numbered in their order.
class ConditionParser {
 public:
  ConditionParser(const std::vector<Token>& tokens, Rule* rule) : tokens_(tokens), rule_(rule) {}
  bool Parse(std::string* problem) {
    if (!Or(problem)) return false;
    if (tokens_[pos_].kind != Token::kEnd) {
      *problem = "unexpected '" + tokens_[pos_].text + "' in the condition";
      return false;
    }
    return true;
  }

 private:
  bool Or(std::string* problem) {
    if (!And(problem)) return false;
    while (tokens_[pos_].kind == Token::kOr) {
      ++pos_;
      if (!And(problem)) return false;
      rule_->items.push_back(CST_ITEM_OR);
    }
    return true;
  }
  bool And(std::string* problem) {
    if (!Primary(problem)) return false;
    while (tokens_[pos_].kind == Token::kAnd) {
      ++pos_;
      if (!Primary(problem)) return false;
      rule_->items.push_back(CST_ITEM_AND);
    }
    return true;
  }
  bool Primary(std::string* problem) {
    const Token& t = tokens_[pos_];
    if (t.kind == Token::kOpen) {
      ++pos_;
      if (!Or(problem)) return false;
      if (tokens_[pos_].kind != Token::kClose) {
        *problem = "a bracket is not closed";
        return false;
      }
      ++pos_;
      return true;
    }
    if (t.kind != Token::kWord) {
      *problem = t.kind == Token::kEnd ? "the condition ends where a term is expected"
                                       : "'" + t.text + "' where a term 'Feature = Option' is expected";
      return false;
    }
    if (tokens_[pos_ + 1].kind != Token::kOp || tokens_[pos_ + 2].kind != Token::kWord) {
      *problem = "a term is 'Feature OPERATOR Option' (operators = != < > <= >=) after '" + t.text + "'";
      return false;
    }
    Term term{t.text, tokens_[pos_ + 2].text, tokens_[pos_ + 1].compare};
    pos_ += 3;
    if (rule_->terms.size() >= 255) {
      *problem = "a rule holds at most 255 terms";
      return false;
    }
    rule_->items.push_back(static_cast<int32_t>(rule_->terms.size()));
    rule_->terms.push_back(term);
    return true;
  }

  const std::vector<Token>& tokens_;
  Rule* rule_;
  size_t pos_ = 0;
};

// Highest number of values the evaluator holds for the items.
int StackDepth(const std::vector<int32_t>& items) {
  int depth = 0, highest = 0;
  for (int32_t item : items) {
    if (item < CST_ITEM_AND)
      highest = std::max(highest, ++depth);
    else if (item == CST_ITEM_AND || item == CST_ITEM_OR)
      --depth;
  }
  return highest;
}

bool CheckKeyword(const std::string& word, const char* what, std::string* problem) {
  if (word.size() >= CST_KEYWORD_CCH) {
    *problem = std::string(what) + " '" + word + "' is longer than 31 characters";
    return false;
  }
  for (char c : word)
    if (c < ' ' || c > '~') {
      *problem = std::string(what) + " '" + word + "' holds a character outside ASCII";
      return false;
    }
  return true;
}

bool ParseNumber(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *value = std::stoi(text);
  return true;
}

// ---- output

void PutKeyword(char16_t (&dest)[CST_KEYWORD_CCH], const std::string& text) {
  for (size_t i = 0; i < text.size() && i < CST_KEYWORD_CCH; ++i) dest[i] = static_cast<char16_t>(text[i]);
}

ConstraintTerm MakeTerm(const Term& term) {
  ConstraintTerm out = {};
  PutKeyword(out.szFeature, term.feature);
  PutKeyword(out.szOption, term.option);
  out.nCompare = term.compare;
  return out;
}

template <typename T>
void Append(std::vector<uint8_t>* out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out->insert(out->end(), p, p + sizeof(T));
}

std::vector<uint8_t> WriteFile(const std::vector<Rule>& rules, const std::string* version) {
  // Each kind's rules form one run, in the group order, keeping their order.
  std::vector<const Rule*> ordered;
  for (int32_t kind : {CST_KIND_CHANGE, CST_KIND_FORBID, CST_KIND_HINT, CST_KIND_RESET})
    for (const Rule& rule : rules)
      if (rule.kind == kind) ordered.push_back(&rule);
  size_t terms = 0, items = 0, pairs = 0;
  for (const Rule* rule : ordered) {
    terms += rule->terms.size();
    items += rule->items.size();
    pairs += rule->pairs.size();
  }
  ConstraintFileHeader header = {};
  header.nRules = static_cast<int32_t>(ordered.size());
  header.dwRules = sizeof(ConstraintFileHeader);
  header.nTerms = static_cast<int32_t>(terms);
  header.dwTerms = header.dwRules + static_cast<uint32_t>(ordered.size() * sizeof(ConstraintRuleRecord));
  header.nItems = static_cast<int32_t>(items);
  header.dwItems = header.dwTerms + static_cast<uint32_t>(terms * sizeof(ConstraintTerm));
  header.nPairs = static_cast<int32_t>(pairs);
  header.dwPairs = header.dwItems + static_cast<uint32_t>(items * sizeof(int32_t));
  if (version) {
    strcpy(header.szSection, CST_VERSION_SECTION);
    memcpy(header.szVersion, version->data(), version->size());
  }
  std::vector<uint8_t> out;
  Append(&out, header);
  for (const Rule* rule : ordered) {
    ConstraintRuleRecord record = {};
    record.nKind = rule->kind;
    record.nTerms = static_cast<uint8_t>(rule->terms.size());
    record.nItems = static_cast<int32_t>(rule->items.size());
    if (rule->has_target) record.Target = MakeTerm(rule->target);
    if (rule->has_value) record.Value = MakeTerm(rule->value);
    record.nPairs = static_cast<uint8_t>(rule->pairs.size());
    Append(&out, record);
  }
  for (const Rule* rule : ordered)
    for (const Term& term : rule->terms) Append(&out, MakeTerm(term));
  for (const Rule* rule : ordered)
    for (int32_t item : rule->items) Append(&out, item);
  for (const Rule* rule : ordered)
    for (const ConstraintActionPair& pair : rule->pairs) Append(&out, pair);
  return out;
}

// ---- the compiler

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case CST_KIND_CHANGE: return "change";
    case CST_KIND_FORBID: return "forbid";
    case CST_KIND_HINT: return "hint";
    default: return "reset";
  }
}

class Compiler {
 public:
  Compiler(const Options& options, std::vector<std::string>* deps) : options_(options), deps_(deps) {}

  bool Run(std::string_view source, std::vector<uint8_t>* out, Failure* failure) {
    if (!options_.device.empty() && !LoadDevice(options_.device, "the given device description", 0, failure))
      return false;
    std::istringstream in{std::string(source)};
    std::string raw;
    int line = 0;
    Rule* open = nullptr;
    while (std::getline(in, raw)) {
      ++line;
      const std::string text = Trim(StripComment(raw));
      if (text.empty()) continue;
      const size_t space = text.find_first_of(" \t");
      const std::string word = text.substr(0, space);
      const std::string rest = space == std::string::npos ? std::string() : Trim(text.substr(space));
      std::string problem;
      if (!open) {
        if (!TopLevel(word, rest, line, &open, &problem)) return Fail(failure, line, problem);
      } else if (word == "end") {
        if (!rest.empty()) return Fail(failure, line, "'end' takes nothing after it");
        if (!Finish(*open, &problem)) return Fail(failure, open->line, problem);
        open = nullptr;
      } else if (!RuleLine(open, word, rest, &problem)) {
        return Fail(failure, line, problem);
      }
    }
    if (open) return Fail(failure, open->line, std::string("the ") + KindName(open->kind) + " rule has no 'end'");
    *out = WriteFile(rules_, has_version_ ? &version_ : nullptr);
    return true;
  }

 private:
  static bool Fail(Failure* failure, int line, const std::string& message) {
    *failure = {line, message};
    return false;
  }

  bool LoadDevice(const std::vector<uint8_t>& bytes, const std::string& name, int line, Failure* failure) {
    device_ = std::make_unique<Device>();
    if (!device_->Load(bytes)) return Fail(failure, line, name + " is not a device description");
    return true;
  }

  bool TopLevel(const std::string& word, const std::string& rest, int line, Rule** open, std::string* problem) {
    static const struct {
      const char* word;
      int32_t kind;
    } kKinds[] = {{"change", CST_KIND_CHANGE}, {"forbid", CST_KIND_FORBID}, {"hint", CST_KIND_HINT}, {"reset", CST_KIND_RESET}};
    for (const auto& k : kKinds) {
      if (word != k.word) continue;
      if (!rest.empty()) {
        *problem = std::string("'") + k.word + "' stands alone on its line; the rule's lines follow it";
        return false;
      }
      rules_.push_back({});
      rules_.back().kind = k.kind;
      rules_.back().line = line;
      *open = &rules_.back();
      return true;
    }
    if (word == "version") return Version(rest, problem);
    if (word == "device") return DeviceLine(rest, line, problem);
    *problem = "unknown statement '" + word + "' (expected change, forbid, hint, reset, version or device)";
    return false;
  }

  static bool Unquote(const std::string& text, std::string* value) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    *value = text.substr(1, text.size() - 2);
    return value->find('"') == std::string::npos;
  }

  bool Version(const std::string& rest, std::string* problem) {
    std::string value;
    if (!Unquote(rest, &value)) {
      *problem = "version takes a quoted text";
      return false;
    }
    if (has_version_) {
      *problem = "the version is given twice";
      return false;
    }
    if (value.empty() || value.size() > 31 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
      *problem = "the version text must be 1 to 31 ASCII characters";
      return false;
    }
    version_ = value;
    has_version_ = true;
    return true;
  }

  bool DeviceLine(const std::string& rest, int line, std::string* problem) {
    std::string name;
    if (!Unquote(rest, &name) || name.empty()) {
      *problem = "device takes a quoted file name";
      return false;
    }
    if (!rules_.empty() || device_line_) {
      *problem = "the device line comes once, before the first rule";
      return false;
    }
    device_line_ = true;
    if (!options_.device.empty()) return true;  // the caller's description wins
    std::vector<std::string> candidates;
    if (name[0] == '/') {
      candidates.push_back(name);
    } else {
      candidates.push_back(DirectoryOf(options_.source_name) + name);
      for (const std::string& dir : options_.include_dirs) candidates.push_back(dir + "/" + name);
    }
    for (const std::string& path : candidates) {
      std::vector<uint8_t> bytes;
      if (!ReadWholeFile(path, &bytes)) continue;
      if (deps_) deps_->push_back(path);
      Failure failure;
      if (!LoadDevice(bytes, path, line, &failure)) {
        *problem = failure.message;
        return false;
      }
      return true;
    }
    *problem = "device description '" + name + "' not found";
    return false;
  }

  bool RuleLine(Rule* rule, const std::string& word, const std::string& rest, std::string* problem) {
    const bool change = rule->kind == CST_KIND_CHANGE, forbid = rule->kind == CST_KIND_FORBID,
               hint = rule->kind == CST_KIND_HINT, reset = rule->kind == CST_KIND_RESET;
    auto refuse = [&](const char* why) {
      *problem = "'" + word + "' " + why + " (in a " + KindName(rule->kind) + " rule)";
      return false;
    };
    if (word == "when") {
      if (rule->has_when) return refuse("is given twice");
      rule->has_when = true;
      std::vector<Token> tokens;
      if (!Tokenize(rest, &tokens, problem)) return false;
      ConditionParser parser(tokens, rule);
      if (!parser.Parse(problem)) return false;
      rule->items.push_back(CST_ITEM_END);
      if (StackDepth(rule->items) > CST_MAX_STACK) {
        *problem = "the condition needs more than " + std::to_string(CST_MAX_STACK) +
                   " values at once; bracket it differently";
        return false;
      }
      for (const Term& term : rule->terms) {
        if (!CheckKeyword(term.feature, "feature", problem) || !CheckKeyword(term.option, "option", problem))
          return false;
        Binding binding;
        if (!checker().FindRow(term, &binding, problem) || !checker().CheckOption(term, binding, term.option, problem))
          return false;
      }
      return true;
    }
    if (word == "target") {
      if (hint) return refuse("has no use");
      if (rule->has_target) return refuse("is given twice");
      const size_t slash = rest.find('/');
      Term term{Trim(rest.substr(0, slash)), slash == std::string::npos ? std::string() : Trim(rest.substr(slash + 1))};
      if (term.feature.empty() || term.feature.find_first_of(" \t") != std::string::npos ||
          term.option.find_first_of(" \t") != std::string::npos) {
        *problem = "target takes 'Feature' or 'Feature/Item'";
        return false;
      }
      if (!CheckKeyword(term.feature, "feature", problem) || !CheckKeyword(term.option, "item", problem)) return false;
      Binding binding;
      if (!checker().FindRow(term, &binding, problem)) return false;
      rule->target = term;
      target_binding_ = binding;
      rule->has_target = true;
      return true;
    }
    if (word == "value") {
      if (hint || reset) return refuse("has no use");
      if (rule->has_value) return refuse("is given twice");
      if (!rule->has_target) return refuse("comes after the target");
      if (rest.empty() || rest.find_first_of(" \t") != std::string::npos) {
        *problem = "value takes one option keyword";
        return false;
      }
      if (!CheckKeyword(rest, "option", problem) ||
          !checker().CheckOption(rule->target, target_binding_, rest, problem))
        return false;
      rule->value = Term{rule->target.feature, rest};
      rule->has_value = true;
      return true;
    }
    if (word == "enable") {
      if (!(change || reset)) return refuse("has no use");
      if (!rest.empty()) return refuse("takes nothing after it");
      rule->pairs.push_back({CST_ACT_ENABLE, 0});
      return true;
    }
    static const struct {
      const char* word;
      int32_t code;
    } kNumbered[] = {{"question", CST_ACT_QUESTION}, {"warning", CST_ACT_WARNING}, {"tooltip", CST_ACT_TOOLTIP},
                     {"hints", CST_ACT_HINT}};
    for (const auto& action : kNumbered) {
      if (word != action.word) continue;
      const bool allowed = (action.code == CST_ACT_QUESTION && change) || (action.code == CST_ACT_WARNING && forbid) ||
                           (action.code == CST_ACT_TOOLTIP && (change || forbid || reset)) ||
                           (action.code == CST_ACT_HINT && hint);
      if (!allowed) return refuse("has no use");
      std::istringstream numbers(rest);
      std::string number;
      int count = 0;
      while (numbers >> number) {
        int32_t value = 0;
        if (!ParseNumber(number, &value) || value < 2 || value > 998) {
          *problem = "'" + number + "' is not a message entry (2 to 998; 0 and 1 are the caption and heading)";
          return false;
        }
        if (action.code != CST_ACT_HINT && count > 0) return refuse("takes one entry number");
        rule->pairs.push_back({action.code, value});
        ++count;
      }
      if (count == 0) return refuse("needs an entry number");
      if (rule->pairs.size() > 255) return refuse("makes more than 255 actions");
      return true;
    }
    *problem = "unknown rule line '" + word + "' (expected when, target, value, enable, question, warning, tooltip, hints or end)";
    return false;
  }

  bool Finish(const Rule& rule, std::string* problem) {
    const char* kind = KindName(rule.kind);
    if ((rule.kind == CST_KIND_CHANGE || rule.kind == CST_KIND_FORBID || rule.kind == CST_KIND_HINT) && !rule.has_when) {
      *problem = std::string("the ") + kind + " rule has no 'when' condition";
      return false;
    }
    if (rule.kind != CST_KIND_HINT && !rule.has_target) {
      *problem = std::string("the ") + kind + " rule has no 'target'";
      return false;
    }
    if ((rule.kind == CST_KIND_CHANGE || rule.kind == CST_KIND_FORBID) && !rule.has_value) {
      *problem = std::string("the ") + kind + " rule has no 'value'";
      return false;
    }
    if (rule.kind == CST_KIND_HINT && rule.pairs.empty()) {
      *problem = "the hint rule has no 'hints'";
      return false;
    }
    return true;
  }

  Checker checker() const { return Checker(device_.get()); }

  const Options& options_;
  std::vector<std::string>* deps_;
  std::unique_ptr<Device> device_;
  bool device_line_ = false;
  std::vector<Rule> rules_;
  Binding target_binding_;
  std::string version_;
  bool has_version_ = false;
};

}  // namespace

bool Compile(std::string_view source, const Options& options, std::vector<uint8_t>* out, std::string* error,
             std::vector<std::string>* dependencies) {
  out->clear();
  Compiler compiler(options, dependencies);
  Failure failure;
  std::vector<uint8_t> bytes;
  if (!compiler.Run(source, &bytes, &failure)) {
    *error = options.source_name + ":" + std::to_string(failure.line) + ": " + failure.message;
    return false;
  }
  *out = std::move(bytes);
  return true;
}

bool CompileFile(const std::string& path, const Options& options, std::vector<uint8_t>* out, std::string* error,
                 std::vector<std::string>* dependencies) {
  out->clear();
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    *error = path + ": cannot read the file";
    return false;
  }
  if (dependencies) dependencies->push_back(path);
  Options named = options;
  named.source_name = path;
  return Compile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), named, out, error,
                 dependencies);
}

}  // namespace rulec
