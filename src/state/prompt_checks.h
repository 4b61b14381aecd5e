#pragma once
// Checks of the texts typed into prompts: model names and due dates.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model_name {

// The trimmed text when it is a model name: 1 to 80 ASCII characters, starting with a letter or
// digit, made of letters, digits and "._:/[]-".
std::optional<std::string> check(std::string_view text);

}  // namespace model_name

namespace due_date {

// "2026-12-01" for a day of the calendar written year-month-day (four-digit year); none otherwise.
std::optional<std::string> parse(std::string_view text);

}  // namespace due_date

namespace start_completion {

struct StartText {
  std::string prompt;
  std::vector<std::string> images;  // hub paths, in attachment order
};

// The prompt and image list of an agent start once the composer's attachments are uploaded:
// images travel as images, other files are listed under the text ("Attached files:").
StartText compose(std::string_view text, const std::vector<std::string>& hub_paths);
// Whether a hub path names an image (".png", ".jpg", ".jpeg", ".gif", ".webp", any case).
bool is_image_path(std::string_view path);

}  // namespace start_completion
