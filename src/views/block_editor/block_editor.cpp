/*
 * Shows a block document as one RichField per row and turns the fields' events into edits of that
 * document. Typed text lives in the field first: pull copies it into doc_, a document operation
 * changes the rows, sync_fields brings the fields in line, place_caret moves the caret, and
 * changed announces the edit. That order matters, since an operation without a pull would work on
 * old text and a new row has no field until sync_fields has run. Fields, focus, the menu and the
 * table record are tied to row keys instead of indexes, because indexes shift when rows come and
 * go.
 */
#include "views/block_editor/block_editor.h"

#include <unordered_set>

#include "api/client.h"
#include "state/block_editor/slash_menu.h"
#include "theme/palette.h"
#include "views/ui/common.h"

namespace views {

using blocks::Kind;
using Ctx = gui::Context<BlockEditor>;

namespace block_editor {
RichFieldStyle block_text_style(const blocks::BlockKind& kind) {
  const theme::ThemePalette& p = ui::pal();
  float z = ui::zoom();
  RichFieldStyle s;
  s.font_size = 15;
  s.line_height = 28;
  s.text_color = p.fg_muted;
  switch (kind.tag) {
    case Kind::Heading: {
      static constexpr float sizes[6][2] = {{30, 38}, {20, 28}, {18, 28}, {16, 26}, {15, 26}, {14, 24}};
      // Clamping keeps the table index within 0 to 5: level 0 is drawn like level 1 (30/38) and
      // level 9 like level 6 (14/24).
      std::size_t l = std::clamp<std::size_t>(kind.level, 1, 6) - 1;
      s.font_size = sizes[l][0];
      s.line_height = sizes[l][1];
      s.font_weight = 600;
      s.text_color = p.fg;
      break;
    }
    case Kind::Code:
    case Kind::Table:
      s.font_size = 13;
      s.line_height = 24;
      s.plain = true;
      break;
    case Kind::Quote: s.text_color = p.fg_subtle; break;
    case Kind::Checklist:
      if (kind.checked) s.text_color = p.fg_faint;
      break;
    default: break;
  }
  // Sizes above are for zoom 1 and are scaled once, here. A level 2 heading at zoom 1.5 becomes 30
  // with a line height of 42.
  s.font_size *= z;
  s.line_height *= z;
  return s;
}
}  // namespace block_editor

std::shared_ptr<const MentionSource> block_editor::mention_source(std::shared_ptr<const api::ApiClient> client) {
  return std::make_shared<const MentionSource>([client] { return client->get_mentionables(); });
}

void BlockEditor::refresh_mentionables(Ctx& cx) {
  if (!mention_source_) return;
  auto now = std::chrono::steady_clock::now();
  // At most one fetch per 15 seconds, as on_changed asks again with each change of a mention
  // query. The time is noted before the answer arrives, so a call still under way holds back
  // further ones too.
  if (mentions_fetched_at_ && now >= *mentions_fetched_at_ && now - *mentions_fetched_at_ < std::chrono::seconds(15)) return;
  mentions_fetched_at_ = now;
  mentions_failure_.reset();  // loading again
  // The call starts on the background executor now; the task only waits for its answer.
  auto source = mention_source_;
  auto fetch = std::make_shared<gui::Task<api::Result<std::vector<api::Mentionable>>>>(
      cx.background_spawn([source] { return (*source)(); }));
  cx.spawn([fetch](gui::WeakEntity<BlockEditor> self, gui::AsyncApp acx) -> gui::Task<void> {
      // The local copy lives in the coroutine's own frame. Captures belong to the lambda object,
      // which may be gone once the coroutine has been suspended.
      auto pending = fetch;
      auto answer = co_await *pending;
      gui::App* app = acx.app();
      if (!app) co_return;
      if (!answer.ok()) {
        self.update(*app, [&](BlockEditor& me, Ctx& c) {
          me.mentions_failure_ = api::failure_text("Could not load issues and documents", answer.error());
          // Forgetting the time lifts the 15 second wait, so the next request after a failure goes
          // out at once.
          me.mentions_fetched_at_.reset();
          c.notify();
        });
        co_return;
      }
      self.update(*app, [&](BlockEditor& me, Ctx& c) { me.set_mentionables(std::move(answer.value()), c); });
    }).detach();
}

// An earlier answer outranks a later failure: once a list has arrived, even an empty one, the text
// says that nothing matches. The failure text appears only if no answer ever came, and the loading
// text only while there is neither.
std::string BlockEditor::mentions_empty_text() const {
  if (!sources_.mentionables.empty() || mentions_answered_) return "No issue or document matches";
  if (mentions_failure_) return *mentions_failure_;
  return "Loading\xE2\x80\xA6";
}

// The link task and the theme observer are attached here and not in the constructors, so an editor
// has to be created through make to follow theme changes.
gui::Entity<BlockEditor> BlockEditor::make(gui::App& cx) {
  auto editor = cx.new_entity<BlockEditor>([](Ctx&) { return BlockEditor(); });
  editor.update(cx, [](BlockEditor& me, Ctx& c) {
    me.start_link_task(c);
    me.theme_sub_ = c.observe_global<theme::KitTheme>([](BlockEditor& e, Ctx& ec) { e.restyle(ec); });
  });
  return editor;
}

BlockEditor::BlockEditor() : BlockEditor(gui::channel<std::string>()) {}

// Takes both ends of one channel, which is why the default constructor delegates: the sender and
// the receiver kept here must belong together.
BlockEditor::BlockEditor(std::pair<gui::Sender<std::string>, gui::Receiver<std::string>> links)
    : markdown_context_(std::move(links.first)),
      link_rx_(std::make_shared<gui::Receiver<std::string>>(std::move(links.second))) {
  styled_zoom_ = ui::zoom();
}

// Adds up the measured heights and counts `assumed` for each item not measured yet: 30, unmeasured
// and 50 with an assumed 28 give 108. Before the list exists the estimate is one assumed height
// plus the tail.
float BlockEditor::content_height(float assumed) const {
  if (!list_) return assumed + tail_height_ * ui::zoom();
  float h = 0;
  for (const auto& row : list_->s_->heights) h += row ? row->value : assumed;
  return h;
}

// Stored without the zoom, so that it follows later zoom changes: 90 px set at zoom 1.5 is kept as
// 60 and counts as 120 at zoom 2.
void BlockEditor::set_tail_height(float px) { tail_height_ = px / ui::zoom(); }

void BlockEditor::restyle(Ctx& cx) {
  for (const blocks::Row& row : doc_.rows())
    if (auto it = fields_.find(row.key); it != fields_.end())
      it->second.field.update(cx.app(), [&](RichField& f, gui::Context<RichField>& fc) { f.set_style(block_editor::block_text_style(row.kind), fc); });
  float z = ui::zoom();
  if (list_ && z != styled_zoom_) {
    // Every row changes height with the zoom: they are measured again, the top row stays on top.
    auto top = list_->scroll_top();
    // Keeps the same spot of the row at the top: 20 px into it at zoom 1 becomes 30 px at zoom
    // 1.5. The ratio needs the former zoom, so styled_zoom_ is overwritten only after this block.
    top.offset_in_item = top.offset_in_item * (z / styled_zoom_);
    list_->reset(list_->item_count());
    list_->scroll_to(top);
  }
  styled_zoom_ = z;
  cx.notify();
}

// Both lookups use at(), so the index must be valid and sync_fields must have run since the row
// was added.
gui::Entity<RichField> BlockEditor::field(std::size_t index) const {
  return fields_.at(doc_.rows().at(index).key).field;
}

std::optional<std::size_t> BlockEditor::focused_index() const {
  if (!focused_) return std::nullopt;
  return doc_.index_of(*focused_);
}

// Replaces the whole document. State that refers to the old rows is cleared first, and sync_fields
// then builds new fields for all rows. No Changed event is sent, so listeners do not take loading
// for an edit.
void BlockEditor::set_markdown(std::string_view markdown, Ctx& cx) {
  close_assistant(cx);
  fields_.clear();
  focus_rows_.clear();
  placeholder_row_.reset();
  focused_.reset();
  menu_.reset();
  menu_anchor_text_.reset();
  fresh_table_.reset();
  doc_.set_markdown(markdown);
  sync_fields(cx);
  refresh_placeholders(cx);
  cx.notify();
}

void BlockEditor::set_mentionables(std::vector<api::Mentionable> list, Ctx& cx) {
  sources_.mentionables = std::move(list);
  mentions_answered_ = true;
  mentions_failure_.reset();
  cx.notify();
}

// Makes fields_ match the document's rows: creates missing fields, updates those whose kind or
// text differs, and removes those whose row is gone. With `as_edit`, changed text goes in through
// replace_content instead of set_content.
void BlockEditor::sync_fields(Ctx& cx, bool as_edit) {
  std::unordered_set<blocks::RowKey> live;
  for (const blocks::Row& row : doc_.rows()) {
    live.insert(row.key);
    auto it = fields_.find(row.key);
    if (it == fields_.end()) {
      auto f = RichField::make(cx.app(), row.content, block_editor::block_text_style(row.kind));
      blocks::RowKey key = row.key;
      // The editor binds the keys for all its fields (render).
      f.update(cx.app(), [](RichField& rf, gui::Context<RichField>&) { rf.set_keys_from_owner(true); });
      focus_rows_[f.read(cx.app()).focus_handle().id()] = key;
      // The handler captures the key, not the index, since rows may be inserted or removed above
      // this one during the field's life.
      auto sub = cx.subscribe(f, [key](BlockEditor& me, gui::Entity<RichField>, const RichFieldEvent& e, Ctx& c) {
        me.on_field_event(key, e, c);
      });
      fields_.emplace(key, Mirror{f, std::move(sub), row.kind});
      continue;
    }
    Mirror& m = it->second;
    bool restyle = !(m.kind == row.kind);
    // A field whose text was just pulled equals its row and is not written again, so ordinary
    // typing does not reset the field being typed in.
    bool retext = !(m.field.read(cx.app()).content() == row.content);
    if (!restyle && !retext) continue;
    m.kind = row.kind;
    m.field.update(cx.app(), [&](RichField& f, gui::Context<RichField>& fc) {
      if (retext && as_edit)
        f.replace_content(row.content, fc);
      else if (retext)
        f.set_content(row.content, fc);
      if (restyle) f.set_style(block_editor::block_text_style(row.kind), fc);
    });
  }
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (live.count(it->first)) {
      ++it;
    } else {
      // The handle's id is read from the field, so this entry has to go before the field itself is
      // erased.
      focus_rows_.erase(it->second.field.read(cx.app()).focus_handle().id());
      it = fields_.erase(it);
    }
  }
}

