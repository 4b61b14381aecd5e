/*
 * Turns text into positioned glyphs and glyph bitmaps. A requested font resolves to an entry that
 * pairs a face with synthetic bold or slant, and its id selects that entry in later calls. Layout
 * cuts each run into stretches that one face can draw, shapes them with HarfBuzz, and records
 * glyphs along with a table of byte offset to x position. Wrapping, truncation and multi-line
 * layout work from that table instead of measuring again, and the line cache holds both shaped and
 * wrapped results. FreeType and HarfBuzz objects, the shared shaping buffer and the lookup tables
 * all live in one Impl, so public methods take the mutex and the _locked methods expect it to be
 * held.
 */
#include "gui/text/text_system.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

namespace gui {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // of non-ASCII names would give where char is signed.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Characters that belong with the character before them (same face): joiners, variation
// selectors, combining marks, emoji modifiers and tag characters.
bool continues_cluster(char32_t c) {
  if (c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
      (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF))
    return true;
  // The general category catches the combining marks of other scripts that the fixed ranges above
  // leave out.
  int8_t gc = u_charType(static_cast<UChar32>(c));
  return gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_COMBINING_SPACING_MARK;
}

// Decides from the character and the one after it. U+FE0E asks for text style and wins over
// everything; U+FE0F asks for emoji style. So U+2764 alone stays with the text face, while U+2764
// U+FE0F looks for a colour face.
bool wants_emoji(char32_t c, char32_t next) {
  if (next == 0xFE0E) return false;
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) return true;
  return next == 0xFE0F && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI);
}

}  // namespace

// One loaded font file face, held open in both FreeType (names, metrics, bitmaps) and HarfBuzz
// (shaping). It has no destructor of its own; Impl releases the handles.
struct Face {
  // FreeType and the HarfBuzz blob both read from this buffer without copying it, so it must stay
  // alive and unchanged as long as ft, blob, hb_face and hb_font are in use.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  hb_blob_t* blob = nullptr;
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;  // at a scale of one unit per font unit
  FT_Face ft = nullptr;
  std::string family;
  std::vector<std::string> aliases;  // lower-case names it is found under
  float weight = 400;
  bool italic = false;
  bool color = false;
  unsigned upem = 1000;
  std::string source;  // path and index for fontconfig faces, empty for memory faces
};

// What a FontId stands for: a face plus the effects to fake when the face lacks them. Several
// entries can share one face, for instance a regular face used both as it is and emboldened.
struct Resolved {
  uint32_t face = 0;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};

struct TextSystem::Impl {
  FT_Library ft = nullptr;
  // Faces are held by pointer so that a `const Face&` stays valid when a fallback lookup appends
  // another face and the vector reallocates. Indices into it are stored in `fonts`, so entries
  // must not be removed or reordered.
  std::vector<std::unique_ptr<Face>> faces;
  std::vector<Resolved> fonts;  // indexed by FontId
  // A stored nullopt is a remembered failure, which saves asking fontconfig again for a font that
  // could not be resolved.
  std::unordered_map<Font, std::optional<FontId>> by_font;
  std::map<std::string, uint32_t> face_by_source;
  std::unordered_map<uint64_t, std::optional<FontId>> fallback;  // (codepoint, emoji) -> face
  hb_buffer_t* buffer = nullptr;
  UBreakIterator* breaker = nullptr;
  bool fc_ready = false;

  // Faces have to go before the library: FT_Done_FreeType also destroys the faces still open in
  // it, so calling FT_Done_Face afterwards would touch freed memory. The byte buffers outlive this
  // body because members are destroyed after it.
  ~Impl() {
    for (auto& f : faces) {
      if (f->hb_font) hb_font_destroy(f->hb_font);
      if (f->hb_face) hb_face_destroy(f->hb_face);
      if (f->blob) hb_blob_destroy(f->blob);
      if (f->ft) FT_Done_Face(f->ft);
    }
    if (buffer) hb_buffer_destroy(buffer);
    if (breaker) ubrk_close(breaker);
    if (ft) FT_Done_FreeType(ft);
  }

  // The id is not range-checked; it must come from this object's own resolve or fallback_for.
  const Face& face_of(FontId id) const { return *faces[fonts[id.value].face]; }

