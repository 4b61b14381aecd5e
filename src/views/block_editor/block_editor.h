#pragma once
// The block editor: a column of blocks, each edited in its own rich text field, with list
// markers, check boxes, quotes, code boxes, tables, attachments and dividers, and the slash and
// mention menus at the caret. It takes markdown in and gives markdown out:
//
//   auto editor = views::BlockEditor::make(cx);
//   editor.update(cx, [&](auto& e, auto& ecx) { e.set_markdown(text, ecx); });
//   sub = cx.subscribe(editor, [](Me& me, auto ed, const views::BlockEditorEvent& e, auto& cx) {...});
//
// The document logic is `blocks::Doc`; this view mirrors each of its rows into a `RichField`.
//
// What a host page gives it (each optional; without one the feature stays off):
//   set_mention_source    "@" and the mention commands (block_editor::mention_source(client))
//   set_diagram_service   mermaid rows drawn as diagrams (block_editor::diagram_service(client))
//   set_image_loader      image attachments shown (block_editor::image_loader(client)), with
//   set_attachments       the document's attachment list once loaded (cards say "…" before)
//   set_writing_service   the writing assistant (block_editor::writing_service(client))
//   set_document_titles, set_workspace_id   wiki links and mention order
//   set_header            a page's title and toolbar drawn above the rows, scrolling with them
// and what it answers: Changed (save the markdown()), OpenLink, Submit, Attachment (play/open or
// download the id), OpenWritingSettings. Saving, loading and conflicts are the host's; so are the
// title field (Enter: focus_first_row), the page's Escape (leave_for_page) and an unsent comment
// (restore_unsent, block_editor::drop_pending_comments).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/records/attachment.h"
#include "api/records/diagram.h"
#include "api/records/document.h"
#include "api/records/issue_comment.h"
#include "api/records/mentionable.h"
#include "api/records/writing_status.h"
#include "api/records/writing_stream.h"
#include "kit/text_editor.h"
#include "api/failure.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/element.h"
#include "gui/lists.h"
#include "state/block_editor/doc.h"
#include "state/block_editor/slash.h"
#include "views/graph/diagram_frame.h"
#include "views/block_editor/rich_field.h"

namespace views {

struct BlockEditorEvent {
  enum class Kind : std::uint8_t { Changed, OpenLink, Submit, Attachment, OpenWritingSettings };
  BlockEditorEvent() = default;
  explicit BlockEditorEvent(Kind k) : kind(k) {}
  Kind kind = Kind::Changed;
  std::string target;  // OpenLink: the link; Attachment: the attachment id
  bool open = false;   // Attachment: play or open (true), download (false)
  bool operator==(const BlockEditorEvent&) const = default;
};

}  // namespace views

namespace api {
class ApiClient;
}

namespace views {
// Where the mention menus' candidates come from; called off the main thread.
using MentionSource = std::function<api::Result<std::vector<api::Mentionable>>()>;
// Draws a mermaid source through the hub; called off the main thread.
using DiagramService = std::function<api::Result<api::RenderedDiagram>(const std::string& source)>;
// The bytes at an attachment's address; called off the main thread.
using ImageLoader = std::function<api::Result<std::string>(const std::string& address)>;

// What the editor knows of one mermaid source.
struct DiagramState {
  enum class Kind : std::uint8_t { Pending, Ready, Failed };
  Kind kind = Kind::Pending;
  std::shared_ptr<const std::string> svg;  // Ready
  float width = 0, height = 0;             // Ready
  std::string message;                     // Failed: the hub's text, may be empty
};

// What the editor knows of one attached image.
struct ImageState {
  enum class Kind : std::uint8_t { Loading, Ready, Failed };
  Kind kind = Kind::Loading;
  std::shared_ptr<const gui::RenderImage> picture;  // Ready: decoded off the main thread
  float width = 0, height = 0;                      // Ready: its natural size
  std::string dimensions;                           // Ready: "640×480"
  std::optional<gui::Entity<diagram::DiagramFrame>> frame;  // Ready: shows the picture
  std::string message;                              // Failed: why, for the card
};

// An image the editor should fetch: copied from its attachment record.
struct ImageRequest {
  std::string id, url, name;
  bool operator==(const ImageRequest&) const = default;
};
}  // namespace views

