// Loops, conditions, names and templates of a description, expanded into the
// plain lines the picture reader takes.
#include "expand.h"

#include <cctype>
#include <map>
#include <memory>
#include <sstream>

namespace bmpgen {
namespace {

constexpr size_t kMaxLines = 4'000'000;  // a runaway family stops here
constexpr int kMaxDepth = 32;            // templates calling templates
constexpr long long kMaxLoop = 100'000;
constexpr long long kMaxSteps = 1'000'000;  // lines looked at, written or not

struct SourceLine {
  int number;
  std::string text;
  std::vector<std::string> words;
};

// A block of the description: a plain line, or a loop, condition or
// template with the lines it holds.
struct Node {
  const SourceLine* line = nullptr;
  std::vector<Node> body, otherwise;  // otherwise: the lines after `else`
};

struct Template {
  std::vector<std::string> params;
  const Node* node;
};

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool IsName(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

class Expander {
 public:
  Expander(const std::string& name, std::vector<ExpandedLine>* out, std::string* error)
      : name_(name), out_(out), error_(error) {}

  bool Run(const std::string& text) {
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      std::vector<std::string> words = Words(line);
      if (!words.empty()) lines_.push_back({number, line, std::move(words)});
    }
    size_t at = 0;
    if (!Parse(&at, &root_)) return false;
    scopes_.emplace_back();
    return Body(root_.body, 0);
  }

 private:
  bool Fail(const SourceLine* line, const std::string& message) {
    *error_ = name_ + ":" + std::to_string(line ? line->number : 0) + ": " + message;
    return false;
  }

  // Reads the lines of `owner` up to the word that closes it (none at the
  // top), those after an `else` into its second branch.
  bool Parse(size_t* at, Node* owner) {
    const SourceLine* open = owner->line;
    const std::string close = !open                     ? ""
                              : open->words[0] == "for" ? "next"
                              : open->words[0] == "if"  ? "endif"
                                                        : "enddefine";
    std::vector<Node>* into = &owner->body;
    while (*at < lines_.size()) {
      const SourceLine* line = &lines_[(*at)++];
      const std::string& w = line->words[0];
      if (w == close) {
        if (line->words.size() != 1) return Fail(line, "'" + close + "' stands alone on its line");
        return true;
      }
      if (w == "else" && open && open->words[0] == "if" && into == &owner->body) {
        if (line->words.size() != 1) return Fail(line, "'else' stands alone on its line");
        into = &owner->otherwise;
        continue;
      }
      if (w == "next" || w == "endif" || w == "enddefine" || w == "else")
        return Fail(line, "'" + w + "' without its opening line");
      Node node;
      node.line = line;
      if ((w == "for" || w == "if" || w == "define") && !Parse(at, &node)) return false;
      into->push_back(std::move(node));
    }
    if (open) return Fail(open, "'" + open->words[0] + "' is not closed by '" + close + "'");
    return true;
  }

  // --- expressions --------------------------------------------------------

  struct Eval {
    Expander* self;
    const SourceLine* line;
    const std::string& s;
    size_t i = 0;
    bool ok = true;
    std::string problem;

    void Space() {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    bool Take(const char* op) {
      Space();
      const size_t n = std::char_traits<char>::length(op);
      if (s.compare(i, n, op) != 0) return false;
      // '<' is not the start of '<=' and so on.
      if (n == 1 && i + 1 < s.size() && s[i + 1] == '=' && (op[0] == '<' || op[0] == '>' || op[0] == '!' || op[0] == '='))
        return false;
      if (n == 1 && (op[0] == '&' || op[0] == '|')) return false;
      i += n;
      return true;
    }
    long long Error(const std::string& message) {
      if (ok) problem = message;
      ok = false;
      return 0;
    }
    long long Or() {
      long long v = And();
      while (ok && Take("||")) {
        const long long r = And();
        v = (v || r) ? 1 : 0;
      }
      return v;
    }
    long long And() {
      long long v = Compare();
      while (ok && Take("&&")) {
        const long long r = Compare();
        v = (v && r) ? 1 : 0;
      }
      return v;
    }
    long long Compare() {
      long long v = Sum();
      for (;;) {
        if (Take("==")) v = v == Sum();
        else if (Take("!=")) v = v != Sum();
        else if (Take("<=")) v = v <= Sum();
        else if (Take(">=")) v = v >= Sum();
        else if (Take("<")) v = v < Sum();
        else if (Take(">")) v = v > Sum();
        else return v;
      }
    }
    long long Sum() {
      long long v = Product();
      for (;;) {
        if (Take("+")) v += Product();
        else if (Take("-")) v -= Product();
        else return v;
      }
    }
    long long Product() {
      long long v = Unary();
      for (;;) {
        const bool mul = Take("*");
        const bool div = !mul && Take("/");
        const bool mod = !mul && !div && Take("%");
        if (!mul && !div && !mod) return v;
        const long long r = Unary();
        if (mul) {
          v *= r;
        } else if (r == 0) {
          return Error("division by zero");
        } else {
          v = div ? v / r : v % r;
        }
        if (v > 1'000'000'000'000LL || v < -1'000'000'000'000LL) return Error("a value out of range");
      }
    }
    long long Unary() {
      if (Take("-")) return -Unary();
      if (Take("!")) return !Unary();
      return Primary();
    }
    long long Primary() {
      Space();
      if (i >= s.size()) return Error("an expression ends early");
      if (Take("(")) {
        const long long v = Or();
        if (!Take(")")) return Error("a ')' is missing");
        return v;
      }
      if (std::isdigit(static_cast<unsigned char>(s[i]))) {
        long long v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
          v = v * 10 + (s[i++] - '0');
          if (v > 1'000'000'000'000LL) return Error("a number out of range");
        }
        return v;
      }
      const size_t start = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      const std::string name = s.substr(start, i - start);
      if (name.empty()) return Error(std::string("'") + s[i] + "' in an expression");
      if (Take("(")) return Call(name);
      const std::string* value = self->Lookup(name);
      if (!value) return Error("'" + name + "' is not a name in use");
      long long v = 0;
      if (!Number(*value, &v)) return Error("'" + name + "' is '" + *value + "', not a number");
      return v;
    }
    long long Call(const std::string& name) {
      std::vector<long long> args;
      if (!Take(")")) {
        do args.push_back(Or());
        while (ok && Take(","));
        if (ok && !Take(")")) return Error("a ')' is missing");
      }
      if (!ok) return 0;
      if (name == "pick") {
        // pick(i, v0, v1, ...): the value numbered i.
        if (args.size() < 2) return Error("pick(i, v0, v1, ...) needs an index and a value");
        if (args[0] < 0 || args[0] + 1 >= (long long)args.size())
          return Error("pick index " + std::to_string(args[0]) + " is not among its " +
                       std::to_string(args.size() - 1) + " values");
        return args[size_t(args[0] + 1)];
      }
      if (name == "min" || name == "max") {
        if (args.empty()) return Error(name + "() needs a value");
        long long v = args[0];
        for (long long a : args) v = name == "min" ? std::min(v, a) : std::max(v, a);
        return v;
      }
      return Error("'" + name + "' is not a function (pick, min, max)");
    }
  };

  static bool Number(const std::string& s, long long* v) {
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size() || s.size() > 14) return false;
    for (size_t j = i; j < s.size(); ++j)
      if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
    *v = std::stoll(s);
    return true;
  }

