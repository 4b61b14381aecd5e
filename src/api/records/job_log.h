#pragma once
// The log of one CI job, cut by the hub into steps, lines and styled pieces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

enum class CheckLogLineKind { Plain, Group, Command, Error, Warning, Notice, Debug };
JSON_TYPE(CheckLogLineKind);
std::string_view wire_name(CheckLogLineKind kind);

// A span's colour, told by the kind of the JSON value: a palette index (an integer 0 to 255) or
// a colour text (any string, kept as received).
struct CheckLogColor : std::variant<std::uint8_t, std::string> {
  using variant::variant;

  const std::uint8_t* palette_index() const { return std::get_if<std::uint8_t>(this); }
  const std::string* hex_text() const { return std::get_if<std::string>(this); }
  // The index of one of the sixteen terminal colours; none for higher indexes and for texts.
  std::optional<std::uint8_t> terminal_color() const;
  // A colour text of a number sign and six hexadecimal digits, as 0xRRGGBB; none otherwise.
  std::optional<std::uint32_t> rgb() const;
};
JSON_TYPE(CheckLogColor);

struct CheckLogSpan {
  std::string text;
  std::optional<CheckLogColor> fg;
  std::optional<CheckLogColor> bg;
  bool bold = false;
  bool dim = false;
  bool italic = false;
  bool underline = false;

  static corvex::Result<CheckLogSpan> from_json(std::string_view text);
  bool operator==(const CheckLogSpan&) const = default;
};
JSON_TYPE(CheckLogSpan);

struct CheckLogLine {
  std::uint32_t n = 0;  // the line's number within its step
  CheckLogLineKind kind = CheckLogLineKind::Plain;
  std::string text;
  std::optional<std::vector<CheckLogSpan>> spans;  // none: no styling given
  std::uint8_t depth = 0;                          // nesting inside groups
  std::optional<std::uint32_t> group;              // on a group line: how many lines follow in it

  // "Error: ", "Warning: " or "Notice: " for lines of those kinds; empty for the others.
  std::string_view prefix() const;

  static corvex::Result<CheckLogLine> from_json(std::string_view text);
  bool operator==(const CheckLogLine&) const = default;
};
JSON_TYPE(CheckLogLine);

struct CheckLogStep {
  std::uint32_t number = 0;  // the step's number in its CheckStep
  std::string name;
  std::vector<CheckLogLine> lines;
  std::uint32_t dropped = 0;  // how many of the earliest lines the hub left out

  static corvex::Result<CheckLogStep> from_json(std::string_view text);
  bool operator==(const CheckLogStep&) const = default;
};
JSON_TYPE(CheckLogStep);

struct CheckJobLog {
  std::uint64_t job_id = 0;
  bool complete = false;   // the log is final
  bool available = false;  // the forge still keeps the log
  std::vector<CheckLogStep> steps;

  static corvex::Result<CheckJobLog> from_json(std::string_view text);
  bool operator==(const CheckJobLog&) const = default;
};
JSON_TYPE(CheckJobLog);

// A line's address on the forge: "{job url}#step:{step}:{line}".
std::string check_log_line_url(std::string_view job_url, std::uint32_t step, std::uint32_t line);

}  // namespace api