namespace views {
// The writing model as the editor reaches it: blocking, callable from any thread.
struct WritingService {
  std::function<api::Result<api::WritingStatus>()> status;
  std::function<api::Result<void>(const api::WritingRequest&, const std::function<bool()>& stop,
                                  const std::function<void(api::WritingEvent)>& on_event)>
      generate;
};
}  // namespace views

namespace views::block_editor {
// GET /api/mentionables through the host's client.
std::shared_ptr<const MentionSource> mention_source(std::shared_ptr<const api::ApiClient> client);
// POST /api/writing/generate through the host's client.
std::shared_ptr<const WritingService> writing_service(std::shared_ptr<const api::ApiClient> client);
// POST /api/diagrams/svg with the theme's diagram palette.
std::shared_ptr<const DiagramService> diagram_service(std::shared_ptr<const api::ApiClient> client);
// The largest attachment image the editor reads: a longer body stops the download.
inline constexpr std::size_t kMaxImageBytes = std::size_t{15} << 20;
// A streamed GET of the address on the client's connection; a body over `max_bytes` fails with
// "larger than 15 MiB" (the limit in MiB, or in bytes below one).
std::shared_ptr<const ImageLoader> image_loader(std::shared_ptr<const api::ApiClient> client,
                                                std::size_t max_bytes = kMaxImageBytes);

// The titles offered for wiki links: documents (not folders) of the workspace; none without one.
std::vector<std::string> document_titles(const std::vector<api::DocumentEntry>& entries,
                                         const std::optional<std::string>& workspace_id);
// After a comment failed to send: the placeholders ("pending-…") that show the sent text go.
void drop_pending_comments(std::vector<api::IssueComment>& comments, std::string_view sent);
}  // namespace views::block_editor

namespace views {

namespace block_editor {
// The field style of a row of that kind, at the current zoom.
RichFieldStyle block_text_style(const blocks::BlockKind& kind);
// The two-layer shadow under the editor's popups (menus, the writing assistant), at the zoom.
std::vector<gui::BoxShadow> popup_shadow();
// An invisible element over its parent that records the parent's bounds at every layout.
gui::AnyElement row_bounds_probe(blocks::RowKey key,
                                 std::shared_ptr<std::unordered_map<blocks::RowKey, gui::Bounds<gui::Pixels>>> map);
}  // namespace block_editor

class BlockEditor;
// The writing assistant panel's pieces.
namespace ai {
// The answer as plain text ("Writing…" while none came), with the streaming bar under it.
gui::AnyElement answer_block(std::optional<std::string> text, bool streaming);
// The label at the left (cut with an ellipsis), the buttons at the right.
gui::AnyElement footer_row(gui::AnyElement label, std::vector<gui::AnyElement> buttons);
// One ready action: a click runs it with the prompt as typed.
gui::AnyElement action_chip(const std::string& key, const std::string& label, gui::WeakEntity<BlockEditor> editor);
}  // namespace ai

class BlockEditor {
 public:
  using Event = BlockEditorEvent;

  static constexpr std::string_view kPlaceholder = "Write, type / for commands, # for a heading, - for a list\xE2\x80\xA6";

  static gui::Entity<BlockEditor> make(gui::App& cx);
  BlockEditor();
  explicit BlockEditor(std::pair<gui::Sender<std::string>, gui::Receiver<std::string>> links);

  // Loading starts a new document and emits no Changed.
  void set_markdown(std::string_view markdown, gui::Context<BlockEditor>& cx);
  std::string markdown() const { return doc_.markdown(); }
  const blocks::Doc& doc() const { return doc_; }
  std::size_t row_count() const { return doc_.size(); }
  gui::Entity<RichField> field(std::size_t index) const;
  std::optional<std::size_t> focused_index() const;
  const std::optional<slash::Menu>& menu() const { return menu_; }
  std::vector<slash::MenuItem> menu_items() const;

