/*
 * Edits one document: its text is loaded from the hub into a title and a body editor, and changes
 * are saved shortly after typing. A load ends in apply_load, which records the saved title and
 * content; comparing current_fields with that pair decides what to send, whether a reload may
 * replace the text and when the page counts as saved. Edits pass through schedule_save to
 * send_save, which sends one request at a time. Text from a failed save is kept as a draft on disk
 * and comes back with the next load. Background work returns to the page through a weak handle.
 */
#include "views/pages/editor_page.h"

#include <thread>

#include "api/client.h"
#include "gui/window.h"
#include "kit/controls.h"
#include "kit/menu.h"
#include "state/attachment_files.h"
#include "state/unicode_text.h"
#include "theme/palette.h"

namespace documents {

// Returns the folders above a document, outermost first, without the document itself. It climbs
// the parent ids and then reverses: for d in b in a, it collects b, a and returns a, b. An unknown
// id or a document without a parent gives an empty list, and a parent that is not in the listing
// ends the climb with what was found so far.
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
    if (!p) break;
    chain.push_back(*p);
    if (chain.size() > 64) break;  // a cycle in the listing
    parent = p->parent_id;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace documents

namespace {

// A scheduled save waits this long and only then reads the fields, so edits made during the wait
// go out in the same request.
constexpr auto kSaveDelay = std::chrono::milliseconds(400);

// Puts no space where a break was: "a\r\nb" becomes "ab". Removing single bytes cannot split a
// UTF-8 character, as these two values never occur inside a longer one.
std::string strip_line_breaks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
  return s;
}

struct SavePlan {
  std::optional<std::string> title, content;
  bool empty() const { return !title && !content; }
};

// A field is set only if it differs from the saved text, so unset means unchanged, not empty. With
// now {"Plan", "b"} and "Plan" and "a" saved, title stays unset and content is "b". Clearing the
// body gives content "", which still counts as a change.
SavePlan plan(const std::pair<std::string, std::string>& now, const std::string& saved_title, const std::string& saved_content) {
  SavePlan p;
  if (now.first != saved_title) p.title = now.first;
  if (now.second != saved_content) p.content = now.second;
  return p;
}

}  // namespace

gui::Entity<EditorPage> EditorPage::make(gui::App& cx, std::shared_ptr<const api::ApiClient> client, std::string id,
                                         WorkspaceDocuments scope) {
  auto page = cx.new_entity<EditorPage>([&](gui::Context<EditorPage>& ecx) {
    EditorPage p;
    p.id_ = std::move(id);
    p.scope_ = std::move(scope);
    p.client_ = std::move(client);
    p.focus_ = ecx.focus_handle();
    auto title_opts = kit::EditorOptions::input("Untitled");
    title_opts.frameless = true;
    title_opts.font_size = gui::px(28);
    title_opts.line_height = gui::px(36);
    title_opts.font_weight = gui::FontWeight::Semibold;
    title_opts.height = gui::px(40);
    p.title_ = kit::TextEditor::make(ecx.app(), title_opts);
    auto body_opts = kit::EditorOptions::text_area(12, 0, "Write something…");
    body_opts.frameless = true;
    p.body_ = kit::TextEditor::make(ecx.app(), body_opts);
    p.subscriptions_.push_back(ecx.subscribe(p.title_, [](EditorPage& me, const gui::Entity<kit::TextEditor>& title,
                                                           const kit::EditorEvent& e, gui::Context<EditorPage>& cx) {
      if (me.applying_) return;
      if (e.kind == kit::EditorEvent::Kind::Change) {
        std::string t = title.read(cx.app()).text();
        std::string clean = strip_line_breaks(t);
        // The cleaned title is set back under applying_, which both subscriptions test, so that
        // text set by the page is not taken for typing. The save is scheduled below whether or not
        // cleaning was needed.
        if (clean != t) {
          me.applying_ = true;
          title.update(cx.app(), [&](kit::TextEditor& ed, gui::Context<kit::TextEditor>& ecx) { ed.set_text(clean, ecx); });
          me.applying_ = false;
        }
        me.schedule_save(cx);
      }
    }));
    p.subscriptions_.push_back(ecx.subscribe(p.body_, [](EditorPage& me, const gui::Entity<kit::TextEditor>&,
                                                          const kit::EditorEvent& e, gui::Context<EditorPage>& cx) {
      if (me.applying_ || e.kind != kit::EditorEvent::Kind::Change) return;
      // From here on current_fields reads the body from its editor. The title needs no such flag,
      // as it is read from its editor each time.
      me.dirty_ = true;
      me.schedule_save(cx);
    }));
    // The closing save: on its own thread, with copies; what the hub does not take stays on disk.
    p.subscriptions_.push_back(ecx.on_release([](EditorPage& me, gui::App& app) {
      // Before the first load there is no saved text to compare with, so the editors' contents
      // must not be sent.
      if (!me.document_) return;
      auto now = me.current_fields(app);
      SavePlan sp = plan(now, me.saved_title_, me.saved_content_);
      if (sp.empty()) return;
      auto client = me.client_;
      std::string id = me.id_;
      try {
        // The page is being released, so the thread owns copies of the client, the id and the
        // fields and touches nothing of me.
        std::thread([client, id, sp, now] {
          auto r = client->patch_document(id, sp.title, sp.content, std::nullopt);
          if (r.ok()) (void)document_drafts::remove(id);
          else (void)document_drafts::save(id, {now.first, now.second});
        }).detach();
      } catch (const std::system_error&) {
        (void)document_drafts::save(id, {now.first, now.second});
      }
    }));
    return p;
  });
  // Inside the builder the page is still a local value, so the first load is started on the
  // finished entity.
  page.update(cx, [](EditorPage& me, gui::Context<EditorPage>& c) { me.load(true, c); });
  return page;
}

