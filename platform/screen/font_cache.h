// Window fonts turned into TrueType faces: fontconfig picks the file, SDL_ttf opens it from the
// file mapped into memory once, so no later size or glyph reads the disk.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/base/wintypes.h"

struct _FcConfig;

namespace screen {

extern const char kFontsConf[];  // the project's fonts.conf, built in

struct FontFace {
  std::string file;
  int index = 0;  // face within a .ttc collection
  bool coversChinese = false;
};

// What a LOGFONT asks for, in pixels.
struct FontSize {
  int pixels = 0;
  bool cellHeight = false;  // true: line height (positive lfHeight); false: em height
  auto operator<=>(const FontSize&) const = default;
};

// The size a window font asks for: positive lfHeight is a cell height, negative an em height,
// template fonts follow from points at 96 dpi. No font or an unknown one: "System" 8 pt.
FontSize SizeOfFont(HFONT font, std::u16string* family);

class FontCache {
 public:
  // `conf`: a fonts.conf text; when its folders hold no Chinese face, the system's configuration
  // is read as well.
  explicit FontCache(const char* conf = kFontsConf);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Empty file when fontconfig finds nothing at all.
  const FontFace& Resolve(const std::u16string& family);
  // Null when the face cannot be opened.
  TTF_Font* Get(const std::u16string& family, FontSize size);
  TTF_Font* ForWindowFont(HFONT font);
  // Resolves the default face and maps its file: the costs of a first paint, paid early.
  void Prepare();

 private:
  struct MappedFile;
  TTF_Font* Open(const FontFace& face, FontSize size);
  // Null when the file cannot be mapped.
  const MappedFile* Map(const std::string& file);

  bool m_ttfReady = false;
  _FcConfig* m_config = nullptr;
  std::map<std::u16string, FontFace> m_faces;
  std::map<std::string, std::unique_ptr<MappedFile>> m_files;  // a failed one kept as null
  std::map<std::tuple<std::string, int, FontSize>, TTF_Font*> m_fonts;
};

}  // namespace screen