void BlockEditor::pull(std::size_t index, gui::App& app) {
  doc_.set_content(index, fields_.at(doc_.rows()[index].key).field.read(app).content());
}

// Cached per document revision, so repeated calls between edits cost one comparison. The returned
// reference points at the cache, which the next call after an edit overwrites.
const BlockEditor::Shape& BlockEditor::shape() const {
  if (shape_.revision == doc_.revision()) return shape_;
  shape_.revision = doc_.revision();
  shape_.numbers = blocks::list_numbers(doc_.rows());
  shape_.mermaid.clear();
  shape_.attachments.clear();
  for (std::size_t i = 0; i < doc_.size(); ++i) {
    const blocks::BlockKind& kind = doc_.rows()[i].kind;
    if (::block_editor::is_mermaid(kind)) shape_.mermaid.push_back(i);
    if (kind.tag == Kind::Attachment) shape_.attachments.push_back(i);
  }
  return shape_;
}

// Records the focused row at once instead of waiting for the field's Focused event. A caret beyond
// the last row is ignored; without a window the caret still moves, but the keyboard focus does
// not.
void BlockEditor::place_caret(blocks::Caret caret, Ctx& cx) {
  if (caret.row >= doc_.size()) return;
  auto f = field(caret.row);
  const blocks::Row& row = doc_.rows()[caret.row];
  focused_ = row.key;
  // A table entered while its field kept the keyboard focus (after Escape) sends no focus
  // event: its text is recorded here, so that leaving it tidies what was changed.
  if (row.kind.tag == Kind::Table && !(fresh_table_ && fresh_table_->first == row.key))
    fresh_table_ = std::pair{row.key, row.content.text};
  f.update(cx.app(), [&](RichField& rf, gui::Context<RichField>& fc) { rf.collapse_to(caret.offset, fc); });
  reveal_row(caret.row);
  gui::FocusHandle handle = f.read(cx.app()).focus_handle();
  if (window_) cx.app().update_window(*window_, [&](gui::Window& w, gui::App&) { w.focus(handle); });
}

