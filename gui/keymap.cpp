/*
 * Turns binding text into keystrokes, contexts and predicates, and decides which bindings a typed
 * sequence fires. KeyBinding::create splits the sequence at spaces, has Keystroke::parse read each
 * part and has a small recursive-descent parser build the context predicate as an immutable node
 * tree. Keymap::match then compares the typed strokes with the bindings, evaluates the predicates
 * over the path of contexts, root first, and ranks what holds by depth and by order of addition.
 * The action registry at the top is separate state: it maps names to builders and documentation.
 */
#include "gui/keymap.h"

#include <algorithm>
#include <cctype>

namespace gui {

// ---- actions

ActionRegistry::ActionRegistry() {
  add<NoAction>();
  add<FocusNext>("Moves the focus to the next tab stop");
  add<FocusPrevious>("Moves the focus to the previous tab stop");
}

// Registering a name again replaces its documentation and builder but keeps its first place in
// `order_`.
void ActionRegistry::add_named(std::string name, std::optional<std::string> documentation, ActionBuilder build) {
  // This must come before the next line, which moves `name` away and inserts the entry that
  // `count` looks for.
  if (!entries_.count(name)) order_.push_back(name);
  entries_[std::move(name)] = Entry{std::move(documentation), std::move(build)};
}

// An unknown name is an error result that quotes the name; for a known one the builder's own
// result, good or bad, is passed on as it is.
Result<std::unique_ptr<Action>> ActionRegistry::build(std::string_view name, std::string_view json) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return fail("no action named `" + std::string(name) + "`");
  return it->second.build(json);
}

bool ActionRegistry::contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }

// None has two meanings here: the name is not registered, or it was registered without
// documentation.
std::optional<std::string> ActionRegistry::documentation(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? std::nullopt : it->second.documentation;
}

// ---- keystrokes

std::optional<Keystroke> Keystroke::parse(std::string_view text) {
  // Traced for "ctrl--": the first '-' ends "ctrl", the second starts a component and so becomes
  // the key "-", giving the parts "ctrl" and "-". A lone "-" is the minus key without modifiers.
  if (text.empty()) return std::nullopt;
  Keystroke k;
  // Split at '-' but a trailing '-' (or "--") is the minus key.
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '-' && !cur.empty()) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
      if (c == '-') {  // a '-' that starts a component is the minus key itself
        parts.push_back(cur);
        cur.clear();
        // After a minus key only a separator or the end may follow. "-a" is therefore malformed,
        // as the '-' already was a whole component.
        if (i + 1 < text.size() && text[i + 1] == '-') ++i;  // its separator
        else if (i + 1 < text.size()) return std::nullopt;
      }
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  if (parts.empty()) return std::nullopt;
  // All parts but the last must be modifiers, in any order and letter case; an unknown one rejects
  // the whole text. Naming a modifier twice only sets its flag again.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = parts[i];
    for (auto& ch : m) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (m == "ctrl" || m == "control") k.modifiers.control = true;
    else if (m == "alt") k.modifiers.alt = true;
    else if (m == "shift") k.modifiers.shift = true;
    else if (m == "super" || m == "cmd" || m == "win" || m == "platform") k.modifiers.platform = true;
    else if (m == "fn") k.modifiers.function = true;
    else return std::nullopt;
  }
  // Key names are kept in lower case, since `matches` compares them exactly: "Enter" becomes
  // "enter". A single capital letter also implies shift, so "ctrl-K" and "ctrl-shift-k" give equal
  // keystrokes.
  k.key = parts.back();
  if (k.key.size() > 1)
    for (auto& ch : k.key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  else if (k.key.size() == 1 && std::isupper(static_cast<unsigned char>(k.key[0]))) {
    k.key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(k.key[0])));
    k.modifiers.shift = true;
  }
  return k;
}

// Modifiers come out in one fixed order whatever order they were written in: "shift-ctrl-k" is
// shown as "ctrl-shift-k".
std::string Keystroke::text() const {
  std::string s;
  if (modifiers.control) s += "ctrl-";
  if (modifiers.alt) s += "alt-";
  if (modifiers.shift) s += "shift-";
  if (modifiers.platform) s += "super-";
  if (modifiers.function) s += "fn-";
  return s + key;
}

bool Keystroke::matches(const Keystroke& typed) const {
  if (typed.key == key && typed.modifiers == modifiers) return true;
  // A character binding ("?", "+") matches the key that types the character, whatever shift
  // it took.
  if (typed.key_char && *typed.key_char == key && !modifiers.shift) {
    // Shift is left out of the comparison, the other modifiers are not. With "/" typed under shift
    // and `key_char` "?", the binding "?" matches, but with control held as well only "ctrl-?"
    // does. A binding that names shift itself never gets here.
    Modifiers a = modifiers, b = typed.modifiers;
    a.shift = b.shift = false;
    return a == b;
  }
  return false;
}

