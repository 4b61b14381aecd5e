// The onboarding's drawing: the frame every stage shares (glow, header with the brand lockup,
// stage area with its heading, remote-host line, footer with Back, the stage bars and the primary
// button, the logo flight) and the body of each stage.
#include <algorithm>
#include <cmath>

#include "gui/lists.h"
#include "gui/window.h"
#include "kit/controls.h"
#include "kit/text_editor.h"
#include "state/shell_prefs.h"
#include "views/file_view/imports_panel.h"
#include "views/onboarding/onboarding.h"
#include "views/onboarding/widgets.h"
#include "views/settings/rows.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"

namespace onboarding {

using gui::px;
using gui::rems;
using ui::zpx;

namespace {

// A stage's entry sits at its number minus one, so index 0 belongs to stage 1, Use, and the
// welcome has none. The order has to follow the stage numbers.
const char* const kTitles[] = {"How will you use corvex?", "Check your machine", "Your first workspace",
                               "How many agents at once", "Make it yours", "Bring your phone", "You're all set"};
// Indexed the same way as the titles: a new stage needs an entry at the same position in both
// arrays, or every later stage shows its neighbour's words.
const char* const kSubtitles[] = {
    "You can change this later in Settings \xE2\x80\xBA Basics.",
    "Agents run here, through the corvex server. Pick how they start, then a quick look at what is ready.",
    "Workspaces keep projects apart, one per client or area of your life. Name this one and pick a project for agents to work in.",
    "Each agent is a whole program with its own tools. This host measured itself to keep up without freezing.",
    "Pick how corvex looks on this computer. You can change it any time in Settings.",
    "Follow your agents and talk to them from the corvex app on iPhone or Android. Scan this code with it.",
    "Here is what you set up. Pick where to begin."};

// Copies the numbers out in the order x, y, width, height. The result is a snapshot, so a later
// layout that changes the cell leaves a Box already taken as it was.
Box box_of(const BoundsCell& cell) {
  return {cell->origin.x.value, cell->origin.y.value, cell->size.width.value, cell->size.height.value};
}

// Absolute and full-size, the probe covers its parent without taking room in the parent's layout,
// so what lands in the cell is the parent's box. The parent has to be positioned itself; the
// elements probed here are relative or absolute.
gui::Canvas probe_into(const BoundsCell& cell) {
  return ui::bounds_probe(cell).absolute().top(px(0)).left(px(0)).size_full();
}

// The entrance of a stage block: it fades in and rises 8 px, after 300 ms of stillness when the
// welcome was just left.
gui::AnyElement enter_block(std::string id, bool delayed, gui::AnyElement body) {
  // The body can be moved out only once, while the animation's callback may run for many frames.
  // It waits in a shared optional: the first run takes it, and a later run of the same callback
  // finds nothing and adds no child.
  auto held = std::make_shared<std::optional<gui::AnyElement>>(std::move(body));
  // 750 ms is the 300 ms of stillness plus the usual 450 ms of movement, so the wait is the first
  // 0.4 of the delayed run. The curve picked in the callback has to match the length picked here.
  auto anim = gui::Animation(delayed ? std::chrono::milliseconds(750) : std::chrono::milliseconds(450));
  // Callers put the entrance number in the id, so a new entrance has a new animation id and is not
  // taken for one that has already run.
  return gui::with_animation(gui::SharedString(id + "-entrance"), std::move(anim), [held, delayed, id](float t) {
    float p = delayed ? ease_out_late(t) : ease_out_quint(t);
    // At p = 0 the block is transparent and 8 px low, at p = 0.75 it is 2 px low, at p = 1 it is
    // in place. The offset is relative, so the blocks around it do not move.
    auto d = gui::div().id(gui::SharedString(id)).relative_().top(zpx((1 - p) * 8)).opacity(p).flex().flex_col();
    if (*held) d.child(std::move(**held));
    // Moving the element out leaves the optional engaged, holding a moved-from value. Without the
    // reset the next run would pass the test above and add that empty shell.
    held->reset();
    return gui::AnyElement(std::move(d));
  });
}

gui::AnyElement plain_text(std::string text, float size, gui::Hsla color) {
  return gui::div().text_size(zpx(size)).text_color(color).child(gui::SharedString(std::move(text)));
}

}  // namespace

// Builds the whole tree anew from the current fields. Children go in from back to front: probe and
// glow, header, stage area, remote-host line, footer, and last the logo flight, which has to lie
// over the rest. The probes placed on the way supply the boxes the flight moves between.
gui::AnyElement Onboarding::render(gui::Window& window, gui::Context<Onboarding>& cx) {
  const auto& pal = ui::pal();
  const float z = ui::zoom();
  // The handlers get a weak handle, so elements and callbacks that outlive a frame do not keep the
  // onboarding alive.
  const Self self = cx.weak_entity();
  // The stage as a number, for comparing and for indexing: 0 stands for the welcome, and 1 upwards
  // for the stages that have a heading, Back and a bar.
  const std::uint8_t s = static_cast<std::uint8_t>(stage);
  // Goes into the ids of the animated blocks, which ties their animations to one entrance of a
  // stage.
  const std::string n = std::to_string(entrance);

  auto root = gui::div()
                  .id("onboarding")
                  .track_focus(focus)
                  .absolute()
                  .top(px(0))
                  .left(px(0))
                  .right(px(0))
                  .bottom(px(0))
                  .flex()
                  .flex_col()
                  .bg(pal.app)
                  .text_color(pal.fg)
                  // Enter is the primary action. In a field it is taken before the field's own
                  // bindings; on a focused control (Back, a choice) it presses that control, and
                  // the root has it only when nothing took it.
                  .capture_key_down(gui::listener(self, [](Onboarding& o, const gui::KeyDownEvent& e, gui::Window& w, gui::Context<Onboarding>& c) {
                    // Other keys pass through the capture step untouched, so typing in a field
                    // works as usual.
                    if (e.keystroke.key != "enter") return;
                    // The context stack tells where the focus is. Only when an "Input" context is
                    // in it does Enter go to the primary action here; otherwise it travels on to
                    // the focused control and may reach the bubbling handler below.
                    const auto contexts = w.context_stack();
                    if (std::any_of(contexts.begin(), contexts.end(), [](const gui::KeyContext& k) { return k.contains("Input"); }))
                      o.on_key_down(e, w, c);
                  }))
                  .on_key_down(gui::listener(self, [](Onboarding& o, const gui::KeyDownEvent& e, gui::Window& w, gui::Context<Onboarding>& c) {
                    o.on_key_down(e, w, c);
                  }));
  // The root is measured too, because the flight is given the root's box along with those of the
  // marks and words.
  root.child(probe_into(cells[kRootCell]));
  // The glow of the accent at the top.
  root.child(gui::div().absolute().top(px(0)).left(px(0)).right(px(0)).h(zpx(420))
                 .bg(gui::linear_gradient(180, ui::with_alpha(pal.accent, 0.13f), ui::with_alpha(pal.app, 0.0f))));

  // ---- header: the lockup centred, "Skip setup" at the end
  const float ls = 22.0f / 103.0f * z;
  // The lockup is laid out in its own units, 103 of them to its height, and ls turns a unit into
  // pixels. At zoom 1 ls is 22 / 103, about 0.214, so the 469.1 units of width come to about 100
  // px.
  auto lockup = gui::div().relative_().w(px(469.1f * ls)).h(px(22 * z)).flex_none();
  // A flight value of 2 means that no flight is running. During a flight the overlay draws the
  // brand, and showing the header's copy as well would put two of them on screen.
  const bool lockup_shown = stage != Stage::Welcome && flight == 2;
  // The mark is a little taller than the lockup, 105.25 units against 103, so it starts 1.25 units
  // above the top and reaches about one unit below the bottom.
  auto header_mark = gui::div().absolute().left(px(4.17f * ls)).top(px(-1.25f * ls)).w(px(105.25f * ls)).h(px(105.25f * ls))
                         .child(probe_into(cells[kHeaderMark]));
  // Hidden, the mark is only measured (the flight's end): its picture is not made, so a first
  // start's first frame draws no SVG.
  if (lockup_shown) header_mark.child(ui::tool_logo_picture("brand/mark.svg", 105.25f * ls));
  lockup.child(std::move(header_mark));
  // The inner relative box wraps the wordmark closely, so its probe measures the word and not the
  // whole lockup. The word starts at 132.61 units and the mark ends at 109.42, which leaves a gap
  // of about 5 px at zoom 1.
  lockup.child(gui::div().absolute().left(px(132.61f * ls)).top(px(24.5f * ls))
                   .child(gui::div().relative_().child(probe_into(cells[kHeaderWord])).child(wordmark(75.5f * ls, pal.fg))));
  // Only the skip link takes part in this row's layout, which is why the row is aligned to its
  // end.
  auto header = gui::div().relative_().h(zpx(64)).flex_none().px_(rems(2)).flex().flex_row().items_center().justify_end();
  // The lockup gets a layer of its own across the header, so the skip link's width cannot push it
  // off centre. It is hidden by opacity and not left out, because its probes have to measure the
  // flight's end while it is still unseen.
  header.child(gui::div().id("onboarding-lockup").absolute().top(px(0)).left(px(0)).right(px(0)).bottom(px(0))
                   .flex().items_center().justify_center().opacity(lockup_shown ? 1.0f : 0.0f).child(std::move(lockup)));
  // The welcome (0) and the last stage (7) have no skip link.
  if (s >= 1 && s <= 6)
    header.child(text_link("onboarding-skip", "Skip setup")
                     .relative_()
                     .on_click(gui::listener(self, [](Onboarding& o, const gui::ClickEvent&, gui::Window&, gui::Context<Onboarding>& c) {
                       // Leaves with a plain Close and no space id, unlike the buttons of the last
                       // stage, which name a place to go.
                       o.finish({OnboardingEvent::Kind::Close, std::nullopt}, c);
                     })));
  root.child(std::move(header));

  // ---- the stage area
  auto content = gui::div().w_full().max_w(zpx(640)).flex_none().flex().flex_col();
  // The check also guards the index: the welcome's 0 would read position -1 of the titles.
  if (s >= 1) {
    // The heading is a block apart from the stage's body, with its own id and the same delay, so
    // the two rise together.
    content.child(enter_block("heading-" + n, delayed_entrance,
                           gui::div()
                               .flex()
                               .flex_col()
                               .px_(rems(1))
                               .mb(rems(2))
                               .gap(rems(0.5f))
                               .child(gui::div()
                                          .text_size(zpx(24))
                                          .line_height(zpx(32))
                                          .font_weight(gui::FontWeight::Medium)
                                          .text_color(pal.fg)
                                          .child(kTitles[s - 1]))
                               .child(gui::div().text_size(zpx(13)).line_height(zpx(20)).text_color(pal.fg_subtle).child(kSubtitles[s - 1]))));
  }
  content.child(render_stage(window, cx));
  // The area takes the height left between the fixed strips: 64 for the header, 24 for the
  // remote-host line and 84 for the footer, so 628 px of an 800 px window at zoom 1. The zero
  // minimum height lets it become smaller than its content, which then scrolls and does not push
  // the footer out.
  auto area = gui::div()
                  .id("onboarding-stage")
                  .overflow_y_scroll()
                  .track_scroll(stage_scroll)
                  .flex_1()
                  .min_h(px(0))
                  .flex()
                  .flex_col()
                  .items_center()
                  .px_(rems(2));
  // The welcome floats in the middle. The other stages start at a fixed distance from the top, so
  // the heading stays put however tall the body is.
  if (stage == Stage::Welcome) area.justify_center();
  else area.pt(zpx(72)).pb(rems(2));
  area.child(std::move(content));
  root.child(std::move(area));

  // ---- the remote-host line
  auto remote = gui::div().h(zpx(24)).flex_none().flex().flex_row().items_center().justify_center().gap(rems(0.25f));
  // Only the text depends on the stage. The 24 px strip itself is added on every stage, so the
  // stage area and the footer keep their places when the line comes and goes.
  if (stage == Stage::Machine || stage == Stage::Phone) {
    bool machine = stage == Stage::Machine;
    remote.child(plain_text(machine ? "Only using corvex on another computer?" : "Another computer running corvex?", 12, pal.fg_subtle));
    remote.child(text_link("onboarding-add-host", machine ? "Connect to a remote host\xE2\x80\xA6" : "Add a remote host\xE2\x80\xA6")
                     .on_click(gui::listener(self, [](Onboarding& o, const gui::ClickEvent&, gui::Window&, gui::Context<Onboarding>& c) {
                       o.add_host(c);
                     })));
  }
  root.child(std::move(remote));

  // ---- the footer: Back, the stage bars, the primary button
  // Three equal cells, the bars in the window's middle. Each starts from the whole width and
  // shrinks by the same share, never below its content: where the width runs short, a long
  // primary label takes its room from the other cells instead of covering the bars.
  auto cell = [] { return gui::div().flex().flex_row().items_center().flex_grow().flex_shrink().flex_basis(gui::relative(1)); };
  auto left = cell().justify_start();
  auto middle = cell().justify_center();
  // On the welcome both cells stay empty but are still added to the footer, so the primary button
  // keeps its place at the right.
  if (s >= 1) {
    // The kit's button hands its handler the App and no Context, so the call goes through the weak
    // handle's update to reach back().
    left.child(kit::Button("onboarding-back", "Back")
                   .variant(kit::ButtonVariant::Ghost)
                   .text_color(pal.fg_subtle)
                   .on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     self.update(app, [](Onboarding& o, gui::Context<Onboarding>& c) { o.back(c); });
                   })
                   .build(cx.app()));
    auto bars = gui::div().id("onboarding-stages").flex_none().flex().flex_row().items_center().gap(zpx(6));
    // Bars count from 1, like the stages that have a heading; the welcome has no bar.
    for (std::uint8_t i = 1; i <= kLastStage; ++i) {
      // The current stage has the strongest colour, stages before it a subtle one and stages to
      // come the line colour.
      gui::Hsla c = i == s ? pal.fg : i < s ? pal.fg_subtle : pal.line;
      // One bar is 34 px wide and the others 18, so the row keeps its total width and does not
      // shift as the wide bar moves along.
      bars.child(gui::div().id(gui::SharedString("stage-bar-" + std::to_string(i))).w(zpx(i == s ? 34 : 18)).h(zpx(3))
                     .flex_none().rounded(px(9999)).bg(c));
    }
    middle.child(std::move(bars));
  }
  // The label tells what the button will do on this stage. For the workspace it is worked out from
  // the fields' text as it is now and from what has been created already, so it can change while
  // the user types.
  std::string label = "Continue";
  if (stage == Stage::Welcome) label = "Get started";
  else if (stage == Stage::Done) label = "Start my first agent";
  else if (stage == Stage::Workspace)
    label = workspace_primary_label(name_input.read(cx).text(), path_input.read(cx).text(), workspace, first_project);
  // The kit's primary button (accent, its brighter hover); while busy it shows the kit's busy
  // state and takes no click.
  auto primary = kit::Button("onboarding-primary", gui::SharedString(label))
                     .variant(kit::ButtonVariant::Primary)
                     .loading(primary_busy)
                     .trailing([](gui::App&) { return kbd("Enter", true); })
                     .on_click(gui::listener(self, [](Onboarding& o, const gui::ClickEvent&, gui::Window&, gui::Context<Onboarding>& c) {
                       o.continue_stage(c);
                     }))
                     .build(cx.app());
  auto right = cell().justify_end().gap(rems(0.75f));
  // Short labels share a minimum of 132 px, so the button's slot does not change between them. A
  // longer label widens the slot, which is not allowed to shrink.
  right.child(gui::div().min_w(zpx(132)).flex_none().flex().flex_row().justify_end().child(std::move(primary)));
  root.child(gui::div()
                 .h(zpx(84))
                 .flex_none()
                 .px_(rems(2))
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(rems(0.75f))
                 .child(std::move(left))
                 .child(std::move(middle))
                 .child(std::move(right)));

  // ---- the logo flight over everything
  if (flight != 2) {
    // The boxes are copied while the tree is being built, before this frame's layout, so they hold
    // what the probes measured earlier. The callback keeps its own copy.
    std::array<Box, kCellCount> boxes;
    for (std::size_t i = 0; i < kCellCount; ++i) boxes[i] = box_of(cells[i]);
    // 1 flies from the welcome to the header; the other value that gets here, 0, flies back.
    const bool forward = flight == 1;
    // The counter gives each numbered flight its own animation id. The easing speeds up over the
    // first half and slows down over the second: t = 0.25 gives 0.125, 0.5 gives 0.5 and 0.75
    // gives 0.875, so both halves meet without a jump.
    root.child(gui::with_animation(
        gui::SharedString("logo-flight-" + std::to_string(flight_counter)),
        gui::Animation(kFlightTime).with_easing([](float t) { return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2; }),
        [boxes, forward](float p) {
          const Box& root_box = boxes[kRootCell];
          // Forwards: welcome to header; backwards: header to welcome.
          float t = forward ? p : 1 - p;
          auto layer = gui::div().absolute().top(px(0)).left(px(0)).right(px(0)).bottom(px(0));
          // brand_mark may return nothing; the layer then stays empty for that frame and covers
          // the window without drawing a brand.
          if (auto overlay = brand_mark(root_box, boxes[kWelcomeMark], boxes[kWelcomeWord], boxes[kHeaderMark],
                                        boxes[kHeaderWord], t))
            layer.child(std::move(*overlay));
          return gui::AnyElement(std::move(layer));
        }));
  }
  return root;
}

