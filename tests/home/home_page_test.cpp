// The home page as the user meets it on the fixture hub: its sections and rows, the composer's
// start with uploads, failures and the ten-second guard, pasting, the space picker and the
// launch menus.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "../support/hub_page.h"
#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "../support/zoomed_sizes.h"
#include "gui/image/image_decoder.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "state/agent_status.h"
#include "state/shell_prefs.h"
#include "views/chat/pick.h"
#include "views/home/page.h"

namespace {

using home::HomePage;
using A = api::AgentActivity;

class HomeView : public test_support::HubPageTest {
 protected:
  // A grey picture of this size, written as "wide.png" and dropped on the composer; its path.
  std::string drop_picture(int width, int height) {
    gui::RenderImage picture;
    picture.size = {width, height};
    picture.rgba.assign(std::size_t(width) * std::size_t(height) * 4, 200);
    auto png = gui::encode_png(picture);
    EXPECT_TRUE(png);
    const std::string path = (dir / "wide.png").string();
    if (png) write_text(path, std::string(png->begin(), png->end()));
    w->simulate_file_drop_on("home-composer", {path});
    settle();
    return path;
  }
  void SetUp() override {
    HubPageTest::SetUp();
    connection_ = test_support::demo_connection();
    state::app_mode::set_current(api::AppMode::Dev);
  }
  void TearDown() override {
    w.reset();
    page_ = {};
    settle();
    HubPageTest::TearDown();
  }

