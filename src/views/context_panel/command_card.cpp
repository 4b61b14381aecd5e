// The card of a product command in an agent's last action: who acts on what, one sentence with
// the names involved, and the text the command carried.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "gui/lists.h"
#include "state/chat/command_description.h"
#include "state/chat/corvex_command.h"
#include "views/context_panel/panel.h"
#include "views/context_panel/sections.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"

namespace context_panel {

using gui::px;
namespace cc = corvex_command;
using Self = gui::WeakEntity<ContextPanel>;

namespace {

// 0 message, 1 start in a tab, 2 start an agent, 3 document, 4 issue, 5 any other.
int kind_of(const cc::CorvexCommand& c) { return static_cast<int>(c.index()); }

// The target tab's word, for the kinds that name one.
std::optional<std::string> target_word(const cc::CorvexCommand& c) {
  // The word sits in a different field for each kind: the target of a message, the "from" of a new
  // tab or a started agent. Documents, issues and the rest give nothing.
  if (const auto* s = std::get_if<cc::Send>(&c)) return s->target;
  if (const auto* t = std::get_if<cc::TabNew>(&c)) return t->from;
  if (const auto* a = std::get_if<cc::AgentStart>(&c)) return a->from;
  return std::nullopt;
}

// Gives nothing when the pane has no last action or an empty one. The command text is optional and
// is handed on as a view of the pane's own string, so the pane must outlive the call.
std::optional<cc::CorvexCommand> parse(const PaneContext& pane) {
  if (!pane.last_action || pane.last_action->empty()) return std::nullopt;
  std::optional<std::string_view> command;
  if (pane.last_command) command = *pane.last_command;
  return cc::analyze(*pane.last_action, command);
}

gui::Div label(const std::string& text) {
  return gui::div().min_w(px(0)).flex().flex_row().truncate().font_weight(gui::FontWeight::Medium).text_color(ui::pal().fg_muted)
      .child(gui::SharedString(text));
}

gui::Div loading_bar(float width) { return gui::div().flex_none().w(ui::zpx(width)).h(ui::zpx(10)).rounded(ui::zpx(2)).bg(ui::pal().control); }

// The spacing comes from the row's width, as the marks are spread from edge to edge. Ten dots of 2
// in a wire of 48 leave 28 for nine gaps, about 3.1 each; six dashes of 5 leave 18 for five gaps,
// 3.6 each.
gui::Div dots(int count, float w, float h, gui::Hsla color, bool round) {
  auto row = gui::div().flex().flex_row().justify_between().items_center().w_full();
  for (int i = 0; i < count; ++i) {
    auto d = gui::div().w(ui::zpx(w)).h(ui::zpx(h)).bg(color);
    if (round) d.rounded(px(9999));
    row.child(std::move(d));
  }
  return row;
}

// Identifiers compare without regard to case: the command's reader writes them upper case.
bool same_identifier(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters of b as
  // a has. "demo-1" matches "DEMO-1", while "DEMO-1" and "DEMO-12" already differ in length. The
  // cast to unsigned char is needed because std::tolower is undefined for negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Starts the hub requests whose answers command_card later reads from tab_lookups and
// issue_lookups. Each word is asked for once as long as its entry stays in the map, so calling
// this repeatedly for the same pane is cheap.
void ContextPanel::look_up_names(gui::Context<ContextPanel>& cx) {
  if (!pane) return;
  auto command = parse(*pane);
  if (!command) return;
  const int kind = kind_of(*command);
  // Empty words and shell variable names are not sent to the hub. command_card applies the same
  // test, so both agree on which words can have an entry.
  if (auto word = target_word(*command); word && !word->empty() && (kind <= 2) && !cc::shell_variable_name(*word)) {
    if (!tab_lookups.contains(*word)) {
      // The entry goes in before the request starts. A further call while the answer is on its way
      // finds it and doesn't ask again.
      tab_lookups[*word] = TabLookup{};
      // The background task gets its own copies of the api handle and the word, since the pane may
      // change before the hub answers.
      auto request = cx.background_spawn([api = api, id = *word] { return api.get_tab(id); });
      auto job = std::make_shared<decltype(request)>(std::move(request));
      cx.spawn([job, id = *word](Self self, gui::AsyncApp acx) -> gui::Task<void> {
           auto pending = job;
           auto answer = co_await std::move(*pending);
           self.update(acx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
             // A failed request is stored as finished without a target. The card then treats the
             // tab as missing instead of showing a loading bar forever, and the entry keeps this
             // method from asking again.
             p.tab_lookups[id] = TabLookup{false, answer ? std::optional<api::TabTarget>(std::move(answer.value())) : std::nullopt};
             c.notify();
           });
         }).detach();
    }
  }
  // Issue titles follow the same pattern as tabs, with the identifier written in the command as
  // the key of the map.
  if (const auto* issue = std::get_if<cc::Issue>(&*command); issue && issue->issue && !issue_lookups.contains(*issue->issue)) {
    issue_lookups[*issue->issue] = IssueLookup{};
    auto request = cx.background_spawn([api = api, key = *issue->issue] {
      // The command names the issue by its identifier ("DEMO-1"); the hub answers for its id.
      std::string id = key;
      // When the list can't be fetched or holds no such issue, id keeps the identifier itself and
      // the hub is asked with that. Otherwise the first issue with a matching identifier supplies
      // the id.
      if (auto all = api.get_mentionables()) {
        for (const api::Mentionable& m : all.value()) {
          if (m.is_issue() && m.identifier && same_identifier(*m.identifier, key)) {
            id = m.id;
            break;
          }
        }
      }
      auto answer = api.get_issue(id);
      // An empty title stands for failure; command_card turns it into a missing name.
      return answer ? answer.value().issue.title : std::string();
    });
    auto job = std::make_shared<decltype(request)>(std::move(request));
    cx.spawn([job, id = *issue->issue](Self self, gui::AsyncApp acx) -> gui::Task<void> {
         auto pending = job;
         std::string title = co_await std::move(*pending);
         self.update(acx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
           // Stored under the command's identifier and not under the id found at the hub, because
           // command_card searches by the word in the command.
           p.issue_lookups[id] = IssueLookup{false, std::move(title)};
           c.notify();
         });
       }).detach();
  }
}

// Returns nothing when the last action is no product command; render_details then shows the plain
// last action. It only reads the lookup maps and starts no request, so names stay missing until
// look_up_names has run. The pane must be set.
std::optional<gui::AnyElement> ContextPanel::command_card(gui::Context<ContextPanel>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto command = parse(*pane);
  if (!command) return std::nullopt;
  const int kind = kind_of(*command);
  const bool working = pane->activity == api::AgentActivity::Working;
  using Lookup = cc::NameLookup;

  // The target tab.
  Lookup target = Lookup::missing();
  bool shell = false;
  std::optional<std::string> target_tool;
  std::optional<std::string> target_space;
  std::optional<std::string> word = target_word(*command);
  if (word && kind <= 2 && !word->empty() && !cc::shell_variable_name(*word)) {
    // Three outcomes: a pending entry makes the name pending, an answered one with a target gives
    // its label, and a word with no entry or no target stays missing.
    if (auto it = tab_lookups.find(*word); it != tab_lookups.end()) {
      if (it->second.pending) {
        target = Lookup::pending();
      } else if (it->second.target) {
        const api::TabTarget& t = *it->second.target;
        target = Lookup::found(t.tab.label);
        // Comparing with an optional makes a target without a kind count as not a shell.
        shell = t.kind == std::optional<std::string>("shell");
        target_space = t.tab.space_id;
        // The tab can hold several panes; the logo comes from the tool of the pane the word
        // resolved to, not from the tab's first one.
        for (const auto& pn : t.tab.panes)
          if (pn.id == t.pane_id) target_tool = pn.tool;
      }
    }
  }
  // The place.
  Lookup place = Lookup::missing();
  // A started agent's place is known when the command names this pane's space, when it names none
  // and starts from a shell variable, or when its "from" tab was found in this space. A command
  // naming another space leaves the place missing, since the pane only carries the name of its
  // own.
  if (const auto* start = std::get_if<cc::AgentStart>(&*command)) {
    const bool variable = start->from && cc::shell_variable_name(*start->from);
    if ((start->space && *start->space == pane->space_id) || (!start->space && variable)) place = Lookup::found(pane->space_name);
    else if (!start->space && target.state == Lookup::State::Found && target_space == pane->space_id) place = Lookup::found(pane->space_name);
    else if (!start->space && target.state == Lookup::State::Pending) place = Lookup::pending();
  } else if (target.state == Lookup::State::Found && target_space == pane->space_id) {
    place = Lookup::found(pane->space_name);
  } else if (target.state == Lookup::State::Pending) {
    place = Lookup::pending();
  }
  // The issue.
  std::optional<Lookup> issue;
  // An empty optional means the command names no issue; a missing lookup means it names one whose
  // title isn't known. Both reach cc::describe as different values.
  if (const auto* i = std::get_if<cc::Issue>(&*command); i && i->issue) {
    issue = Lookup::missing();
    if (auto it = issue_lookups.find(*i->issue); it != issue_lookups.end())
      issue = it->second.pending ? Lookup::pending() : it->second.title.empty() ? Lookup::missing() : Lookup::found(it->second.title);
  }
  // From here on the wording is left to cc::describe, which gets the state of each name and
  // returns pieces: plain text, names, and pending spots.
  cc::DescribeNames names;
  names.actor = Lookup::found(pane->heading);
  names.target = target;
  names.place = place;
  names.issue_title = issue;
  names.target_is_terminal = shell;
  auto pieces = cc::describe(*command, names);

  // The illustration.
  gui::AnyElement illustration;
  const std::string actor_tool = pane->tool.value_or("claude");
  if (kind <= 2) {
    auto actor = gui::div().flex_1().min_w(px(0)).flex().flex_row().items_center().gap(ui::zpx(6))
                     .child(ui::tool_logo(actor_tool, 12 * z)).child(label(pane->heading));
    gui::AnyElement wire;
    auto target_side = gui::div().flex_1().min_w(px(0)).flex().flex_row().items_center().gap(ui::zpx(6));
    // std::get throws when the variant holds another kind, so the test for kind 1 must come first.
    // A new tab counts as a new agent only if the command names one.
    const bool new_agent = kind == 2 || (kind == 1 && std::get<cc::TabNew>(*command).agent);
    if (kind == 0) {
      // Here t runs from 0 to 1 over one trip. The envelope is 10 wide and moves by 38, so it ends
      // flush with the wire's 48. It fades in over the first 15 percent and out over the last: at
      // t = 0.075 and t = 0.925 the opacity is 0.5, in between it reaches 1. Being invisible at
      // both ends hides the jump back to the start.
      auto envelope = [line = p.fg_muted, fill = p.panel, z](float t) {
        const float opacity = std::clamp(std::min({1.0f, t / 0.15f, (1 - t) / 0.15f}), 0.0f, 1.0f);
        return gui::AnyElement(gui::div().absolute().top(px(4 * z)).left(px(38 * t * z)).w(px(10 * z)).h(px(7 * z)).rounded(px(1.5f * z))
                                   .border(px(1)).border_color(line).bg(fill).opacity(opacity));
      };
      // The box is the reference for the absolutely placed dots and envelope. The dots sit at 7
      // and are 2 high, which centres them in the height of 16.
      auto box = gui::div().id("corvex-wire").relative_().flex_none().w(ui::zpx(48)).h(ui::zpx(16))
                     .child(gui::div().absolute().top(ui::zpx(7)).left(px(0)).right(px(0)).child(dots(10, 2, 2, p.line, true)));
      // The envelope travels only while the agent works. Otherwise it rests at 34, near the
      // target's end of the wire.
      if (working) box.child(gui::with_animation("corvex-envelope", gui::Animation(std::chrono::milliseconds(1600)).repeating(), envelope));
      else box.child(gui::div().absolute().top(ui::zpx(4)).left(ui::zpx(34)).w(ui::zpx(10)).h(ui::zpx(7)).rounded(ui::zpx(1.5f))
                         .border(px(1)).border_color(p.fg_muted).bg(p.panel));
      wire = gui::AnyElement(std::move(box));
      // The tool's logo is preferred; without a known tool the icon tells a shell from an agent.
      if (target_tool) target_side.child(ui::tool_logo(*target_tool, 12 * z));
      else target_side.child(ui::icon(shell ? "terminal" : "bot", p.fg_faint, 12 * z));
      // The target shows its label when found, a bar while the answer is awaited, and general
      // words when there is no name to expect.
      if (target.state == Lookup::State::Found) target_side.child(label(target.name));
      else if (target.state == Lookup::State::Pending) target_side.child(loading_bar(64));
      else target_side.child(label("an agent"));
    } else if (!new_agent) {
      wire = gui::AnyElement(gui::div().id("corvex-wire").flex_none().w(ui::zpx(48)).child(dots(10, 2, 2, p.line, true)));
      target_side.child(gui::div().id("corvex-new-terminal").min_w(px(0)).flex().flex_row().items_center().px_(ui::zpx(4)).gap(ui::zpx(6)).rounded(ui::zpx(2))
                            .border(px(1)).border_color(p.line).text_color(p.fg_muted)
                            .child(ui::icon("terminal", p.fg_faint, 10 * z))
                            .child(gui::div().truncate().text_size(ui::zpx(10)).line_height(ui::zpx(14)).child("New terminal")));
    } else {
      wire = gui::AnyElement(gui::div().id("corvex-wire").flex_none().w(ui::zpx(48)).child(dots(6, 5, 1, p.fg_faint, false)));
      // The plus badge is placed against the logo's corner and sticks out by 4 to the right and 3
      // below, so the wrapper keeps a right margin before the text.
      auto logo = gui::div().relative_().mr(ui::zpx(3)).child(ui::tool_logo(actor_tool, 10 * z))
                      .child(gui::div().absolute().right(ui::zpx(-4)).bottom(ui::zpx(-3)).size(ui::zpx(9)).rounded(px(9999)).bg(p.accent)
                                 .flex().items_center().justify_center().child(ui::icon("plus", p.on_accent, 7 * z)));
      target_side.child(gui::div().id("corvex-new-agent").min_w(px(0)).flex().flex_row().items_center().px_(ui::zpx(4)).gap(ui::zpx(6)).rounded(ui::zpx(2))
                            .border(px(1)).border_color(p.line).bg(p.control).text_color(p.fg_muted).child(std::move(logo))
                            .child(gui::div().truncate().text_size(ui::zpx(10)).line_height(ui::zpx(14)).child("New agent")));
    }
    illustration = gui::AnyElement(gui::div().id("corvex-illustration").flex().flex_row().items_center().h(ui::zpx(16)).gap(ui::zpx(6))
                                       .child(std::move(actor)).child(std::move(wire)).child(std::move(target_side)));
  } else {
    const char* icon = kind == 3 ? "document" : kind == 4 ? "issues" : "bot";
    // The icon pulses between 0.35 and full opacity: 0.35 at t = 0, 0.675 at t = 0.25, 1 at t =
    // 0.5, and back to 0.35 at t = 1. Start and end match, so the repeat shows no jump.
    auto subject = [icon, c = p.fg_faint, z](float t) {
      return gui::AnyElement(gui::div().opacity(0.35f + 0.65f * (1 - std::fabs(2 * t - 1))).child(ui::icon(icon, c, 14 * z)));
    };
    auto row = gui::div().id("corvex-illustration").flex().flex_row().items_center().h(ui::zpx(16));
    if (working) row.child(gui::with_animation("corvex-subject", gui::Animation(std::chrono::milliseconds(1400)).repeating(), subject));
    else row.child(ui::icon(icon, p.fg_faint, 14 * z));
    illustration = gui::AnyElement(std::move(row));
  }

  // The sentence.
  const bool any_pending = std::any_of(pieces.begin(), pieces.end(), [](const auto& x) { return std::holds_alternative<cc::Pending>(x); });
  // The minimum height of 32 is two lines of 16, so a sentence of one line and one of two give the
  // card the same height. The tooltip holds the sentence in full.
  auto sentence = gui::div().id("corvex-sentence").min_h(ui::zpx(32)).min_w(px(0)).text_color(p.fg_subtle)
                      .tooltip_text(gui::SharedString(cc::sentence(pieces)));
  // A loading bar is an element and can't stand inside a text, so a sentence with pending names is
  // laid out as wrapping pieces. Once all names are settled it becomes one text, which wraps
  // between words.
  if (any_pending) {
    sentence.flex().flex_row().flex_wrap().items_center();
    for (const auto& piece : pieces) {
      if (const auto* plain = std::get_if<cc::Plain>(&piece)) sentence.child(gui::SharedString(plain->text));
      else if (const auto* name = std::get_if<cc::Name>(&piece))
        sentence.child(gui::div().font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).child(gui::SharedString(name->text)));
      else sentence.child(loading_bar(80));
    }
  } else {
    std::string text;
    std::vector<gui::TextRun> runs;
    for (const auto& piece : pieces) {
      // Each run covers its piece's length in bytes, and text grows by the same piece in the same
      // order. A plain piece of 5 bytes and a name of 4 give runs of 5 and 4 over a text of 9. If
      // the two got out of step, the name's colour and weight would land on the wrong letters.
      gui::TextRun run;
      if (const auto* plain = std::get_if<cc::Plain>(&piece)) {
        run.len = plain->text.size();
        text += plain->text;
      } else if (const auto* name = std::get_if<cc::Name>(&piece)) {
        run.len = name->text.size();
        run.color = p.fg_muted;
        run.weight = gui::FontWeight::Medium;
        text += name->text;
      }
      // Empty pieces add no text and so need no run.
      if (run.len > 0) runs.push_back(run);
    }
    sentence.child(ui::stateful_text(std::move(text), std::move(runs)));
  }