  // Loads one face from bytes; the error text on failure.
  std::optional<std::string> load_face(std::shared_ptr<const std::vector<uint8_t>> bytes, long index,
                                       std::unique_ptr<Face>* out) {
    auto face = std::make_unique<Face>();
    face->bytes = std::move(bytes);
    // `index` picks a face inside a collection file; it is 0 for single-face files.
    FT_Error err = FT_New_Memory_Face(ft, face->bytes->data(), static_cast<FT_Long>(face->bytes->size()),
                                      index, &face->ft);
    if (err) return std::string("not a font file (FreeType error ") + std::to_string(err) + ")";
    face->blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes->data()),
                                static_cast<unsigned>(face->bytes->size()), HB_MEMORY_MODE_READONLY, nullptr,
                                nullptr);
    face->hb_face = hb_face_create(face->blob, static_cast<unsigned>(index));
    // The lower bound of 1 keeps the later divisions by upem defined.
    face->upem = std::max(1u, hb_face_get_upem(face->hb_face));
    face->hb_font = hb_font_create(face->hb_face);
    // With one unit per font unit, a single hb_font serves every size: results are multiplied by
    // size / upem. An advance of 512 in a 1024-unit face at size 16 becomes 512 * 16 / 1024 = 8
    // pixels.
    hb_font_set_scale(face->hb_font, static_cast<int>(face->upem), static_cast<int>(face->upem));
    face->family = face->ft->family_name ? face->ft->family_name : "";
    // Prefer the typographic family (name 16) so that "Inter Medium" is found as "Inter".
    FT_UInt names = FT_Get_Sfnt_Name_Count(face->ft);
    for (FT_UInt i = 0; i < names; ++i) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(face->ft, i, &name) || name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
      std::string value;
      if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
        // These platforms store names as big-endian UTF-16. A unit whose high byte is zero
        // contributes its low byte, so 00 49 gives 'I'; other units are skipped. If nothing is
        // left, the search goes on to the next name record.
        for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
          if (name.string[k] == 0) value.push_back(static_cast<char>(name.string[k + 1]));
      } else {
        value.assign(reinterpret_cast<const char*>(name.string), name.string_len);
      }
      if (!value.empty()) {
        face->family = value;
        break;
      }
    }
    // Both names are kept, so a face whose typographic family is "Inter" and whose plain family is
    // "Inter Medium" is found under either one.
    face->aliases.push_back(lower(face->family));
    if (face->ft->family_name) face->aliases.push_back(lower(face->ft->family_name));
    // The OS/2 table gives the exact weight. Without a usable value the bold flag yields 700, and
    // otherwise the default of 400 stays.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2)); os2 && os2->usWeightClass)
      face->weight = os2->usWeightClass;
    else if (face->ft->style_flags & FT_STYLE_FLAG_BOLD)
      face->weight = 700;
    face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    face->color = FT_HAS_COLOR(face->ft);
    *out = std::move(face);
    return std::nullopt;
  }

  // Returns the existing entry for the same combination, so equal results share one FontId and
  // with it their cached layouts. Entries are only appended, which keeps ids handed out earlier
  // valid.
  FontId add_resolved(uint32_t face, bool bold, bool italic) {
    for (uint32_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].face == face && fonts[i].synthetic_bold == bold && fonts[i].synthetic_italic == italic)
        return FontId{i};
    fonts.push_back({face, bold, italic});
    return FontId{static_cast<uint32_t>(fonts.size() - 1)};
  }

  // Loads a file at most once per path and face index, since different requests often lead to the
  // same file. A file that cannot be opened or parsed is not recorded and will be tried again on
  // the next request.
  std::optional<uint32_t> face_from_file(const std::string& path, int index) {
    std::string source = path + "#" + std::to_string(index);
    if (auto it = face_by_source.find(source); it != face_by_source.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    std::unique_ptr<Face> face;
    if (load_face(bytes, index, &face)) return std::nullopt;
    // A non-empty source also marks the face as a system one, which keeps it out of the searches
    // over registered faces.
    face->source = source;
    faces.push_back(std::move(face));
    auto id = static_cast<uint32_t>(faces.size() - 1);
    face_by_source[source] = id;
    return id;
  }

  bool ensure_fontconfig() {
    // Fontconfig is initialised on first need, so programs whose registered fonts cover everything
    // never pay for it. A failed attempt is repeated on the next call.
    if (!fc_ready) fc_ready = FcInit() == FcTrue;
    return fc_ready;
  }

  // Resolves through fontconfig. With `c` the face must hold that character.
  std::optional<uint32_t> fontconfig_face(const Font* font, std::optional<char32_t> c, bool color) {
    // Serves two kinds of request: resolve passes a font and no character and takes the nearest
    // match, while fallback_for passes a character and no font and needs a face that really covers
    // it.
    if (!ensure_fontconfig()) return std::nullopt;
    FcPattern* pat = FcPatternCreate();
    if (font) {
      FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(font->family.c_str()));
      FcPatternAddDouble(pat, FC_WEIGHT, FcWeightFromOpenTypeDouble(font->weight));
      FcPatternAddInteger(pat, FC_SLANT, font->style == FontStyle::Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    }
    FcCharSet* cs = nullptr;
    if (c) {
      cs = FcCharSetCreate();
      FcCharSetAddChar(cs, *c);
      FcPatternAddCharSet(pat, FC_CHARSET, cs);
      if (color) FcPatternAddBool(pat, FC_COLOR, FcTrue);
    }
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    std::optional<uint32_t> found;
    FcResult result;
    if (!c) {
      // FcFontMatch returns the closest font it has, which may belong to another family, so an
      // unknown family name still usually ends in a usable face.
      if (FcPattern* m = FcFontMatch(nullptr, pat, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        // The file string belongs to the pattern, so it has to be used before FcPatternDestroy.
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
          FcPatternGetInteger(m, FC_INDEX, 0, &index);
          found = face_from_file(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(m);
      }
    } else if (FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result)) {
      // First pass: a colour face when colour is wanted; second pass: any face with the character.
      for (int pass = color ? 0 : 1; pass < 2 && !found; ++pass) {
        for (int i = 0; i < set->nfont && !found; ++i) {
          FcCharSet* fcs = nullptr;
          // The sorted list is ordered by closeness to the pattern and may contain fonts without
          // the character, hence the explicit check of each charset.
          if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &fcs) != FcResultMatch ||
              !FcCharSetHasChar(fcs, *c))
            continue;
          FcBool is_color = FcFalse;
          FcPatternGetBool(set->fonts[i], FC_COLOR, 0, &is_color);
          if (pass == 0 && !is_color) continue;
          FcChar8* file = nullptr;
          int index = 0;
          if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
          FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
          // If the file does not load, `found` stays empty and the loop moves on to the next
          // candidate.
          found = face_from_file(reinterpret_cast<const char*>(file), index);
        }
      }
      FcFontSetDestroy(set);
    }
    if (cs) FcCharSetDestroy(cs);
    FcPatternDestroy(pat);
    return found;
  }

  bool has_glyph(const Face& f, char32_t c) const {
    // Glyph 0 is the face's "missing glyph" box, so a mapping to it counts as not having the
    // character.
    hb_codepoint_t g;
    return hb_font_get_nominal_glyph(f.hb_font, c, &g) && g != 0;
  }

  // Maps a requested font to an id: first the memo, then registered faces by alias, then
  // fontconfig. Registered faces win even when their weight is far off, because fontconfig is
  // asked only if no alias matches.
  std::optional<FontId> resolve(const Font& font) {
    if (auto it = by_font.find(font); it != by_font.end()) return it->second;
    std::string fam = lower(font.family);
    const bool want_italic = font.style == FontStyle::Italic;
    // Registered faces of that family: the nearest weight, the right style first.
    std::optional<uint32_t> best;
    float best_score = 0;
    for (uint32_t i = 0; i < faces.size(); ++i) {
      const Face& f = *faces[i];
      if (!f.source.empty() || std::find(f.aliases.begin(), f.aliases.end(), fam) == f.aliases.end()) continue;
      // The 10000 outweighs any difference between ordinary weights, so style decides first. For
      // an upright 500, an upright 400 scores 100, an upright 700 scores 200 and an italic 500
      // scores 10000, so the 400 is taken. On a tie the face registered first stays.
      float score = std::abs(f.weight - font.weight) + (f.italic == want_italic ? 0 : 10000);
      if (!best || score < best_score) {
        best = i;
        best_score = score;
      }
    }
    if (!best) best = fontconfig_face(&font, std::nullopt, false);
    std::optional<FontId> id;
    if (best) {
      const Face& f = *faces[*best];
      // Bold is faked only across the 600 line: asking for 700 from a 400 face sets it, asking for
      // 500 does not, and a face that is already 600 or heavier is left as it is.
      bool bold = font.weight >= 600 && f.weight < 600;
      bool italic = want_italic && !f.italic;
      id = add_resolved(*best, bold, italic);
    }
    by_font[font] = id;
    return id;
  }

  std::optional<FontId> fallback_for(char32_t c, bool emoji) {
    // The low bit holds the emoji flag, so one character can have separate text and emoji answers:
    // U+0041 gives 0x82 for text and 0x83 for emoji.
    uint64_t key = (uint64_t(c) << 1) | (emoji ? 1 : 0);
    if (auto it = fallback.find(key); it != fallback.end()) return it->second;
    std::optional<FontId> id;
    // Registered faces first (colour ones first for emoji), then fontconfig.
    for (int pass = emoji ? 0 : 1; pass < 2 && !id; ++pass)
      for (uint32_t i = 0; i < faces.size() && !id; ++i)
        if (faces[i]->source.empty() && (pass == 1 || faces[i]->color) && has_glyph(*faces[i], c))
          id = add_resolved(i, false, false);
    // The glyph is checked again in the loaded face, because fontconfig's charset is its own
    // record of the file.
    if (!id)
      if (auto f = fontconfig_face(nullptr, c, emoji); f && has_glyph(*faces[*f], c))
        id = add_resolved(*f, false, false);
    fallback[key] = id;
    return id;
  }

  // Scales font units to pixels. Ascent and descent both come out positive, and the underline
  // position is measured downwards from the baseline, while the strikeout position is measured
  // upwards.
  FontMetrics metrics(FontId id, float size) const {
    const Face& f = face_of(id);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(f.hb_font, &ext);
    float s = size / float(f.upem);
    FontMetrics m;
    m.ascent = float(ext.ascender) * s;
    m.descent = float(-ext.descender) * s;
    m.line_gap = float(ext.line_gap) * s;
    // A zero in the font means no value was given, so a share of the size is used: at size 14 the
    // underline sits 1.4 below the baseline and is 1 thick.
    m.underline_position = f.ft->underline_position ? float(-f.ft->underline_position) * s : size * 0.1f;
    m.underline_thickness = f.ft->underline_thickness ? float(f.ft->underline_thickness) * s : size / 14;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f.ft, FT_SFNT_OS2)); os2 && os2->yStrikeoutSize) {
      m.strikeout_position = float(os2->yStrikeoutPosition) * s;
      m.strikeout_thickness = float(os2->yStrikeoutSize) * s;
    } else {
      m.strikeout_position = m.ascent * 0.3f;
      m.strikeout_thickness = m.underline_thickness;
    }
    return m;
  }

  // Opened once and then reused by pointing it at each new text. Returns null if ICU cannot open
  // it, and the caller then wraps without break opportunities.
  UBreakIterator* line_breaker() {
    if (!breaker) {
      UErrorCode st = U_ZERO_ERROR;
      breaker = ubrk_open(UBRK_LINE, "en", nullptr, 0, &st);
      if (U_FAILURE(st)) breaker = nullptr;
    }
    return breaker;
  }
};

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {
  FT_Init_FreeType(&impl_->ft);
  impl_->buffer = hb_buffer_create();
}