  void open(float width = 1200, float height = 2000) {
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(width), gui::px(height)}};
    w.emplace(t.open_window([&](gui::Window&, gui::App& cx) {
      page_ = HomePage::make(cx, api::ApiClient(connection_), prefs_path());
      listener_ = cx.new_entity<Listener>([&](gui::Context<Listener>& c) {
        return Listener{c.subscribe(page_, [this](Listener&, gui::Entity<HomePage>&, const app::PageRequest& r, gui::Context<Listener>&) {
          requests_.push_back(r);
        })};
      });
      return gui::AnyView(kit::Root::make(cx, gui::AnyView(page_)));
    }, o));
    settle();
  }
  HomePage& page() { return const_cast<HomePage&>(page_.read(t.app())); }
  void feed(home::HomeFeeds f) {
    page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& c) { p.set_feeds(std::move(f), c); });
    settle();
  }
  void type(const std::string& text) {
    page().composer.update(t.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(text, c); });
    settle();
  }
  std::filesystem::path prefs_path() const { return dir / "t.home.json"; }
  json::Value stored() { return *json::parse(read_text(prefs_path())); }
  std::vector<app::page_request::AskAgent> asks() const {
    std::vector<app::page_request::AskAgent> out;
    for (const auto& r : requests_)
      if (const auto* a = std::get_if<app::page_request::AskAgent>(&r)) out.push_back(*a);
    return out;
  }
  std::vector<std::string> hub_requests(const std::string& prefix) {
    std::vector<std::string> out;
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    auto log = answer ? json::parse(answer->body) : json::parse("[]");
    if (!log || !log->is_array()) {
      ADD_FAILURE() << "no request log";
      return out;
    }
    for (const json::Value& e : log->as_array()) {
      const json::Value* method = e.find("method");
      const json::Value* target = e.find("target");
      if (!method || !target || !method->is_string() || !target->is_string()) continue;
      std::string line = method->as_string() + " " + target->as_string();
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  void control(const std::string& method, const std::string& path, std::optional<std::string> body) {
    auto answer = connection_->request(method, path, body ? std::optional<std::string>("application/json") : std::nullopt, body);
    ASSERT_TRUE(answer && answer->status == 200) << path;
  }

  static home::HomeFeeds demo_feeds() {
    home::HomeFeeds f;
    api::SpaceSummary web;
    web.id = "s-web", web.name = "web";
    f.spaces = {web};
    auto conv = [](std::string id, A activity, bool open, std::int64_t at) {
      api::ConversationSummary c;
      c.id = std::move(id), c.space_id = "s-web", c.title = c.id, c.activity = activity, c.terminal_open = open, c.last_activity_at = at;
      return c;
    };
    f.conversations = {conv("c-wait", A::Blocked, true, 3), conv("c-work", A::Working, true, 2), conv("c-old", A::Idle, false, 1)};
    f.conversations[0].tab = api::ConversationTab{"t-1", 1, "", api::LabelSource::Agent, 0};
    api::ShellAgent shell;
    shell.space_id = "s-web", shell.tab_id = "t-2", shell.pane_id = "p-2", shell.tool = "codex", shell.activity = A::Working, shell.location = "2";
    f.shell_agents = {shell};
    api::PullRequestGroup g;
    g.space_id = "s-web";
    api::PullRequestSummary pr;
    pr.number = 12, pr.title = "Fix login", pr.url = "https://gitlab.com/o/r/-/merge_requests/12", pr.status = api::PullRequestStatus::Draft;
    g.pull_requests = {pr};
    f.pull_groups = {g};
    api::DocumentEntry doc;
    doc.id = "d-1", doc.title = "";
    f.documents = {doc};
    f.groups = {home::PickerGroup{"Work", {{"s-web", "web", std::nullopt, 0, nullptr, 1}, {"s-api", "api", std::nullopt, 0, nullptr, 1}}, std::nullopt},
                home::PickerGroup{"Lab", {{"s-lab", "lab", std::nullopt, 0, nullptr, 1}}, std::nullopt}};
    f.loaded = true;
    return f;
  }

  struct Listener {
    gui::Subscription sub;
    gui::AnyElement render(gui::Window&, gui::Context<Listener>&) { return gui::div(); }
  };

  std::shared_ptr<corvex::remote::Connection> connection_;
  gui::Entity<HomePage> page_;
  gui::Entity<Listener> listener_;
  std::vector<app::PageRequest> requests_;
};

TEST_F(HomeView, SectionsRowsAndTheirClicks) {
  open();
  feed(demo_feeds());
  auto& w = *this->w;
  for (const char* id : {"home-conversation-c-wait", "home-shell-p-2", "home-conversation-c-work", "home-conversation-c-old-r",
                         "home-pr-https://gitlab.com/o/r/-/merge_requests/12", "home-doc-d-1", "home-all-Recent documents", "home-all-Working"})
    EXPECT_TRUE(w.bounds_of(id)) << id;
  EXPECT_FALSE(w.bounds_of("home-conversation-c-wait-r"));  // a waiting agent is not recent
  EXPECT_FALSE(w.bounds_of("home-all-Waiting for you"));
  const std::string summary = no_spaces(scene_text(w, "home-summary"));
  EXPECT_NE(summary.find(no_spaces("1 waiting for you")), std::string::npos) << summary;
  EXPECT_NE(summary.find(no_spaces("2 working")), std::string::npos);
  EXPECT_NE(summary.find(no_spaces("1 open merge request")), std::string::npos);
  EXPECT_TRUE(w.bounds_of("home-section-Open merge requests"));  // titled by the forge
  EXPECT_NE(no_spaces(scene_text(w, "home-doc-d-1")).find("Untitled"), std::string::npos);
  EXPECT_NE(no_spaces(scene_text(w, "home-pr-https://gitlab.com/o/r/-/merge_requests/12")).find("!12draft"), std::string::npos);

  w.simulate_click("home-conversation-c-wait");
  w.simulate_click("home-shell-p-2");
  w.simulate_click("home-all-Recent documents");
  w.simulate_click("home-pr-https://gitlab.com/o/r/-/merge_requests/12");
  w.simulate_click("home-doc-d-1");
  settle();
  ASSERT_EQ(requests_.size(), 4u);
  EXPECT_EQ(std::get<app::page_request::Reveal>(requests_[0]).conversation, std::optional<std::string>("c-wait"));
  EXPECT_EQ(std::get<app::page_request::Reveal>(requests_[0]).tab, std::optional<std::string>("t-1"));
  EXPECT_EQ(std::get<app::page_request::Reveal>(requests_[1]).tab, std::optional<std::string>("t-2"));
  EXPECT_FALSE(std::get<app::page_request::Reveal>(requests_[1]).conversation);
  EXPECT_EQ(std::get<app::page_request::Open>(requests_[2]).location, state::PageLocation(state::page::List{state::SidebarSection::Documents}));
  EXPECT_EQ(std::get<app::page_request::Open>(requests_[3]).location, state::PageLocation(state::page::Document{"d-1"}));
  EXPECT_EQ(t.platform().opened_urls, (std::vector<std::string>{"https://gitlab.com/o/r/-/merge_requests/12"}));
}

// In a row too narrow for its last action, the action is cut at its own end: its tool chip is not
// drawn under the context meter beside it.
TEST_F(HomeView, NarrowRowCutsTheLastActionBeforeTheContextMeter) {
  open(250);
  home::HomeFeeds f = demo_feeds();
  f.conversations = {f.conversations[0]};
  f.conversations[0].last_action = "Bash: rm -rf dist && npm run build";
  f.conversations[0].context_percent = 30;  // the meter alone, no text of its own
  f.shell_agents.clear();
  feed(std::move(f));
  const auto row = w->bounds_of("home-conversation-c-wait");
  const auto meter = w->bounds_of("context-meter");
  ASSERT_TRUE(row && meter);
  EXPECT_LE(meter->origin.x.value + meter->size.width.value, row->origin.x.value + row->size.width.value + 0.5f);
  EXPECT_EQ(no_spaces(scene_text(*w, "context-meter")), "");
}

// An idle agent whose steps are all done shows the done mark until the user has looked; the
// recent section's header carries no count.
TEST_F(HomeView, DoneMarkUntilSeenAndNoCountOnRecent) {
  open();
  home::HomeFeeds f = demo_feeds();
  api::ConversationSummary& old = f.conversations[2];
  old.steps = {api::ConversationStep{"a", true, false}, api::ConversationStep{"b", true, false}};
  feed(f);
  auto marks = [&](std::string_view icon) {
    int n = 0;
    const auto glyph = w->bounds_of("home-glyph-c-old-r");
    if (!glyph) return -1;
    const float scale = w->window().scale_factor();
    for (const auto& s : w->scene().monochrome_sprites())
      if (const auto* k = std::get_if<gui::SvgKey>(&s.source); k && k->path.view() == icon) {
        gui::Point<gui::Pixels> mid{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                    gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
        n += glyph->contains(mid) ? 1 : 0;
      }
    return n;
  };
  w->draw();
  EXPECT_EQ(marks("icons/status-done.svg"), 1);
  const std::string recent = scene_text(*w, "home-section-Recent conversations");
  EXPECT_EQ(recent.substr(0, recent.find('\n')), "RecentconversationsViewall");
  f.conversations[2].seen = true;
  feed(f);
  w->draw();
  EXPECT_EQ(marks("icons/status-done.svg"), 0);
  EXPECT_EQ(marks("icons/status-idle.svg"), 1);
}

TEST_F(HomeView, HiddenUntilLoadedOrSettled) {
  open();
  auto visible = [&] { return !no_spaces(scene_text(*w, "home-content")).empty(); };
  EXPECT_FALSE(visible());
  t.advance_clock(std::chrono::milliseconds(1600));
  settle();
  EXPECT_TRUE(visible());  // without any data
  EXPECT_TRUE(w->bounds_of("home-empty"));
  EXPECT_FALSE(w->bounds_of("home-scroll"));
}

TEST_F(HomeView, StartUploadsFilesThenHandsTheStartOverOnce) {
  open();
  feed(demo_feeds());
  const std::string notes = (dir / "notes.txt").string();
  write_text(notes, "hello");
  page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& c) { p.add_attachments({notes, notes}, c); });
  EXPECT_EQ(page().attachments.size(), 1u);  // the same file once
  type("  Fix the build  ");
  w->simulate_click("home-ask");
  settle();
  ASSERT_EQ(asks().size(), 1u);
  const auto ask = asks().front();
  EXPECT_EQ(ask.prompt.rfind("Fix the build\n\nAttached files:\n- ", 0), 0u) << ask.prompt;
  EXPECT_TRUE(ask.images.empty());
  EXPECT_EQ(ask.space, std::optional<std::string>("s-web"));  // the first space of the first group
  EXPECT_TRUE(ask.foreground);
  EXPECT_EQ(hub_requests("PUT /api/attachments/").size(), 1u);
  EXPECT_EQ(page().composer_text(t.app()), "");
  EXPECT_TRUE(page().attachments.empty());
  EXPECT_EQ(stored().find("draft")->as_string(), "");
  // A second start within ten seconds of a foreground start is held off.
  type("again");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(asks().size(), 1u);
  // Meanwhile the clear button is gone and the view switch does not react.
  EXPECT_FALSE(w->bounds_of("home-clear"));
  ASSERT_TRUE(w->bounds_of("home-view-Chat"));
  w->simulate_click("home-view-Chat");
  settle();
  EXPECT_FALSE(page().agent && page().agent->is_chat());
  t.advance_clock(std::chrono::seconds(11));
  settle();
  w->simulate_click("home-ask");
  settle();
  EXPECT_EQ(asks().size(), 2u);
}

