// The block editor's hub work: the link task, mermaid diagrams, attached images, the caches the
// frame keeps in line with the rows, and the small pieces host pages call.
#include <chrono>
#include <span>
#include <unordered_set>
#include <utility>

#include "api/client.h"
#include "gui/image/image_decoder.h"
#include "json/json.h"
#include "remote/connection.h"
#include "state/block_editor/image.h"
#include "state/image_sizes.h"
#include "base/unicode_text.h"
#include "views/block_editor/block_editor.h"
#include "views/markdown/markdown.h"

namespace views {

using blocks::Kind;
using Ctx = gui::Context<BlockEditor>;

// ---- Services built on the host's client ----

std::shared_ptr<const DiagramService> block_editor::diagram_service(std::shared_ptr<const api::ApiClient> client) {
  // The lambda keeps its own reference to the client, so the service can outlive the host code
  // that made it. The palette text is read and parsed on every call, not once here, so each
  // drawing uses the palette of that moment; if it does not parse, the request goes out with an
  // empty object instead of failing.
  return std::make_shared<const DiagramService>([client](const std::string& source) -> api::Result<api::RenderedDiagram> {
    auto palette = json::parse(forge_text::diagram_palette_text());
    return client->post_diagrams_svg(source, palette.ok() ? palette.value() : json::Value::object());
  });
}

std::shared_ptr<const ImageLoader> block_editor::image_loader(std::shared_ptr<const api::ApiClient> client,
                                                               std::size_t max_bytes) {
  return std::make_shared<const ImageLoader>([client, max_bytes](const std::string& address) -> api::Result<std::string> {
    std::string bytes;
    bool too_large = false;
    // The two callbacks share too_large: the second sets it once the body grows past the limit,
    // the first reports it to the stream. Pieces that arrive after that are dropped.
    auto r = corvex::remote::http_stream::get(*client->connection(), address, [&] { return too_large; },
                                              [&](std::string_view piece) {
                                                if (too_large) return;
                                                // Written as a subtraction because bytes.size()
                                                // never passes max_bytes, so it cannot wrap, while
                                                // adding the two sizes could. With a limit of 10 and
                                                // 8 bytes held, a piece of 2 is appended and a piece
                                                // of 3 sets too_large.
                                                if (piece.size() > max_bytes - bytes.size()) too_large = true;
                                                else bytes.append(piece);
                                              });
    // Tested before r, so that the size is the reason given whatever the stream itself returned. A
    // limit of 2097152 reads "2 MiB", one of 524288 reads "524288 bytes".
    if (too_large) {
      const std::size_t mib = std::size_t{1} << 20;
      return corvex::Error("larger than " + (max_bytes >= mib ? std::to_string(max_bytes / mib) + " MiB"
                                                               : std::to_string(max_bytes) + " bytes"));
    }
    if (!r.ok()) return corvex::Error(r.error().message);
    return bytes;
  });
}

std::vector<std::string> block_editor::document_titles(const std::vector<api::DocumentEntry>& entries,
                                                       const std::optional<std::string>& workspace_id) {
  std::vector<std::string> out;
  // No workspace means no titles, not the titles of every workspace. Otherwise the order of the
  // entries is kept, and so are equal titles.
  if (!workspace_id) return out;
  for (const api::DocumentEntry& e : entries)
    if (e.kind == api::DocumentKind::Document && e.workspace_id == *workspace_id) out.push_back(e.title);
  return out;
}

void block_editor::drop_pending_comments(std::vector<api::IssueComment>& comments, std::string_view sent) {
  // Only ids that begin with "pending-" are candidates, so a stored comment with the same words
  // stays. Two pending comments with equal text both go in one call.
  std::erase_if(comments, [sent](const api::IssueComment& c) {
    return c.id.rfind("pending-", 0) == 0 && c.content == sent;
  });
}

// ---- Host wiring ----

void BlockEditor::focus_first_row(Ctx& cx) {
  if (doc_.size() == 0) return;
  // A divider draws no field: keys sent to it would be lost from sight.
  for (std::size_t i = 0; i < doc_.size(); ++i)
    if (doc_.rows()[i].kind.tag != Kind::Divider) {
      place_caret({i, 0}, cx);
      cx.notify();
      return;
    }
  // Reached when every row is a divider; the tail's click handler then decides where typing goes.
  click_tail(cx);
}

bool BlockEditor::leave_for_page(Ctx& cx) {
  // The menu and the assistant answer Escape themselves.
  if (!focused_ || menu_ || assistant_) return false;
  focused_.reset();
  cx.notify();
  return true;
}

bool BlockEditor::restore_unsent(std::string_view sent, Ctx& cx) {
  // Whatever the user typed since stays; only an empty editor gets the sent text back.
  if (!unicode_text::trim(markdown()).empty()) return false;
  set_markdown(sent, cx);
  return true;
}

// ---- The link task ----

void BlockEditor::start_link_task(Ctx& cx) {
  // Taking the receiver out of the member makes a second call find null and return, so one loop at
  // most reads a given receiver.
  auto rx = std::exchange(link_rx_, nullptr);
  if (!rx) return;
  cx.spawn([rx](gui::WeakEntity<BlockEditor> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto keep = rx;
      while (true) {
        std::optional<std::string> target = co_await keep->recv();
        // An empty result ends the loop, as does a missing app or an editor that update() can no
        // longer reach.
        if (!target) co_return;
        gui::App* app = acx.app();
        if (!app) co_return;
        BlockEditorEvent e{BlockEditorEvent::Kind::OpenLink};
        e.target = blocks::opened_link(*target);
        if (!self.update(*app, [&](BlockEditor&, Ctx& c) { c.emit(std::move(e)); })) co_return;
      }
    }).detach();
}

// ---- Attachments and images ----

void BlockEditor::set_attachments(const std::vector<api::DocumentAttachment>& list, Ctx& cx) {
  // Starts from an empty map, so attachments no longer in the list disappear. Even an empty list
  // leaves attachments_ set, which render_attachment reads as "loaded, but not there" rather than
  // as still loading.
  attachments_.emplace();
  attachments_unavailable_ = false;
  for (const api::DocumentAttachment& a : list) attachments_->emplace(a.id, a);
  cx.notify();
}

void BlockEditor::set_attachments_unavailable(Ctx& cx) {
  // A list that has already arrived wins over a later failure to load it.
  if (attachments_) return;
  attachments_unavailable_ = true;
  cx.notify();
}

void BlockEditor::insert_attachment(const api::DocumentAttachment& attachment, Ctx& cx) {
  // The record goes in before the row does, so that the row finds it when first drawn and
  // image_requests() can pick it up in the same frame.
  if (!attachments_) attachments_.emplace();
  (*attachments_)[attachment.id] = attachment;
  std::vector<blocks::Block> parsed = blocks::parse_markdown(attachment.embed);
  // An embed that parses to no blocks adds no row; the record stays and the editor is only
  // redrawn.
  if (parsed.empty()) {
    cx.notify();
    return;
  }
  // A document that is just one empty paragraph gives it up, or a blank line would stand above the
  // attachment. The insert below reads doc_.size() after this removal.
  if (doc_.size() == 1 && doc_.rows()[0].kind.tag == Kind::Paragraph && doc_.rows()[0].content.text.empty()) doc_.remove_row(0);
  doc_.insert_blocks_at(doc_.size(), parsed);
  // Drawing looks fields up with fields_.at(), which throws for an unknown key, so the fields are
  // matched to the new rows before the change is announced.
  sync_fields(cx);
  changed(cx);
}

// Asked on every render through sync_caches(), so it must name only images not yet started. An
// entry in images_ in any state, failed included, counts as started: a failed image is not fetched
// again while its entry remains.
std::vector<ImageRequest> BlockEditor::image_requests() const {
  std::vector<ImageRequest> out;
  if (!image_loader_ || !attachments_) return out;
  for (std::size_t i : shape().attachments) {
    const blocks::Row& row = doc_.rows()[i];
    auto it = attachments_->find(row.kind.id);
    if (it == attachments_->end() || it->second.kind != "image" || images_.count(row.kind.id)) continue;
    // Two rows may show the same attachment. The images_ test does not catch the second one,
    // because load_image() adds its entry only after this list is complete.
    if (std::any_of(out.begin(), out.end(), [&](const ImageRequest& r) { return r.id == row.kind.id; })) continue;
    out.push_back(ImageRequest{it->second.id, it->second.url, it->second.name});
  }
  return out;
}

namespace {
struct LoadedImage {
  std::shared_ptr<const gui::RenderImage> picture;  // none when it failed
  std::uint32_t width = 0, height = 0;
  std::string message;                              // why it failed
};
}  // namespace

void BlockEditor::load_image(ImageRequest request, Ctx& cx) {
  // The entry is made before the fetch starts; without it each render during the download would
  // start another.
  images_[request.id] = ImageState{};
  auto loader = image_loader_;
  std::string url = request.url;
  auto fetch = std::make_shared<gui::Task<LoadedImage>>(cx.background_spawn([loader, url]() -> LoadedImage {
    auto bytes = (*loader)(url);
    if (!bytes.ok()) return LoadedImage{nullptr, 0, 0, bytes.error().message};
    // Decoded here, off the main thread; the frame only draws it.
    auto span = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.value().data()), bytes.value().size());
    // The size is read from the raw bytes first, and data without a readable size is turned away
    // before any decoding. The span only points into bytes, which lives until the lambda returns.
    auto size = image_size::dimensions(span);
    if (!size) return LoadedImage{nullptr, 0, 0, "not an image"};
    auto picture = gui::decode_image(span);
    if (!picture.ok()) return LoadedImage{nullptr, 0, 0, picture.error().message};
    return LoadedImage{picture.value(), size->width, size->height, {}};
  }));
  std::string id = request.id;
  cx.spawn([fetch, id](gui::WeakEntity<BlockEditor> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto pending = fetch;
      LoadedImage loaded = co_await *pending;
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](BlockEditor& me, Ctx& c) {
        ImageState state;
        if (!loaded.picture) {
          state.kind = ImageState::Kind::Failed;
          state.message = std::move(loaded.message);
        } else {
          state.kind = ImageState::Kind::Ready;
          state.dimensions = blocks::dimension_text(loaded.width, loaded.height);
          state.picture = loaded.picture;
          state.width = float(loaded.width);
          state.height = float(loaded.height);
          // Pan, zoom and full screen as a diagram has; the full-screen title is its dimensions.
          state.frame = diagram::DiagramFrame::with_label(c.app(), "image-frame-", loaded.picture, state.dimensions,
                                                          state.width, state.height);
        }
        // Replaces the entry made at the start. The redraw then shows the frame, or the failure's
        // message on the attachment's card.
        me.images_[id] = std::move(state);
        c.notify();
      });
    }).detach();
}