// Returns only the body of the current stage; render() adds the heading above it. The stages wrap
// their bodies in enter_block, apart from the welcome, which has timings of its own, and a few
// waiting or failed states that appear at once.
gui::AnyElement Onboarding::render_stage(gui::Window& window, gui::Context<Onboarding>& cx) {
  const auto& pal = ui::pal();
  const float z = ui::zoom();
  const Self self = cx.weak_entity();
  const std::string n = std::to_string(entrance);
  switch (stage) {
    case Stage::Welcome: {
      auto mark_box = gui::div().relative_().w(zpx(180)).h(zpx(180)).flex_none();
      // The probe is added before the branches below, so the welcome mark is measured both when
      // the intro plays and when the picture is simply shown.
      mark_box.child(probe_into(cells[kWelcomeMark]));
      // A placeholder that both branches replace; it only gives the variable a value to start
      // from.
      gui::AnyElement mark = gui::AnyElement(gui::div());
      if (!intro_played) {
        // The box with the probe inside can be moved out once, as in enter_block. A later run of
        // the same callback builds an empty box of the same 180 px, so the layout around the mark
        // holds still.
        auto held = std::make_shared<std::optional<gui::Div>>(std::move(mark_box));
        mark = gui::with_animation("welcome-mark", gui::Animation(std::chrono::milliseconds(1200)), [held](float t) {
          gui::Div box = held->has_value() ? std::move(**held) : gui::div().relative_().w(zpx(180)).h(zpx(180));
          held->reset();
          return intro_frame_children(std::move(box), t);
        });
      } else {
        // During the flight back (0) the mark is transparent, since the overlay is drawing it, but
        // it still takes its room and is measured as the flight's target.
        mark_box.opacity(flight == 0 ? 0.0f : 1.0f).child(ui::tool_logo_picture("brand/mark.svg", 180 * z));
        mark = std::move(mark_box);
      }
      // Hidden during the flight back for the same reason as the mark. The opacity is on the
      // wrapper, so the probe inside goes on measuring.
      auto word = gui::div().relative_().opacity(flight == 0 ? 0.0f : 1.0f);
      word.child(probe_into(cells[kWelcomeWord])).child(wordmark(46 * z, pal.fg));
      auto sentence = gui::with_animation(gui::SharedString("welcome-body-" + n), gui::Animation(std::chrono::milliseconds(900)),
                                          [fg = pal.fg_subtle, n](float a) {
                                            // The first 0.45 of the 900 ms run is a wait of 405
                                            // ms, and the rest is scaled to 0..1. The clamp holds
                                            // q at 0 during the wait.
                                            float q = std::clamp((a - 0.45f) / 0.55f, 0.0f, 1.0f);
                                            // A cubic ease-out: halfway through the moving part, q
                                            // = 0.5 gives e = 0.875, so the sentence is then 1 px
                                            // below its final place.
                                            float e = 1 - std::pow(1 - q, 3.0f);
                                            return gui::AnyElement(
                                                gui::div()
                                                    .id(gui::SharedString("welcome-sentence-" + n))
                                                    .relative_()
                                                    .top(zpx((1 - e) * 8))
                                                    .opacity(e)
                                                    .max_w(zpx(420))
                                                    .text_center()
                                                    .text_size(zpx(16))
                                                    .line_height(zpx(24))
                                                    .text_color(fg)
                                                    .child("Your projects, your notes and the AI agents that work on them, in one place."));
                                          });
      // The finished sentence is itself an element that can be moved only once, so it is handed to
      // the outer animation through the same kind of holder.
      auto words_held = std::make_shared<std::optional<gui::AnyElement>>(gui::AnyElement(std::move(sentence)));
      auto words = gui::with_animation("welcome-words", gui::Animation(std::chrono::milliseconds(1100)), [words_held](float a) {
        // 1.1 * a is the time in seconds. The block waits 0.6 s and rises over 0.4 s, so it is
        // done at 1.0 s; the clamp cuts off the last 0.1 s, where the quotient would climb to
        // 1.25.
        float q = std::clamp((1.1f * a - 0.6f) / 0.4f, 0.0f, 1.0f);
        float e = 1 - std::pow(1 - q, 3.0f);
        auto d = gui::div().id("welcome-words-block").relative_().top(zpx((1 - e) * 8)).opacity(e).flex().flex_col().items_center();
        if (*words_held) d.child(std::move(**words_held));
        words_held->reset();
        return gui::AnyElement(std::move(d));
      });
      return gui::div()
          .flex()
          .flex_col()
          .items_center()
          .gap(zpx(40))
          .child(gui::div().flex().flex_col().items_center().gap(zpx(18)).child(std::move(mark)).child(std::move(word)))
          .child(std::move(words));
    }
    case Stage::Use: {
      // The mode is read from the shared state at each render and not from a field here, so the
      // marked card follows the mode in effect.
      api::AppMode current = state::app_mode::current();
      return enter_block("mode-" + n, delayed_entrance,
                      gui::div()
                          .flex()
                          .flex_row()
                          .gap(rems(0.75f))
                          .child(mode_card(current, api::AppMode::Dev, "terminal", "I write code",
                                           "Terminals, worktrees, PRs and processes.", self))
                          .child(mode_card(current, api::AppMode::Studio, "sparkles", "I ask, AI does it",
                                           "Talk, follow along and keep your dashboards.", self)));
    }
    case Stage::Machine: return render_machine(cx);
    case Stage::Workspace: return render_workspace(cx);
    case Stage::Agents: return render_agents(cx);
    case Stage::Theme:
      // The theme cards follow the setting row inside the same card, so the row is passed false:
      // it does not end the card.
      return enter_block("appearance-" + n, delayed_entrance,
                      settings::card(elements(settings::setting_row(
                                          "Theme", "More themes, and presets of your own colours, are in Settings \xE2\x80\xBA Appearance",
                                          std::nullopt, false),
                                      theme_cards(theme_choice, self))));
    case Stage::Phone: return render_phone(cx);
    case Stage::Done: return render_done(cx);
  }
  (void)window;
  return gui::div();
}

