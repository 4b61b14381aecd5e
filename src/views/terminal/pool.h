#pragma once
// The application's one store of live pane views: terminals and chats stay alive while the user
// moves between tabs and pages, so coming back shows the same view without a reconnect.
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "gui/element.h"
#include "state/terminal/pool.h"
#include "views/terminal/view.h"

namespace views {

struct PooledView {
  struct Terminal {
    gui::Entity<TerminalView> view;
  };
  struct Chat {
    gui::AnyView view;
  };
  std::variant<Terminal, Chat> v;
  const gui::Entity<TerminalView>* terminal() const {
    auto* t = std::get_if<Terminal>(&v);
    return t ? &t->view : nullptr;
  }
};

class TerminalPool {
 public:
  // Keys: "shell:{pane id}", "agent:{conversation id}" (terminals), "chat:{conversation id}".
  void add(const std::string& key, PooledView view);
  const PooledView* get(const std::string& key) const;
  void remove(const std::string& key);
  // The step every page runs with the keys it shows: drops ended terminals that were not on screen
  // in the previous step, forgets the least recent beyond the limit and tells each terminal whether
  // it is visible.
  void sync(const std::vector<std::string>& wanted, gui::App& app);

  const terminal_pool::PoolKeys& keys() const { return keys_; }
  std::size_t size() const { return views_.size(); }

 private:
  terminal_pool::PoolKeys keys_;
  std::map<std::string, PooledView> views_;
};

}  // namespace views
