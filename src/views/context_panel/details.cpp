// The details column of the context panel: properties, provider, summary, last action, steps and
// the files the agent wrote.
#include "kit/theme.h"
#include "state/agent_status.h"
#include "state/lookups.h"
#include "state/shell_prefs.h"
#include "state/context_panel/step_rows.h"
#include "state/documents/written_files.h"
#include "views/chat/last_action_views.h"
#include "views/context_panel/panel.h"
#include "views/context_panel/sections.h"
#include "views/ui/pr_hover.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/forge.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"
#include "views/ui/tooltips.h"

namespace context_panel {

using gui::px;
using details_prefs::DetailsSection;
using Self = gui::WeakEntity<ContextPanel>;

namespace {

// The label has a fixed width of 52 that doesn't shrink, so the values of all rows start at the
// same place. The value may shrink below its content, which leaves long names room to be cut off.
gui::Div detail_row(const std::string& label, gui::AnyElement value) {
  const auto& p = ui::pal();
  return gui::div().flex().flex_row().items_center().gap(ui::zpx(16)).text_size(ui::zpx(12))
      .child(gui::div().w(ui::zpx(52)).flex_none().font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle).child(gui::SharedString(label)))
      .child(gui::div().flex().flex_row().items_center().min_w_0().child(std::move(value)));
}

gui::AnyElement mark_icon(std::string_view name) { return gui::AnyElement(ui::icon(name, ui::pal().fg_subtle, 12 * ui::zoom())); }

// A brain is always the brain; any other space shows the icon the user gave it, else a folder its
// row's picture, else its kind's icon.
gui::AnyElement space_icon(const PaneContext& pc, const api::Image* row_picture) {
  if (pc.space_kind == api::SpaceKind::Brain) return mark_icon("brain");
  // A cached entry without an appearance doesn't end the search; the row's picture and the kind's
  // icon are still tried.
  if (auto cached = entity_icon::cached_icon(pc.space_id); cached && cached->appearance) {
    const auto kind = pc.space_kind == api::SpaceKind::Worktree ? entity_icon::EntityIconKind::Branch : entity_icon::EntityIconKind::Space;
    return entity_icon::icon_element({*cached->appearance, cached->name, ui::decoded_picture(row_picture), kind}, 12 * ui::zoom());
  }
  if (pc.space_kind == api::SpaceKind::Worktree) return mark_icon("branch");
  // Worktrees have returned by now, so this picture serves the remaining kinds. Without a decoded
  // picture the general space icon is used.
  if (auto image = ui::decoded_picture(row_picture))
    return gui::AnyElement(gui::img(std::move(image)).size(ui::zpx(12)).flex_none().rounded(ui::zpx(3)));
  return mark_icon("space");
}

// One chip per pull request (a repeated address once, at its last place), each with its own card
// and opening its own page.
gui::Div pull_request_chips(const std::vector<api::PullRequestBadge>& list, const std::string& space, const std::string& prefix,
                            gui::Context<ContextPanel>& cx) {
  std::vector<api::PullRequestBadge> kept;
  for (const auto& b : list) {
    // Dropping the earlier entry before adding the new one keeps the last badge for an address,
    // with its latest position in the list: A, B, A becomes B, A.
    std::erase_if(kept, [&](const api::PullRequestBadge& k) { return k.url == b.url; });
    kept.push_back(b);
  }
  const bool studio = state::app_mode::current() == api::AppMode::Studio;
  Self self = cx.weak_entity();
  auto row = gui::div().flex().flex_row().flex_wrap().items_center().gap(ui::zpx(4));
  for (const auto& b : kept) {
    // The address makes the id unique within the row, as repeats are gone, and the prefix
    // separates this row from others that show the same pull requests.
    const std::string id = "prs-" + prefix + "-" + b.url;
    auto chip = gui::div().id(gui::SharedString(id)).flex().flex_none().items_center().cursor_pointer();
    chip.child(ui::pull_request_hover(cx.app(), gui::SharedString(id + ".card"), gui::AnyElement(ui::pull_request_number(b)),
                                      {{b.url, b.state, b.number, b.is_draft}}, space, studio));
    chip.on_click([self, space, number = b.number](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
      // Stops the click here, so that it doesn't also reach handlers of the elements around the
      // chip.
      w.stop_propagation();
      // The panel opens nothing itself. It emits an event with the space and the number, and
      // whoever subscribes to the panel acts on it.
      self.update(a, [&](ContextPanel&, gui::Context<ContextPanel>& c) { c.emit(Event(views::workbench::panel_event::OpenPullRequest{space, number})); });
    });
    row.child(std::move(chip));
  }
  return row;
}

}  // namespace

