#pragma once
// Builders the pull request page's tabs share: colours by role, the centred message, the mono
// label, avatars, the status letter, key caps and the key hint bar, the thread card.
#include <string>
#include <string_view>

#include "gui/window.h"
#include "views/pull_request/page.h"
#include "views/ui/common.h"

namespace pull_request::parts {

// The palette by the page's roles.
struct Colors {
  gui::Hsla panel, page, line, subtle_fill, strong_fill, hover, text, strong, body, muted, faint;
  gui::Hsla addition, deletion, modification, rename, notice, accent, merged, closed;
};
Colors colors();

inline gui::SharedString mono() { return gui::SharedString("JetBrainsMono Nerd Font"); }
inline gui::SharedString sans() { return gui::SharedString("Inter"); }

// A full-width box with the text centred, 13 px (the page's empty and failed lists).
gui::AnyElement message(std::string text);
// One line in the code font at 11 px, cut with "…".
gui::AnyElement mono_label(std::string text);
Picture picture_in(const Pictures& pictures, const std::optional<std::string>& url);
// A 16 px round avatar with a 2 px ring in the panel colour: 20 px in all.
gui::AnyElement ringed_avatar(std::string_view name, Picture picture);
// Up to `max` overlapping avatars 14 px apart, then "+{n}".
gui::AnyElement avatar_stack(const Pictures& pictures, const std::vector<const api::CommitPerson*>& people, std::size_t max);
// "A", "D", "M", "R" or "C" in its colour, in a 12 px box.
gui::AnyElement status_letter(api::FileChangeStatus status);
// j k files · n p threads · v viewed (the last part only with no commit chosen).
gui::AnyElement key_hints(bool commit_selected);
// The card of one review thread: the location line (when asked for, or when resolved) and its comments.
gui::AnyElement thread_card(gui::Window& window, gui::App& cx, const Pictures& pictures,
                            const api::PullRequestThread& thread, bool selected, bool show_location);
// One comment of a thread: the author's avatar, login and age, then the body as markdown.
gui::AnyElement comment_row(gui::Window& window, gui::App& cx, const Pictures& pictures, const api::ThreadComment& comment,
                            std::size_t index, std::int64_t now_ms);
// "Outdated threads" caption above the first unplaced thread of a file.
gui::AnyElement outdated_caption();

}  // namespace pull_request::parts