// ---- Diagrams ----

const DiagramState* BlockEditor::diagram_for(blocks::RowKey key, const std::string& source) const {
  // The drawing of the exact source comes first, then the row's last good one. So when a source
  // changes, the row goes on showing its old drawing until the new one is ready. The pointer leads
  // into a cache and must not be kept past the next sync_caches().
  if (auto it = diagrams_.find(source); it != diagrams_.end() && it->second.kind == DiagramState::Kind::Ready)
    return &it->second;
  if (auto it = shown_diagrams_.find(key); it != shown_diagrams_.end()) return &it->second;
  return nullptr;
}

std::optional<gui::Entity<diagram::DiagramFrame>> BlockEditor::diagram_frame(std::size_t index) const {
  if (index >= doc_.size()) return std::nullopt;
  auto it = diagram_frames_.find(doc_.rows()[index].key);
  if (it == diagram_frames_.end()) return std::nullopt;
  return it->second.frame;
}

// Expects the caller to have put an entry for source into diagrams_ already. The source is checked
// after the wait and its entry looked up again after the call, since rows can change during both.
void BlockEditor::draw_diagram(std::string source, Ctx& cx) {
  auto service = diagram_service_;
  cx.spawn([service, source](gui::WeakEntity<BlockEditor> self, gui::AsyncApp acx) -> gui::Task<void> {
      // Fast typing makes a source per keystroke: only one still in a row after the wait is drawn.
      auto wait = acx.timer(std::chrono::milliseconds(250));
      co_await std::move(wait);
      gui::App* app = acx.app();
      if (!app) co_return;
      bool used = false;
      bool alive = self.update(*app, [&](BlockEditor& me, Ctx&) {
        // Looks for the source in any mermaid row, not in the row that asked, since rows with
        // equal text share one drawing. With 50 ms between keys, each source but the last is gone
        // when its 250 ms end and is never sent.
        for (const blocks::Row& row : me.doc_.rows())
          if (::block_editor::is_mermaid(row.kind) && row.content.text == source) used = true;
        // Dropping the entry lets the same source be requested anew if it is typed again later.
        if (!used) me.diagrams_.erase(source);
      });
      if (!alive || !used) co_return;
      auto call = acx.background_spawn([service, source] { return (*service)(source); });
      api::Result<api::RenderedDiagram> answer = co_await std::move(call);
      app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](BlockEditor& me, Ctx& c) {
        auto it = me.diagrams_.find(source);
        if (it == me.diagrams_.end()) return;  // the source went while it was drawn
        DiagramState state;
        if (answer.ok()) {
          state.kind = DiagramState::Kind::Ready;
          state.svg = std::make_shared<const std::string>(std::move(answer.value().svg));
          state.width = answer.value().width;
          state.height = answer.value().height;
        } else {
          state.kind = DiagramState::Kind::Failed;
          // The hub's word, such as its parse error, but not a JSON reader's.
          state.message = api::shown_reason(answer.error());
        }
        it->second = std::move(state);
        c.notify();
      });
    }).detach();
}

