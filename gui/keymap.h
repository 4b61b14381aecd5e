#pragma once
// Key bindings: keystroke sequences bound to actions in key-context predicates.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/action.h"
#include "gui/input.h"
#include "gui/result.h"
#include "gui/shared_string.h"

namespace gui {

// The key context of one element: names ("Terminal") and key=value pairs ("mode=full").
class KeyContext {
 public:
  KeyContext() = default;
  // "Terminal", "Editor mode=full": whitespace-separated names and pairs.
  static KeyContext parse(std::string_view text);
  void add(SharedString name) { entries_.push_back({std::move(name), {}}); }
  void set(SharedString key, SharedString value) { entries_.push_back({std::move(key), std::move(value)}); }
  bool contains(std::string_view name) const;
  std::optional<std::string_view> get(std::string_view key) const;
  bool empty() const { return entries_.empty(); }
  void extend(const KeyContext& other) { entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end()); }

 private:
  struct Entry {
    SharedString key, value;
  };
  std::vector<Entry> entries_;
};

// A predicate over the key contexts of the focused path, root first:
//   "Terminal", "!Input", "A && (B || !C)", "mode == full", "mode != full".
// A name holds when any context on the path has it; "!X" holds when none has it.
class KeyContextPredicate {
 public:
  static Result<KeyContextPredicate> parse(std::string_view text);

  bool eval(std::span<const KeyContext> path) const;
  // How deep the binding sits: the deepest context on the path that one of the predicate's
  // positive names comes from; -1 when it names none there. Deeper bindings win.
  int depth(std::span<const KeyContext> path) const;
  std::string text() const;

  struct Node;

 private:
  std::shared_ptr<const Node> root_;
};

class KeyBinding {
 public:
  // "ctrl-k", "g s", "ctrl-k ctrl-s"; context may be empty (everywhere). Fails on a malformed
  // keystroke or predicate.
  static Result<KeyBinding> create(std::string_view keystrokes, std::unique_ptr<Action> action,
                                   std::string_view context = {});
  KeyBinding(std::vector<Keystroke> keystrokes, std::shared_ptr<const Action> action,
             std::optional<KeyContextPredicate> context);

  const std::vector<Keystroke>& keystrokes() const { return keystrokes_; }
  const Action& action() const { return *action_; }
  const std::shared_ptr<const Action>& action_ptr() const { return action_; }
  const std::optional<KeyContextPredicate>& context() const { return context_; }
  std::string keystrokes_text() const;
  bool is_no_action() const;

 private:
  std::vector<Keystroke> keystrokes_;
  std::shared_ptr<const Action> action_;
  std::optional<KeyContextPredicate> context_;
};

class Keymap {
 public:
  void add(std::vector<KeyBinding> bindings);
  void clear();
  // Removes every binding of the action named `name`.
  void remove_action(std::string_view name);
  const std::vector<KeyBinding>& bindings() const { return bindings_; }
  // Bindings of an equal action, last added first (for showing shortcuts).
  std::vector<const KeyBinding*> bindings_for_action(const Action& action) const;
  uint64_t version() const { return version_; }

  struct Match {
    // Complete matches, best first: deeper context first, then the last added.
    std::vector<const KeyBinding*> bindings;
    // Some binding continues the sequence at least as deep as the best complete match.
    bool pending = false;
  };
  Match match(std::span<const Keystroke> input, std::span<const KeyContext> path) const;

 private:
  std::vector<KeyBinding> bindings_;
  uint64_t version_ = 0;
};

}  // namespace gui