// Defaulted here and not in the header because destroying the unique_ptr needs the complete Impl
// type.
TextSystem::~TextSystem() = default;

// All or nothing: faces are collected in `loaded` and join the shared list only after every file
// has parsed, so an error leaves the registered fonts as they were. The number in the error text
// counts from 1.
std::optional<std::string> TextSystem::add_fonts(const std::vector<std::span<const uint8_t>>& files,
                                                 std::string_view family_alias) {
  std::lock_guard lock(mutex_);
  std::vector<std::unique_ptr<Face>> loaded;
  for (size_t i = 0; i < files.size(); ++i) {
    // The bytes are copied, so the caller's buffers need not outlive the call.
    auto bytes = std::make_shared<std::vector<uint8_t>>(files[i].begin(), files[i].end());
    std::unique_ptr<Face> face;
    if (auto err = impl_->load_face(bytes, 0, &face)) return "font " + std::to_string(i + 1) + ": " + *err;
    if (!family_alias.empty()) face->aliases.push_back(lower(family_alias));
    loaded.push_back(std::move(face));
  }
  for (auto& f : loaded) impl_->faces.push_back(std::move(f));
  // Only the lookup tables are dropped. The resolved entries stay, so ids already handed out still
  // name the same face.
  impl_->by_font.clear();  // a new face may now be the better match
  impl_->fallback.clear();
  return std::nullopt;
}