// Draws from the setup variant: Loading gives placeholders, Ready the real checks, and Failed the
// checks without a status plus the reason. A server too old to check itself gets a short card of
// its own and returns early.
gui::AnyElement Onboarding::render_machine(gui::Context<Onboarding>& cx) {
  const auto& pal = ui::pal();
  const Self self = cx.weak_entity();
  // Makes the link on demand, because an element can be placed only once and two different layouts
  // below need it.
  auto check_again = [&self] {
    return text_link("check-again", "Check again")
        .on_click(gui::listener(self, [](Onboarding& o, const gui::ClickEvent&, gui::Window&, gui::Context<Onboarding>& c) {
          o.load_setup(c);
        }));
  };
  // This failure is recognised by its text, so load_setup has to store exactly kOlderServer for
  // it. Other failures go on to the general layout, which prints their text.
  if (const auto* failed = std::get_if<setup_state::Failed>(&setup); failed && failed->text == kOlderServer) {
    // Its note asks to check again once the server is updated: the link stays, alone.
    return gui::div()
        .flex()
        .flex_col()
        .gap(rems(0.75f))
        .child(settings::card(elements(settings::setting_row(
            "corvex server", "This host's server is older than this app and cannot check itself. Update corvex there, then check again",
            readiness_badge(true), true))))
        .child(gui::div().h(zpx(32)).px_(rems(1)).flex().flex_row().items_center().justify_end().child(check_again()));
  }
  const bool loading = std::holds_alternative<setup_state::Loading>(setup);
  // True means agents start through seats, false directly, and an empty value that neither the
  // user's choice nor the setup settles it yet.
  const std::optional<bool> seats = launcher_in_effect(launcher, setup);
  std::vector<ReadinessRow> rows;
  // With a status the rows show real results, and an unsettled launcher counts as seats. After a
  // failure the rows are made from a null status. While loading they stay empty and check_rows
  // works from the expected number.
  if (const auto* ready = std::get_if<setup_state::Ready>(&setup))
    rows = readiness_rows(&ready->status, server_install_hint(), seats.value_or(true));
  else if (!loading)
    rows = readiness_rows(nullptr, server_install_hint(), false);
  const std::size_t expected = expected_checks(seats);
  auto body = gui::div().flex().flex_col().gap(rems(0.75f));
  // The launcher can be picked only once the host has answered. An error from picking it is shown
  // below whatever the setup's state.
  if (!loading && std::holds_alternative<setup_state::Ready>(setup)) body.child(launcher_rows(seats, self));
  if (launcher_error) body.child(gui::div().px_(rems(1)).child(settings::error_line(*launcher_error)));
  body.child(gui::div().id("checks").flex().flex_col().child(settings::card(check_rows(rows, expected, loading, reveal))));
  // Why the check failed: a hub that answered with an error is not one that is down.
  if (const auto* failed = std::get_if<setup_state::Failed>(&setup))
    body.child(gui::div().id("setup-error").px_(rems(1)).child(settings::error_line(failed->text)));
  std::size_t ready_count = 0;
  for (const auto& r : rows) ready_count += r.ready ? 1 : 0;
  gui::AnyElement summary = gui::AnyElement(gui::div());
  // The verdict waits until the rows have been revealed: with four rows and reveal at 3 the
  // placeholder still stands, so the sum does not give away a result that is not on screen yet.
  if (loading || reveal < rows.size()) {
    summary = ui::placeholder_line(12 * ui::zoom(), 200 * ui::zoom(), pal.control);
  } else if (ready_count == rows.size()) {
    summary = gui::div().id("check-summary").text_size(zpx(12)).text_color(pal.done)
                  .child(gui::SharedString("All " + std::to_string(rows.size()) + " ready. Agents can run on this computer."));
  } else {
    // With two of four checks passed this reads "2 of 4 ready". Missing checks do not block the
    // stage, and the text says so.
    summary = gui::div().id("check-summary").text_size(zpx(12)).text_color(pal.fg_subtle)
                  .child(gui::SharedString(std::to_string(ready_count) + " of " + std::to_string(rows.size()) +
                                           " ready. You can go on and fix the rest later."));
  }
  // The fixed height keeps the line and its link in place when the placeholder gives way to text.
  body.child(gui::div()
                 .h(zpx(32))
                 .px_(rems(1))
                 .flex()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .child(std::move(summary))
                 .child(check_again()));
  return enter_block("check-" + std::to_string(entrance), delayed_entrance, std::move(body));
}

