/*
 * Turns text into positioned glyphs and glyphs into bitmaps: fontconfig finds faces, HarfBuzz
 * shapes, ICU gives line breaks and FreeType rasterises. A font request resolves to an id that
 * indexes `fonts`, whose entry names a loaded face plus any synthetic bold or slant; shaping,
 * metrics and rasterising all start from that id. Shaping cuts each run wherever the face changes,
 * caches the finished layout and keeps side data that wrapping later reads by the layout's
 * address. One mutex covers all this state, since even calls that look like queries load faces,
 * fill caches or change the size and transform of a shared FreeType face.
 */
#include "gui/text/freetype_text_system.h"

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

#include "gui/text/utf8.h"

namespace gui {

namespace {

// Works byte by byte, so in the default "C" locale only ASCII letters change. Family names and
// aliases both pass through it before they are compared.
std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, and bytes of UTF-8 text above 0x7F
  // are negative where char is signed, hence the cast to unsigned char.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Characters that belong with the character before them (same face): joiners, variation
// selectors, combining marks, emoji modifiers and tag characters.
bool continues_cluster(char32_t c) {
  // The joiner, the emoji modifiers and the tag characters are not marks by general category, so
  // the category test below would miss them.
  if (c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
      (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF))
    return true;
  int8_t gc = u_charType(static_cast<UChar32>(c));
  return gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_COMBINING_SPACING_MARK;
}

// A character that takes no cell of a grid of its own: marks, joiners, variation selectors and
// tags. Spacing marks and emoji modifiers take one, as grids count them.
bool zero_width_on_grid(char32_t c) {
  // Variation selectors are non-spacing marks, while the joiner and the tags are format
  // characters, so three categories cover the whole list.
  int8_t gc = u_charType(static_cast<UChar32>(c));
  return gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_FORMAT_CHAR;
}

// For each byte of the text, the cells of a grid before the character it is in (every character
// has its own cell, marks and joiners share their base's); the last entry is the text's cells.
std::vector<uint32_t> grid_cells_before(std::string_view text) {
  // One entry more than there are bytes, so that text.size() is a valid index. For "a", a two-byte
  // "é" and "b" the entries are 0, 1, 1, 2, 3.
  std::vector<uint32_t> cells(text.size() + 1, 0);
  uint32_t count = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n;
    char32_t c = text::decode_utf8(text, i, &n);
    for (size_t k = 0; k < n; ++k) cells[i + k] = count;
    // A mark at the very start has no base whose cell it could share, so it takes one itself; text
    // that is not empty thus has at least one cell.
    if (i == 0 || !zero_width_on_grid(c)) ++count;
    i += n;
  }
  cells[text.size()] = count;
  return cells;
}

// The text selector U+FE0E wins over everything. Characters that are emoji by default need no
// selector; others, such as U+2764 or the digits of keycaps, count only when U+FE0F follows.
bool wants_emoji(char32_t c, char32_t next) {
  if (next == 0xFE0E) return false;
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) return true;
  return next == 0xFE0F && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI);
}

}  // namespace

namespace {

constexpr size_t kMaxInlineRuns = 16;

// Face runs as cache-key pairs, without allocating for the usual small counts.
struct RunPairs {
  std::pair<size_t, FontId> inline_pairs[kMaxInlineRuns];
  std::vector<std::pair<size_t, FontId>> heap;
  // Points into this same object or its heap vector, so a copied RunPairs would still view the
  // source's storage. Keep it in place for as long as the view, or a key made from it, is in use.
  std::span<const std::pair<size_t, FontId>> view;
  explicit RunPairs(std::span<const FontRun> runs) {
    std::pair<size_t, FontId>* out = inline_pairs;
    // Up to 16 runs stay in the inline array; the 17th moves the whole list to the heap.
    if (runs.size() > kMaxInlineRuns) {
      heap.resize(runs.size());
      out = heap.data();
    }
    for (size_t i = 0; i < runs.size(); ++i) out[i] = {runs[i].len, runs[i].font};
    view = {out, runs.size()};
  }
};

// Hashes the two floats by their bit patterns, so sizes that differ only in the fraction still
// spread. A collision costs only time, because the map compares whole keys.
struct GlyphParamsHash {
  size_t operator()(const RenderGlyphParams& p) const noexcept {
    uint32_t size_bits, scale_bits;
    std::memcpy(&size_bits, &p.font_size, 4);
    std::memcpy(&scale_bits, &p.scale_factor, 4);
    size_t h = (size_t(p.font.value) << 32) ^ p.glyph;
    h ^= (size_t(size_bits) * 0x9e3779b97f4a7c15ULL) ^ (size_t(scale_bits) << 7);
    return h ^ (size_t(p.subpixel_x) << 56) ^ (size_t(p.subpixel_y) << 60);
  }
};

}  // namespace

// What the text system keeps beside a shaped line: its caret stops for fast x lookups, its
// line-break opportunities and the wraps asked for so far. Looked up by the layout's address; the
// weak pointer tells whether that address still holds the same layout.
struct LineExtra {
  std::weak_ptr<const LineLayout> layout;
  // The closing (len, width) entry lets the end of the text be looked up like any cluster start,
  // and gives the last cluster its right edge.
  std::vector<std::pair<uint32_t, float>> clusters;  // (cluster start, x), ascending, then (len, width)
  // On a grid the clusters' x follow from the text: they are made only if the line wraps (a
  // terminal's rows never do; kept, they cost 8 bytes a character of every screen).
  std::optional<float> grid;
  // Not set until the first wrap that needs it. Once set it is never empty, since its last entry
  // is always the length of the text.
  std::optional<std::vector<size_t>> breaks;
  // One entry per width asked for, found again by exact float equality. They go when end_frame
  // drops the entry of a dead layout.
  std::vector<std::pair<float, std::vector<WrapBoundary>>> wraps;

  // Finds the last cluster that starts at or before the index, so an index inside a cluster snaps
  // to its left entry. With clusters (0, 0), (1, 8), (4, 20), index 3 gives 8 and index 4 gives
  // 20. Needs `clusters` sorted by start.
  float x_for_index(size_t index) const {
    auto it = std::upper_bound(clusters.begin(), clusters.end(), index,
                               [](size_t i, const auto& c) { return i < c.first; });
    if (it == clusters.begin()) return 0;
    return std::prev(it)->second;
  }
};