std::optional<FontId> TextSystem::font_id(const Font& font) {
  std::lock_guard lock(mutex_);
  return impl_->resolve(font);
}

std::string TextSystem::family_of(FontId id) {
  std::lock_guard lock(mutex_);
  return impl_->face_of(id).family;
}

FontMetrics TextSystem::metrics(FontId id, float font_size) {
  std::lock_guard lock(mutex_);
  return impl_->metrics(id, font_size);
}

// The plain advance of the character's default glyph, without shaping, so kerning and ligatures
// play no part. Gives nullopt if the face does not map the character.
std::optional<float> TextSystem::advance(FontId id, float font_size, char32_t c) {
  std::lock_guard lock(mutex_);
  const Face& f = impl_->face_of(id);
  hb_codepoint_t g;
  if (!hb_font_get_nominal_glyph(f.hb_font, c, &g)) return std::nullopt;
  return float(hb_font_get_glyph_h_advance(f.hb_font, g)) * font_size / float(f.upem);
}

bool TextSystem::is_color(FontId id) {
  std::lock_guard lock(mutex_);
  return impl_->face_of(id).color;
}

std::shared_ptr<const LineLayout> TextSystem::layout_line(std::string_view text, float font_size,
                                                          std::span<const FontRun> runs,
                                                          std::optional<float> forced_advance) {
  std::lock_guard lock(mutex_);
  return layout_line_locked(text, font_size, runs, forced_advance);
}

namespace {
constexpr size_t kMaxInlineRuns = 16;

// Face runs as cache-key pairs, without allocating for the usual small counts.
struct RunPairs {
  // `view` points into this array or into `heap`, so a RunPairs must stay where it was built: a
  // copy's view would still refer to the original's storage.
  std::pair<size_t, FontId> inline_pairs[kMaxInlineRuns];
  std::vector<std::pair<size_t, FontId>> heap;
  std::span<const std::pair<size_t, FontId>> view;
  explicit RunPairs(std::span<const FontRun> runs) {
    std::pair<size_t, FontId>* out = inline_pairs;
    if (runs.size() > kMaxInlineRuns) {
      heap.resize(runs.size());
      out = heap.data();
    }
    for (size_t i = 0; i < runs.size(); ++i) out[i] = {runs[i].len, runs[i].font};
    view = {out, runs.size()};
  }
};
}  // namespace