void BlockEditor::reveal_row(std::size_t index) {
  // Only drawn rows have elements that take the keyboard: a caret moved to a row off screen
  // scrolls that row into view.
  if (!list_ || !view_ || view_->size.height <= gui::px(0)) return;
  // Rows came or went since the last frame: the bounds drawn then are those of other rows (the
  // tail's, after Enter on the last row), so the row is looked at once it has been drawn.
  if (list_->item_count() != doc_.size() + 1 + first_row_item()) {
    // Example without items above the first row: 5 rows plus the tail make 6 list items. After
    // Enter the document has 6 rows and 7 items are expected, so the list is behind and the row
    // waits.
    pending_reveal_ = index;
    return;
  }
  std::size_t item = index + first_row_item();
  // The first row comes into view with the header above it.
  std::size_t top = index == 0 ? 0 : item;
  // A drawn row is moved no further than needed: one ending at 640 in a view ending at 600 scrolls
  // by 40, and one fully in view stays put. A row that was not drawn falls through to the jump
  // below.
  for (const auto& [ix, bounds] : list_->drawn_items()) {
    if (ix != item) continue;
    if (bounds.origin.y < view_->origin.y) list_->scroll_to_item(top);
    else if (bounds.bottom() > view_->bottom()) list_->scroll_by(bounds.bottom() - view_->bottom());
    return;
  }
  list_->scroll_to_item(top);
}

