/*
 * Shows one vault path as a page: a folder listing, a text or picture preview, or a note that
 * there is no preview. Making the page starts two tasks, one that drains clicked links and one
 * that fetches the content in the background and stores it through `apply`. Rendering only reads
 * the stored state: the tree decides whether the path is a folder, and the content decides what a
 * file shows. The page never navigates itself; crumbs, rows and note links emit a page request for
 * the application to handle. Tasks and click handlers hold the page weakly, so they do nothing
 * once it is gone.
 */
#include "views/documents/document_page.h"

#include <algorithm>
#include <cstdlib>

#include "api/client.h"
#include "gui/image/image_decoder.h"
#include "gui/window.h"
#include "remote/connection.h"
#include "state/changes.h"
#include "state/markdown/front_matter.h"
#include "base/unicode_text.h"
#include "state/markdown/vault_links.h"
#include "theme/palette.h"
#include "views/markdown/markdown.h"
#include "views/markdown/fetch.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/page_header.h"

namespace document_page {

// Compares suffixes on a lower-cased copy, so "notes/PLAN.MD" counts as text. The same lists
// decide both what `start` fetches and what `render` previews, so an extension added here also
// needs content those two can handle.
bool has_extension(std::string_view path, ExtensionList list) {
  std::string l = unicode_text::to_lower(path);
  auto ends = [&](std::string_view e) { return l.size() >= e.size() && l.compare(l.size() - e.size(), e.size(), e) == 0; };
  if (list == ExtensionList::Text) {
    for (std::string_view e : {".md", ".txt", ".json", ".yaml", ".csv", ".log", ".yml"})
      if (ends(e)) return true;
    return false;
  }
  for (std::string_view e : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".avif"})
    if (ends(e)) return true;
  return false;
}

std::string download_address(std::string_view rest, const std::optional<std::string>& workspace) {
  const char* env = std::getenv("CX_WEB_URL");
  // An empty variable counts as unset and falls back to the local address.
  std::string base = env && *env ? env : "http://127.0.0.1:5173";
  std::string out = base + "/api/vault/raw?path=" + api::percent_encode(rest);
  if (workspace) out += "&workspace=" + api::percent_encode(*workspace);
  return out;
}

}  // namespace document_page

using namespace document_page;

// Without front matter the whole content is converted. Otherwise the entries become a table placed
// above the body, with a blank line between so that the two stay separate Markdown blocks. Wiki
// links are converted in the body only, not in the entries.
std::string document_page::document_markdown(std::string_view content) {
  auto split = markdown_frontmatter::split(content);
  if (!split) return vault::wiki_links_to_markdown(content);
  std::string body = vault::wiki_links_to_markdown(split->body);
  std::string table = markdown_frontmatter::table(split->entries);
  return table.empty() ? body : table + "\n\n" + body;
}

namespace {

bool is_web_or_mail(std::string_view t) {
  return t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0 || t.rfind("mailto:", 0) == 0;
}

std::string rest_of(const std::string& path) { return vault::split_root(path).second; }

}  // namespace

gui::Entity<DocumentPage> DocumentPage::make(gui::App& cx, std::shared_ptr<const api::ApiClient> client,
                                             std::optional<std::string> workspace, std::string path,
                                             std::vector<api::VaultEntry> tree,
                                             std::map<std::string, std::string> root_names) {
  return cx.new_entity<DocumentPage>([&](gui::Context<DocumentPage>& ecx) {
    DocumentPage p;
    p.client_ = client;
    forge_text::set_diagram_client(client);
    auto [key, rest] = vault::split_root(path);
    // A root named in the path wins over the workspace passed in, so the requests go to the
    // workspace the path belongs to.
    p.workspace_ = key ? key : std::move(workspace);
    p.path_ = std::move(path);
    p.tree_ = std::move(tree);
    p.root_names_ = std::move(root_names);
    // Must come last: `start` copies the client and the workspace into its fetch task, so changing
    // those fields afterwards would not reach it.
    p.start(ecx, rest);
    return p;
  });
}