std::shared_ptr<const LineLayout> TextSystem::layout_line_locked(std::string_view text, float font_size,
                                                                 std::span<const FontRun> runs,
                                                                 std::optional<float> forced_advance) {
  RunPairs pairs(runs);
  // The key borrows the text and the pairs, which is why both must live until the insert at the
  // end. NAN marks an absent value, first for the forced advance and then for the wrap width.
  LineCacheKeyRef key{text, font_size, pairs.view, forced_advance ? *forced_advance : NAN, NAN};
  if (const auto* hit = cache_.find(key)) return hit->layout;
  shape_count_.fetch_add(1, std::memory_order_relaxed);

  auto out = std::make_shared<LineLayout>();
  out->text.assign(text);
  out->font_size = font_size;
  Impl& im = *impl_;
  float pen = 0;
  // Kept across segments together with `pen` and `cell_x`, since each segment continues the line
  // where the one before it stopped. UINT32_MAX matches no real byte offset, so the first glyph
  // starts a cluster.
  uint32_t last_cluster = UINT32_MAX;
  float cell_x = 0;
  bool any_cluster = false;
  std::vector<FontId> used;

  // Shapes bytes [start, end) with one face and appends a run. The buffer is shared by all calls,
  // so the info and position arrays are valid only until it is next cleared.
  auto shape_segment = [&](size_t start, size_t end, FontId font) {
    const Face& face = im.face_of(font);
    hb_buffer_t* buf = im.buffer;
    hb_buffer_clear_contents(buf);
    // The whole text is passed with a range inside it, so HarfBuzz sees the neighbouring
    // characters as context, which joining scripts need. It also makes the cluster values byte
    // offsets into the full line.
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.hb_font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    const float s = font_size / float(face.upem);
    ShapedRun run;
    run.font = font;
    run.glyphs.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
      // Glyphs of one cluster, such as a base letter and its mark, share a cell on a forced grid;
      // only a new cluster moves on to the next cell.
      bool new_cluster = info[i].cluster != last_cluster;
      if (forced_advance) {
        if (new_cluster) {
          if (any_cluster) cell_x += *forced_advance;
          any_cluster = true;
          out->clusters.emplace_back(info[i].cluster, cell_x);
        }
      } else if (new_cluster) {
        out->clusters.emplace_back(info[i].cluster, pen);
      }
      last_cluster = info[i].cluster;
      float origin = forced_advance ? cell_x : pen;
      // HarfBuzz offsets grow upwards, while y on screen grows downwards, hence the minus sign.
      run.glyphs.push_back({info[i].codepoint, origin + float(pos[i].x_offset) * s, -float(pos[i].y_offset) * s,
                            info[i].cluster, face.color});
      pen += float(pos[i].x_advance) * s;
    }
    if (std::find(used.begin(), used.end(), font) == used.end()) used.push_back(font);
    out->runs.push_back(std::move(run));
  };

  size_t offset = 0;
  for (size_t r = 0; r < runs.size() || (r == 0 && offset < text.size()); ++r) {
    if (runs.empty()) break;
    size_t start = offset;
    // The last run covers whatever remains, and lengths beyond the text are clamped, so run
    // lengths need not add up exactly.
    size_t end = r + 1 == runs.size() ? text.size() : std::min(text.size(), offset + runs[r].len);
    offset = end;
    FontId primary = runs[std::min(r, runs.size() - 1)].font;
    // Itemise by face: fallback for characters the run's face lacks.
    size_t seg_start = start;
    std::optional<FontId> seg_font;
    for (size_t i = start; i < end;) {
      size_t n;
      char32_t c = decode_utf8(text, i, &n);
      char32_t next = 0;
      if (i + n < end) {
        size_t m;
        next = decode_utf8(text, i + n, &m);
      }
      FontId f = primary;
      // A joiner, mark or variation selector stays with the face of the character before it.
      // Choosing a face for it separately would split the cluster between two shaping calls and
      // break emoji sequences and accents.
      if (seg_font && continues_cluster(c)) {
        f = *seg_font;
      } else if (wants_emoji(c, next) && !im.face_of(primary).color) {
        // Without an emoji face, the character stays with the run's own face.
        if (auto e = im.fallback_for(c, true)) f = *e;
      } else if (!im.has_glyph(im.face_of(primary), c) && c != '\t' && c >= 0x20) {
        // Tabs and control characters never get here, so they do not trigger a font search. If no
        // face has the character, the primary one draws its missing glyph.
        if (auto fb = im.fallback_for(c, false)) f = *fb;
      }
      // A change of face closes the stretch so far. For "ab" followed by an emoji and "c", with a
      // text face as primary, this gives three segments: "ab", the emoji, then "c".
      if (seg_font && f != *seg_font) {
        shape_segment(seg_start, i, *seg_font);
        seg_start = i;
      }
      seg_font = f;
      i += n;
    }
    if (seg_font && seg_start < end) shape_segment(seg_start, end, *seg_font);
    if (end >= text.size()) break;
  }
  // A line without text still needs a height, so it takes its metrics from the first run's font.
  if (used.empty() && !runs.empty()) used.push_back(runs.front().font);

  // On a grid, `cell_x` is the left edge of the last cell, so one more advance is added: three
  // clusters at 8 sit at 0, 8 and 16 and the width is 24.
  out->width = forced_advance ? (any_cluster ? cell_x + *forced_advance : 0) : pen;
  // Right-to-left runs deliver their glyphs in visual order, with falling byte offsets. Code that
  // walks the table expects rising ones.
  std::sort(out->clusters.begin(), out->clusters.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // The closing entry maps the end of the text to the full width, so the table also covers the
  // position after the last character.
  out->clusters.emplace_back(static_cast<uint32_t>(text.size()), out->width);
  // Fallback faces count too, so one tall emoji can raise the ascent or descent of the whole line.
  for (FontId f : used) {
    FontMetrics m = im.metrics(f, font_size);
    out->ascent = std::max(out->ascent, m.ascent);
    out->descent = std::max(out->descent, m.descent);
  }
  return cache_.insert(key, {out, {}}).layout;
}

WrappedLine TextSystem::wrap_line(std::string_view text, float font_size, std::span<const FontRun> runs,
                                  std::optional<float> wrap_width) {
  std::lock_guard lock(mutex_);
  return wrap_line_locked(text, font_size, runs, wrap_width);
}