// ---- contexts

KeyContext KeyContext::parse(std::string_view text) {
  KeyContext c;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Reached with an empty word only when the text ends in whitespace.
    if (i == start) break;
    std::string_view word = text.substr(start, i - start);
    // Only the first '=' splits the word, so "a=b=c" sets "a" to "b=c".
    auto eq = word.find('=');
    if (eq == std::string_view::npos)
      c.add(SharedString(word));
    else
      c.set(SharedString(word.substr(0, eq)), SharedString(word.substr(eq + 1)));
  }
  return c;
}

// Looks at keys of pairs as well as plain names: after "mode=full", the name "mode" is contained
// too.
bool KeyContext::contains(std::string_view name) const {
  for (auto& e : entries_)
    if (e.key == name) return true;
  return false;
}

// Plain names are stored with an empty value and are skipped here, as is a pair like "mode=". When
// one context sets a key twice, the first non-empty value wins.
std::optional<std::string_view> KeyContext::get(std::string_view key) const {
  for (auto& e : entries_)
    if (e.key == key && !e.value.empty()) return e.value.view();
  return std::nullopt;
}

// ---- predicates

struct KeyContextPredicate::Node {
  enum class Kind { Name, Equal, NotEqual, Not, And, Or } kind;
  // `a` is the name or the key, `b` the value of a comparison.
  std::string a, b;
  // A Not keeps its operand in `left`; And and Or use both sides. The nodes are const and shared,
  // so copies of a predicate share one tree.
  std::shared_ptr<const Node> left, right;
};

namespace {
using Node = KeyContextPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

// One function per precedence level: `disjunction` calls `conjunction`, which calls `primary`, so
// "A || B && C" reads as "A || (B && C)". A null node means failure, and whoever returns it first
// has set `error`; callers just pass the null up.
struct Parser {
  std::string_view s;
  std::size_t i = 0;
  std::string error;

  void skip() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  // Consumes the token only if it comes next, though the whitespace before it is skipped either
  // way. `i` never passes the end of `s`, which `substr` requires.
  bool eat(std::string_view tok) {
    skip();
    if (s.substr(i, tok.size()) == tok) {
      i += tok.size();
      return true;
    }
    return false;
  }
  // '-' and '.' belong to names, while '=' , '!', '&' and '|' do not, so "mode==full" needs no
  // spaces.
  static bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  }
  std::string ident() {
    skip();
    std::size_t start = i;
    while (i < s.size() && ident_char(s[i])) ++i;
    return std::string(s.substr(start, i - start));
  }
  NodePtr primary() {
    skip();
    if (eat("!")) {
      // Negation takes one primary, and a comparison is part of that primary: "!mode == full"
      // means "!(mode == full)", but "!A && B" means "(!A) && B".
      auto inner = primary();
      if (!inner) return nullptr;
      return std::make_shared<Node>(Node{Node::Kind::Not, {}, {}, inner, nullptr});
    }
    if (eat("(")) {
      auto inner = disjunction();
      if (!inner) return nullptr;
      if (!eat(")")) {
        error = "expected `)`";
        return nullptr;
      }
      return inner;
    }
    std::string name = ident();
    if (name.empty()) {
      error = i < s.size() ? "unexpected `" + std::string(1, s[i]) + "`" : "unexpected end of predicate";
      return nullptr;
    }
    if (eat("==")) {
      std::string value = ident();
      // The comma operator stores the message, then returns null.
      if (value.empty()) return error = "expected a value after `==`", nullptr;
      return std::make_shared<Node>(Node{Node::Kind::Equal, name, value, nullptr, nullptr});
    }
    if (eat("!=")) {
      std::string value = ident();
      if (value.empty()) return error = "expected a value after `!=`", nullptr;
      return std::make_shared<Node>(Node{Node::Kind::NotEqual, name, value, nullptr, nullptr});
    }
    return std::make_shared<Node>(Node{Node::Kind::Name, name, {}, nullptr, nullptr});
  }
  NodePtr conjunction() {
    auto left = primary();
    // Each round wraps what was read so far, so "A && B && C" groups from the left. Once the
    // operator is consumed, an operand has to follow.
    while (left && eat("&&")) {
      auto right = primary();
      if (!right) return nullptr;
      left = std::make_shared<Node>(Node{Node::Kind::And, {}, {}, left, right});
    }
    return left;
  }
  NodePtr disjunction() {
    auto left = conjunction();
    while (left && eat("||")) {
      auto right = conjunction();
      if (!right) return nullptr;
      left = std::make_shared<Node>(Node{Node::Kind::Or, {}, {}, left, right});
    }
    return left;
  }
};