TEST_F(HomeView, AFailedUploadKeepsTheComposer) {
  open();
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string(), c = (dir / "c.txt").string();
  for (const auto& p : {a, b, c}) write_text(p, "x");
  feed(demo_feeds());
  page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& cx) { p.add_attachments({a, b, c}, cx); });
  std::filesystem::remove(b);  // gone between attaching and starting
  type("go");
  w->simulate_click("home-ask");
  settle();
  EXPECT_TRUE(asks().empty());
  ASSERT_TRUE(page().error);
  EXPECT_EQ(page().error->rfind("b.txt: ", 0), 0u) << *page().error;
  EXPECT_EQ(hub_requests("PUT /api/attachments/").size(), 1u);  // the first only; the third is not tried
  EXPECT_EQ(page().composer_text(t.app()), "go");
  EXPECT_EQ(page().attachments.size(), 3u);
  EXPECT_FALSE(page().pending_since);
}

// What comes into the composer while the files upload is not part of that start and stays.
TEST_F(HomeView, WhatIsAddedDuringTheUploadStays) {
  open();
  feed(demo_feeds());
  const std::string sent = (dir / "sent.txt").string(), later = (dir / "later.txt").string();
  write_text(sent, "a");
  write_text(later, "b");
  control("POST", "/__fixture/routes", R"({"method": "PUT", "path": "/api/attachments/{name}", "delayMs": 300, "body": {"path": "/up/{name}"}})");
  page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& c) { p.add_attachments({sent}, c); });
  type("first");
  // The start, the file and the text land before the uploads can be answered: a click settles
  // the page, and the answer would come before anything else was added.
  page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& c) {
    p.send(w->window(), c);
    p.add_attachments({later}, c);
    p.composer.update(c.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("second thoughts", ec); });
  });
  for (int i = 0; i < 60 && asks().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_EQ(asks().size(), 1u);
  EXPECT_EQ(asks()[0].prompt, "first\n\nAttached files:\n- /up/sent.txt");
  EXPECT_EQ(page().attachments, (std::vector<std::string>{later}));
  EXPECT_EQ(page().composer_text(t.app()), "second thoughts");
}

