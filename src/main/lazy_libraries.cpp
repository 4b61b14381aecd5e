// libcurl, loaded the first time it is called instead of when the program starts: with the
// libraries it brings (TLS, Kerberos, LDAP, SSH, IDN) it is a fifth of the libraries the loader
// would map and link before the first frame, and the hub's HTTP is not needed by then. (The sound
// libraries stay: SDL links ALSA and PulseAudio, which links libsndfile.) Each function here has
// libcurl's own name and signature and calls libcurl's function, found once.
//
// libsecret too, with GIO and the libraries GIO brings: host tokens are read when the host list is
// loaded, off the first frame. Without it a token cannot be read or kept, and each call says so.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "main/lazy_libraries.h"

namespace {

std::mutex g_gate_mutex;
std::condition_variable g_gate;
bool g_held = false;

void wait_for_gate() {
  std::unique_lock lock(g_gate_mutex);
  g_gate.wait_for(lock, std::chrono::seconds(2), [] { return !g_held; });
}

// Loads run one at a time under this lock; once the program is closing none starts (a library
// that initialises itself, as libcurl's TLS does, while exit runs the handlers it registers
// crashed the process), and one under way has ended when `close` returns.
std::mutex g_load_mutex;
bool g_closing = false;

bool closing() {
  std::lock_guard lock(g_load_mutex);
  return g_closing;
}

// curl_global_init is asked for when the HTTP client is made, while the first view is built:
// it runs, with the flags asked for, when the library is loaded for the first transfer (on the
// thread that makes it, off the main thread).
std::atomic<long> g_global_flags{-1};

// libcurl, loaded and started once; null when the program closed before it was needed.
void* curl_library() {
  wait_for_gate();
  std::lock_guard lock(g_load_mutex);
  static void* lib = nullptr;
  static bool tried = false;
  if (tried || g_closing) return lib;
  tried = true;
  lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "libcurl.so.4 could not be loaded: %s\n", dlerror());
    return lib;
  }
  const long flags = g_global_flags.load();
  if (flags >= 0)
    if (auto init = reinterpret_cast<CURLcode (*)(long)>(dlsym(lib, "curl_global_init")))
      if (CURLcode code = init(flags); code != CURLE_OK) std::fprintf(stderr, "libcurl does not start (%d)\n", int(code));
  return lib;
}

// The HTTP client cannot work without libcurl: as when it was missing at start-up, the program
// ends. Null only once the program is closing: the call then fails.
template <typename F>
F curl_function(const char* name) {
  void* lib = curl_library();
  if (!lib && closing()) return nullptr;
  F f = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  if (!f) {
    std::fprintf(stderr, "libcurl has no %s\n", name);
    std::abort();
  }
  return f;
}

// libsecret is called on whichever thread reads the host list: no waiting for the first frame.
struct Secret {
  void* lib = nullptr;
  std::string error;
};

const Secret& secret_library() {
  static const Secret closed{nullptr, "the program is closing"};
  std::lock_guard lock(g_load_mutex);
  static Secret secret;
  static bool tried = false;
  if (tried) return secret;
  if (g_closing) return closed;
  tried = true;
  secret.lib = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!secret.lib) {
    const char* why = dlerror();
    secret.error = std::string("libsecret-1.so.0 could not be loaded: ") + (why ? why : "unknown error");
    std::fprintf(stderr, "%s\n", secret.error.c_str());
  }
  return secret;
}

// The function, or null when the library or it is missing; `missing` then says why, as libsecret would.
template <typename F>
F secret_function(const char* name) {
  const Secret& secret = secret_library();
  return secret.lib ? reinterpret_cast<F>(dlsym(secret.lib, name)) : nullptr;
}

void missing(const char* name, GError** error) {
  const Secret& secret = secret_library();
  const std::string why = secret.lib ? std::string("libsecret has no ") + name : secret.error;
  g_set_error(error, g_quark_from_static_string("corvex-secret-library"), 1, "%s", why.c_str());
}

}  // namespace

namespace lazy_libraries {

void hold() {
  std::lock_guard lock(g_gate_mutex);
  g_held = true;
}

void release() {
  {
    std::lock_guard lock(g_gate_mutex);
    g_held = false;
  }
  g_gate.notify_all();
}

void close() {
  release();
  std::lock_guard lock(g_load_mutex);
  g_closing = true;
}

}  // namespace lazy_libraries