bool eval_node(const Node& n, std::span<const KeyContext> path) {
  switch (n.kind) {
    case Node::Kind::Name:
      for (auto& c : path)
        if (c.contains(n.a)) return true;
      return false;
    case Node::Kind::Equal:
    case Node::Kind::NotEqual: {
      // The deepest context that sets the key decides.
      std::optional<std::string_view> v;
      for (auto& c : path)
        if (auto x = c.get(n.a)) v = x;
      // A key that no context sets makes `==` false and `!=` true.
      bool eq = v && *v == n.b;
      return n.kind == Node::Kind::Equal ? eq : !eq;
    }
    case Node::Kind::Not: return !eval_node(*n.left, path);
    case Node::Kind::And: return eval_node(*n.left, path) && eval_node(*n.right, path);
    case Node::Kind::Or: return eval_node(*n.left, path) || eval_node(*n.right, path);
  }
  return false;
}

// `negated` flips at each Not, so names under an odd number of them give no depth while "!!A"
// counts again. For the path Window, Pane, Editor the predicate "Pane && !Input" has depth 1, the
// index of Pane.
int depth_node(const Node& n, std::span<const KeyContext> path, bool negated) {
  switch (n.kind) {
    case Node::Kind::Name:
    case Node::Kind::Equal:
      if (negated) return -1;
      // Runs from the focused end towards the root, so the first hit is the deepest one.
      for (int i = static_cast<int>(path.size()) - 1; i >= 0; --i)
        if (n.kind == Node::Kind::Name ? path[i].contains(n.a) : path[i].get(n.a) == std::optional<std::string_view>(n.b))
          return i;
      return -1;
    // An inequality gives no depth, negated or not.
    case Node::Kind::NotEqual: return -1;
    case Node::Kind::Not: return depth_node(*n.left, path, !negated);
    case Node::Kind::And:
    case Node::Kind::Or:
      return std::max(depth_node(*n.left, path, negated), depth_node(*n.right, path, negated));
  }
  return -1;
}

std::string text_node(const Node& n, bool top) {
  switch (n.kind) {
    case Node::Kind::Name: return n.a;
    case Node::Kind::Equal: return n.a + " == " + n.b;
    case Node::Kind::NotEqual: return n.a + " != " + n.b;
    case Node::Kind::Not: return "!" + text_node(*n.left, false);
    case Node::Kind::And: {
      auto s = text_node(*n.left, false) + " && " + text_node(*n.right, false);
      return s;
    }
    case Node::Kind::Or: {
      auto s = text_node(*n.left, false) + " || " + text_node(*n.right, false);
      // A nested Or needs its parentheses because `&&` binds tighter: "A && (B || C)" without them
      // would read back as "(A && B) || C". At the top they would be noise.
      return top ? s : "(" + s + ")";
    }
  }
  return {};
}
}  // namespace

Result<KeyContextPredicate> KeyContextPredicate::parse(std::string_view text) {
  Parser p{text, 0, {}};
  auto root = p.disjunction();
  p.skip();
  // The grammar stops at the first thing it cannot continue with. For "A B" it returns the node
  // for A with "B" left over, which has to be an error rather than be ignored.
  if (root && p.i != text.size()) {
    root = nullptr;
    p.error = "unexpected `" + std::string(text.substr(p.i)) + "`";
  }
  if (!root) return fail("invalid key context `" + std::string(text) + "`: " + p.error);
  KeyContextPredicate pred;
  pred.root_ = root;
  return pred;
}

// Needs the root that `parse` sets; a default-constructed predicate has none and must not be
// evaluated.
bool KeyContextPredicate::eval(std::span<const KeyContext> path) const { return eval_node(*root_, path); }
int KeyContextPredicate::depth(std::span<const KeyContext> path) const { return depth_node(*root_, path, false); }
std::string KeyContextPredicate::text() const { return text_node(*root_, true); }

// ---- bindings

KeyBinding::KeyBinding(std::vector<Keystroke> keystrokes, std::shared_ptr<const Action> action,
                       std::optional<KeyContextPredicate> context)
    : keystrokes_(std::move(keystrokes)), action_(std::move(action)), context_(std::move(context)) {}

