#pragma once
// The events the root view takes from the sidebar and from the pages, and the page check of a
// restored page. Plain values; the views that emit them own the moments they are sent.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "api/records/space.h"
#include "state/pages.h"
#include "state/saved_page.h"

namespace app {

// What a page asks of the root view.
namespace page_request {
struct Open {
  state::PageLocation location;
};
struct Reveal {
  std::string space;
  std::optional<std::string> tab, pane, conversation;
};
struct ResumeAgent {
  std::string agent;
};
struct CreateFile {
  std::string space;
  std::optional<std::string> conversation;
  std::string path;
};
struct ReopenClosed {};
struct StartInSpace {
  std::optional<std::string> space;
};
struct SaveSession {};
struct ShowOnboarding {};
// A document was saved: its title and place may have changed in the lists that show it.
struct DocumentSaved {
  std::string id;
};
}  // namespace page_request

using PageRequest =
    std::variant<page_request::Open, page_request::Reveal, page_request::ResumeAgent, page_request::CreateFile,
                 page_request::ReopenClosed, page_request::StartInSpace, page_request::SaveSession,
                 page_request::ShowOnboarding, page_request::DocumentSaved>;

// Whether a restored page's item still exists: 0 gone, 1 present, 2 could not tell.
struct PageCheck {
  std::uint8_t space = 2;
  std::uint8_t item = 2;
};

// Home for a page whose item is known to be gone; the page itself otherwise.
state::SavedPage keep_or_home(const state::SavedPage& page, PageCheck check);

// The name a closed draft space's notice shows: the path's last component when it is a plain
// name, else the whole path.
std::string draft_space_name(const std::string& path);

}  // namespace app
