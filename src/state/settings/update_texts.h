#pragma once
// What the app settings page's updates section says about the hub's self-update status: the
// version row's line, the title of a running or failed install, and which release card the
// status calls for. Pure functions; no drawing, no hub calls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "api/records/update.h"

namespace updates {

// How the host's hub was installed and where it stands: "Installed package · up to date".
std::string install_line(const api::UpdateStatus& status);
// "Downloading 12.5 MB of 80.0 MB", "Restarting into 0.2.0", "Updating to 0.2.0 failed", …
std::string progress_title(const api::SelfUpdateProgress& progress);

// An RFC 3339 timestamp ("2026-03-05T10:00:00Z", offsets and fractions allowed) in milliseconds
// since the epoch; none for any other text.
std::optional<std::int64_t> rfc3339_ms(std::string_view text);
// The local month and day of such a timestamp ("Mar 5"); none when it does not read.
std::optional<std::string> date_text(const std::optional<std::string>& rfc3339);

// The install of the status's progress failed / is under way.
bool install_failed(const api::UpdateStatus& status);
bool install_running(const api::UpdateStatus& status);

// The card under the version row: an update to offer, the notes of the running release, or only
// the word that this is the latest.
struct ReleaseCard {
  enum class Notes : std::uint8_t { None, Changes, Running };
  enum class Control : std::uint8_t { None, GetIt, ReleaseAndUpdate };
  std::string title;
  std::string description;  // empty: none
  std::optional<api::ChangelogSummary> summary;
  Notes notes = Notes::None;
  Control control = Control::None;
  bool operator==(const ReleaseCard&) const = default;
};
// None when the status calls for no card.
std::optional<ReleaseCard> release_card(const api::UpdateStatus& status);

// Release entry `index` of the change list is open: the first until flipped, the others closed
// until flipped, `flipped` holding the versions the user flipped.
bool change_open(std::size_t index, const std::string& version, const std::set<std::string>& flipped);

// The label of the progress card's retry button, none when it has none.
std::optional<std::string> retry_label(const api::SelfUpdateProgress& progress);

}  // namespace updates