extern "C" {

CURLcode curl_global_init(long flags) {
  g_global_flags.store(flags);
  return CURLE_OK;
}
CURL* curl_easy_init(void) {
  static auto f = curl_function<CURL* (*)()>("curl_easy_init");
  return f ? f() : nullptr;
}
// The last named parameter is an enum, as libcurl declares it (and reads its own arguments so):
// clang warns that va_start after a promoted type is undefined, which it is not for an int enum.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
// The option's one argument is a long, a pointer, a curl_off_t or a function pointer: each is one
// machine word, passed on as it came.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  static auto f = curl_function<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
  if (!f) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  void* value = va_arg(args, void*);
  va_end(args);
  return f(handle, option, value);
}
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  static auto f = curl_function<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
  if (!f) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return f(handle, info, out);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
CURLcode curl_easy_perform(CURL* handle) {
  static auto f = curl_function<CURLcode (*)(CURL*)>("curl_easy_perform");
  return f ? f(handle) : CURLE_FAILED_INIT;
}
void curl_easy_reset(CURL* handle) {
  static auto f = curl_function<void (*)(CURL*)>("curl_easy_reset");
  if (f) f(handle);
}
void curl_easy_cleanup(CURL* handle) {
  static auto f = curl_function<void (*)(CURL*)>("curl_easy_cleanup");
  if (f) f(handle);
}
const char* curl_easy_strerror(CURLcode code) {
  static auto f = curl_function<const char* (*)(CURLcode)>("curl_easy_strerror");
  return f ? f(code) : "the program is closing";
}
struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  static auto f = curl_function<struct curl_slist* (*)(struct curl_slist*, const char*)>("curl_slist_append");
  return f ? f(list, text) : nullptr;
}
void curl_slist_free_all(struct curl_slist* list) {
  static auto f = curl_function<void (*)(struct curl_slist*)>("curl_slist_free_all");
  if (f) f(list);
}

gchar* secret_password_lookupv_sync(const SecretSchema* schema, GHashTable* attributes, GCancellable* cancellable,
                                    GError** error) {
  using F = gchar* (*)(const SecretSchema*, GHashTable*, GCancellable*, GError**);
  static const auto f = secret_function<F>("secret_password_lookupv_sync");
  if (!f) return missing("secret_password_lookupv_sync", error), nullptr;
  return f(schema, attributes, cancellable, error);
}
gboolean secret_password_storev_sync(const SecretSchema* schema, GHashTable* attributes, const gchar* collection,
                                     const gchar* label, const gchar* password, GCancellable* cancellable, GError** error) {
  using F = gboolean (*)(const SecretSchema*, GHashTable*, const gchar*, const gchar*, const gchar*, GCancellable*, GError**);
  static const auto f = secret_function<F>("secret_password_storev_sync");
  if (!f) return missing("secret_password_storev_sync", error), FALSE;
  return f(schema, attributes, collection, label, password, cancellable, error);
}
GList* secret_password_searchv_sync(const SecretSchema* schema, GHashTable* attributes, SecretSearchFlags flags,
                                    GCancellable* cancellable, GError** error) {
  using F = GList* (*)(const SecretSchema*, GHashTable*, SecretSearchFlags, GCancellable*, GError**);
  static const auto f = secret_function<F>("secret_password_searchv_sync");
  if (!f) return missing("secret_password_searchv_sync", error), nullptr;
  return f(schema, attributes, flags, cancellable, error);
}
gboolean secret_password_clearv_sync(const SecretSchema* schema, GHashTable* attributes, GCancellable* cancellable,
                                     GError** error) {
  using F = gboolean (*)(const SecretSchema*, GHashTable*, GCancellable*, GError**);
  static const auto f = secret_function<F>("secret_password_clearv_sync");
  if (!f) return missing("secret_password_clearv_sync", error), FALSE;
  return f(schema, attributes, cancellable, error);
}
// Only what the calls above returned reaches these two: libsecret is loaded by then.
void secret_password_free(gchar* password) {
  static const auto f = secret_function<void (*)(gchar*)>("secret_password_free");
  if (f) f(password);
}
GHashTable* secret_retrievable_get_attributes(SecretRetrievable* self) {
  static const auto f = secret_function<GHashTable* (*)(SecretRetrievable*)>("secret_retrievable_get_attributes");
  return f ? f(self) : nullptr;
}

}  // extern "C"
