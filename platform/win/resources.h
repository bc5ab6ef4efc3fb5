// Fonts, icons and dialog templates: the objects a window uses but does not own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/dialog_template.h"

constexpr int FW_NORMAL = 400;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FF_DONTCARE = 0;

struct LOGFONTW {
  LONG lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0, lfOutPrecision = 0,
       lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  std::u16string lfFaceName;
  int pointSize = 0;  // set for template fonts ("System", 8): height then follows from it
};

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
BOOL DeleteObject(HFONT font);
const LOGFONTW* GetFontInfo(HFONT font);  // nullptr for a deleted or unknown handle
int LiveFontCount();

// An icon image: width x height palette indices into 16 RGB colours.
struct IconImage {
  int width = 0, height = 0;
  const std::uint32_t* palette = nullptr;  // 16 entries, 0x00RRGGBB
  const std::uint8_t* pixels = nullptr;    // width*height indices, rows top to bottom
  const std::uint8_t* mask = nullptr;      // width*height, 1 = transparent; may be null
};
struct IconGroup {
  int resourceId = 0;
  std::vector<IconImage> images;
};
HICON LoadIconW(HINSTANCE instance, int resourceId);  // 0 when the group is not registered
const IconGroup* GetIconInfo(HICON icon);
HINSTANCE GetModuleInstance();

void RegisterDialogTemplate(const DialogTemplate* tmpl);
void RegisterIconGroup(const IconGroup* group);
const DialogTemplate* FindDialogTemplate(int resourceId);
