#pragma once
// The two window actions that open a pull request's page, dispatched from pills, cards and rows
// anywhere and handled by the window. One definition for the whole program: the action registry
// and every dispatcher must agree on what the action carries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/action.h"
#include "state/forge_wording.h"

namespace corvex {

// Opens the page of a pull request.
struct OpenPullRequest : gui::ActionOf<OpenPullRequest> {
  static constexpr std::string_view kName = "corvex::OpenPullRequest";
  std::string space;
  uint32_t number = 0;
  bool operator==(const OpenPullRequest&) const = default;
};
// Opens a pull request's page on its checks, at a run and job when given.
struct OpenChecks : gui::ActionOf<OpenChecks> {
  static constexpr std::string_view kName = "corvex::OpenChecks";
  std::optional<checks::CheckRunRef> run;
  std::string space;
  uint32_t number = 0;
  bool operator==(const OpenChecks&) const = default;
};

}  // namespace corvex
