/*
 * Turns a window font into an open TTF_Font in three cached steps: family name to face through
 * fontconfig, face file to a read-only mapping, and face plus size to a font. ForWindowFont reads
 * family and size from the HFONT, Get resolves and looks up, and Open does the work on a miss.
 * Failures are cached as well, so a face that could not be opened is not tried again. The cache
 * owns the fonts it hands out, and each reads its glyphs from a mapping that must outlive it.
 */
#include "platform/screen/font_cache.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/base/utf.h"
#include "platform/win/win.h"

namespace screen {

// A font file read-only in memory: FreeType's reads become page look-ups, shared with the page cache.
struct FontCache::MappedFile {
  void* data = nullptr;
  size_t size = 0;
  ~MappedFile() {
    if (data) munmap(data, size);
  }
};

namespace {

constexpr FcChar32 kProbeChar = 0x4E2D;  // 中
constexpr int kDpi = 96;

// One character is the test for the whole script; a match that carries no character set counts as
// not covering it.
bool CoversChinese(FcPattern* match) {
  FcCharSet* cs = nullptr;
  return FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, kProbeChar);
}

FontFace MatchFace(FcConfig* config, const std::string& family, bool askChinese) {
  FontFace face;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (askChinese) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pat, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  // FcFontMatch expects both substitutions to have been applied to the pattern, the
  // configuration's rules first and then the defaults for whatever is still unset.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pat, &result)) {
    FcChar8* file = nullptr;
    int index = 0;
    // The string belongs to the match, so it is copied into the face before the pattern is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      face.file = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
      face.coversChinese = CoversChinese(match);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return face;
}

FcConfig* LoadConfig(const std::string& conf) {
  FcConfig* config = FcConfigCreate();
  if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue) &&
      FcConfigBuildFonts(config))
    return config;
  FcConfigDestroy(config);
  return nullptr;
}

// The same rules after everything the system's own configuration says.
std::string WithSystemConfig(const std::string& conf) {
  const std::string root = "<fontconfig>";
  size_t at = conf.find(root);
  if (at == std::string::npos) return conf;
  return conf.substr(0, at + root.size()) + R"(<include ignore_missing="yes">/etc/fonts/fonts.conf</include>)" +
         conf.substr(at + root.size());
}

}  // namespace

// Points become pixels at 96 dpi, with 36 (half of 72) added to round to nearest: 8 pt gives 804 /
// 72 = 11. A point size takes precedence over lfHeight.
FontSize SizeOfFont(HFONT font, std::u16string* family) {
  const LOGFONTW* lf = font ? GetFontInfo(font) : nullptr;
  if (!lf) {
    *family = u"System";
    return {(8 * kDpi + 36) / 72, false};
  }
  *family = lf->lfFaceName.empty() ? u"System" : lf->lfFaceName;
  if (lf->pointSize > 0) return {(lf->pointSize * kDpi + 36) / 72, false};
  if (lf->lfHeight > 0) return {lf->lfHeight, true};
  if (lf->lfHeight < 0) return {-lf->lfHeight, false};
  return {(8 * kDpi + 36) / 72, false};
}

FontCache::FontCache(const char* conf) {
  m_ttfReady = TTF_Init() == 0;  // counted: pairs with the TTF_Quit below
  // Our own configuration object: nothing from the environment (FONTCONFIG_FILE) decides the faces.
  m_config = LoadConfig(conf);
  if (!m_config || !MatchFace(m_config, "System", true).coversChinese) {
    // Fonts outside the usual folders: the system's configuration knows where.
    if (m_config) FcConfigDestroy(m_config);
    m_config = LoadConfig(WithSystemConfig(conf));
  }
  // Takes a reference of its own, which the destructor's FcConfigDestroy gives back as it would a
  // loaded configuration.
  if (!m_config) m_config = FcConfigReference(nullptr);  // the default configuration is still better than none
}

