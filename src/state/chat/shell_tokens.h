#pragma once
// Reads an agent's shell command the way a shell would split it: words with their quotes and
// escapes removed, the operators between them, and here-document bodies (also the common
// "$(cat <<EOF ... EOF)" argument). No expansion, grouping, comments or line continuation.
#include <string>
#include <string_view>
#include <vector>

namespace corvex_command {

struct ShellTokens {
  // Words and the operator tokens "&&", ";", "|", "<<" and "<<<", in order.
  std::vector<std::string> tokens;
  // Bodies of the "<<" here-documents: the k-th "<<" token owns heredocs[k] when it exists.
  std::vector<std::string> heredocs;
};

ShellTokens tokenize(std::string_view text);

// Replaces each NUL-framed decimal index in `token` by that substitution body; anything else
// stays as text without its NULs.
std::string fill_placeholders(std::string_view token, const std::vector<std::string>& bodies);

}  // namespace corvex_command
