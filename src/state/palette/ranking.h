#pragma once
// The command palette's ranking: query prefixes, scope, scores, browse order, sections, and the
// memory of chosen entries (frecency).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palette_ranking {

enum class ItemKind : std::uint8_t { Action = 0, Conversation = 1, Issue = 2, Document = 3, Space = 4, Skill = 5 };

inline constexpr std::uint8_t kNoBucket = 255;

struct RankItem {
  std::string id;
  std::string title;
  std::vector<std::string> keywords;
  std::optional<std::string> detail;
  std::int64_t time = 0;
  std::uint32_t uses = 0;
  std::uint8_t in_scope = 1;
  std::uint8_t closed = 0;
  std::uint8_t bucket = kNoBucket;
  ItemKind kind = ItemKind::Action;
};

struct RankedRow {
  std::size_t index = 0;
  std::string_view section;  // static text; empty while a query is typed
  bool operator==(const RankedRow&) const = default;
};

inline constexpr std::size_t kMaxRows = 50;

// `studio`: the app's studio mode, which names the issues section "Requests".
std::string_view section_title(ItemKind kind, std::uint8_t bucket, bool studio = false);

struct ParsedQuery {
  std::optional<ItemKind> kind;
  std::string_view text;  // trimmed
};
ParsedQuery parse_query(std::string_view query);

std::optional<float> score_item(const RankItem& item, std::string_view query);

// An item's texts made ready for matching once, when the palette opens: a keystroke then only
// matches. Ranking with them gives what ranking without them gives.
struct ReadyItem {
  std::vector<std::string> keywords;  // lower case
  std::u32string title;
  std::optional<std::u32string> detail;
};
std::vector<ReadyItem> ready_items(const std::vector<RankItem>& items);
// Whether item a comes before item b when nothing is scored.
bool browse_order(const RankItem& a, std::size_t ia, const RankItem& b, std::size_t ib);
std::uint32_t frecency(const std::vector<std::int64_t>& times, std::int64_t now);

std::vector<RankedRow> rank(const std::vector<RankItem>& items, std::string_view query, bool all_workspaces,
                            std::int64_t now, bool studio = false);
// `ready`: ready_items(items).
std::vector<RankedRow> rank(const std::vector<RankItem>& items, const std::vector<ReadyItem>& ready, std::string_view query,
                            bool all_workspaces, std::int64_t now, bool studio = false);

}  // namespace palette_ranking

namespace palette {

using UsageMap = std::map<std::string, std::vector<std::int64_t>>;

// Start-up: reads the usage file (missing or invalid: empty) and keeps it with its path.
void load_usage(const std::filesystem::path& path);
std::filesystem::path usage_path(std::string_view app_id);
std::uint32_t frecency_of(std::string_view id, std::int64_t now);
// Appends a use and keeps the last ten, in memory only.
void note_use(std::string_view id, std::int64_t now);
// Merges the uses in memory into the file (another process's uses kept; silently keeping memory
// on failure). Any thread: the merge is a union, so writes may land in any order.
void write_usage();
UsageMap usage_snapshot();
std::string usage_text(const UsageMap& map);

}  // namespace palette