WrappedLine TextSystem::wrap_line_locked(std::string_view text, float font_size, std::span<const FontRun> runs,
                                         std::optional<float> wrap_width) {
  WrappedLine out;
  out.wrap_width = wrap_width;
  if (!wrap_width) {
    out.layout = layout_line_locked(text, font_size, runs, std::nullopt);
    // A row holds its start and end bytes, its x offset in the unwrapped line, and its width.
    out.rows.push_back({0, text.size(), 0, out.layout->width});
    return out;
  }
  RunPairs pairs(runs);
  LineCacheKeyRef key{text, font_size, pairs.view, NAN, *wrap_width};
  if (const auto* hit = cache_.find(key)) {
    out.layout = hit->layout;
    out.rows = hit->rows;
    return out;
  }
  // The unwrapped layout has a cache entry of its own, so a new wrap width only recomputes rows
  // and does not shape the text again.
  auto layout = layout_line_locked(text, font_size, runs, std::nullopt);
  out.layout = layout;
  const float width = *wrap_width;
  const LineLayout& L = *layout;

  // Spaces and tabs at the end of a row are not counted in its width, so they can hang past the
  // edge without forcing a break.
  auto trim_end = [text](size_t s, size_t e) -> size_t {
    while (e > s && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return e;
  };
  // The row keeps its trailing blanks in [s, e), so consecutive rows cover the text without gaps;
  // only the width leaves them out.
  auto add_row = [&](size_t s, size_t e) {
    size_t te = trim_end(s, e);
    out.rows.push_back({s, e, L.x_for_index(s), L.x_for_index(te) - L.x_for_index(s)});
  };

  if (L.width <= width) {
    out.rows.push_back({0, text.size(), 0, L.width});
  } else {
    // Break opportunities (byte offsets) after Unicode's line-breaking rules.
    std::vector<size_t> breaks;
    UErrorCode st = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &st);
    UBreakIterator* bi = impl_->line_breaker();
    if (bi && U_SUCCESS(st)) {
      ubrk_setUText(bi, ut, &st);
      for (int32_t b = ubrk_next(bi); b != UBRK_DONE; b = ubrk_next(bi)) breaks.push_back(static_cast<size_t>(b));
    }
    if (ut) utext_close(ut);
    // The end of the text must be the last break, or the loop would not measure the tail. This
    // also covers the case where ICU gave no breaks at all.
    if (breaks.empty() || breaks.back() != text.size()) breaks.push_back(text.size());

    size_t row_start = 0;
    size_t candidate = 0;  // the last break that fits; 0 while none does
    size_t bi_index = 0;
    // Greedy filling. With characters 10 wide and a width of 75, "aaa bbb ccc" has breaks at 4, 8
    // and 11. Up to 4 measures 30 and up to 8 measures 70, so 8 becomes the candidate; up to 11 is
    // 110, so row [0, 8) is closed and the same break is measured again from 8, where 30 fits.
    while (bi_index < breaks.size()) {
      size_t b = breaks[bi_index];
      if (b <= row_start) {
        ++bi_index;
        continue;
      }
      float w = L.x_for_index(trim_end(row_start, b)) - L.x_for_index(row_start);
      if (w <= width) {
        candidate = b;
        ++bi_index;
        continue;
      }
      // `bi_index` stays put here: the break that did not fit is tried again from the new row
      // start. The candidate then equals `row_start`, so it cannot be used twice.
      if (candidate > row_start) {
        add_row(row_start, candidate);
        row_start = candidate;
        continue;
      }
      // A single stretch wider than the row: cut it between clusters, at least one per row.
      float x0 = L.x_for_index(row_start);
      size_t cut = row_start;
      for (const auto& [idx, x] : L.clusters) {
        if (idx <= row_start) continue;
        if (idx >= b) break;
        // Takes the last cluster that fits, or the first one even if it is too wide, so each pass
        // moves forward. Eight characters of 10 in a width of 35 are cut at 3 and then at 6.
        if (x - x0 <= width || cut == row_start) cut = idx;
        if (x - x0 > width) break;
      }
      // No cluster starts inside the stretch, so it cannot be divided and takes a row whole.
      if (cut == row_start) cut = b;
      add_row(row_start, cut);
      row_start = cut;
    }
    // Adds what follows the last closed row; the loop only records candidates and leaves the final
    // one open.
    if (row_start < text.size() || out.rows.empty()) add_row(row_start, text.size());
  }
  cache_.insert(key, {layout, out.rows});
  return out;
}

// Returns the byte offset at which to cut so that an ellipsis fits, or nullopt if the text from
// `start_x` on already fits. With characters 10 wide, "hello world" in a width of 70 and an
// ellipsis of 10, the limit is 60, the cut lands at 6, and dropping the space gives 5: "hello".
std::optional<size_t> truncation_point(const LineLayout& layout, float start_x, float max_width,
                                       float ellipsis_width) {
  if (layout.width - start_x <= max_width) return std::nullopt;
  float limit = start_x + max_width - ellipsis_width;
  size_t cut = 0;
  for (const auto& [idx, x] : layout.clusters) {
    if (x < start_x) continue;
    if (x > limit) break;
    cut = idx;
  }
  // Cut before trailing spaces so that the ellipsis follows the last word.
  while (cut > 0 && layout.text[cut - 1] == ' ') --cut;
  return cut;
}

namespace {
// Runs for bytes [start, end) of a text covered by `runs`.
std::vector<FontRun> slice_runs(std::span<const FontRun> runs, size_t start, size_t end) {
  // Runs of 5 bytes in font A and 3 in font B, sliced to [3, 7), give 2 bytes of A and 2 of B. As
  // in layout, the last run is treated as endless.
  std::vector<FontRun> out;
  size_t offset = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    size_t rs = offset, re = i + 1 == runs.size() ? SIZE_MAX : offset + runs[i].len;
    offset = re;
    size_t s = std::max(rs, start), e = std::min(re, end);
    if (s < e) out.push_back({e - s, runs[i].font});
    if (re >= end) break;
  }
  // An empty range still gets a run of length zero, so that a blank line has a font to take its
  // height from.
  if (out.empty() && !runs.empty()) out.push_back({end - start, runs.back().font});
  return out;
}
}  // namespace