// Starts the page's two long-running tasks and keeps them in `tasks_`. `rest` is the path without
// its root, which is the form the hub requests take.
void DocumentPage::start(gui::Context<DocumentPage>& cx, std::string rest) {
  auto [tx, rx] = gui::channel<std::string>();
  links_ = tx;
  tasks_.push_back(cx.spawn([rx = std::move(rx)](gui::WeakEntity<DocumentPage> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
    while (true) {
      auto next = co_await rx.recv();
      if (!next) co_return;
      std::string target = *next;
      // A failed update means the page is gone, which ends the task; a closed channel ends it just
      // above.
      if (!self.update(acx, [&target](DocumentPage& me, gui::Context<DocumentPage>& c) { me.follow_link(target, c); })) co_return;
    }
  }));
  auto client = client_;
  auto workspace = workspace_;
  tasks_.push_back(cx.spawn([client, workspace, rest](gui::WeakEntity<DocumentPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    bool text = has_extension(rest, ExtensionList::Text);
    bool image = has_extension(rest, ExtensionList::Image);
    // Folders and files without a preview need no content, so the task ends before any request and
    // `content_` stays as it was made.
    if (rest.empty() || (!text && !image)) co_return;
    while (true) {
      // The request, the picture decoding and the Markdown conversion all run in the background,
      // leaving only the swap of the result for the page's own update.
      auto fetch = acx.background_spawn([client, workspace, rest, image]() -> DocumentContent {
        if (image) {
          auto r = client->get_vault_raw(workspace, rest);
          if (!r.ok()) return Failed{api::failure_text("Could not load this file", r.error())};
          auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r->bytes.data()), r->bytes.size());
          auto decoded = gui::decode_image(bytes);
          if (!decoded.ok()) return Failed{"Could not load this file: the picture could not be read."};
          return Image{decoded.value()};
        }
        auto r = client->get_vault_document(workspace, rest);
        if (!r.ok()) return Failed{api::failure_text("Could not load this file", r.error())};
        // A successful answer without a document means the file is not there, which is kept apart
        // from a request that failed: `apply` lets Missing replace shown text but not Failed.
        if (!r.value()) return Missing{};
        // The converted Markdown is stored beside the document and shared, so a redraw does not
        // convert the note again.
        return Text{*r.value(), std::make_shared<const std::string>(document_page::document_markdown(r.value()->content))};
      });
      DocumentContent result = co_await fetch;
      if (!self.update(acx, [&result](DocumentPage& me, gui::Context<DocumentPage>& c) {
            me.apply(std::move(result));
            c.notify();
          }))
        co_return;
      // A picture is fetched once for the life of the page. Text goes round again after the wait
      // on the vault topic, which is given 60 seconds.
      if (image) co_return;
      auto wait = changes::wait_for_topics(acx, {changes::ChangeTopic::Vault}, std::chrono::seconds(60));
      co_await wait;
    }
  }));
}

void DocumentPage::apply(DocumentContent result) {
  // Only text and pictures count as shown. With text on screen, Failed is dropped but Missing
  // replaces it; with Missing on screen, a later Failed does take its place.
  bool shown = std::holds_alternative<Text>(content_) || std::holds_alternative<Image>(content_);
  // A failed refresh leaves what is shown on screen.
  if (std::holds_alternative<Failed>(result) && shown) return;
  content_ = std::move(result);
}

// Redraws without fetching: the tree changes folder listings, the choice between folder and file,
// and the notes that links can resolve to.
void DocumentPage::set_tree(std::vector<api::VaultEntry> tree, gui::Context<DocumentPage>& cx) {
  tree_ = std::move(tree);
  cx.notify();
}

void DocumentPage::follow_link(const std::string& target, gui::Context<DocumentPage>& cx) {
  // Links resolve against the Markdown files of the tree as it is at the moment of the click,
  // relative to this page's own path. Until a tree has arrived there are no candidates.
  std::vector<std::string> candidates;
  for (std::string& p : vault::file_paths(tree_))
    if (vault::is_markdown(p)) candidates.push_back(std::move(p));
  vault::LinkTarget t = vault::resolve_link(target, path_, candidates);
  if (auto* d = std::get_if<vault::LinkDocument>(&t)) {
    cx.emit(app::PageRequest(app::page_request::Open{state::page::Doc{d->path}}));
  } else if (auto* e = std::get_if<vault::LinkExternal>(&t)) {
    // Notes are written by agents too: only web and mail addresses leave the program.
    if (is_web_or_mail(e->href)) cx.app().platform().open_url(e->href);
  }
}

