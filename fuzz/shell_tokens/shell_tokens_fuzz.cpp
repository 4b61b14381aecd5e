// Fuzzes the reading of agents' shell commands: any text tokenizes, is analysed and has its
// command words marked without a crash or a stall; every marked range lies in the text and
// holds the product word, and every "<<" token's body index stays within the bodies read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state/chat/command_description.h"
#include "state/chat/corvex_command.h"
#include "state/chat/shell_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto st = corvex_command::tokenize(text);
  std::size_t heredoc_tokens = 0;
  for (const auto& t : st.tokens) heredoc_tokens += t == "<<";
  if (st.heredocs.size() > heredoc_tokens) std::abort();

  std::size_t last = 0;
  for (auto [start, end] : corvex_command::command_word_ranges(text)) {
    if (end != start + 6 || end > text.size() || start < last || text.substr(start, 6) != "corvex") std::abort();
    last = end;
  }

  corvex_command::find_invocation(text);
  if (auto command = corvex_command::analyze("Bash: ", text)) {
    corvex_command::DescribeNames names;
    names.target_is_terminal = size % 2 == 1;
    corvex_command::sentence(corvex_command::describe(*command, names));
    corvex_command::payload_label(*command);
  }
  return 0;
}
