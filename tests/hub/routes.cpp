/*
 * Turns JSON route descriptions into patterns, picks the one that fits a request best, and fills
 * in captured values and times in JSON. load_route_dir reads files in sorted order and hands each
 * to read_routes, which checks the fields and appends to one list; best_route then searches that
 * list. List order matters, since it settles ties. Paths are split while still encoded and decoded
 * segment by segment, while match expects its query already decoded, as parse_query returns it.
 */
#include "routes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "noise.h"

namespace fixture_hub {

using nlohmann::json;
namespace fs = std::filesystem;

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it stays as it is, so "100%" comes back unchanged. A '+'
    // is not turned into a space.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string percent_encode(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned so that bytes from 0x80 up are valid for isalnum and index the digit table
  // correctly. "a/b" becomes "a%2Fb".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

// Splits before decoding, so an encoded '&' or '=' stays inside its value. "a&b=1=2" gives a with
// an empty value and b with "1=2". Order and repeated keys are kept, and empty parts are dropped.
Params parse_query(std::string_view q) {
  Params out;
  while (!q.empty()) {
    auto amp = q.find('&');
    auto part = q.substr(0, amp);
    if (!part.empty()) {
      auto eq = part.find('=');
      if (eq == std::string_view::npos) {
        out.emplace_back(percent_decode(part), "");
      } else {
        out.emplace_back(percent_decode(part.substr(0, eq)), percent_decode(part.substr(eq + 1)));
      }
    }
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return out;
}

// Drops one leading slash and keeps empty segments: "/a/" gives "a" and "", so it does not match
// the pattern "/a". Both "/" and "" give one empty segment.
static std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') i = 1;
  while (i <= path.size()) {
    auto j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    out.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

static bool is_param(const std::string& seg) {
  return seg.size() >= 2 && seg.front() == '{' && seg.back() == '}';
}

Pattern::Pattern(std::string method, const std::string& path, Params query)
    : method_(std::move(method)), query_(std::move(query)) {
  std::string p = path;
  auto qm = p.find('?');
  if (qm != std::string::npos) {
    // Constraints written in the path join those passed in, and all of them must hold.
    for (auto& kv : parse_query(p.substr(qm + 1))) query_.push_back(kv);
    p.resize(qm);
  }
  segments_ = split_path(p);
  for (auto& s : segments_)
    if (!is_param(s)) ++literals_;
  // Captures and "*" both count as wild, because either accepts any value. "/api/{id}?a=1" has one
  // literal segment and one literal constraint, so its specificity is 64 + 4 = 68.
  for (auto& [k, v] : query_) (is_param(v) || v == "*" ? query_wild_ : query_literals_)++;
  text_ = method_ + " " + path;
}

std::optional<Params> Pattern::match(const std::string& method, const std::string& path,
                                     const Params& query) const {
  if (method_ != "*" && method_ != method) return std::nullopt;
  // Split before decoding, so an encoded slash stays within its segment: "a%2Fb" can be captured
  // whole as "a/b".
  auto segs = split_path(path);
  if (segs.size() != segments_.size()) return std::nullopt;
  Params params;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const std::string value = percent_decode(segs[i]);
    if (is_param(segments_[i])) {
      // An empty segment is not a value, so "/api/" does not match "/api/{id}". A query capture,
      // by contrast, may be empty.
      if (value.empty()) return std::nullopt;
      params.emplace_back(segments_[i].substr(1, segments_[i].size() - 2), value);
    } else if (segments_[i] != value && segments_[i] != segs[i]) {
      return std::nullopt;
    }
  }
  for (auto& constraint : query_) {
    const std::string& k = constraint.first;
    const std::string& want = constraint.second;
    // Only the first value of a repeated key is looked at, and request keys that the pattern does
    // not name are ignored.
    auto it = std::find_if(query.begin(), query.end(), [&](auto& kv) { return kv.first == k; });
    if (it == query.end()) return std::nullopt;
    if (is_param(want)) {
      params.emplace_back(want.substr(1, want.size() - 2), it->second);
    } else if (want != "*" && want != it->second) {
      return std::nullopt;
    }
  }
  return params;
}

// A route's keys with the wrong type would only fail when the route is answered; refuse them when
// the route is read, naming the key.
static std::optional<std::string> check_route_fields(const json& v) {
  auto wrong = [](const char* key, const char* what) { return std::string("\"") + key + "\" is " + what; };
  // Types come first, because the get<std::string>() on "base64" below throws on any other type.
  // Each lookup follows contains, since operator[] on a const object must not be given a missing
  // key.
  for (const char* k : {"method", "text", "base64", "contentType"})
    if (v.contains(k) && !v[k].is_string()) return wrong(k, "a string");
  if (v.contains("base64") && !noise::from_base64(v["base64"].get<std::string>()))
    return wrong("base64", "standard base64 with padding");
  for (const char* k : {"drop", "empty", "refuse"})
    if (v.contains(k) && !v[k].is_boolean()) return wrong(k, "true or false");
  for (const char* k : {"delayMs", "times"})
    if (v.contains(k) && !v[k].is_number_integer()) return wrong(k, "a whole number");
  if (v.contains("status") && !(v["status"].is_number_integer() && v["status"].get<int>() >= 100 &&
                                v["status"].get<int>() <= 999))
    return wrong("status", "an HTTP status from 100 to 999");
  if (v.contains("headers")) {
    if (!v["headers"].is_object()) return wrong("headers", "an object of strings");
    for (auto& h : v["headers"])
      if (!h.is_string()) return wrong("headers", "an object of strings");
  }
  if (v.contains("stream")) {
    const json& st = v["stream"];
    if (!st.is_object()) return wrong("stream", "an object");
    if (st.contains("chunks") && !st["chunks"].is_array()) return wrong("stream.chunks", "an array");
    for (const char* k : {"intervalMs", "chunkSize"})
      if (st.contains(k) && !(st[k].is_number_integer() && st[k].get<long long>() >= 0))
        return std::string("\"stream.") + k + "\" is a whole number, 0 or more";
    if (st.contains("hold") && !st["hold"].is_boolean()) return wrong("stream.hold", "true or false");
  }
  if (v.contains("events") && !v["events"].is_boolean() && !v["events"].is_array())
    return wrong("events", "true, false or an array of events");
  if (v.contains("terminal") && !(v["terminal"].is_object() &&
                                  (!v["terminal"].contains("output") || v["terminal"]["output"].is_string())))
    return wrong("terminal", "an object with an \"output\" string");
  return std::nullopt;
}

// Arrays are flattened in order at any depth. Reading stops at the first error, and routes
// appended before it stay in out.
std::optional<std::string> read_routes(const json& value, const std::string& source,
                                       std::vector<RouteSpec>& out) {
  if (value.is_array()) {
    for (auto& v : value)
      if (auto err = read_routes(v, source, out)) return err;
    return std::nullopt;
  }
  if (!value.is_object()) return source + ": a route is a JSON object";
  if (!value.contains("path") || !value["path"].is_string())
    return source + ": a route needs a \"path\" string";
  if (auto err = check_route_fields(value)) return source + ": " + *err;
  const std::string method = value.contains("method") ? value["method"].get<std::string>() : "GET";
  Params query;
  if (value.contains("query")) {
    if (!value["query"].is_object()) return source + ": \"query\" is an object of strings";
    for (auto& [k, v] : value["query"].items()) {
      if (!v.is_string()) return source + ": \"query\" is an object of strings";
      query.emplace_back(k, v.get<std::string>());
    }
  }
  RouteSpec r;
  r.pattern = Pattern(method, value["path"].get<std::string>(), query);
  r.spec = value;
  // Without "times" the route gets -1, which best_route treats as no limit; a route with 0 is
  // never chosen.
  r.times = value.contains("times") && value["times"].is_number_integer() ? value["times"].get<int>() : -1;
  r.source = source;
  out.push_back(std::move(r));
  return std::nullopt;
}

std::optional<std::string> load_route_dir(const std::string& dir, std::vector<RouteSpec>& out) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return dir + " is not a folder";
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
  }
  if (ec) return dir + ": " + ec.message();
  // Directory iteration has no fixed order. Sorting makes the result repeatable, and because later
  // routes win ties, it also decides which file prevails.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Parsed without exceptions, so bad input gives a discarded value. A file that cannot be
    // opened reads as empty text and is reported the same way.
    json value = json::parse(ss.str(), nullptr, false);
    if (value.is_discarded()) return f.string() + ": not valid JSON";
    if (auto err = read_routes(value, f.string(), out)) return err;
  }
  return std::nullopt;
}

