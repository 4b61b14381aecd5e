/*
 * Loads and saves the composer's stored choices and holds the small text rules around them.
 * AgentPick::resolve checks a stored launch choice against the catalogue; launch_options then
 * builds the start's options and does no such checks itself, so it expects a resolved pick.
 * HomePrefs::load registers its values with the object file, through which save later writes. The
 * greeting runs from greeting_clock_text through greeting_time to parse_greeting.
 */
#include "state/home/prefs.h"

#include <sys/stat.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "json/json.h"
#include "json/record.h"
#include "state/prompt_checks.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "state/object_file.h"
#include "base/unicode_text.h"

namespace home {

// The quoted keys are the names in the stored JSON. The record is built once, on first use.
JSON_TYPE(AgentPick) {
  static const auto r = json::Record<AgentPick>("AgentPick")
                            .defaulted("tool", &AgentPick::tool)
                            .optional_default("seat", &AgentPick::seat).write_null()
                            .optional_default("model", &AgentPick::model).write_null()
                            .optional_default("effort", &AgentPick::effort).write_null()
                            .optional_default("mode", &AgentPick::mode).write_null()
                            .optional_default("caveman", &AgentPick::caveman).write_null()
                            .optional_default("follows_default", &AgentPick::follows_default).write_null();
  return r;
}

// The agent field nests an AgentPick, and its key is the one load singles out for merging.
JSON_TYPE(HomePrefs) {
  static const auto r = json::Record<HomePrefs>("HomePrefs")
                            .optional_default("target", &HomePrefs::target).write_null()
                            .defaulted("draft", &HomePrefs::draft)
                            .defaulted("attachments", &HomePrefs::attachments)
                            .defaulted("background", &HomePrefs::background)
                            .optional_default("agent", &HomePrefs::agent).write_null();
  return r;
}

namespace {

// stat follows symbolic links, so a link to a regular file passes while a folder or a dangling
// link does not.
bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Changes only A to Z, so the result does not depend on the locale and non-ASCII bytes stay as
// they are.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- the file

std::filesystem::path HomePrefs::path() { return state::pref_path("home.json"); }

HomePrefs HomePrefs::load(const std::filesystem::path& path) {
  state::FileText file = state::read_file(path);
  HomePrefs prefs;
  // A failed read or parse leaves the defaults in place, and these are passed to seen just as
  // values from the file would be.
  if (file.status == state::ReadStatus::Ok)
    if (auto read = json::from_text<HomePrefs>(file.text)) prefs = std::move(*read);
  // The launch choice is one record: another process's tool never joins this one's model.
  state::object_file::seen(path, json::to_value(prefs),
                           [](const state::ObjectWrites::Path& p) {
                             return p.size() == 1 && p[0] == "agent" ? state::ObjectWrites::Merge::Whole
                                                                     : state::ObjectWrites::Merge::Members;
                           });
  return prefs;
}

void HomePrefs::save(const HomePrefs& prefs, const std::filesystem::path& path) {
  (void)state::object_file::write(path, json::to_value(prefs), state::object_file::as_record<HomePrefs>);
}

std::filesystem::path pasted_dir(const std::filesystem::path& prefs_path) {
  std::filesystem::path p = prefs_path;
  // home.json gives home.pasted, while another name only gains the suffix: home.conf gives
  // home.conf.pasted.
  if (p.extension() == ".json") p.replace_extension(".pasted");
  else p += ".pasted";
  return p;
}

void remove_if_pasted(const std::filesystem::path& file, const std::filesystem::path& pasted_folder) {
  if (!file.has_parent_path()) return;
  const std::filesystem::path parent = file.parent_path();
  // The paths are compared as text, first as given and then with "." and ".." folded, so links are
  // not resolved. A file in a subfolder has a different parent and is kept.
  if (parent != pasted_folder && parent.lexically_normal() != pasted_folder.lexically_normal()) return;
  std::error_code ec;
  // This overload reports failure through ec instead of throwing, so a file that is already gone
  // does not disturb the caller.
  std::filesystem::remove(file, ec);
}

// ---- the launch choice

std::string_view model_input_kind(const api::AgentProviderOption& provider) {
  // The word returned here is a view into the provider and is valid only as long as that string.
  // An unrecognised word falls through to the test on the models.
  if (provider.model_input && (*provider.model_input == "list" || *provider.model_input == "free" || *provider.model_input == "none"))
    return *provider.model_input;
  return provider.models.empty() ? "none" : "list";
}

// Ignores availability, unlike the search in AgentPick::resolve.
const api::AgentProviderOption* find_provider(const api::AgentOptionsCatalog& catalog, std::string_view tool) {
  for (const auto& p : catalog.providers)
    if (p.tool == tool) return &p;
  return nullptr;
}

AgentPick AgentPick::resolve(const std::optional<AgentPick>& pick, const api::AgentOptionsCatalog& catalog) {
  // The result when there is no pick or its tool is unavailable: only the default tool is set, so
  // no model or effort of the old pick survives.
  AgentPick fallback;
  fallback.tool = catalog.default_tool;
  fallback.follows_default = true;
  if (!pick) return fallback;
  const bool follows = pick->follows();
  AgentPick out = *pick;
  if (follows) {
    // A following pick moves to the current default tool. Its seat stays only if it was stored
    // with that same tool; model and effort are carried over and tested against the new provider
    // below.
    out.tool = catalog.default_tool;
    out.seat = pick->tool == catalog.default_tool ? pick->seat : std::nullopt;
  }
  const api::AgentProviderOption* provider = nullptr;
  for (const auto& p : catalog.providers)
    if (p.tool == out.tool && p.available) {
      provider = &p;
      break;
    }
  if (!provider) return fallback;
  if (out.seat) {
    bool listed = false;
    // The seat must be listed under the chosen tool; the same seat under another tool does not
    // count.
    for (const auto& s : catalog.seats) listed = listed || (s.tool == out.tool && s.seat == *out.seat);
    if (!listed) out.seat.reset();
  }
  if (out.model) {
    // For the kind "none" neither branch runs, so keep stays false and a stored model is dropped.
    const std::string_view kind = model_input_kind(*provider);
    bool keep = false;
    if (kind == "free") {
      keep = model_name::check(*out.model).has_value();
    } else if (kind == "list") {
      for (const auto& m : provider->models) keep = keep || m.id == *out.model;
    }
    if (!keep) out.model.reset();
  }
  if (out.effort) {
    bool keep = false;
    for (const auto& e : provider->efforts) keep = keep || e == *out.effort;
    if (!keep) out.effort.reset();
  }
  // Leaves either "chat" or none: other stored words disappear, and so does chat when the provider
  // does not offer it.
  out.mode = out.is_chat() && provider->chat ? std::optional<std::string>("chat") : std::nullopt;
  if (out.caveman && !(catalog.caveman.stated() && (*out.caveman == "off" || *out.caveman == "caveman" || *out.caveman == "ultracave")))
    out.caveman.reset();
  // Makes the flag explicit, so a pick stored without it comes back with true.
  out.follows_default = follows;
  return out;
}

std::optional<json::Value> AgentPick::launch_options(const AgentPick& pick, const api::AgentOptionsCatalog& catalog) {
  std::optional<std::string> seat = pick.seat;
  // A tool other than the default travels under the seat key: with default "a" and a pick of tool
  // "b" without a seat, the seat sent is "b". A chosen seat takes precedence.
  if (!seat && pick.tool != catalog.default_tool) seat = pick.tool;
  // A plain start with the default tool yields none rather than an empty object.
  if (!seat && !pick.model && !pick.effort && !pick.caveman && !pick.is_chat()) return std::nullopt;
  json::Value::Object o;
  if (seat) o.push_back({"seat", json::Value(*seat)});
  if (pick.model) o.push_back({"model", json::Value(*pick.model)});
  if (pick.effort) o.push_back({"effort", json::Value(*pick.effort)});
  if (pick.caveman) o.push_back({"caveman", json::Value(*pick.caveman)});
  if (pick.is_chat()) o.push_back({"mode", json::Value("chat")});
  return json::Value(std::move(o));
}

// ---- the greeting clock

Greeting parse_greeting(std::string_view output) {
  Greeting g;
  std::string_view text = unicode_text::trim(output);
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return g;
  std::string_view hour = text.substr(0, bar);
  // Stored before the hour is checked, so an unreadable hour still leaves the date, next to the
  // default hour of 12.
  g.date = std::string(text.substr(bar + 1));
  if (!hour.empty() && hour.front() == '+') hour.remove_prefix(1);
  // Ten digits hold any 32-bit value and cannot overflow the 64-bit sum; the test after the loop
  // then rejects numbers such as 4294967296.
  if (hour.empty() || hour.size() > 10) return g;
  std::uint64_t n = 0;
  for (char c : hour) {
    if (c < '0' || c > '9') return g;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFull) return g;
  g.hour = static_cast<std::uint32_t>(n);
  return g;
}

// The local clock read in this process, in the form `date '+%H|%A, %B %-d'` prints (the names in
// the user's LC_TIME language): running the command cost the first frame about 10 ms.
std::string greeting_clock_text() {
  // Created once and kept, so later changes to the locale environment have no effect here. When
  // the user's locale cannot be loaded, C is used.
  static const locale_t time_locale = [] {
    locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    return l ? l : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  // localtime_r is not required to read the time zone setting itself, so this call keeps the
  // result in step with TZ.
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!time_locale || !localtime_r(&now, &local)) return {};
  std::array<char, 256> buf{};
  // Returns 0 when the text does not fit, which gives an empty string and so the default greeting.
  const std::size_t n = strftime_l(buf.data(), buf.size(), "%H|%A, %B %-d", &local, time_locale);
  return std::string(buf.data(), n);
}

Greeting greeting_time() {
  std::string out = greeting_clock_text();
  // Text that is not valid UTF-8 counts as empty.
  if (unicode_text::well_formed(out) != out) out.clear();
  return parse_greeting(out);
}

std::string_view greeting_text(std::uint32_t hour) {
  if (hour < 5) return "Good night";
  if (hour < 12) return "Good morning";
  if (hour < 18) return "Good afternoon";
  return "Good evening";
}

// ---- pasting

std::string percent_decode(std::string_view text) {
  // Bytes are collected first and read as UTF-8 afterwards, because one character may span several
  // escapes: "%C3%A9" gives two bytes that form "é" only together.
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  std::string out;
  out.reserve(bytes.size());
  // next moves i forward, so the loop has no step of its own.
  for (std::size_t i = 0; i < bytes.size();) unicode_text::append(out, unicode_text::next(bytes, i));
  return out;
}

std::optional<std::vector<std::string>> copied_file_paths(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The comparison includes the size so that empty text and the piece after a final newline get
  // one pass, which then breaks. Text without any path line gives an empty list, not none.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = unicode_text::trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line == "copy" || line == "cut") {
      if (end == text.size()) break;
      continue;
    }
    std::string path;
    if (line.size() > 6 && line.substr(0, 7) == "file://") {
      std::string_view rest = line.substr(7);
      // An empty host or localhost leaves a path starting with a slash; another host name fails
      // the test below.
      if (rest.size() > 8 && rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
      path = percent_decode(rest);
    } else {
      // A plain path is not percent-decoded, so "/tmp/a%20b" names a file with those very
      // characters.
      path = std::string(line);
    }
    // One unfit line rejects the whole text, so the caller never gets a partial list.
    if (path.empty() || path.front() != '/' || !regular_file(path)) return std::nullopt;
    out.push_back(std::move(path));
    if (end == text.size()) break;
  }
  return out;
}

std::optional<std::string_view> pasted_image_extension(std::string_view mime_type) {
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"image/png", "png"},   {"image/jpeg", "jpg"},     {"image/jpg", "jpg"},        {"image/webp", "webp"},
      {"image/gif", "gif"},   {"image/svg+xml", "svg"},  {"image/bmp", "bmp"},        {"image/tiff", "tiff"},
      {"image/x-icon", "ico"}, {"image/vnd.microsoft.icon", "ico"}, {"image/x-portable-anymap", "pnm"},
  };
  // Apart from ASCII case the whole type must match, so one with parameters appended finds
  // nothing.
  const std::string lower = ascii_lower(mime_type);
  for (const auto& [mime, ext] : table)
    if (lower == mime) return ext;
  return std::nullopt;
}

