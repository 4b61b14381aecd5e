#pragma once
// What the start-agent dialog proposes for an issue (a space and a branch name), the branch name
// made from an issue's title, and the one-line summary of pull request counts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/issue.h"
#include "api/records/space.h"

namespace issues {

struct SpaceChoice {
  std::string id;
  std::string name;
  bool operator==(const SpaceChoice&) const = default;
};

struct StartDefaults {
  std::vector<SpaceChoice> spaces;
  std::optional<std::string> space;  // only a space among the choices
  std::string branch;
  bool operator==(const StartDefaults&) const = default;
};

// The spaces an agent can start in, the roots of git repositories (folders and worktrees, not
// linked worktrees), each space followed by its descendants; the proposed one holds the space of
// the issue's first branch link, else of its first space link; without a branch link the branch
// is named after the title.
StartDefaults start_defaults(const api::IssueEntry& issue, std::span<const api::SpaceSummary> spaces);

// Lower-case ASCII words of the title joined by "-", the identifier taken out, Latin letters
// with accents written plainly; "work" when nothing is left.
std::string branch_slug(std::string_view title, std::string_view identifier);

}  // namespace issues

namespace pulls {

// "2 to review · 1 ready": the counts that are present and not zero; empty when none is.
std::string counts_summary(std::optional<std::uint32_t> to_review, std::optional<std::uint32_t> failing,
                           std::optional<std::uint32_t> ready);

}  // namespace pulls
