// OpenSSL (TLS to remote hubs), libsodium (the relay's encryption), md4c and gumbo (markdown and
// HTML of the forges), loaded the first time they are called instead of when the program starts:
// six libraries the loader would otherwise map and link before the first frame (about 3 ms of it).
// Each function here has the library's own name and signature and calls the library's function,
// found once. Only the program links this file, its definitions hidden: the tests and the fixture
// hub link the libraries themselves.
//
// No waiting for the first frame here (unlike libcurl's): markdown may be drawn in it, on the main
// thread. A library that cannot be loaded ends the program with a message, as it would have at
// start.
#include <dlfcn.h>
#include <inttypes.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

// The C library's headers come first: only the wrapped libraries' declarations are hidden.
#pragma GCC visibility push(hidden)
#include <gumbo.h>
#include <md4c-html.h>
#include <md4c.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sodium.h>
#pragma GCC visibility pop

namespace {

void* library(const char* soname) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s could not be loaded: %s\n", soname, dlerror());
    std::abort();
  }
  return lib;
}

void* ssl() {
  static void* lib = library("libssl.so.3");
  return lib;
}
void* crypto() {
  static void* lib = library("libcrypto.so.3");
  return lib;
}
void* sodium() {
  static void* lib = library("libsodium.so.23");
  return lib;
}
void* md4c() {
  static void* lib = library("libmd4c.so.0");
  return lib;
}
void* md4c_html() {
  static void* lib = library("libmd4c-html.so.0");
  return lib;
}
void* gumbo() {
  static void* lib = library("libgumbo.so.1");
  return lib;
}

template <typename F>
F function(void* lib, const char* name) {
  F f = reinterpret_cast<F>(dlsym(lib, name));
  if (!f) {
    std::fprintf(stderr, "the loaded library has no %s\n", name);
    std::abort();
  }
  return f;
}

}  // namespace

// The function `name` of `lib`, with the parameters and arguments given.
#define CX_LAZY(lib, ret, name, params, args)                                  \
  ret name params {                                                            \
    static const auto f = function<decltype(&name)>(lib(), #name);             \
    return f args;                                                             \
  }

extern "C" {

CX_LAZY(ssl, SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* method), (method))
CX_LAZY(ssl, long, SSL_CTX_ctrl, (SSL_CTX* ctx, int cmd, long larg, void* parg), (ctx, cmd, larg, parg))
CX_LAZY(ssl, SSL_verify_cb, SSL_CTX_get_verify_callback, (const SSL_CTX* ctx), (ctx))
CX_LAZY(ssl, int, SSL_CTX_set_default_verify_paths, (SSL_CTX* ctx), (ctx))
CX_LAZY(ssl, uint64_t, SSL_CTX_set_options, (SSL_CTX* ctx, uint64_t op), (ctx, op))
CX_LAZY(ssl, void, SSL_CTX_set_verify, (SSL_CTX* ctx, int mode, SSL_verify_cb callback), (ctx, mode, callback))
CX_LAZY(ssl, int, SSL_accept, (SSL* s), (s))
CX_LAZY(ssl, int, SSL_connect, (SSL* s), (s))
CX_LAZY(ssl, long, SSL_ctrl, (SSL* s, int cmd, long larg, void* parg), (s, cmd, larg, parg))
CX_LAZY(ssl, void, SSL_free, (SSL* s), (s))
CX_LAZY(ssl, X509_VERIFY_PARAM*, SSL_get0_param, (SSL* s), (s))
CX_LAZY(ssl, int, SSL_get_error, (const SSL* s, int ret), (s, ret))
CX_LAZY(ssl, void*, SSL_get_ex_data, (const SSL* s, int idx), (s, idx))
CX_LAZY(ssl, int, SSL_get_shutdown, (const SSL* s), (s))
CX_LAZY(ssl, long, SSL_get_verify_result, (const SSL* s), (s))
CX_LAZY(ssl, SSL*, SSL_new, (SSL_CTX* ctx), (ctx))
CX_LAZY(ssl, int, SSL_read, (SSL* s, void* buf, int num), (s, buf, num))
CX_LAZY(ssl, void, SSL_set_bio, (SSL* s, BIO* rbio, BIO* wbio), (s, rbio, wbio))
CX_LAZY(ssl, int, SSL_set_ex_data, (SSL* s, int idx, void* data), (s, idx, data))
CX_LAZY(ssl, int, SSL_shutdown, (SSL* s), (s))
CX_LAZY(ssl, int, SSL_write, (SSL* s, const void* buf, int num), (s, buf, num))
CX_LAZY(ssl, const SSL_METHOD*, TLS_client_method, (void), ())

CX_LAZY(crypto, long, BIO_ctrl, (BIO* bp, int cmd, long larg, void* parg), (bp, cmd, larg, parg))
CX_LAZY(crypto, size_t, BIO_ctrl_pending, (BIO* b), (b))
CX_LAZY(crypto, int, BIO_free, (BIO* a), (a))
CX_LAZY(crypto, int, BIO_new_bio_pair, (BIO** bio1, size_t writebuf1, BIO** bio2, size_t writebuf2),
        (bio1, writebuf1, bio2, writebuf2))
CX_LAZY(crypto, int, BIO_read, (BIO* b, void* data, int dlen), (b, data, dlen))
CX_LAZY(crypto, int, BIO_write, (BIO* b, const void* data, int dlen), (b, data, dlen))
CX_LAZY(crypto, void, ERR_clear_error, (void), ())
CX_LAZY(crypto, unsigned long, ERR_get_error, (void), ())
CX_LAZY(crypto, const char*, ERR_reason_error_string, (unsigned long e), (e))
CX_LAZY(crypto, int, X509_VERIFY_PARAM_set1_host, (X509_VERIFY_PARAM* param, const char* name, size_t namelen),
        (param, name, namelen))
CX_LAZY(crypto, int, X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM* param, const char* ipasc), (param, ipasc))
CX_LAZY(crypto, const char*, X509_verify_cert_error_string, (long n), (n))

