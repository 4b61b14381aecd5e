/*
 * Runs one document's editing page: it loads title and body from the hub, saves edits after a
 * short pause, keeps refused text as a draft on disk and draws the page. Requests run off the main
 * thread, and their answers reach the page through a weak handle. Text counts as unsaved when
 * current_fields differs from saved_title_ and saved_content_, so loading, saving, closing and
 * listing changes all depend on that pair being updated together. A load first waits for earlier
 * saves of the same document, which are counted in a table shared by the whole process.
 */
#include "views/documents/editor_page.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "api/client.h"
#include "gui/window.h"
#include "kit/controls.h"
#include "kit/menu.h"
#include "state/documents/attachment_files.h"
#include "state/issue_page/page.h"
#include "base/unicode_text.h"
#include "theme/palette.h"
#include "views/menu/menu.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/page_header.h"
#include "views/ui/zoomed_input.h"

namespace documents {

// Walks the parent ids upwards and returns copies of the folders, outermost first and without the
// document itself. For a document in B, where B lies in A, the chain is collected as B, A and
// reversed to A, B. An unknown id or a top-level document gives an empty list.
std::vector<api::DocumentEntry> folder_path(const std::vector<api::DocumentEntry>& documents, std::string_view id) {
  auto find = [&](std::string_view want) -> const api::DocumentEntry* {
    for (const auto& d : documents)
      if (d.id == want) return &d;
    return nullptr;
  };
  std::vector<api::DocumentEntry> chain;
  const api::DocumentEntry* at = find(id);
  if (!at || !at->parent_id) return chain;
  std::optional<std::string> parent = at->parent_id;
  while (parent) {
    const api::DocumentEntry* p = find(*parent);
    // A parent that is not in the listing ends the walk, and the folders found so far are still
    // returned.
    if (!p) break;
    chain.push_back(*p);
    // The test follows the push, so a cycle yields at most 65 entries before the loop stops.
    // Without it two folders naming each other as parent would keep the walk going forever.
    if (chain.size() > 64) break;  // a cycle in the listing
    parent = p->parent_id;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace documents

namespace {

constexpr auto kSaveDelay = std::chrono::milliseconds(400);

// Closing saves still out, by document. A page opened again for the document reads it after them:
// read before, it would show the text from before the last edit, and its next save would write
// over that edit. The wait is on the background executor and bounded.
// A closing save in turn waits for the page's own save still out (`timed`): answering after it,
// that save would leave its older text on disk as the draft, or remove the closing save's draft.
struct ClosingSaves {
  // One mutex guards both maps. An id is present only while its count is above zero, so the waits
  // can simply test for the key.
  std::mutex mutex;
  std::condition_variable done;
  std::map<std::string, int> out, timed;
};
ClosingSaves& closing_saves() {
  // Allocated once and never destroyed: closing saves run on detached threads, which may still use
  // the mutex while the process exits and static objects are being torn down.
  static auto* c = new ClosingSaves();
  return *c;
}
// Counts one timed save of the document from its start until its draft is written (or its task
// is dropped unrun).
struct TimedSave {
  std::string id;
  explicit TimedSave(std::string doc) : id(std::move(doc)) {
    std::lock_guard lock(closing_saves().mutex);
    ++closing_saves().timed[id];
  }
  // Not copyable, as a copy would lower the count a second time on destruction. save_now shares
  // one instance through a shared_ptr instead.
  TimedSave(const TimedSave&) = delete;
  TimedSave& operator=(const TimedSave&) = delete;
  ~TimedSave() {
    ClosingSaves& c = closing_saves();
    {
      std::lock_guard lock(c.mutex);
      auto it = c.timed.find(id);
      // Several saves of one document may be counted, so the entry goes away with the last of
      // them.
      if (it != c.timed.end() && --it->second <= 0) c.timed.erase(it);
    }
    // Wakes all waiters, since the one condition variable serves both maps and every document.
    // Each waiter tests its own id again and goes back to sleep if it is still there.
    c.done.notify_all();
  }
};
void wait_for_timed_saves(const std::string& id) {
  ClosingSaves& c = closing_saves();
  std::unique_lock lock(c.mutex);
  // The result is ignored: after 30 seconds the caller goes on even if a save is still out, so a
  // hanging request delays it but cannot block it for good.
  c.done.wait_for(lock, std::chrono::seconds(30), [&] { return !c.timed.count(id); });
}
// Must be paired with closing_save_ended on every way out. A count that is never lowered would
// make each later load of the document wait the full 30 seconds.
void closing_save_started(const std::string& id) {
  std::lock_guard lock(closing_saves().mutex);
  ++closing_saves().out[id];
}
void closing_save_ended(const std::string& id) {
  ClosingSaves& c = closing_saves();
  {
    std::lock_guard lock(c.mutex);
    auto it = c.out.find(id);
    if (it != c.out.end() && --it->second <= 0) c.out.erase(it);
  }
  c.done.notify_all();
}
void wait_for_closing_saves(const std::string& id) {
  ClosingSaves& c = closing_saves();
  std::unique_lock lock(c.mutex);
  c.done.wait_for(lock, std::chrono::seconds(30), [&] { return !c.out.count(id); });
}

// The title is a single line, but pasted text may carry breaks. They are removed, not replaced by
// spaces: "a\r\nb" becomes "ab".
std::string strip_line_breaks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
  return s;
}

struct SavePlan {
  std::optional<std::string> title, content;
  bool empty() const { return !title && !content; }
};

// Compares the fields with the last saved pair and fills in just the parts that differ. If the
// title alone changed, content stays unset and the body is not sent.
SavePlan plan(const std::pair<std::string, std::string>& now, const std::string& saved_title, const std::string& saved_content) {
  SavePlan p;
  if (now.first != saved_title) p.title = now.first;
  if (now.second != saved_content) p.content = now.second;
  return p;
}

// The scope carries no workspace id of its own, so it is taken from the first document. An empty
// listing gives nullopt.
std::optional<std::string> workspace_of(const WorkspaceDocuments& scope) {
  if (scope.documents.empty()) return std::nullopt;
  return scope.documents.front().workspace_id;
}

std::vector<std::string> document_titles(const WorkspaceDocuments& scope) {
  std::vector<std::string> out;
  for (const auto& d : scope.documents)
    if (d.kind == api::DocumentKind::Document && !d.title.empty()) out.push_back(d.title);
  return out;
}

}  // namespace

gui::Entity<EditorPage> EditorPage::make(gui::App& cx, std::shared_ptr<const api::ApiClient> client, std::string id,
                                         WorkspaceDocuments scope) {
  // The page is built completely inside the entity's constructor callback, since the header and
  // the subscriptions need its context. Loading starts afterwards, when the entity exists and a
  // task can reach it.
  auto page = cx.new_entity<EditorPage>([&](gui::Context<EditorPage>& ecx) {
    EditorPage p;
    p.id_ = std::move(id);
    p.scope_ = std::move(scope);
    p.client_ = std::move(client);
    p.focus_ = ecx.focus_handle();
    auto title_opts = kit::EditorOptions::input("Untitled");
    title_opts.frameless = true;
    title_opts.font_weight = gui::FontWeight::Semibold;
    p.title_ = ui::zoomed_input(ecx.app(), std::move(title_opts), {.font_size = 28, .line_height = 36, .height = 40});
    p.editor_ = views::BlockEditor::make(ecx.app());
    p.editor_.update(ecx.app(), [&p, page = ecx.weak_entity()](views::BlockEditor& ed, gui::Context<views::BlockEditor>&) {
      // The header closure lives in the editor, and the editor belongs to the page. A strong
      // handle here would form a ring that keeps both alive, and the release handler with the
      // closing save would not run.
      ed.set_header([page](gui::Window&, gui::App& app) -> gui::AnyElement {
        auto me = page.upgrade();
        if (!me) return gui::div();
        return me->read(app).render_head(page);
      });
      ed.set_mention_source(views::block_editor::mention_source(p.client_));
      ed.set_writing_service(views::block_editor::writing_service(p.client_));
      ed.set_diagram_service(views::block_editor::diagram_service(p.client_));
      ed.set_image_loader(views::block_editor::image_loader(p.client_));
      ed.set_workspace_id(workspace_of(p.scope_));
      ed.set_document_titles(document_titles(p.scope_));
    });
    p.subscriptions_.push_back(ecx.subscribe(p.title_, [](EditorPage& me, const gui::Entity<kit::TextEditor>& title,
                                                           const kit::EditorEvent& e, gui::Context<EditorPage>& cx) {
      // Changes the page makes itself are not edits. While applying_ is set they neither schedule
      // a save nor start another round of cleaning.
      if (me.applying_) return;
      if (e.kind == kit::EditorEvent::Kind::Enter) {
        // Enter in the title goes on writing in the body.
        me.editor_.update(cx.app(), [](views::BlockEditor& ed, gui::Context<views::BlockEditor>& ecx) {
          if (ed.row_count() > 0) ed.focus_row(0, ecx);
          else ed.click_tail(ecx);
        });
        return;
      }
      if (e.kind == kit::EditorEvent::Kind::Change) {
        std::string t = title.read(cx.app()).text();
        std::string clean = strip_line_breaks(t);
        // Writing the cleaned text back only when it differs leaves the field and its caret alone
        // during ordinary typing.
        if (clean != t) {
          me.applying_ = true;
          title.update(cx.app(), [&](kit::TextEditor& ed, gui::Context<kit::TextEditor>& ecx) { ed.set_text(clean, ecx); });
          me.applying_ = false;
        }
        // The change of a load arrives after it: nothing to save, and no "Saving…" for it.
        if (clean == me.saved_title_ && !me.dirty_ && me.save_state_.kind == SaveState::Kind::Saved) return;
        // A title typed back to its saved form while the state is Saving still comes here. The
        // save then finds nothing to send and sets the state back to Saved, which returning early
        // would leave undone.
        me.schedule_save(cx);
      }
    }));
    p.subscriptions_.push_back(ecx.subscribe(p.editor_, [](EditorPage& me, const gui::Entity<views::BlockEditor>&,
                                                            const views::BlockEditorEvent& e, gui::Context<EditorPage>& cx) {
      me.on_editor_event(e, cx);
    }));
    // The closing save: on its own thread, with copies; what the hub does not take stays on disk.
    p.subscriptions_.push_back(ecx.on_release([](EditorPage& me, gui::App& app) {
      // A page closed before its first load has finished has no saved text to compare with, so
      // there is nothing it could save.
      if (!me.document_) return;
      auto now = me.current_fields(app);
      // The comparison is with the last save that was answered. Text of a save still under way
      // therefore counts as unsaved and is sent again, in case that save fails.
      SavePlan sp = plan(now, me.saved_title_, me.saved_content_);
      if (sp.empty()) return;
      auto client = me.client_;
      std::string id = me.id_;
      // Counted before the thread starts. Counting inside the thread would leave a gap in which a
      // page opened again at once could read the document ahead of this save.
      closing_save_started(id);
      try {
        std::thread([client, id, sp, now] {
          // This wait comes before the patch, so that a timed save cannot answer later and put
          // back or delete the draft that this save decides on.
          wait_for_timed_saves(id);
          auto r = client->patch_document(id, sp.title, sp.content, std::nullopt);
          if (r.ok()) (void)document_drafts::remove(id);
          else (void)document_drafts::save(id, {now.first, now.second});
          closing_save_ended(id);
        }).detach();
      } catch (const std::system_error&) {
        (void)document_drafts::save(id, {now.first, now.second});
        closing_save_ended(id);
      }
    }));
    return p;
  });
  page.update(cx, [](EditorPage& me, gui::Context<EditorPage>& c) { me.load(true, c); });
  return page;
}

std::string EditorPage::body_text(const gui::App& cx) const { return editor_.read(cx).markdown(); }

// The caret goes to the start: a field too narrow for the title, which keeps its caret in view
// when the zoom changes, shows the title's beginning rather than its end.
void EditorPage::set_title_text(const std::string& text, gui::Context<EditorPage>& cx) {
  title_.update(cx.app(), [&](kit::TextEditor& ed, gui::Context<kit::TextEditor>& ecx) {
    ed.set_text(text, ecx);
    ed.select(0, 0, ecx);
  });
}

// Callers set applying_ around this, or the editor's Changed event would be taken for typing and
// mark the body dirty.
void EditorPage::set_body_text(const std::string& text, gui::Context<EditorPage>& cx) {
  editor_.update(cx.app(), [&](views::BlockEditor& ed, gui::Context<views::BlockEditor>& ecx) { ed.set_markdown(text, ecx); });
}

void EditorPage::on_editor_event(const views::BlockEditorEvent& e, gui::Context<EditorPage>& cx) {
  using K = views::BlockEditorEvent::Kind;
  switch (e.kind) {
    case K::Changed:
      if (applying_) return;
      // From here on current_fields asks the editor for the body. The flag stays set after a save
      // and is cleared by the next load.
      dirty_ = true;
      schedule_save(cx);
      return;
    case K::OpenLink: return follow_link(e.target, cx);
    case K::Attachment: return open_attachment(e.target, e.open, cx);
    case K::OpenWritingSettings:
      cx.emit(app::PageRequest(app::page_request::Open{state::page::AppSettings{state::AppSettingsSection::Writing}}));
      return;
    case K::Submit: return;
  }
}

void EditorPage::announce_saved(const api::DocumentEntry& entry, gui::Context<EditorPage>& cx) {
  cx.emit(DocumentSavedEvent{entry});
}

// Returns title and body as they would be saved. Until the body is edited the hub's own text is
// returned, not the editor's rendering of it, so opening a document or changing just its title
// does not rewrite the body.
std::pair<std::string, std::string> EditorPage::current_fields(const gui::App& cx) const {
  if (!dirty_) return {title_.read(cx).text(), saved_content_};
  // The editor writes its own normal form: a body edited back to what was loaded is the saved text.
  std::string body = body_text(cx);
  // Suppose the hub sent "* a" and the editor writes this as "- a". An edit that is undone gives
  // "- a" again, which equals loaded_normal_, so "* a" is returned and nothing counts as changed.
  if (body == loaded_normal_) body = saved_content_;
  return {title_.read(cx).text(), std::move(body)};
}

// Reads the document and its draft in the background after earlier saves have ended. focus_after
// is true for the first load; reloads pass false so that they do not take the focus from where the
// user is working.
void EditorPage::load(bool focus_after, gui::Context<EditorPage>& cx) {
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id, focus_after](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id]() {
        // Timed saves come first because a closing save waits for them itself. Each wait is
        // bounded, so both together can hold up the read for about a minute at most.
        wait_for_timed_saves(id);
        wait_for_closing_saves(id);
        return std::make_pair(client->get_document(id), document_drafts::load(id));
      });
      auto loaded = co_await work;  // not a structured binding: clang cannot capture one
      auto& r = loaded.first;
      auto& draft = loaded.second;
      self.update(acx, [&r, &draft, focus_after](EditorPage& me, gui::Context<EditorPage>& c) {
        me.apply_load(std::move(r), std::move(draft), focus_after, c);
      });
    }).detach();
}

