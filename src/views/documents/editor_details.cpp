// The details column of the editor page: folder, links to groups and spaces, dates, words and
// reading time, outline, outgoing [[links]], backlinks and citing issues.
#include <chrono>
#include <optional>
#include <utility>

#include "gui/window.h"
#include "kit/root.h"
#include "state/markdown/outline.h"
#include "state/relative_time.h"
#include "theme/palette.h"
#include "views/context_panel/place_rows.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"
#include "views/documents/editor_page.h"

namespace {

// Failures of the user's own changes show in the window's notification list.
void notice(gui::App& app, const std::string& text) {
  // With no active window the message is dropped: it is not kept for a window that opens later.
  if (auto w = app.active_window())
    app.update_window(*w, [&text](gui::Window& win, gui::App& a) { kit::push_notification(win, a, text); });
}

// Gives milliseconds since the Unix epoch. A system clock set before 1970 yields a negative count,
// which is raised to 0.
std::int64_t now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : ms;
}

// The count is drawn only when it is given. Callers pass nullopt for an empty list, so an empty
// section shows its bare title above a hint instead of a 0.
gui::Div section_title(const std::string& title, std::optional<std::size_t> count) {
  const theme::ThemePalette& pal = theme::palette();
  auto d = gui::div().flex().flex_row().gap(ui::zpx(6)).mt(gui::rems(0.75f)).text_size(ui::zpx(12))
               .font_weight(gui::FontWeight::Semibold).text_color(pal.fg_subtle).child(title);
  if (count) d = std::move(d).child(gui::div().text_color(pal.fg_faint).child(std::to_string(*count)));
  return d;
}

// A row of a section, after its 14 px mark when it has one. A row that opens nothing is faint and
// does not answer the pointer. A long list scrolls rather than squeezing its rows.
gui::Div row(std::string id, std::string label, std::optional<gui::AnyElement> mark = std::nullopt, bool live = true) {
  const theme::ThemePalette& pal = theme::palette();
  auto d = gui::div().id(std::move(id)).flex().flex_row().flex_shrink_0().items_center().h(ui::zpx(28)).gap(gui::rems(0.5f))
      .px_(gui::rems(0.5f)).rounded(ui::zpx(6)).text_size(ui::zpx(13));
  if (!live) d = std::move(d).text_color(pal.fg_faint).cursor_default();
  else
    d = std::move(d).text_color(pal.fg_muted).cursor_pointer()
            .hover([](gui::StyleRefinement& st) { st.bg(theme::palette().hover).text_color(theme::palette().fg); });
  if (mark) d = std::move(d).child(gui::div().flex_none().flex().items_center().child(std::move(*mark)));
  // min_w_0 lets the label shrink below its text's natural width inside the flex row. Without it
  // truncate would have no limit to cut at, and a long title would push past the column.
  return std::move(d).child(gui::div().min_w_0().truncate().child(std::move(label)));
}

gui::AnyElement document_mark() { return gui::AnyElement(ui::icon("document", theme::palette().fg_subtle, 14 * ui::zoom())); }

gui::Div hint(const std::string& text) {
  return gui::div().px_(gui::rems(0.5f)).text_size(ui::zpx(12)).text_color(theme::palette().fg_faint).child(text);
}

// The label has a fixed width of 72 scaled pixels so that values line up from row to row. The
// height is a minimum, not a fixed value, because the Linked value stacks several rows and has to
// grow.
gui::Div property(const std::string& label, gui::AnyElement value) {
  const theme::ThemePalette& pal = theme::palette();
  return gui::div().flex().flex_row().items_center().min_h(ui::zpx(28)).gap(ui::zpx(8)).text_size(ui::zpx(13))
      .child(gui::div().w(ui::zpx(72)).flex_none().text_color(pal.fg_subtle).child(label))
      .child(gui::div().flex_1().min_w_0().text_color(pal.fg_muted).child(std::move(value)));
}

}  // namespace

