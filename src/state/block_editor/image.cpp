#include "state/block_editor/image.h"

namespace blocks {

namespace {

std::uint32_t be16(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
std::uint32_t le16(std::string_view b, std::size_t at) {
  return std::uint8_t(b[at]) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg(std::string_view b) {
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (std::uint8_t(b[i]) != 0xFF) return std::nullopt;
    std::uint8_t marker = std::uint8_t(b[i + 1]);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // Markers without a length: start of image, restarts, the temporary marker.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end of image, start of scan
    std::uint32_t length = be16(b, i + 2);
    if (length < 2) return std::nullopt;
    // Start-of-frame markers C0–CF, except C4 (tables), C8 (reserved) and CC (arithmetic).
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > b.size()) return std::nullopt;
      return std::pair{be16(b, i + 7), be16(b, i + 5)};
    }
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_dimensions(std::string_view b) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> out;
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR") {
    out = std::pair{be32(b, 16), be32(b, 20)};
  } else if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    out = std::pair{le16(b, 6), le16(b, 8)};
  } else if (b.size() >= 4 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8) {
    out = jpeg(b);
  }
  if (out && (out->first == 0 || out->second == 0)) return std::nullopt;
  return out;
}

std::string dimension_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "\xC3\x97" + std::to_string(height);
}

std::string opened_link(std::string_view target) {
  if (target.size() < 5 || target.substr(0, 5) != "wiki:") return std::string(target);
  std::string out = "wiki:";
  std::string_view rest = target.substr(5);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest.substr(i, 3) == "%20") {
      out += ' ';
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

std::string table_preview_text(std::string_view table) {
  // Each wiki link becomes a markdown link, as the vault's conversion makes them, with a "|" of
  // its label escaped; the vault's conversion itself would take an escaped "|" into the target.
  std::string out;
  out.reserve(table.size() + 16);
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  for (std::size_t i = 0; i < table.size();) {
    std::size_t open = table.find("[[", i);
    std::size_t close = open == std::string_view::npos ? open : table.find("]]", open + 2);
    if (close == std::string_view::npos) {
      out += table.substr(i);
      break;
    }
    out += table.substr(i, open - i);
    std::string_view inner = table.substr(open + 2, close - open - 2);
    std::size_t pipe = inner.find('|');
    std::string_view name = inner.substr(0, pipe);
    name = trim(name.substr(0, name.find('#')));
    std::string_view label = pipe == std::string_view::npos ? std::string_view() : trim(inner.substr(pipe + 1));
    if (label.empty()) label = name;
    out += '[';
    for (char c : label) {
      if (c == '|' || c == '[' || c == ']') out += '\\';
      out += c;
    }
    out += "](wiki:";
    for (char c : name) {
      if (c == ' ') out += "%20";
      else if (c == '|') out += "%7C";
      else out += c;
    }
    out += ')';
    i = close + 2;
  }
  return out;
}

}  // namespace blocks
