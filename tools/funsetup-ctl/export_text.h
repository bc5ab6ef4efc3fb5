// The export file: a comment header with the format version, then one
// "name=value" line per named setting and per other byte, so that every
// option byte of the record comes back on import. A named byte whose value
// its name cannot say (a switch holding 2, two TV sources set) is written by
// number instead ("byte.34=2").
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_record.h"
#include "tools/funsetup-ctl/setting_names.h"

namespace ctl {

constexpr int kExportFormat = 1;

// The lines of the record, without the header.
std::vector<std::pair<std::string, std::string>> ExportLines(const SettingsRecord& record);
std::string FormatExport(const SettingsRecord& record, const std::string& from);

struct ImportedBytes {
  std::vector<ByteWrite> writes;  // in the file's order
  std::array<int, OPTION_COUNT> line{};  // the line that gave each byte; 0 when none did
  bool Complete() const;
};

// Every line is checked; the first fault comes back as "FILE:LINE: reason".
std::optional<ImportedBytes> ParseExport(const std::string& text, const std::string& fileName, std::string* why);

// The whole of a file given on the command line: a regular file of at most 1 MiB (an export is a
// few KiB); anything else (a device, a FIFO, a folder) is refused unread.
std::optional<std::string> ReadExportFile(const std::string& path, std::string* why);

}  // namespace ctl
