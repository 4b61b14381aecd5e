# corvex_embed(TARGET name NAMESPACE ns ENTRIES lookup-path file [lookup-path file ...])
#
# Makes a static library `name` that holds each file's bytes in read-only data (assembled with
# .incbin, so large fonts cost no generated source) and a header "<name>.h" with:
#   namespace ns {
#     struct File { std::string_view path; std::span<const unsigned char> bytes; };
#     std::span<const File> files();                       // sorted by path
#     const File* find(std::string_view path);             // nullptr when absent
#   }
# Every blob is followed by one NUL byte that `bytes` does not count, so text files can be read
# as C strings. A change to any embedded file rebuilds the library.
function(corvex_embed)
  cmake_parse_arguments(E "" "TARGET;NAMESPACE" "ENTRIES" ${ARGN})
  list(LENGTH E_ENTRIES n)
  math(EXPR odd "${n} % 2")
  if(odd)
    message(FATAL_ERROR "corvex_embed(${E_TARGET}): ENTRIES must be pairs of lookup path and file")
  endif()

  set(pairs "")
  set(index 0)
  while(index LESS n)
    list(GET E_ENTRIES ${index} lookup)
    math(EXPR next "${index} + 1")
    list(GET E_ENTRIES ${next} file)
    get_filename_component(file "${file}" ABSOLUTE)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "corvex_embed(${E_TARGET}): ${file} does not exist")
    endif()
    list(APPEND pairs "${lookup}|${file}")
    math(EXPR index "${index} + 2")
  endwhile()
  list(SORT pairs)

  set(out "${CMAKE_CURRENT_BINARY_DIR}/${E_TARGET}_embed")
  set(asm "")
  set(decls "")
  set(table "")
  set(deps "")
  set(i 0)
  foreach(pair IN LISTS pairs)
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 lookup)
    list(GET parts 1 file)
    string(REPLACE "\\" "\\\\" file_escaped "${file}")
    string(REPLACE "\"" "\\\"" file_escaped "${file_escaped}")
    set(sym "corvex_embed_${E_TARGET}_${i}")
    string(APPEND asm
      "    \".balign 16\\n\"\n"
      "    \".global ${sym}\\n.hidden ${sym}\\n${sym}:\\n\"\n"
      "    \".incbin \\\"${file_escaped}\\\"\\n\"\n"
      "    \".global ${sym}_end\\n.hidden ${sym}_end\\n${sym}_end:\\n.byte 0\\n\"\n")
    string(APPEND decls "extern const unsigned char ${sym}[];\nextern const unsigned char ${sym}_end[];\n")
    string(APPEND table "    {\"${lookup}\", {${sym}, static_cast<std::size_t>(${sym}_end - ${sym})}},\n")
    list(APPEND deps "${file}")
    math(EXPR i "${i} + 1")
  endforeach()

  set(header_text "#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace ${E_NAMESPACE} {

struct File {
  std::string_view path;
  std::span<const unsigned char> bytes;
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Every embedded file, sorted by path.
std::span<const File> files();
// The file embedded under `path`, or nullptr.
const File* find(std::string_view path);

}  // namespace ${E_NAMESPACE}
")
  set(source_text "#include \"${E_TARGET}.h\"
#include <algorithm>
#include <array>

__asm__(
    \".section .rodata\\n\"
${asm}    \".previous\\n\");

extern \"C\" {
${decls}}

namespace ${E_NAMESPACE} {
namespace {
const File kFiles[] = {
${table}    {\"\", {}},
};
constexpr std::size_t kCount = sizeof(kFiles) / sizeof(kFiles[0]) - 1;
}  // namespace

std::span<const File> files() { return {kFiles, kCount}; }

const File* find(std::string_view path) {
  auto all = files();
  auto it = std::lower_bound(all.begin(), all.end(), path,
                             [](const File& f, std::string_view p) { return f.path < p; });
  return it != all.end() && it->path == path ? &*it : nullptr;
}

}  // namespace ${E_NAMESPACE}
")
  file(CONFIGURE OUTPUT "${out}/${E_TARGET}.h" CONTENT "${header_text}" @ONLY)
  file(CONFIGURE OUTPUT "${out}/${E_TARGET}.cpp" CONTENT "${source_text}" @ONLY)
  add_library(${E_TARGET} STATIC "${out}/${E_TARGET}.cpp")
  target_include_directories(${E_TARGET} PUBLIC "${out}")
  set_source_files_properties("${out}/${E_TARGET}.cpp" PROPERTIES OBJECT_DEPENDS "${deps}")
endfunction()
