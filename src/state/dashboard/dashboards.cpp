/*
 * Turns a page's bytes into a standalone HTML file: the policy tag is looked for first, then the
 * bytes are decoded, a guard script is inserted, the result is escaped into the srcdoc of a
 * sandboxed frame, and the whole is written under a slug of the title plus random hex. Decoding
 * comes before wrap, since the insertion offset refers to the decoded text. The folder path is
 * shared by all calls under one mutex; it is made on first use and again when the folder no longer
 * passes private_folder. updated_label stands apart and only words an age.
 */
#include "state/dashboard/dashboards.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "state/relative_time.h"
#include "base/unicode_text.h"

namespace dashboards {

namespace {

// Goes unescaped into a double-quoted attribute, so it may hold single quotes but no double ones.
// The srcdoc frame inherits it; without 'unsafe-inline' neither the guard nor the page's own
// inline scripts would run.
constexpr std::string_view kOuterPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; font-src data:; "
    "media-src data: blob:; connect-src 'none'; frame-src 'none'; worker-src 'none'; object-src 'none'; "
    "form-action 'none'; base-uri 'none'";
// connect-src does not govern WebRTC, so its constructors are pinned to undefined, and
// configurable:false keeps later script from defining them anew. The try sits inside the loop, so
// one failing name does not skip the rest.
constexpr std::string_view kGuard =
    "<script>for(const n of "
    "[\"RTCPeerConnection\",\"webkitRTCPeerConnection\",\"RTCDataChannel\",\"RTCRtpSender\",\"RTCRtpReceiver\","
    "\"RTCIceCandidate\",\"RTCSessionDescription\"])try{Object.defineProperty(window,n,{value:undefined,writable:false,"
    "configurable:false})}catch{}</script>";
constexpr std::string_view kHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"";
constexpr std::string_view kAfterPolicy = "\"><meta name=\"referrer\" content=\"no-referrer\"><title>";
// allow-scripts without allow-same-origin gives the framed page an opaque origin, cut off from the
// outer document.
constexpr std::string_view kAfterTitle =
    "</title><style>html,body{margin:0;height:100%}iframe{display:block;border:0;width:100%;height:100%}</style>"
    "</head><body><iframe sandbox=\"allow-scripts\" allow=\"\" referrerpolicy=\"no-referrer\" title=\"";
constexpr std::string_view kSrcdoc = "\" srcdoc=\"";
constexpr std::string_view kTail = "\"></iframe></body></html>";
constexpr std::size_t kPolicyWindow = 4096;
constexpr std::size_t kSlugLimit = 60;

std::mutex folder_mutex;
std::optional<std::filesystem::path> folder;  // guarded by folder_mutex

// The loop has no step of its own: next has to move i forward, or it would not end.
std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) unicode_text::append(out, unicode_text::next(bytes, i));
  return out;
}

// Changes only A to Z, one byte for one, so an offset found in the result also fits the input;
// insertion_point relies on this.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// `bytes` may be at most 16, the size of buf; the callers pass 8 and 4. Each byte gives two
// digits, high half first: 0xAF becomes "af".
corvex::Result<std::string> random_hex(std::size_t bytes) {
  unsigned char buf[16];
  std::size_t got = 0;
  while (got < bytes) {
    // getrandom may be interrupted or return fewer bytes than asked, so the loop resumes at buf +
    // got.
    ssize_t n = ::getrandom(buf + got, bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return corvex::fail(std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    out += digits[buf[i] >> 4];
    out += digits[buf[i] & 15];
  }
  return out;
}

// Ours alone: a real directory (not a link), owned by this user, open to nobody else. A folder
// of that name that someone else made after ours went away is not written into.
bool private_folder(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

corvex::Result<std::filesystem::path> make_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto suffix = random_hex(8);
    if (!suffix) return corvex::fail(suffix.error().message);
    std::filesystem::path p = base / ("corvex-pages-" + *suffix);
    if (::mkdir(p.c_str(), 0700) == 0) return p;
    // A name clash calls for a new suffix; another error ends the search at once.
    if (errno != EEXIST) return corvex::fail(std::strerror(errno));
  }
  return corvex::fail("no free name for a private directory");
}

corvex::Result<void> write_new_file(const std::filesystem::path& dir, const std::string& name, std::string_view text) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return corvex::fail(std::strerror(errno));
  // Opened relative to dfd, so the file lands in the directory just opened even if the path
  // changes meanwhile. O_EXCL turns an existing name into an error instead of overwriting it.
  int fd = ::openat(dfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Saved before close, which may overwrite errno.
  int open_errno = errno;
  ::close(dfd);
  if (fd < 0) return corvex::fail(std::strerror(open_errno));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return corvex::fail(std::strerror(e));
    }
    if (n == 0) {
      ::close(fd);
      return corvex::fail("failed to write whole buffer");
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result decides success too.
  if (::close(fd) != 0) return corvex::fail(std::strerror(errno));
  return {};
}

}  // namespace

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