std::string EditorPage::body_text(const gui::App& cx) const { return body_.read(cx).text(); }

void EditorPage::set_body_text(const std::string& text, gui::Context<EditorPage>& cx) {
  body_.update(cx.app(), [&](kit::TextEditor& ed, gui::Context<kit::TextEditor>& ecx) { ed.set_text(text, ecx); });
}

// Until the body is edited or a draft is put back, the saved content stands for the editor's text.
// If the editor were to hold that text in a slightly different form, the difference would not be
// taken for an edit.
std::pair<std::string, std::string> EditorPage::current_fields(const gui::App& cx) const {
  return {title_.read(cx).text(), dirty_ ? body_text(cx) : saved_content_};
}

// Fetches the document and reads its draft in one background step, so that apply_load gets both
// together and can choose between them. It runs once at creation and again from render whenever a
// reload was requested.
void EditorPage::load(bool focus_after, gui::Context<EditorPage>& cx) {
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id, focus_after](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id]() {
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

void EditorPage::apply_load(api::Result<api::DocumentDetail> r, std::optional<document_drafts::Draft> draft,
                            bool focus_after, gui::Context<EditorPage>& cx) {
  if (!r.ok()) {
    // The words "not found" in the message tell a missing document from other errors, and they
    // replace the page even after an earlier load. Any other error shows the failure screen only
    // if nothing was loaded yet; a failed reload leaves the open text in place.
    if (r.error().message.find("not found") != std::string::npos) load_state_ = LoadState::Gone;
    else if (!document_) load_state_ = LoadState::Failed;
    cx.notify();
    return;
  }
  if (document_) {
    auto now = current_fields(cx.app());
    // Text may have been typed while the request ran. Returning before any state changes keeps the
    // older saved pair, so those edits still show up as a difference to send.
    if (now.first != saved_title_ || now.second != saved_content_) return;  // unsaved text wins
  }
  api::DocumentDetail d = std::move(r.value());
  std::string title = d.entry.title;
  std::string content = d.content;
  // An empty document called "Untitled" gets an empty title field. saved_title_ takes the cleared
  // title too, so this alone does not count as an edit.
  if (title == "Untitled" && content.empty()) title.clear();
  applying_ = true;
  title_.update(cx.app(), [&](kit::TextEditor& ed, gui::Context<kit::TextEditor>& ecx) { ed.set_text(title, ecx); });
  set_body_text(content, cx);
  applying_ = false;
  // The loaded text becomes the new baseline: with dirty_ false and the saved pair equal to what
  // was just set, plan finds nothing to send. document_ has to be set before a draft is put back,
  // because schedule_save returns at once without it.
  dirty_ = false;
  saved_title_ = title;
  saved_content_ = content;
  document_ = std::move(d);
  load_state_ = LoadState::Loaded;
  // Text that a failed save left on disk comes back, and is saved again.
  if (draft && (draft->title != saved_title_ || draft->content != saved_content_)) {
    // The saved pair keeps the hub's text while the editors show the draft, and that difference is
    // what makes the scheduled save send it. dirty_ must be true, or current_fields would return
    // the hub's body instead of the draft's.
    applying_ = true;
    title_.update(cx.app(), [&](kit::TextEditor& ed, gui::Context<kit::TextEditor>& ecx) { ed.set_text(draft->title, ecx); });
    set_body_text(draft->content, cx);
    applying_ = false;
    dirty_ = true;
    schedule_save(cx);
  }
  refresh_backlinks(cx);
  // Attachments of the document, listed afresh with every applied load.
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id] { return client->get_document_attachments(id); });
      auto list = co_await work;
      self.update(acx, [&list](EditorPage& me, gui::Context<EditorPage>& c) {
        me.attachments_ = list.ok() ? list.value() : std::vector<api::DocumentAttachment>{};
        c.notify();
      });
    }).detach();
  if (focus_after && cx.app().active_window()) {
    // A document without a title puts the focus in the title field; otherwise the page itself
    // takes it. This goes by the loaded title, not by that of a draft.
    gui::FocusHandle target = title.empty() ? title_.read(cx.app()).focus_handle() : focus_;
    cx.app().update_window(*cx.app().active_window(), [target](gui::Window& w, gui::App&) { w.focus(target); });
  }
  cx.notify();
}

