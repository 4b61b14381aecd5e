/*
 * Puts a page in a test window, drives it with simulated clicks, keys and clock steps, and reads
 * back the drawn scene, the notifications and the hub's request log. Actions end in settle, which
 * mixes queued app work with short real sleeps, because background threads answer in real time and
 * not by the test clock. The hub helpers share one process, whose log grows until the next reset.
 * A window must be open before clicking, typing or reading text.
 */
#include "hub_page.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "assets/assets.h"
#include "kit/kit.h"
#include "scene_text.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"

namespace test_support {

corvex::test::HubProcess& demo_hub() {
  // Built on the first call and reused by all later ones, so a program that never asks for the hub
  // builds none.
  static auto* process = new corvex::test::HubProcess({"--data", "demo", "--no-token"});
  return *process;
}

std::shared_ptr<corvex::remote::Connection> demo_connection() {
  return corvex::remote::Connection::create(corvex::remote::Host::local(demo_hub().url()));
}

api::ApiClient demo_client() { return api::ApiClient(demo_connection()); }

json::Value HubRequest::json() const {
  auto v = json::parse(body);
  return v ? std::move(*v) : json::Value();
}

std::vector<HubRequest> hub_requests() {
  std::vector<HubRequest> out;
  json::Value log = demo_hub().requests();
  if (!log.is_array()) return out;
  for (const json::Value& e : log.as_array()) {
    HubRequest r;
    if (const json::Value* m = e.find("method"); m && m->is_string()) r.method = m->as_string();
    if (const json::Value* t = e.find("target"); t && t->is_string()) r.target = t->as_string();
    if (const json::Value* b = e.find("body"); b && b->is_string()) r.body = b->as_string();
    // Without a '?' find gives npos and the whole target is kept; "/a?b=1" gives "/a".
    r.path = r.target.substr(0, r.target.find('?'));
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<HubRequest> hub_requests(std::string_view method, std::string_view path) {
  std::vector<HubRequest> out;
  for (auto& r : hub_requests())
    if (r.method == method && r.path == path) out.push_back(std::move(r));
  return out;
}

std::size_t hub_count(std::string_view method, std::string_view target) {
  std::size_t n = 0;
  for (const auto& r : hub_requests()) n += r.method == method && r.target == target ? 1 : 0;
  return n;
}

void HubPageTest::SetUp() {
  // A failed ASSERT returns from here, so neither the reset nor the base set-up runs without a
  // hub.
  ASSERT_TRUE(demo_hub().started());
  demo_hub().reset();
  PageWindowTest::SetUp();
}

void PageWindowTest::SetUp() {
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  setenv("TMPDIR", dir.path().c_str(), 1);
  kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
  theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
  theme::sync_kit(t.app());
  state::zoom::set(100);
}

void PageWindowTest::TearDown() {
  // The window goes first, then the root and the subscription. The rounds below let work they
  // started finish while the app and the test's folder still exist, and before TMPDIR is unset.
  w.reset();
  root.reset();
  page_sub_ = {};
  for (int i = 0; i < 4; ++i) {
    t.run_until_parked();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  unsetenv("TMPDIR");
}

void PageWindowTest::open_window(const std::function<gui::AnyView(gui::Window&, gui::App&)>& make, float width, float height) {
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(width), gui::px(height)}};
  w.emplace(t.open_window(make, options));
  w->draw();
}

void PageWindowTest::listen(gui::App& cx, gui::EntityId page) {
  // The callback holds `this`, so the subscription must not outlive the fixture; TearDown drops
  // it.
  page_sub_ = cx.subscribe_entity<app::PageRequest>(page, [this](gui::App&, const app::PageRequest& r) { seen.push_back(r); });
}

// The default 8 rounds sleep at least 40 ms of real time, and the test clock does not move.
void PageWindowTest::settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    t.run_until_parked();
    t.advance_clock(std::chrono::milliseconds(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (w) w->draw();
}

void PageWindowTest::wait(int ms) {
  t.advance_clock(std::chrono::milliseconds(ms));
  settle();
}

// The condition is checked before each round and once after the last, so what the last round
// brought still counts. The default 400 rounds sleep at least 2 seconds before giving up.
bool PageWindowTest::settle_until(const std::function<bool()>& done, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    settle(1);
  }
  return done();
}

bool PageWindowTest::shown(std::string_view id) {
  w->draw();
  return w->bounds_of(std::string(id)).has_value();
}

std::string PageWindowTest::text(std::string_view id) { return no_spaces(scene_text(*w, std::string(id))); }

void PageWindowTest::click(std::string_view id) {
  w->draw();
  // A failed ASSERT ends only this method; the calling test goes on.
  ASSERT_TRUE(w->bounds_of(std::string(id))) << id;
  w->simulate_click(std::string(id));
  settle();
}

void PageWindowTest::type_into(std::string_view field, std::string_view text, std::string_view then) {
  click(field);
  // Selecting everything makes the typed text replace the old. Empty text types nothing, so
  // backspace has to delete the selection.
  w->simulate_keystrokes("ctrl-a");
  if (text.empty()) w->simulate_keystrokes("backspace");
  else w->simulate_input(std::string(text));
  settle();
  if (!then.empty()) w->simulate_keystrokes(std::string(then));
  settle();
}

std::vector<std::string> PageWindowTest::notifications() {
  std::vector<std::string> out;
  if (!root) return out;
  for (const auto& n : root->read(t.app()).notifications()) out.emplace_back(n.view());
  return out;
}

}  // namespace test_support