gui::AnyElement DocumentPage::render(gui::Window& window, gui::Context<DocumentPage>& cx) {
  const theme::ThemePalette& pal = theme::palette();
  auto weak = cx.weak_entity();
  // Breadcrumbs: the vault root, then one per piece of the path. A plain click goes through the
  // application; Ctrl-click, the middle button and the right-click menu open a new tab.
  std::vector<ui::Crumb> crumbs;
  // `target` is the full path including its root; the label is only what is shown. The same
  // location serves the plain click and the saved page used for a new tab.
  auto crumb = [&](std::string label, std::string target) {
    state::PageLocation to = state::page::Doc{target};
    crumbs.push_back(ui::Crumb::with_action(gui::SharedString(std::move(label)), [weak, to](gui::Window&, gui::App& app) {
      weak.update(app, [&to](DocumentPage&, gui::Context<DocumentPage>& c) { c.emit(app::PageRequest(app::page_request::Open{to})); });
    }, state::SavedPage::from_page(to)));
  };
  crumb("Documents", "");
  std::vector<std::string> pieces;
  {
    std::size_t s = 0;
    while (true) {
      std::size_t e = path_.find('/', s);
      // Cuts at every slash and keeps the remainder as the last piece: "a/b/c.md" gives "a", "b"
      // and "c.md".
      pieces.push_back(path_.substr(s, e == std::string::npos ? std::string::npos : e - s));
      if (e == std::string::npos) break;
      s = e + 1;
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Grows the target one piece at a time: "@k/notes/a.md" gives "@k", "@k/notes" and
    // "@k/notes/a.md".
    joined += (i ? "/" : "") + pieces[i];
    std::string label = pieces[i];
    // Only the first piece can be a root. Its label is swapped for the known name, looked up
    // without the "@", while the target keeps the key; an unknown key is shown as it stands.
    if (i == 0 && !label.empty() && label[0] == '@') {
      auto it = root_names_.find(label.substr(1));
      if (it != root_names_.end()) label = it->second;
    }
    crumb(label, joined);
  }
  auto header = ui::page_header(cx.app(), std::move(crumbs));

  auto column = gui::div().flex().flex_col().w_full().max_w(ui::zpx(760)).mx_auto().pt(gui::rems(2.5f))
                    .pb(gui::rems(2.5f)).pl(gui::rems(2)).pr(gui::rems(2));
  bool markdown_note = false;
  std::string rest = rest_of(path_);
  // The tree is asked before the extension, so a folder whose name ends in ".md" is still listed
  // as a folder.
  if (const auto* children = vault::folder_children(tree_, path_)) {
    if (children->empty()) {
      column = std::move(column).child(gui::div().id("folder-empty").text_color(pal.fg_subtle).child("This folder is empty."));
    } else {
      auto list = gui::div().flex().flex_col().gap(ui::zpx(1));
      for (const api::VaultEntry& c : *children) {
        std::string name = c.name();
        // Drops the suffix from the label only, so "plan.md" reads "plan" while the click still
        // opens the full path.
        if (!c.is_folder() && name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0) name.resize(name.size() - 3);
        std::string target = c.path();
        auto row = gui::div().id("listing-" + c.path()).flex().flex_row().items_center().h(ui::zpx(36)).gap(ui::zpx(10))
                       .px_(gui::rems(0.5f)).rounded(ui::zpx(6)).font_weight(gui::FontWeight::Medium)
                       .text_color(pal.fg_muted).cursor_pointer()
                       .hover([h = pal.hover, f = pal.fg](gui::StyleRefinement& s) { s.bg(h).text_color(f); })
                       .on_click([weak, target](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                         weak.update(app, [&target](DocumentPage&, gui::Context<DocumentPage>& cc) {
                           cc.emit(app::PageRequest(app::page_request::Open{state::page::Doc{target}}));
                         });
                       })
                       .child(ui::icon(c.is_folder() ? "folder" : "document", pal.fg_subtle, 14 * ui::zoom()).flex_none())
                       .child(gui::div().flex_1().min_w_0().truncate().child(name));
        if (c.is_folder()) {
          row = std::move(row).child(gui::div().text_size(ui::zpx(12)).font_weight(gui::FontWeight::Normal)
                                         .text_color(pal.fg_faint)
                                         .child(std::to_string(std::get<api::VaultFolder>(c).children.size())));
        }
        list = std::move(list).child(std::move(row));
      }
      column = std::move(column).child(std::move(list));
    }
  } else if (has_extension(path_, ExtensionList::Text) || has_extension(path_, ExtensionList::Image)) {
    // When `content_` holds none of the kinds tested here, as before the first answer, the column
    // stays empty under the header.
    if (std::holds_alternative<Missing>(content_)) {
      column = std::move(column).child(gui::div().id("document-missing").text_color(pal.fg_subtle).child("This file no longer exists."));
    } else if (const auto* f = std::get_if<Failed>(&content_)) {
      column = std::move(column).child(gui::div().id("document-failed").text_color(pal.fg_subtle)
                                           .child(gui::SharedString(f->message)));
    } else if (const auto* t = std::get_if<Text>(&content_)) {
      if (vault::is_markdown(path_)) {
        markdown_note = true;
        // The handler owns a copy of the sender and only queues the target; the first task of
        // `start` takes it from there to `follow_link`.
        auto tx = links_;
        forge_text::LinkHandler on_link = [tx](const std::string& target, gui::Window&, gui::App&) {
          if (tx) tx->send(target);
        };
        // Filling the height with a zero minimum bounds the list to the space left under the
        // header. This goes together with leaving out the outer scrolling at the end of this
        // method.
        column = std::move(column).flex_1().min_h(gui::px(0)).pb(gui::px(0)).child(
            forge_text::render_markdown_list(window, cx.app(), "note-" + path_,
                                             t->markdown, true, on_link));
      } else {
        column = std::move(column).child(gui::div().id("document-text").font_family("JetBrainsMono Nerd Font")
                                             .text_size(ui::zpx(12)).line_height(ui::zpx(20)).text_color(pal.fg_muted)
                                             .child(t->document.content));
      }
    } else if (const auto* im = std::get_if<Image>(&content_)) {
      // An image has no size of its own in the layout: its box is its natural size, shrunk to at
      // most 640 px high and, through the ratio the image keeps, to the column's width.
      float nat_w = static_cast<float>(im->image ? im->image->size.width : 0);
      float nat_h = static_cast<float>(im->image ? im->image->size.height : 0);
      // A 1600 by 1280 picture gives 640 / 1280 = 0.5, so the box is at most 800 by 640. A 400 by
      // 300 one would give more than 1 and is held at 1, so small pictures are not enlarged. The
      // test for zero height avoids a division by zero when there is no image.
      float fit = nat_h > 0 ? std::min(1.0f, 640.0f / nat_h) : 1.0f;
      column = std::move(column).child(gui::div().id("document-image").flex().justify_center().child(
          gui::img(im->image).w(gui::relative(1)).max_w(ui::zpx(nat_w * fit)).max_h(ui::zpx(nat_h * fit))
              .rounded(ui::zpx(8)).border_1().border_color(pal.panel_line)));
    }
  } else if (!tree_.empty()) {
    // Until the vault's tree has arrived (after a start or a switch of workspace), a folder cannot
    // be told from a file without a preview: nothing is offered for it yet, least of all a
    // download of a folder.
    auto row = gui::div().id("no-preview").flex().flex_row().gap(gui::rems(0.25f)).text_color(pal.fg_subtle)
                   .child("No preview for this file.");
    // The link is offered only over a local connection, as the address falls back to one on this
    // machine.
    if (client_ && client_->connection() && client_->connection()->is_local()) {
      std::string address = download_address(rest, workspace_);
      row = std::move(row).child(gui::div().id("download").font_weight(gui::FontWeight::Medium).text_color(pal.accent)
                                     .cursor_pointer().hover([](gui::StyleRefinement& s) { s.underline(); })
                                     .on_click([address](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                       app.platform().open_url(address);
                                     })
                                     .child("Download it"));
    }
    column = std::move(column).child(std::move(row));
  }
  auto scroll = gui::div().id("document-scroll").flex_1().min_h(gui::px(0)).flex().flex_col();
  // A Markdown note gets no scrolling here, because the list inside it is given the bounded
  // height; every other kind of content scrolls as a whole.
  if (!markdown_note) scroll = std::move(scroll).overflow_y_scroll();
  return gui::div().size_full().flex().flex_col().bg(pal.app).child(std::move(header))
      .child(std::move(scroll).child(std::move(column)));
}
