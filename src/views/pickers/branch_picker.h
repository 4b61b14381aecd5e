#pragma once
// The branch picker: the body of a dialog that lists a space's git branches, searches them, and
// hands the chosen branch (or a new branch named by the search, from a chosen base) to the
// opener's action: switch the space to it, or make a worktree of it.
//
//   branch_picker::open(client, space_id, /*switch_mode=*/true, "Switch web to another branch", "Switch",
//                       [id](const api::ApiClient& c, const api::BranchSource& s) { return c.post_space_branch_switch(id, s); },
//                       [](gui::Window&, gui::App&) { /* refresh */ }, window, cx);
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "gui/window.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/pickers/branch_picker.h"

namespace branch_picker {

using SubmitAction = std::function<api::Result<void>(const api::ApiClient&, const api::BranchSource&)>;
using DoneAction = std::function<void(gui::Window&, gui::App&)>;

struct ListingState {
  enum class Kind : std::uint8_t { Loading, Failed, Loaded };
  Kind kind = Kind::Loading;
  std::string error;
  api::BranchListing listing;
  const api::BranchListing* loaded() const { return kind == Kind::Loaded ? &listing : nullptr; }
};

class BranchPicker {
 public:
  struct Options {
    api::ApiClient api;
    std::string space_id;
    bool switch_mode = false;
    std::string submit_label;
    SubmitAction on_submit;
    DoneAction on_done;
    std::optional<gui::WindowId> window;  // where the dialog that holds the picker is
  };
  static gui::Entity<BranchPicker> make(gui::App& cx, Options options);
  BranchPicker(Options options, gui::Entity<kit::TextEditor> input);

  void on_input_event(const kit::EditorEvent& event, gui::Context<BranchPicker>& cx);
  // Whether the key was taken.
  bool on_key(std::string_view key, gui::Window& window, gui::Context<BranchPicker>& cx);
  void choose(std::size_t ix, gui::Context<BranchPicker>& cx);
  void apply_submit(api::Result<void> result, gui::Context<BranchPicker>& cx);
  void fetch_remote(gui::Context<BranchPicker>& cx);
  void open_base_menu(gui::Context<BranchPicker>& cx);
  void show_source(std::optional<std::string> remote, gui::Context<BranchPicker>& cx);
  void highlight_row(std::size_t ix, gui::Context<BranchPicker>& cx);
  void apply_listing(api::Result<api::BranchListing> answer, gui::Context<BranchPicker>& cx);

  Inputs inputs() const { return {listing.loaded(), query, &remote, switch_mode}; }
  std::vector<BranchRow> visible_rows() const { return branch_picker::visible_rows(inputs()); }
  std::vector<std::string> base_candidates() const { return branch_picker::base_candidates(inputs()); }
  std::string default_base() const { return branch_picker::default_base(inputs()); }
  bool submit_enabled() const;

  gui::AnyElement render(gui::Window& window, gui::Context<BranchPicker>& cx);

  std::string space_id;
  std::string query;
  std::optional<std::string> remote, base, error;
  ListingState listing;
  std::string submit_label;
  std::size_t highlighted = 0;
  bool switch_mode = false, choosing_base = false, submitting = false, fetching = false;
  gui::Entity<kit::TextEditor> input;
  gui::ScrollHandle list_scroll;  // the branch list, shared with its scrollbar
  bool reveal_highlighted = false;  // the keys moved the highlight: the next frame scrolls it into sight
  std::uint32_t submits = 0;  // requests sent
  kit::DialogId dialog = 0;   // the dialog that holds it: a submit's answer closes only that one

 private:
  std::optional<gui::WindowId> window_;
  api::ApiClient api_;
  std::shared_ptr<const SubmitAction> on_submit_;
  std::shared_ptr<const DoneAction> on_done_;
  gui::Subscription input_subscription_;
  void load(gui::Context<BranchPicker>& cx);
};

// Shows a picker in a dialog on the window's root, 560 px wide, its search field focused. The
// dialog owns the picker; the handle is for a caller that watches it.
gui::Entity<BranchPicker> open(api::ApiClient client, std::string space_id, bool switch_mode, std::string title, std::string submit_label,
          SubmitAction on_submit, DoneAction on_done, gui::Window& window, gui::App& cx);

// The frame of list entry `ix`: highlight, disabled look, pointer handlers.
gui::Div list_row(const gui::WeakEntity<BranchPicker>& picker, std::size_t highlighted, std::size_t ix, gui::AnyElement content,
                  bool disabled);
// Loading row `ix` (0 to 3).
gui::AnyElement skeleton_row(std::size_t ix);

}  // namespace branch_picker
