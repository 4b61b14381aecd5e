// libGLESv2 (and libGLdispatch, which it brings), loaded the first time a GL function is called
// instead of when the program starts: on X11 the first frames are drawn on the CPU and GL starts
// after them, on a thread, so the loader need not map and link them before the first frame. Each
// function here has GL's own name and signature and calls the library's function, found once.
// Only the program links this file, its definitions hidden: the tests link the library itself.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// The C library's headers come first: only GL's declarations are hidden.
#pragma GCC visibility push(hidden)
#include <GLES3/gl3.h>
#pragma GCC visibility pop

namespace {

// The static local runs its lambda once: the first caller, on whichever thread, loads the library
// while others arriving meanwhile wait for it, and later calls only read the handle. It never
// returns null, since a failed load ends the process inside the lambda. Nothing here closes the
// handle, so the function pointers taken from it and kept by the wrappers stay valid.
void* gles() {
  static void* lib = [] {
    // RTLD_NOW resolves the library's undefined symbols here, so one that cannot be resolved fails
    // this call rather than a later draw call. RTLD_LOCAL keeps its names out of the global scope:
    // they are reached through this handle.
    void* l = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    // A wrapper such as glClear returns nothing, so its caller could not be told that the library
    // is absent; the process stops here instead.
    if (!l) {
      // dlerror describes the latest failure and then clears it, so it is read once, before any
      // other dl call.
      std::fprintf(stderr, "libGLESv2.so.2 could not be loaded: %s\n", dlerror());
      std::abort();
    }
    return l;
  }();
  return lib;
}

// F cannot be deduced from the argument, so the caller names it: CX_GL passes the pointer type of
// the wrapper itself, which makes the cast agree with GL's header. The wrapper keeps the result in
// a static, so this runs once for each GL function called, not on every call.
template <typename F>
F function(const char* name) {
  // The first lookup of all is what loads the library, through gles(). Searching by handle covers
  // the library and its dependencies, not the program, so "glClear" finds the library's function
  // and not the wrapper of the same name, which would call itself forever.
  F f = reinterpret_cast<F>(dlsym(gles(), name));
  // Checked at a function's first call, not at load: a library without glTexStorage2D goes
  // unnoticed until something calls it.
  if (!f) {
    std::fprintf(stderr, "libGLESv2 has no %s\n", name);
    std::abort();
  }
  return f;
}

}  // namespace

// The function `name`, with the parameters and arguments given.
#define CX_GL(ret, name, params, args)                            \
  ret GL_APIENTRY name params {                                   \
    static const auto f = function<decltype(&name)>(#name);       \
    return f args;                                                \
  }

extern "C" {

// This line becomes glActiveTexture(GLenum texture), whose first call looks up "glActiveTexture"
// and whose later calls go straight to f(texture). The parentheses around both lists keep their
// commas from splitting the macro's arguments, and the second list is pasted after f as the call
// itself, so it must name the parameters in the same order. With a void result, `return f args` is
// still valid C++. A GL function newly used by the program needs its own entry.
CX_GL(void, glActiveTexture, (GLenum texture), (texture))
CX_GL(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
CX_GL(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
CX_GL(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
CX_GL(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
CX_GL(void, glBindVertexArray, (GLuint array), (array))
CX_GL(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
CX_GL(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage))
CX_GL(void, glClear, (GLbitfield mask), (mask))
CX_GL(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
CX_GL(void, glCompileShader, (GLuint shader), (shader))
CX_GL(GLuint, glCreateProgram, (void), ())
CX_GL(GLuint, glCreateShader, (GLenum type), (type))
CX_GL(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))
CX_GL(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))
CX_GL(void, glDeleteProgram, (GLuint program), (program))
CX_GL(void, glDeleteShader, (GLuint shader), (shader))
CX_GL(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
CX_GL(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays))
CX_GL(void, glDisable, (GLenum cap), (cap))
CX_GL(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
CX_GL(void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount),
      (mode, first, count, instancecount))
CX_GL(void, glEnable, (GLenum cap), (cap))
CX_GL(void, glEnableVertexAttribArray, (GLuint index), (index))
CX_GL(void, glFinish, (void), ())
CX_GL(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),
      (target, attachment, textarget, texture, level))
CX_GL(void, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
CX_GL(void, glGenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers))
CX_GL(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
CX_GL(void, glGenVertexArrays, (GLsizei n, GLuint* arrays), (n, arrays))
CX_GL(GLenum, glGetError, (void), ())
CX_GL(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog),
      (program, bufSize, length, infoLog))
CX_GL(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params))
CX_GL(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog),
      (shader, bufSize, length, infoLog))
CX_GL(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params))
CX_GL(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))
CX_GL(void, glLinkProgram, (GLuint program), (program))
CX_GL(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
CX_GL(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),
      (x, y, width, height, format, type, pixels))
CX_GL(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
CX_GL(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),
      (shader, count, string, length))
CX_GL(void, glTexImage2D,
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,
       GLenum type, const void* pixels),
      (target, level, internalformat, width, height, border, format, type, pixels))
CX_GL(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
CX_GL(void, glTexStorage2D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height),
      (target, levels, internalformat, width, height))
CX_GL(void, glTexSubImage2D,
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,
       GLenum type, const void* pixels),
      (target, level, xoffset, yoffset, width, height, format, type, pixels))
CX_GL(void, glUniform1i, (GLint location, GLint v0), (location, v0))
CX_GL(void, glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))
CX_GL(void, glUseProgram, (GLuint program), (program))
CX_GL(void, glVertexAttribDivisor, (GLuint index, GLuint divisor), (index, divisor))
CX_GL(void, glVertexAttribPointer,
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),
      (index, size, type, normalized, stride, pointer))
CX_GL(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

}  // extern "C"