// Typed on after the prompt while the files upload: the prompt went with the start, the rest stays.
TEST_F(HomeView, TextTypedOnAfterThePromptKeepsOnlyTheAddition) {
  open();
  feed(demo_feeds());
  const std::string sent = (dir / "sent.txt").string();
  write_text(sent, "a");
  control("POST", "/__fixture/routes", R"({"method": "PUT", "path": "/api/attachments/{name}", "delayMs": 300, "body": {"path": "/up/{name}"}})");
  page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& c) { p.add_attachments({sent}, c); });
  type("Fix the build");
  // The start and the typing on land before the uploads can be answered.
  page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& c) {
    p.send(w->window(), c);
    p.composer.update(c.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("Fix the build\nthen the docs", ec); });
  });
  for (int i = 0; i < 60 && asks().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_EQ(asks().size(), 1u);
  EXPECT_EQ(asks()[0].prompt, "Fix the build\n\nAttached files:\n- /up/sent.txt");
  EXPECT_EQ(page().composer_text(t.app()), "then the docs");
  settle();
  EXPECT_EQ(stored().find("draft")->as_string(), "then the docs");
  // The root could not make the start: the whole text and the file come back.
  page_.update(t.app(), [](HomePage& p, gui::Context<HomePage>& c) { p.start_failed(c); });
  settle();
  EXPECT_EQ(page().composer_text(t.app()), "Fix the build\nthen the docs");
  EXPECT_EQ(page().attachments, (std::vector<std::string>{sent}));
}

TEST_F(HomeView, BackgroundStartsAreNotHeldOff) {
  open();
  feed(demo_feeds());
  w->simulate_click("home-background");
  settle();
  EXPECT_TRUE(stored().find("background")->as_bool());
  for (const char* text : {"one", "two"}) {
    type(text);
    w->simulate_click("home-ask");
    settle();
  }
  ASSERT_EQ(asks().size(), 2u);
  EXPECT_FALSE(asks()[1].foreground);
  type("   \n ");
  EXPECT_FALSE(w->bounds_of("home-clear"));  // nothing to send
}

TEST_F(HomeView, PasteAttachesFilesElseTypesText) {
  open();
  feed(demo_feeds());
  const std::string shot = (dir / "my shot.txt").string();
  write_text(shot, "x");
  page().composer.read(t.app()).focus(w->window());
  t.platform().clipboard_item = gui::ClipboardItem::of_text("copy\nfile://" + (dir / "my%20shot.txt").string());
  w->simulate_keystrokes("ctrl-v");
  settle();
  EXPECT_EQ(page().attachments, (std::vector<std::string>{shot}));
  EXPECT_EQ(page().composer_text(t.app()), "");
  // Files dropped on the composer: the regular files are attached, once.
  const std::string dropped = (dir / "dropped.txt").string();
  write_text(dropped, "d");
  w->simulate_file_drop_on("home-composer", {shot, dir.path(), dropped});
  settle();
  EXPECT_EQ(page().attachments, (std::vector<std::string>{shot, dropped}));
  page_.update(t.app(), [](HomePage& p, gui::Context<HomePage>& c) { p.remove_attachment(1, c); });
  t.platform().clipboard_item = gui::ClipboardItem::of_text("/nowhere/file.txt");
  w->simulate_keystrokes("ctrl-v");
  settle();
  EXPECT_EQ(page().composer_text(t.app()), "/nowhere/file.txt");
  // A 1 x 1 picture.
  gui::ClipboardImage png{"image/png", {0x89, 0x50, 0x4e, 0x47, 0xd,  0xa,  0x1a, 0xa,  0x0,  0x0,  0x0,  0xd,  0x49, 0x48, 0x44,
                                        0x52, 0x0,  0x0,  0x0,  0x1,  0x0,  0x0,  0x0,  0x1,  0x8,  0x6,  0x0,  0x0,  0x0,  0x1f,
                                        0x15, 0xc4, 0x89, 0x0,  0x0,  0x0,  0xd,  0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xfc,
                                        0xcf, 0xc0, 0x50, 0xf,  0x0,  0x4,  0x85, 0x1,  0x80, 0x84, 0xa9, 0x8c, 0x21, 0x0,  0x0,
                                        0x0,  0x0,  0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82}};
  gui::ClipboardItem two{{gui::ClipboardEntry(png), gui::ClipboardEntry(png)}};
  t.platform().clipboard_item = two;
  w->simulate_keystrokes("ctrl-v");
  settle();
  ASSERT_EQ(page().attachments.size(), 3u);  // two images pasted at once keep two files
  EXPECT_NE(page().attachments[1], page().attachments[2]);
  // A picture's thumbnail opens it; a file is a card with its label and size.
  EXPECT_NE(no_spaces(scene_text(*w, "home-attachment-0")).find("TXT1B"), std::string::npos);
  w->simulate_click("home-view-1");
  settle();
  EXPECT_EQ(kit::root_of(w->window())->read(t.app()).dialog_count(), 1u);
  kit::root_of(w->window())->update(t.app(), [&](kit::Root& r, gui::Context<kit::Root>& c) { r.close_dialog(w->window(), c); });
  settle();
  // Clearing deletes the pasted images only.
  w->simulate_click("home-clear");
  settle();
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_TRUE(std::filesystem::is_empty(home::pasted_dir(prefs_path())));
}

