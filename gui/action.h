#pragma once
// Actions: named commands ("rich_field::Bold") dispatched from key bindings, menus or code.
//
//   namespace editor { GUI_ACTION(editor, Undo); }                 // carries no data
//   namespace corvex {
//   struct RunCommand : gui::ActionOf<RunCommand> {
//     static constexpr std::string_view kName = "corvex::RunCommand";
//     std::string id;
//     bool operator==(const RunCommand&) const = default;
//   };
//   }
//   app.actions().add<editor::Undo>();
//   app.actions().add<corvex::RunCommand>({}, gui::ActionRegistry::not_buildable<corvex::RunCommand>());
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "gui/result.h"

namespace gui {

class Action {
 public:
  virtual ~Action() = default;
  virtual std::string_view name() const = 0;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<Action> clone() const = 0;
  virtual bool equals(const Action& other) const = 0;
};

// The base of every action type `D`, which declares `static constexpr std::string_view kName`.
template <class D>
class ActionOf : public Action {
 public:
  std::string_view name() const override { return D::kName; }
  std::type_index type() const override { return typeid(D); }
  std::unique_ptr<Action> clone() const override {
    return std::make_unique<D>(static_cast<const D&>(*this));
  }
  // Lets an action type default its own comparison: `bool operator==(const D&) const = default;`.
  bool operator==(const ActionOf&) const { return true; }
  bool equals(const Action& other) const override {
    if (other.type() != type()) return false;
    if constexpr (std::equality_comparable<D>)
      return static_cast<const D&>(*this) == static_cast<const D&>(other);
    else
      return true;
  }
};

// An action without data: GUI_ACTION(editor, Undo) declares `struct Undo` named "editor::Undo".
#define GUI_ACTION(ns, Name)                                              \
  struct Name : ::gui::ActionOf<Name> {                                   \
    static constexpr std::string_view kName = #ns "::" #Name;             \
    bool operator==(const Name&) const { return true; }                   \
  }

// Bound to a keystroke, switches it off in that context: the keystroke is left unbound.
GUI_ACTION(gui, NoAction);

// Move the focus to the next or previous tab stop of the window (see `Div::tab_index`). An
// element on the focused path that handles them first (an editor that types a tab) keeps them.
GUI_ACTION(gui, FocusNext);
GUI_ACTION(gui, FocusPrevious);

// Builds an action from the JSON text a key map gives for it ("null" when it gives none).
using ActionBuilder = std::function<Result<std::unique_ptr<Action>>(std::string_view json)>;

class ActionRegistry {
 public:
  ActionRegistry();

  // Registers `A`. Without a builder the action carries no data and ignores the JSON.
  template <class A>
  void add(std::optional<std::string> documentation = {}, ActionBuilder build = {}) {
    if (!build)
      build = [](std::string_view) -> Result<std::unique_ptr<Action>> { return std::unique_ptr<Action>(std::make_unique<A>()); };
    add_named(std::string(A::kName), std::move(documentation), std::move(build));
  }
  void add_named(std::string name, std::optional<std::string> documentation, ActionBuilder build);

  // A builder that always fails with "<name> cannot be built from JSON".
  template <class A>
  static ActionBuilder not_buildable() {
    return [](std::string_view) -> Result<std::unique_ptr<Action>> {
      return fail(std::string(A::kName) + " cannot be built from JSON");
    };
  }

  // The action registered under `name`, built from `json`; an error when the name is unknown
  // ("no action named `x`") or the builder fails (its own text).
  Result<std::unique_ptr<Action>> build(std::string_view name, std::string_view json = "null") const;
  bool contains(std::string_view name) const;
  // Registered names in registration order.
  const std::vector<std::string>& names() const { return order_; }
  std::optional<std::string> documentation(std::string_view name) const;

 private:
  struct Entry {
    std::optional<std::string> documentation;
    ActionBuilder build;
  };
  std::map<std::string, Entry, std::less<>> entries_;
  std::vector<std::string> order_;
};

}  // namespace gui