// The status turns to Saving at once, though the request goes out only after the delay. set_scope
// relies on this, as it asks for a reload only in the Saved state.
void EditorPage::schedule_save(gui::Context<EditorPage>& cx) {
  if (!document_) return;
  save_state_ = {SaveState::Kind::Saving, {}};
  // The task is held in pending_save_ and not detached, so each edit replaces the one scheduled
  // before.
  pending_save_ = cx.spawn([](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(kSaveDelay);
    self.update(acx, [](EditorPage& me, gui::Context<EditorPage>& c) { me.send_save(c); });
  });
  cx.notify();
}

// Sends what differs from the saved pair. If "ab" is in flight when "abc" is typed and the delay
// runs out, save_again_ is set; the reply then makes "ab" the saved text, and the second call
// sends "abc".
void EditorPage::send_save(gui::Context<EditorPage>& cx) {
  if (save_in_flight_) {
    // One save at a time: an older body must never reach the hub after a newer one.
    save_again_ = true;
    return;
  }
  auto now = current_fields(cx.app());
  SavePlan sp = plan(now, saved_title_, saved_content_);
  // An edit that was taken back within the delay leaves nothing to send, so the Saving status has
  // to be ended here.
  if (sp.empty()) {
    save_state_ = {SaveState::Kind::Saved, {}};
    cx.notify();
    return;
  }
  save_in_flight_ = true;
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id, sp, now](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id, sp, now] {
        auto r = client->patch_document(id, sp.title, sp.content, std::nullopt);
        if (r.ok()) (void)document_drafts::remove(id);
        else (void)document_drafts::save(id, {now.first, now.second});
        return r;
      });
      auto r = co_await work;
      self.update(acx, [&r, &now](EditorPage& me, gui::Context<EditorPage>& c) {
        // Cleared before the send_save below, which would otherwise only set save_again_ once more
        // and send nothing.
        me.save_in_flight_ = false;
        if (!r.ok()) {
          me.save_state_ = {SaveState::Kind::Failed, r.error().message};
        } else {
          // The baseline becomes the text that was sent, not what the editors hold now, so edits
          // made during the request still differ and go out next. Until they do, the status stays
          // Saving.
          me.saved_title_ = now.first;
          me.saved_content_ = now.second;
          me.document_ = r.value();
          auto cur = me.current_fields(c.app());
          if (cur.first == me.saved_title_ && cur.second == me.saved_content_) me.save_state_ = {SaveState::Kind::Saved, {}};
        }
        if (me.save_again_) {
          me.save_again_ = false;
          if (me.save_state_.kind != SaveState::Kind::Failed) me.send_save(c);
        }
        c.notify();
      });
    }).detach();
}

