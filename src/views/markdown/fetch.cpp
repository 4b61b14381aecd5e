#include "views/markdown/fetch.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "api/client.h"
#include "base/unicode_text.h"
#include <cctype>
#include <string>
#include "gui/app.h"
#include "gui/window.h"
#include "remote/http_client.h"

namespace forge_text {
namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
                v3 = 0x7465646279746573ULL;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

struct FetchCache {
  std::mutex mutex;
  std::map<std::string, FetchState, std::less<>> entries;
};

FetchCache& cache() {
  static FetchCache* c = new FetchCache();
  return *c;
}

struct ClientSlot {
  std::mutex mutex;
  std::shared_ptr<const api::ApiClient> client;
  std::vector<std::shared_ptr<const api::ApiClient>> retired;
};

ClientSlot& slot() {
  static ClientSlot* s = new ClientSlot();
  return *s;
}

}  // namespace

std::uint64_t text_hash(std::initializer_list<std::string_view> texts) {
  SipState s;
  std::uint64_t total = 0;
  std::uint64_t word = 0;
  int filled = 0;
  auto push = [&](unsigned char byte) {
    word |= static_cast<std::uint64_t>(byte) << (8 * filled);
    ++total;
    if (++filled == 8) {
      s.compress(word);
      word = 0;
      filled = 0;
    }
  };
  for (std::string_view t : texts) {
    std::size_t i = 0;
    while (i < t.size()) {
      if (filled == 0 && t.size() - i >= 8) {
        std::uint64_t m;
        std::memcpy(&m, t.data() + i, 8);  // little-endian words, as the hash reads its bytes
        s.compress(m);
        total += 8;
        i += 8;
      } else {
        push(static_cast<unsigned char>(t[i++]));
      }
    }
    push(0xFF);
  }
  word |= (total & 0xFF) << 56;
  s.compress(word);
  s.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Consulted consult(const std::string& key, std::chrono::steady_clock::time_point now) {
  FetchCache& c = cache();
  std::lock_guard lock(c.mutex);
  auto it = c.entries.find(key);
  if (it != c.entries.end()) {
    const FetchState& st = it->second;
    bool stale = st.kind == FetchState::Kind::Failed && now >= st.failed_at &&
                 std::chrono::duration_cast<std::chrono::seconds>(now - st.failed_at) >= kRetryAfter;
    if (!stale) return {st, false};
  }
  FetchState pending;
  c.entries[key] = pending;
  return {pending, true};
}

void store(const std::string& key, FetchState state) {
  FetchCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.entries[key] = std::move(state);
}

void clear_fetch_cache() {
  FetchCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.entries.clear();
}

void fetch_in_background(std::string key, std::function<corvex::Result<FetchedBlock>()> fetch, gui::Window& window,
                         gui::App& cx) {
  gui::WindowId id = window.id();
  // The background executor's pool bounds the threads however many blocks a page holds; the
  // outcome is stored even when the window is gone, so the next window finds it.
  cx.spawn([key = std::move(key), fetch = std::move(fetch), id](gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([fetch] { return fetch(); });
      corvex::Result<FetchedBlock> r = co_await work;
      // Stored on the main thread with the app's clock, which the 15-second rule reads too.
      acx.update([&r, &key, id](gui::App& app) {
        FetchState st;
        if (r.ok()) {
          st.kind = FetchState::Kind::Ready;
          st.block = std::move(r.value());
        } else {
          st.kind = FetchState::Kind::Failed;
          st.message = r.error().message;
          st.failed_at = app.now();
        }
        store(key, std::move(st));
        app.update_window(id, [](gui::Window& w, gui::App&) { w.refresh(); });
      });
    }).detach();
}

void set_diagram_client(std::shared_ptr<const api::ApiClient> client) {
  ClientSlot& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.client && client && s.client->connection() == client->connection()) return;
  // A fetch on the pool may hold the last reference to the client it started with; a connection
  // released there would stop its own threads from one of them. Replaced clients are kept for
  // the run instead (one per host switch).
  if (s.client) s.retired.push_back(std::move(s.client));
  s.client = std::move(client);
}

std::shared_ptr<const api::ApiClient> diagram_client() {
  ClientSlot& s = slot();
  std::lock_guard lock(s.mutex);
  return s.client;
}

}  // namespace forge_text

namespace forge_text {

ImageAddress classify_image(std::string_view url) {
  ImageAddress a;
  if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) {
    a.kind = ImageAddress::Kind::Web;
    return a;
  }
  if (url.rfind("corvex-asset:", 0) != 0) return a;
  std::string_view rest = url.substr(13);
  std::size_t s1 = rest.find('/');
  if (s1 == std::string_view::npos) return a;
  std::size_t s2 = rest.find('/', s1 + 1);
  if (s2 == std::string_view::npos) return a;
  std::string_view enc = rest.substr(s2 + 1);
  std::string bytes;
  for (std::size_t i = 0; i < enc.size(); ++i) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (enc[i] == '%' && i + 2 < enc.size() && hex(enc[i + 1]) && hex(enc[i + 2])) {
      bytes += static_cast<char>(std::stoi(std::string(enc.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      bytes += enc[i];
    }
  }
  std::string path;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t at = i;
    char32_t c = unicode_text::next(bytes, i);
    if (c == 0xFFFD && !(bytes.compare(at, 3, "\xEF\xBF\xBD") == 0)) unicode_text::append(path, c);
    else path.append(bytes, at, i - at);
  }
  // Only paths below the pane's folder: an address in a body cannot climb out of it.
  if (path.empty() || path.front() == '/' || path.front() == '\\') return a;
  std::size_t s = 0;
  while (true) {
    std::size_t e = path.find_first_of("/\\", s);
    if (path.substr(s, e == std::string::npos ? std::string::npos : e - s) == "..") return a;
    if (e == std::string::npos) break;
    s = e + 1;
  }
  a.kind = ImageAddress::Kind::Asset;
  a.pane = std::string(rest.substr(0, s1));
  a.path = std::move(path);
  return a;
}

}  // namespace forge_text

namespace forge_text {

corvex::Result<std::string> fetch_web_image(const std::string& url, std::size_t limit, std::chrono::milliseconds overall) {
  corvex::remote::HttpRequest req;
  req.method = "GET";
  req.url = url;
  req.headers = {{"user-agent", "corvex-desktop"}};
  std::string body;
  std::uint16_t status = 0;
  bool late = false;
  auto deadline = std::chrono::steady_clock::now() + overall;
  corvex::remote::HttpStreamCallbacks cb;
  cb.on_head = [&status](std::uint16_t s, const std::string&) { status = s; };
  // Reading ends at the limit, at the deadline, or at once on an error status: a huge or endless
  // answer costs no more than the limit.
  cb.stop = [&] {
    if (status < 200 || status >= 300 || body.size() >= limit) return true;
    if (std::chrono::steady_clock::now() > deadline) return late = true;
    return false;
  };
  cb.sink = [&body, limit](std::string_view piece) { body.append(piece.substr(0, limit - body.size())); };
  auto r = corvex::remote::http_stream_exchange(req, std::chrono::seconds(10), overall, std::move(cb));
  if (!r.ok()) return corvex::Error(r.error().message);
  if (*r < 200 || *r >= 300) return corvex::Error(url + ": status " + std::to_string(*r));
  if (late) return corvex::Error(url + ": timed out");
  return body;
}

}  // namespace forge_text