  const std::string* Lookup(const std::string& name) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto found = it->find(name);
      if (found != it->end()) return &found->second;
    }
    return nullptr;
  }

  bool Value(const SourceLine* line, const std::string& expr, long long* v) {
    Eval e{this, line, expr, 0, true, {}};
    *v = e.Or();
    e.Space();
    if (e.ok && e.i != expr.size()) e.Error("'" + expr.substr(e.i) + "' after an expression");
    if (!e.ok) return Fail(line, e.problem + " in '" + expr + "'");
    return true;
  }

  // The line with each {expression} replaced: a name stands for its value as
  // it is, anything else is computed as a whole number.
  bool Substitute(const SourceLine* line, const std::string& text, std::string* result) {
    result->clear();
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '}') return Fail(line, "a '}' without its '{'");
      if (text[i] != '{') {
        result->push_back(text[i]);
        continue;
      }
      const size_t close = text.find('}', i);
      if (close == std::string::npos) return Fail(line, "a '{' without its '}'");
      std::string expr = text.substr(i + 1, close - i - 1);
      const std::vector<std::string> words = Words(expr);
      const std::string* named = words.size() == 1 && IsName(words[0]) ? Lookup(words[0]) : nullptr;
      std::string word;
      if (named) {
        *result += *named;
      } else if (!PickWord(line, expr, &word)) {
        return false;
      } else if (!word.empty()) {
        *result += word;
      } else {
        long long v = 0;
        if (!Value(line, expr, &v)) return false;
        *result += std::to_string(v);
      }
      i = close;
    }
    return true;
  }

  // {pick(i, a, b, ...)} whose values are words rather than numbers (such as
  // colours): the word numbered i, in *word; *word stays empty for any other
  // expression.
  bool PickWord(const SourceLine* line, const std::string& expr, std::string* word) {
    std::vector<std::string> words = Words(expr);
    std::string s;
    for (const std::string& w : words) s += w;
    if (s.compare(0, 5, "pick(") != 0 || s.back() != ')') return true;
    std::vector<std::string> args;
    int depth = 0;
    std::string arg;
    for (size_t i = 5; i + 1 < s.size(); ++i) {
      if (s[i] == '(') ++depth;
      if (s[i] == ')') --depth;
      if (s[i] == ',' && depth == 0) {
        args.push_back(arg);
        arg.clear();
      } else {
        arg += s[i];
      }
    }
    args.push_back(arg);
    bool words_only = args.size() >= 2;
    for (size_t i = 1; i < args.size(); ++i) {
      long long v = 0;
      words_only = words_only && !args[i].empty() && !Number(args[i], &v) && !Lookup(args[i]) &&
                   args[i].find_first_of("+-*/%()<>=!&|") == std::string::npos;
    }
    if (!words_only) return true;
    long long index = 0;
    if (!Value(line, args[0], &index)) return false;
    if (index < 0 || index + 1 >= (long long)args.size())
      return Fail(line, "pick index " + std::to_string(index) + " is not among its " +
                            std::to_string(args.size() - 1) + " values in '" + expr + "'");
    *word = args[size_t(index + 1)];
    return true;
  }

  // --- blocks -------------------------------------------------------------

  bool Body(const std::vector<Node>& body, int depth) {
    for (const Node& node : body)
      if (!One(node, depth)) return false;
    return true;
  }

  bool One(const Node& node, int depth) {
    const SourceLine* line = node.line;
    if (++steps_ > kMaxSteps) return Fail(line, "the description runs beyond " + std::to_string(kMaxSteps) + " steps");
    const std::string& w = line->words[0];
    if (w == "define") {
      // define NAME PARAM...: the lines up to enddefine, expanded where called.
      if (line->words.size() < 2 || !IsName(line->words[1])) return Fail(line, "usage: define NAME PARAM...");
      for (size_t i = 2; i < line->words.size(); ++i)
        if (!IsName(line->words[i])) return Fail(line, "'" + line->words[i] + "' is not a parameter name");
      templates_[line->words[1]] = {std::vector<std::string>(line->words.begin() + 2, line->words.end()), &node};
      return true;
    }
    std::string text;
    if (!Substitute(line, line->text, &text)) return false;
    const std::vector<std::string> words = Words(text);
    if (w == "for") {
      // for NAME FIRST LAST: the lines up to next, once for each value.
      long long first = 0, last = 0;
      if (words.size() != 4 || !IsName(words[1]) || !Number(words[2], &first) || !Number(words[3], &last))
        return Fail(line, "usage: for NAME FIRST LAST (numbers), then lines, then next");
      if (last - first >= kMaxLoop) return Fail(line, "a loop of more than " + std::to_string(kMaxLoop) + " turns");
      for (long long v = first; v <= last; ++v) {
        scopes_.push_back({{words[1], std::to_string(v)}});
        const bool ok = Body(node.body, depth);
        scopes_.pop_back();
        if (!ok) return false;
      }
      return true;
    }
    if (w == "if") {
      // if EXPRESSION: the lines up to else or endif when it is not 0.
      long long v = 0;
      if (words.size() < 2) return Fail(line, "usage: if EXPRESSION, then lines, then endif");
      if (!Value(line, text.substr(text.find("if") + 2), &v)) return false;
      return Body(v ? node.body : node.otherwise, depth);
    }
    if (w == "let") {
      // let NAME VALUE: a name for the rest of the enclosing block.
      if (words.size() != 3 || !IsName(words[1])) return Fail(line, "usage: let NAME VALUE");
      scopes_.back()[words[1]] = words[2];
      return true;
    }
    if (w == "call") {
      // call NAME ARG...: a template's lines with its parameters named.
      if (words.size() < 2) return Fail(line, "usage: call NAME ARG...");
      auto t = templates_.find(words[1]);
      if (t == templates_.end()) return Fail(line, "'" + words[1] + "' is not a template defined above");
      if (words.size() - 2 != t->second.params.size())
        return Fail(line, "'" + words[1] + "' takes " + std::to_string(t->second.params.size()) + " arguments, not " +
                              std::to_string(words.size() - 2));
      if (depth >= kMaxDepth) return Fail(line, "templates call each other more than 32 deep");
      std::map<std::string, std::string> args;
      for (size_t i = 0; i < t->second.params.size(); ++i) args[t->second.params[i]] = words[i + 2];
      scopes_.push_back(std::move(args));
      const bool ok = Body(t->second.node->body, depth + 1);
      scopes_.pop_back();
      return ok;
    }
    if (out_->size() >= kMaxLines) return Fail(line, "the description grows beyond " + std::to_string(kMaxLines) + " lines");
    out_->push_back({text, name_ + ":" + std::to_string(line->number)});
    return true;
  }

  std::string name_;
  std::vector<ExpandedLine>* out_;
  std::string* error_;
  std::vector<SourceLine> lines_;
  std::vector<std::map<std::string, std::string>> scopes_;
  std::map<std::string, Template> templates_;
  Node root_;
  long long steps_ = 0;
};

}  // namespace

bool Expand(const std::string& name, const std::string& text, std::vector<ExpandedLine>* out, std::string* error) {
  out->clear();
  Expander expander(name, out, error);
  if (!expander.Run(text)) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace bmpgen
