#pragma once
// The home composer's own file, home.json: the draft, its attachments, the chosen space, the
// background choice and the launch choice, with the rules that turn a stored launch choice into
// one the hub can honour. Also the small text rules of the composer: the greeting clock's output,
// copied-file lists, pasted image names and the attachment chips' labels.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/agent_options.h"
#include "json/fwd.h"
#include "json/value.h"

namespace home {

// The launch choice of the next start. `follows_default` none counts as true.
struct AgentPick {
  std::string tool;
  std::optional<std::string> seat;
  std::optional<std::string> model;
  std::optional<std::string> effort;
  std::optional<std::string> mode;  // "chat" runs the agent as a chat
  std::optional<std::string> caveman;
  std::optional<bool> follows_default;

  bool follows() const { return follows_default.value_or(true); }
  bool is_chat() const { return mode && *mode == "chat"; }
  bool operator==(const AgentPick&) const = default;

  // The pick made complete against the catalogue: an unavailable tool falls back to the default
  // tool, and values the provider no longer offers are dropped.
  static AgentPick resolve(const std::optional<AgentPick>& pick, const api::AgentOptionsCatalog& catalog);
  // The options object sent with a start ("seat", "model", "effort", "caveman", "mode"), or none.
  static std::optional<json::Value> launch_options(const AgentPick& resolved, const api::AgentOptionsCatalog& catalog);
};
JSON_TYPE(AgentPick);

struct HomePrefs {
  std::optional<std::string> target;
  std::string draft;
  std::vector<std::string> attachments;
  bool background = false;
  std::optional<AgentPick> agent;

  bool operator==(const HomePrefs&) const = default;

  static std::filesystem::path path();
  // Defaults for a missing, unreadable or malformed file.
  static HomePrefs load(const std::filesystem::path& path);
  // Pretty JSON written atomically, only this process's changes laid over the file as another
  // process of the program may have left it; failures leave the old file.
  static void save(const HomePrefs& prefs, const std::filesystem::path& path);
};
JSON_TYPE(HomePrefs);

// The folder of pasted images beside home.json: its extension "json" becomes "pasted".
std::filesystem::path pasted_dir(const std::filesystem::path& prefs_path);
// Deletes the file when it lies directly in the pasted folder; other files stay.
void remove_if_pasted(const std::filesystem::path& file, const std::filesystem::path& pasted_folder);

// The provider's model input kind: its own word when it is "list", "free" or "none", else "list"
// with models and "none" without.
std::string_view model_input_kind(const api::AgentProviderOption& provider);
const api::AgentProviderOption* find_provider(const api::AgentOptionsCatalog& catalog, std::string_view tool);

// The output of `date "+%H|%A, %B %-d"` read as the hour (12 when unreadable) and the date text.
struct Greeting {
  std::uint32_t hour = 12;
  std::string date;
  bool operator==(const Greeting&) const = default;
};
Greeting parse_greeting(std::string_view output);
// The local clock as `date '+%H|%A, %B %-d'` prints it, and that text parsed (hour 12 and no date
// when the clock cannot be read).
std::string greeting_clock_text();
Greeting greeting_time();
// "Good night" below 5, "Good morning" below 12, "Good afternoon" below 18, else "Good evening".
std::string_view greeting_text(std::uint32_t hour);

// "%" with two hex digits becomes that byte; any other "%" stays; invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);
// The paths of a copied-files text ("copy"/"cut" lines skipped, file:// URIs decoded); none when
// any line does not name an existing regular file.
std::optional<std::vector<std::string>> copied_file_paths(std::string_view text);
// The extension of a pasted image by its MIME type ("image/png" → "png"); none for other types.
std::optional<std::string_view> pasted_image_extension(std::string_view mime_type);

// What an attachment chip shows of a local path.
struct ChipInfo {
  std::string name;   // the last component, "File" when there is none
  std::optional<std::string> extension;
  bool image = false;
  std::string label;  // the extension upper-cased, "File" without one
  bool operator==(const ChipInfo&) const = default;
};
ChipInfo chip_info(std::string_view path);
// "1023 B", "2 KB", "1.0 MB".
std::string size_text(std::uint64_t bytes);

}  // namespace home