CX_LAZY(sodium, int, sodium_init, (void), ())
CX_LAZY(sodium, void, sodium_memzero, (void* const pnt, const size_t len), (pnt, len))
CX_LAZY(sodium, int, crypto_aead_chacha20poly1305_ietf_encrypt,
        (unsigned char* c, unsigned long long* clen_p, const unsigned char* m, unsigned long long mlen,
         const unsigned char* ad, unsigned long long adlen, const unsigned char* nsec, const unsigned char* npub,
         const unsigned char* k),
        (c, clen_p, m, mlen, ad, adlen, nsec, npub, k))
CX_LAZY(sodium, int, crypto_aead_chacha20poly1305_ietf_decrypt,
        (unsigned char* m, unsigned long long* mlen_p, unsigned char* nsec, const unsigned char* c,
         unsigned long long clen, const unsigned char* ad, unsigned long long adlen, const unsigned char* npub,
         const unsigned char* k),
        (m, mlen_p, nsec, c, clen, ad, adlen, npub, k))
CX_LAZY(sodium, int, crypto_hash_sha256_init, (crypto_hash_sha256_state* state), (state))
CX_LAZY(sodium, int, crypto_hash_sha256_update,
        (crypto_hash_sha256_state* state, const unsigned char* in, unsigned long long inlen), (state, in, inlen))
CX_LAZY(sodium, int, crypto_hash_sha256_final, (crypto_hash_sha256_state* state, unsigned char* out), (state, out))
CX_LAZY(sodium, int, crypto_scalarmult, (unsigned char* q, const unsigned char* n, const unsigned char* p), (q, n, p))
CX_LAZY(sodium, int, crypto_scalarmult_base, (unsigned char* q, const unsigned char* n), (q, n))

CX_LAZY(md4c, int, md_parse, (const MD_CHAR* text, MD_SIZE size, const MD_PARSER* parser, void* userdata),
        (text, size, parser, userdata))
CX_LAZY(md4c_html, int, md_html,
        (const MD_CHAR* input, MD_SIZE input_size, void (*process_output)(const MD_CHAR*, MD_SIZE, void*),
         void* userdata, unsigned parser_flags, unsigned renderer_flags),
        (input, input_size, process_output, userdata, parser_flags, renderer_flags))

CX_LAZY(gumbo, GumboOutput*, gumbo_parse_with_options, (const GumboOptions* options, const char* buffer, size_t length),
        (options, buffer, length))
CX_LAZY(gumbo, void, gumbo_destroy_output, (const GumboOptions* options, GumboOutput* output), (options, output))
CX_LAZY(gumbo, GumboAttribute*, gumbo_get_attribute, (const GumboVector* attrs, const char* name), (attrs, name))
CX_LAZY(gumbo, const char*, gumbo_normalized_tagname, (GumboTag tag), (tag))
CX_LAZY(gumbo, void, gumbo_tag_from_original_text, (GumboStringPiece* text), (text))

}  // extern "C"