// One loaded face, seen through both FreeType and HarfBuzz. The handles are plain pointers that
// ~Impl releases for every face in `faces`.
struct Face {
  // FreeType and the HarfBuzz blob read straight from this memory without a copy, so it must
  // outlive `ft` and `blob`.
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
  // Being empty also marks a face as registered by the program: resolve matches families only
  // among those, and fallback_for tries them before the system's faces.
  std::string source;  // path and index for fontconfig faces, empty for memory faces
};

// What a FontId stands for. Several ids can share one face, for example its plain form and an
// emboldened one, so the synthetic flags live here and not in Face.
struct Resolved {
  uint32_t face = 0;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};

struct FreeTypeTextSystem::Impl {
  FT_Library ft = nullptr;
  // Only ever appended to, because `fonts` and `face_by_source` hold indexes into it. The
  // unique_ptr keeps a Face at its address when the vector grows.
  std::vector<std::unique_ptr<Face>> faces;
  std::vector<Resolved> fonts;  // indexed by FontId
  struct FontHash {
    size_t operator()(const Font& f) const noexcept {
      return std::hash<std::string_view>{}(f.family.view()) ^ (size_t(f.weight) << 4) ^ size_t(f.style);
    }
  };
  // An empty optional is a remembered failure, not a missing entry, so a family that cannot be
  // found is searched for once. Cleared when fonts are added.
  std::unordered_map<Font, std::optional<FontId>, FontHash> by_font;
  std::map<std::string, uint32_t> face_by_source;
  std::unordered_map<uint64_t, std::optional<FontId>> fallback;  // (codepoint, emoji) -> face
  // One buffer is reused for every segment, which is one reason why shaping must hold the mutex.
  hb_buffer_t* buffer = nullptr;
  UBreakIterator* breaker = nullptr;
  bool fc_ready = false;
  std::unordered_map<const LineLayout*, LineExtra> extras;
  // Also holds empty bounds for glyphs that gave no bitmap, so that they are not rasterised again
  // just to learn that.
  std::unordered_map<RenderGlyphParams, Bounds<int>, GlyphParamsHash> raster_bounds;

  // Each FreeType face must go before the library, because FT_Done_FreeType destroys the faces
  // still open and a later FT_Done_Face would free them twice. The font bytes outlast all handles,
  // as the members are destroyed only after this body has run.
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

  // Two steps, id to Resolved to Face, with neither index checked: the id must have passed valid()
  // or come from add_resolved.
  const Face& face_of(FontId id) const { return *faces[fonts[id.value].face]; }
  bool valid(FontId id) const { return id.value < fonts.size(); }

