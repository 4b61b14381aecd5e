#pragma once
// The workbench view in a test window against the fixture hub's demo data.
#include "bench.h"
#include "records.h"
#include "views/chat/inbox_watch.h"
#include "views/workbench/view.h"

namespace wbv_test {

using namespace wb_test;

class ViewTest : public WorkbenchTest {
 protected:
  gui::TestWindow& win() { return *b.w; }
  gui::Bounds<gui::Pixels> bounds(const std::string& id) {
    auto r = win().bounds_of(id);
    EXPECT_TRUE(r) << "no element " << id;
    return r.value_or(gui::Bounds<gui::Pixels>{});
  }
  bool shown(const std::string& id) { return win().bounds_of(id).has_value(); }
  // Opens the demo space on tab t-web-3 (two panes side by side, 60 : 40) and clears the log.
  void open_split() {
    b.open_web("t-web-3", "p-web-tests");
    win().draw();
    hub().control("DELETE", "/__fixture/requests");
  }
  gui::Point<gui::Pixels> at(const gui::Bounds<gui::Pixels>& r, float fx, float fy) {
    return {r.origin.x + r.size.width * fx, r.origin.y + r.size.height * fy};
  }
  // An entry of the inbox holding `count` prompts ("check m1", …) for a pane (`kind` "pane", `id`
  // the pane's) or a conversation (`id` the conversation's).
  static api::InboxEntry held_prompts(const std::string& kind, const std::string& id, int count = 1) {
    api::InboxEntry entry;
    entry.id = id;
    entry.kind = kind;
    if (kind == "pane") entry.pane_id = id;
    else entry.conversation_id = id;
    entry.delivery = "at-prompt";
    for (int i = 1; i <= count; ++i) {
      api::InboxMessage m;
      m.id = "m" + std::to_string(i);
      m.text = "check " + m.id;
      entry.messages.push_back(m);
    }
    return entry;
  }
  // The inbox as the hub would list it, and a frame drawn.
  void set_inbox(std::vector<api::InboxEntry> entries) {
    b.t.app().update([&](gui::App& a) {
      inbox::state(a);
      a.update_global<inbox::InboxState>([&](inbox::InboxState& s, gui::App&) { s.store.store(entries, {}); });
    });
    win().draw();
  }
  std::vector<std::string> sent() {
    b.settle();
    std::vector<std::string> out;
    for (const auto& s : Bench::writes()) out.push_back(s.method + " " + s.path + (s.body.empty() ? "" : " " + s.body));
    return out;
  }
};

}  // namespace wbv_test
