/*
 * Builds the paths for downloads and cached attachments from environment variables and from names
 * reduced to one component each. Nothing here creates a folder or file; the only disk access is
 * the lookup by which unique_path tells whether a name is in use. An environment variable set to
 * an empty string counts as unset.
 */
#include "state/documents/attachment_files.h"

#include <cstdlib>

namespace attachments {
namespace {

std::filesystem::path temp_dir() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? std::filesystem::path(t) : std::filesystem::path("/tmp");
}

bool taken(const std::filesystem::path& p) {
  // symlink_status does not follow links, so a dangling link still occupies its name. A lookup
  // that fails counts as free, which also lets the loop in unique_path end.
  std::error_code ec;
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
}

}  // namespace

std::filesystem::path downloads_dir() {
  if (const char* d = std::getenv("XDG_DOWNLOAD_DIR"); d && *d) return d;
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / "Downloads";
  return temp_dir() / "Downloads";
}

std::filesystem::path cache_dir() {
  std::filesystem::path base;
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c) base = c;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::filesystem::path(h) / ".cache";
  else base = temp_dir();
  return base / "corvex" / "attachments";
}

std::string safe_component(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    // Unsigned, so that bytes of 0x80 and above, as in UTF-8 letters, are not taken for control
    // characters.
    unsigned char u = static_cast<unsigned char>(c);
    out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
  }
  if (out.empty() || out == "." || out == "..") return "attachment";
  return out;
}

std::filesystem::path cache_path(std::string_view document_id, std::string_view id, std::string_view name) {
  return cache_dir() / safe_component(document_id) / safe_component(id) / safe_component(name);
}

std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view name) {
  std::string n = safe_component(name);
  std::filesystem::path first = folder / n;
  if (!taken(first)) return first;
  std::size_t dot = n.rfind('.');
  std::string stem = n, ext;
  // With "a.tar.gz" in use the next try is "a.tar (1).gz". A leading dot starts no extension, so
  // ".env" gives ".env (1)".
  if (dot != std::string::npos && dot != 0) {
    stem = n.substr(0, dot);
    ext = n.substr(dot);
  }
  for (unsigned long k = 1;; ++k) {
    std::filesystem::path p = folder / (stem + " (" + std::to_string(k) + ")" + ext);
    if (!taken(p)) return p;
  }
}

std::string file_name_of(std::string_view path) {
  // A path ending in a slash has an empty last component and gives "".
  std::filesystem::path p{std::string(path)};
  std::string f = p.filename().string();
  return f == "." || f == ".." ? std::string() : f;
}

}  // namespace attachments
