/*
 * Builds a real workbench in a test window, replaces the services around it with recorders, and
 * lets it talk to the shared fixture hub. A test sets routes with `route`, opens with `open` or
 * `open_web`, changes the workbench through `act`, and then reads the model, the recorded
 * questions and events, and the hub's log. Each test gets a new Bench, but the hub and its routes
 * outlive it, so the fixture resets the hub before each one.
 */
#pragma once
// A workbench in a test window against the fixture hub's demo data, with a fake pool and confirm
// dialog, the application's file drafts, and the hub's request log.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../remote/hub_process.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "state/documents/file_drafts.h"
#include "state/workbench/app_tabs.h"
#include "views/workbench/workbench.h"

namespace wb_test {

using views::workbench::Workbench;
using views::workbench::WorkbenchEvent;

corvex::test::HubProcess& hub();

// Knows only the terminals a test puts into `terminals`, and logs the calls that would change a
// view, in the order they came.
struct FakePool : views::workbench::PaneViews {
  std::set<std::string> terminals;
  std::vector<std::string> log;
  bool has_terminal(const std::string& key) const override { return terminals.count(key) > 0; }
  void recheck_connection(const std::string& key) override { log.push_back("recheck " + key); }
  void repaint(const std::string& key) override { log.push_back("repaint " + key); }
  void remove(const std::string& key) override {
    terminals.erase(key);
    log.push_back("remove " + key);
  }
};

// One request from the hub's log. Equality covers all four fields, so an expected value must name
// the status as well; it stays 0 when the log has none.
struct Seen {
  std::string method;
  std::string path;
  std::string body;
  int status = 0;
  bool operator==(const Seen&) const = default;
};
// Lets a failed comparison print the request in readable form.
inline std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << s.method << " " << s.path << " " << s.body << " -> " << s.status;
}

// Members are destroyed in reverse order, so the subscriptions, window and entities go before the
// application `t` they belong to.
struct Bench {
  gui::TestApp t;
  std::shared_ptr<FakePool> pool = std::make_shared<FakePool>();
  // Set before `open`: the workbench gets the application's pool and shows live views.
  std::shared_ptr<views::TerminalPool> live_pool;
  // Set before `open`: the application's context panel.
  views::workbench::ContextPanelHooks context_panel;
  std::vector<views::workbench::Confirmation> asked;
  // Calling it answers yes; leaving it alone is the same as not answering. It is empty until the
  // first question, and calling it then throws.
  std::function<void()> confirm;  // the last question's continuation
  std::vector<std::string> canvas_log;
  std::vector<WorkbenchEvent> events;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::Entity<Workbench>> wb;
  std::optional<gui::TestWindow> w;
  std::vector<gui::Subscription> subs;

  // Makes a new connection on each call, with the address and token of the running hub.
  static api::ApiClient client() {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    return api::ApiClient(corvex::remote::Connection::create(h));
  }

  static api::SpaceSummary web(std::vector<api::TabSummary> tabs = {}) {
    api::SpaceSummary s;
    s.id = "s-web";
    s.name = "web";
    s.path = "/home/dev/web";
    s.tabs = std::move(tabs);
    return s;
  }

  // Opens the workbench and lets its first loads finish.
  void open(Workbench::Options o, bool wait = true) {
    if (live_pool) o.services.pool = live_pool;
    else o.services.pool = pool;
    // This and the other callbacks hold `this`, so a Bench must not be moved or copied once it is
    // open.
    o.services.confirm = [this](gui::Window&, gui::App&, views::workbench::Confirmation c, std::function<void()> go) {
      asked.push_back(std::move(c));
      confirm = std::move(go);
    };
    // Reads `ask` at the time of the call, so a test may change it after opening.
    o.services.agent_ask = [this] { return ask; };
    o.services.context_panel = context_panel;
    o.services.canvas.remember = [this](const std::string& id, bool open) {
      canvas_log.push_back(std::string(open ? "remember open " : "remember closed ") + id);
    };
    o.services.canvas.open = [this](const std::string& key, const std::string& name) {
      canvas_log.push_back("open " + key + " " + name);
    };
    o.services.canvas.close = [this] { canvas_log.push_back("close"); };
    o.services.canvas.sync = [this](const auto& tabs, const auto&, const auto&) {
      canvas_log.push_back("sync " + std::to_string(tabs.size()));
    };
    kit::init_dialogs(t.app());
    wb = Workbench::make(t.app(), std::move(o));
    // Subscribes before the window exists, so events sent while it opens and loads are recorded
    // too.
    subs.push_back(t.app().subscribe_entity<WorkbenchEvent>(wb->id(), [this](gui::App&, const WorkbenchEvent& e) { events.push_back(e); }));
    root = kit::Root::make(t.app(), gui::AnyView(*wb));
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    // Without waiting, the first loads are still on their way when this returns.
    if (wait) settle();
  }
  void open_web(std::optional<std::string> tab = {}, std::optional<std::string> pane = {},
                std::optional<std::string> conversation = {}, bool wait = true) {
    open(Workbench::Options{client(), web(), {}, tab, pane, conversation}, wait);
  }

