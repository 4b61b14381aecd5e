// libcurl, loaded the first time it is called instead of when the program starts: with the
// libraries it brings (TLS, Kerberos, LDAP, SSH, IDN) it is a fifth of the libraries the loader
// would map and link before the first frame, and the hub's HTTP is not needed by then. (The sound
// libraries stay: SDL links ALSA and PulseAudio, which links libsndfile.) Each function here has
// libcurl's own name and signature and calls libcurl's function, found once.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void* open_library(const char* name) {
  void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!lib) std::fprintf(stderr, "%s could not be loaded: %s\n", name, dlerror());
  return lib;
}

void* curl_library() {
  static void* lib = open_library("libcurl.so.4");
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

extern "C" {

CURLcode curl_global_init(long flags) {
  static auto f = curl_function<CURLcode (*)(long)>("curl_global_init");
  return f(flags);
}
CURL* curl_easy_init(void) {
  static auto f = curl_function<CURL* (*)()>("curl_easy_init");
  return f();
}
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