// ---- attachment chips

ChipInfo chip_info(std::string_view path) {
  ChipInfo info;
  const std::filesystem::path p{std::string(path)};
  const std::filesystem::path file = p.filename();
  info.name = file.empty() ? "File" : unicode_text::well_formed(file.string());
  const std::filesystem::path ext = file.extension();
  // extension() includes the dot: "a.tar.gz" gives ".gz", stored as "gz". The name ".profile" has
  // no extension and "a." only a dot, so both get the label "File".
  if (!ext.empty() && ext.string().size() > 1) info.extension = ext.string().substr(1);
  static constexpr std::string_view images[] = {"png", "jpg", "jpeg", "gif", "bmp", "svg", "webp", "avif"};
  if (info.extension)
    for (std::string_view e : images) info.image = info.image || *info.extension == e;
  if (info.extension) {
    info.label = *info.extension;
    for (char& c : info.label)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else {
    info.label = "File";
  }
  return info;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // Rounds to the nearest whole number, so 1536 bytes read "2 KB".
  if (bytes < 1048576) return std::to_string(static_cast<std::uint64_t>(std::round(static_cast<double>(bytes) / 1024.0))) + " KB";
  // The largest 64-bit count prints as "17592186044416.0 MB", 19 characters, so the buffer is
  // large enough.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

}  // namespace home
