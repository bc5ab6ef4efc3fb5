// The record's bytes by name, as a script writes them: the catalogue's
// switches under their constants' names ("usb" for OPT_USB), the TV source
// group as "tv_source", and every other byte as "byte.N".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"
#include "settings/settings_record.h"

namespace ctl {

enum class SettingKind { Switch, TvSource, Byte };

struct Setting {
  SettingKind kind;
  std::string name;
  UINT index;  // the byte; for the TV group, its first source byte
};

struct ByteWrite {
  UINT index;
  BYTE value;
};

// The switches in byte order, then tv_source.
const std::vector<Setting>& NamedSettings();
// byte.N for every byte 0..84 that no name covers.
const std::vector<Setting>& OtherBytes();
// A name, or byte.N for any byte 0..84, named or not.
std::optional<Setting> FindSetting(const std::string& name, std::string* why);

// The bytes a setting stands for: its own, or the four source bytes for tv_source.
std::vector<UINT> BytesOf(const Setting& setting);

// "on", "off", "unknown (2)"; "dvb", "off", "unknown"; "0" to "255".
std::string ShowValue(const Setting& setting, const SettingsRecord& record);
// The bytes a value stands for: one for a switch or a byte, the four source
// bytes for tv_source, written as the dialog's Apply writes them.
std::optional<std::vector<ByteWrite>> ParseValue(const Setting& setting, const std::string& text, std::string* why);
// What a value may be, for messages and --help.
std::string ValuesOf(const Setting& setting);

}  // namespace ctl