// Puts a load's answer on the page, in a fixed order: failure, unsaved text, the hub's text, then
// a draft. The draft comes last because it has to be compared with the saved fields that were just
// set.
void EditorPage::apply_load(api::Result<api::DocumentDetail> r, std::optional<document_drafts::Draft> draft,
                            bool focus_after, gui::Context<EditorPage>& cx) {
  if (!r.ok()) {
    // The hub's 404 names the document in its own words; some answers only say "not found".
    if (r.error().is_status(404) || r.error().message.find("not found") != std::string::npos) load_state_ = LoadState::Gone;
    else if (!document_) {
      // Set only when no document was loaded before. A reload that fails for another reason than a
      // missing document leaves the text on screen and editable.
      load_state_ = LoadState::Failed;
      load_failure_ = api::failure_text("Could not load this document", r.error());
    }
    cx.notify();
    return;
  }
  if (document_) {
    auto now = current_fields(cx.app());
    // Nothing is taken from the answer in this case, not even the new saved fields: with them the
    // next save would be compared against text the user has never seen.
    if (now.first != saved_title_ || now.second != saved_content_) return;  // unsaved text wins
  }
  api::DocumentDetail d = std::move(r.value());
  std::string title = d.entry.title;
  std::string content = d.content;
  // An empty document called "Untitled" shows an empty field with the same word as placeholder.
  // saved_title_ becomes empty as well, so the blank field matches it and no save is triggered.
  if (title == "Untitled" && content.empty()) title.clear();
  applying_ = true;
  set_title_text(title, cx);
  set_body_text(content, cx);
  applying_ = false;
  dirty_ = false;
  saved_title_ = title;
  saved_content_ = content;
  // Read back after set_markdown, as this is the editor's form of the text just loaded.
  // current_fields needs it to recognise a body that has returned to its starting point.
  loaded_normal_ = body_text(cx.app());
  document_ = std::move(d);
  load_state_ = LoadState::Loaded;
  // Text that a failed save left on disk comes back, and is saved again.
  if (draft && (draft->title != saved_title_ || draft->content != saved_content_)) {
    applying_ = true;
    set_title_text(draft->title, cx);
    set_body_text(draft->content, cx);
    applying_ = false;
    // Set by hand, since Changed is ignored while applying_ is set. Without it current_fields
    // would go on returning the hub's body, and the draft's body would not be saved.
    dirty_ = true;
    schedule_save(cx);
  }
  refresh_backlinks(cx);
  load_attachments(cx);
  if (focus_after && cx.app().active_window()) {
    // An untitled document starts in its title field, any other on the page itself, so no block
    // goes into editing just because the document was opened.
    gui::FocusHandle target = title.empty() ? title_.read(cx.app()).focus_handle() : focus_;
    cx.app().update_window(*cx.app().active_window(), [target](gui::Window& w, gui::App&) { w.focus(target); });
  }
  cx.notify();
}

