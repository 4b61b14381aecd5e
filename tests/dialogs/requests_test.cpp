// The prompts that change one thing on the hub: what the hub receives and what the user sees.
#include <thread>

#include "../api/hub_fixture.h"
#include "../support/ui_fixture.h"
#include "state/prompt_checks.h"
#include "views/dialogs/requests.h"
#include "views/workbench/dialogs.h"

namespace api_test {
// Opens the prompts in a test window, types into them like a user, and compares the drawn text
// with the last request the hub logged. PromptTest gives each test a new window and resets the
// shared hub first, so the log holds only that test's requests. The rename cases skip the window
// and call the submit functions directly, while the name, date and prompt-text checks need neither
// window nor hub. Expected screen texts are written without spaces, which is how the scene text
// helpers return them.
corvex::test::HubProcess& hub() {
  // The process starts on the first call and is shared from then on. Only the pointer is static,
  // so no destructor stops the hub while other statics are being torn down at exit.
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace api_test

namespace {

using api_test::hub;
using api_test::last_request;
using views_test::Fixture;

// Each call makes a new connection from the hub's current id, address and token, so call it only
// after the hub has started.
std::shared_ptr<const api::ApiClient> client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
}

api::TabSummary tab(std::string id, std::optional<std::string> name) {
  api::TabSummary t;
  t.id = std::move(id);
  t.name = std::move(name);
  return t;
}

// googletest constructs a new fixture for each test, and the member initialiser builds the window
// before SetUp resets the hub. The window's own content is an empty div, so the text read from it
// comes from the dialogs.
struct PromptTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
  }
  std::unique_ptr<Fixture> f = std::make_unique<Fixture>([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  void open(dialogs::PromptOptions o) {
    f->t.app().update([&](gui::App& cx) { dialogs::open_prompt(std::move(o), f->window(), cx); });
    f->redraw();
  }
  // The text goes to whatever holds the focus and replaces a selection there, so a prompt must be
  // open with its field focused.
  void type_and_enter(std::string_view text) {
    f->w->simulate_input(text);
    f->w->simulate_keystrokes("enter");
    f->redraw();
  }
  // An empty string means that no error element is drawn; it does not tell an open prompt without
  // an error from a closed one.
  std::string error_text() {
    auto b = f->w->bounds_of("prompt-error");
    return b ? views_test::text_in(f->w->scene(), *b) : "";
  }
};

TEST(ModelName, Check) {
  for (const char* ok : {"openai/gpt-5", "ollama/llama3.1:8b", "claude-sonnet-4[1m]", "x"}) EXPECT_EQ(model_name::check(ok), ok);
  EXPECT_EQ(model_name::check("  openai/gpt-5 "), "openai/gpt-5");
  // 80 characters is the longest name accepted; the list below has 81.
  EXPECT_EQ(model_name::check(std::string(80, 'a')), std::string(80, 'a'));
  // The characters '-', '.' and '/' are fine inside a name, as in "llama3.1:8b", but not as its
  // first. An accented letter is refused like a space or a shell character.
  for (std::string bad : std::vector<std::string>{"gpt 5", "-x", ".x", "/x", "a'b", "a;b", "a$b", "mod\u00e8le", std::string(81, 'a'), ""})
    EXPECT_FALSE(model_name::check(bad)) << bad;
}

TEST(DueDate, Parse) {
  EXPECT_EQ(due_date::parse("2026-12-01"), "2026-12-01");
  EXPECT_EQ(due_date::parse("  2026-12-01 "), "2026-12-01");
  // 2028 is a leap year, so 29 February exists. "2026-02-30" below has the right shape and fails
  // only because there is no such day.
  EXPECT_EQ(due_date::parse("2028-02-29"), "2028-02-29");
  for (const char* bad : {"2026/12/01", "12-01-2026", "2026-13-01", "2026-02-30", "2026-12-01 and more", "", "26-12-01"})
    EXPECT_FALSE(due_date::parse(bad)) << bad;
}

TEST_F(PromptTest, ModelAppliesAtOnceAndAnInvalidNameStaysInTheDialog) {
  // One entry for each call of the setter, so the size shows whether Enter applied anything and
  // nullopt stands for a cleared model.
  std::vector<std::optional<std::string>> set;
  auto setter = [&](std::optional<std::string> m, gui::Window&, gui::App&) { set.push_back(std::move(m)); };
  open(dialogs::model_prompt("openai/gpt-5", "Codex", setter));
  std::string text = views_test::all_text(f->w->scene());
  EXPECT_NE(text.find("AnymodelCodextakes"), std::string::npos) << text;
  type_and_enter("  ollama/llama3.1:8b ");  // the current model was selected, so typing replaces it
  EXPECT_EQ(set, (std::vector<std::optional<std::string>>{"ollama/llama3.1:8b"}));
  EXPECT_TRUE(f->root.read(f->t.app()).notifications().empty());
  // A bad name is told while it is typed; Enter leaves it in the dialog to be mended, not lost.
  open(dialogs::model_prompt(std::nullopt, "Codex", setter));
  f->w->simulate_input("rm -rf");
  f->redraw();
  EXPECT_EQ(error_text(), "Amodelnamehasnospacesorshellcharacters.");
  f->w->simulate_keystrokes("enter");
  f->redraw();
  // Still the one entry from the first prompt: Enter on a bad name did not reach the setter.
  EXPECT_EQ(set.size(), 1u);
  EXPECT_EQ(f->dialogs(), 1u);
  EXPECT_EQ(error_text(), "Amodelnamehasnospacesorshellcharacters.");
  EXPECT_TRUE(f->root.read(f->t.app()).notifications().empty());
  // "rm -rf" less four characters is "rm". The space is the last to go, and with it the reason for
  // the error.
  for (int i = 0; i < 4; ++i) f->w->simulate_keystrokes("backspace");
  f->redraw();
  EXPECT_EQ(error_text(), "");  // "rm": a name again
  f->w->simulate_keystrokes("enter");
  f->redraw();
  EXPECT_EQ(set.back(), std::optional<std::string>("rm"));
  EXPECT_EQ(f->dialogs(), 0u);
  open(dialogs::model_prompt("x", "Codex", setter));
  type_and_enter("   ");
  EXPECT_EQ(set.back(), std::nullopt);  // blank: the tool's own default
}

TEST_F(PromptTest, DueDateRejectsABadDayWithoutAskingTheHub) {
  int reloads = 0;
  open(dialogs::due_date_prompt(client(), "ENG-1", std::nullopt, [&](gui::Window&, gui::App&) { ++reloads; }));
  type_and_enter("2026-02-30");
  EXPECT_EQ(error_text(), "WritethedateasYYYY-MM-DD,like2026-12-01.");
  EXPECT_EQ(f->dialogs(), 1u);
  // The log has been empty since SetUp, so the bad day was refused before any request was made.
  EXPECT_TRUE(hub().requests().as_array().empty());
  // The answer has to be in place before the valid date is entered, because Enter sends the
  // request.
  api_test::answer_next("PATCH", "/api/issues/ENG-1", "\"status\":200,\"body\":" + std::string(R"({"id":"ENG-1"})"));
  // The rejected text is still in the field. Without selecting it, the new date would be typed
  // onto the end of "2026-02-30".
  f->w->simulate_keystrokes("ctrl-a");
  type_and_enter(" 2026-12-01 ");
  auto seen = last_request();
  EXPECT_EQ(seen.method, "PATCH");
  EXPECT_EQ(seen.target, "/api/issues/ENG-1");
  ASSERT_TRUE(seen.body);
  EXPECT_NE(seen.body->find(R"("dueDate":"2026-12-01")"), std::string::npos) << *seen.body;
}

// An emptied field is sent as an explicit JSON null, neither left out of the body nor sent as an
// empty string.
TEST_F(PromptTest, BlankDueDateClearsIt) {
  open(dialogs::due_date_prompt(client(), "ENG-1", std::string("2026-01-02"), {}));
  f->w->simulate_keystrokes("ctrl-a");
  f->w->simulate_keystrokes("backspace");
  f->w->simulate_keystrokes("enter");
  f->redraw();
  auto seen = last_request();
  ASSERT_TRUE(seen.body);
  EXPECT_NE(seen.body->find(R"("dueDate":null)"), std::string::npos) << *seen.body;
}

TEST_F(PromptTest, RenamesSendTheTextAsTypedToEncodedPaths) {
  // One direct call of a submit function, with the path and the exact body the hub must receive
  // for the text.
  struct Case {
    dialogs::Submit submit;
    const char* text;
    const char* target;
    const char* body;
  };
  int changed = 0;
  // An id must stay one path segment: in "t 1/é" the space becomes %20, the slash %2F and the é
  // its two UTF-8 bytes, %C3%A9. The clients behind the tab dialogs are temporaries that end with
  // this declaration, while submit runs in the loop below, so rename_tab_dialog must not keep a
  // reference to them.
  Case cases[] = {
      {*views::workbench::rename_tab_dialog(*client(), tab("t 1/\u00e9", std::nullopt), {}).submit, "", "/api/tabs/t%201%2F%C3%A9",
       R"({"name":""})"},
      {*views::workbench::rename_tab_dialog(*client(), tab("t1", std::nullopt), {}).submit, "  Build  ", "/api/tabs/t1",
       R"({"name":"  Build  "})"},
      {dialogs::rename_dashboard_submit(client(), "d 1/\u00e9", [&] { ++changed; }), "Costs", "/api/dashboards/d%201%2F%C3%A9",
       R"({"title":"Costs"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    (void)c.submit(c.text);
    auto seen = last_request();
    EXPECT_EQ(seen.method, "PATCH");
    EXPECT_EQ(seen.target, c.target);
    // The body is compared whole: the spaces around "  Build  " are kept, unlike in the model and
    // date prompts, and an empty name is sent as "".
    EXPECT_EQ(seen.body.value_or(""), c.body);
  }
  // A failing dashboard rename still wakes the views that wait on dashboards.
  api_test::answer_next("PATCH", "/api/dashboards/d1", R"("status":500,"body":{"error":"boom"})");
  auto r = dialogs::rename_dashboard_submit(client(), "d1", [&] { ++changed; })("X");
  EXPECT_FALSE(r.ok());
  // One call comes from the "d 1/é" case in the loop and one from the failed rename; the tab cases
  // do not touch the counter.
  EXPECT_EQ(changed, 2);
}

TEST_F(PromptTest, RenameTabOffersRestoreOnlyForItsOwnName) {
  open(views::workbench::rename_tab_dialog(*client(), tab("t1", std::string("Mine")), {}));
  EXPECT_TRUE(f->w->bounds_of("prompt-clear"));
  f->w->simulate_click("prompt-clear");
  // The request is sent in the background, so poll for it: at most 200 rounds with a 10 ms sleep,
  // about two seconds plus the redraws, ending as soon as the path shows up.
  for (int i = 0; i < 200 && last_request().target != "/api/tabs/t1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f->redraw();
  }
  auto seen = last_request();
  EXPECT_EQ(seen.target, "/api/tabs/t1");
  EXPECT_EQ(seen.body.value_or(""), R"({"name":""})");
  // The prompt may or may not have closed by now. It must be gone before the next one opens, or
  // its own clear button could be found in the check below.
  if (f->dialogs() != 0) {
    f->w->simulate_click("prompt-cancel");
    f->redraw();
  }
  open(views::workbench::rename_tab_dialog(*client(), tab("t1", std::nullopt), {}));
  EXPECT_FALSE(f->w->bounds_of("prompt-clear"));
}

}  // namespace

namespace {

TEST(StartCompletion, PromptAndImages) {
  using start_completion::compose;
  // The typed text is trimmed, then a blank line and the list of files follow.
  auto a = compose("  Fix the build ", {"/att/build.log"});
  EXPECT_EQ(a.prompt, "Fix the build\n\nAttached files:\n- /att/build.log");
  EXPECT_TRUE(a.images.empty());
  // With blank text and a file that is no image, a stock sentence takes the place of the prompt.
  EXPECT_EQ(compose("  ", {"/att/spec.pdf"}).prompt, "Look at the attached files:\n- /att/spec.pdf");
  // Images go in their own list and add nothing to the prompt, so a lone image leaves it empty.
  // The extension matches in either case.
  auto shot = compose("", {"/att/SHOT.PNG"});
  EXPECT_EQ(shot.prompt, "");
  EXPECT_EQ(shot.images, std::vector<std::string>{"/att/SHOT.PNG"});
  auto two = compose("Look", {"/a.jpeg", "/b.webp"});
  EXPECT_EQ(two.prompt, "Look");
  EXPECT_EQ(two.images, (std::vector<std::string>{"/a.jpeg", "/b.webp"}));
  // Only the last extension counts, so "/a.png.txt" is no image.
  for (const char* not_image : {"/a.svg", "/a.bmp", "/a.png.txt"}) EXPECT_FALSE(start_completion::is_image_path(not_image)) << not_image;
}

}  // namespace