bool has_policy(std::string_view page) {
  // The page is cut before it is decoded, so the whole marker must lie inside the window.
  // kPolicyMarker has to stay lower case, as it is compared with lowered text.
  const std::string head = ascii_lower(lossy(page.substr(0, std::min(page.size(), kPolicyWindow))));
  return head.find(kPolicyMarker) != std::string::npos;
}

// A page opening with a 15-byte doctype and no policy tag after it gives 15, or 18 with a
// byte-order mark in front. A tag without a closing '>' is not skipped.
std::size_t insertion_point(std::string_view page) {
  const std::string lower = ascii_lower(page);
  std::size_t i = 0;
  if (lower.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  auto skip_blanks = [&] {
    while (i < lower.size() && blank(lower[i])) ++i;
  };
  auto past_tag = [&](std::string_view opening) {
    if (lower.compare(i, opening.size(), opening) != 0) return;
    std::size_t close = lower.find('>', i);
    if (close != std::string::npos) i = close + 1;
  };
  skip_blanks();
  past_tag("<!doctype");
  skip_blanks();
  past_tag(kPolicyMarker);
  return i;
}

std::string wrap(std::string_view title, std::string_view page) {
  const std::size_t at = insertion_point(page);
  std::string inner;
  inner.reserve(page.size() + kGuard.size());
  inner.append(page.substr(0, at)).append(kGuard).append(page.substr(at));
  const std::string t = escape_html(title);
  std::string out;
  out.append(kHead).append(kOuterPolicy).append(kAfterPolicy).append(t).append(kAfterTitle).append(t).append(kSrcdoc);
  // Ampersands of entities already in the page are escaped too, so the single decoding the browser
  // does on srcdoc gives back the page as it was.
  out.append(escape_html(inner)).append(kTail);
  return out;
}

std::string slug(std::string_view title) {
  std::string out;
  const std::string_view t = unicode_text::trim(title);
  for (std::size_t i = 0; i < t.size() && out.size() < kSlugLimit;) {
    const std::size_t start = i;
    const char32_t c = unicode_text::next(t, i);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out.append(t.substr(start, i - start));
    } else if (c == '.' || unicode_text::is_white_space(c)) {
      // A separator is added only after a kept character other than "-", so "Q3 sales. EU!"
      // becomes "Q3-sales-EU": the dot and the blank after it share one dash, and "!" is dropped.
      if (!out.empty() && out.back() != '-') out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? std::string("dashboard") : out;
}

corvex::Result<std::string> write_sandboxed_page(std::string_view title, std::string_view page) {
  if (!has_policy(page)) return corvex::fail(std::string(kNoPolicy));
  std::lock_guard lock(folder_mutex);
  // Checked on each call, because the folder can be removed or replaced between two pages.
  if (!folder || !private_folder(*folder)) {
    auto made = make_folder();
    if (!made) return corvex::fail(made.error().message);
    folder = *made;
  }
  const std::string outer = wrap(title, lossy(page));
  // Eight hex digits keep two pages with the same title apart.
  auto suffix = random_hex(4);
  if (!suffix) return corvex::fail(suffix.error().message);
  const std::string name = slug(title) + "-" + *suffix + ".html";
  if (auto w = write_new_file(*folder, name, outer); !w) return corvex::fail(w.error().message);
  return (*folder / name).string();
}

std::string updated_label(std::int64_t updated_at_ms, std::int64_t now_ms) {
  const std::string age = relative_time::short_age(updated_at_ms, now_ms);
  if (age == "now") return "Updated just now";
  bool relative = age.size() >= 2;
  // Only digits followed by one unit letter take "ago": "5m" passes, while "Mar 3" fails at its
  // first character and is shown as it is.
  for (std::size_t i = 0; relative && i + 1 < age.size(); ++i) relative = age[i] >= '0' && age[i] <= '9';
  if (relative) {
    const char unit = age.back();
    relative = unit == 'm' || unit == 'h' || unit == 'd' || unit == 'w';
  }
  return relative ? "Updated " + age + " ago" : "Updated " + age;
}

}  // namespace dashboards