void EditorPage::open_link_menu(gui::Window& window, gui::Context<EditorPage>& cx) {
  std::vector<kit::MenuItem> items;
  auto weak = cx.weak_entity();
  auto linked = [&](api::DocumentLinkKind kind, const std::string& id) {
    if (!document_) return false;
    for (const auto& l : document_->entry.links)
      if (l.kind == kind && l.id == id) return true;
    return false;
  };
  // Each item owns a copy of its link and a weak handle, because it is clicked after this call has
  // returned.
  auto add = [&](api::DocumentLinkKind kind, const std::string& id, const std::string& name) {
    api::DocumentLink link{kind, id};
    items.push_back(kit::MenuItem::checkable("link-item-" + id, name, linked(kind, id),
                                             [weak, link](gui::Window&, gui::App& app) {
                                               weak.update(app, [&link](EditorPage& me, gui::Context<EditorPage>& c) {
                                                 me.toggle_link(link, c);
                                               });
                                             }));
  };
  for (const auto& [id, name] : scope_.groups) add(api::DocumentLinkKind::Group, id, name);
  if (!scope_.groups.empty() && !scope_.spaces.empty()) items.push_back(kit::MenuItem::separator());
  for (const auto& [id, name] : scope_.spaces) add(api::DocumentLinkKind::Space, id, name);
  if (items.empty()) items.push_back(kit::MenuItem::text("No groups or spaces in this workspace yet"));
  // These are the button's bounds as the probe in render last measured them. For a button at (100,
  // 50) that is 24 px high, the menu opens at (100, 78), 4 px below it.
  const gui::Bounds<gui::Pixels>& b = *link_button_bounds_;
  gui::Point<gui::Pixels> at{b.origin.x, b.origin.y + b.size.height + gui::px(4)};
  kit::open_menu("editor-link-menu", std::move(items), at, window, cx.app());
}

// Chooses by prefix: doc: and issue: carry an id and need at least one character after the colon,
// wiki: carries a title, and web and mail addresses go to the platform. A link with another prefix
// does nothing.
void EditorPage::follow_link(const std::string& url, gui::Context<EditorPage>& cx) {
  auto open = [&](state::PageLocation loc) { cx.emit(app::PageRequest(app::page_request::Open{std::move(loc)})); };
  if (url.rfind("doc:", 0) == 0 && url.size() > 4) return open(state::page::Document{url.substr(4)});
  if (url.rfind("issue:", 0) == 0 && url.size() > 6) return open(state::page::Issue{url.substr(6)});
  if (url.rfind("wiki:", 0) == 0) {
    std::string name = url.substr(5);
    for (std::size_t at; (at = name.find("%20")) != std::string::npos;) name.replace(at, 3, " ");
    // Both sides are trimmed and lowered, so "wiki:My%20Notes" finds a document titled "my notes".
    // If titles repeat, the first in the listing wins; entries of another kind are passed over,
    // and without a match nothing opens.
    name = unicode_text::to_lower(unicode_text::trim(name));
    for (const auto& d : scope_.documents) {
      if (d.kind == api::DocumentKind::Document && unicode_text::to_lower(unicode_text::trim(d.title)) == name)
        return open(state::page::Document{d.id});
    }
    return;
  }
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0)
    cx.app().platform().open_url(url);
}

void EditorPage::set_scope(WorkspaceDocuments scope, gui::Context<EditorPage>& cx) {
  // Worked out before scope is moved into the member, after which its documents can no longer be
  // read here.
  bool newer = false;
  if (document_) {
    for (const auto& d : scope.documents)
      if (d.id == id_) newer = d.updated_at > document_->entry.updated_at;
  }
  if (scope != scope_) {
    scope_ = std::move(scope);
    cx.notify();
  }
  auto now = current_fields(cx.app());
  // A reload is requested only while no edit is waiting or being sent, so it does not replace
  // typed text; apply_load checks again when the reply arrives. The load itself starts in render.
  if (newer && save_state_.kind == SaveState::Kind::Saved && now.first == saved_title_ && now.second == saved_content_) {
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
  cx.app().platform().prompt_for_paths(opts, [weak, client, id, acx = cx.app().to_async()](gui::PathPromptResult r) mutable {
    // An error or an empty choice ends here, with the attachment status left as it was.
    if (!r.ok() || r.value().empty()) return;
    std::string path = r.value().front().string();
    std::string name = attachments::file_name_of(path);
    weak.update(acx, [&name](EditorPage& me, gui::Context<EditorPage>& c) {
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
            me.attachments_.push_back(up.value());
          }
          c.notify();
        });
      }).detach();
  });
}

