/*
 * Keeps two structures in step: keys_ decides which entries stay, views_ holds the views
 * themselves. Whatever adds or drops a key in one must do the same in the other.
 */
#include "views/terminal/pool.h"

#include <algorithm>

namespace views {

void TerminalPool::add(const std::string& key, PooledView view) {
  keys_.touch(key);
  views_.insert_or_assign(key, std::move(view));
}

const PooledView* TerminalPool::get(const std::string& key) const {
  auto it = views_.find(key);
  return it == views_.end() ? nullptr : &it->second;
}

void TerminalPool::remove(const std::string& key) {
  keys_.remove(key);
  views_.erase(key);
}

void TerminalPool::sync(const std::vector<std::string>& wanted, gui::App& app) {
  // Runs before retain() takes the new wanted keys, so is_wanted() still answers for the previous
  // step. Keys are collected first because remove() erases from the map being walked.
  std::vector<std::string> ended;
  for (const auto& [key, entry] : views_) {
    auto* t = entry.terminal();
    if (t && !keys_.is_wanted(key) && t->read(app).ended()) ended.push_back(key);
  }
  for (const auto& key : ended) remove(key);
  for (const auto& key : keys_.retain(wanted)) views_.erase(key);
  for (auto& [key, entry] : views_) {
    auto* t = entry.terminal();
    if (!t) continue;
    bool shown = std::find(wanted.begin(), wanted.end(), key) != wanted.end();
    if (t->read(app).visible() != shown)
      t->update(app, [&](TerminalView& v, gui::Context<TerminalView>& cx) { v.set_visible(shown, cx); });
  }
}

}  // namespace views
