/*
 * Finishes a sidebar flow in the root view: each callback first lets the sidebar take its record,
 * then opens the place or the issue.
 */
#include "views/app/callbacks.h"

#include "gui/window.h"
#include "views/app/app.h"

namespace app {

void RevealCallback::operator()(gui::Window& window, gui::App& cx) const {
  root.update(cx, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
    me.sidebar.update(c, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& sc) {
      if (record) record(s);
      sc.notify();
    });
    auto text = [](const std::string& v) { return v.empty() ? std::nullopt : std::optional<std::string>(v); };
    me.reveal_location(space, text(tab), std::nullopt, text(conversation), window, c);
  });
}

void IssueOpenCallback::operator()(gui::Window& window, gui::App& cx) const {
  root.update(cx, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
    // The answer is carried out of the sidebar's update and used after it; with no record function
    // it stays false and nothing opens.
    bool open = false;
    me.sidebar.update(c, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& sc) {
      open = record && record(s);
      sc.notify();
    });
    if (open) me.open_item(state::page::Issue{issue}, window, c);
  });
}

}  // namespace app
