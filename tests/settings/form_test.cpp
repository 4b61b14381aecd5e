// A host's add-runner form: opening and closing, the checks as the user types, the body it sends
// and how it shows the hub's answer; and the page inside the app settings page.
#include "../support/ui_fixture.h"
#include "runners_settings_fixture.h"
#include "views/settings/app_settings_page.h"

namespace views_runners_settings_test {
namespace {


// Opens the add-runner form of a host, fills it in and compares what the demo hub received with
// what the form then shows. Forms are kept in the page's state by host id, so an open form is an
// entry there and a closed one has none. A test that needs a special hub answer routes it before
// the page opens. A click lets an undelayed request run to its answer, so the tests about the time
// in between delay the answer and call submit_runner directly.
class FormTest : public RunnersTest {
 protected:
  // Returns void because ASSERT_TRUE can be used only in a function that does.
  void open_form() {
    open();
    click("runner-add-local");
    ASSERT_TRUE(state().forms.count("local"));
  }
  // Throws when the form is closed. Call it again after a toggle rather than keep the reference,
  // since closing removes the entry it points into.
  const runners_settings::AddRunnerForm& form() { return state().forms.at("local"); }
  std::size_t posts() {
    std::size_t n = 0;
    // Adds 1 for a match and 0 otherwise, so other writes to the hub don't count.
    for (const Request& r : writes()) n += r.method == "POST" && r.target == "/api/runners";
    return n;
  }
};

TEST_F(FormTest, OpensFreshAndTheHeaderButtonClosesIt) {
  open_form();
  EXPECT_EQ(form().memory_input.read(t.app()).text(), "85");
  EXPECT_EQ(form().repo_input.read(t.app()).text(), "");
  EXPECT_TRUE(says("Repository") && says("CPU limit") && says("Memory limit"));
  type_into("runner-repo-local", "octo/web");
  click("runner-add-local");
  EXPECT_FALSE(state().forms.count("local"));
  EXPECT_FALSE(shown("runner-repo-local"));
  click("runner-add-local");
  // The octo/web typed before closing is gone: opening builds a new form and doesn't bring back
  // the old one.
  EXPECT_EQ(form().repo_input.read(t.app()).text(), "");
  click("runner-cancel-local");
  EXPECT_FALSE(state().forms.count("local"));
  EXPECT_TRUE(writes().empty());
}

// The quiet buttons of a host card and of its form read in the subtle text colour.
TEST_F(FormTest, ForgetHostAndCancelAreSubtle) {
  open_form();
  w->draw();
  // Each pair is a button's id and the first letter of its label, whose glyph stands for the
  // colour of the whole label.
  for (auto [id, letter] : {std::pair{"runner-forget-local", 'F'}, std::pair{"runner-cancel-local", 'C'}}) {
    auto glyph = views_test::glyph_sprite(*w, id, letter);
    ASSERT_TRUE(glyph) << id;
    EXPECT_TRUE(views_test::same_color(glyph->color, theme::palette().fg_subtle)) << id;
  }
}

TEST_F(FormTest, InvalidFieldsSendNothing) {
  open_form();
  click("runner-submit-local");  // an empty repository: no send, and no red border
  EXPECT_FALSE(danger_border("runner-repo-local"));
  struct Case {
    const char* input;
    const char* text;
  };
  // The repository needs one slash with a name on both sides: octo has none and octo/re/po has
  // two. The limits refuse 6401 and 101 as too large and 1.5 as not whole.
  for (const Case& c : {Case{"runner-repo-local", "octo"}, Case{"runner-repo-local", "octo/re/po"}, Case{"runner-cpu-local", "6401"},
                        Case{"runner-memory-local", "101"}, Case{"runner-memory-local", "1.5"}}) {
    // All three fields go back to valid values first, so the one bad text decides the result and a
    // red border can't be left over from the case before.
    type_into("runner-repo-local", "octo/web");
    type_into("runner-cpu-local", "");
    type_into("runner-memory-local", "85");
    EXPECT_FALSE(danger_border(c.input));
    type_into(c.input, c.text);
    click("runner-submit-local");
    EXPECT_EQ(posts(), 0u) << c.input << " " << c.text;
    EXPECT_TRUE(danger_border(c.input)) << c.input << " " << c.text;
  }
}

TEST_F(FormTest, SendsTheBodyAndClosesOnAPlainSuccess) {
  open_form();
  type_into("runner-repo-local", "  octo/web ");
  type_into("runner-labels-local", " gpu, big ");
  type_into("runner-cpu-local", "+200");
  type_into("runner-memory-local", "");
  click("runner-ephemeral-local");
  EXPECT_TRUE(form().ephemeral);
  click("runner-submit-local");
  // Waits for two loads of the list: the one on opening and the one that follows the accepted add.
  wait_loads(2);
  auto sent = writes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/api/runners");
  // The repository is trimmed while the labels go out as typed, spaces included. +200 is read as
  // the number 200, and the empty name and memory limit become null, so clearing the 85 means no
  // limit is sent.
  EXPECT_EQ(sent[0].body, R"({"hostId":"local","repo":"octo/web","name":null,"labels":" gpu, big ","ephemeral":true,)"
                          R"("limits":{"cpuQuotaPercent":200,"memoryMaxPercent":null}})");
  EXPECT_FALSE(state().forms.count("local"));
}

TEST_F(FormTest, WarningsKeepTheFormOpenAndReadOnly) {
  // The hub accepts the runner but adds warnings, which must stay readable, so the form doesn't
  // close by itself as it does on a plain success.
  route(R"({"method":"POST","path":"/api/runners","body":{"name":"r9","warnings":["No gh admin scope.","Docker is not running."]}})");
  open_form();
  type_into("runner-repo-local", "octo/web");
  type_into("runner-name-local", " r9 ");
  click("runner-submit-local");
  // The name is trimmed, unlike the labels.
  EXPECT_NE(writes().at(0).body.find(R"("name":"r9")"), std::string::npos);
  ASSERT_TRUE(state().forms.count("local"));
  EXPECT_FALSE(form().registering);
  EXPECT_EQ(no_spaces(text("runner-message-local")), no_spaces("Added. No gh admin scope. Docker is not running."));
  EXPECT_TRUE(says("Done", "runner-cancel-local"));
  click("runner-submit-local");  // disabled until the form closes
  EXPECT_EQ(posts(), 1u);
  click("runner-cancel-local");
  EXPECT_FALSE(state().forms.count("local"));
}

TEST_F(FormTest, AFailureIsShownInTheFormWithTheTextsKept) {
  route(R"({"method":"POST","path":"/api/runners","status":422,"body":{"error":"octo/web is not a private repository"}})");
  open_form();
  type_into("runner-repo-local", "octo/web");
  click("runner-submit-local");
  EXPECT_EQ(no_spaces(text("runner-message-local")), no_spaces("octo/web is not a private repository"));
  EXPECT_FALSE(form().registering);
  EXPECT_EQ(form().repo_input.read(t.app()).text(), "octo/web");
  // The refusal is told in one place, the form, and not again as a notification.
  EXPECT_TRUE(notifications().empty());
  // Nothing was added, so the button keeps Cancel and doesn't turn to Done.
  EXPECT_TRUE(says("Cancel", "runner-cancel-local"));
}

TEST_F(FormTest, ClosingWhileRegisteringLetsTheRequestFinish) {
  route(R"({"method":"POST","path":"/api/runners","delayMs":300,"body":{"name":"r9","warnings":["late"]}})");
  open_form();
  type_into("runner-repo-local", "octo/web");
  // Called directly so that the checks below run within the 300 ms before the answer, while the
  // form is still registering.
  now([](RunnersSettings& p, gui::Context<RunnersSettings>& c) { p.submit_runner("local", c); });
  EXPECT_TRUE(form().registering);
  EXPECT_TRUE(says("Registering\u2026", "runner-submit-local"));
  now([](RunnersSettings& p, gui::Context<RunnersSettings>& c) { p.toggle_runner_form("local", c); });
  EXPECT_FALSE(state().forms.count("local"));
  settle();
  wait_loads(2);
  EXPECT_EQ(posts(), 1u);
  EXPECT_FALSE(state().forms.count("local"));  // the warnings found no form
}

// An answer to a form closed and opened again belongs to the closed one: the new form stays
// open and empty, whatever the hub said to the first.
TEST_F(FormTest, AnAnswerToAClosedFormLeavesTheReopenedOne) {
  struct Case {
    const char* answer;
  };
  // Taken for the new form's, the first answer would close it, the second would make it read-only
  // with a warning and the third would show an error. A match by host id alone would do so, since
  // both forms belong to local.
  for (const Case& c : {Case{R"("body":{"name":"r9","warnings":[]})"}, Case{R"("body":{"name":"r9","warnings":["late"]})"},
                        Case{R"("status":422,"body":{"error":"refused"})"}}) {
    SCOPED_TRACE(c.answer);
    // Drops the routes and requests of the case before, so that posts() counts from zero again.
    test_support::demo_hub().reset();
    route(std::string(R"({"method":"POST","path":"/api/runners","delayMs":300,)") + c.answer + "}");
    open_form();
    type_into("runner-repo-local", "octo/web");
    // All three calls run in one update, so the answer can't be handled between them.
    now([](RunnersSettings& p, gui::Context<RunnersSettings>& c) {
      p.submit_runner("local", c);
      p.toggle_runner_form("local", c);  // closed while the hub works
      p.toggle_runner_form("local", c);  // and opened again
    });
    // Typed before the delayed answer arrives, so the text shows whether that answer touched the
    // new form.
    type_into("runner-repo-local", "octo/next");
    settle();
    EXPECT_EQ(posts(), 1u);
    ASSERT_TRUE(state().forms.count("local"));
    EXPECT_FALSE(form().registering);
    EXPECT_FALSE(form().warnings);
    EXPECT_FALSE(form().error);
    EXPECT_EQ(form().repo_input.read(t.app()).text(), "octo/next");
    EXPECT_TRUE(says("Cancel", "runner-cancel-local"));
    click("runner-cancel-local");
    // The window goes first, then the page and root it showed, and the work still queued runs out
    // before the next case opens its own.
    w->window().close();
    w.reset();
    page.reset();
    root.reset();
    t.run_until_parked();
  }
}

TEST_F(FormTest, AHostWithoutRunnersShowsTheFormInPlaceOfItsNote) {
  // One host with an empty runner list, since the note shows only for a host without runners.
  route(R"({"path":"/api/runners","body":{"manager":true,"managerId":"m1","gh":{"ok":true,"user":"o"},
    "hosts":[{"host":{"id":"h1","name":"box","transport":"local"},"stale":false,"runners":[]}]}})");
  open();
  EXPECT_TRUE(says("No runners on this host yet."));
  click("runner-add-h1");
  EXPECT_FALSE(says("No runners on this host yet."));
  EXPECT_TRUE(shown("runner-repo-h1"));
  // Flipping the switch of a form that is gone changes nothing.
  page->update(t.app(), [](RunnersSettings& p, gui::Context<RunnersSettings>& c) {
    p.close_runner_form("h1", c);
    p.set_ephemeral("h1", true, c);
  });
  // An empty map also shows that set_ephemeral didn't create an entry for the missing form.
  EXPECT_TRUE(state().forms.empty());
}

TEST_F(RunnersTest, TheAppSettingsPageShowsItAsItsRunnersSection) {
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1100), gui::px(2400)}};
  std::optional<gui::Entity<app_settings::AppSettingsPage>> settings;
  w.emplace(t.open_window(
      [&](gui::Window& win, gui::App& cx) {
        // The page needs the window's id, so it is made inside the callback and kept in a variable
        // outside it.
        settings = app_settings::AppSettingsPage::make(cx, state::AppSettingsSection::Runners, client(), win.id());
        root = kit::Root::make(cx, gui::AnyView(*settings));
        return gui::AnyView(*root);
      },
      options));
  // The runner list arrives in its own time, so this polls up to 200 times with a 5 ms sleep,
  // about a second at least, and stops once the row shows.
  for (int i = 0; i < 200 && !shown("runner-row-local/web-runner-1"); ++i) {
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(shown("runner-manager"));
  EXPECT_TRUE(shown("runner-row-local/web-runner-1"));
  EXPECT_TRUE(says("GitHub Actions runners on your hosts"));
}

}  // namespace
}  // namespace views_runners_settings_test