  // Host pages that size the editor to its content: the rows and the tail as last drawn, rows
  // not yet measured at `assumed` each.
  float content_height(float assumed) const;
  // Host pages: the empty space below the last block (at the current zoom; it follows later
  // changes of the zoom), and the hint of an empty editor.
  void set_tail_height(float px);
  // Host pages: an element drawn above the first row that scrolls with the rows (a page's title
  // and toolbar), built anew each time it is drawn.
  using Header = std::function<gui::AnyElement(gui::Window&, gui::App&)>;
  void set_header(Header header) { header_ = std::move(header); }
  void set_placeholder(std::string text, gui::Context<BlockEditor>& cx) {
    placeholder_text_ = std::move(text);
    placeholder_row_.reset();  // the lone row takes the new text
    refresh_placeholders(cx);
  }
  void set_document_titles(std::vector<std::string> titles) { sources_.document_titles = std::move(titles); }
  void set_mentionables(std::vector<api::Mentionable> list, gui::Context<BlockEditor>& cx);
  void set_workspace_id(std::optional<std::string> id) { sources_.workspace_id = std::move(id); }
  // With a source of mentionables "@" opens the mention menu.
  void set_mention_source(std::shared_ptr<const MentionSource> source) { mention_source_ = std::move(source); }
  // Fetches the candidates in the background, at most once in 15 seconds; a failure keeps the
  // list as it was, and the next mention asks again.
  void refresh_mentionables(gui::Context<BlockEditor>& cx);
  const std::vector<api::Mentionable>& mentionables() const { return sources_.mentionables; }
  // What a mention menu with no entry says: still loading, nothing matches, or why the fetch failed.
  std::string mentions_empty_text() const;

  // Mermaid rows are drawn as diagrams only with a service.
  void set_diagram_service(std::shared_ptr<const DiagramService> service) { diagram_service_ = std::move(service); }
  // Image attachments are fetched and shown only with a loader and the attachment list.
  void set_image_loader(std::shared_ptr<const ImageLoader> loader) { image_loader_ = std::move(loader); }
  void set_attachments(const std::vector<api::DocumentAttachment>& list, gui::Context<BlockEditor>& cx);
  // The list could not be loaded: cards without a record say so rather than that the document has
  // no such attachment (a list already held stays).
  void set_attachments_unavailable(gui::Context<BlockEditor>& cx);
  // A new attachment: its record joins the list and its block (the record's embed text) goes at
  // the end, in place of a lone empty paragraph. The other rows stay as they are (their carets,
  // focus and undo); emits Changed.
  void insert_attachment(const api::DocumentAttachment& attachment, gui::Context<BlockEditor>& cx);
  const std::unordered_map<std::string, DiagramState>& diagrams() const { return diagrams_; }
  const std::unordered_map<std::string, ImageState>& images() const { return images_; }
  std::vector<ImageRequest> image_requests() const;
  // The frame showing a mermaid row's diagram, once one was ready for it.
  std::optional<gui::Entity<diagram::DiagramFrame>> diagram_frame(std::size_t index) const;
  // Where the n-th heading row was laid out at the last paint (window pixels).
  std::optional<gui::Bounds<gui::Pixels>> heading_bounds(std::size_t n) const;
  // Host pages: scrolls the rows so that the n-th heading's top lies `gap` below the top of the
  // visible rows, as far as the rows go (the first row comes with the header above it). False when
  // there is no such heading.
  bool scroll_heading_to_top(std::size_t n, gui::Pixels gap, gui::Context<BlockEditor>& cx);

  // Host pages: Enter in the title field goes on in the first row.
  void focus_first_row(gui::Context<BlockEditor>& cx);
  // Host pages: Escape on the page leaves the focused row when no menu or assistant is open (they
  // take Escape themselves). True when the page should take the keyboard focus back.
  bool leave_for_page(gui::Context<BlockEditor>& cx);
  // Host pages: a comment that was not sent comes back into an editor that holds nothing new.
  // True when it was put back.
  bool restore_unsent(std::string_view sent, gui::Context<BlockEditor>& cx);
  // Link targets clicked in markdown drawn inside the editor; each comes out as OpenLink.
  void send_link(std::string target) const { markdown_context_.send(std::move(target)); }

