#pragma once
// Turns a recognised command-line call into the sentence the context panel shows for an agent's
// current action, as pieces so that looked-up names can be drawn apart (or as placeholders
// while they load), and picks the label of the call's text payload.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "state/chat/corvex_command.h"

namespace corvex_command {

struct Plain {
  std::string text;
  bool operator==(const Plain&) const = default;
};
struct Name {
  std::string text;
  bool operator==(const Name&) const = default;
};
struct Pending {
  bool operator==(const Pending&) const = default;
};
using DescriptionPiece = std::variant<Plain, Name, Pending>;

// A looked-up name: still loading, not found, or found.
struct NameLookup {
  enum class State { Pending, Missing, Found } state = State::Missing;
  std::string name;
  static NameLookup pending() { return {State::Pending, {}}; }
  static NameLookup missing() { return {State::Missing, {}}; }
  static NameLookup found(std::string n) { return {State::Found, std::move(n)}; }
};

struct DescribeNames {
  std::optional<NameLookup> actor{};
  std::optional<NameLookup> target{};
  std::optional<NameLookup> place{};
  std::optional<NameLookup> document_title{};
  std::optional<NameLookup> issue_title{};
  bool target_is_terminal = false;
};

struct PayloadLabel {
  std::string_view label;
  std::string text;
};

std::vector<DescriptionPiece> describe(const CorvexCommand& command, const DescribeNames& names);
std::optional<PayloadLabel> payload_label(const CorvexCommand& command);
// At least eight bytes, the first eight ASCII hexadecimal digits.
bool is_id_like(std::string_view text);
// The last non-empty "/" segment, or the whole path when there is none.
std::string last_segment(std::string_view path);
// The pieces' texts joined; a pending piece reads as "…".
std::string sentence(const std::vector<DescriptionPiece>& pieces);

}  // namespace corvex_command