// Fetched apart from the text, so a slow or failed list does not hold up the document. The list
// goes to the editor for its cards and stays in attachments_, where open_attachment looks ids up.
void EditorPage::load_attachments(gui::Context<EditorPage>& cx) {
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id] { return client->get_document_attachments(id); });
      auto list = co_await work;
      self.update(acx, [&list](EditorPage& me, gui::Context<EditorPage>& c) {
        if (list.ok()) {
          me.attachments_ = list.value();
          me.hand_attachments_to_editor(c);
        } else {
          // Not "none": the cards would say their attachments are not in the document.
          me.editor_.update(c.app(), [](views::BlockEditor& ed, gui::Context<views::BlockEditor>& ecx) { ed.set_attachments_unavailable(ecx); });
        }
        c.notify();
      });
    }).detach();
}

void EditorPage::hand_attachments_to_editor(gui::Context<EditorPage>& cx) {
  editor_.update(cx.app(), [this](views::BlockEditor& ed, gui::Context<views::BlockEditor>& ecx) { ed.set_attachments(attachments_, ecx); });
}

// Called on each edit. The state turns to Saving at once, not when the request leaves, so the
// header never says Saved over changed text.
void EditorPage::schedule_save(gui::Context<EditorPage>& cx) {
  if (!document_) return;
  save_state_ = {SaveState::Kind::Saving, {}};
  // The timer task is kept in a member, not detached like the others, so the next edit's timer
  // takes its place. Typing thus pushes the save back until there is a pause of kSaveDelay.
  pending_save_ = cx.spawn([](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(kSaveDelay);
    self.update(acx, [](EditorPage& me, gui::Context<EditorPage>& c) { me.save_now(c); });
  });
  cx.notify();
}

