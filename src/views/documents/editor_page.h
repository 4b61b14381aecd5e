#pragma once
// The page where one hub document is written: a one-line title above the body, the save status
// in the header, the attachments of the document. Title and body are saved 400 ms after the last
// edit (only the parts that changed, one save in flight at a time), and whatever is unsaved when
// the page goes is saved by a detached thread. Text the hub did not take is kept on disk
// (document_drafts) and offered again by the next load, so a failed save and a restart lose
// nothing.
//
// The body is a block editor: markdown in, markdown out. The page hands it the hub's mentionables,
// the writing assistant, the workspace's document titles, and answers its links and attachments.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/client.h"
#include "api/records/attachment.h"
#include "api/records/document.h"
#include "gui/app.h"
#include "gui/element.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/documents/drafts.h"
#include "views/app/events.h"
#include "views/block_editor/block_editor.h"

namespace api {
class ApiClient;
}

// The documents, groups and spaces of the document's workspace, as the sidebar holds them.
struct WorkspaceDocuments {
  std::vector<api::DocumentEntry> documents;
  std::vector<std::pair<std::string, std::string>> groups;  // id, name
  std::vector<std::pair<std::string, std::string>> spaces;  // id, name
  std::optional<std::string> workspace_name;
  bool operator==(const WorkspaceDocuments&) const = default;
};

// The folder chain of a document, from the top folder down to its parent (at most 65 entries).
namespace documents {
std::vector<api::DocumentEntry> folder_path(const std::vector<api::DocumentEntry>& documents, std::string_view id);
}

// The details column of the active editor page, placed by the application in its context panel:
// it draws from the page and keeps it alive no longer than the page is open.
class EditorPage;
class DocumentDetailsView {
 public:
  explicit DocumentDetailsView(gui::WeakEntity<EditorPage> page) : page_(std::move(page)) {}
  gui::AnyElement render(gui::Window& window, gui::Context<DocumentDetailsView>& cx);

 private:
  gui::WeakEntity<EditorPage> page_;
};

// Sent after the hub took a change of the document (title, content, links, folder), with the
// document's entry as the hub now has it.
struct DocumentSavedEvent {
  api::DocumentEntry entry;
};

class EditorPage {
 public:
  using Event = app::PageRequest;
  enum class LoadState { Loading, Loaded, Gone, Failed };
  struct SaveState {
    enum class Kind { Saved, Saving, Failed } kind = Kind::Saved;
    std::string error;  // for Failed, the whole text the header shows
  };

  // The factory's Document row: `EditorPage::make(cx, client, id, scope)`.
  static gui::Entity<EditorPage> make(gui::App& cx, std::shared_ptr<const api::ApiClient> client, std::string id,
                                      WorkspaceDocuments scope);

  gui::AnyElement render(gui::Window& window, gui::Context<EditorPage>& cx);

  void load(bool focus_after, gui::Context<EditorPage>& cx);
  std::pair<std::string, std::string> current_fields(const gui::App& cx) const;
  void schedule_save(gui::Context<EditorPage>& cx);
  // What the save timer runs: sends what changed, or waits for the save in flight to answer.
  void save_now(gui::Context<EditorPage>& cx);
  void follow_link(const std::string& url, gui::Context<EditorPage>& cx);
  void set_scope(WorkspaceDocuments scope, gui::Context<EditorPage>& cx);
  void attach_file(gui::Context<EditorPage>& cx);
  void open_attachment(const std::string& attachment_id, bool open, gui::Context<EditorPage>& cx);

  void toggle_link(const api::DocumentLink& link, gui::Context<EditorPage>& cx);
  // The "Link" button's menu: every group and space of the workspace, the linked ones checked.
  void open_link_menu(gui::Window& window, gui::Context<EditorPage>& cx);
  void save_links(std::vector<api::DocumentLink> links, gui::Context<EditorPage>& cx);
  void refresh_backlinks(gui::Context<EditorPage>& cx);
  void move_to_folder(std::optional<std::string> parent, gui::Context<EditorPage>& cx);
  // The details column's folder row: "Top level" and every folder of the workspace.
  void open_folder_menu(gui::Window& window, gui::Context<EditorPage>& cx);
  // Scrolls the n-th heading of the outline to 24 px below the top of the text.
  void scroll_to_heading(std::size_t n, gui::Context<EditorPage>& cx);
  bool menu_open() const { return link_menu_.has_value(); }
  // The details column beside the page (none until a document is loaded).
  std::optional<gui::AnyElement> render_details(gui::Window& window, gui::Context<EditorPage>& cx);
  const std::optional<api::DocumentBacklinks>& backlinks() const { return backlinks_; }
  const WorkspaceDocuments& scope() const { return scope_; }
  const std::string& id() const { return id_; }