  // The writing assistant: offered only with a service.
  void set_writing_service(std::shared_ptr<const WritingService> service) { writing_service_ = std::move(service); }
  void open_assistant(std::size_t index, gui::Context<BlockEditor>& cx);
  void close_assistant(gui::Context<BlockEditor>& cx);
  void discard_assistant(gui::Context<BlockEditor>& cx);
  void fetch_writing_status(gui::Context<BlockEditor>& cx);
  void open_writing_settings(gui::Context<BlockEditor>& cx);
  void start_writing(std::string prompt, std::string action, gui::Context<BlockEditor>& cx);
  void cancel_writing(gui::Context<BlockEditor>& cx);
  void retry_writing(gui::Context<BlockEditor>& cx);
  void apply_answer(bool replace, gui::Context<BlockEditor>& cx);
  void on_prompt_event(const kit::EditorEvent& e, gui::Context<BlockEditor>& cx);
  // An action chip: the prompt as typed goes with the chip's action.
  void run_action(const std::string& key, gui::Context<BlockEditor>& cx);
  // Escape on the panel: stops a running answer, else closes the panel.
  void on_assistant_key(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<BlockEditor>& cx);
  // The panel under the caret of its row; none while closed or before the row is laid out.
  std::optional<gui::AnyElement> assistant_panel(gui::Window& w, gui::Context<BlockEditor>& cx);
  // The caret the panel hangs under, where its row was last drawn; none while the row is not in view.
  std::optional<gui::Bounds<gui::Pixels>> assistant_caret(const gui::App& app) const;
  bool assistant_open() const { return assistant_ != nullptr; }
  const api::WritingAnswer* writing_answer() const;

  void focus_row(std::size_t index, gui::Context<BlockEditor>& cx);
  void toggle_checked(std::size_t index, gui::Context<BlockEditor>& cx);
  void click_tail(gui::Context<BlockEditor>& cx);
  void choose_item(const slash::MenuItem& item, gui::Context<BlockEditor>& cx);
  void close_menu(gui::Context<BlockEditor>& cx);

  gui::AnyElement render(gui::Window& w, gui::Context<BlockEditor>& cx);

 private:
  void on_field_event(blocks::RowKey key, const RichFieldEvent& e, gui::Context<BlockEditor>& cx);
  void on_changed(std::size_t index, gui::Context<BlockEditor>& cx);
  void menu_key(MenuKey key, std::size_t index, gui::Context<BlockEditor>& cx);
  void move_vertically(std::size_t index, bool down, float x, gui::Context<BlockEditor>& cx);
  void leave_table(std::size_t index, gui::Context<BlockEditor>& cx);
  void split(std::size_t index, std::size_t offset, gui::Context<BlockEditor>& cx);
  // Brings the fields in line with the document's rows: new rows get fields, gone rows lose
  // theirs, changed texts and kinds reach their fields.
  // `as_edit`: a changed field text is one undo step of that field (a menu pick, an applied answer).
  void sync_fields(gui::Context<BlockEditor>& cx, bool as_edit = false);
  void pull(std::size_t index, gui::App& app);
  void place_caret(blocks::Caret caret, gui::Context<BlockEditor>& cx);
  void reveal_row(std::size_t index);
  void select_in(std::size_t index, std::size_t a, std::size_t b, gui::Context<BlockEditor>& cx);
  void changed(gui::Context<BlockEditor>& cx);
  void refresh_placeholders(gui::Context<BlockEditor>& cx);
  std::optional<std::size_t> index_of_field(blocks::RowKey key) const { return doc_.index_of(key); }

  // Rows are drawn as a virtual list: only those on screen are built, the tail is its last item.
  gui::AnyElement render_item(std::size_t index, gui::Window& w, gui::App& app, const gui::WeakEntity<BlockEditor>& self) const;
  gui::AnyElement render_block(std::size_t index, gui::Window& w, gui::App& app, const gui::WeakEntity<BlockEditor>& self) const;
  gui::AnyElement render_diagram_row(std::size_t index, gui::App& app, const gui::WeakEntity<BlockEditor>& self) const;
  gui::AnyElement render_attachment(std::size_t index, const gui::WeakEntity<BlockEditor>& self) const;
  // Brings the diagram and image caches in line with the rows, starting the fetches they lack.
  void sync_caches(gui::Context<BlockEditor>& cx);
  void draw_diagram(std::string source, gui::Context<BlockEditor>& cx);
  void load_image(ImageRequest request, gui::Context<BlockEditor>& cx);
  void start_link_task(gui::Context<BlockEditor>& cx);
  const DiagramState* diagram_for(blocks::RowKey key, const std::string& source) const;
  gui::AnyElement render_menu(gui::Window& w, gui::Context<BlockEditor>& cx);
  // The field text an open menu last asked a frame for, to be placed at its new caret.
  std::optional<std::string> menu_anchor_text_;
  void on_writing_message(std::uint64_t generation, std::optional<api::WritingEvent> event,
                          std::optional<corvex::Result<void>> end, gui::Context<BlockEditor>& cx);
  struct Assistant;