// The view builds nothing of its own: it enters the page entity and lets render_details draw
// there, so page and column work from the same state. While the page has no loaded document the
// result is an empty box of full size.
gui::AnyElement DocumentDetailsView::render(gui::Window& window, gui::Context<DocumentDetailsView>& cx) {
  auto box = gui::div().size_full();
  std::optional<gui::AnyElement> details;
  page_.update(cx.app(), [&](EditorPage& page, gui::Context<EditorPage>& pcx) { details = page.render_details(window, pcx); });
  if (details) return gui::AnyElement(std::move(box).child(std::move(*details)));
  return gui::AnyElement(std::move(box));
}

// Builds the whole column from the page's current state and returns nullopt until a document is
// loaded. Click handlers hold a weak handle to the page, so a row that outlives the page does not
// keep it alive.
std::optional<gui::AnyElement> EditorPage::render_details(gui::Window& window, gui::Context<EditorPage>& cx) {
  if (load_state_ != LoadState::Loaded || !document_) return std::nullopt;
  const theme::ThemePalette& pal = theme::palette();
  // The entry in the listing is preferred over the one that came with the document, as set_scope
  // can bring a newer one without a reload. The loaded entry serves when the listing lacks this
  // id.
  api::DocumentEntry entry = document_->entry;
  for (const auto& d : scope_.documents)
    if (d.id == id_) {
      entry = d;
      break;
    }
  // Taken from the fields, not from the last save, so the word count, outline and outgoing links
  // also cover text that is still unsaved.
  std::string content = current_fields(cx.app()).second;
  auto weak = cx.weak_entity();
  // Makes a click handler for one target. The location is copied into the handler, since the
  // handler runs long after this call has returned; the page then emits the request and does not
  // navigate by itself.
  auto open = [weak](state::PageLocation loc) {
    return [weak, loc](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&loc](EditorPage&, gui::Context<EditorPage>& c) { c.emit(app::PageRequest(app::page_request::Open{loc})); });
    };
  };

  std::string folder;
  // Folders come outermost first, so a document in "Notes" inside "Work" reads "Work / Notes". At
  // the top level the string stays empty and the row says so.
  for (const auto& f : documents::folder_path(scope_.documents, id_)) folder += (folder.empty() ? "" : " / ") + f.title;
  // The pointer is copied so that the probe below can store the row's bounds at layout time.
  // open_folder_menu reads them on a click to place its menu.
  auto folder_bounds = folder_button_bounds_;
  auto folder_row =
      gui::div().id("details-folder").relative_().flex().flex_row().items_center().gap(ui::zpx(6)).cursor_pointer()
          .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            weak.update(app, [&w](EditorPage& me, gui::Context<EditorPage>& c) { me.open_folder_menu(w, c); });
          })
          .child(gui::probe([folder_bounds](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *folder_bounds = b; })
                     .absolute().size_full())
          .child(ui::icon("folder", pal.fg_subtle, 14.0f * ui::zoom()))
          .child(gui::div().min_w_0().truncate().child(folder.empty() ? "Top level" : folder));
  auto col = gui::div().id("document-details").flex().flex_col().gap(ui::zpx(2)).p(gui::rems(0.75f))
                 .child(property("Folder", std::move(folder_row)));

  auto linked = gui::div().flex().flex_col().w_full().gap(ui::zpx(2));
  editor_details::PlaceActions places;
  places.open_space = [weak](const std::string& id, gui::Window&, gui::App& app) {
    weak.update(app, [&id](EditorPage&, gui::Context<EditorPage>& c) {
      c.emit(app::PageRequest(app::page_request::Open{state::PageLocation(state::page::Space{id})}));
    });
  };
  places.unlink = [weak](const api::DocumentLink& l, gui::Window&, gui::App& app) {
    weak.update(app, [&l](EditorPage& me, gui::Context<EditorPage>& c) { me.toggle_link(l, c); });
  };
  // The rows use the links of document_, not of the entry chosen above: save_links changes
  // document_ at once, while the listing still has the old links.
  for (auto& row : editor_details::place_rows(document_->entry.links, 0, scope_.spaces, scope_.groups, places))
    linked = std::move(linked).child(std::move(row));
  auto add_bounds = details_link_button_bounds_;
  linked = std::move(linked).child(
      gui::div().id("details-link-add").relative_().self_start().flex().items_center().px_(ui::zpx(6)).h(ui::zpx(22))
          .rounded(gui::px(9999)).text_color(pal.fg_faint).cursor_pointer()
          .hover([h = pal.hover](gui::StyleRefinement& st) { st.bg(h); })
          .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            weak.update(app, [&w](EditorPage& me, gui::Context<EditorPage>& c) {
              // The bounds are read at the time of the click, so the menu follows the button when
              // rows above have moved it.
              me.open_link_menu_below(*me.details_link_button_bounds_, w, c);
            });
          })
          .child(gui::probe([add_bounds](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *add_bounds = b; })
                     .absolute().size_full())
          .child("Add link"));
  std::size_t words = markdown::word_count(content);
  std::int64_t now = now_ms();
  col = std::move(col)
            .child(property("Linked", std::move(linked)))
            .child(property("Created", gui::div().id("details-created").child(relative_time::short_age(entry.created_at, now))))
            .child(property("Updated", gui::div().id("details-updated").child(relative_time::short_age(entry.updated_at, now))))
            .child(property("Words", gui::div().id("details-words").child(std::to_string(words))))
            .child(property("Reading", gui::div().id("details-reading").child(document_outline::reading_time(words))));

  std::vector<document_outline::OutlineEntry> heads = document_outline::headings(content);
  col = std::move(col).child(section_title("Outline", heads.empty() ? std::nullopt : std::optional(heads.size())));
  if (heads.empty()) col = std::move(col).child(hint("Headings (# Title) show here, to jump between sections."));
  // Indents are relative to the shallowest heading present. With levels 2, 3 and 2 the smallest is
  // 2, and the rows start at 8, 20 and 8 scaled pixels. As no level is below the smallest, the
  // unsigned subtraction cannot wrap.
  unsigned smallest = 6;
  for (const auto& h : heads) smallest = std::min(smallest, h.level);
  for (std::size_t i = 0; i < heads.size(); ++i) {
    float indent = static_cast<float>(heads[i].level - smallest) * 12.0f + 8.0f;
    col = std::move(col).child(row("details-heading-" + std::to_string(i), heads[i].title).pl(ui::zpx(indent))
                                   .on_click([weak, i](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                     // The row passes the heading's position in the outline, not
                                     // its title, so two headings with the same title still lead
                                     // to different places.
                                     weak.update(app, [i](EditorPage& me, gui::Context<EditorPage>& c) { me.scroll_to_heading(i, c); });
                                   }));
  }

  auto links = document_outline::outgoing_links(content, scope_.documents);
  col = std::move(col).child(section_title("Links", links.empty() ? std::nullopt : std::optional(links.size())));
  if (links.empty()) col = std::move(col).child(hint("[[Title]] links to other documents show here."));
  for (std::size_t i = 0; i < links.size(); ++i) {
    // A link whose title matched no document has no target: its row is drawn faint and gets no
    // click handler.
    auto r = row("details-out-" + std::to_string(i), links[i].title, document_mark(), links[i].target.has_value());
    if (links[i].target) r = std::move(r).on_click(open(state::page::Document{*links[i].target}));
    col = std::move(col).child(std::move(r));
  }

  // Until the first answer arrives only the section titles show. The hints would claim that
  // nothing links here, which is not known yet.
  if (!backlinks_) {
    col = std::move(col).child(section_title("Backlinks", std::nullopt)).child(section_title("Issues", std::nullopt));
  } else {
    const auto& docs = backlinks_->documents;
    col = std::move(col).child(section_title("Backlinks", docs.empty() ? std::nullopt : std::optional(docs.size())));
    if (docs.empty()) col = std::move(col).child(hint("Documents that link here with [[Title]] show here."));
    for (std::size_t i = 0; i < docs.size(); ++i)
      col = std::move(col).child(row("details-back-" + std::to_string(i), docs[i].title, document_mark())
                                     .on_click(open(state::page::Document{docs[i].id})));
    const auto& issues = backlinks_->issues;
    col = std::move(col).child(section_title("Issues", issues.empty() ? std::nullopt : std::optional(issues.size())));
    if (issues.empty()) col = std::move(col).child(hint("Issues that link or cite this document show here."));
    for (std::size_t i = 0; i < issues.size(); ++i)
      col = std::move(col).child(row("details-issue-" + std::to_string(i), issues[i].identifier + "  " + issues[i].title,
                                     gui::AnyElement(ui::issue_state_icon(issues[i].status, 14 * ui::zoom())))
                                     .on_click(open(state::page::Issue{issues[i].id})));
  }
  if (auto layer = menu_layer(window)) col = std::move(col).child(std::move(*layer));
  return gui::AnyElement(std::move(col));
}