// Sends what differs from the last save. It runs when the timer ends, and again from its own
// answer if another save was asked for meanwhile.
void EditorPage::save_now(gui::Context<EditorPage>& cx) {
  if (save_in_flight_) {
    // One save at a time: an older body must never reach the hub after a newer one.
    save_again_ = true;
    return;
  }
  auto now = current_fields(cx.app());
  SavePlan sp = plan(now, saved_title_, saved_content_);
  if (sp.empty()) {
    // Reached when an edit was undone before the timer ended. The state has been Saving since that
    // edit and would stay so without this.
    save_state_ = {SaveState::Kind::Saved, {}};
    cx.notify();
    return;
  }
  save_in_flight_ = true;
  auto client = client_;
  std::string id = id_;
  // Created before the task is spawned, so a page closed right after this call already finds the
  // save counted.
  auto out = std::make_shared<TimedSave>(id);
  cx.spawn([client, id, sp, now, out](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
      auto work = acx.background_spawn([client, id, sp, now, out = std::move(out)]() mutable {
        auto r = client->patch_document(id, sp.title, sp.content, std::nullopt);
        // The draft is handled in the background part, not in the page's update below, so it is
        // written or removed even when the page has closed by then.
        if (r.ok()) (void)document_drafts::remove(id);
        else (void)document_drafts::save(id, {now.first, now.second});
        // Ends the count once the draft is settled. Released earlier, a waiting closing save could
        // write its draft and then have this one replace or delete it.
        out.reset();
        return r;
      });
      auto r = co_await work;
      self.update(acx, [&r, &now](EditorPage& me, gui::Context<EditorPage>& c) {
        me.save_in_flight_ = false;
        if (!r.ok()) {
          me.save_state_ = {SaveState::Kind::Failed, api::failure_text("Not saved", r.error())};
        } else {
          // The saved fields take the values that were sent, not those now on screen, so text
          // typed during the request still counts as unsaved.
          me.saved_title_ = now.first;
          // A body that was just saved came from the editor and is already in its own form. After
          // a save of the title alone the body is unchanged, and the form noted at load stays
          // valid.
          if (me.saved_content_ != now.second) me.loaded_normal_ = now.second;
          me.saved_content_ = now.second;
          me.document_ = r.value();
          me.announce_saved(me.document_->entry, c);
          auto cur = me.current_fields(c.app());
          // If more was typed during the request, the state stays at Saving, because another save
          // is due for it.
          if (cur.first == me.saved_title_ && cur.second == me.saved_content_) me.save_state_ = {SaveState::Kind::Saved, {}};
        }
        // With A on its way and B typed, the timer for B only sets the flag; the answer for A then
        // sends B. After a failure the flag is dropped without a new request, and the next edit
        // schedules one.
        if (me.save_again_) {
          me.save_again_ = false;
          if (me.save_state_.kind != SaveState::Kind::Failed) me.save_now(c);
        }
        c.notify();
      });
    }).detach();
}

// Serves the link menu and the folder menu alike, so one of them is open at a time. The window's
// id is stored because the page and its details column may be drawn in different windows.
void EditorPage::show_menu(gui::Entity<kit::PopupMenu> popup, gui::Point<gui::Pixels> at, gui::Window& window,
                           gui::Context<EditorPage>& cx) {
  link_menu_dismissed_ = cx.subscribe(popup, [](EditorPage& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed&,
                                                gui::Context<EditorPage>& c) {
    // Clearing link_menu_ removes the layer on the next frame and lets Escape work on blocks
    // again, as on_escape does nothing while a menu is set.
    me.link_menu_.reset();
    me.link_menu_dismissed_ = {};
    c.notify();
  });
  link_menu_ = popup;
  link_menu_at_ = at;
  link_menu_window_ = window.id();
  kit::open_menu("editor-link-menu", popup, at, window, cx.app());
  cx.notify();
}