FontCache::~FontCache() {
  for (auto& [key, font] : m_fonts)
    if (font) TTF_CloseFont(font);
  m_fonts.clear();
  m_files.clear();  // after the fonts that read them
  if (m_config) FcConfigDestroy(m_config);
  if (m_ttfReady) TTF_Quit();
}

const FontFace& FontCache::Resolve(const std::u16string& family) {
  auto it = m_faces.find(family);
  if (it != m_faces.end()) return it->second;
  std::string name = utf::ToUtf8(family);
  FontFace face = MatchFace(m_config, name, false);
  if (!face.coversChinese) {
    // The labels are Chinese: a Latin-only match would draw boxes.
    FontFace cjk = MatchFace(m_config, name, true);
    // When the second match has no Chinese either, the first stays, being closer to the family
    // asked for.
    if (cjk.coversChinese) face = cjk;
  }
  // References into a std::map survive later insertions, so callers may hold the face while others
  // are resolved.
  return m_faces.emplace(family, face).first->second;
}

void FontCache::Prepare() {
  if (const FontFace& face = Resolve(u"System"); !face.file.empty()) Map(face.file);
}

const FontCache::MappedFile* FontCache::Map(const std::string& file) {
  auto it = m_files.find(file);
  if (it != m_files.end()) return it->second.get();
  std::unique_ptr<MappedFile> mapped;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // An empty file cannot be mapped, and SDL_RWFromConstMem takes the length as an int, hence the
  // upper limit.
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT_MAX) {
    void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data != MAP_FAILED) {
      mapped = std::make_unique<MappedFile>();
      mapped->data = data;
      mapped->size = static_cast<size_t>(st.st_size);
    }
  }
  // The mapping stays valid after its descriptor is closed.
  if (fd >= 0) close(fd);
  return m_files.emplace(file, std::move(mapped)).first->second.get();
}

TTF_Font* FontCache::Open(const FontFace& face, FontSize size) {
  if (!m_ttfReady || face.file.empty() || size.pixels <= 0) return nullptr;
  const MappedFile* file = Map(face.file);
  if (!file) return nullptr;
  // At SDL_ttf's 72 dpi a point is a pixel, so an em height is the point size itself.
  TTF_Font* font = TTF_OpenFontIndexRW(SDL_RWFromConstMem(file->data, static_cast<int>(file->size)), 1,
                                       size.pixels, face.index);
  // An em height is done here. The font frees its RWops when closed, but the mapped bytes remain
  // with m_files.
  if (!font || !size.cellHeight) return font;
  // A cell height: scale from the measured line height, then settle on the closest size.
  int guess = size.pixels * size.pixels / std::max(1, TTF_FontHeight(font));
  // The size opened first is the one to beat. Asked for a 16-pixel line and measuring 19, the
  // guess is 256 / 19 = 13, so sizes 11 to 15 are tried.
  int best = size.pixels, bestErr = std::abs(TTF_FontHeight(font) - size.pixels);
  for (int pt = std::max(1, guess - 2); pt <= guess + 2; ++pt) {
    if (TTF_SetFontSize(font, pt) != 0) continue;
    int err = std::abs(TTF_FontHeight(font) - size.pixels);
    // On a tie the smaller size wins.
    if (err < bestErr || (err == bestErr && pt < best)) {
      best = pt;
      bestErr = err;
    }
  }
  TTF_SetFontSize(font, best);
  return font;
}

TTF_Font* FontCache::Get(const std::u16string& family, FontSize size) {
  const FontFace& face = Resolve(family);
  // Keyed by file and index, not family, so two names that resolve to the same face share one
  // font.
  auto key = std::make_tuple(face.file, face.index, size);
  auto it = m_fonts.find(key);
  if (it != m_fonts.end()) return it->second;
  TTF_Font* font = Open(face, size);
  m_fonts[key] = font;
  return font;
}

TTF_Font* FontCache::ForWindowFont(HFONT font) {
  std::u16string family;
  FontSize size = SizeOfFont(font, &family);
  return Get(family, size);
}

}  // namespace screen
