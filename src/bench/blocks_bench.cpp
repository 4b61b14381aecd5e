// The block editor's markdown: a document of about 1 MB read into rows and written back, and one
// keystroke in a document of 5,000 blocks (the edit, the typed-shortcut checks and the menu query).

#include <benchmark/benchmark.h>

#include <string>

#include "state/block_editor/blocks.h"
#include "state/block_editor/doc.h"
#include "state/block_editor/rich.h"
#include "state/block_editor/slash_menu.h"

namespace {

// A realistic mix of every block kind with inline marks, repeated to the wanted size.
std::string document(std::size_t bytes) {
  static const char* const sections[] = {
      "## Section {n}\n\n",
      "Some **bold** text with *emphasis*, `code`, a [link](https://example.org/{n}) and [[Page {n}|a page]].\n"
      "A second line of the same paragraph with ~~old~~ words and https://example.org/bare.\n\n",
      "- first item\n- second item with **marks**\n  - nested item\n  - another one\n\n",
      "1. step one\n2. step two\n3. step three\n\n",
      "- [ ] open task {n}\n- [x] done task\n\n",
      "> A quoted line\n> and another one\n\n",
      "```ts\nconst value{n} = compute(\"key\", {n});\nif (value{n} > 3) { run(); }\n```\n\n",
      "| Name | Value | Note |\n| :--- | ---: | :---: |\n| a{n} | 1 | x |\n| b | 2 | y |\n\n",
      "![diagram](attachment:img-{n})\n\n---\n\n",
  };
  std::string out;
  for (int n = 0; out.size() < bytes; ++n) {
    for (const char* s : sections) {
      std::string piece = s;
      for (std::size_t at; (at = piece.find("{n}")) != std::string::npos;) piece.replace(at, 3, std::to_string(n));
      out += piece;
    }
  }
  return out;
}

void BM_MarkdownToRows(benchmark::State& state) {
  const std::string md = document(1 << 20);
  for (auto _ : state) {
    blocks::Doc doc;
    doc.set_markdown(md);
    benchmark::DoNotOptimize(doc.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(md.size()));
}
BENCHMARK(BM_MarkdownToRows)->Unit(benchmark::kMillisecond);

void BM_RowsToMarkdown(benchmark::State& state) {
  blocks::Doc doc;
  doc.set_markdown(document(1 << 20));
  for (auto _ : state) benchmark::DoNotOptimize(doc.markdown());
}
BENCHMARK(BM_RowsToMarkdown)->Unit(benchmark::kMillisecond);

// What the state layer does for one typed character in the middle of a long document.
void BM_KeystrokeIn5000Blocks(benchmark::State& state) {
  blocks::Doc doc;
  std::string md;
  for (int i = 0; md.size() < 400000 || i < 5000; ++i)
    md += i % 5 == 0 ? "## Heading " + std::to_string(i) + "\n\n" : "A paragraph with **bold** text " + std::to_string(i) + "\n\n";
  doc.set_markdown(md);
  std::size_t row = doc.size() / 2;
  for (auto _ : state) {
    auto& content = doc.row(row).content;
    std::size_t caret = content.text.size() / 2;
    content.replace_range(caret, caret, "x", rich::typing_marks(content, caret));
    auto shortcut = rich::apply_shortcut(content, caret + 1);
    benchmark::DoNotOptimize(shortcut);
    benchmark::DoNotOptimize(doc.typed_shortcut(row));
    benchmark::DoNotOptimize(slash_menu::find_query(content.text, caret + 1, '/'));
    content.replace_range(caret, caret + 1, "", {});
  }
  state.counters["blocks"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_KeystrokeIn5000Blocks)->Unit(benchmark::kMicrosecond);

}  // namespace
