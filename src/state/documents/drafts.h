#pragma once
// Unsaved text of hub documents kept on disk until the hub has it: a save that fails (or the
// closing save of a page whose hub is unreachable) writes the draft here, the next load of the
// document offers it again, and a successful save removes it. One small JSON file in the state
// folder named after the app id ("{app id}.document-drafts.json"), written through a temporary
// sibling and a rename. Blocking: call from the background executor.
#include <filesystem>
#include <optional>
#include <string>

#include "result.h"

namespace document_drafts {

struct Draft {
  std::string title;
  std::string content;
  bool operator==(const Draft&) const = default;
};

std::filesystem::path file();
std::optional<Draft> load(const std::string& id, const std::filesystem::path& path = file());
corvex::Result<void> save(const std::string& id, const Draft& draft, const std::filesystem::path& path = file());
corvex::Result<void> remove(const std::string& id, const std::filesystem::path& path = file());

}  // namespace document_drafts
