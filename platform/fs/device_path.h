// The unit's absolute paths ("\NandFlash\VAQFuns\Settings.ini") live under one
// host folder, the device root, chosen at start-up with --root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fs {

// Trailing slashes are dropped; an empty folder means the current one.
void SetDeviceRoot(const std::string& hostDir);
const std::string& DeviceRoot();

// Maps a device path into the device root. Both separators are accepted;
// empty, "." and ".." components are dropped so that no path leaves the root.
std::string HostPath(const std::u16string& devicePath);

// The part of hostPath below the device root ("" for the root itself), without
// its leading slash; nothing when hostPath is not under the root.
std::optional<std::string_view> BelowDeviceRoot(std::string_view hostPath);

// The other way, for messages: "<root>/NandFlash/x" becomes "\NandFlash\x".
// A path outside the root comes back as it is.
std::u16string DevicePath(const std::string& hostPath);

}  // namespace fs
