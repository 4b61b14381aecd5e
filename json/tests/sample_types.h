#pragma once
// Small records that exercise every reading rule; their tables are in sample_types.cpp.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"

namespace sample {

enum class Forge { Github, Gitlab };
JSON_TYPE(Forge);

enum class Status { Open, Draft, Merged, Closed };
JSON_TYPE(Status);

// A read-only alias stands beside its value's string.
enum class Base { Dark, Light };
JSON_TYPE(Base);

enum class Single { Only };
JSON_TYPE(Single);

// A catch-all enumeration whose catch-all has no string of its own.
enum class Stage { Working, Ready, Unknown };
JSON_TYPE(Stage);

// A catch-all that is also one of the strings.
enum class Waiting { Queued, Background, Other };
JSON_TYPE(Waiting);

struct Step {
  std::string name;
  std::uint32_t number = 0;
  std::optional<std::string> conclusion;
  bool canRerun = false;
  std::vector<std::string> tags;
  bool operator==(const Step&) const = default;
};
JSON_TYPE(Step);

struct Numbers {
  std::uint64_t big = 0;
  std::int64_t ms = 0;
  double mtime = 0;
  float ratio = 0;
  json::Usize part;
  std::uint8_t small = 0;
  std::uint32_t count = 7;
  bool operator==(const Numbers&) const = default;
};
JSON_TYPE(Numbers);

struct One {
  std::string text;
  bool operator==(const One&) const = default;
};
JSON_TYPE(One);

// All fields have defaults: reads from {} and [] alike.
struct Defaults {
  std::uint32_t zoom = 100;
  std::optional<std::string> name;
  Status status = Status::Open;
  bool operator==(const Defaults&) const = default;
};
JSON_TYPE(Defaults);

struct Delta {
  std::string messageId;
  json::Usize part;
  std::string text;
  bool operator==(const Delta&) const = default;
};
JSON_TYPE(Delta);

struct Failed {
  std::string text;
  bool operator==(const Failed&) const = default;
};
JSON_TYPE(Failed);

struct Message {
  One message;
  bool operator==(const Message&) const = default;
};
JSON_TYPE(Message);

struct Event : std::variant<Message, Delta, Failed> {
  using variant::variant;
};
JSON_TYPE(Event);

// A tagged union with a catch-all variant and enumerations inside held members.
struct Circle {
  std::optional<Status> status;
  bool operator==(const Circle&) const = default;
};
JSON_TYPE(Circle);
struct Unknown {
  bool operator==(const Unknown&) const = default;
};
JSON_TYPE(Unknown);
using Shape = std::variant<Circle, Unknown>;
JSON_TYPE(Shape);

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
JSON_TYPE(Rgb);
using Color = std::variant<std::uint8_t, Rgb>;
JSON_TYPE(Color);

struct Entry {
  std::string id;
  std::string title;
  std::optional<Status> status;
  bool operator==(const Entry&) const = default;
};
JSON_TYPE(Entry);

struct Detail {
  std::string content;
  Entry entry;
  bool operator==(const Detail&) const = default;
};
JSON_TYPE(Detail);

// Recursive: a layout tree.
struct Node {
  std::string id;
  std::vector<Node> children;
  bool operator==(const Node&) const = default;
};
JSON_TYPE(Node);

// Local-file style: snake_case keys, nulls written, empties left out, maps.
struct Layout {
  std::optional<float> sidebar_width;
  bool sidebar_collapsed = false;
  std::optional<std::uint32_t> zoom_percent;
  std::map<std::string, bool> sections;
  std::vector<std::string> muted;
  bool operator==(const Layout&) const = default;
};
JSON_TYPE(Layout);

}  // namespace sample