void BlockEditor::select_in(std::size_t index, std::size_t a, std::size_t b, Ctx& cx) {
  if (index >= doc_.size()) return;
  auto f = field(index);
  if (window_)
    cx.app().update_window(*window_, [&](gui::Window& w, gui::App& app) {
      f.update(app, [&](RichField& rf, gui::Context<RichField>& fc) { rf.select_range(a, b, w, fc); });
    });
}

// Call it after sync_fields: a new row without a field would be noted as the holder of the
// placeholder without ever getting the text. A former holder whose row was deleted is simply
// skipped.
void BlockEditor::refresh_placeholders(Ctx& cx) {
  // Only the lone paragraph shows it: one field changes hands, the others stay empty.
  bool lone = doc_.size() == 1 && doc_.rows()[0].kind.tag == Kind::Paragraph;
  std::optional<blocks::RowKey> want;
  if (lone) want = doc_.rows()[0].key;
  if (want == placeholder_row_) return;
  auto give = [&](blocks::RowKey key, std::string text) {
    if (auto it = fields_.find(key); it != fields_.end())
      it->second.field.update(cx.app(), [&](RichField& f, gui::Context<RichField>& fc) { f.set_placeholder(text, fc); });
  };
  if (placeholder_row_) give(*placeholder_row_, {});
  if (want) give(*want, placeholder_text_);
  placeholder_row_ = want;
}

// Closes an edit, once sync_fields has run, because the placeholder may pass to a row that was
// just created.
void BlockEditor::changed(Ctx& cx) {
  refresh_placeholders(cx);
  cx.emit(BlockEditorEvent{BlockEditorEvent::Kind::Changed});
  cx.notify();
}

void BlockEditor::focus_row(std::size_t index, Ctx& cx) {
  if (index >= doc_.size()) return;
  std::size_t end = doc_.rows()[index].content.text.size();
  place_caret({index, end}, cx);
  cx.notify();
}

void BlockEditor::toggle_checked(std::size_t index, Ctx& cx) {
  if (index >= doc_.size() || doc_.rows()[index].kind.tag != Kind::Checklist) return;
  doc_.set_kind(index, blocks::BlockKind::checklist(!doc_.rows()[index].kind.checked));
  // Checking a row changes its kind, which sync_fields notices and answers with a new style; that
  // is how the text gets its fainter colour.
  sync_fields(cx);
  changed(cx);
}