Result<KeyBinding> KeyBinding::create(std::string_view keystrokes, std::unique_ptr<Action> action,
                                      std::string_view context) {
  std::vector<Keystroke> strokes;
  std::size_t i = 0;
  while (i < keystrokes.size()) {
    while (i < keystrokes.size() && keystrokes[i] == ' ') ++i;
    std::size_t start = i;
    while (i < keystrokes.size() && keystrokes[i] != ' ') ++i;
    if (i == start) break;
    auto k = Keystroke::parse(keystrokes.substr(start, i - start));
    if (!k) return fail("invalid keystroke `" + std::string(keystrokes.substr(start, i - start)) + "`");
    strokes.push_back(std::move(*k));
  }
  // Catches an empty text and one of spaces only.
  if (strokes.empty()) return fail("empty keystroke");
  if (!action) return fail("no action");
  std::optional<KeyContextPredicate> pred;
  // Without a context the binding holds everywhere, and `match` ranks it at depth -1.
  if (!context.empty()) {
    auto p = KeyContextPredicate::parse(context);
    if (!p) return p.error();
    pred = std::move(p.value());
  }
  // The action becomes shared here, so copies of the binding refer to one action object.
  return KeyBinding(std::move(strokes), std::shared_ptr<const Action>(std::move(action)), std::move(pred));
}

std::string KeyBinding::keystrokes_text() const {
  std::string s;
  for (auto& k : keystrokes_) {
    if (!s.empty()) s += ' ';
    s += k.text();
  }
  return s;
}

// Goes by the action's type and dereferences it unchecked: `create` refuses a null action, and
// direct users of the constructor must not pass one.
bool KeyBinding::is_no_action() const { return action_->type() == typeid(NoAction); }

// Adding may move the stored bindings, so pointers from `match` and `bindings_for_action` are
// invalid afterwards. The version rises with every call, even for an empty list.
void Keymap::add(std::vector<KeyBinding> bindings) {
  for (auto& b : bindings) bindings_.push_back(std::move(b));
  ++version_;
}

void Keymap::clear() {
  bindings_.clear();
  ++version_;
}

// The version rises even when no binding had that name.
void Keymap::remove_action(std::string_view name) {
  std::erase_if(bindings_, [&](const KeyBinding& b) { return b.action().name() == name; });
  ++version_;
}

std::vector<const KeyBinding*> Keymap::bindings_for_action(const Action& action) const {
  std::vector<const KeyBinding*> out;
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (it->action().equals(action)) out.push_back(&*it);
  return out;
}

// Sorts the bindings that hold into complete matches, as long as `input`, and longer ones that
// `input` begins. Depth -2 stands for no candidate at all, below the -1 of a binding without a
// context or with no positive name on the path.
Keymap::Match Keymap::match(std::span<const Keystroke> input, std::span<const KeyContext> path) const {
  struct Candidate {
    const KeyBinding* binding;
    int depth;
    std::size_t order;
  };
  std::vector<Candidate> full;
  int pending_depth = -2;
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    const KeyBinding& b = bindings_[i];
    const auto& ks = b.keystrokes();
    // A binding shorter than what was typed can neither complete nor continue it.
    if (ks.size() < input.size()) continue;
    bool prefix = true;
    for (std::size_t j = 0; j < input.size() && prefix; ++j) prefix = ks[j].matches(input[j]);
    if (!prefix) continue;
    int depth = -1;
    if (b.context()) {
      if (!b.context()->eval(path)) continue;
      depth = b.context()->depth(path);
    }
    if (ks.size() == input.size())
      full.push_back({&b, depth, i});
    else if (!b.is_no_action())
      pending_depth = std::max(pending_depth, depth);
  }
  std::stable_sort(full.begin(), full.end(), [](const Candidate& a, const Candidate& b) {
    // Indexes are unique, so no two candidates tie: at equal depth the binding added later comes
    // first.
    return a.depth != b.depth ? a.depth > b.depth : a.order > b.order;
  });
  Match m;
  int best_depth = full.empty() ? -2 : full.front().depth;
  // With "ctrl-k" at depth 1, a binding "ctrl-k ctrl-s" at depth 1 or 2 makes the result pending,
  // one at depth 0 does not. With no complete match any continuation is enough. A NoAction
  // continuation was not counted, so it never keeps a sequence waiting.
  m.pending = pending_depth >= best_depth && pending_depth > -2;
  // A NoAction at the best position switches the keystroke off; weaker bindings behind it do not fire.
  for (auto& c : full) {
    // The list ends at the first NoAction wherever it stands; bindings ranked before it are kept.
    if (c.binding->is_no_action()) break;
    m.bindings.push_back(c.binding);
  }
  return m;
}

}  // namespace gui