std::optional<gui::AnyElement> EditorPage::menu_layer(gui::Window& window) const {
  // The menu is drawn just in the window it was opened in, since its position is in that window's
  // coordinates.
  if (!link_menu_ || link_menu_window_ != window.id()) return std::nullopt;
  return gui::AnyElement(gui::deferred(gui::anchored().position(link_menu_at_).snap_to_window().child(
                                           gui::AnyElement(gui::AnyView(*link_menu_))))
                             .priority(10));
}

void EditorPage::open_link_menu(gui::Window& window, gui::Context<EditorPage>& cx) {
  open_link_menu_below(*link_button_bounds_, window, cx);
}

// Places the menu 4 scaled pixels under the given button. At zoom 1 a button at y 100 with a
// height of 24 puts it at y 128. The caller chooses the bounds, so the page's button and the
// details column's share the rest.
void EditorPage::open_link_menu_below(const gui::Bounds<gui::Pixels>& b, gui::Window& window, gui::Context<EditorPage>& cx) {
  gui::Point<gui::Pixels> at{b.origin.x, b.origin.y + b.size.height + ui::zpx(4)};
  // The click that chose an item of the menu lands on the button again: it must not reopen it.
  if (menu::is_repeat_click(at)) return;
  std::vector<menu::MenuEntry> entries;
  auto weak = cx.weak_entity();
  auto add = [&](api::DocumentLinkKind kind, const std::string& id, const std::string& name, std::string_view icon) {
    api::DocumentLink link{kind, id};
    menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(name))
                            .with_state([weak, link](gui::App& app) {
                              menu::RowState st;
                              if (auto page = weak.upgrade(); page && page->read(app).document_) {
                                // The mark is worked out from the document's current links when
                                // asked for, not stored when the menu is built, so it follows a
                                // toggle.
                                const auto& links = page->read(app).document_->entry.links;
                                st.checked = std::find(links.begin(), links.end(), link) != links.end();
                              }
                              return st;
                            })
                            .click([weak, link](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                              weak.update(app, [&link](EditorPage& me, gui::Context<EditorPage>& c) { me.toggle_link(link, c); });
                            });
    e.icon = menu::icon::Named{icon};
    entries.push_back(std::move(e));
  };
  for (const auto& [id, name] : scope_.groups) add(api::DocumentLinkKind::Group, id, name, "folder");
  if (!scope_.groups.empty() && !scope_.spaces.empty()) entries.push_back(menu::MenuEntry::sep());
  for (const auto& [id, name] : scope_.spaces) add(api::DocumentLinkKind::Space, id, name, "branch");
  if (entries.empty()) {
    // A disabled line explains the empty menu, where a popup without entries would show nothing at
    // all.
    menu::MenuEntry none = menu::MenuEntry::item("No groups or spaces in this workspace yet");
    none.disabled = true;
    entries.push_back(std::move(none));
  }
  show_menu(menu::popup_menu(entries, window, cx.app()), at, window, cx);
}

void EditorPage::open_folder_menu(gui::Window& window, gui::Context<EditorPage>& cx) {
  const gui::Bounds<gui::Pixels>& b = *folder_button_bounds_;
  gui::Point<gui::Pixels> at{b.origin.x, b.origin.y + b.size.height + ui::zpx(4)};
  if (menu::is_repeat_click(at)) return;
  // Stays nullopt for a document at the top level and for one missing from the listing; in both
  // cases "Top level" gets the check mark.
  std::optional<std::string> current;
  for (const auto& d : scope_.documents)
    if (d.id == id_) {
      current = d.parent_id;
      break;
    }
  auto weak = cx.weak_entity();
  auto item = [&](std::string label, std::optional<std::string> target, std::string_view icon) {
    menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(label)))
                            .click([weak, target](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                              weak.update(app, [&target](EditorPage& me, gui::Context<EditorPage>& c) { me.move_to_folder(target, c); });
                            });
    e.icon = menu::icon::Named{icon};
    e.checked = target == current;
    return e;
  };
  std::vector<menu::MenuEntry> entries;
  entries.push_back(item("Top level", std::nullopt, "document"));
  entries.push_back(menu::MenuEntry::sep());
  for (const auto& d : scope_.documents) {
    if (d.kind != api::DocumentKind::Folder) continue;
    std::string label;
    // The full path tells folders of the same name apart: "Notes" inside "Work" is listed as "Work
    // / Notes".
    for (const auto& f : documents::folder_path(scope_.documents, d.id)) label += f.title + " / ";
    entries.push_back(item(label + d.title, d.id, "folder"));
  }
  show_menu(menu::popup_menu(entries, window, cx.app()), at, window, cx);
}

void EditorPage::scroll_to_heading(std::size_t n, gui::Context<EditorPage>& cx) {
  // The body scrolls inside the block editor's own list: the heading comes to rest a little below
  // the top of the text, where the eye looks for it.
  editor_.update(cx.app(), [n](views::BlockEditor& ed, gui::Context<views::BlockEditor>& ecx) {
    (void)ed.scroll_heading_to_top(n, ui::zpx(24), ecx);
  });
  cx.notify();
}

void EditorPage::insert_attachment(const api::DocumentAttachment& a, gui::Context<EditorPage>& cx) {
  // Its block goes at the end of the body and is saved like an edit (the editor's Changed).
  editor_.update(cx.app(), [&a](views::BlockEditor& ed, gui::Context<views::BlockEditor>& ecx) { ed.insert_attachment(a, ecx); });
}

// The page sees the key before its children do, so it must leave it alone when something inside
// has a use for it: an open menu, the editor's own menu or its assistant. Only when a block is
// being edited does it take the key and stop it from going further.
void EditorPage::on_escape(gui::Window& window, gui::Context<EditorPage>& cx) {
  if (link_menu_) return;
  const views::BlockEditor& ed = editor_.read(cx.app());
  if (!ed.focused_index() || ed.menu() || ed.assistant_open()) return;
  // Leaving the block: its field gives up the focus to the page, which ends its editing.
  window.focus(focus_);
  window.stop_propagation();
  cx.notify();
}

