// What the sidebar's changes raise in the root: one sound cue, desktop notifications and the
// notice cards, which the notice stack draws over the page.
#include <algorithm>
#include <chrono>

#include "remote/connection.h"
#include "state/shell_prefs.h"
#include "state/notices/sounds.h"
#include "views/app/app.h"
#include "views/sidebar/state.h"

namespace app {

void CorvexApp::build_notice_stack(gui::Context<CorvexApp>& cx) {
  if (!connection) return;
  notices::NoticeHooks hooks;
  // The hooks live on inside the stack after this call returns, so they hold the root weakly
  // instead of keeping it alive.
  auto weak = cx.weak_entity();
  hooks.forget = [weak](const std::string& key, std::uint64_t stamp, gui::App& app) {
    weak.update(app, [&](CorvexApp& me, gui::Context<CorvexApp>&) {
      me.reactions.forget_notice(key, stamp);
      // Matched by agent and generation, so an entry raised later for the same agent under another
      // generation stays.
      std::erase_if(me.shown_notices, [&](const attention::NoticeEntry& e) { return e.agent == key && e.generation == stamp; });
    });
  };
  hooks.open = [weak](const std::string& key, gui::App& app) {
    weak.update(app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
      if (gui::Window* w = c.app().window(me.window_id)) me.open_agent(key, *w, c);
    });
  };
  hooks.keep_above = "reconnecting-pill";
  notice_stack = notices::NoticeStack::make(cx.app(), sidebar, api::ApiClient(connection), std::move(hooks));
}

// Gathers the inputs afresh, lets reactions work through the sidebar's present state, then sends
// the notice stack just the difference between shown_notices and the new list.
void CorvexApp::react_to_sidebar(gui::Context<CorvexApp>& cx) {
  views::ReactionInputs in;
  in.muted = session.muted_agents;
  in.focused = window_active;
  in.studio = state::app_mode::current() == api::AppMode::Studio;
  in.minute_of_day = sounds::local_minute_of_day(std::chrono::system_clock::now());
  in.now = cx.app().now();
  if (connection) in.host = connection->host().id;
  in.window = window_id;
  reactions.on_sidebar_changed(sidebar.read(cx), in, cx.app());
  // While there is no stack, shown_notices is left as it was, so notices raised meanwhile still
  // count as new once a stack exists.
  if (!notice_stack || reactions.notices() == shown_notices) return;
  // The stack takes what left and what is new; the cards that stay keep their place.
  const std::vector<attention::NoticeEntry>& next = reactions.notices();
  auto holds = [](const std::vector<attention::NoticeEntry>& list, const attention::NoticeEntry& e) {
    return std::find(list.begin(), list.end(), e) != list.end();
  };
  // A key raised again is pushed anew (its countdown restarts), not dismissed first.
  std::vector<std::string> removed;
  for (const auto& e : shown_notices)
    if (std::none_of(next.begin(), next.end(), [&](const attention::NoticeEntry& n) { return n.agent == e.agent; }))
      removed.push_back(e.agent);
  std::vector<attention::NoticeEntry> added;
  // With A and B shown, and a list that now holds a changed entry for A plus a new C, removed is B
  // and added is the changed A and C. Removal goes by agent, addition by the whole entry.
  for (const auto& e : next)
    if (!holds(shown_notices, e)) added.push_back(e);
  shown_notices = next;
  notice_stack->update(cx.app(), [&](notices::NoticeStack& s, gui::Context<notices::NoticeStack>& c) { s.sync(removed, added, c); });
}

// The key is tried as a conversation id first, then as a shell agent's pane id. A key that neither
// list holds does nothing.
void CorvexApp::open_agent(const std::string& key, gui::Window& window, gui::Context<CorvexApp>& cx) {
  const sidebar::Sidebar& bar = sidebar.read(cx);
  for (const auto& c : bar.conversations)
    if (c.id == key) return reveal_location(c.space_id, std::nullopt, std::nullopt, c.id, window, cx);
  for (const auto& a : bar.shell_agents)
    if (a.pane_id == key) return reveal_location(a.space_id, a.tab_id, a.pane_id, std::nullopt, window, cx);
}

}  // namespace app