  // Loads one face from bytes; the error text on failure.
  std::optional<std::string> load_face(std::shared_ptr<const std::vector<uint8_t>> bytes, long index,
                                       std::unique_ptr<Face>* out) {
    // Opens the same bytes twice, for FreeType and for HarfBuzz, with the same face index so that
    // glyph ids agree. `out` is written only on success.
    auto face = std::make_unique<Face>();
    face->bytes = std::move(bytes);
    FT_Error err = FT_New_Memory_Face(ft, face->bytes->data(), static_cast<FT_Long>(face->bytes->size()),
                                      index, &face->ft);
    if (err) return std::string("not a font file (FreeType error ") + std::to_string(err) + ")";
    // Read-only mode without a destroy callback: the blob borrows the memory and face->bytes keeps
    // owning it.
    face->blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes->data()),
                                static_cast<unsigned>(face->bytes->size()), HB_MEMORY_MODE_READONLY, nullptr,
                                nullptr);
    face->hb_face = hb_face_create(face->blob, static_cast<unsigned>(index));
    // Every conversion from font units to pixels divides by this, so it must not be zero.
    face->upem = std::max(1u, hb_face_get_upem(face->hb_face));
    face->hb_font = hb_font_create(face->hb_face);
    // With the scale equal to the units per em, HarfBuzz answers in font units and one hb_font
    // serves all sizes; callers multiply by size / upem. An advance of 600 at 1000 units per em
    // and 16 px becomes 9.6 px.
    hb_font_set_scale(face->hb_font, static_cast<int>(face->upem), static_cast<int>(face->upem));
    face->family = face->ft->family_name ? face->ft->family_name : "";
    // Prefer the typographic family (name 16) so that "Inter Medium" is found as "Inter".
    FT_UInt names = FT_Get_Sfnt_Name_Count(face->ft);
    for (FT_UInt i = 0; i < names; ++i) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(face->ft, i, &name) || name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
      std::string value;
      if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
        // These names are big-endian UTF-16. Only units with a zero high byte are kept, so 00 49
        // 00 6E gives "In"; a name left empty by this is passed over and the next record is tried.
        // The k + 1 test keeps an odd length from reading past the end.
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
    // Both family names become aliases, so a face can be asked for as "Inter" or as "Inter
    // Medium". If the two are equal the duplicate does no harm.
    face->aliases.push_back(lower(face->family));
    if (face->ft->family_name) face->aliases.push_back(lower(face->ft->family_name));
    // A weight class of 0 counts as not given; then the bold flag decides between 700 and the
    // default of 400.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2)); os2 && os2->usWeightClass)
      face->weight = os2->usWeightClass;
    else if (face->ft->style_flags & FT_STYLE_FLAG_BOLD)
      face->weight = 700;
    face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    face->color = FT_HAS_COLOR(face->ft);
    *out = std::move(face);
    return std::nullopt;
  }

  // Returns the existing id for the same face and flags, so that requests ending at the same face,
  // say weights 400 and 450, share an id and with it the cached glyphs and lines.
  FontId add_resolved(uint32_t face, bool bold, bool italic) {
    for (uint32_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].face == face && fonts[i].synthetic_bold == bold && fonts[i].synthetic_italic == italic)
        return FontId{i};
    fonts.push_back({face, bold, italic});
    return FontId{static_cast<uint32_t>(fonts.size() - 1)};
  }

  // Keyed by path and index, since a collection file holds several faces. Only a successful load
  // is recorded. The result is an index into `faces`, not a FontId.
  std::optional<uint32_t> face_from_file(const std::string& path, int index) {
    std::string source = path + "#" + std::to_string(index);
    if (auto it = face_by_source.find(source); it != face_by_source.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    std::unique_ptr<Face> face;
    if (load_face(bytes, index, &face)) return std::nullopt;
    face->source = source;
    faces.push_back(std::move(face));
    auto id = static_cast<uint32_t>(faces.size() - 1);
    face_by_source[source] = id;
    return id;
  }

  bool ensure_fontconfig() {
    // Done on first need, and tried again on the next call if it failed.
    if (!fc_ready) fc_ready = FcInit() == FcTrue;
    return fc_ready;
  }

  // Resolves through fontconfig. With `c` the face must hold that character.
  std::optional<uint32_t> fontconfig_face(const Font* font, std::optional<char32_t> c, bool color) {
    if (!ensure_fontconfig()) return std::nullopt;
    FcPattern* pat = FcPatternCreate();
    // Without a font, as in fallback lookups, the pattern carries only the character and perhaps
    // the wish for colour.
    if (font) {
      std::string family = font->family.str();
      FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      // Fontconfig has its own weight scale, on which OpenType's 400 is 80, so the number must be
      // converted and not passed on.
      FcPatternAddDouble(pat, FC_WEIGHT, FcWeightFromOpenTypeDouble(static_cast<double>(font->weight)));
      FcPatternAddInteger(pat, FC_SLANT,
                          font->style == FontStyle::Italic    ? FC_SLANT_ITALIC
                          : font->style == FontStyle::Oblique ? FC_SLANT_OBLIQUE
                                                              : FC_SLANT_ROMAN);
    }
    FcCharSet* cs = nullptr;
    if (c) {
      cs = FcCharSetCreate();
      FcCharSetAddChar(cs, *c);
      FcPatternAddCharSet(pat, FC_CHARSET, cs);
      if (color) FcPatternAddBool(pat, FC_COLOR, FcTrue);
    }
    // Fontconfig expects both substitutions before matching or sorting: first the user's
    // configured rules, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    std::optional<uint32_t> found;
    FcResult result;
    if (!c) {
      // Gives the closest font even when the family is not installed, which is why resolve
      // compares the family name where that matters.
      if (FcPattern* m = FcFontMatch(nullptr, pat, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
          FcPatternGetInteger(m, FC_INDEX, 0, &index);
          // `file` points into the matched pattern, so the face is loaded before the pattern is
          // destroyed.
          found = face_from_file(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(m);
      }
    } else if (FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result)) {
      // First pass: a colour face when colour is wanted; second pass: any face with the character.
      for (int pass = color ? 0 : 1; pass < 2 && !found; ++pass) {
        // The set comes sorted best first, but sorting does not promise that a font has the
        // character, so each charset is checked. A font whose file fails to load leaves `found`
        // empty and the search goes on. When no colour is wanted, `pass` starts at 1 and the set
        // is walked once.
        for (int i = 0; i < set->nfont && !found; ++i) {
          FcCharSet* fcs = nullptr;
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
          found = face_from_file(reinterpret_cast<const char*>(file), index);
        }
      }
      FcFontSetDestroy(set);
    }
    // The pattern holds its own reference to the charset, so this one has to be dropped as well.
    if (cs) FcCharSetDestroy(cs);
    FcPatternDestroy(pat);
    return found;
  }

  bool has_glyph(const Face& f, char32_t c) const {
    hb_codepoint_t g;
    // Glyph 0 is the "missing glyph" box, so it does not count as having the character.
    return hb_font_get_nominal_glyph(f.hb_font, c, &g) && g != 0;
  }

  std::optional<FontId> resolve(const Font& font) {
    if (auto it = by_font.find(font); it != by_font.end()) return it->second;
    std::string fam = lower(font.family.view());
    // Every style other than Normal is treated as italic here; faces record only whether they are
    // italic.
    const bool want_italic = font.style != FontStyle::Normal;
    const float want_weight = static_cast<float>(font.weight);
    // Registered faces of that family: the nearest weight, the right style first.
    std::optional<uint32_t> best;
    float best_score = 0;
    for (uint32_t i = 0; i < faces.size(); ++i) {
      const Face& f = *faces[i];
      if (!f.source.empty() || std::find(f.aliases.begin(), f.aliases.end(), fam) == f.aliases.end()) continue;
      // The penalty makes style outweigh any weight difference. For italic 600, an upright 600
      // scores 10000 and an italic 400 scores 200, so the italic wins. On a tie the face
      // registered first stays.
      float score = std::abs(f.weight - want_weight) + (f.italic == want_italic ? 0 : 10000);
      if (!best || score < best_score) {
        best = i;
        best_score = score;
      }
    }
    // A score this high means that no registered face of the family had the wanted style, as one
    // that had would have scored lower.
    if (best && best_score >= 10000) {
      // The registered family lacks the style: a real face of the family from the system beats
      // a slanted one.
      if (auto sys = fontconfig_face(&font, std::nullopt, false);
          sys && faces[*sys]->italic == want_italic && lower(faces[*sys]->family) == fam)
        best = sys;
    }
    if (!best) best = fontconfig_face(&font, std::nullopt, false);
    // Fontconfig found nothing (no configuration): any registered face rather than none.
    if (!best && !faces.empty()) best = 0;
    std::optional<FontId> id;
    if (best) {
      const Face& f = *faces[*best];
      // Bold is faked only across the 600 line: a request for 700 on a 400 face is emboldened, one
      // for 500 is not, nor is 900 on a face that already has 600.
      bool bold = want_weight >= 600 && f.weight < 600;
      bool italic = want_italic && !f.italic;
      id = add_resolved(*best, bold, italic);
    }
    // Stored even when empty, so that a request that failed does not go back to fontconfig each
    // time.
    by_font[font] = id;
    return id;
  }

  std::optional<FontId> fallback_for(char32_t c, bool emoji) {
    // The lowest bit tells apart the emoji and the plain lookup of one character: U+1F600 as emoji
    // gives 0x3EC01.
    uint64_t key = (uint64_t(c) << 1) | (emoji ? 1 : 0);
    if (auto it = fallback.find(key); it != fallback.end()) return it->second;
    std::optional<FontId> id;
    // Faces already loaded first: registered ones, then those fontconfig gave for other
    // characters (asking fontconfig is slow, and a script's characters mostly share a face).
    auto loaded = [&](bool color_only, bool system) {
      // `system` picks the group, false for registered faces and true for those from fontconfig.
      // Once an id is set the loop stops, so the earliest loaded face wins.
      for (uint32_t i = 0; i < faces.size() && !id; ++i)
        if (faces[i]->source.empty() != system && (!color_only || faces[i]->color) && has_glyph(*faces[i], c))
          id = add_resolved(i, false, false);
    };
    // Emoji: a colour face, registered or from fontconfig, before any other face with the glyph.
    if (emoji) loaded(true, false);
    if (!id && emoji) loaded(true, true);
    // Fontconfig falls back to a face without colour if no colour face has the character, so the
    // result is checked again. A face refused here stays loaded, but registered faces get their
    // turn before it.
    if (!id && emoji)
      if (auto f = fontconfig_face(nullptr, c, true); f && faces[*f]->color && has_glyph(*faces[*f], c))
        id = add_resolved(*f, false, false);
    if (!id) loaded(false, false);
    if (!id) loaded(false, true);
    if (!id)
      if (auto f = fontconfig_face(nullptr, c, false); f && has_glyph(*faces[*f], c))
        id = add_resolved(*f, false, false);
    // A character that no face has is remembered too, until fonts are added.
    fallback[key] = id;
    return id;
  }

  // The values are fractions of the em, not pixels: a descender of -250 at 1000 units per em gives
  // a descent of 0.25, and shape_line multiplies by the font size.
  FontMetrics metrics(FontId id) const {
    const Face& f = face_of(id);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(f.hb_font, &ext);
    const float s = 1.0f / float(f.upem);
    FontMetrics m;
    m.ascent = float(ext.ascender) * s;
    // Font files count downwards as negative; the sign is turned so that descent, like the
    // underline position below, is positive under the baseline.
    m.descent = float(-ext.descender) * s;
    m.line_gap = float(ext.line_gap) * s;
    if (f.ft->underline_thickness) {
      m.underline_position = float(-f.ft->underline_position) * s;
      m.underline_thickness = float(f.ft->underline_thickness) * s;
    }
    // The table may be absent, and its cap height and x-height fields exist only from version 2
    // on. Values not found keep their defaults.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f.ft, FT_SFNT_OS2))) {
      if (os2->yStrikeoutSize) m.strikethrough_position = float(os2->yStrikeoutPosition) * s;
      if (os2->version >= 2 && os2->sCapHeight) m.cap_height = float(os2->sCapHeight) * s;
      if (os2->version >= 2 && os2->sxHeight) m.x_height = float(os2->sxHeight) * s;
    }
    return m;
  }

  // Opened on first use without text; wrap_line sets the text each time. May return null, in which
  // case wrapping does without break rules.
  UBreakIterator* line_breaker() {
    if (!breaker) {
      UErrorCode st = U_ZERO_ERROR;
      breaker = ubrk_open(UBRK_LINE, "en", nullptr, 0, &st);
      if (U_FAILURE(st)) breaker = nullptr;
    }
    return breaker;
  }
};