// Reads both fields afresh at each render, so the avatar and the choice of folder follow the
// typing.
gui::AnyElement Onboarding::render_workspace(gui::Context<Onboarding>& cx) {
  const Self self = cx.weak_entity();
  std::string name_text = trim(name_input.read(cx).text());
  // The path is kept in two forms: the raw text goes to the folder rows, the trimmed one is
  // compared with the suggestions and tested for emptiness.
  const std::string path_text = path_input.read(cx).text();
  const std::string path = trim(path_text);
  const float z = ui::zoom();
  auto body = gui::div().flex().flex_col();
  // The name is trimmed first, so a field with nothing but spaces also shows the avatar for
  // "Personal".
  auto name_control = gui::div().flex().flex_row().items_center().gap(rems(0.5f))
                          .child(entity_icon::avatar(name_text.empty() ? "Personal" : name_text, nullptr, 32 * z, 14 * z))
                          .child(gui::div().id("onboarding-name").child(text_field(name_input, false, 240)));
  body.child(settings::card(elements(settings::setting_row("Workspace name", "You can add more later, one per client or area",
                                                   gui::AnyElement(std::move(name_control)), true))));
  // Set only when the imports have loaded and there is at least one. It changes the wording of the
  // next heading to "Or pick a project"; the panel itself is shown whenever it exists.
  bool importable = false;
  if (imports) {
    const auto& st = imports->read(cx).state();
    importable = st.loaded() && !st.rows.empty();
    body.child(gui::AnyView(*imports));
  }
  body.child(gui::div().id("project-header").flex().flex_col().child(step_header(importable ? "Or pick a project" : "First project", "Optional")));
  std::vector<gui::AnyElement> rows = folder_rows(folders, path_text, self);
  // While the search runs, two placeholder rows follow the folders found so far, so early results
  // can be used at once.
  if (folders_loading)
    for (auto& r : folder_skeleton_rows(0, 2)) rows.push_back(std::move(r));
  // Tells whether the path in the field is one of the listed folders. The field below gets a true
  // flag only for a path that is not empty and not in the list, so a listed folder is not marked
  // twice.
  bool suggested = false;
  for (const auto& f : folders) suggested = suggested || f.path == path;
  auto path_control = gui::div().flex().flex_row().items_center().gap(rems(0.5f))
                          .child(gui::div().id("onboarding-path").child(text_field(path_input, !path.empty() && !suggested, 200)))
                          .child(kit::Button("onboarding-choose", "Browse\xE2\x80\xA6")
                                     .variant(kit::ButtonVariant::Default)
                                     .on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                       self.update(app, [](Onboarding& o, gui::Context<Onboarding>& c) { o.choose_folder(c); });
                                     })
                                     .build(cx.app()));
  // This row is added last because it ends the card, as its true argument says; the folders and
  // placeholders come before it.
  rows.push_back(settings::setting_row("Another folder", "Any folder or repository on this host", gui::AnyElement(std::move(path_control)), true));
  body.child(settings::card(std::move(rows)));
  if (workspace_error)
    body.child(gui::div().id("workspace-error").pt(rems(0.5f)).px_(rems(1)).child(settings::error_line(*workspace_error)));
  return enter_block("workspace-" + std::to_string(entrance), delayed_entrance, std::move(body));
}

