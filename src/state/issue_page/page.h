#pragma once
// The plain logic of the issue page: identifiers, the crumb label, the texts the page would save,
// the timeline's order and its sentences.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/failure.h"
#include "api/records/issue.h"
#include "api/records/issue_comment.h"
#include "api/records/issue_write.h"
#include "result.h"

namespace issues {

// "ENG-12" gives 12: a key of 2 to 6 ASCII letters and digits starting with a letter, a hyphen,
// and 1 to 9 decimal digits. Anything else gives none.
std::optional<std::uint64_t> parse_identifier(std::string_view text);
bool issues_hex(char c);  // an ASCII hexadecimal digit, either case

// "In progress" for "in_progress"; "—" for none; an unknown wire text as it stands.
std::string status_label(const std::optional<std::string>& wire);

// The sentence of one activity entry, without its subject ("moved it from Todo to Done").
std::string activity_text(std::string_view kind, const std::optional<std::string>& from,
                          const std::optional<std::string>& to, bool studio);

// Done or canceled.
bool is_finished(api::IssueStatus status);
// The direct children of `parent` among `list`, in list order.
std::vector<const api::IssueEntry*> sub_issues(const std::vector<api::IssueEntry>& list, const api::IssueEntry& parent);
// At most 30 open issues of the same workspace that can become the parent of `issue`: never the
// issue itself nor any of its descendants, however the list is ordered (and whatever cycles it holds).
std::vector<const api::IssueEntry*> parent_candidates(const api::IssueEntry& issue, const std::vector<api::IssueEntry>& list);

// `ids` with the first `id` removed when it is there, else with `id` appended.
std::vector<std::string> toggled_label(std::vector<std::string> ids, const std::string& id);

// `entry` with the one change of a single-field `patch`, as the page shows it until the hub
// answers; an archiving that is not yet stamped takes `now_ms`.
void apply_field(api::IssueEntry& entry, const api::IssuePatch& patch, std::int64_t now_ms);

// Today's local date plus `days`, "YYYY-MM-DD"; `due_date_at` takes the moment (seconds since the epoch).
std::string due_date_in(int days);
std::string due_date_at(std::int64_t unix_seconds, int days);

}  // namespace issues

namespace issue_labels {
// The colour a new label takes when the page knows `known` labels.
std::string_view new_label_color(std::size_t known);
// "Name the label." for a blank name; otherwise the name without its surrounding white space.
corvex::Result<std::string> label_name(std::string_view typed);
}  // namespace issue_labels

namespace issue_view {
// "issue:{uuid}" or "doc:{uuid}" as (kind, id): the kind exactly, then 36 hyphens and hex digits.
std::optional<std::pair<std::string, std::string>> parse_entity_ref(std::string_view text);

// How well `query` matches a pick-list entry, 0 (best) to 4, or none: the text begins with it (0),
// a later word does (1), an alias does (2), the text holds it (3), or holds its characters in
// order (4). Both sides lose the accents of lower-case Latin vowels and c, then are lower-cased.
std::optional<std::uint8_t> match_rank(std::string_view query, std::string_view text,
                                       const std::vector<std::string>& aliases = {});
// The accent folding and lower-casing `match_rank` compares with.
std::string match_normal(std::string_view text);
}  // namespace issue_view

namespace issue_page {

// "You", "corvex" or "An agent".
std::string actor_name(std::string_view actor);
// The footer's creator: "you", "corvex" or "an agent".
std::string creator_word(std::string_view created_by);

// The second crumb: the loaded issue's identifier, else the entry of `issues` matching `id`
// (exactly by id, or by identifier ignoring ASCII case), else `id` when it reads as an
// identifier, else nothing.
std::string crumb_label(const api::IssueEntry* loaded, std::string_view id, const std::vector<api::IssueEntry>& issues);

// The id of the entry of `issues` that `text` names by its identifier (ignoring ASCII case), when
// `text` reads as an identifier at all; pages and links may name an issue either way.
std::optional<std::string> id_for_identifier(std::string_view text, const std::vector<api::IssueEntry>& issues);

// A load failure that means the issue is not there.
bool is_not_found(const api::Failure& failure);

// The title field's value without its line breaks.
std::string without_breaks(std::string_view text);

struct Texts {
  std::string title, content;
  bool operator==(const Texts&) const = default;
};
// What the page would save now: a blank title keeps the synced one; the description is read from
// the editor only when it was edited.
Texts current_texts(std::string_view field_title, bool description_dirty, std::string_view editor_markdown,
                    const Texts& synced);
// Only the keys that differ from what the hub holds.
api::IssuePatch text_patch(const Texts& now, const Texts& synced);

// One timeline place: an activity entry or a comment, by its index in its list.
struct TimelineItem {
  std::int64_t at = 0;
  bool comment = false;
  std::size_t index = 0;
  bool operator==(const TimelineItem&) const = default;
};
// Activity (without "content" edits) then comments, stably sorted by time.
std::vector<TimelineItem> timeline(const std::vector<api::IssueActivity>& activity,
                                   const std::vector<api::IssueComment>& comments);

}  // namespace issue_page
