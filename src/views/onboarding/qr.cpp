/*
 * Turns a text into a square grid of modules with libqrencode, which is opened at run time instead
 * of being linked. encode_qr gets the two functions from library(), and a load failure kept there
 * becomes the error of each call.
 */
#include "views/onboarding/qr.h"

#include <dlfcn.h>
#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace onboarding {

namespace {

struct Library {
  QRcode* (*encode)(const char*, int, QRecLevel, QRencodeMode, int) = nullptr;
  void (*free)(QRcode*) = nullptr;
  std::string error;
};

const Library& library() {
  // A local static is set up once even when several threads arrive together; a failed load is
  // remembered too and not tried again.
  static const Library lib = [] {
    Library l;
    void* handle = dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      l.error = std::string("libqrencode.so.4 could not be loaded: ") + (why ? why : "unknown error");
      return l;
    }
    l.encode = reinterpret_cast<decltype(l.encode)>(dlsym(handle, "QRcode_encodeString"));
    l.free = reinterpret_cast<decltype(l.free)>(dlsym(handle, "QRcode_free"));
    if (!l.encode || !l.free) l.error = "libqrencode has no QRcode_encodeString";
    return l;
  }();
  return lib;
}

}  // namespace

corvex::Result<PairingQr> encode_qr(std::string_view text) {
  const Library& lib = library();
  if (!lib.error.empty()) return corvex::Error(lib.error);
  // The encoder reads a C string and would stop at the NUL, giving a code for a shortened link.
  if (text.find('\0') != std::string_view::npos) return corvex::Error("the link holds a NUL byte");
  std::string copy(text);
  // Cleared so that an older error is not taken for the encoder's.
  errno = 0;
  // Version 0: the smallest that holds the data; 8-bit hint with case kept lets the encoder pick
  // the segment modes.
  QRcode* code = lib.encode(copy.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) {
    if (errno == ERANGE) return corvex::Error("data too long");
    return corvex::Error(errno ? std::strerror(errno) : "the QR code could not be made");
  }
  PairingQr qr;
  qr.width = static_cast<std::uint32_t>(code->width);
  const std::size_t n = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
  qr.modules.resize(n);
  // Bit 0 tells dark from light; the other bits are dropped, so 0x03 becomes 1.
  for (std::size_t i = 0; i < n; ++i) qr.modules[i] = code->data[i] & 1;
  lib.free(code);
  return qr;
}

}  // namespace onboarding