gui::AnyElement Onboarding::render_agents(gui::Context<Onboarding>& cx) {
  const auto& pal = ui::pal();
  const Self self = cx.weak_entity();
  const float z = ui::zoom();
  // Both the host's measurements and the chosen number are needed. Until then three placeholder
  // rows and two bars stand where the rows and the advice will be. They have no entrance, so the
  // real content plays its own when it arrives.
  if (!capacity || !agents_at_once) {
    return gui::div()
        .id("capacity-skeleton")
        .flex()
        .flex_col()
        .child(settings::card(elements(settings::loading_row("cores-skeleton", 24 * z, 16 * z, false),
                               settings::loading_row("memory-skeleton", 56 * z, 16 * z, false),
                               settings::loading_row("limit-skeleton", 116 * z, 32 * z, true))))
        .child(gui::div()
                   .pt(rems(0.75f))
                   .px_(rems(1))
                   .flex()
                   .flex_col()
                   .gap(rems(0.5f))
                   .child(settings::skeleton_bar("advice-skeleton-1", 560 * z, 10 * z))
                   .child(settings::skeleton_bar("advice-skeleton-2", 320 * z, 10 * z)));
  }
  const std::uint32_t value = *agents_at_once, max = capacity->max_limit;
  auto value_text = [&](std::string text, const char* id) {
    return gui::AnyElement(gui::div().id(gui::SharedString(std::string(id))).text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(pal.fg)
                               .child(gui::SharedString(std::move(text))));
  };
  // The minus works from 2 upwards and the plus below the host's maximum, so the buttons keep the
  // value within 1..max. With a maximum of 8, plus is off at 8 and minus is off at 1. The number
  // has a fixed width, so the buttons do not move when it gains a digit.
  auto stepper = gui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(rems(0.5f))
                     .child(limit_button("limit-down", "\xE2\x88\x92", value >= 2, -1, max, self, cx.app()))
                     .child(gui::div()
                                .id("limit-value")
                                .w(zpx(32))
                                .flex()
                                .justify_center()
                                .text_size(zpx(13))
                                .font_weight(gui::FontWeight::Medium)
                                .text_color(pal.fg)
                                .child(gui::SharedString(std::to_string(value))))
                     .child(limit_button("limit-up", "+", value < max, 1, max, self, cx.app()));
  // The advice is asked for the current value at each render, so text and colour change with every
  // step of the stepper.
  api::CapacityAdvice note = capacity->advice_for(value);
  // A level other than danger or warning gets the subtle colour.
  gui::Hsla color = note.level == api::CapacityLevel::Danger ? pal.danger
                    : note.level == api::CapacityLevel::Warning ? pal.warning
                                                                : pal.fg_subtle;
  auto body = gui::div().flex().flex_col();
  // The memory row shows the free amount in its description and the total as its value. Only the
  // last row is passed true, which closes the card.
  body.child(settings::card(elements(settings::setting_row("Cores", "Logical cores this host can give agents", value_text(std::to_string(capacity->cores), "cores-value"), false),
       settings::setting_row("Memory", memory_text(capacity->available_memory) + " free right now",
                             value_text(memory_text(capacity->total_memory), "memory-value"), false),
       settings::setting_row("Agents at once", "Top-level agents and sub-agents together", gui::AnyElement(std::move(stepper)), true))));
  body.child(gui::div().id("capacity-note").pt(rems(0.75f)).px_(rems(1)).text_size(zpx(12)).line_height(zpx(15)).text_color(color)
                 .child(gui::SharedString(note.text)));
  return enter_block("capacity-" + std::to_string(entrance), delayed_entrance, std::move(body));
}