// Runs in every render, so it must do nothing when nothing changed. A drawing passes from
// diagrams_, keyed by source, to shown_diagrams_ and diagram_frames_, both keyed by row: an edit
// drops the old source's entry while the row keeps its last drawing and frame.
void BlockEditor::sync_caches(Ctx& cx) {
  if (diagram_service_) {
    std::vector<std::pair<blocks::RowKey, std::string>> mermaid;
    std::unordered_set<std::string> sources;
    std::unordered_set<blocks::RowKey> keys;
    for (std::size_t i : shape().mermaid) {
      const blocks::Row& row = doc_.rows()[i];
      std::string text = row.content.text;
      sources.insert(text);
      keys.insert(row.key);
      mermaid.emplace_back(row.key, std::move(text));
    }
    std::erase_if(diagrams_, [&](const auto& e) { return !sources.count(e.first); });
    std::erase_if(shown_diagrams_, [&](const auto& e) { return !keys.count(e.first); });
    std::erase_if(diagram_frames_, [&](const auto& e) { return !keys.count(e.first); });
    for (const auto& [key, source] : mermaid) {
      auto it = diagrams_.find(source);
      if (it != diagrams_.end()) {
        if (it->second.kind == DiagramState::Kind::Ready) shown_diagrams_[key] = it->second;
        continue;
      }
      if (unicode_text::trim(source).empty()) continue;
      // The entry goes in before the request, so neither the next frame nor a second row with the
      // same text in this loop asks again.
      diagrams_.emplace(source, DiagramState{});
      draw_diagram(source, cx);
    }
    for (const auto& [key, source] : mermaid) {
      const DiagramState* shown = diagram_for(key, source);
      if (!shown || !shown->svg) continue;
      auto f = diagram_frames_.find(key);
      // Another drawing gets a frame of its own, fitted anew; the same one keeps its camera.
      if (f != diagram_frames_.end() && *f->second.svg == *shown->svg) continue;
      if (f != diagram_frames_.end()) diagram_frames_.erase(f);
      // The field's id names the frame rather than the row's index, which shifts when rows are
      // added or removed above.
      std::string id = "diagram-frame-" + std::to_string(fields_.at(key).field.id());
      auto frame = diagram::DiagramFrame::make(cx.app(), id, *shown->svg, shown->width, shown->height);
      blocks::RowKey k = key;
      // The handler keeps the row's key and looks up its index at the click, since rows may have
      // moved by then. The subscription is stored beside its frame, so erasing the entry drops
      // both.
      auto sub = cx.subscribe<diagram::DiagramClicked>(frame, [k](BlockEditor& me, gui::Entity<diagram::DiagramFrame>,
                                                                  const diagram::DiagramClicked&, Ctx& c) {
        // Working with a diagram moves the focus to its source.
        if (auto i = me.doc_.index_of(k); i && me.focused_ != k) me.focus_row(*i, c);
      });
      diagram_frames_.emplace(key, FrameEntry{frame, shown->svg, std::move(sub)});
    }
  }
  // Outside the test above: images load even where no diagram service is set.
  for (ImageRequest& r : image_requests()) load_image(std::move(r), cx);
}