// A wide picture's thumbnail covers the square and keeps its proportions, cut at the sides.
TEST_F(HomeView, WideThumbnailIsCroppedNotStretched) {
  open();
  feed(demo_feeds());
  const std::string path = drop_picture(4, 2);
  ASSERT_EQ(page().attachments, (std::vector<std::string>{path}));
  auto box = w->bounds_of("home-view-0");
  ASSERT_TRUE(box);
  const gui::DeviceBounds* thumb = nullptr;
  for (const auto& s : w->scene().polychrome_sprites())
    if (const auto* img = std::get_if<std::shared_ptr<const gui::RenderImage>>(&s.source); img && *img && (*img)->size.width == 4)
      thumb = &s.bounds;
  ASSERT_TRUE(thumb);
  EXPECT_NEAR(thumb->size.width / thumb->size.height, 2.0f, 0.01f);
  EXPECT_GT(thumb->size.width, thumb->size.height);
}

// In a small window a thumbnail's preview shows the whole picture inside the window.
TEST_F(HomeView, PreviewFitsASmallWindow) {
  open(640, 420);
  feed(demo_feeds());
  drop_picture(40, 20);
  w->simulate_click("home-view-0");
  settle();
  w->draw();
  const float scale = w->window().scale_factor();
  const auto view = w->window().viewport_size();
  int shown = 0;
  for (const auto& s : w->scene().polychrome_sprites())
    if (const auto* img = std::get_if<std::shared_ptr<const gui::RenderImage>>(&s.source); img && *img && (*img)->size.width == 40) {
      const gui::DeviceBounds& b = s.bounds;
      if (b.size.height / scale < 80) continue;  // the thumbnail
      ++shown;
      EXPECT_GE(b.origin.x / scale, 0.0f);
      EXPECT_GE(b.origin.y / scale, 0.0f);
      EXPECT_LE((b.origin.x + b.size.width) / scale, view.width.value);
      EXPECT_LE((b.origin.y + b.size.height) / scale, view.height.value);
    }
  EXPECT_EQ(shown, 1);
}

TEST_F(HomeView, SpacePickerFiltersAndPicks) {
  open();
  feed(demo_feeds());
  w->simulate_click("home-space-picker");
  settle();
  ASSERT_TRUE(w->bounds_of("home-picker"));
  EXPECT_TRUE(w->bounds_of("pick-s-lab"));
  w->simulate_input("LA");
  settle();
  EXPECT_FALSE(w->bounds_of("pick-s-web"));
  EXPECT_FLOAT_EQ(zoom_test::drawn(*w, "home-picker").text, 13.0f);  // the query as large as the rows, no larger
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_FALSE(page().picker_open);
  EXPECT_EQ(stored().find("target")->as_string(), "s-lab");
  w->simulate_input("go");  // the keys are the composer's again
  settle();
  EXPECT_EQ(page().composer_text(t.app()), "go");
  EXPECT_NE(no_spaces(scene_text(*w, "home-space-picker")).find("labLab"), std::string::npos);  // with two groups, the group too
  // Opening again starts from an empty query; a query without match changes nothing on Enter.
  w->simulate_click("home-space-picker");
  settle();
  EXPECT_TRUE(w->bounds_of("pick-s-web"));
  w->simulate_input("zzz");
  settle();
  EXPECT_NE(no_spaces(scene_text(*w, "home-picker")).find("Nospacematches."), std::string::npos);
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(page().picker_open);
}