// Tries the forms in turn: a reference to an issue or document, a wiki link by title, then an
// outside address. A target that fits none of them is ignored.
void EditorPage::follow_link(const std::string& url, gui::Context<EditorPage>& cx) {
  auto open = [&](state::PageLocation loc) { cx.emit(app::PageRequest(app::page_request::Open{std::move(loc)})); };
  if (auto ref = issue_view::parse_entity_ref(url)) {
    if (ref->first == "issue") return open(state::page::Issue{ref->second});
    return open(state::page::Document{ref->second});
  }
  if (url.rfind("wiki:", 0) == 0) {
    std::string name = url.substr(5);
    // Just encoded spaces are decoded. "wiki:Road%20Map" becomes "road map" after lower-casing and
    // matches a document titled " Road Map ", since both sides are trimmed and lower-cased. With
    // equal titles the first in the listing wins.
    for (std::size_t at; (at = name.find("%20")) != std::string::npos;) name.replace(at, 3, " ");
    name = unicode_text::to_lower(unicode_text::trim(name));
    for (const auto& d : scope_.documents) {
      if (d.kind == api::DocumentKind::Document && unicode_text::to_lower(unicode_text::trim(d.title)) == name)
        return open(state::page::Document{d.id});
    }
    return;
  }
  // Nothing but web and mail addresses is handed to the system. A target with another scheme in a
  // document, such as a file path, does nothing when clicked.
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0)
    cx.app().platform().open_url(url);
}

void EditorPage::set_scope(WorkspaceDocuments scope, gui::Context<EditorPage>& cx) {
  // Worked out first, because scope is moved from further down and could not be searched after
  // that.
  bool newer = false;
  if (document_) {
    for (const auto& d : scope.documents)
      if (d.id == id_) newer = d.updated_at > document_->entry.updated_at;
  }
  // An unchanged listing skips the update, which saves a backlinks request each time the same
  // scope is handed in.
  if (scope != scope_) {
    scope_ = std::move(scope);
    editor_.update(cx.app(), [this](views::BlockEditor& ed, gui::Context<views::BlockEditor>&) {
      ed.set_workspace_id(workspace_of(scope_));
      ed.set_document_titles(document_titles(scope_));
    });
    refresh_backlinks(cx);
    cx.notify();
  }
  auto now = current_fields(cx.app());
  const views::BlockEditor& ed = editor_.read(cx.app());
  bool idle = !ed.focused_index() && !ed.menu() && !ed.assistant_open();
  // A reload replaces the whole body, so it is asked for only when nobody is in a block, a menu or
  // the assistant and no text is unsaved. Otherwise the newer version is left for a later call.
  if (newer && idle && save_state_.kind == SaveState::Kind::Saved && now.first == saved_title_ && now.second == saved_content_) {
    // Only a flag is set here; render starts the load on the next frame.
    reload_requested_ = true;
    cx.notify();
  }
}

void EditorPage::attach_file(gui::Context<EditorPage>& cx) {
  gui::PathPromptOptions opts;
  opts.files = true;
  opts.multiple = false;
  opts.prompt = "Attach";
  auto weak = cx.weak_entity();
  auto client = client_;
  std::string id = id_;
  // The callback runs after the user has chosen, when this call's context is gone. It therefore
  // carries an async handle to the app and a weak one to the page. A cancelled dialog gives an
  // error or an empty list and changes nothing.
  cx.app().platform().prompt_for_paths(opts, [weak, client, id, acx = cx.app().to_async()](gui::PathPromptResult r) mutable {
    if (!r.ok() || r.value().empty()) return;
    std::string path = r.value().front().string();
    std::string name = attachments::file_name_of(path);
    weak.update(acx, [&name](EditorPage& me, gui::Context<EditorPage>& c) {
      // The second value of the pair says whether the text is an error, and render_head picks the
      // colour by it.
      me.attachment_status_ = std::make_pair("Attaching " + name + "\xE2\x80\xA6", false);
      c.notify();
    });
    acx.spawn([weak, client, id, path, name](gui::AsyncApp a) -> gui::Task<void> {
        auto work = a.background_spawn([client, id, path] { return client->post_document_attachments(id, path); });
        auto up = co_await work;
        weak.update(a, [&up, &name](EditorPage& me, gui::Context<EditorPage>& c) {
          if (!up.ok()) {
            me.attachment_status_ = std::make_pair("Could not attach " + name + ": " + up.error().message, true);
          } else {
            me.attachment_status_.reset();
            // Added to the page's list without fetching it again, so a click on the new block
            // finds the id in open_attachment. The insertion then reaches the hub through the
            // usual save of the body.
            me.attachments_.push_back(up.value());
            me.insert_attachment(up.value(), c);
          }
          c.notify();
        });
      }).detach();
  });
}

