#pragma once
// The slash and mention menus of the block editor without drawing: the command catalogue, the
// code languages and diagram templates, the ranking of entries against the typed query, and what
// choosing an entry does to the document.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/mentionable.h"
#include "state/block_editor/doc.h"

namespace slash {

// Which list the open menu shows; every value above 5 shows the commands.
enum class Mode : std::uint8_t {
  CodeLanguage = 0,
  Diagram = 1,
  WikiLink = 2,
  Mention = 3,
  MentionIssue = 4,
  MentionDocument = 5,
  Commands = 255,
};
bool shows_commands(Mode mode);

// Tags 0 to 9 are `SetKind` and coincide with the block kinds.
enum class ActionTag : std::uint8_t {
  SetKind = 0,
  Callout = 10,
  Divider = 11,
  Table = 12,
  Today = 13,
  Tomorrow = 14,
  OpenMenu = 15,
  WriteWithAi = 16,
};

struct Action {
  ActionTag tag = ActionTag::SetKind;
  blocks::BlockKind kind;      // SetKind
  Mode mode = Mode::Commands;  // OpenMenu
  bool operator==(const Action&) const = default;
};

struct SlashCommand {
  std::string id;
  std::string group;
  std::string label;
  std::string description;
  std::vector<std::string> aliases;
  std::string shortcut;
  std::string glyph;
  Action action;
  bool operator==(const SlashCommand&) const = default;
};

struct Language {
  std::string id;  // written after the opening fence; empty for plain text
  std::string label;
};

struct DiagramTemplate {
  std::string id;
  std::string label;
  std::string source;
};

// The nineteen commands in listing order.
std::vector<SlashCommand> catalogue();
const std::vector<Language>& languages();
const std::vector<DiagramTemplate>& diagrams();

inline constexpr std::string_view kTableTemplate =
    "| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |";
inline constexpr std::string_view kCalloutPrefix = "**Note:** ";
inline constexpr std::size_t kMaxTitles = 50;
inline constexpr std::size_t kMaxMentions = 40;
inline constexpr std::size_t kMaxRecentShown = 3;

// The tier 0 (best) to 4 at which an entry matches the query, or none.
std::optional<int> match_tier(std::string_view query, std::string_view label, const std::vector<std::string>& aliases);

struct MenuItem {
  enum class Tag : std::uint8_t { Command = 0, Language = 1, Diagram = 2, DocumentTitle = 3, Mention = 4 };
  Tag tag = Tag::Command;
  SlashCommand command;  // Command
  Language language;     // Language
  std::size_t diagram = 0;
  std::string title;     // DocumentTitle
  api::Mentionable mention;
  // The text shown in the row.
  std::string label() const;
};

// The open menu.
struct Menu {
  std::string query;
  blocks::RowKey row = 0;
  std::size_t start = 0;  // byte offset of the trigger in the row's text
  std::size_t selected = 0;
  Mode mode = Mode::Commands;
};

// What the menu lists from besides its fixed tables.
struct Sources {
  std::vector<std::string> document_titles;
  std::vector<api::Mentionable> mentionables;
  std::optional<std::string> workspace_id;
  bool writing_service = false;  // command 19 is offered only with one
  std::vector<std::string> recent;  // most recent first
};

std::vector<MenuItem> menu_items(const Menu& menu, const Sources& sources);

// What a choice asks of the editor beyond the change it made to the document.
struct Outcome {
  bool applied = false;       // false: the row was gone, nothing happened
  bool close_menu = false;
  bool changed = false;       // run the change notification
  std::optional<blocks::Caret> caret;
  std::optional<std::pair<std::size_t, std::size_t>> select;  // in the caret's row
  std::optional<std::string> fresh_table;                       // the inserted table's text
  bool refresh_mentions = false;
  bool open_assistant = false;
};

// Applies a chosen row to the document and remembers chosen commands and mentions as recent.
// `caret` is the field's caret in the menu's row; `dates` are today's and tomorrow's local dates.
Outcome choose(blocks::Doc& doc, Menu& menu, std::size_t caret, const MenuItem& item,
               const std::pair<std::string, std::string>& dates);

}  // namespace slash