// The chip closes the picker it opened; a press elsewhere closes it too.
TEST_F(HomeView, SpaceChipTogglesThePicker) {
  open();
  feed(demo_feeds());
  w->simulate_click("home-space-picker");
  settle();
  ASSERT_TRUE(w->bounds_of("home-picker"));
  w->simulate_click("home-space-picker");
  settle();
  EXPECT_FALSE(page().picker_open);
  EXPECT_FALSE(w->bounds_of("home-picker"));
  w->simulate_click("home-space-picker");
  settle();
  ASSERT_TRUE(page().picker_open);
  w->simulate_click("home-greeting");
  settle();
  EXPECT_FALSE(page().picker_open);
  // Opened by the keyboard under the pointer resting on the attach button, the picker hides that
  // button's tooltip, which would stand over it.
  w->simulate_hover("home-attach");
  t.advance_clock(std::chrono::milliseconds(800));
  w->draw();
  ASSERT_TRUE(w->bounds_of("tooltip"));
  std::vector<gui::KeyBinding> keys;
  if (auto b = gui::KeyBinding::create("tab", std::make_unique<gui::FocusNext>(), "")) keys.push_back(std::move(*b));
  t.app().bind_keys(std::move(keys));
  page().composer.read(t.app()).focus(w->window());
  settle();
  w->simulate_keystrokes("tab");
  settle();
  w->simulate_keystrokes("enter");
  settle();
  ASSERT_TRUE(page().picker_open);
  t.advance_clock(std::chrono::milliseconds(800));
  w->draw();
  EXPECT_FALSE(w->bounds_of("tooltip"));
}

// In a window too short for the picker below its chip it opens above it, 6 px away and 8 px
// inside the window: the chip stays in sight, and a second click on it closes the picker rather
// than picking the row that would cover it.
TEST_F(HomeView, SpacePickerInAShortWindowOpensAboveItsChip) {
  open(1200, 470);
  feed(demo_feeds());
  w->simulate_click("home-space-picker");
  settle();
  const auto box = w->bounds_of("home-picker");
  ASSERT_TRUE(box);
  const gui::Bounds<gui::Pixels> chip = *page().picker_anchor;  // the chip inside its border
  EXPECT_NEAR(box->origin.y.value + box->size.height.value, chip.origin.y.value - 6, 0.5f);
  EXPECT_NEAR(box->origin.x.value, chip.origin.x.value, 0.5f);
  EXPECT_GE(box->origin.y.value, 8 - 0.5f);
  const std::optional<std::string> before = page().target;
  w->simulate_click("home-space-picker");
  settle();
  EXPECT_FALSE(page().picker_open);
  EXPECT_EQ(page().target, before);
}

// The page as narrow as a small window with the sidebar open leaves it: the composer's controls
// stay inside it, whole, and so does the hint row.
TEST_F(HomeView, NarrowPageKeepsTheComposerControlsWhole) {
  open(285);
  feed(demo_feeds());
  for (int i = 0; i < 50 && !page().agent_options; ++i) settle();
  ASSERT_TRUE(page().agent_options);
  settle();
  const auto composer = w->bounds_of("home-composer");
  const auto bar = w->bounds_of("home-pick-bar");
  const auto launch = w->bounds_of("home-agent-picker");
  const auto model = w->bounds_of("home-model-picker");
  const auto check = w->bounds_of("home-background");
  const auto hints = w->bounds_of("home-hints");
  ASSERT_TRUE(composer && bar && launch && model && check && hints);
  for (const auto& [name, b] : {std::pair{"launch", *launch}, std::pair{"model", *model}, std::pair{"bar", *bar}}) {
    EXPECT_LE(b.origin.x.value + b.size.width.value, composer->origin.x.value + composer->size.width.value + 0.5f) << name;
    EXPECT_GE(b.origin.x.value, composer->origin.x.value - 0.5f) << name;
  }
  EXPECT_GT(model->size.width.value, 40.0f);  // "Default" and its chevron, not squeezed away
  EXPECT_LT(check->size.height.value, 20.0f) << "the checkbox label wrapped";
  // The key hint does not fit beside the checkbox: it goes under it rather than being cut away.
  EXPECT_LE(hints->origin.x.value + hints->size.width.value, composer->origin.x.value + composer->size.width.value + 0.5f);
}

// The launch and model buttons open their menus and close them again, as every menu button
// does: a click on the button whose menu is open leaves it closed.
TEST_F(HomeView, ALaunchButtonClosesTheMenuItOpened) {
  open();
  feed(demo_feeds());
  for (int i = 0; i < 50 && !page().agent_options; ++i) settle();
  ASSERT_TRUE(page().agent_options);
  using B = HomePage::MenuButton;
  auto click = [&](const char* id) {
    w->simulate_click(id);
    settle();
    return page().open_menu ? page().menu_button : B::None;
  };
  EXPECT_EQ(click("home-agent-picker"), B::Launch);
  EXPECT_EQ(click("home-agent-picker"), B::None);
  EXPECT_EQ(click("home-agent-picker"), B::Launch);
  EXPECT_EQ(click("home-model-picker"), B::Model) << "the other button's menu takes its place";
  EXPECT_EQ(click("home-model-picker"), B::None);
  // Closed otherwise (Escape), the next click opens it.
  EXPECT_EQ(click("home-model-picker"), B::Model);
  w->simulate_keystrokes("escape");
  settle();
  EXPECT_FALSE(page().open_menu);
  EXPECT_EQ(click("home-model-picker"), B::Model);
}

