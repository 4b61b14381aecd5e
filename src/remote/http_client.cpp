#include "remote/http_client.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "remote/hub_answer.h"
#include "remote/http_stream.h"
#include "remote/text.h"

namespace corvex::remote {

namespace {
void global_init() {
  static const CURLcode once = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)once;
}

struct Headers {
  curl_slist* list = nullptr;
  ~Headers() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

struct Transfer {
  CURL* handle = nullptr;
  std::string content_type;
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  size_t head_bytes = 0;            // of the current answer's head
  std::optional<std::string> over;  // the limit the host broke, which ended the transfer
  bool cut = false;                 // the rest of the body is not read: see collect
  const AnswerCheck* check = nullptr;
};

bool is_2xx(long status) { return status >= 200 && status <= 299; }

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.substr(0, 5) == "HTTP/") {  // a new answer after a redirect
    t->content_type.clear();
    t->head_bytes = 0;
  }
  // Endless header lines would otherwise hold a streamed exchange, which has no overall limit.
  t->head_bytes += line.size();
  if (t->head_bytes > http_stream::kMaxHead) {
    t->over = "the host's answer has no end to its headers";
    return 0;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos && ascii_lower(trim_ascii(line.substr(0, colon))) == "content-type") {
    t->content_type = std::string(trim_ascii(line.substr(colon + 1)));
  }
  return size * n;
}

// Sets what every exchange shares: method, URL, headers, body, redirects, time-outs.
void prepare(CURL* h, const HttpRequest& req, Headers& headers, Transfer& t, std::chrono::milliseconds connect) {
  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.error);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
  // The roots OpenSSL's environment names, as the WebSocket client takes them; else curl's store.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(h, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(h, CURLOPT_CAPATH, dir);
  // A request that may change something goes out on a connection of its own: on a pooled one that
  // the host closed after reading it, curl would quietly send it a second time.
  if (req.method != "GET" && req.method != "HEAD") curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  if (req.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (req.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else if (req.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  bool has_type = false;
  for (const auto& [name, value] : req.headers) {
    headers.add(name + ": " + value);
    if (ascii_lower(name) == "content-type") has_type = true;
  }
  if (req.body && !has_type) headers.add("Content-Type:");  // curl would add a form type
  headers.add("Expect:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
}

Error curl_error(CURLcode code, const Transfer& t) {
  if (t.over) return fail(*t.over);
  if (t.error[0]) return fail(t.error);
  return fail(curl_easy_strerror(code));
}

// The announced length in one block: growing by doubling would hold a large answer twice over
// while it is copied. Held back until a checked start has passed.
void reserve_announced(Transfer& t) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
      static_cast<std::uint64_t>(length) <= kMaxAnswerBody)
    t.body.reserve(static_cast<size_t>(length));
}

size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  long status = 0;
  curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
  if (!is_2xx(status)) {
    if (!keep_error_body(t->body, std::string_view(data, size * n))) return size * n;
    t->cut = true;
    return 0;  // ends the transfer with the answer as kept
  }
  if (t->body.size() + size * n > kMaxAnswerBody) {
    t->over = kAnswerTooLarge;
    return 0;  // aborts the transfer
  }
  const size_t before = t->body.size();
  const bool checking = reaches_check(t->check, before, before + size * n);
  if (before == 0 && !(t->check && *t->check)) reserve_announced(*t);
  t->body.append(data, size * n);
  if (checking) {
    if (!(*t->check)(t->body)) {
      t->cut = true;
      return 0;  // ends the transfer with the start as kept
    }
    reserve_announced(*t);
  }
  return size * n;
}
}  // namespace

std::string media_type(std::string_view content_type) {
  std::string_view t = trim_ascii(content_type.substr(0, content_type.find(';')));
  if (t.empty()) return "text/plain";
  return std::string(t);
}

HttpAgent::HttpAgent(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds overall_timeout)
    : connect_timeout_(connect_timeout), overall_timeout_(overall_timeout) {
  global_init();
}

HttpAgent::~HttpAgent() {
  for (void* h : idle_) curl_easy_cleanup(static_cast<CURL*>(h));
}

void* HttpAgent::take_handle() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      void* h = idle_.back();
      idle_.pop_back();
      return h;
    }
  }
  return curl_easy_init();
}

