// libcurl, loaded the first time it is called instead of when the program starts: with the
// libraries it brings (TLS, Kerberos, LDAP, SSH, IDN) it is a fifth of the libraries the loader
// would map and link before the first frame, and the hub's HTTP is not needed by then. (The sound
// libraries stay: SDL links ALSA and PulseAudio, which links libsndfile.) Each function here has
// libcurl's own name and signature and calls libcurl's function, found once.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "main/lazy_libraries.h"

namespace {

std::mutex g_gate_mutex;
std::condition_variable g_gate;
bool g_held = false;

void wait_for_gate() {
  std::unique_lock lock(g_gate_mutex);
  g_gate.wait_for(lock, std::chrono::seconds(2), [] { return !g_held; });
}

void* open_library(const char* name) {
  wait_for_gate();
  void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!lib) std::fprintf(stderr, "%s could not be loaded: %s\n", name, dlerror());
  return lib;
}

// curl_global_init is asked for when the HTTP client is made, while the first view is built:
// it runs, with the flags asked for, when the library is loaded for the first transfer (on the
// thread that makes it, off the main thread).
std::atomic<long> g_global_flags{-1};

void* curl_library() {
  static void* lib = [] {
    void* l = open_library("libcurl.so.4");
    const long flags = g_global_flags.load();
    if (l && flags >= 0)
      if (auto init = reinterpret_cast<CURLcode (*)(long)>(dlsym(l, "curl_global_init")))
        if (CURLcode code = init(flags); code != CURLE_OK) std::fprintf(stderr, "libcurl does not start (%d)\n", int(code));
    return l;
  }();
  return lib;
}

// The HTTP client cannot work without libcurl: as when it was missing at start-up, the program ends.
template <typename F>
F curl_function(const char* name) {
  void* lib = curl_library();
  F f = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  if (!f) {
    std::fprintf(stderr, "libcurl has no %s\n", name);
    std::abort();
  }
  return f;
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

}  // namespace lazy_libraries

extern "C" {

CURLcode curl_global_init(long flags) {
  g_global_flags.store(flags);
  return CURLE_OK;
}
CURL* curl_easy_init(void) {
  static auto f = curl_function<CURL* (*)()>("curl_easy_init");
  return f();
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
  va_list args;
  va_start(args, option);
  void* value = va_arg(args, void*);
  va_end(args);
  return f(handle, option, value);
}
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  static auto f = curl_function<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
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
  return f(handle);
}
void curl_easy_reset(CURL* handle) {
  static auto f = curl_function<void (*)(CURL*)>("curl_easy_reset");
  f(handle);
}
void curl_easy_cleanup(CURL* handle) {
  static auto f = curl_function<void (*)(CURL*)>("curl_easy_cleanup");
  f(handle);
}
const char* curl_easy_strerror(CURLcode code) {
  static auto f = curl_function<const char* (*)(CURLcode)>("curl_easy_strerror");
  return f(code);
}
struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  static auto f = curl_function<struct curl_slist* (*)(struct curl_slist*, const char*)>("curl_slist_append");
  return f(list, text);
}
void curl_slist_free_all(struct curl_slist* list) {
  static auto f = curl_function<void (*)(struct curl_slist*)>("curl_slist_free_all");
  f(list);
}

}  // extern "C"
