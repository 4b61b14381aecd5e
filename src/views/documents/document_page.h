#pragma once
// The page of one place in a workspace's vault: a folder's listing, a markdown note rendered,
// another text file in monospace, an image, or a notice with a download link. Breadcrumbs lead
// up the path; links between notes open other vault pages; a text file reloads when the vault
// changes. Hub calls run on the background executor.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/records/vault.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/element.h"
#include "views/app/events.h"

namespace api {
class ApiClient;
}
namespace gui {
struct RenderImage;
}

namespace document_page {

struct Loading {};
struct Missing {};
struct Text {
  api::VaultDocument document;
  // What the page renders: a leading front-matter block as a table (the parser would read it as a
  // rule and a heading), wiki links as markdown links. Made off the main thread with the fetch.
  std::shared_ptr<const std::string> markdown;
};
struct Image {
  std::shared_ptr<const gui::RenderImage> image;
};
struct Failed {
  std::string message;  // the whole sentence the page shows
};
using DocumentContent = std::variant<Loading, Missing, Text, Image, Failed>;

// Text and image extensions, checked against the end of the lower-cased path.
enum class ExtensionList { Text, Image };
bool has_extension(std::string_view path, ExtensionList list);
// The address of the file's bytes through the hub's web front for files without a preview.
std::string download_address(std::string_view rest, const std::optional<std::string>& workspace);
// The markdown a note renders as: its front matter as a table above the body, wiki links as links.
std::string document_markdown(std::string_view content);

}  // namespace document_page

class DocumentPage {
 public:
  using Event = app::PageRequest;

  // The factory's Doc row: `DocumentPage::make(cx, client, workspace, path, tree, root_names)`.
  static gui::Entity<DocumentPage> make(gui::App& cx, std::shared_ptr<const api::ApiClient> client,
                                        std::optional<std::string> workspace, std::string path,
                                        std::vector<api::VaultEntry> tree, std::map<std::string, std::string> root_names);

  gui::AnyElement render(gui::Window& window, gui::Context<DocumentPage>& cx);
  void set_tree(std::vector<api::VaultEntry> tree, gui::Context<DocumentPage>& cx);
  void follow_link(const std::string& target, gui::Context<DocumentPage>& cx);

  const std::string& path() const { return path_; }
  const std::optional<std::string>& workspace() const { return workspace_; }
  const document_page::DocumentContent& content() const { return content_; }

 private:
  void start(gui::Context<DocumentPage>& cx, std::string rest);
  void apply(document_page::DocumentContent result);

  std::string path_;
  std::vector<api::VaultEntry> tree_;
  std::vector<gui::Task<void>> tasks_;
  std::optional<std::string> workspace_;
  document_page::DocumentContent content_ = document_page::Loading{};
  std::shared_ptr<const api::ApiClient> client_;
  std::map<std::string, std::string> root_names_;
  std::optional<gui::Sender<std::string>> links_;
};
