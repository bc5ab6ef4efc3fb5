/*
 * Keeps the tables that turn font and icon handles into their data and resource numbers into
 * registered templates and icon groups. Fonts are stored by value and live until DeleteObject or a
 * reset; templates and icon groups are held as the caller's pointers. An icon group must be
 * registered before LoadIconW can give it a handle.
 */
#include <map>

#include "platform/win/state.h"

using namespace win_internal;

namespace {

struct Resources {
  std::map<HFONT, LOGFONTW> fonts;
  // Fonts and icons count up from separate bases, so a font handle and an icon handle stay
  // distinct for the first 16 million fonts.
  HFONT nextFont = 0x20000001u;
  std::map<int, const DialogTemplate*> templates;
  std::map<int, const IconGroup*> iconGroups;
  std::map<HICON, const IconGroup*> icons;
  std::map<int, HICON> iconByResource;
  HICON nextIcon = 0x21000001u;
};

Resources& R() {
  static Resources r;
  return r;
}

}  // namespace

namespace win_internal {
// Registered templates and icon groups stay, and the handle counters run on, so a handle from
// before the reset does not match a newer object.
void ResetResources() {
  R().fonts.clear();
  R().icons.clear();
  R().iconByResource.clear();
}
}  // namespace win_internal

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  lf.lfFaceName = face ? face : u"";
  HFONT h = R().nextFont++;
  R().fonts[h] = lf;
  return h;
}

HFONT CreateTemplateFont(const char16_t* face, int pointSize) {
  // Points to pixels at 96 per inch; the 36 is half of 72 and rounds to nearest. For 8 points, 804
  // / 72 gives 11, passed as -11 because a negative height means character height rather than cell
  // height.
  HFONT h = CreateFontW(-(pointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  R().fonts[h].pointSize = pointSize;
  return h;
}

BOOL DeleteObject(HFONT font) { return R().fonts.erase(font) ? TRUE : FALSE; }

// The pointer goes straight into the table: it lasts until this font is deleted or the tables are
// reset, and adding other fonts does not move it.
const LOGFONTW* GetFontInfo(HFONT font) {
  auto it = R().fonts.find(font);
  return it == R().fonts.end() ? nullptr : &it->second;
}

int LiveFontCount() { return static_cast<int>(R().fonts.size()); }

// Only the pointer is kept, so the template must outlive its use here; a second one with the same
// number replaces the first.
void RegisterDialogTemplate(const DialogTemplate* tmpl) { R().templates[tmpl->resourceId] = tmpl; }
void RegisterIconGroup(const IconGroup* group) { R().iconGroups[group->resourceId] = group; }

const DialogTemplate* FindDialogTemplate(int resourceId) {
  auto it = R().templates.find(resourceId);
  return it == R().templates.end() ? nullptr : it->second;
}

HICON LoadIconW(HINSTANCE /*instance*/, int resourceId) {
  auto group = R().iconGroups.find(resourceId);
  if (group == R().iconGroups.end()) return 0;
  // Like the device, loading the same resource twice gives the same shared handle.
  auto known = R().iconByResource.find(resourceId);
  if (known != R().iconByResource.end()) return known->second;
  HICON h = R().nextIcon++;
  R().icons[h] = group->second;
  R().iconByResource[resourceId] = h;
  return h;
}

const IconGroup* GetIconInfo(HICON icon) {
  auto it = R().icons.find(icon);
  return it == R().icons.end() ? nullptr : it->second;
}

HINSTANCE GetModuleInstance() { return static_cast<HINSTANCE>(0x00400000u); }
