#pragma once
// Recognises an agent's shell calls of the product's own command line (and the hub API through
// curl) and parses them into a `CorvexCommand`; marks where the product word stands as a
// command in a line. Pure text processing: no state, no errors; an unrecognised text gives
// nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "state/chat/shell_tokens.h"

namespace corvex_command {

inline constexpr std::string_view kProductWord = "corvex";

struct Invocation {
  std::vector<std::string> args;
  std::optional<std::string> payload;
};

enum class DocAction { Read, Write, Create, Rename, Move, Delete };
enum class IssueAction { Create, Update, Comment };

struct Send {
  std::optional<std::string> payload;
  std::string target;
  bool operator==(const Send&) const = default;
};
struct TabNew {
  bool agent = false;
  std::optional<std::string> payload;
  std::string from;
  bool operator==(const TabNew&) const = default;
};
struct AgentStart {
  std::optional<std::string> space;
  std::optional<std::string> from;
  std::optional<std::string> prompt;
  bool operator==(const AgentStart&) const = default;
};
struct Docs {
  DocAction action = DocAction::Read;
  bool folder = false;
  bool append = false;
  std::optional<std::string> target;
  std::optional<std::string> payload;
  std::string name;
  bool operator==(const Docs&) const = default;
};
struct Issue {
  IssueAction action = IssueAction::Create;
  std::optional<std::string> issue;
  std::optional<std::string> title;
  std::optional<std::string> payload;
  bool operator==(const Issue&) const = default;
};
struct Simple {
  std::string_view text;  // one of the fixed sentences
  bool operator==(const Simple&) const = default;
};

using CorvexCommand = std::variant<Send, TabNew, AgentStart, Docs, Issue, Simple>;

// `display` is the tool call's display text ("Bash: ..."); `command` the command when known.
std::optional<CorvexCommand> analyze(std::string_view display, std::optional<std::string_view> command = {});

// Byte ranges [start, end) of the product word where it stands as a command, ascending.
std::vector<std::pair<std::size_t, std::size_t>> command_word_ranges(std::string_view line);

std::optional<Invocation> find_invocation(std::string_view command);
std::optional<CorvexCommand> parse_subcommand(const std::vector<std::string>& args,
                                              const std::optional<std::string>& payload);
std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name);
std::optional<std::string> payload_text(const std::vector<std::string>& words, bool use_input,
                                        const std::optional<std::string>& piped);
std::optional<std::string> assignment_name(std::string_view word);
std::optional<std::string> shell_variable_name(std::string_view text);
// The request-body values carried by the words after a curl command word, in order.
std::vector<std::string> curl_data_values(const std::vector<std::string>& words);

}  // namespace corvex_command
