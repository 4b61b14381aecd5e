/*
 * Builds one key per file pane from its id, path and theme, so a change in any gives another key.
 */
#include "state/workbench/keys.h"

namespace workbench_keys {

std::vector<std::string> file_view_keys(const api::TabSummary* tab, bool dark) {
  std::vector<std::string> keys;
  if (!tab) return keys;
  for (const auto& p : tab->panes) {
    if (p.file) keys.push_back(p.id + ":" + p.file->path + ":" + (dark ? "dark" : "light"));
  }
  return keys;
}

}  // namespace workbench_keys