// Lays out each hard line in turn, wrapping it if asked, and stops once the row limit is reached.
// `source_end` tells how much of the source is shown when rows are cut off.
LaidOutText TextSystem::layout_text(std::string_view text, float font_size, std::span<const FontRun> runs,
                                    const TextLayoutOptions& options) {
  std::lock_guard lock(mutex_);
  LaidOutText out;
  out.source_end = text.size();
  const std::optional<float> wrap_width = options.wrap ? options.width : std::nullopt;
  size_t rows_used = 0;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::vector<FontRun> line_runs = slice_runs(runs, start, end);
    std::string_view line = text.substr(start, end - start);
    WrappedLine wrapped = wrap_line_locked(line, font_size, line_runs, wrap_width);
    const auto& max_rows = options.max_rows;
    // A line that exactly fills the limit is also clamped if a line feed follows it. With a limit
    // of 2 and "a\nb\nc", the line "b" fits but must carry the ellipsis, because "c" is dropped.
    const bool clamped = max_rows && (rows_used + wrapped.rows.size() > *max_rows ||
                                      (rows_used + wrapped.rows.size() == *max_rows && nl != std::string_view::npos));
    const bool too_wide = !options.wrap && options.width && !options.ellipsis.empty() &&
                          wrapped.layout->width > *options.width;
    // Past this point at least one row may be kept, so `keep` is 1 or more and `rows[keep - 1]`
    // exists.
    if (clamped && *max_rows <= rows_used) break;
    if (clamped || too_wide) {
      // Keep the rows that fit and end the last one with the ellipsis.
      size_t keep = clamped ? std::min(wrapped.rows.size(), *max_rows - rows_used) : wrapped.rows.size();
      const WrapRow& last = wrapped.rows[keep - 1];
      // If rows of this line are dropped, the cut starts at the end of the last kept row;
      // otherwise the whole line is kept and the ellipsis only marks the lines after it.
      size_t cut = keep < wrapped.rows.size() ? last.end : line.size();
      out.truncated = true;
      if (options.ellipsis.empty()) {
        wrapped.rows.resize(keep);
        out.lines.push_back(std::move(wrapped));
        out.source_end = start + cut;
        return out;
      }
      std::string_view ellipsis = options.ellipsis;
      // The ellipsis takes the font of the byte just before the cut, so it matches the text it
      // follows.
      FontRun erun{ellipsis.size(), line_runs.empty() ? (runs.empty() ? FontId{} : runs.back().font)
                                                      : slice_runs(line_runs, cut ? cut - 1 : 0, std::max<size_t>(cut, 1)).back().font};
      float ew = layout_line_locked(ellipsis, font_size, std::span(&erun, 1), std::nullopt)->width;
      float avail = options.width ? *options.width : wrapped.layout->width;
      const float row_start_x = wrapped.layout->x_for_index(last.start);
      // Text is removed only if the ellipsis does not fit behind it. The cut never goes back
      // beyond the start of the last kept row, so earlier rows stay whole.
      if (wrapped.layout->x_for_index(cut) - row_start_x + ew > avail) {
        auto p = truncation_point(*wrapped.layout, row_start_x, avail, ew);
        cut = std::max(last.start, p ? *p : cut);
      }
      while (cut > last.start && line[cut - 1] == ' ') --cut;
      // Shape the kept text with the ellipsis; shrink it while the new text needs more rows.
      for (int attempt = 0;; ++attempt) {
        std::string shown(line.substr(0, cut));
        shown.append(ellipsis);
        std::vector<FontRun> sr = cut ? slice_runs(line_runs, 0, cut) : std::vector<FontRun>{};
        sr.push_back(erun);
        WrappedLine w = wrap_line_locked(shown, font_size, sr, wrap_width);
        // The joined text is wrapped anew from the start of the line, and the ellipsis can shift a
        // break and produce an extra row. Each attempt then drops one more character, until the
        // rows fit, the last row has nothing left to give, or 16 retries are used up.
        if (w.rows.size() <= keep || cut <= last.start || attempt == 16) {
          out.lines.push_back(std::move(w));
          break;
        }
        // Steps back to the start of a UTF-8 character, so the shortened text never ends in the
        // middle of one.
        cut = floor_char_boundary(line, cut - 1);
      }
      // With the row limit reached, layout ends here. A line that was merely too wide does not
      // affect the lines below it, so the loop goes on.
      if (clamped) {
        out.source_end = start + cut;
        return out;
      }
      rows_used += out.lines.back().rows.size();
      if (nl == std::string_view::npos) break;
      start = nl + 1;
      continue;
    }
    rows_used += wrapped.rows.size();
    out.lines.push_back(std::move(wrapped));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

void TextSystem::finish_frame() {
  std::lock_guard lock(mutex_);
  cache_.finish_frame();
}

// Renders one glyph to RGBA if its bitmap is in colour, or to one coverage byte per pixel
// otherwise. Returns nullopt if the font id is out of range or FreeType reports an error; a blank
// glyph such as a space gives an empty bitmap.
std::optional<RasterizedGlyph> TextSystem::rasterize_glyph(const GlyphRasterParams& p) {
  std::lock_guard lock(mutex_);
  Impl& im = *impl_;
  if (p.font.value >= im.fonts.size()) return std::nullopt;
  const Resolved& res = im.fonts[p.font.value];
  Face& face = *im.faces[res.face];
  FT_Face ft = face.ft;
  float px = std::max(1.0f, p.font_size);
  float bitmap_scale = 1;
  if (FT_IS_SCALABLE(ft)) {
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel, so 13.5 pixels is
    // passed as 864.
    if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72)) return std::nullopt;
  } else if (ft->num_fixed_sizes > 0) {
    // Bitmap faces (colour emoji): the strike nearest above the size, scaled down afterwards.
    int best = 0;
    for (int i = 0; i < ft->num_fixed_sizes; ++i) {
      float s = float(ft->available_sizes[i].y_ppem) / 64.0f;
      float bs = float(ft->available_sizes[best].y_ppem) / 64.0f;
      // Picks the smallest strike that is at least the wanted size, or the largest one if all are
      // smaller. With strikes of 64, 109 and 136 and a size of 100, it moves from 64 to 109 and
      // stays there, for a scale of about 0.92.
      if ((s >= px && (bs < px || s < bs)) || (bs < px && s > bs)) best = i;
    }
    if (FT_Select_Size(ft, best)) return std::nullopt;
    bitmap_scale = px / (float(ft->available_sizes[best].y_ppem) / 64.0f);
  }
  // 0x3000 in 16.16 fixed point is 0.1875, so a point 16 pixels above the baseline moves 3 pixels
  // to the right.
  FT_Matrix shear{0x10000, res.synthetic_italic ? 0x3000 : 0, 0, 0x10000};
  // The shift is in 1/64 pixel, so each variant moves the glyph by an equal fraction of a pixel
  // before it is rendered.
  FT_Vector delta{static_cast<FT_Pos>(p.subpixel_variant) * 64 / kSubpixelVariants, 0};
  FT_Set_Transform(ft, &shear, &delta);
  FT_Int32 flags = FT_LOAD_NO_HINTING | (face.color ? FT_LOAD_COLOR : 0);
  if (FT_Load_Glyph(ft, p.glyph, flags)) return std::nullopt;
  FT_GlyphSlot slot = ft->glyph;
  // Thickening works on the outline, so it has to come before rendering; bitmap glyphs are left
  // alone. The strength is 1/24 of the size, one pixel at 24 pixels.
  if (res.synthetic_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
    FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(px * 64 / 24));
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return std::nullopt;
  // The transform belongs to the FT_Face, which other resolved fonts may share, so it is cleared
  // after use.
  FT_Set_Transform(ft, nullptr, nullptr);
  const FT_Bitmap& bm = slot->bitmap;
  RasterizedGlyph out;
  if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
    out.color = true;
    uint32_t sw = bm.width, sh = bm.rows;
    // At least one pixel in each direction, so that a small glyph does not vanish when scaled
    // down.
    uint32_t dw = std::max(1u, static_cast<uint32_t>(std::lround(float(sw) * bitmap_scale)));
    uint32_t dh = std::max(1u, static_cast<uint32_t>(std::lround(float(sh) * bitmap_scale)));
    out.width = dw;
    out.height = dh;
    out.left = static_cast<int32_t>(std::lround(float(slot->bitmap_left) * bitmap_scale));
    out.top = static_cast<int32_t>(std::lround(float(slot->bitmap_top) * bitmap_scale));
    out.pixels.resize(size_t(dw) * dh * 4);
    // Box filter: every destination pixel averages the source pixels it covers.
    for (uint32_t y = 0; y < dh; ++y) {
      // Source rows [y0, y1) fall into this destination row. Going from 10 rows to 4 gives 0-2,
      // 2-5, 5-7 and 7-10, with no gap or overlap. When enlarging, the max still selects one
      // source row.
      uint32_t y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
      for (uint32_t x = 0; x < dw; ++x) {
        uint32_t x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
        uint32_t acc[4] = {0, 0, 0, 0}, count = 0;
        for (uint32_t sy = y0; sy < y1 && sy < sh; ++sy)
          for (uint32_t sx = x0; sx < x1 && sx < sw; ++sx) {
            const uint8_t* s = bm.buffer + sy * static_cast<uint32_t>(bm.pitch) + sx * 4;
            acc[0] += s[2];  // BGRA to RGBA, already premultiplied
            acc[1] += s[1];
            acc[2] += s[0];
            acc[3] += s[3];
            ++count;
          }
        uint8_t* d = &out.pixels[(size_t(y) * dw + x) * 4];
        for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(count ? acc[k] / count : 0);
      }
    }
    return out;
  }
  out.width = bm.width;
  out.height = bm.rows;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.pixels.resize(size_t(bm.width) * bm.rows);
  for (uint32_t y = 0; y < bm.rows; ++y) {
    // Rows are addressed by pitch, which can be larger than the width because of padding, so the
    // bitmap is copied row by row into the tightly packed output.
    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      // One bit per pixel, highest bit first: pixel 10 is in byte 1 under mask 0x20. Set bits
      // become full coverage, so callers see the same format as for grey bitmaps.
      for (uint32_t x = 0; x < bm.width; ++x)
        out.pixels[size_t(y) * bm.width + x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    } else {
      std::memcpy(&out.pixels[size_t(y) * bm.width], row, bm.width);
    }
  }
  return out;
}

}  // namespace gui