// With open set, the file goes to the cache and is opened from there; otherwise it goes to the
// downloads folder and is shown in the file manager. An id that is not in the list does nothing.
void EditorPage::open_attachment(const std::string& attachment_id, bool open, gui::Context<EditorPage>& cx) {
  const api::DocumentAttachment* a = nullptr;
  for (const auto& x : attachments_)
    if (x.id == attachment_id) {
      a = &x;
      break;
    }
  if (!a) return;
  std::filesystem::path target;
  bool cached = false;
  if (open) {
    target = attachments::cache_path(a->document_id, a->id, a->name);
    // The overload with an error code does not throw. If the check fails, the file counts as not
    // cached and is fetched.
    std::error_code ec;
    cached = std::filesystem::exists(target, ec);
    if (!cached) attachment_status_ = std::make_pair("Fetching " + a->name + "\xE2\x80\xA6", false);
  } else {
    target = attachments::unique_path(attachments::downloads_dir(), a->name);
    attachment_status_ = std::make_pair("Downloading " + a->name + "\xE2\x80\xA6", false);
  }
  cx.notify();
  auto client = client_;
  // Copied because a points into attachments_, which load_attachments may replace while the
  // download is running.
  std::string url = a->url, name = a->name;
  cx.spawn([client, url, name, target, cached, open](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, url, target, cached]() -> corvex::Result<void> {
        // A cached file passes through the same task without a request, so opening it is handled
        // in one place below.
        if (cached) return {};
        auto r = client->download_attachment(url, target.string());
        if (!r.ok()) return corvex::Error(r.error().message);
        return {};
      });
      auto r = co_await work;
      self.update(acx, [&r, &name, &target, open](EditorPage& me, gui::Context<EditorPage>& c) {
        if (!r.ok()) {
          me.attachment_status_ = std::make_pair("Could not get " + name + ": " + r.error().message, true);
        } else {
          me.attachment_status_.reset();
          if (open) c.app().platform().open_url(target.string());
          else c.app().platform().reveal_path(target);
        }
        c.notify();
      });
    }).detach();
}

// Draws the title, link chips and toolbar. The editor calls it through the header closure set in
// make, so that they scroll with the text, and passes on the weak handle that the click handlers
// need.
gui::AnyElement EditorPage::render_head(const gui::WeakEntity<EditorPage>& weak) const {
  if (load_state_ != LoadState::Loaded || !document_) return gui::div();
  const theme::ThemePalette& pal = theme::palette();
  auto toolbar = gui::div().flex().flex_row().flex_wrap().items_center().gap(ui::zpx(6)).pl(ui::zpx(10))
                     .text_size(ui::zpx(12)).text_color(pal.fg_faint);
  for (std::size_t i = 0; i < document_->entry.links.size(); ++i) {
    // A copy, as the handlers keep it: by the time of a click the list may have changed, and an
    // index or reference could mean another link.
    const api::DocumentLink l = document_->entry.links[i];
    bool space = l.kind == api::DocumentLinkKind::Space;
    std::optional<std::string> name;
    for (const auto& [gid, gname] : space ? scope_.spaces : scope_.groups)
      if (gid == l.id) name = gname;
    std::string n = std::to_string(i);
    // Only a space that was found opens: a group's or a missing target's name is not a link.
    auto open_part = [&, opens = space && name.has_value()](gui::Div d) {
      if (!opens) return d;
      return std::move(d).cursor_pointer().rounded(gui::px(9999)).hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); });
    };
    toolbar = std::move(toolbar).child(
        gui::div().id("link-" + n).flex().flex_row().items_center().gap(ui::zpx(6)).h(ui::zpx(24)).pl(gui::rems(0.5f))
            .pr(gui::rems(0.25f)).rounded(gui::px(9999)).border_1().border_color(pal.line)
            .text_color(name ? pal.fg_subtle : pal.fg_faint)
            .child(open_part(gui::div().id("link-open-" + n).flex().flex_row().items_center().gap(ui::zpx(6))
                                 .child(ui::icon(space ? "branch" : "folder", pal.fg_subtle, 12.0f * ui::zoom())))
                       .on_click([weak, l, opens = space && name.has_value()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                         if (!opens) return;
                         weak.update(app, [&l](EditorPage&, gui::Context<EditorPage>& c) {
                           c.emit(app::PageRequest(app::page_request::Open{state::page::Space{l.id}}));
                         });
                       })
                       .child(name ? *name : std::string("Missing ") + (space ? "space" : "group")))
            .child(gui::div().id("link-remove-" + n).flex().items_center().justify_center().w(ui::zpx(16))
                       .h(ui::zpx(16)).rounded(gui::px(9999)).cursor_pointer()
                       .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); }).tooltip_text("Unlink")
                       .on_click([weak, l](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                         weak.update(app, [&l](EditorPage& me, gui::Context<EditorPage>& c) { me.toggle_link(l, c); });
                       })
                       .child(ui::icon("close", pal.fg_faint, 10.0f * ui::zoom()))));
  }
  // Shared with open_link_menu, which needs the button's place on screen. The probe inside the
  // button fills it in at layout.
  auto bounds = link_button_bounds_;
  toolbar = std::move(toolbar)
                     .child(gui::div().id("link-add").flex().items_center().gap(gui::rems(0.25f)).h(ui::zpx(24))
                                .px_(gui::rems(0.5f)).rounded(gui::px(9999)).cursor_pointer()
                                .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); })
                                .tooltip_text("Link a group or space")
                                .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                  weak.update(app, [&w](EditorPage& me, gui::Context<EditorPage>& c) { me.open_link_menu(w, c); });
                                })
                                .child(gui::probe([bounds](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *bounds = b; })
                                           .absolute().size_full())
                                .child(ui::icon("plus", pal.fg_faint, 12.0f * ui::zoom()))
                                .child("Link"))
                     .child(gui::div().id("attach-file").flex().items_center().gap(gui::rems(0.25f)).h(ui::zpx(24)).px_(gui::rems(0.5f))
                                .rounded(gui::px(9999)).cursor_pointer()
                                .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); })
                                .tooltip_text("Attach a file (a recording, an image\xE2\x80\xA6)")
                                .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                  weak.update(app, [](EditorPage& me, gui::Context<EditorPage>& c) { me.attach_file(c); });
                                })
                                .child(ui::icon("paperclip", pal.fg_faint, 12.0f * ui::zoom()))
                                .child("Attach"));
  if (attachment_status_) {
    toolbar = std::move(toolbar).child(gui::div().id("attachment-status")
                                           .text_color(attachment_status_->second ? pal.danger : pal.fg_faint)
                                           .child(attachment_status_->first));
  }
  return gui::div().flex().flex_col().w_full().pt(gui::rems(2)).pb(gui::rems(0.75f)).gap(gui::rems(0.75f))
      .child(gui::div().id("editor-title").child(gui::AnyView(title_)))
      .child(std::move(toolbar))
      .child(gui::div().w_full().h(gui::px(1)).bg(pal.panel_line));
}