// With open set, the file goes to a cache path built from its ids and name and is then opened, and
// a file already there is not fetched again. Otherwise a separate copy goes to the downloads
// folder and is revealed. An id that is not in the list does nothing.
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
    std::error_code ec;
    cached = std::filesystem::exists(target, ec);
    if (!cached) attachment_status_ = std::make_pair("Fetching " + a->name + "\xE2\x80\xA6", false);
  } else {
    target = attachments::unique_path(attachments::downloads_dir(), a->name);
    attachment_status_ = std::make_pair("Downloading " + a->name + "\xE2\x80\xA6", false);
  }
  cx.notify();
  auto client = client_;
  // Copied because a points into attachments_, which a load or an upload can change while the
  // download runs.
  std::string url = a->url, name = a->name;
  cx.spawn([client, url, name, target, cached, open](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, url, target, cached]() -> corvex::Result<void> {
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

gui::AnyElement EditorPage::render(gui::Window& window, gui::Context<EditorPage>& cx) {
  (void)window;
  const theme::ThemePalette& pal = theme::palette();
  // Cleared before the load, so that one request starts one load and not one for each repaint.
  // Passing false keeps a reload from moving the focus.
  if (reload_requested_) {
    reload_requested_ = false;
    load(false, cx);
  }
  auto weak = cx.weak_entity();
  auto crumbs = gui::div().id("editor-crumbs").flex().flex_row().items_center().gap(gui::px(6)).h(gui::px(40))
                    .px_(gui::rems(1)).border_b(gui::px(1)).border_color(pal.panel_line).text_size(gui::px(13))
                    .text_color(pal.fg_subtle);
  int n = 0;
  auto crumb = [&](std::string label, state::PageLocation target) {
    std::string cid = "editor-crumb-" + std::to_string(n++);
    auto el = gui::div().id(cid).cursor_pointer().on_click([weak, target](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&target](EditorPage&, gui::Context<EditorPage>& c) {
        c.emit(app::PageRequest(app::page_request::Open{target}));
      });
    }).child(std::move(label));
    // n was already raised for this crumb's id, so it is 1 for the first crumb, which gets no
    // separator.
    if (n > 1) crumbs = std::move(crumbs).child(gui::div().child("/"));
    crumbs = std::move(crumbs).child(std::move(el));
  };
  if (scope_.workspace_name) crumb(*scope_.workspace_name, state::page::Home{});
  crumb("Documents", state::page::List{state::SidebarSection::Documents});
  for (const auto& f : documents::folder_path(scope_.documents, id_))
    crumb(f.title.empty() ? "Untitled" : f.title, state::page::Folder{f.id});
  std::string title = document_ && !document_->entry.title.empty() ? document_->entry.title : "Untitled";
  crumb(title, state::page::Document{id_});
  if (load_state_ == LoadState::Loaded) {
    std::string status = save_state_.kind == SaveState::Kind::Saved    ? "Saved"
                         : save_state_.kind == SaveState::Kind::Saving ? "Saving\xE2\x80\xA6"
                                                                       : "Not saved: " + save_state_.error;
    crumbs = std::move(crumbs).child(gui::div().flex_1()).child(
        gui::div().id("save-status").text_size(gui::px(12))
            .text_color(save_state_.kind == SaveState::Kind::Failed ? pal.danger : pal.fg_faint).child(status));
  }
  gui::AnyElement body;
  switch (load_state_) {
    case LoadState::Loading: body = gui::div(); break;
    case LoadState::Gone:
      body = gui::div().id("document-gone").p(gui::rems(2)).text_color(pal.fg_subtle).child("This document no longer exists.");
      break;
    case LoadState::Failed:
      body = gui::div().flex().flex_col().items_start().p(gui::rems(2)).gap(gui::rems(0.75f))
                 .child(gui::div().id("load-failed").text_color(pal.fg_subtle)
                            .child("Could not load this document: the server did not answer."))
                 .child(kit::Button("load-failed-retry", "Retry")
                            .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                              weak.update(app, [](EditorPage& me, gui::Context<EditorPage>& c) {
                                // Retry only sets the flag; the repaint it asks for starts the
                                // load at the top of render. The failure text stays until a reply
                                // is applied.
                                me.reload_requested_ = true;
                                c.notify();
                              });
                            })
                            .build(cx.app()));
      break;
    // apply_load sets document_ just before it sets Loaded, which is why it is read here without a
    // test.
    case LoadState::Loaded: {
      auto toolbar = gui::div().flex().flex_row().flex_wrap().items_center().gap(gui::px(6)).pl(gui::px(10))
                         .text_size(gui::px(12)).text_color(pal.fg_faint);
      for (std::size_t i = 0; i < document_->entry.links.size(); ++i) {
        const api::DocumentLink l = document_->entry.links[i];
        bool space = l.kind == api::DocumentLinkKind::Space;
        // A link whose group or space is not in the scope finds no name. It is shown fainter, as
        // "Missing space" or "Missing group", and can still be unlinked.
        std::optional<std::string> name;
        for (const auto& [gid, gname] : space ? scope_.spaces : scope_.groups)
          if (gid == l.id) name = gname;
        std::string n = std::to_string(i);
        toolbar = std::move(toolbar).child(
            gui::div().id("link-" + n).flex().flex_row().items_center().gap(gui::px(6)).h(gui::px(24)).pl(gui::rems(0.5f))
                .pr(gui::rems(0.25f)).rounded(gui::px(9999)).border_1().border_color(pal.line)
                .text_color(name ? pal.fg_subtle : pal.fg_faint)
                .child(gui::div().id("link-open-" + n).cursor_pointer()
                           .on_click([weak, l](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                             if (l.kind != api::DocumentLinkKind::Space) return;
                             weak.update(app, [&l](EditorPage&, gui::Context<EditorPage>& c) {
                               c.emit(app::PageRequest(app::page_request::Open{state::page::Space{l.id}}));
                             });
                           })
                           .child(name ? *name : std::string("Missing ") + (space ? "space" : "group")))
                .child(gui::div().id("link-remove-" + n).flex().items_center().justify_center().w(gui::px(16))
                           .h(gui::px(16)).rounded(gui::px(9999)).cursor_pointer().tooltip_text("Unlink")
                           .on_click([weak, l](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                             weak.update(app, [&l](EditorPage& me, gui::Context<EditorPage>& c) { me.toggle_link(l, c); });
                           })
                           .child("\xC3\x97")));
      }
      // The probe writes the button's bounds through this copied pointer, and open_link_menu reads
      // them from the member to place the menu under the button.
      auto bounds = link_button_bounds_;
      toolbar = std::move(toolbar)
                         .child(gui::div().id("link-add").flex().items_center().gap(gui::rems(0.25f)).h(gui::px(24))
                                    .px_(gui::rems(0.5f)).rounded(gui::px(9999)).cursor_pointer()
                                    .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); })
                                    .tooltip_text("Link a group or space")
                                    .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                      weak.update(app, [&w](EditorPage& me, gui::Context<EditorPage>& c) { me.open_link_menu(w, c); });
                                    })
                                    .child(gui::probe([bounds](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *bounds = b; })
                                               .absolute().size_full())
                                    .child("+ Link"))
                         .child(gui::div().id("attach-file").flex().items_center().h(gui::px(24)).px_(gui::rems(0.5f))
                                    .rounded(gui::px(9999)).cursor_pointer()
                                    .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); })
                                    .tooltip_text("Attach a file (a recording, an image\xE2\x80\xA6)")
                                    .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                      weak.update(app, [](EditorPage& me, gui::Context<EditorPage>& c) { me.attach_file(c); });
                                    })
                                    .child("Attach"));
      if (attachment_status_) {
        toolbar = std::move(toolbar).child(gui::div().id("attachment-status")
                                               .text_color(attachment_status_->second ? pal.danger : pal.fg_faint)
                                               .child(attachment_status_->first));
      }
      body = gui::div().id("document-scroll").flex_1().min_h(gui::px(0)).overflow_y_scroll().child(
          gui::div().flex().flex_col().w_full().max_w(gui::px(760)).mx_auto().pt(gui::rems(2)).pl(gui::rems(2))
              .pr(gui::rems(2)).gap(gui::rems(0.75f))
              .child(gui::div().id("editor-title").child(gui::AnyView(title_)))
              .child(std::move(toolbar))
              .child(gui::div().w_full().h(gui::px(1)).bg(pal.panel_line))
              .child(gui::div().id("editor-body").child(gui::AnyView(body_))));
      break;
    }
  }
  return gui::div().id("editor-page").size_full().flex().flex_col().track_focus(focus_).bg(pal.app)
      .child(std::move(crumbs)).child(std::move(body));
}