TEST_F(HomeView, LaunchChoiceFromTheMenusIsSavedAndSent) {
  open();
  feed(demo_feeds());
  ASSERT_TRUE(page().agent_options);  // the demo's claude (chat, models, efforts) and codex
  EXPECT_TRUE(w->bounds_of("home-view-Chat"));
  EXPECT_TRUE(w->bounds_of("home-model-picker"));
  w->simulate_click("home-view-Chat");
  settle();
  ASSERT_TRUE(page().agent);
  EXPECT_EQ(page().agent->mode, std::optional<std::string>("chat"));
  EXPECT_EQ(stored().find("agent")->find("mode")->as_string(), "chat");
  w->simulate_click("home-view-Terminal");
  settle();
  EXPECT_FALSE(page().agent->mode);

  const auto& options = *page().agent_options;
  std::vector<home::AgentPick> picked;
  auto record = [&](home::AgentPick p, gui::Window&, gui::App&) { picked.push_back(p); };
  home::AgentPick chat = home::AgentPick::resolve(std::nullopt, options);
  chat.mode = "chat";
  auto items = home::launch_options_menu(options, chat, false, record);
  auto find = [&](const std::string& label) -> const menu::MenuEntry* {
    for (const auto& e : items)
      if (std::string(e.label.view()) == label) return &e;
    return nullptr;
  };
  ASSERT_TRUE(find("Codex") && find("Gemini CLI") && find("Claude Code"));
  EXPECT_TRUE(find("Codex")->disabled);
  EXPECT_EQ(std::string(find("Codex")->detail->view()), "Chat not supported yet");
  EXPECT_EQ(std::string(find("Gemini CLI")->detail->view()), "Not installed");
  EXPECT_TRUE(find("Gemini CLI")->disabled);  // a start with it could only fail
  EXPECT_FALSE(find("Gemini CLI")->on_click);
  EXPECT_FALSE(find("Claude Code")->on_click);  // the current one does nothing
  // The chat view's form lists only what can chat, and the current provider.
  for (const auto& e : home::launch_options_menu(options, chat, true, record)) EXPECT_NE(std::string(e.label.view()), "Codex");

  home::AgentPick plain = home::AgentPick::resolve(std::nullopt, options);
  plain.model = "opus";
  items = home::launch_options_menu(options, plain, false, record);
  gui::ClickEvent click;
  (*find("Codex")->on_click)(click, w->window(), t.app());
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].tool, "codex");
  EXPECT_FALSE(picked[0].model);
  EXPECT_EQ(picked[0].follows_default, std::optional<bool>(false));
  // Codex has no models, no efforts and no chat: the strip holds its launch button alone, at the right.
  page_.update(t.app(), [&](HomePage& p, gui::Context<HomePage>& c) { p.set_agent_pick(picked[0], c); });
  settle();
  EXPECT_FALSE(w->bounds_of("home-model-picker"));
  EXPECT_FALSE(w->bounds_of("home-view-Chat"));
  EXPECT_NE(no_spaces(scene_text(*w, "home-agent-picker")).find("Codex"), std::string::npos);
  const auto strip = w->bounds_of("home-pick-bar"), box = w->bounds_of("home-composer");
  ASSERT_TRUE(strip && box);
  EXPECT_LT(strip->size.width.value, box->size.width.value / 2);
  EXPECT_GT(strip->origin.x.value, box->origin.x.value + box->size.width.value / 2);
  auto models = home::mode_menu(options, plain, record);
  std::vector<std::string> labels;
  for (const auto& e : models) labels.push_back(std::string(e.label.view()));
  EXPECT_EQ(labels, (std::vector<std::string>{"Model", "Default", "Opus", "Sonnet", "", "Effort", "Default", "Low", "Medium", "High"}));
  home::AgentPick codex = plain;
  codex.tool = "codex", codex.model.reset();
  EXPECT_TRUE(home::mode_menu(options, codex, record).empty());
  EXPECT_EQ(chat::model_label(&options.providers[0], std::string("opus"), std::nullopt), "Opus \u00b7 Default effort");
  EXPECT_EQ(home::menu_position({{gui::px(20), gui::px(100)}, {gui::px(60), gui::px(26)}}).x, gui::px(8));
}