void BlockEditor::click_tail(Ctx& cx) {
  if (doc_.size() == 0) return;
  std::size_t last = doc_.size() - 1;
  const blocks::Row& row = doc_.rows()[last];
  // An empty paragraph at the end is reused, so repeated clicks below the text do not pile up
  // empty rows.
  if (!(row.kind.tag == Kind::Paragraph && row.content.text.empty())) {
    doc_.insert_row(doc_.size(), doc_.make_row(blocks::BlockKind::paragraph(), 0, {}));
    sync_fields(cx);
    refresh_placeholders(cx);
  }
  focus_row(doc_.size() - 1, cx);
}

// Does nothing if no menu is open, so callers need not check. The menu's row may already be gone,
// hence the tolerant lookup.
void BlockEditor::close_menu(Ctx& cx) {
  if (!menu_) return;
  if (auto it = fields_.find(menu_->row); it != fields_.end())
    it->second.field.update(cx.app(), [](RichField& f, gui::Context<RichField>&) { f.set_menu_open(false); });
  menu_.reset();
  menu_anchor_text_.reset();
  cx.notify();
}

std::vector<slash::MenuItem> BlockEditor::menu_items() const {
  if (!menu_) return {};
  // Works on a copy, so the recent items and the writing service are looked up anew for each call
  // and sources_ stays as it is.
  slash::Sources s = sources_;
  s.recent = slash_menu::recent();
  s.writing_service = writing_service_ != nullptr;
  return slash::menu_items(*menu_, s);
}

void BlockEditor::choose_item(const slash::MenuItem& item, Ctx& cx) {
  if (!menu_) return;
  auto index = doc_.index_of(menu_->row);
  if (!index) return close_menu(cx);
  pull(*index, cx.app());
  std::size_t caret = fields_.at(menu_->row).field.read(cx.app()).caret();
  // The choice works on a copy. It is stored back only if the menu stays open; otherwise
  // close_menu still finds the old row in menu_ and can tell its field.
  slash::Menu menu = *menu_;
  slash::Outcome out = slash::choose(doc_, menu, caret, item, {slash_menu::date_in_days(0), slash_menu::date_in_days(1)});
  if (!out.applied) return close_menu(cx);
  if (out.refresh_mentions) refresh_mentionables(cx);
  if (out.close_menu) {
    close_menu(cx);
  } else {
    menu_ = menu;
  }
  sync_fields(cx, true);
  if (out.caret) {
    place_caret(*out.caret, cx);
    if (out.select) select_in(out.caret->row, out.select->first, out.select->second, cx);
    // Must follow place_caret, which records a newly entered table's present text; the text
    // supplied by the choice has to replace that record.
    if (out.fresh_table) fresh_table_ = std::pair{doc_.rows()[out.caret->row].key, *out.fresh_table};
  }
  if (menu_) {
    if (auto it = fields_.find(menu_->row); it != fields_.end())
      it->second.field.update(cx.app(), [](RichField& f, gui::Context<RichField>&) { f.set_menu_open(true); });
  }
  if (out.changed) changed(cx);
  if (out.open_assistant && out.caret) open_assistant(out.caret->row, cx);
  cx.notify();
}

// The offset comes from the field's text, so that text is pulled before the cut. The fields are
// synced before the caret moves, since the caret may land in a row that has no field yet.
void BlockEditor::split(std::size_t index, std::size_t offset, Ctx& cx) {
  pull(index, cx.app());
  blocks::Caret c = doc_.split_row(index, offset);
  sync_fields(cx);
  place_caret(c, cx);
  changed(cx);
}

// Dividers are skipped in both directions. If no other row lies that way, the caret stays where it
// is.
void BlockEditor::move_vertically(std::size_t index, bool down, float x, Ctx& cx) {
  std::optional<std::size_t> target;
  if (down) {
    for (std::size_t i = index + 1; i < doc_.size() && !target; ++i)
      if (doc_.rows()[i].kind.tag != Kind::Divider) target = i;
  } else {
    // The test comes before the decrement: index 3 visits 2, 1, 0, and index 0 visits nothing, so
    // the unsigned counter is never used after wrapping.
    for (std::size_t i = index; i-- > 0 && !target;)
      if (doc_.rows()[i].kind.tag != Kind::Divider) target = i;
  }
  if (!target) return;
  const blocks::Row& row = doc_.rows()[*target];
  if (row.kind.tag == Kind::Table && focused_ != row.key) {
    place_caret({*target, down ? 0 : row.content.text.size()}, cx);
    cx.notify();
    return;
  }
  const RichField& f = field(*target).read(cx.app());
  // Passing x on lets the caret keep its horizontal position. If the field gives no offset for it,
  // the caret goes to the start when moving down and to the end when moving up.
  std::size_t offset = f.offset_at_row_x(!down, x).value_or(down ? 0 : row.content.text.size());
  place_caret({*target, offset}, cx);
  cx.notify();
}