gui::AnyElement Onboarding::render_phone(gui::Context<Onboarding>& cx) {
  const auto& pal = ui::pal();
  const float z = ui::zoom();
  (void)cx;
  // White in every theme: a scanner needs the dark modules on a light ground, and the padding
  // leaves a light margin around the code.
  auto qr = gui::div().id("qr-box").flex_none().p(rems(0.5f)).rounded(zpx(8)).bg(gui::Hsla{0, 0, 1, 1});
  gui::AnyElement code = gui::AnyElement(gui::div());
  if (const auto* ready = std::get_if<offer_state::Ready>(&offer)) {
    qr.child(gui::div().id("qr-code").child(qr_canvas(ready->qr, 168)));
    // Each group of the code (up to and with its hyphen) stays whole; in a narrow window the
    // groups wrap onto a second line rather than running past the card.
    const std::string& text = ready->offer.code;
    // This local hides the member of the same name that holds the measured boxes; nothing in this
    // branch needs those.
    auto cells = gui::div().id("otp-code").flex().flex_row().flex_wrap().items_center().gap(zpx(6)).min_w_0();
    auto group = gui::div().flex().flex_row().flex_none().items_center().gap(zpx(6));
    // Walks the text in step with the cells, which relies on pairing_code_cells giving exactly one
    // cell per char of the code.
    std::size_t i = 0;
    for (auto& c : pairing_code_cells(text)) {
      group.child(std::move(c));
      // A hyphen closes its group after its own cell has gone in: "AB-CD" becomes "AB-" and "CD",
      // and a line can break only between them. The moved-out group is then replaced with a new
      // one for the cells that follow.
      if (text[i++] == '-') {
        cells.child(std::move(group));
        group = gui::div().flex().flex_row().flex_none().items_center().gap(zpx(6));
      }
    }
    // The last group has no hyphen to close it, so it is added after the loop; without this the
    // end of the code would be missing.
    cells.child(std::move(group));
    code = std::move(cells);
  } else if (const auto* failed = std::get_if<offer_state::Failed>(&offer)) {
    qr.child(gui::div()
                 .id("qr-failed")
                 .w(zpx(168))
                 .h(zpx(168))
                 .flex()
                 .items_center()
                 .justify_center()
                 .text_center()
                 .text_size(zpx(12))
                 .text_color(pal.danger)
                 .child(gui::SharedString(failed->text)));
    // After a failure the reason stands in the QR's place, and the typed code keeps its
    // placeholder, since there is no code to show.
    code = settings::skeleton_bar("otp-skeleton", 340 * z, 36 * z);
  } else {
    qr.child(settings::skeleton_bar("qr-skeleton", 168 * z, 168 * z));
    code = settings::skeleton_bar("otp-skeleton", 340 * z, 36 * z);
  }
  // The zero minimum width lets this column become narrower than its content, which is what makes
  // the code's groups wrap beside the fixed QR box.
  auto text = gui::div()
                  .flex()
                  .flex_col()
                  .flex_1()
                  .min_w_0()
                  .gap(rems(0.75f))
                  .child(gui::div()
                             .flex()
                             .flex_col()
                             .gap(zpx(3))
                             .child(gui::div().text_size(zpx(13)).line_height(zpx(16)).font_weight(gui::FontWeight::Medium)
                                        .text_color(pal.fg).child("Scan with the corvex app"))
                             .child(gui::div().text_size(zpx(12)).line_height(zpx(15)).text_color(pal.fg_subtle)
                                        .child("On iPhone or Android, tap Get started, then scan this code. The phone stays "
                                               "paired; revoke it in Settings \xE2\x80\xBA Devices")))
                  .child(gui::div()
                             .flex()
                             .flex_col()
                             .gap(zpx(6))
                             .child(gui::div().text_size(zpx(12)).line_height(zpx(15)).text_color(pal.fg_subtle)
                                        .child("Or type this code, valid for 10 minutes"))
                             .child(gui::div().min_h(zpx(40)).flex().flex_row().items_center().child(std::move(code))));
  return enter_block("devices-" + std::to_string(entrance), delayed_entrance,
                  settings::card(elements(gui::div()
                                      .py(rems(1))
                                      .flex()
                                      .flex_row()
                                      .items_center()
                                      .gap(rems(1))
                                      .child(std::move(qr))
                                      .child(std::move(text)))));
}