FreeTypeTextSystem::FreeTypeTextSystem() : impl_(std::make_unique<Impl>()) {
  // Fontconfig and the break iterator are left for first use; only what nearly every call needs is
  // made here.
  FT_Init_FreeType(&impl_->ft);
  impl_->buffer = hb_buffer_create();
}

// Defined here because Impl is complete only in this file, and deleting the unique_ptr needs the
// complete type.
FreeTypeTextSystem::~FreeTypeTextSystem() = default;

Result<void> FreeTypeTextSystem::add_fonts(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts) {
  return add_fonts_as(std::move(fonts), {});
}

Result<void> FreeTypeTextSystem::add_fonts_as(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts,
                                              std::string_view family_alias) {
  std::lock_guard lock(mutex_);
  // New faces gather here and join the text system only after all have loaded, so an error in the
  // third font leaves none of the first two registered.
  std::vector<std::unique_ptr<Face>> loaded;
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (!fonts[i]) return fail("font " + std::to_string(i + 1) + ": no data");
    // A collection (TTC) holds several faces; each is registered.
    for (long index = 0, count = 1; index < count; ++index) {
      std::unique_ptr<Face> face;
      if (auto err = impl_->load_face(fonts[i], index, &face))
        return fail("font " + std::to_string(i + 1) + ": " + *err);
      // The loop starts with a count of 1 and learns the real one from the first face: a
      // collection of three loads indexes 0, 1 and 2.
      if (index == 0) count = std::max<long>(1, face->ft->num_faces);
      if (!family_alias.empty()) face->aliases.push_back(lower(family_alias));
      loaded.push_back(std::move(face));
    }
  }
  // Appending keeps earlier face indexes, and so every FontId given out, valid; only the lookup
  // results below have to be forgotten.
  for (auto& f : loaded) impl_->faces.push_back(std::move(f));
  impl_->by_font.clear();  // a new face may now be the better match
  impl_->fallback.clear();
  return {};
}

FontId FreeTypeTextSystem::resolve_font(const Font& font) {
  std::lock_guard lock(mutex_);
  if (auto id = impl_->resolve(font)) return *id;
  // A second try with the generic family, keeping weight and style. If that finds nothing either,
  // id 0 is returned although it may name no font; the other methods test ids with valid() before
  // use.
  Font fallback{"sans-serif", font.weight, font.style};
  if (auto id = impl_->resolve(fallback)) return *id;
  return FontId{0};
}

std::string FreeTypeTextSystem::family_of(FontId id) {
  std::lock_guard lock(mutex_);
  return impl_->valid(id) ? impl_->face_of(id).family : std::string();
}