// The account and caveman submenus follow the pick, and a new provider starts from its defaults.
TEST_F(HomeView, LaunchMenuAccountsCavemanAndProviderSwitch) {
  open();
  auto catalog = api::AgentOptionsCatalog::from_json(R"({
    "providers": [{"tool": "claude", "name": "Claude Code", "available": true, "models": [], "efforts": [], "chat": {"modes": []}},
                  {"tool": "codex", "name": "Codex", "available": true, "models": [], "efforts": [], "chat": null}],
    "seats": [{"tool": "claude", "seat": "claude:work", "email": "dev@example.com", "name": "Work"},
              {"tool": "claude", "seat": "claude:home", "email": null, "name": "Home"},
              {"tool": "codex", "seat": "codex:personal", "email": null, "name": "Personal"}],
    "caveman": "ultracave", "defaultTool": "claude", "defaultSeat": null})");
  ASSERT_TRUE(catalog);
  std::vector<home::AgentPick> picked;
  auto record = [&](home::AgentPick p, gui::Window&, gui::App&) { picked.push_back(std::move(p)); };
  auto entry = [](const std::vector<menu::MenuEntry>& items, std::string_view label) -> const menu::MenuEntry* {
    for (const auto& e : items)
      if (e.label.view() == label) return &e;
    return nullptr;
  };
  auto choose = [&](const menu::MenuEntry* e) {
    ASSERT_TRUE(e && e->on_click);
    (*e->on_click)(gui::ClickEvent{}, w->window(), t.app());
  };
  struct Case {
    std::optional<std::string> seat, caveman;
    const char* account;  // the Account submenu's value
    const char* checked;  // its checked item
    const char* level;    // the Caveman submenu's value
  };
  for (const Case& c : {Case{std::nullopt, std::nullopt, "Default", "Default", "Host (Ultracave)"},
                        Case{"claude:work", "caveman", "dev@example.com", "dev@example.com", "Caveman"},
                        Case{"claude:home", "off", "claude:home", "Home", "Off"},
                        Case{"codex:personal", "ultracave", "Default", "", "Ultracave"}}) {
    home::AgentPick pick{"claude", c.seat, "opus", "high", std::nullopt, c.caveman, true};
    auto items = home::launch_options_menu(*catalog, pick, false, record);
    const menu::MenuEntry* account = entry(items, "Account");
    ASSERT_TRUE(account && account->suffix);
    EXPECT_EQ(account->suffix->view(), c.account);
    std::string checked;
    for (const auto& e : account->children)
      if (e.checked.value_or(false)) checked += std::string(e.label.view());
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(account->children.size(), 3u);  // "Default" and claude's two seats
    const menu::MenuEntry* caveman = entry(items, "Caveman");
    ASSERT_TRUE(caveman && caveman->suffix);
    EXPECT_EQ(caveman->suffix->view(), c.level);
    ASSERT_FALSE(caveman->children.empty());
    EXPECT_EQ(caveman->children[0].label.view(), "Host setting: Ultracave");
    EXPECT_EQ(caveman->children[0].checked.value_or(false), !c.caveman);
  }
  home::AgentPick pick{"claude", "claude:work", "opus", "high", "chat", "caveman", true};
  auto items = home::launch_options_menu(*catalog, pick, false, record);
  choose(entry(entry(items, "Account")->children, "Home"));
  choose(entry(entry(items, "Caveman")->children, "Ultracave"));
  pick.mode.reset();
  items = home::launch_options_menu(*catalog, pick, false, record);
  choose(entry(items, "Codex"));
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[0].seat, std::optional<std::string>("claude:home"));
  EXPECT_EQ(picked[0].follows_default, std::optional<bool>(false));
  EXPECT_EQ(picked[1].caveman, std::optional<std::string>("ultracave"));
  EXPECT_EQ(picked[1].follows_default, std::optional<bool>(true));  // a level keeps following the default
  EXPECT_EQ(picked[2], (home::AgentPick{"codex", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false}));
  // The chat view's form has no caveman choice.
  EXPECT_FALSE(entry(home::launch_options_menu(*catalog, pick, true, record), "Caveman"));
}

TEST_F(HomeView, StudioModeHoldsNoShellAgentsOrReviews) {
  state::app_mode::set_current(api::AppMode::Studio);
  open();
  feed(demo_feeds());
  EXPECT_TRUE(page().shell_agents.empty());
  EXPECT_TRUE(page().pull_groups.empty());
  EXPECT_FALSE(w->bounds_of("home-space-picker"));
  EXPECT_FALSE(w->bounds_of("home-agent-picker"));
  EXPECT_NE(no_spaces(scene_text(*w, "home-ask")).find("Ask"), std::string::npos);
  state::app_mode::set_current(api::AppMode::Dev);
}

}  // namespace

// A second program on the same app id shares home.json: its launch choice shows here while the
// page stays open, and its draft fills an empty composer but never replaces text typed here.
TEST_F(HomeView, AnotherProgramsChoiceShowsWithoutTakingTheTypedText) {
  open();
  feed(demo_feeds());
  ASSERT_TRUE(page().agent_options);
  ASSERT_EQ(no_spaces(scene_text(*w, "home-agent-picker")).find("Codex"), std::string::npos);
  auto other_writes = [&](const std::string& draft) {
    write_text(prefs_path(), R"({"target": null, "draft": ")" + draft +
                                 R"(", "attachments": [], "background": true, "agent": {"tool": "codex", "follows_default": false}})");
    wait(2100);
    settle();
  };
  other_writes("theirs");
  EXPECT_NE(no_spaces(scene_text(*w, "home-agent-picker")).find("Codex"), std::string::npos);
  EXPECT_TRUE(page().background);
  EXPECT_EQ(page().composer_text(t.app()), "theirs");

  type("mine");
  other_writes("newer");
  EXPECT_EQ(page().composer_text(t.app()), "mine");
  EXPECT_EQ(stored().find("draft")->as_string(), "newer");  // and this page wrote nothing over it
}