// Sums up the choices from the fields the earlier stages filled, then offers the ways out. Each
// button carries an OnboardingEvent that says where to go.
gui::AnyElement Onboarding::render_done(gui::Context<Onboarding>& cx) {
  const auto& pal = ui::pal();
  const Self self = cx.weak_entity();
  auto value = [&pal](std::string id, std::string text) {
    return gui::AnyElement(gui::div().id(gui::SharedString(std::move(id))).text_size(zpx(13)).text_color(pal.fg_muted)
                               .child(gui::SharedString(std::move(text))));
  };
  const std::string project = project_text(first_project);
  std::vector<gui::AnyElement> summary;
  summary.push_back(settings::setting_row("Workspace", std::nullopt, value("ready-workspace", workspace ? workspace->name : "\xE2\x80\x94"), false));
  summary.push_back(settings::setting_row("First project", std::nullopt, value("ready-project", project), false));
  // The row is left out while it is not settled how agents start, so the summary does not claim a
  // choice.
  if (std::optional<bool> seats = launcher_in_effect(launcher, setup))
    summary.push_back(settings::setting_row("Agents start", std::nullopt, value("ready-launcher", *seats ? "Through seats" : "Directly"), false));
  // The limit's error takes the place of the row's description, so a number that met a problem is
  // shown together with it.
  if (agents_at_once)
    summary.push_back(settings::setting_row("Agents at once", limit_error, value("ready-limit", std::to_string(*agents_at_once)), false));
  // The theme row is added in every case and comes last, so it can close the card whichever
  // optional rows are there.
  summary.push_back(settings::setting_row("Theme", std::nullopt, value("ready-theme", theme_text(theme_choice.mode)), true));
  // Without a first project there is no space id to pass on, and the text below names Documents as
  // the place where the agent opens.
  const std::optional<std::string> space = first_project ? std::optional<std::string>(first_project->space_id) : std::nullopt;
  std::string agent_where = first_project ? project : std::string("Documents");
  auto search = gui::div()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(rems(0.5f))
                    .child(kbd("Ctrl K", false))
                    .child(next_step_button("next-search", "Search", {OnboardingEvent::Kind::OpenSearch, std::nullopt}, self, cx.app()));
  auto body = gui::div().flex().flex_col();
  body.child(settings::card(std::move(summary)));
  body.child(step_header("Where to begin", ""));
  // Only the start-agent event carries the space. Its description promises what Enter does, so it
  // has to agree with the primary action of this stage.
  body.child(settings::card(elements(settings::setting_row("Start your first agent", "Opens an agent in " + agent_where + ". This is what Enter does",
                             next_step_button("next-agent", "Start agent", {OnboardingEvent::Kind::StartAgent, space}, self, cx.app()), false),
       settings::setting_row("Explore the graph", "Your documents and spaces, and how they link",
                             next_step_button("next-graph", "Open graph", {OnboardingEvent::Kind::OpenGraph, std::nullopt}, self, cx.app()),
                             false),
       settings::setting_row("Find anything", "Jump to a conversation, document or space", gui::AnyElement(std::move(search)), true))));
  return enter_block("ready-" + std::to_string(entrance), delayed_entrance, std::move(body));
}

}  // namespace onboarding