void BlockEditor::leave_table(std::size_t index, Ctx& cx) {
  // The record is taken out before anything else, so Escape followed by a blur handles the table
  // once: the second call finds nothing. A record of another row is dropped as well.
  auto fresh = std::exchange(fresh_table_, std::nullopt);
  if (!fresh || fresh->first != doc_.rows()[index].key || doc_.rows()[index].kind.tag != Kind::Table) return;
  pull(index, cx.app());
  if (doc_.leave_table(index, fresh->second)) {
    sync_fields(cx);
    changed(cx);
  }
}

void BlockEditor::on_field_event(blocks::RowKey key, const RichFieldEvent& e, Ctx& cx) {
  auto found = index_of_field(key);
  // An event can name a row that no longer exists; it is then ignored.
  if (!found) return;
  std::size_t index = *found;
  using K = RichFieldEvent::Kind;
  switch (e.kind) {
    case K::Enter: return split(index, std::size_t(e.offset), cx);
    case K::BackspaceAtStart: {
      pull(index, cx.app());
      if (auto c = doc_.backspace_at_start(index)) {
        sync_fields(cx);
        place_caret(*c, cx);
        changed(cx);
      }
      return;
    }
    case K::UpFromTop: return move_vertically(index, false, e.x, cx);
    case K::DownFromBottom: return move_vertically(index, true, e.x, cx);
    case K::Indent: {
      pull(index, cx.app());
      const blocks::Row& row = doc_.rows()[index];
      if (row.kind.tag == Kind::Table) {
        std::size_t caret = fields_.at(key).field.read(cx.app()).caret();
        std::string before = row.content.text;
        if (auto range = doc_.table_tab(index, caret, e.outdent)) {
          // Tab may just move to another cell. Comparing the text before and after tells the two
          // cases apart, so Changed is sent only if the table's text really differs.
          bool grew = doc_.rows()[index].content.text != before;
          sync_fields(cx);
          select_in(index, range->first, range->second, cx);
          if (grew) changed(cx);
        }
        return;
      }
      if (!row.kind.is_list()) return;
      doc_.indent(index, e.outdent);
      return changed(cx);
    }
    case K::Escape:
      // The field may keep the keyboard focus after Escape, so no blur can be relied on to clear
      // this. move_vertically then treats the table as one to be entered anew.
      focused_.reset();
      leave_table(index, cx);
      cx.notify();
      return;
    case K::OpenLink: {
      BlockEditorEvent out{BlockEditorEvent::Kind::OpenLink};
      out.target = e.target;
      cx.emit(std::move(out));
      return;
    }
    case K::Focused: {
      close_assistant(cx);
      focused_ = key;
      const blocks::Row& row = doc_.rows()[index];
      // An existing record for this table is kept, because it holds the text to compare with on
      // leaving; a second focus event must not replace it with text already edited.
      if (row.kind.tag == Kind::Table && !(fresh_table_ && fresh_table_->first == key))
        fresh_table_ = std::pair{key, row.content.text};
      cx.notify();
      return;
    }
    case K::Blurred:
      // place_caret may have named another row already, and a late blur of the old field must not
      // clear that.
      if (focused_ == key) focused_.reset();
      close_menu(cx);
      leave_table(index, cx);
      cx.notify();
      return;
    case K::Submit: cx.emit(BlockEditorEvent{BlockEditorEvent::Kind::Submit}); return;
    case K::WriteWithAi: return open_assistant(index, cx);
    case K::MenuKey: return menu_key(e.key, index, cx);
    case K::Changed: return on_changed(index, cx);
  }
}