gui::AnyElement EditorPage::render(gui::Window& window, gui::Context<EditorPage>& cx) {
  const theme::ThemePalette& pal = theme::palette();
  // Loads asked for by set_scope or the Retry button start here. The flag is cleared first, so one
  // request leads to one load and not to another on each frame.
  if (reload_requested_) {
    reload_requested_ = false;
    load(false, cx);
  }
  auto weak = cx.weak_entity();
  // A plain click goes through the application like every other page change; Ctrl-click, the
  // middle button and the right-click menu open the target in a new tab.
  std::vector<ui::Crumb> crumbs;
  auto crumb = [&](std::string label, state::PageLocation target) {
    auto saved = state::SavedPage::from_page(target);
    // The target is kept twice: the action handles a plain click, and the saved page beside it
    // serves for opening a new tab.
    crumbs.push_back(ui::Crumb::with_action(gui::SharedString(std::move(label)), [weak, target](gui::Window&, gui::App& app) {
      weak.update(app, [&target](EditorPage&, gui::Context<EditorPage>& c) {
        c.emit(app::PageRequest(app::page_request::Open{target}));
      });
    }, std::move(saved)));
  };
  if (scope_.workspace_name) crumb(*scope_.workspace_name, state::page::Home{});
  crumb("Documents", state::page::List{state::SidebarSection::Documents});
  for (const auto& f : documents::folder_path(scope_.documents, id_))
    crumb(f.title.empty() ? "Untitled" : f.title, state::page::Folder{f.id});
  // The trail shows the title from the last load or save, not the text in the field, so it changes
  // once a save has been answered.
  std::string title = document_ && !document_->entry.title.empty() ? document_->entry.title : "Untitled";
  crumb(title, state::page::Document{id_});
  gui::AnyElement status;
  if (load_state_ == LoadState::Loaded) {
    std::string text = save_state_.kind == SaveState::Kind::Saved    ? "Saved"
                       : save_state_.kind == SaveState::Kind::Saving ? "Saving\xE2\x80\xA6"
                                                                     : save_state_.error;
    // The header does not shrink its right side: a long failure is cut to half of what the page
    // leaves beside the header's padding, with the whole text in its tooltip, so the trail stays.
    float z = ui::zoom();
    // At zoom 1 a page 1000 wide leaves (1000 - 92) / 2 = 454 for the label. Before the first
    // layout the width is 0 and 240 is used; on a very narrow page the label still gets 24.
    float room = page_width_->value > 0 ? (page_width_->value - 92.0f * z) / 2.0f : 240.0f * z;
    auto label = gui::div().id("save-status").text_size(ui::zpx(12)).max_w(gui::px(std::max(room, 24.0f * z))).truncate()
                     .text_color(save_state_.kind == SaveState::Kind::Failed ? pal.danger : pal.fg_faint);
    if (save_state_.kind == SaveState::Kind::Failed) label = std::move(label).tooltip_text(gui::SharedString(text));
    status = gui::AnyElement(gui::div().flex().items_center().gap(gui::rems(0.5f)).child(std::move(label).child(std::move(text))));
  }
  // The header leaves room on the right for the window's floating panel toggle.
  auto header = ui::page_header(cx.app(), std::move(crumbs), {}, std::move(status));
  gui::AnyElement body;
  switch (load_state_) {
    case LoadState::Loading: body = gui::div(); break;
    case LoadState::Gone:
      body = gui::div().id("document-gone").p(gui::rems(2)).text_color(pal.fg_subtle).child("This document no longer exists.");
      break;
    case LoadState::Failed:
      body = gui::div().flex().flex_col().items_start().p(gui::rems(2)).gap(gui::rems(0.75f))
                 .child(gui::div().id("load-failed").text_color(pal.fg_subtle)
                            .child(gui::SharedString(load_failure_)))
                 .child(ui::button("load-failed-retry", std::nullopt, "Retry", ui::ButtonStyle::Outlined)
                            .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                              weak.update(app, [](EditorPage& me, gui::Context<EditorPage>& c) {
                                // The button only sets the flag and asks for a frame. The failure
                                // text stays on screen until the new answer arrives.
                                me.reload_requested_ = true;
                                c.notify();
                              });
                            }));
      break;
    case LoadState::Loaded:
      // The block editor scrolls its rows as a virtual list, the title and toolbar above them
      // (render_head) with them: the column gives it the height left under the page header.
      body = gui::div().id("document-scroll").flex_1().min_h(gui::px(0)).flex().flex_col().child(
          gui::div().flex().flex_col().flex_1().min_h(gui::px(0)).w_full().max_w(ui::zpx(760)).mx_auto()
              .pl(gui::rems(2)).pr(gui::rems(2))
              .child(gui::div().id("editor-body").flex_1().min_h(gui::px(0)).child(gui::AnyView(editor_))));
      break;
  }
  auto page = gui::div().id("editor-page").size_full().flex().flex_col().track_focus(focus_).bg(pal.app)
      .capture_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
        // Escape with a modifier held is left to other handlers.
        if (e.keystroke.key != "escape" || e.keystroke.modifiers.any()) return;
        weak.update(app, [&w](EditorPage& me, gui::Context<EditorPage>& c) { me.on_escape(w, c); });
      })
      .child(gui::probe([width = page_width_](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
               // The width is known only after layout, so a change needs one more frame for the
               // status label to use it. Returning when it is the same is what stops the page from
               // asking for frames without end.
               if (b.size.width == *width) return;
               *width = b.size.width;
               w.refresh();
             }).absolute().size_full())
      .child(std::move(header)).child(std::move(body));
  if (auto layer = menu_layer(window)) page = std::move(page).child(std::move(*layer));
  return page;
}
