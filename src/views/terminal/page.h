#pragma once
// The free terminal page: one shell the hub runs in a folder outside any space, with a header
// (folder, branch, "make a space", "close") above its live terminal view. The page never writes to
// the hub: its buttons raise events that the application hands to the sidebar.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/element.h"
#include "views/terminal/view.h"

namespace views {

struct FreeTerminalEvent {
  struct Showing {
    std::optional<std::string> id;  // none: the hub lists no free terminal
  };
  struct MakeSpace {
    std::string id;
  };
  struct Close {
    api::FreeTerminal terminal;
  };
  std::variant<Showing, MakeSpace, Close> v;
};

namespace free_terminal {
// The page title of a folder: its last named component, "/" for the root or an empty folder.
std::string title(std::string_view folder);
// The socket target of a free terminal: the pane shell endpoint under the pane id "free:{id}".
api::ShellTarget shell_target(const api::ApiClient& api, const std::string& id, std::uint16_t cols, std::uint16_t rows);
}  // namespace free_terminal

class FreeTerminalPage {
 public:
  using Event = FreeTerminalEvent;

  // The page for free terminal `terminal_id` of the host `api`; it loads the list at once.
  static gui::Entity<FreeTerminalPage> create(gui::App& app, api::ApiClient api, std::string terminal_id);
  FreeTerminalPage(gui::Context<FreeTerminalPage>& cx, api::ApiClient api, std::string terminal_id);

  void show(const std::string& id, gui::Context<FreeTerminalPage>& cx);
  void set_space_folders(std::vector<std::string> folders, gui::Context<FreeTerminalPage>& cx);
  // The "terminals" change topic moved: load again now.
  void wake();
  void store_terminals(api::Result<std::vector<api::FreeTerminal>> answer, gui::Context<FreeTerminalPage>& cx);
  gui::AnyElement render(gui::Window& w, gui::Context<FreeTerminalPage>& cx);

  const std::string& terminal_id() const { return terminal_id_; }
  const std::vector<api::FreeTerminal>& terminals() const { return terminals_; }
  const std::map<std::string, gui::Entity<TerminalView>>& views() const { return views_; }

 private:
  FreeTerminalPage(gui::Context<FreeTerminalPage>& cx, api::ApiClient api, std::string terminal_id,
                   std::pair<gui::Sender<bool>, gui::Receiver<bool>> wake);
  std::string terminal_id_;
  std::vector<api::FreeTerminal> terminals_;
  std::vector<std::string> space_folders_;
  api::ApiClient api_;
  std::map<std::string, gui::Entity<TerminalView>> views_;
  bool focus_requested_ = true;
  gui::Sender<bool> wake_;
  gui::Task<void> loader_;
};

}  // namespace views
