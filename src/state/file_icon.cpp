/*
 * Picks an icon and its colours for a file from its name alone, without looking at the file.
 * `for_name` cuts off the folders, lower-cases the rest and tries whole names first, then suffixes
 * from longest to shortest. Both lookup tables give only a kind name, which `kind` resolves to the
 * full record, so many extensions share one icon. A name that matches nothing gets the default
 * record.
 */
#include "state/file_icon.h"

#include <array>
#include <string>

#include "base/unicode_text.h"

namespace file_icon {

namespace {

// The order matters in one place: `kind` falls back to index 5, which must remain the "default"
// row. When a row is added or removed, the array size has to follow, and so does that index if the
// row comes before it.
constexpr std::array<FileKind, 23> kKinds{{
    {"bash", "icons/file-types/bash.svg", "#199f43", "#5ecc71"},
    {"c", "icons/file-types/c.svg", "#1a85d4", "#69b1ff"},
    {"cpp", "icons/file-types/cpp.svg", "#1a85d4", "#69b1ff"},
    {"css", "icons/file-types/css.svg", "#693acf", "#9d6afb"},
    {"database", "icons/file-types/database.svg", "#a631be", "#d568ea"},
    {"default", "icons/file-types/default.svg", "#84848a", "#adadb1"},
    {"font", "icons/file-types/font.svg", "#84848a", "#adadb1"},
    {"git", "icons/file-types/git.svg", "#84848a", "#adadb1"},
    {"go", "icons/file-types/go.svg", "#1ca1c7", "#68cdf2"},
    {"html", "icons/file-types/html.svg", "#d47628", "#ffa359"},
    {"image", "icons/file-types/image.svg", "#d32a61", "#ff678d"},
    {"javascript", "icons/file-types/javascript.svg", "#d5a910", "#ffd452"},
    {"json", "icons/file-types/json.svg", "#d47628", "#ffa359"},
    {"markdown", "icons/file-types/markdown.svg", "#199f43", "#5ecc71"},
    {"mcp", "icons/file-types/mcp.svg", "#17a5af", "#64d1db"},
    {"python", "icons/file-types/python.svg", "#1a85d4", "#69b1ff"},
    {"ruby", "icons/file-types/ruby.svg", "#d52c36", "#ff6762"},
    {"rust", "icons/file-types/rust.svg", "#d47628", "#ffa359"},
    {"swift", "icons/file-types/swift.svg", "#d47628", "#ffa359"},
    {"table", "icons/file-types/table.svg", "#17a5af", "#64d1db"},
    {"text", "icons/file-types/text.svg", "#84848a", "#adadb1"},
    {"typescript", "icons/file-types/typescript.svg", "#1a85d4", "#69b1ff"},
    {"zip", "icons/file-types/zip.svg", "#d47628", "#ffa359"},
}};

// Scans the table for an exact match. A kind name in the lookup tables without a row here would
// quietly show the default icon, so a new kind needs its row as well.
const FileKind& kind(std::string_view name) {
  for (const FileKind& k : kKinds)
    if (k.kind == name) return k;
  return kKinds[5];
}

struct Named {
  std::string_view key;
  std::string_view kind;
};

// Matched against the whole lower-cased base name, so keys must be lower case. This is the only
// way to recognise names without a dot, such as "Gemfile", and dot files such as ".gitignore"
// whose suffix is not in `kExtensions`.
constexpr std::array<Named, 12> kSpecial{{
    {".bash_profile", "bash"}, {".bashrc", "bash"}, {".gitattributes", "git"}, {".gitignore", "git"},
    {".gitkeep", "git"},       {".gitmodules", "git"}, {".zprofile", "bash"},    {".zshenv", "bash"},
    {".zshrc", "bash"},        {"gemfile", "ruby"},    {"rakefile", "ruby"},     {"readme.md", "markdown"},
}};

// Keys are lower case and have no leading dot. A key may hold dots of its own, such as
// "env.local", and the order of rows does not matter because no key appears twice.
constexpr std::array<Named, 100> kExtensions{{
    {"7z", "zip"}, {"avif", "image"}, {"bash", "bash"}, {"bmp", "image"}, {"bz2", "zip"}, {"c", "c"}, {"cc", "cpp"},
    {"cfg", "text"}, {"cjs", "javascript"}, {"conf", "text"}, {"cpp", "cpp"}, {"csh", "bash"}, {"css", "css"},
    {"csv", "table"}, {"cts", "typescript"}, {"cxx", "cpp"}, {"db", "database"}, {"editorconfig", "text"}, {"env", "text"},
    {"env.development", "text"}, {"env.local", "text"}, {"env.production", "text"}, {"eot", "font"}, {"erb", "ruby"},
    {"fish", "bash"}, {"gemspec", "ruby"}, {"gif", "image"}, {"go", "go"}, {"gz", "zip"}, {"h", "c"}, {"hh", "cpp"},
    {"hpp", "cpp"}, {"htm", "html"}, {"html", "html"}, {"hxx", "cpp"}, {"icns", "image"}, {"ico", "image"}, {"ini", "text"},
    {"inl", "cpp"}, {"jar", "zip"}, {"jpeg", "image"}, {"jpg", "image"}, {"js", "javascript"}, {"json", "json"},
    {"json5", "json"}, {"jsonc", "json"}, {"jsonl", "json"}, {"jsx", "javascript"}, {"ksh", "bash"}, {"less", "css"},
    {"log", "text"}, {"markdown", "markdown"}, {"mcp", "mcp"}, {"md", "markdown"}, {"mdx", "markdown"},
    {"mdx.tsx", "markdown"}, {"mjs", "javascript"}, {"mm", "cpp"}, {"mts", "typescript"}, {"ods", "table"}, {"otf", "font"},
    {"png", "image"}, {"postcss", "css"}, {"py", "python"}, {"pyi", "python"}, {"pyw", "python"}, {"pyx", "python"},
    {"rake", "ruby"}, {"rar", "zip"}, {"rb", "ruby"}, {"rs", "rust"}, {"rst", "text"}, {"rtf", "text"}, {"sass", "css"},
    {"scss", "css"}, {"sh", "bash"}, {"sql", "database"}, {"sqlite", "database"}, {"sqlite3", "database"}, {"styl", "css"},
    {"swift", "swift"}, {"tar", "zip"}, {"tgz", "zip"}, {"tif", "image"}, {"tiff", "image"}, {"ts", "typescript"},
    {"tsv", "table"}, {"tsx", "typescript"}, {"ttf", "font"}, {"txt", "text"}, {"war", "zip"}, {"webp", "image"},
    {"woff", "font"}, {"woff2", "font"}, {"xhtml", "html"}, {"xls", "table"}, {"xlsx", "table"}, {"xz", "zip"},
    {"zip", "zip"}, {"zsh", "bash"},
}};

}  // namespace

FileKind for_name(std::string_view name) {
  // Accepts both separators, whatever the platform. A name that ends in one leaves an empty base,
  // which matches no key and gets the default.
  auto slash = name.find_last_of("/\\");
  std::string base = unicode_text::to_lower(slash == std::string_view::npos ? name : name.substr(slash + 1));
  for (const Named& s : kSpecial)
    if (s.key == base) return kind(s.kind);
  // The suffixes after each ".", longest first: "test.ts" before "ts".
  for (std::size_t dot = base.find('.'); dot != std::string::npos; dot = base.find('.', dot + 1)) {
    std::string_view suffix = std::string_view(base).substr(dot + 1);
    for (const Named& e : kExtensions)
      if (e.key == suffix) return kind(e.kind);
  }
  return kind("default");
}

}  // namespace file_icon
