/*
 * Maps between the names and values a script writes and the bytes of the settings record. Two
 * lists, each built on first use from the option tables, split the bytes into named settings and
 * the rest; FindSetting searches both. ShowValue reads a setting out of a record, and ParseValue
 * goes the other way, returning the byte writes for the caller to apply without touching a record
 * itself.
 */
#include "tools/funsetup-ctl/setting_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "settings/option_catalogue.h"
#include "settings/option_names.h"

namespace ctl {
namespace {

constexpr char kTvSourceName[] = "tv_source";
constexpr char kBytePrefix[] = "byte.";
constexpr char kOff[] = "off";

std::string Lower(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for a negative char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// With a start position of 0, rfind can match only at the front, so a prefix found later in the
// string is left alone.
std::string WithoutPrefix(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0 ? s.substr(prefix.size()) : s;
}

// "OPT_USB" -> "usb", "OPT_TV_DVB" -> "dvb".
std::string NameOf(UINT index, const char* prefix) {
  // The lookup result is used without a test, so each index passed in must have an entry among the
  // option names. A new switch or TV source needs one too.
  return Lower(WithoutPrefix(FindOptionName(index)->constant, prefix));
}

std::string SourceName(UINT index) { return NameOf(index, "OPT_TV_"); }

bool IsNamedByte(UINT index) {
  if (FindBinding(index)) return true;
  for (const TvSourceBinding& tv : kTvSources) {
    if (tv.index == index) return true;
  }
  return false;
}

// Takes plain decimal digits only: no sign, no spaces, nothing after the number. With a max of
// 255, "255" passes, while "256", "12x", "-1" and "" give nullopt.
std::optional<unsigned> ParseNumber(const std::string& text, unsigned max) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value > max) return std::nullopt;
  return value;
}

}  // namespace

const std::vector<Setting>& NamedSettings() {
  static const std::vector<Setting> all = [] {
    std::vector<Setting> v;
    for (const OptionBinding& b : kOptionBindings) v.push_back({SettingKind::Switch, NameOf(b.index, "OPT_"), b.index});
    // The table's own order is not relied on. tv_source is added after the sort, so it stays last
    // whatever its index.
    std::sort(v.begin(), v.end(), [](const Setting& a, const Setting& b) { return a.index < b.index; });
    v.push_back({SettingKind::TvSource, kTvSourceName, kTvSources[0].index});
    return v;
  }();
  return all;
}

// The complement of the named bytes below OPTION_COUNT, so a byte that gains a name drops out of
// this list by itself.
const std::vector<Setting>& OtherBytes() {
  static const std::vector<Setting> all = [] {
    std::vector<Setting> v;
    for (UINT i = 0; i < OPTION_COUNT; ++i) {
      if (!IsNamedByte(i)) v.push_back({SettingKind::Byte, kBytePrefix + std::to_string(i), i});
    }
    return v;
  }();
  return all;
}

std::optional<Setting> FindSetting(const std::string& name, std::string* why) {
  for (const auto* list : {&NamedSettings(), &OtherBytes()}) {
    for (const Setting& s : *list) {
      if (s.name == name) return s;
    }
  }
  // Any byte by number, named or not: an export writes a named byte so when its name cannot say its value.
  if (name.rfind(kBytePrefix, 0) == 0) {
    // sizeof counts the terminating zero, hence the - 1: five characters are skipped. The Setting
    // keeps the name as typed, so "byte.007" refers to byte 7 under that spelling.
    if (const auto index = ParseNumber(name.substr(sizeof kBytePrefix - 1), OPTION_COUNT - 1)) {
      return Setting{SettingKind::Byte, name, *index};
    }
    *why = "unknown setting " + name + " (bytes are byte.0 to byte.84; byte 85 is the checksum)";
    return std::nullopt;
  }
  *why = "unknown setting " + name + " (funsetup-ctl show lists them)";
  return std::nullopt;
}

std::vector<UINT> BytesOf(const Setting& setting) {
  if (setting.kind != SettingKind::TvSource) return {setting.index};
  std::vector<UINT> out;
  for (const TvSourceBinding& tv : kTvSources) out.push_back(tv.index);
  return out;
}

std::string ShowValue(const Setting& setting, const SettingsRecord& record) {
  const BYTE b = record[setting.index];
  switch (setting.kind) {
    case SettingKind::Byte:
      return std::to_string(b);
    case SettingKind::Switch:
      // Only 0 and 1 have words. Another value is shown with its number, so 2 gives "unknown (2)".
      return b == 1 ? "on" : b == 0 ? kOff : "unknown (" + std::to_string(b) + ")";
    case SettingKind::TvSource: {
      // As the dialog's load reads the group: the first source set wins.
      bool allOff = true;
      for (const TvSourceBinding& tv : kTvSources) {
        // Table order decides: source bytes 0, 1, 1, 0 give the second source's name. With 0, 2,
        // 0, 0 no byte is 1 and not all are 0, so the result is "unknown".
        if (record[tv.index] == 1) return SourceName(tv.index);
        allOff = allOff && record[tv.index] == 0;
      }
      return allOff ? kOff : "unknown";
    }
  }
  return {};
}

std::optional<std::vector<ByteWrite>> ParseValue(const Setting& setting, const std::string& text, std::string* why) {
  // Returns nullopt itself, so each failing case can write `return bad();` with one common
  // message.
  auto bad = [&] {
    *why = "bad value " + (text.empty() ? std::string("(empty)") : text) + " for " + setting.name + " (" +
           ValuesOf(setting) + ")";
    return std::nullopt;
  };
  switch (setting.kind) {
    case SettingKind::Byte: {
      const auto value = ParseNumber(text, 255);
      if (!value) return bad();
      return std::vector<ByteWrite>{{setting.index, static_cast<BYTE>(*value)}};
    }
    case SettingKind::Switch:
      if (text == "on" || text == "1") return std::vector<ByteWrite>{{setting.index, 1}};
      if (text == kOff || text == "0") return std::vector<ByteWrite>{{setting.index, 0}};
      return bad();
    case SettingKind::TvSource: {
      // The save rule of the group: off clears the four in its own order,
      // a source sets its byte and clears the other three.
      std::vector<ByteWrite> writes;
      if (text == kOff) {
        // The order of the list is part of the result: off follows kTvOffClearOrder, while a
        // source follows the order of kTvSources.
        for (UINT index : kTvOffClearOrder) writes.push_back({index, 0});
        return writes;
      }
      for (const TvSourceBinding& tv : kTvSources) {
        if (SourceName(tv.index) == text) {
          // Covers the whole group, so no earlier source stays set: choosing the second gives 0,
          // 1, 0, 0.
          for (const TvSourceBinding& each : kTvSources) writes.push_back({each.index, each.index == tv.index ? BYTE{1} : BYTE{0}});
          return writes;
        }
      }
      return bad();
    }
  }
  return bad();
}

std::string ValuesOf(const Setting& setting) {
  switch (setting.kind) {
    case SettingKind::Byte:
      return "0 to 255";
    case SettingKind::Switch:
      return "on, off, 1 or 0";
    case SettingKind::TvSource: {
      std::string s;
      for (const TvSourceBinding& tv : kTvSources) s += SourceName(tv.index) + ", ";
      return s + "off";
    }
  }
  return {};
}

}  // namespace ctl