// Fetches the documents and issues that refer to this one. Called after a load and whenever the
// listing changes, as either may mean that other documents gained or lost a link.
void EditorPage::refresh_backlinks(gui::Context<EditorPage>& cx) {
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id] { return client->get_document_backlinks(id); });
      auto r = co_await work;
      if (!r.ok()) co_return;  // a failed refresh keeps what was shown
      self.update(acx, [&r](EditorPage& me, gui::Context<EditorPage>& c) {
        me.backlinks_ = r.value();
        c.notify();
      });
    }).detach();
}

// Adds the link when it is absent and removes it when present, so the menu items, the chips under
// the title and the rows of the details column can share it. It works on a copy; save_links puts
// the new list in place.
void EditorPage::toggle_link(const api::DocumentLink& link, gui::Context<EditorPage>& cx) {
  if (!document_) return;
  auto links = document_->entry.links;
  auto it = std::find(links.begin(), links.end(), link);
  if (it != links.end()) links.erase(it);
  else links.push_back(link);
  save_links(std::move(links), cx);
}

// Shows the new links at once and sends them afterwards. Title and text are passed as nullopt, so
// unsaved edits are not part of this request.
void EditorPage::save_links(std::vector<api::DocumentLink> links, gui::Context<EditorPage>& cx) {
  if (!document_) return;
  // The former list is kept for the task, which needs it to undo the change if the hub refuses.
  std::vector<api::DocumentLink> before = std::exchange(document_->entry.links, links);
  cx.notify();
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id, links, before](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id, links] { return client->patch_document(id, std::nullopt, std::nullopt, links); });
      auto r = co_await work;
      self.update(acx, [&r, &links, &before](EditorPage& me, gui::Context<EditorPage>& c) {
        // The old list returns only while the page still shows the list this request sent. If the
        // user has toggled another link in the meantime, the lists differ and the later choice is
        // not overwritten here.
        if (!r.ok()) {
          notice(c.app(), r.error().message);
          // The refused links go back at once: the reload may fail, or give way to unsaved text.
          if (me.document_ && me.document_->entry.links == links) me.document_->entry.links = before;
          me.load(false, c);  // the hub's links come back
        } else {
          // The answer's entry is only announced. document_ keeps its links as they are, so a
          // toggle made during the request stays visible.
          me.announce_saved(r.value().entry, c);
        }
        c.notify();
      });
    }).detach();
}

// Moves the document under another folder, or to the top level when parent is nullopt. Unlike
// save_links it changes nothing on the page until the hub has agreed, so a refusal needs no undo,
// just the message.
void EditorPage::move_to_folder(std::optional<std::string> parent, gui::Context<EditorPage>& cx) {
  auto client = client_;
  std::string id = id_;
  cx.spawn([client, id, parent](gui::WeakEntity<EditorPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, id, parent] { return client->post_document_move(id, parent, std::nullopt); });
      auto r = co_await work;
      self.update(acx, [&r, &parent, &id](EditorPage& me, gui::Context<EditorPage>& c) {
        if (r.ok()) {
          // The page's own copy of the listing is changed too, because the breadcrumbs and the
          // folder row derive their path from it. Without this they would show the old folder
          // until the next set_scope.
          for (auto& d : me.scope_.documents)
            if (d.id == id) {
              d.parent_id = parent;
              me.announce_saved(d, c);
              break;
            }
        } else {
          notice(c.app(), r.error().message);
        }
        c.notify();
      });
    }).detach();
}