void HttpAgent::give_back(void* handle) {
  curl_easy_reset(static_cast<CURL*>(handle));  // keeps the connection cache
  std::lock_guard lock(mutex_);
  idle_.push_back(handle);
}

Result<HttpResponse> HttpAgent::send(const HttpRequest& req, bool* answered) {
  CURL* h = static_cast<CURL*>(take_handle());
  if (!h) return fail("the HTTP client could not start");
  Headers headers;
  Transfer t;
  t.handle = h;
  t.check = req.check;
  prepare(h, req, headers, t, connect_timeout_);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.value_or(overall_timeout_).count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  // An announced length over the limit fails before any of the body is read.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBody));
  CURLcode code = curl_easy_perform(h);
  if (code == CURLE_FILESIZE_EXCEEDED) t.over = kAnswerTooLarge;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  give_back(h);
  if (answered) *answered = status != 0;
  if (code != CURLE_OK && !(t.cut && code == CURLE_WRITE_ERROR)) return curl_error(code, t);
  HttpResponse res;
  res.status = static_cast<uint16_t>(status);
  res.content_type = std::move(t.content_type);
  res.body = std::move(t.body);
  return res;
}

namespace {
struct StreamTransfer : Transfer {
  HttpStreamCallbacks* cb = nullptr;
  bool head_sent = false;
  bool stopped = false;
};

size_t stream_piece(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<StreamTransfer*>(user);
  if (!t->head_sent) {
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    t->head_sent = true;
    if (t->cb->on_head) t->cb->on_head(static_cast<uint16_t>(status), t->content_type);
  }
  if (t->cb->stop && t->cb->stop()) {
    t->stopped = true;
    return 0;  // aborts the transfer
  }
  if (t->cb->sink) t->cb->sink(std::string_view(data, size * n));
  return size * n;
}

// Called about once a second while the transfer waits too, so once the body has begun a stop
// needs no further byte to arrive (before the head, callers' checks have nothing to judge).
int stream_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<StreamTransfer*>(user);
  if (!t->head_sent || !t->cb->stop || !t->cb->stop()) return 0;
  t->stopped = true;
  return 1;  // aborts the transfer
}
}  // namespace

Result<uint16_t> http_stream_exchange(const HttpRequest& req, std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds read_timeout, HttpStreamCallbacks cb) {
  global_init();
  CURL* h = curl_easy_init();
  if (!h) return fail("the HTTP client could not start");
  Headers headers;
  StreamTransfer t;
  t.handle = h;
  t.cb = &cb;
  prepare(h, req, headers, t, connect_timeout);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, stream_piece);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stream_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  // A silent transfer: under one byte per second for the whole read time-out.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<int64_t>(1, read_timeout.count() / 1000)));
  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(h);
  if (t.stopped) return static_cast<uint16_t>(status);
  if (code != CURLE_OK) return curl_error(code, t);
  if (!t.head_sent && cb.on_head) cb.on_head(static_cast<uint16_t>(status), t.content_type);
  return static_cast<uint16_t>(status);
}

StreamResult stream_answer(const HttpRequest& req, std::chrono::milliseconds idle_limit,
                           const std::function<bool()>& stop, const ChunkSink& sink,
                           const std::function<void(uint16_t)>& on_status) {
  std::optional<HubAnswer> failed;  // an answer of 400 or more
  bool kept = false;                // its kept body is full
  std::optional<Error> broken;      // the sink's error, which ends the transfer
  HttpStreamCallbacks cb;
  cb.on_head = [&](uint16_t status, const std::string& type) {
    if (status >= 400) failed = HubAnswer{media_type(type), {}, status};
    else if (on_status) on_status(status);
  };
  cb.stop = [&] { return broken || kept || (!failed && stop && stop()); };
  cb.sink = [&](std::string_view piece) {
    if (broken || kept) return;
    if (failed) {
      kept = keep_error_body(failed->body, piece);
    } else if (sink) {
      if (auto r = sink(piece); !r) broken = r.take_error();
    }
  };
  auto status = http_stream_exchange(req, std::chrono::seconds(5), idle_limit, std::move(cb));
  if (broken) return std::move(*broken);
  if (!status) return status.take_error();
  if (failed) return StreamOutcome(std::move(*failed));
  return StreamOutcome(Finished{});
}

}  // namespace corvex::remote