  struct Mirror {
    gui::Entity<RichField> field;
    gui::Subscription sub;
    blocks::BlockKind kind;
  };
  blocks::Doc doc_;
  std::unordered_map<blocks::RowKey, Mirror> fields_;
  std::unordered_map<gui::FocusId, blocks::RowKey> focus_rows_;  // each field's focus
  // The field that has the keyboard focus in `w`, if any.
  std::optional<gui::Entity<RichField>> focused_field(const gui::Window& w) const;
  std::optional<blocks::RowKey> focused_;
  std::optional<slash::Menu> menu_;
  std::optional<std::pair<blocks::RowKey, std::size_t>> menu_dismissed_;
  std::optional<std::pair<blocks::RowKey, std::string>> fresh_table_;
  slash::Sources sources_;
  std::shared_ptr<const MentionSource> mention_source_;
  std::optional<std::chrono::steady_clock::time_point> mentions_fetched_at_;
  bool mentions_answered_ = false;               // a list arrived, if only an empty one
  std::optional<std::string> mentions_failure_;  // the last fetch's failure, until one succeeds
  std::optional<gui::WindowId> window_;
  std::optional<gui::ListState> list_;
  // What frames derive from the rows' kinds, indents and order: kept while the document's
  // revision stays, so that a keystroke in one row walks none of the others.
  struct Shape {
    std::uint64_t revision = ~std::uint64_t{0};
    std::vector<std::uint32_t> numbers;
    std::vector<std::size_t> mermaid, attachments;  // row indices
  };
  const Shape& shape() const;
  mutable Shape shape_;
  // Where the list was drawn last, in window pixels.
  std::shared_ptr<gui::Bounds<gui::Pixels>> view_ = std::make_shared<gui::Bounds<gui::Pixels>>();
  // A row to scroll into view once the rows, changed since the last frame, are drawn again.
  std::optional<std::size_t> pending_reveal_;
  // A heading scrolled to without having been drawn where it is: placed exactly once it is.
  std::optional<std::pair<blocks::RowKey, gui::Pixels>> pending_heading_top_;
  void place_pending_heading(gui::Context<BlockEditor>& cx);
  std::optional<blocks::RowKey> placeholder_row_;
  std::shared_ptr<const WritingService> writing_service_;
  std::shared_ptr<Assistant> assistant_;
  std::uint64_t writing_number_ = 0;
  float tail_height_ = 480;  // at 100 % zoom
  Header header_;
  // The first list item is the host's header when there is one.
  std::size_t first_row_item() const { return header_ ? 1 : 0; }
  // Rows take the text sizes and colours of the theme and zoom they were styled at: both are
  // applied again when either changes.
  void restyle(gui::Context<BlockEditor>& cx);
  gui::Subscription theme_sub_;
  float styled_zoom_ = 1;
  std::string placeholder_text_ = std::string(kPlaceholder);

  std::shared_ptr<const DiagramService> diagram_service_;
  std::shared_ptr<const ImageLoader> image_loader_;
  std::optional<std::unordered_map<std::string, api::DocumentAttachment>> attachments_;
  bool attachments_unavailable_ = false;
  std::unordered_map<std::string, DiagramState> diagrams_;  // by source text
  std::unordered_map<blocks::RowKey, DiagramState> shown_diagrams_;
  struct FrameEntry {
    gui::Entity<diagram::DiagramFrame> frame;
    std::shared_ptr<const std::string> svg;  // what the frame draws
    gui::Subscription sub;
  };
  std::unordered_map<blocks::RowKey, FrameEntry> diagram_frames_;
  std::unordered_map<std::string, ImageState> images_;  // by attachment id
  using BoundsMap = std::unordered_map<blocks::RowKey, gui::Bounds<gui::Pixels>>;
  std::shared_ptr<BoundsMap> row_bounds_ = std::make_shared<BoundsMap>();
  gui::Sender<std::string> markdown_context_;
  std::shared_ptr<gui::Receiver<std::string>> link_rx_;  // until the link task takes it
};

}  // namespace views