  // The body as markdown, and loading it (a load is no edit).
  std::string body_text(const gui::App& cx) const;
  void set_title_text(const std::string& text, gui::Context<EditorPage>& cx);
  void set_body_text(const std::string& text, gui::Context<EditorPage>& cx);
  gui::Entity<views::BlockEditor> block_editor() const { return editor_; }

  LoadState load_state() const { return load_state_; }
  const SaveState& save_state() const { return save_state_; }
  const std::optional<api::DocumentDetail>& document() const { return document_; }
  const std::vector<api::DocumentAttachment>& attachments() const { return attachments_; }
  const std::optional<std::pair<std::string, bool>>& attachment_status() const { return attachment_status_; }
  gui::Entity<kit::TextEditor> title_input() const { return title_; }

 private:
  void apply_load(api::Result<api::DocumentDetail> r, std::optional<document_drafts::Draft> draft, bool focus_after,
                  gui::Context<EditorPage>& cx);
  void on_editor_event(const views::BlockEditorEvent& e, gui::Context<EditorPage>& cx);
  void on_escape(gui::Window& window, gui::Context<EditorPage>& cx);
  // The editor's attachment cards read the list the page loaded.
  void hand_attachments_to_editor(gui::Context<EditorPage>& cx);
  void load_attachments(gui::Context<EditorPage>& cx);
  void insert_attachment(const api::DocumentAttachment& a, gui::Context<EditorPage>& cx);
  void announce_saved(const api::DocumentEntry& entry, gui::Context<EditorPage>& cx);
  void open_link_menu_below(const gui::Bounds<gui::Pixels>& anchor, gui::Window& window, gui::Context<EditorPage>& cx);
  // The title, the link chips with the Link and Attach buttons, and the rule under them: drawn
  // by the block editor above its first row, so that they scroll away with the text.
  gui::AnyElement render_head(const gui::WeakEntity<EditorPage>& weak) const;
  // The open menu, drawn above everything at its anchor, in the window it opened in.
  std::optional<gui::AnyElement> menu_layer(gui::Window& window) const;
  void show_menu(gui::Entity<kit::PopupMenu> menu, gui::Point<gui::Pixels> at, gui::Window& window,
                 gui::Context<EditorPage>& cx);

  std::string id_;
  std::string saved_title_, saved_content_;
  std::string loaded_normal_;  // the editor's markdown of `saved_content_`
  WorkspaceDocuments scope_;
  std::vector<gui::Subscription> subscriptions_;
  std::optional<api::DocumentDetail> document_;
  std::vector<api::DocumentAttachment> attachments_;
  std::optional<api::DocumentBacklinks> backlinks_;
  std::shared_ptr<gui::Bounds<gui::Pixels>> link_button_bounds_ = std::make_shared<gui::Bounds<gui::Pixels>>();
  // The page's width as last laid out: the save status is cut to fit beside the header trail.
  std::shared_ptr<gui::Pixels> page_width_ = std::make_shared<gui::Pixels>(0);
  std::shared_ptr<gui::Bounds<gui::Pixels>> folder_button_bounds_ = std::make_shared<gui::Bounds<gui::Pixels>>();
  std::shared_ptr<gui::Bounds<gui::Pixels>> details_link_button_bounds_ = std::make_shared<gui::Bounds<gui::Pixels>>();
  // The open link or folder menu; one at a time.
  std::optional<gui::Entity<kit::PopupMenu>> link_menu_;
  gui::Point<gui::Pixels> link_menu_at_;
  std::optional<gui::WindowId> link_menu_window_;  // the page or the details column
  gui::Subscription link_menu_dismissed_;
  std::optional<std::pair<std::string, bool>> attachment_status_;
  SaveState save_state_;
  gui::FocusHandle focus_;
  std::optional<gui::Task<void>> pending_save_;
  bool save_in_flight_ = false;
  bool save_again_ = false;
  std::shared_ptr<const api::ApiClient> client_;
  gui::Entity<kit::TextEditor> title_;
  gui::Entity<views::BlockEditor> editor_;
  bool dirty_ = false;
  bool reload_requested_ = false;
  bool applying_ = false;  // editors filled by a load: their change events are not edits
  LoadState load_state_ = LoadState::Loading;
  std::string load_failure_;  // what the page says when the first load failed
};
