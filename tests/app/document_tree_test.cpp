// An open vault document follows the sidebar's vault tree: a file renamed or moved there is what
// the page's links reach.
#include "root_fixture.h"
#include "views/app/main_page.h"
#include "views/documents/document_page.h"

namespace {

class DocumentTreeTest : public RootTest {};

TEST_F(DocumentTreeTest, ALinkReachesAFileTheSidebarRenamedAfterThePageOpened) {
  open(session_with_page(R"({"kind": "doc", "path": "ideas.md"})"));
  ASSERT_EQ(kind(), app::PageKind::Document);
  // Looks the page up on each call, because following a link can replace it. A failed assertion
  // leaves only this lambda.
  auto follow = [&](const std::string& link) {
    const auto* doc = root().page.as<app::main_page::Document>();
    ASSERT_TRUE(doc);
    doc->view.update(t_.app(), [&](::DocumentPage& p, gui::Context<::DocumentPage>& c) { p.follow_link(link, c); });
    settle();
  };
  follow("wiki:renamed plan");
  EXPECT_EQ(location(), state::PageLocation(state::page::Doc{"ideas.md"})) << "no such file yet";

  // Changes only the sidebar's tree while the document stays open; the notification after it
  // announces the change, which a plain assignment does not.
  sidebar().vault_tree = {api::VaultEntry{api::VaultFile{"ideas.md", "ideas.md"}},
                          api::VaultEntry{api::VaultFolder{"notes", "notes", {api::VaultEntry{api::VaultFile{"notes/renamed plan.md", "renamed plan.md"}}}}}};
  notify_sidebar();
  // The link names neither folder nor extension, yet must find the file inside notes.
  follow("wiki:renamed plan");
  EXPECT_EQ(location(), state::PageLocation(state::page::Doc{"notes/renamed plan.md"}));
}

}  // namespace