// Builds the column as a list of blocks from top to bottom. Properties are always there; each
// later block is added only when the pane has something for it, so an empty section leaves neither
// heading nor gap. The pane must be set, as it is read without a check.
std::vector<gui::AnyElement> ContextPanel::render_details(gui::Window& window, gui::Context<ContextPanel>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  std::vector<gui::AnyElement> out;
  const PaneContext& pc = *pane;
  const auto& folds = prefs.read(cx).prefs;
  // Shared heading for the foldable sections. The fold state is read from the preferences at draw
  // time, and a click flips that same section in the store, which is why the handler takes the
  // section by value.
  auto header = [&](const std::string& id, const std::string& title, DetailsSection s, std::optional<std::size_t> count = std::nullopt) {
    auto h = section_header(id, title, folds.is_open(s), count);
    auto store = prefs;
    h.on_click([store, s](const gui::ClickEvent&, gui::Window&, gui::App& a) {
      store.update(a, [s](PrefsStore& st, gui::Context<PrefsStore>& c) { st.flip(s, c); });
    });
    return h;
  };

  // Properties.
  auto rows = gui::div().id("details-properties").flex().flex_col().gap(ui::zpx(10));
  {
    // A pane that reports no activity is treated as idle.
    const std::uint8_t activity = static_cast<std::uint8_t>(pc.activity.value_or(api::AgentActivity::Idle));
    gui::AnyElement dot;
    std::string word;
    // An ended pane takes this branch whatever it was waiting for, so one that was queued when it
    // ended shows "Ended" and not "Queued".
    if (!pc.waiting_kind || *pc.waiting_kind == api::WaitingKind::Other || pc.ended) {
      dot = ui::status_dot(activity, 12 * z);
      static const char* words[] = {"Idle", "Working", "Blocked"};
      // The activity's number is the index into words, so the order of the words must follow that
      // of the enum. The cap at 2 keeps a larger value inside the array by showing it as
      // "Blocked".
      word = pc.ended ? "Ended" : words[std::min<std::uint8_t>(activity, 2)];
    } else if (*pc.waiting_kind == api::WaitingKind::Queued) {
      dot = ui::queue_status_dot(0, 12 * z);
      word = "Queued";
    } else {
      dot = ui::queue_status_dot(1, 12 * z);
      word = "Running in background";
    }
    rows.child(detail_row("Status", gui::AnyElement(ui::chip_text(std::move(dot), gui::SharedString(word)).id("details-status"))));
    rows.child(detail_row("Space", gui::AnyElement(ui::chip(space_icon(pc, space_row.get()), pc.space_name).id("details-space"))));
    if (pc.branch) rows.child(detail_row("Branch", gui::AnyElement(ui::chip(mark_icon("branch"), *pc.branch).id("details-branch"))));
    if (!pc.pull_requests.empty()) {
      rows.child(detail_row(pull_request_label(pc.pull_requests, state::app_mode::current() == api::AppMode::Studio),
                            gui::AnyElement(pull_request_chips(pc.pull_requests, pc.space_id, "details", cx))));
    }
    if (!pc.steps.empty()) {
      // With three of five steps done, the ring gets 3 and 5 and the text reads "3 of 5 steps".
      std::size_t done = 0;
      for (const auto& s : pc.steps) done += s.done ? 1 : 0;
      rows.child(detail_row("Progress", gui::AnyElement(ui::chip_text(ui::progress_ring(done, pc.steps.size(), 12 * z),
                                                                      gui::SharedString(std::to_string(done) + " of " + std::to_string(pc.steps.size()) + " steps"))
                                                            .id("details-progress"))));
    }
  }
  out.emplace_back(std::move(rows));

  // Provider.
  if (auto provider = pc.seat ? pc.seat : pc.tool) {
    // The seat is preferred over the tool as the key, and the one entry found supplies the logo,
    // the name and the seat text, so the two rows can't disagree.
    auto entry = agent_tool::lookup(*provider);
    auto block = gui::div().id("details-provider").flex().flex_col().gap(ui::zpx(10))
                     .child(detail_row("Provider", gui::AnyElement(ui::chip(ui::tool_logo(entry.tool, 12 * z), entry.name))))
                     .child(detail_row("Seat", gui::AnyElement(ui::chip({}, entry.seat))));
    out.emplace_back(std::move(block));
  }

  // Summary.
  if (!pc.summary.empty()) {
    // The heading is added before the fold state is checked, so a folded section can still be
    // opened again.
    auto block = gui::div().flex().flex_col().gap(ui::zpx(8)).child(header("summary", "Summary", DetailsSection::Summary));
    if (folds.summary_open) {
      auto paras = gui::div().id("summary-body").flex().flex_col().gap(ui::zpx(10));
      for (const auto& s : pc.summary)
        paras.child(gui::div().text_size(ui::zpx(12)).line_height(gui::relative(1.6f)).text_color(p.fg_muted).child(gui::SharedString(s)));
      block.child(std::move(paras));
    }
    out.emplace_back(std::move(block));
  }

  // Last action.
  if (pc.last_action && !pc.last_action->empty()) {
    auto head = gui::div().h(ui::zpx(24)).flex().flex_row().items_center().justify_between().text_size(ui::zpx(12))
                    .child(gui::div().font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle).child("Last action"));
    auto body = gui::div().flex().flex_col().gap(ui::zpx(10));
    // For a product command the card replaces the raw text, which stays within reach through "Show
    // command". Any other action is shown by the panel, with a link to more if last_action offers
    // one.
    if (auto card = command_card(cx)) {
      // The dialog opens on a later click, when the pane may hold another action, so the handler
      // keeps copies of the action and command this heading was drawn for.
      std::string action = *pc.last_action;
      head.child(gui::div().id("last-action-show-command").cursor_pointer().text_color(p.fg_faint).child("Show command")
                     .on_click([action, command = pc.last_command](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                       last_action::dialog(action, command, w, a);
                     }));
      body.child(std::move(*card));
    } else {
      body.child(last_action::panel(*pc.last_action, pc.last_command, window));
      if (auto more = last_action::view_more(*pc.last_action, pc.last_command)) body.child(std::move(*more));
    }
    out.emplace_back(gui::div().id("last-action").flex().flex_col().gap(ui::zpx(8)).child(std::move(head)).child(std::move(body)));
  }

  // Steps.
  if (!pc.steps.empty()) {
    std::size_t done = 0;
    for (const auto& s : pc.steps) done += s.done ? 1 : 0;
    // A blocked agent counts as moving too, while an idle one or one without activity doesn't.
    // step_rows::build gets this along with the steps to form its groups.
    const bool moving = pc.activity == api::AgentActivity::Working || pc.activity == api::AgentActivity::Blocked;
    auto block = gui::div().flex().flex_col().gap(ui::zpx(8))
                     .child(gui::div().flex().flex_row().items_center().justify_between()
                                .child(header("steps-section", "Steps", DetailsSection::Steps))
                                .child(gui::div().id("steps-count").flex_none().text_size(ui::zpx(12)).text_color(p.fg_faint)
                                           .child(gui::SharedString(std::to_string(done) + "/" + std::to_string(pc.steps.size())))));
    // Two levels of folding: this one hides all groups, and each group below has a section of its
    // own. Folding the outer one leaves the inner states as they are.
    if (folds.steps_open) {
      auto groups = gui::div().flex().flex_col().gap(ui::zpx(10));
      for (const auto& g : step_rows::build(pc.steps, moving)) {
        // The index from step_rows is cast straight to a section, so its numbers must stay in line
        // with the values of DetailsSection. Otherwise a click would fold a different section.
        const auto section = static_cast<DetailsSection>(step_rows::section_index(g.kind));
        auto group = gui::div().flex().flex_col().gap(ui::zpx(8))
                         .child(header("steps-" + std::string(step_rows::id_word(g.kind)), std::string(step_rows::title(g.kind)), section,
                                       g.steps.size()));
        if (folds.is_open(section)) {
          auto list = gui::div().flex().flex_col().gap(ui::zpx(10));
          // The groups hold positions in pc.steps, not copies. The position also forms the row's
          // id, so a step keeps its id when it moves from one group to another.
          for (std::size_t i : g.steps) {
            gui::AnyElement mark;
            auto text = gui::div().flex_1().min_w_0().child(gui::SharedString(pc.steps[i].text));
            if (g.kind == step_rows::StepGroupKind::InProgress) {
              // The mark of the current step follows the agent's own activity, so it looks
              // different when the agent is blocked than when it works.
              mark = ui::status_dot(static_cast<std::uint8_t>(pc.activity.value_or(api::AgentActivity::Idle)), 14 * z);
              text.text_color(p.fg).font_weight(gui::FontWeight::Medium);
            } else if (g.kind == step_rows::StepGroupKind::Todo) {
              mark = gui::AnyElement(ui::icon("issue-todo", p.status_todo_glyph, 14 * z));
              text.text_color(p.fg_muted);
            } else {
              mark = gui::AnyElement(ui::icon("issue-done", gui::rgb(0x5e6ad2), 14 * z));
              text.text_color(p.fg_subtle).line_through(gui::UnderlineStyle{px(1), std::nullopt, false});
            }
            // The mark's box is as high as one line of text, 18, and the row aligns at the top. A
            // step that wraps therefore has its mark centred on the first line and not on the
            // whole block.
            list.child(gui::div().id(gui::SharedString("step-" + std::to_string(i))).flex().flex_row().items_start().gap(ui::zpx(8))
                           .line_height(ui::zpx(18))
                           .child(gui::div().w(ui::zpx(14)).h(ui::zpx(18)).flex_none().flex().items_center().justify_center().child(std::move(mark)))
                           .child(std::move(text)));
          }
          group.child(std::move(list));
        }
        groups.child(std::move(group));
      }
      block.child(std::move(groups));
    }
    out.emplace_back(std::move(block));
  }

  // Files written.
  if (!pc.written_paths.empty()) {
    auto block = gui::div().flex().flex_col().gap(ui::zpx(8)).child(header("files-section", "Files written", DetailsSection::Files));
    // No owners are passed, so each file is opened in the name of the pane's own conversation.
    if (folds.files_open) block.child(written_files_list("written", pc.written_paths, {}, cx));
    out.emplace_back(std::move(block));
  }
  return out;
}