  auto card = gui::div().id("corvex-card").flex().flex_col().gap(ui::zpx(6)).min_w(px(0)).text_size(ui::zpx(12)).line_height(ui::zpx(16))
                  .child(std::move(illustration)).child(std::move(sentence));
  // The quote.
  if (auto payload = cc::payload_label(*command)) {
    // The fold state lives in the shared preferences, so it holds for every command's quote and
    // not just for this one.
    const bool open_quote = prefs.read(cx).prefs.quote_open;
    auto header = section_header("corvex-quote", std::string(payload->label), open_quote);
    auto store = prefs;
    // The handler keeps its own handle to the store and doesn't touch the panel, so it works
    // without capturing this.
    header.on_click([store](const gui::ClickEvent&, gui::Window&, gui::App& a) {
      store.update(a, [](PrefsStore& s, gui::Context<PrefsStore>& c) { s.flip(details_prefs::DetailsSection::Quote, c); });
    });
    auto quote = gui::div().flex().flex_col().gap(ui::zpx(4)).child(std::move(header));
    if (open_quote)
      quote.child(gui::div().id("corvex-quote-text").border_l(px(2 * z)).border_color(ui::with_alpha(p.fg_faint, 0.6f)).pl(ui::zpx(10))
                      .line_height(gui::relative(1.6f)).text_color(p.fg_subtle).child(gui::SharedString(payload->text)));
    card.child(std::move(quote));
  }
  return gui::AnyElement(std::move(card));
}

}  // namespace context_panel