// Goes from the window's focus to the row's key to its field, and gives none when the focus lies
// outside the rows, whatever focused_ says.
std::optional<gui::Entity<RichField>> BlockEditor::focused_field(const gui::Window& w) const {
  auto id = w.focused();
  if (!id) return std::nullopt;
  auto row = focus_rows_.find(*id);
  if (row == focus_rows_.end()) return std::nullopt;
  auto it = fields_.find(row->second);
  if (it == fields_.end()) return std::nullopt;
  return it->second.field;
}

// n counts headings of every level from zero. None means either too few headings or one not drawn
// yet; otherwise the bounds are those recorded when the heading was last drawn.
std::optional<gui::Bounds<gui::Pixels>> BlockEditor::heading_bounds(std::size_t n) const {
  std::size_t seen = 0;
  for (const blocks::Row& row : doc_.rows()) {
    if (row.kind.tag != Kind::Heading) continue;
    if (seen++ < n) continue;
    auto it = row_bounds_->find(row.key);
    if (it == row_bounds_->end()) return std::nullopt;
    return it->second;
  }
  return std::nullopt;
}

bool BlockEditor::scroll_heading_to_top(std::size_t n, gui::Pixels gap, gui::Context<BlockEditor>& cx) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < doc_.size(); ++i) {
    const blocks::Row& row = doc_.rows()[i];
    // seen++ runs for headings only, as the test before it stops the others. With n = 1 the first
    // heading compares 0 < 1 and is passed over, the second compares 1 < 1 and is taken.
    if (row.kind.tag != Kind::Heading || seen++ < n) continue;
    if (!list_) return false;
    // List items count the host's header, rows do not: with a header, row 3 is item 4.
    std::size_t item = i + first_row_item();
    auto drawn = row_bounds_->find(row.key);
    if (i == 0) {
      // The document's first line comes back with the host's header (its title) above it.
      list_->scroll_to_item(0);
    } else if (list_->bounds_for_item(item) && drawn != row_bounds_->end()) {
      // Drawn in the last frame: its bounds are where it is now.
      list_->scroll_by(drawn->second.origin.y - view_->origin.y - gap);
    } else {
      // Off screen the heights above it are partly guessed: placed again once it is drawn.
      list_->scroll_to_item(item);
      list_->scroll_by(-gap);
      // The key is kept rather than the index, because rows may come or go before the next frame
      // is drawn.
      pending_heading_top_ = std::make_pair(row.key, gap);
    }
    cx.notify();
    return true;
  }
  return false;
}

void BlockEditor::place_pending_heading(gui::Context<BlockEditor>& cx) {
  // Cleared before anything else, so there is one correction per request. A heading that is still
  // not drawn is given up instead of being chased frame after frame.
  auto pending = std::exchange(pending_heading_top_, std::nullopt);
  if (!pending || !list_) return;
  auto index = doc_.index_of(pending->first);
  auto drawn = row_bounds_->find(pending->first);
  if (!index || drawn == row_bounds_->end() || !list_->bounds_for_item(*index + first_row_item())) return;
  gui::Pixels off = drawn->second.origin.y - view_->origin.y - pending->second;
  // Within half a pixel counts as placed: an offset of 0.3 asks for no further frame, one of 12 is
  // scrolled away.
  if (off.value > 0.5f || off.value < -0.5f) {
    list_->scroll_by(off);
    cx.notify();
  }
}

}  // namespace views