bool FreeTypeTextSystem::is_color(FontId id) {
  std::lock_guard lock(mutex_);
  return impl_->valid(id) && impl_->face_of(id).color;
}

FontMetrics FreeTypeTextSystem::metrics(FontId id) {
  std::lock_guard lock(mutex_);
  return impl_->valid(id) ? impl_->metrics(id) : FontMetrics{};
}

std::optional<Pixels> FreeTypeTextSystem::advance(FontId id, Pixels font_size, char32_t c) {
  std::lock_guard lock(mutex_);
  if (!impl_->valid(id)) return std::nullopt;
  const Face& f = impl_->face_of(id);
  hb_codepoint_t g;
  // Looks only in this face and does not try fallback faces, so a missing character gives an empty
  // result and not another font's width.
  if (!hb_font_get_nominal_glyph(f.hb_font, c, &g)) return std::nullopt;
  return px(float(hb_font_get_glyph_h_advance(f.hb_font, g)) * font_size.value / float(f.upem));
}

std::shared_ptr<const LineLayout> FreeTypeTextSystem::shape_line(const SharedString& shared_text, Pixels font_size_px,
                                                                 std::span<const FontRun> runs,
                                                                 std::optional<Pixels> force_advance) {
  std::lock_guard lock(mutex_);
  const std::string_view text = shared_text.view();
  const float font_size = font_size_px.value;
  std::optional<float> forced;
  if (force_advance) forced = force_advance->value;
  RunPairs pairs(runs);
  // The key only refers to the text and to `pairs`, so both must live until the insert at the end.
  // NAN in the last field says that no grid advance was asked for.
  LineCacheKeyRef key{text, font_size, pairs.view, forced ? *forced : NAN};
  if (const auto* hit = cache_.find(key)) return hit->layout;
  // Counts only lines that are really shaped, since cache hits have already returned.
  shape_count_.fetch_add(1, std::memory_order_relaxed);

  auto out = std::make_shared<LineLayout>();
  out->text = shared_text;
  out->font_size = font_size_px;
  LineExtra extra;
  Impl& im = *impl_;
  // Runs on through all segments, so glyph positions are relative to the line and not to their
  // run.
  float pen = 0;
  // No real cluster has this value, so the first glyph always starts a new one.
  uint32_t last_cluster = UINT32_MAX;
  float cell_x = 0;
  float cluster_pen = 0;  // the pen where the current cluster began
  // On a grid every character has its own cell (marks and joiners share their base's), whatever
  // the shaper merges: a ligature or a joined pair must not pull the rest of the row off the grid.
  std::vector<uint32_t> cells_before;
  uint32_t cell_count = 0;
  if (forced) {
    cells_before = grid_cells_before(text);
    cell_count = cells_before.back();
    extra.grid = *forced;
  }
  // The faces whose metrics set the line's ascent and descent.
  std::vector<FontId> used;

  auto space_glyph = [](const Face& face) -> std::pair<uint32_t, float> {
    hb_codepoint_t g;
    if (hb_font_get_nominal_glyph(face.hb_font, ' ', &g)) return {g, float(hb_font_get_glyph_h_advance(face.hb_font, g))};
    // A face without a space gets glyph 0 and a quarter of an em.
    return {0, float(face.upem) / 4};
  };
  auto shape_segment = [&](size_t start, size_t end, FontId font) {
    const Face& face = im.face_of(font);
    hb_buffer_t* buf = im.buffer;
    hb_buffer_clear_contents(buf);
    // The whole text is passed with the segment marked inside it. HarfBuzz then sees the
    // characters around the segment, and cluster values are byte offsets into the line, which the
    // cell table and the caret stops rely on.
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    // Clearing the buffer also resets direction and script, so they are guessed anew from each
    // segment's own characters.
    hb_buffer_guess_segment_properties(buf);
    // On a grid one glyph takes one cell: no ligatures, and no contextual forms (the way
    // programming fonts join "->" or "<=>").
    static const hb_feature_t kGridFeatures[] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('d', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    if (forced) hb_shape(face.hb_font, buf, kGridFeatures, std::size(kGridFeatures));
    else hb_shape(face.hb_font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    const float s = font_size / float(face.upem);
    ShapedRun run;
    run.font = font;
    run.glyphs.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
      bool new_cluster = info[i].cluster != last_cluster;
      // Several glyphs can share one cluster; only the first sets the cluster's start, and the
      // others are placed from there.
      if (new_cluster) cluster_pen = pen;
      if (forced) {
        // Cell 3 at an advance of 8 starts at 24, wherever the pen is. If the base glyph there is
        // 7.8 wide, a mark after it gets the origin 31.8, and its own negative offset brings it
        // back over the base.
        if (new_cluster) cell_x = float(cells_before[info[i].cluster]) * *forced;
      } else if (new_cluster) {
        extra.clusters.emplace_back(info[i].cluster, pen);
      }
      last_cluster = info[i].cluster;
      // On the grid a cluster starts at its cell; glyphs after its first (combining marks, whose
      // offsets assume the pen moved past the base) keep their place relative to it.
      float origin = forced ? cell_x + (pen - cluster_pen) : pen;
      // One byte is enough for the test: in UTF-8 a byte below 0x20 or equal to 0x7F is a whole
      // character, never part of a longer one.
      const auto byte = static_cast<unsigned char>(text[info[i].cluster]);
      ShapedGlyph g;
      g.index = info[i].cluster;
      g.is_emoji = face.color;
      if (byte < 0x20 || byte == 0x7F) {
        // Control characters (a tab, a stray line feed) are drawn as a space.
        auto [id, advance] = space_glyph(face);
        g.id = id;
        g.position = {px(origin), px(0)};
        run.glyphs.push_back(g);
        pen += advance * s;
        continue;
      }
      g.id = info[i].codepoint;
      // HarfBuzz measures y upwards and the layout downwards, so the offset changes sign.
      g.position = {px(origin + float(pos[i].x_offset) * s), px(-float(pos[i].y_offset) * s)};
      run.glyphs.push_back(g);
      pen += float(pos[i].x_advance) * s;
    }
    // In free-flowing text every face that drew something may raise the line's height; on a grid
    // only the runs' own faces count, and those are added below.
    if (!forced && std::find(used.begin(), used.end(), font) == used.end()) used.push_back(font);
    out->runs.push_back(std::move(run));
  };

  // With no font resolved yet even FontId{0} would index an empty list, so the layout stays
  // without runs and has zero ascent and descent.
  if (!im.fonts.empty() && !runs.empty()) {
    size_t offset = 0;
    for (size_t r = 0; r < runs.size() && offset < text.size(); ++r) {
      size_t start = offset;
      // The last run takes whatever text is left and lengths are clamped to the text. Runs of 3
      // and 2 over 8 bytes cover 0 to 3 and 3 to 8.
      size_t end = r + 1 == runs.size() ? text.size() : std::min(text.size(), offset + runs[r].len);
      offset = end;
      FontId primary = im.valid(runs[r].font) ? runs[r].font : FontId{0};
      // Grid rows share one baseline: a fallback face's taller metrics must not move a row's text.
      if (forced && start < end && std::find(used.begin(), used.end(), primary) == used.end())
        used.push_back(primary);
      // Itemise by face: fallback for characters the run's face lacks.
      size_t seg_start = start;
      std::optional<FontId> seg_font;
      for (size_t i = start; i < end;) {
        size_t n;
        char32_t c = text::decode_utf8(text, i, &n);
        char32_t next = 0;
        // Looks ahead only inside the run, so a variation selector that opens the next run does
        // not affect this character.
        if (i + n < end) {
          size_t m;
          next = text::decode_utf8(text, i + n, &m);
        }
        FontId f = primary;
        // Stays with the face before it even if that face lacks the character: split into another
        // segment, a mark or joiner could no longer combine with its base.
        if (seg_font && continues_cluster(c)) {
          f = *seg_font;
        } else if (wants_emoji(c, next) && !im.face_of(primary).color) {
          if (auto e = im.fallback_for(c, true)) f = *e;
        } else if (c >= 0x20 && !im.has_glyph(im.face_of(primary), c)) {
          if (auto fb = im.fallback_for(c, false)) f = *fb;
        }
        // A change of face ends the segment, because HarfBuzz shapes with one font at a time. The
        // rest is shaped after the loop, so no segment crosses a run.
        if (seg_font && f != *seg_font) {
          shape_segment(seg_start, i, *seg_font);
          seg_start = i;
        }
        seg_font = f;
        i += n;
      }
      if (seg_font && seg_start < end) shape_segment(seg_start, end, *seg_font);
    }
    // Reached with empty text, among other cases: the first run's font still gives the line a
    // height.
    if (used.empty()) used.push_back(im.valid(runs.front().font) ? runs.front().font : FontId{0});
  }

  // A grid line is as wide as its cells, so 80 cells of 8 are 640 even if the glyphs' own advances
  // add up to something else.
  const float width = forced ? float(cell_count) * *forced : pen;
  out->width = px(width);
  if (!forced) {
    // Right-to-left glyphs arrive in visual order with falling clusters, while x_for_index
    // searches by rising start. The end entry is added after the sort and belongs last, being past
    // every cluster.
    std::sort(extra.clusters.begin(), extra.clusters.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    extra.clusters.emplace_back(static_cast<uint32_t>(text.size()), width);
  }
  float ascent = 0, descent = 0;
  for (FontId f : used) {
    FontMetrics m = im.metrics(f);
    ascent = std::max(ascent, m.ascent * font_size);
    descent = std::max(descent, m.descent * font_size);
  }
  out->ascent = px(ascent);
  out->descent = px(descent);
  std::shared_ptr<const LineLayout> shared = out;
  extra.layout = shared;
  // Assigning replaces whatever an earlier layout at the same address left behind. It is filled in
  // before the layout is handed out, so wrap_line finds it.
  im.extras[shared.get()] = std::move(extra);
  return cache_.insert(key, {shared}).layout;
}

std::vector<WrapBoundary> FreeTypeTextSystem::wrap_line(const LineLayout& line, Pixels wrap_width_px) {
  std::lock_guard lock(mutex_);
  const float width = wrap_width_px.value;
  // The result lists only the starts of rows after the first, so a line that fits gives an empty
  // list.
  if (line.width.value <= width) return {};
  Impl& im = *impl_;
  LineExtra* extra = nullptr;
  LineExtra local;
  if (auto it = im.extras.find(&line); it != im.extras.end() && it->second.layout.lock().get() == &line) {
    extra = &it->second;
    // Done once per layout, at its first real wrap; later wraps find the clusters filled.
    if (extra->grid && extra->clusters.empty()) {
      // Each cluster, as the glyphs start them, at the cell its first byte is in.
      const std::vector<uint32_t> cells = grid_cells_before(line.text.view());
      for (const auto& run : line.runs)
        for (const auto& g : run.glyphs)
          if (extra->clusters.empty() || extra->clusters.back().first != g.index)
            extra->clusters.emplace_back(static_cast<uint32_t>(g.index), float(cells[g.index]) * *extra->grid);
      std::sort(extra->clusters.begin(), extra->clusters.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      extra->clusters.emplace_back(static_cast<uint32_t>(line.text.size()), line.width.value);
    }
  } else {
    // A layout made elsewhere: derive its caret stops from the glyphs.
    for (const auto& run : line.runs)
      for (const auto& g : run.glyphs)
        if (local.clusters.empty() || local.clusters.back().first != g.index)
          local.clusters.emplace_back(static_cast<uint32_t>(g.index), g.position.x.value);
    // Sorted like the stored ones, because glyph order may be visual and x_for_index needs rising
    // starts.
    std::sort(local.clusters.begin(), local.clusters.end());
    local.clusters.emplace_back(static_cast<uint32_t>(line.text.size()), line.width.value);
    extra = &local;
  }
  for (const auto& [w, bounds] : extra->wraps)
    if (w == width) return bounds;

  const std::string_view text = line.text.view();
  if (!extra->breaks) {
    // Break opportunities (byte offsets) after Unicode's line-breaking rules.
    std::vector<size_t> breaks;
    UErrorCode st = U_ZERO_ERROR;
    // ICU reports positions in the text's native units, which for UTF-8 are bytes, so the breaks
    // can index the string directly.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &st);
    UBreakIterator* bi = im.line_breaker();
    if (bi && U_SUCCESS(st)) {
      ubrk_setUText(bi, ut, &st);
      // ubrk_next starts by moving past offset 0, so the start of the text is not listed as a
      // break.
      for (int32_t b = ubrk_next(bi); b != UBRK_DONE; b = ubrk_next(bi)) breaks.push_back(static_cast<size_t>(b));
    }
    if (ut) utext_close(ut);
    // The loop below needs a break at the end to finish the last row. If ICU is not available this
    // is the only one, and the line is cut between clusters as one long stretch.
    if (breaks.empty() || breaks.back() != text.size()) breaks.push_back(text.size());
    extra->breaks = std::move(breaks);
  }
  const std::vector<size_t>& breaks = *extra->breaks;
  auto x = [&](size_t i) { return extra->x_for_index(i); };
  // Blanks at the end of a row may hang over its edge: for "ab  cd" the piece up to offset 4 is
  // measured only up to 2.
  auto trim_end = [text](size_t s, size_t e) -> size_t {
    while (e > s && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return e;
  };

  // Greedy: each row takes the furthest break that fits. "aaa bb cc" at 10 px a character and
  // width 65 has breaks 4, 7 and 9; 4 and 7 fit (30 and 60 without the blank), 9 needs 90, so a
  // row starts at 7, and 9 is then measured again from there and fits.
  std::vector<WrapBoundary> out;
  size_t row_start = 0;
  size_t candidate = 0;  // the last break that fits; 0 while none does
  size_t k = 0;
  auto start_row = [&](size_t at) {
    out.push_back({at, px(x(at))});
    row_start = at;
  };
  while (k < breaks.size()) {
    size_t b = breaks[k];
    if (b <= row_start) {
      ++k;
      continue;
    }
    if (x(trim_end(row_start, b)) - x(row_start) <= width) {
      candidate = b;
      ++k;
      continue;
    }
    // An earlier break in this row fits, so wrap there. `k` stays, since the break that did not
    // fit must be tried against the new row.
    if (candidate > row_start) {
      start_row(candidate);
      continue;
    }
    // A single stretch wider than the row: cut it between clusters, at least one per row.
    const float x0 = x(row_start);
    // With 10 px clusters, width 25 and a stretch of five, the cuts fall at 2 and then 4, and the
    // last cluster stands alone. The test on `cut` lets a first cluster wider than the row
    // through, so each cut moves forward and the loop ends.
    size_t cut = row_start;
    for (const auto& [idx, cx] : extra->clusters) {
      if (idx <= row_start) continue;
      if (idx >= b || (cx - x0 > width && cut != row_start)) break;
      cut = idx;
    }
    // No cluster starts inside the stretch, so it cannot be divided: it is accepted as it is and
    // sticks out of the row.
    if (cut == row_start || cut >= b) {
      candidate = b;
      ++k;
      continue;
    }
    start_row(cut);
  }
  // A wrap of a layout made elsewhere is not kept, as its data dies with this call.
  if (extra != &local) extra->wraps.emplace_back(width, out);
  return out;
}

Bounds<int> FreeTypeTextSystem::glyph_raster_bounds(const RenderGlyphParams& params) {
  std::lock_guard lock(mutex_);
  if (auto it = impl_->raster_bounds.find(params); it != impl_->raster_bounds.end()) return it->second;
  // The size of a glyph is known only after rasterising, so the glyph is drawn in full and the
  // bitmap thrown away; later calls read the stored bounds.
  GlyphBitmap bitmap;
  Bounds<int> bounds;
  if (rasterize_locked(params, bitmap, &bounds)) {
    impl_->raster_bounds[params] = bounds;
    return bounds;
  }
  // Blank glyphs such as the space end here; the empty entry saves drawing them again.
  impl_->raster_bounds[params] = {};
  return {};
}

bool FreeTypeTextSystem::rasterize_glyph(const RenderGlyphParams& params, GlyphBitmap& out) {
  std::lock_guard lock(mutex_);
  Bounds<int> bounds;
  bool ok = rasterize_locked(params, out, &bounds);
  // Fills the same cache, so asking for the bounds after the bitmap costs no second pass.
  impl_->raster_bounds[params] = ok ? bounds : Bounds<int>{};
  return ok;
}

void FreeTypeTextSystem::end_frame() {
  std::lock_guard lock(mutex_);
  // Comes before the sweep below, so that the side data of any layout the cache lets go of here is
  // dropped in the same call.
  cache_.finish_frame();
  // Forget what belonged to layouts that nobody holds any more.
  for (auto it = impl_->extras.begin(); it != impl_->extras.end();)
    it = it->second.layout.expired() ? impl_->extras.erase(it) : std::next(it);
  // Only a memo, so clearing it whole costs no more than rasterising again on demand.
  if (impl_->raster_bounds.size() > 50000) impl_->raster_bounds.clear();
}

// The caller must hold the mutex, because the size and transform set here belong to the face all
// callers share. On false neither `out` nor `bounds` has been written; a glyph without pixels is
// false too.
bool FreeTypeTextSystem::rasterize_locked(const RenderGlyphParams& p, GlyphBitmap& out, Bounds<int>* bounds) {
  Impl& im = *impl_;
  if (!im.valid(p.font)) return false;
  const Resolved& res = im.fonts[p.font.value];
  Face& face = *im.faces[res.face];
  FT_Face ft = face.ft;
  const float px_size = std::max(1.0f, p.font_size * p.scale_factor);
  float bitmap_scale = 1;
  if (FT_IS_SCALABLE(ft)) {
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 16 px is passed as
    // 1024.
    if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(px_size * 64)), 72, 72)) return false;
  } else if (ft->num_fixed_sizes > 0) {
    // Bitmap faces (colour emoji): the strike nearest above the size, scaled afterwards.
    int best = 0;
    for (int i = 0; i < ft->num_fixed_sizes; ++i) {
      float s = float(ft->available_sizes[i].y_ppem) / 64.0f;
      float bs = float(ft->available_sizes[best].y_ppem) / 64.0f;
      // Takes the smallest strike that is large enough, or the largest if none is. With strikes of
      // 32, 64 and 128, 40 px picks 64 and 200 px picks 128.
      if ((s >= px_size && (bs < px_size || s < bs)) || (bs < px_size && s > bs)) best = i;
    }
    if (FT_Select_Size(ft, best)) return false;
    // For 40 px from the 64 px strike this is 0.625; bitmap size and bearings are both multiplied
    // by it.
    bitmap_scale = px_size / (float(ft->available_sizes[best].y_ppem) / 64.0f);
  } else {
    return false;
  }
  // The matrix is in 16.16 fixed point, where 0x10000 is 1. The slant of 0x3000 moves a point
  // right by 0.1875 of its height.
  FT_Matrix shear{0x10000, res.synthetic_italic ? 0x3000 : 0, 0, 0x10000};
  // Variant k of n shifts the glyph by k/n of a pixel, in 1/64 pixel units. FreeType's y axis
  // points up, so the vertical shift is negated.
  FT_Vector delta{static_cast<FT_Pos>(p.subpixel_x) * 64 / kSubpixelVariantsX,
                  -static_cast<FT_Pos>(p.subpixel_y) * 64 / kSubpixelVariantsY};
  FT_Set_Transform(ft, &shear, &delta);
  // Hinting would pull outlines onto whole pixels and so undo the subpixel shift.
  FT_Int32 flags = FT_LOAD_NO_HINTING | (face.color ? FT_LOAD_COLOR : 0);
  FT_Error err = FT_Load_Glyph(ft, p.glyph, flags);
  FT_GlyphSlot slot = ft->glyph;
  // Has to come between loading and rendering, while the glyph is still an outline. The strength
  // is 1/24 of the size: at 24 px, 64 units or one pixel.
  if (!err && res.synthetic_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
    FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(px_size * 64 / 24));
  if (!err && slot->format != FT_GLYPH_FORMAT_BITMAP) err = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
  // Reset before the error is looked at, so that no path leaves a slant or shift on the shared
  // face.
  FT_Set_Transform(ft, nullptr, nullptr);
  if (err) return false;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0) return false;
  if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
    out.color = true;
    uint32_t sw = bm.width, sh = bm.rows;
    // Scaling down may round to zero, so at least one pixel is kept.
    int dw = std::max(1, static_cast<int>(std::lround(float(sw) * bitmap_scale)));
    int dh = std::max(1, static_cast<int>(std::lround(float(sh) * bitmap_scale)));
    out.size = {dw, dh};
    *bounds = {{static_cast<int>(std::lround(float(slot->bitmap_left) * bitmap_scale)),
                -static_cast<int>(std::lround(float(slot->bitmap_top) * bitmap_scale))},
               {dw, dh}};
    out.bytes.assign(size_t(dw) * size_t(dh) * 4, 0);
    // Box filter: every destination pixel averages the source pixels it covers; FreeType's BGRA
    // is premultiplied, the bitmap wants straight alpha.
    for (uint32_t y = 0; y < uint32_t(dh); ++y) {
      // Maps a destination row to its source rows: 4 rows into 2 gives 0 to 2 and 2 to 4. When
      // enlarging, the range could be empty, so it is widened to one row and source rows repeat.
      uint32_t y0 = y * sh / uint32_t(dh), y1 = std::max(y0 + 1, (y + 1) * sh / uint32_t(dh));
      for (uint32_t x = 0; x < uint32_t(dw); ++x) {
        uint32_t x0 = x * sw / uint32_t(dw), x1 = std::max(x0 + 1, (x + 1) * sw / uint32_t(dw));
        uint32_t acc[4] = {0, 0, 0, 0}, count = 0;
        for (uint32_t sy = y0; sy < y1 && sy < sh; ++sy)
          for (uint32_t sx = x0; sx < x1 && sx < sw; ++sx) {
            const uint8_t* s = bm.buffer + sy * static_cast<uint32_t>(bm.pitch) + sx * 4;
            // FreeType stores blue first; red and blue change places here so that the output is
            // RGBA.
            acc[0] += s[2];
            acc[1] += s[1];
            acc[2] += s[0];
            acc[3] += s[3];
            ++count;
          }
        uint8_t* d = &out.bytes[(size_t(y) * size_t(dw) + x) * 4];
        if (!count) continue;
        // Averaging happens on premultiplied values, so clear pixels add no colour at the edges.
        // Dividing by alpha comes afterwards: an average of 64 with alpha 128 becomes 127. Zero
        // alpha gives black without dividing by zero, and the cap holds rounding within a byte.
        uint32_t a = acc[3] / count;
        d[3] = static_cast<uint8_t>(a);
        for (int c = 0; c < 3; ++c)
          d[c] = a ? static_cast<uint8_t>(std::min<uint32_t>(255, (acc[c] / count) * 255 / a)) : 0;
      }
    }
    return true;
  }
  out.color = false;
  // bitmap_top counts upwards from the baseline to the first row, so it is negated for a y axis
  // that points down: 12 becomes -12.
  out.size = {static_cast<int>(bm.width), static_cast<int>(bm.rows)};
  *bounds = {{slot->bitmap_left, -slot->bitmap_top}, out.size};
  out.bytes.resize(size_t(bm.width) * bm.rows);
  for (uint32_t y = 0; y < bm.rows; ++y) {
    // FreeType may pad its rows, so the source steps by pitch while the output is packed to the
    // bitmap's width.
    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    // One bit per pixel, highest bit first: pixel 10 is in byte 1 under the mask 0x20. It is
    // widened to 0 or 255 so that the output is always one coverage byte per pixel.
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (uint32_t x = 0; x < bm.width; ++x)
        out.bytes[size_t(y) * bm.width + x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    } else {
      std::memcpy(&out.bytes[size_t(y) * bm.width], row, bm.width);
    }
  }
  return true;
}

}  // namespace gui