  // File drafts of panes (pane id -> changed), as a pane's file view keeps them.
  void set_drafts(const std::map<std::string, bool>& drafts) {
    t.app().update([&](gui::App& cx) {
      // Every draft is for the one path "/f", the path `has_draft` looks up.
      for (const auto& [pane, modified] : drafts) file_drafts::set(cx, pane, file_drafts::FileDraft{"/f", "", {}, 0, modified});
    });
  }
  bool has_draft(const std::string& pane) { return file_drafts::get(t.app(), pane, "/f").has_value(); }

  // Runs until the hub answered and the answers are applied.
  void settle() {
    // More than one round, because applying an answer can start further work.
    for (int i = 0; i < 3; ++i) t.run_until_parked();
  }

  // Runs `f` inside an update of the workbench and settles before it returns. What holds only
  // until the hub answers has to be checked within `f`.
  template <class F>
  void act(F f) {
    t.app().update([&](gui::App& cx) {
      wb->update(cx, [&](Workbench& me, gui::Context<Workbench>& c) { f(me, w->window(), c); });
    });
    settle();
  }
  const Workbench& model() { return wb->read(t.app()); }
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    // Copies the texts, so the result stays valid after the notifications change.
    for (const auto& n : root->read(t.app()).notifications()) out.push_back(std::string(n.str()));
    return out;
  }
  std::size_t changed_events() const {
    std::size_t n = 0;
    for (const auto& e : events) n += std::holds_alternative<views::workbench::event::Changed>(e) ? 1 : 0;
    return n;
  }

  // Requests the hub received since the last reset, outside `/__fixture/` and the connection's
  // probe, optionally of one method.
  static std::vector<Seen> requests(const std::string& method = "") {
    std::vector<Seen> out;
    json::Value log = hub().requests();
    // A log that is not a list reads as no requests.
    if (!log.is_array()) return out;
    for (const json::Value& e : log.as_array()) {
      Seen s;
      // An entry must have a method and a path, as both are read without a check; body and status
      // may be absent.
      s.method = e.find("method")->as_string();
      s.path = e.find("path")->as_string();
      if (const json::Value* b = e.find("body"); b && b->is_string()) s.body = b->as_string();
      if (const json::Value* st = e.find("status"); st) s.status = static_cast<int>(st->get_u64().value_or(0));
      if (s.path == "/api/server") continue;  // the connection's own probe
      if (method.empty() || s.method == method) out.push_back(std::move(s));
    }
    return out;
  }
  // Requests other than the loaders' reads.
  static std::vector<Seen> writes() {
    std::vector<Seen> out;
    for (auto& s : requests()) {
      // Any method but GET counts as a write.
      if (s.method != "GET") out.push_back(std::move(s));
    }
    return out;
  }
  // `rest` is the inside of a JSON object without its braces, such as "status":204,"empty":true.
  // It and the other strings are pasted in as they are, so quotes in them must already be escaped.
  // `times` is passed on as the route's count.
  static void route(const std::string& method, const std::string& path, const std::string& rest, int times = 1) {
    hub().add_route("{\"method\":\"" + method + "\",\"path\":\"" + path + "\",\"times\":" + std::to_string(times) + "," + rest + "}");
  }

  bool ask = false;
};

class WorkbenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so no test goes on without a
    // hub.
    ASSERT_TRUE(hub().started());
    hub().reset();
  }
  Bench b;
};

}  // namespace wb_test