// The result points into routes and is valid only until that vector changes. Without a match it is
// null and params is left untouched. The times count is read here but not lowered.
const RouteSpec* best_route(const std::vector<RouteSpec>& routes, const std::string& method,
                            const std::string& path, const Params& query, Params& params) {
  const RouteSpec* best = nullptr;
  for (auto& r : routes) {
    if (r.times == 0) continue;
    auto m = r.pattern.match(method, path, query);
    // Later routes win ties, so a test's newest override beats an older one.
    if (m && (!best || r.pattern.specificity() >= best->pattern.specificity())) {
      best = &r;
      params = *m;
    }
  }
  return best;
}

void shift_times(json& value, std::int64_t ms) {
  constexpr std::int64_t kSecondsFrom = 1'500'000'000, kSecondsTo = 2'500'000'000;
  // A bare "At" does not count: a name must come before the suffix, as in "updatedAt".
  auto ends_in_at = [](const std::string& key) { return key == "at" || (key.size() > 2 && key.ends_with("At")); };
  if (value.is_array()) {
    for (auto& v : value) shift_times(v, ms);
  } else if (value.is_object()) {
    for (auto& [k, v] : value.items()) {
      if (ends_in_at(k) && v.is_number_integer()) {
        auto t = v.get<std::int64_t>();
        // The two ranges cannot overlap, so size alone tells the unit. With ms = 5000,
        // 1700000000000 becomes 1700000005000 and 1700000000 becomes 1700000005. Numbers outside
        // both ranges, such as 0, stay as they are, and a shift under a second leaves seconds
        // unchanged.
        if (t >= kSecondsFrom * 1000 && t < kSecondsTo * 1000) v = t + ms;
        else if (t >= kSecondsFrom && t < kSecondsTo) v = t + ms / 1000;
      } else {
        shift_times(v, ms);
      }
    }
  }
}

std::string substitute_text(std::string text, const Params& params) {
  if (text.find('{') == std::string::npos) return text;
  for (auto& [k, v] : params) {
    const std::string key = "{" + k + "}";
    // Continues after the inserted value, so a value that contains its own placeholder is not
    // expanded again without end. Placeholders with no matching parameter stay in the text.
    for (std::size_t pos = 0; (pos = text.find(key, pos)) != std::string::npos; pos += v.size())
      text.replace(pos, key.size(), v);
  }
  return text;
}

// Builds a new value and leaves the input alone, so a stored route can serve many requests. Object
// keys are not substituted, and a replaced string stays a string: "{n}" with n = 5 gives "5", not
// a number.
json substitute(const json& value, const Params& params) {
  if (value.is_string()) return substitute_text(value.get<std::string>(), params);
  if (value.is_array()) {
    json out = json::array();
    for (auto& v : value) out.push_back(substitute(v, params));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (auto& [k, v] : value.items()) out[k] = substitute(v, params);
    return out;
  }
  return value;
}

}  // namespace fixture_hub
