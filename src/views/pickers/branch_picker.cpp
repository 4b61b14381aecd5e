// The branch picker's state and actions: the first load, the search, the keys, choosing a row or
// a base, the remote fetch, and the submit with its failure.
#include "views/pickers/branch_picker.h"
#include "views/ui/zoomed_input.h"

#include "kit/root.h"
#include "views/ui/common.h"

namespace branch_picker {

using Self = gui::WeakEntity<BranchPicker>;

namespace {

// Does nothing when no window was given or the window has gone. The lookup happens here, not when
// the request starts, because the answer arrives after a wait in which the window may have closed.
void close_holding_dialog(const std::optional<gui::WindowId>& id, kit::DialogId dialog, gui::App& cx) {
  if (!id) return;
  if (gui::Window* w = cx.window(*id)) kit::close_dialog(*w, cx, dialog);
}

}  // namespace

// The subscription and the first load need the picker's own context, so they run in an update once
// the entity exists. The subscription is kept in a member, which ties the input's events to the
// picker's lifetime.
gui::Entity<BranchPicker> BranchPicker::make(gui::App& cx, Options options) {
  auto input = ui::zoomed_input(cx, kit::EditorOptions::input("Search branches, or name a new one"), {.font_size = 14, .height = 36});
  auto picker = cx.new_entity<BranchPicker>([&](gui::Context<BranchPicker>&) { return BranchPicker(std::move(options), input); });
  picker.update(cx, [&](BranchPicker& me, gui::Context<BranchPicker>& c) {
    me.input_subscription_ = c.subscribe(input, [](BranchPicker& p, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                   gui::Context<BranchPicker>& pc) { p.on_input_event(e, pc); });
    me.load(c);
  });
  return picker;
}

BranchPicker::BranchPicker(Options o, gui::Entity<kit::TextEditor> input)
    : space_id(std::move(o.space_id)),
      submit_label(std::move(o.submit_label)),
      switch_mode(o.switch_mode),
      input(std::move(input)),
      window_(o.window),
      api_(std::move(o.api)),
      on_submit_(std::make_shared<const SubmitAction>(std::move(o.on_submit))),
      on_done_(std::make_shared<const DoneAction>(std::move(o.on_done))) {}

// The request runs on a background task, which gets copies of the client and the space id rather
// than a reference to the picker. The answer comes back through a weak handle, so a pending load
// does not keep a closed picker alive.
void BranchPicker::load(gui::Context<BranchPicker>& cx) {
  cx.spawn([api = api_, space = space_id](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([api, space] { return api.get_space_branches(space); });
    api::Result<api::BranchListing> answer = co_await std::move(job);
    self.update(acx, [&](BranchPicker& me, gui::Context<BranchPicker>& c) { me.apply_listing(std::move(answer), c); });
  }).detach();
}

namespace {

// A failure's own text, but never the JSON reader's message for an answer that could not be read.
std::string shown_error(std::string_view action, const api::Failure& failure) {
  return failure.unreadable ? api::failure_text(action, failure) : failure.message;
}

}  // namespace

void BranchPicker::apply_listing(api::Result<api::BranchListing> answer, gui::Context<BranchPicker>& cx) {
  if (answer) {
    listing.kind = ListingState::Kind::Loaded;
    listing.listing = std::move(*answer);
  } else {
    listing.kind = ListingState::Kind::Failed;
    listing.error = shown_error("Could not load the branches", answer.error());
  }
  // This must follow the change of listing, because visible_rows() sees branches only once the
  // kind is Loaded.
  highlighted = first_selectable_row(visible_rows());
  cx.notify();
}

void BranchPicker::on_input_event(const kit::EditorEvent& event, gui::Context<BranchPicker>& cx) {
  switch (event.kind) {
    case kit::EditorEvent::Kind::Change:
      // The query is stored before the rows are asked for, since they are computed from it. Typing
      // also leaves the base menu, so the highlight counts rows again.
      query = input.read(cx).text();
      choosing_base = false;
      highlighted = first_selectable_row(visible_rows());
      cx.notify();
      break;
    case kit::EditorEvent::Kind::Enter: choose(highlighted, cx); break;
    case kit::EditorEvent::Kind::Focus:
    case kit::EditorEvent::Kind::Blur: break;
  }
}

bool BranchPicker::on_key(std::string_view key, gui::Window& window, gui::Context<BranchPicker>& cx) {
  // The highlight is one index shared by two lists, so its range depends on which of them is
  // showing.
  const std::size_t count = choosing_base ? base_candidates().size() : visible_rows().size();
  if (key == "up" || key == "down") {
    if (count == 0) return false;
    // Moves wrap around: with 5 entries, up from 0 gives (0 + 5 - 1) % 5 = 4, and down from 4
    // gives 0. Adding the count before subtracting keeps the unsigned index from underflowing, and
    // the check above prevents a modulo by zero.
    highlighted = key == "up" ? (highlighted + count - 1) % count : (highlighted + 1) % count;
    reveal_highlighted = true;
    cx.notify();
    return true;
  }
  if (key == "escape") {
    if (choosing_base) {
      // Back on the rows, as after choosing a base: the highlight left at a base's place could
      // lie past the rows, so that Enter would do nothing.
      choosing_base = false;
      const std::size_t rows = visible_rows().size();
      highlighted = rows == 0 ? 0 : rows - 1;
      reveal_highlighted = true;
      cx.notify();
    } else {
      kit::close_dialog(window, cx.app());
    }
    return true;
  }
  return false;
}

// Works in two modes. With the base menu open it only records the base and returns to the rows;
// otherwise it sends the chosen row to the submit action. An index past the end is ignored, as
// when Enter is pressed on an empty list, where the highlight is 0.
void BranchPicker::choose(std::size_t ix, gui::Context<BranchPicker>& cx) {
  if (choosing_base) {
    std::vector<std::string> bases = base_candidates();
    if (ix >= bases.size()) return;
    base = bases[ix];
    choosing_base = false;
    std::size_t rows = visible_rows().size();
    // The highlight was a place among the bases until now, so it moves to the last row: 4 rows
    // give 3, and no rows give 0.
    highlighted = rows == 0 ? 0 : rows - 1;
    reveal_highlighted = true;
    cx.notify();
    return;
  }
  std::vector<BranchRow> rows = visible_rows();
  if (ix >= rows.size()) return;
  const BranchRow& row = rows[ix];
  api::BranchSource source;
  if (row.is_create()) {
    // A new branch starts from the base the user picked, or from the default when none was picked.
    source = api::NewBranchSource{row.name, base ? *base : default_base()};
  } else {
    if (row.checked_out) return;
    source = *row.source;
  }
  // One request at a time: a second Enter before the answer is dropped. The flag is cleared in
  // apply_submit.
  if (submitting) return;
  submitting = true;
  error.reset();
  ++submits;
  cx.notify();
  // The task shares ownership of the submit action and copies the source, so both outlive the
  // picker if the dialog is closed before the answer.
  cx.spawn([api = api_, submit = on_submit_, source](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([api, submit, source] { return (*submit)(api, source); });
    api::Result<void> result = co_await std::move(job);
    self.update(acx, [&](BranchPicker& me, gui::Context<BranchPicker>& c) { me.apply_submit(std::move(result), c); });
  }).detach();
}

// A failure leaves the dialog open with its message and allows another try. A success closes the
// holding dialog first and then runs the done action, if one was set and the window still exists.
void BranchPicker::apply_submit(api::Result<void> result, gui::Context<BranchPicker>& cx) {
  submitting = false;
  if (!result) {
    error = result.error().message;
  } else {
    close_holding_dialog(window_, dialog, cx.app());
    if (window_)
      if (gui::Window* w = cx.app().window(*window_); w && *on_done_) (*on_done_)(*w, cx.app());
  }
  cx.notify();
}

// Fetches the shown remote, then lists the branches again in the same background job. Does nothing
// when no remote is selected.
void BranchPicker::fetch_remote(gui::Context<BranchPicker>& cx) {
  if (!remote) return;
  fetching = true;
  error.reset();
  cx.notify();
  cx.spawn([api = api_, space = space_id, name = *remote](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([api, space, name]() -> api::Result<api::BranchListing> {
      // The listing is read only after the fetch has succeeded; a failed fetch ends the job with
      // its own error.
      if (auto fetched = api.post_space_remote_fetch(space, name); !fetched) return fetched.take_error();
      return api.get_space_branches(space);
    });
    api::Result<api::BranchListing> answer = co_await std::move(job);
    self.update(acx, [&](BranchPicker& me, gui::Context<BranchPicker>& c) {
      me.fetching = false;
      if (answer) {
        me.listing.kind = ListingState::Kind::Loaded;
        me.listing.listing = std::move(*answer);
      } else {
        // Unlike a failed first load, this keeps the earlier listing on show and only sets the
        // error.
        me.error = shown_error("Could not load the branches", answer.error());
      }
      c.notify();
    });
  }).detach();
}

void BranchPicker::open_base_menu(gui::Context<BranchPicker>& cx) {
  choosing_base = true;
  highlighted = 0;
  cx.notify();
}

// The chosen base is dropped because the candidates are computed from the selected remote, among
// other inputs.
void BranchPicker::show_source(std::optional<std::string> next, gui::Context<BranchPicker>& cx) {
  remote = std::move(next);
  base.reset();
  choosing_base = false;
  highlighted = first_selectable_row(visible_rows());
  cx.notify();
}

void BranchPicker::highlight_row(std::size_t ix, gui::Context<BranchPicker>& cx) {
  // Skips the redraw when the highlight is already there.
  if (highlighted == ix) return;
  highlighted = ix;
  cx.notify();
}

// Applies the same conditions as choose() does before sending, so it must change along with them.
// It is false in the base menu, where choosing sends nothing.
bool BranchPicker::submit_enabled() const {
  if (submitting || choosing_base) return false;
  std::vector<BranchRow> rows = visible_rows();
  if (highlighted >= rows.size()) return false;
  return rows[highlighted].is_create() || !rows[highlighted].checked_out;
}

}  // namespace branch_picker
