// libcurl and libsndfile, loaded the first time they are called instead of when the program
// starts: with the libraries they bring (TLS, Kerberos, LDAP, SSH and the audio codecs) they are a
// fifth of the libraries the loader would map and link before the first frame, and neither the
// hub's HTTP nor the alert sounds are needed by then. (ALSA stays: SDL links it.) Each function here has the library's own
// name and signature and calls the library's function, found once.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <sndfile.h>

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
void* sndfile_library() {
  static void* lib = open_library("libsndfile.so.1");
  return lib;
}

template <typename F>
F find(void* lib, const char* name) {
  return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

// The HTTP client cannot work without libcurl: as when it was missing at start-up, the program ends.
template <typename F>
F curl_function(const char* name) {
  F f = find<F>(curl_library(), name);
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

// Without the sound libraries the alert sounds are skipped, as without an audio device.
SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user) {
  static auto f = find<SNDFILE* (*)(SF_VIRTUAL_IO*, int, SF_INFO*, void*)>(sndfile_library(), "sf_open_virtual");
  return f ? f(io, mode, info, user) : nullptr;
}
sf_count_t sf_readf_float(SNDFILE* file, float* out, sf_count_t frames) {
  static auto f = find<sf_count_t (*)(SNDFILE*, float*, sf_count_t)>(sndfile_library(), "sf_readf_float");
  return f ? f(file, out, frames) : 0;
}
int sf_close(SNDFILE* file) {
  static auto f = find<int (*)(SNDFILE*)>(sndfile_library(), "sf_close");
  return f ? f(file) : 0;
}

}  // extern "C"