void BlockEditor::menu_key(MenuKey key, std::size_t index, Ctx& cx) {
  if (!menu_) return;
  auto items = menu_items();
  std::size_t n = items.size();
  switch (key) {
    case MenuKey::Down:
      // Selection wraps round: with 5 items, Down from 4 gives 0 and Up from 0 gives (0 + 5 - 1) %
      // 5 = 4. Adding n first keeps the unsigned value from going below zero, and an empty list is
      // skipped because of the modulo.
      if (n > 0) menu_->selected = (menu_->selected + 1) % n;
      cx.notify();
      return;
    case MenuKey::Up:
      if (n > 0) menu_->selected = (menu_->selected + n - 1) % n;
      cx.notify();
      return;
    case MenuKey::Accept:
      if (menu_->selected < n) return choose_item(items[menu_->selected], cx);
      {
        // With nothing to accept, the key acts as a plain Enter: the menu closes and the row is
        // split at the caret.
        auto row = doc_.index_of(menu_->row).value_or(index);
        std::size_t caret = fields_.at(doc_.rows()[row].key).field.read(cx.app()).caret();
        close_menu(cx);
        split(row, caret, cx);
      }
      return;
    case MenuKey::SlashErased:
      // With an empty query in a submenu, erasing leads back to the command list. In the command
      // list or a mention it counts as a dismissal.
      if (!slash::shows_commands(menu_->mode) && menu_->mode != slash::Mode::Mention && menu_->query.empty()) {
        menu_->mode = slash::Mode::Commands;
        menu_->selected = 0;
        cx.notify();
        return;
      }
      [[fallthrough]];
    case MenuKey::Dismiss:
      // Remembers which slash or at sign was dismissed, so on_changed does not reopen the menu as
      // typing continues there. It reads menu_ and therefore comes before close_menu.
      menu_dismissed_ = std::pair{menu_->row, menu_->start};
      close_menu(cx);
      return;
  }
}

void BlockEditor::on_changed(std::size_t index, Ctx& cx) {
  pull(index, cx.app());
  blocks::RowKey key = doc_.rows()[index].key;
  Kind tag = doc_.rows()[index].kind.tag;
  if (tag == Kind::Paragraph || tag == Kind::Bullet) {
    if (auto c = doc_.typed_shortcut(index)) {
      sync_fields(cx);
      place_caret(*c, cx);
      // The shortcut may have changed the row's kind or moved the caret to another row, so index,
      // key and tag are all read again before the menu is considered.
      index = c->row;
      key = doc_.rows()[index].key;
      tag = doc_.rows()[index].kind.tag;
    }
  }
  // In code and tables a slash or an at sign is ordinary text, so no menu opens there.
  if (tag == Kind::Code || tag == Kind::Table) {
    menu_dismissed_.reset();
    close_menu(cx);
  } else {
    const RichField& f = fields_.at(key).field.read(cx.app());
    std::string_view text = f.content().text;
    std::size_t caret = f.caret();
    // A slash query takes precedence; an at sign is looked for only if there is none and a mention
    // source is set.
    auto q = slash_menu::find_query(text, caret, '/');
    bool mention = false;
    if (!q && mention_source_) {
      q = slash_menu::find_query(text, caret, '@');
      mention = q.has_value();
    }
    if (!q) {
      // Once the query is gone the dismissal is forgotten, so a slash typed later at the same
      // position opens the menu again.
      menu_dismissed_.reset();
      close_menu(cx);
    } else if (menu_dismissed_ && menu_dismissed_->first == key && menu_dismissed_->second == q->position) {
      close_menu(cx);
    } else {
      if (mention) refresh_mentionables(cx);
      // Same row and same start means the same menu: its mode is kept, and the selection returns
      // to the top only if the query changed.
      if (menu_ && menu_->row == key && menu_->start == q->position) {
        if (menu_->query != q->query) menu_->selected = 0;
        menu_->query = q->query;
      } else {
        // The earlier menu may belong to another row, whose field has to be told that it is closed
        // before menu_ is replaced.
        close_menu(cx);
        menu_ = slash::Menu{q->query, key, q->position, 0, mention ? slash::Mode::Mention : slash::Mode::Commands};
      }
      fields_.at(key).field.update(cx.app(), [](RichField& rf, gui::Context<RichField>&) { rf.set_menu_open(true); });
    }
  }
  changed(cx);
}

}  // namespace views
