// The root view's tasks: the event-stream thread and the dispatch of its events, the channel
// tasks that apply them, the closed-entry task and the pairing links.
#include "api/client.h"
#include "gui/window.h"
#include "json/json.h"
#include "kit/root.h"
#include "state/app/instance.h"
#include "remote/events.h"
#include "state/changes.h"
#include "views/app/app.h"
#include "views/overview/page.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/pulls_section.h"
#include "views/app/dispatch.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/workbench_canvas.h"
#include "views/chat/inbox.h"
#include "views/listing/page.h"
#include "views/terminal/page.h"

namespace app {

namespace {

std::optional<json::Value> parse(const std::string& data) {
  auto value = json::parse(data);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::string type_of(const std::optional<json::Value>& value) {
  if (!value) return {};
  const json::Value* type = value->find("type");
  return type && type->is_string() ? type->as_string() : std::string();
}

// Takes every signal already waiting, so that a burst gives one wake-up.
void drain(gui::Receiver<Signal>& rx) {
  while (rx.try_recv()) {
  }
}

// Runs `react` in the root once per burst of signals; ends with the channel or the root.
gui::Task<void> follow_signals(gui::Receiver<Signal> rx, gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx,
                               void (*react)(CorvexApp&, gui::Context<CorvexApp>&)) {
  for (;;) {
    std::optional<Signal> got = co_await rx.recv();
    if (!got) co_return;
    drain(rx);
    gui::App* app = cx.app();
    if (!app) co_return;
    if (!self.update(*app, [react](CorvexApp& me, gui::Context<CorvexApp>& c) { react(me, c); })) co_return;
  }
}

}  // namespace

void dispatch_event(const std::string& data, const EventSenders& senders) {
  std::optional<json::Value> value = parse(data);
  std::string type = type_of(value);
  if (type == "pull-requests") {
    senders.pull_requests.send(Signal{});
    senders.refresh.send(Signal{});
  }
  if (auto message = inbox::read_message_event(data)) senders.messages.send(*message);
  if (type == "git" || type == "conversation-seen") senders.refresh.send(Signal{});
  json::Value null_value;
  if (auto topic = changes::read_change_event(value ? *value : null_value)) {
    using changes::ChangeTopic;
    if (*topic == ChangeTopic::Workspaces || *topic == ChangeTopic::Spaces || *topic == ChangeTopic::Tabs ||
        *topic == ChangeTopic::Conversations || *topic == ChangeTopic::ShellAgents)
      senders.refresh.send(Signal{});
    if (*topic == ChangeTopic::Terminals) senders.terminals.send(Signal{});
  }
  if (type == "codebase") {
    std::vector<std::string> ids;
    if (const json::Value* list = value->find("spaceIds"); list && list->is_array())
      for (const json::Value& id : list->as_array())
        if (id.is_string()) ids.push_back(id.as_string());
    senders.codebase.send(std::move(ids));
  }
}

void CorvexApp::take_closed_entry(state::ClosedEntry entry, gui::App& cx) {
  closed.record(std::move(entry));
  session.closed_tabs = closed.session_entries();
  write_session(cx);
}

void CorvexApp::start_tasks(gui::Context<CorvexApp>& cx) {
  // The closed entries of this window's own sidebar: a channel per root, so that an entry closed
  // on one host is never reopened on another window's host.
  // Not a structured binding: clang cannot capture one in the lambda below.
  auto closed_channel = gui::channel<state::ClosedEntry>();
  auto closed_tx = std::move(closed_channel.first);
  auto closed_rx = std::move(closed_channel.second);
  closed_sender = closed_tx;
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.hooks.closed_entries.emplace(closed_tx); });
  closed_entries_task = cx.spawn([rx = std::move(closed_rx)](gui::WeakEntity<CorvexApp> self,
                                                             gui::AsyncApp cx) mutable -> gui::Task<void> {
    for (;;) {
      std::optional<state::ClosedEntry> entry = co_await rx.recv();
      if (!entry) co_return;
      gui::App* app = cx.app();
      if (!app) co_return;
      if (!self.update(*app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) { me.take_closed_entry(std::move(*entry), c.app()); }))
        co_return;
    }
  });

  auto [refresh_tx, refresh_rx] = gui::channel<Signal>();
  auto [pulls_tx, pulls_rx] = gui::channel<Signal>();
  auto [message_tx, message_rx] = gui::channel<inbox::MessageEvent>();
  auto [codebase_tx, codebase_rx] = gui::channel<std::vector<std::string>>();
  auto [terminals_tx, terminals_rx] = gui::channel<Signal>();
  if (connection) {
    auto senders = std::make_shared<EventSenders>(EventSenders{refresh_tx, pulls_tx, message_tx, codebase_tx, terminals_tx});
    corvex::remote::EventStreamInputs inputs;
    inputs.connection = connection;
    // The thread ends with the root view, not at some later event.
    inputs.stopped = [flag = stopped] { return flag->load(); };
    inputs.dispatch = [senders](const std::string& data) { dispatch_event(data, *senders); };
    corvex::remote::events::start_event_stream(std::move(inputs));
  }
  refresh_tx.close();
  pulls_tx.close();
  message_tx.close();
  codebase_tx.close();
  terminals_tx.close();

  // The free terminal page loads its list again when the hub's terminals change.
  cx.spawn([rx = std::move(terminals_rx)](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) mutable {
      return follow_signals(std::move(rx), std::move(self), std::move(cx), [](CorvexApp& me, gui::Context<CorvexApp>& c) {
        if (const auto* page = me.page.as<main_page::FreeTerminal>())
          page->view.update(c, [](views::FreeTerminalPage& p, gui::Context<views::FreeTerminalPage>&) { p.wake(); });
      });
    }).detach();

  cx.spawn([rx = std::move(codebase_rx)](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) mutable -> gui::Task<void> {
      for (;;) {
        std::optional<std::vector<std::string>> ids = co_await rx.recv();
        gui::App* app = cx.app();
        if (!ids || !app) co_return;
        bool alive = self.update(*app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
          const auto* overview = me.page.as<main_page::SpaceOverview>();
          if (!overview) return;
          using views::pages::overview::SpaceOverviewPage;
          const std::string& space = overview->view.read(c).space_id;
          if (std::find(ids->begin(), ids->end(), space) == ids->end()) return;
          overview->view.update(c, [](SpaceOverviewPage& p, gui::Context<SpaceOverviewPage>& pc) { p.reload_codebase(pc); });
        });
        if (!alive) co_return;
      }
    }).detach();
  cx.spawn([rx = std::move(message_rx)](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) mutable -> gui::Task<void> {
      for (;;) {
        std::optional<inbox::MessageEvent> message = co_await rx.recv();
        gui::App* app = cx.app();
        if (!message || !app) co_return;
        const canvas::MessageEnd from{message->from.conversation_id, message->from.pane_id};
        const canvas::MessageEnd to{message->to.conversation_id, message->to.pane_id};
        bool alive = self.update(*app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
          // The agents canvas of the page shown: the listing's, the overview's or the workbench's.
          auto fly = [&](const gui::Entity<canvas::AgentCanvas>& canvas) {
            canvas.update(c, [&](canvas::AgentCanvas& a, gui::Context<canvas::AgentCanvas>& ac) { a.add_message(from, to, ac); });
          };
          if (const auto* list = me.page.as<main_page::Listing>()) {
            list->view.update(c, [&](listing::ListingPage& p, gui::Context<listing::ListingPage>& lc) {
              p.add_message(from, to, lc);
            });
          } else if (const auto* overview = me.page.as<main_page::SpaceOverview>()) {
            using views::pages::overview::OverviewView;
            const auto& shown = overview->view.read(c);
            if (shown.view != OverviewView::Canvas || !shown.canvas) return;
            if (auto canvas = shown.canvas->downcast<canvas::AgentCanvas>()) fly(*canvas);
          } else if (me.page.as<main_page::Workbench>()) {
            if (auto held = me.workbench_canvas.lock())
              if (const auto& canvas = held->canvas()) fly(*canvas);
          }
        });
        if (!alive) co_return;
      }
    }).detach();
  // The hub's pull requests changed: the sidebar reloads them (silently), once per burst.
  cx.spawn([rx = std::move(pulls_rx)](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) mutable {
      return follow_signals(std::move(rx), std::move(self), std::move(cx), [](CorvexApp& me, gui::Context<CorvexApp>& c) {
        me.sidebar.update(c, [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& sc) { sidebar::pulls::refresh_all(s, false, sc); });
      });
    }).detach();
  refresh_task = cx.spawn([rx = std::move(refresh_rx)](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) mutable {
    return follow_signals(std::move(rx), std::move(self), std::move(cx),
                          [](CorvexApp& me, gui::Context<CorvexApp>& c) { me.reload_sidebar(c); });
  });

  // Pairing links from the command line and from a second start open the add-host dialog.
  pairing_links_task = cx.spawn([](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) -> gui::Task<void> {
    for (;;) {
      std::optional<std::string> link = co_await pending_links::receiver().recv();
      gui::App* app = cx.app();
      if (!link || !app) co_return;
      bool alive = self.update(*app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
        me.pairing_links.push_back(*link);
        me.show_pairing_links(c);
      });
      if (!alive) co_return;
    }
  });
}

void CorvexApp::show_pairing_links(gui::Context<CorvexApp>& cx) {
  gui::Window* window = cx.app().window(window_id);
  if (!window || pairing_links.empty()) return;
  // A link that came with the start arrives while the window is still being built, before the
  // kit's root that holds dialogs is its root: it is shown with the first frame.
  if (!kit::root_of(*window)) {
    window->on_next_frame([weak = cx.weak_entity()](gui::Window&, gui::App& app) {
      weak.update(app, [](CorvexApp& me, gui::Context<CorvexApp>& c) { me.show_pairing_links(c); });
    });
    return;
  }
  std::string link = pairing_links.front();
  pairing_links.erase(pairing_links.begin());
  std::optional<std::string> preset;
  if (!link.empty()) preset = link;
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::add_host_dialog(s, preset, *window, c); });
  cx.notify();
}

}  // namespace app
