/*
 * Converts settings sections and listing kinds to their saved texts and back, with one table for
 * each enumeration. Writing uses the enumerator's value as an index into the table, while reading
 * scans the same table for an exact text, so both directions agree as long as the rows follow the
 * enumerators' order.
 */
#include "state/pages.h"

#include <array>
#include <utility>

namespace state {

namespace {

// Row order must match the enumeration, because section_text indexes by value: Themes has value 7
// and so reads the eighth row, "appearance/themes". A new section needs its row at the same
// position and a larger array size.
constexpr std::array<std::pair<AppSettingsSection, std::string_view>, 14> kSettingsTexts{{
    {AppSettingsSection::General, "general"},
    {AppSettingsSection::Agents, "agents"},
    {AppSettingsSection::Providers, "providers"},
    {AppSettingsSection::Corvex, "corvex"},
    {AppSettingsSection::Optimization, "optimization"},
    {AppSettingsSection::Writing, "writing"},
    {AppSettingsSection::Appearance, "appearance"},
    {AppSettingsSection::Themes, "appearance/themes"},
    {AppSettingsSection::Shortcuts, "shortcuts"},
    {AppSettingsSection::Notifications, "notifications"},
    {AppSettingsSection::Updates, "updates"},
    {AppSettingsSection::Hosts, "hosts"},
    {AppSettingsSection::Runners, "runners"},
    {AppSettingsSection::Import, "import"},
}};

constexpr std::array<std::pair<SidebarSection, std::string_view>, 5> kSidebarTexts{{
    {SidebarSection::Agents, "agents"},
    {SidebarSection::Conversations, "conversations"},
    {SidebarSection::Pulls, "pulls"},
    {SidebarSection::Documents, "documents"},
    {SidebarSection::Processes, "processes"},
}};

}  // namespace

std::string_view section_text(AppSettingsSection section) {
  return kSettingsTexts[static_cast<std::size_t>(section)].second;
}

std::string_view section_text(SidebarSection section) {
  return kSidebarTexts[static_cast<std::size_t>(section)].second;
}

AppSettingsSection parse_settings_section(std::string_view text) {
  for (const auto& [section, saved] : kSettingsTexts)
    if (saved == text) return section;
  // Accepted on reading only: section_text gives "shortcuts" for this section, so a round trip
  // replaces the text.
  if (text == "keyboard") return AppSettingsSection::Shortcuts;
  return AppSettingsSection::General;
}

std::optional<SidebarSection> parse_sidebar_section(std::string_view text) {
  for (const auto& [section, saved] : kSidebarTexts)
    if (saved == text) return section;
  return std::nullopt;
}

}  // namespace state