// Splits the paths into files inside the space, drawn as a folder tree, and files outside it,
// drawn as groups by directory. The prefix goes into all ids and fold keys, so two lists with
// different prefixes can show the same paths without sharing folds. It also works without a pane:
// space and label are then empty and no root is given.
gui::AnyElement ContextPanel::written_files_list(const std::string& prefix, const std::vector<std::string>& paths,
                                                 const std::unordered_map<std::string, std::string>& owners, gui::Context<ContextPanel>& cx) {
  const auto& p = ui::pal();
  Self self = cx.weak_entity();
  const std::string space = pane ? pane->space_id : std::string();
  const std::optional<std::string> conversation = pane ? pane->conversation_id : std::nullopt;
  std::optional<std::string_view> root, home;
  // An empty space path is passed as no root at all, so that collect isn't given an empty string
  // to compare with.
  if (pane && !pane->space_path.empty()) root = pane->space_path;
  if (home_dir) home = *home_dir;
  auto files = written_files::collect(paths, root, home);
  const std::string label = pane ? pane->space_name : std::string();
  // Adds the tooltip and the click to a file's row. The lambda uses the method's locals by
  // reference and is called only while drawing; the click handler outlives that, so it holds
  // copies of the weak handle and the finished event.
  auto open_file = [&](gui::Div row, const std::string& path) {
    // A path listed in owners is opened in its owner's conversation, and any other in the pane's,
    // which may be none.
    auto owner = owners.find(path);
    std::optional<std::string> who = owner != owners.end() ? std::optional<std::string>(owner->second) : conversation;
    Event event(views::workbench::panel_event::OpenConversationFile{space, who, path});
    return row.tooltip(ui::text_tooltip(gui::SharedString(path), {})).on_click([self, event](const gui::ClickEvent&, gui::Window&, gui::App& a) {
      self.update(a, [&](ContextPanel&, gui::Context<ContextPanel>& c) { c.emit(event); });
    });
  };
  // The same click serves tree folders and outside groups, since both are folded by a key in
  // written_folded.
  auto fold = [&](gui::Div row, const std::string& key) {
    return row.on_click([self, key](const gui::ClickEvent&, gui::Window&, gui::App& a) {
      self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { me.toggle_written_folder(key, c); });
    });
  };
  auto caption = [&](const std::string& text) {
    return gui::div().h(ui::zpx(24)).flex().items_center().text_size(ui::zpx(12)).font_weight(gui::FontWeight::Normal).text_color(p.fg_faint)
        .child(gui::SharedString(text));
  };
  // The captions tell the two parts apart, so they are left out when just one part has files.
  const bool both = !files.inside.empty() && !files.outside.empty();
  auto list = gui::div().id(gui::SharedString(prefix + "-files")).flex().flex_col().gap(ui::zpx(10));
  if (!files.inside.empty()) {
    auto block = gui::div().flex().flex_col().gap(ui::zpx(8));
    if (both) block.child(caption("In " + label));
    // Labels go in the same order as files.inside, because the tree's rows refer back to it by
    // index. Sorting or skipping entries here would make a row open another file.
    std::vector<std::string> rel;
    for (const auto& f : files.inside) rel.push_back(f.label);
    // Only the keys of this list's tree are picked, and the marker is cut off: "written:src/a"
    // becomes "src/a". The colon matters: the outside groups use "written-out:", which doesn't
    // start with "written:" and so can't be taken for a tree folder.
    const std::string marker = prefix + ":";
    std::set<std::string> folded;
    for (const auto& k : written_folded)
      if (k.starts_with(marker)) folded.insert(k.substr(marker.size()));
    auto tree = gui::div().flex().flex_col().mx(ui::zpx(-8));
    for (const auto& r : tree_rows_with_folded(rel, folded)) {
      // The tree is widened by 8 on both sides, so the base padding of 8 brings depth 0 back in
      // line with the caption. Depth 1 gets 20 and depth 2 gets 32.
      const float pad = 8 + 12 * static_cast<float>(r.depth);
      if (r.is_folder) {
        // Puts the marker back, so that the click stores the key in the form the loop above looks
        // for.
        const std::string key = marker + r.path;
        tree.child(fold(ui::tree_row(gui::SharedString("written-folder-" + key), gui::AnyElement(ui::truncated_label(gui::SharedString(r.name))),
                                     r.depth, ui::TreeFolder{r.open})
                            .pl(ui::zpx(pad)).pr(gui::rems(0.5f)).rounded(ui::zpx(6)),
                        key));
      } else {
        // The row shows just the last part of the name, while the click and the tooltip need the
        // full path, which is kept in the collected entry.
        const auto& f = files.inside[r.index];
        tree.child(open_file(ui::tree_row(gui::SharedString("written-file-" + prefix + ":" + f.label),
                                          gui::AnyElement(ui::truncated_label(gui::SharedString(r.name))), r.depth, ui::TreeFile{r.name})
                                 .pl(ui::zpx(pad)).pr(gui::rems(0.5f)).rounded(ui::zpx(6)),
                             f.path));
      }
    }
    list.child(block.child(std::move(tree)));
  }
  if (!files.outside.empty()) {
    auto block = gui::div().flex().flex_col().gap(ui::zpx(8)).mx(ui::zpx(-8));
    // The block is widened by 8 for its rows, so the caption is moved back in by the same amount.
    if (both) block.child(caption("Outside " + label).ml(ui::zpx(8)));
    for (const auto& group : files.outside) {
      const std::string key = prefix + "-out:" + group.dir;
      // The set holds what is folded, so a directory seen for the first time starts open.
      const bool is_open = !written_folded.contains(key);
      block.child(fold(ui::tree_row(gui::SharedString("written-folder-" + key), gui::AnyElement(ui::truncated_label(gui::SharedString(group.label))), 0,
                                    ui::TreeFolder{is_open})
                           .pl(ui::zpx(8)).pr(gui::rems(0.5f)).rounded(ui::zpx(6)),
                       key));
      // The directory's row is already added at this point; only its files are skipped.
      if (!is_open) continue;
      // The id is built from the full path, as files in different directories can have the same
      // label. The padding of 20 is what the tree gives depth 1: 8 + 12.
      for (const auto& f : group.files)
        block.child(open_file(ui::tree_row(gui::SharedString("written-file-" + prefix + "-out:" + f.path),
                                           gui::AnyElement(ui::truncated_label(gui::SharedString(f.label))), 1, ui::TreeFile{f.label})
                                  .pl(ui::zpx(20)).pr(gui::rems(0.5f)).rounded(ui::zpx(6)),
                              f.path));
    }
    list.child(std::move(block));
  }
  return list;
}

}  // namespace context_panel
