// Prints both settings copies of a device root as they are on disk. It only
// reads: constructing the store would repair the files, which an inspector
// must not do.
#include "platform/base/utf.h"
#include "platform/fs/device_path.h"
#include "platform/fs/durable_file.h"
#include "platform/fs/sys_calls.h"
#include "settings/option_catalogue.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: settings-inspect --root DIR\n"
    "Prints Settings.ini and Settings.ini.bak under the device root DIR:\n"
    "size, checksum verdict, the catalogue's option bytes and every other byte.\n";

struct Named {
  UINT index;
  const char* name;
};

// Labels for the option bytes, printed in this order. Each index must lie below
// SETTINGS_RECORD_SIZE because Print uses it directly on the record. An option without a row here
// still appears in the dump of all bytes, only without a name.
constexpr Named kNames[] = {
    {OPT_NAVI, "navigation"},        {OPT_BLUETOOTH, "bluetooth"},     {OPT_DVD, "dvd"},
    {OPT_TV_CMMB_SOFT, "tv cmmb soft"}, {OPT_SD, "sd card"},          {OPT_USB, "usb"},
    {OPT_IPOD, "ipod"},              {OPT_CDC, "cd changer"},          {OPT_TV_DVB, "tv dvb"},
    {OPT_RADIO, "radio"},            {OPT_BYTE40, "byte 40"},          {OPT_WHEEL_LEARN, "wheel learning"},
    {OPT_AMPLIFIER, "amplifier"},    {OPT_SPEED_CAMERA, "speed camera"}, {OPT_TV_ANALOG, "tv analogue"},
    {OPT_TYRE_PRESSURE, "tyre pressure"}, {OPT_RADIO_REGION, "radio region"}, {OPT_TV_CMMB_HARD, "tv cmmb hard"},
    {OPT_RDS, "rds"},                {OPT_REVERSE_LINES, "reverse lines"}, {OPT_MA6_TIME, "ma6 time"},
    {OPT_MA3_TIME, "ma3 time"},      {OPT_POWEROFF_DARK, "power-off dark"}, {OPT_KEY_LIGHT, "key lights"},
};

void Print(const std::u16string& devicePath) {
  const std::string host = fs::HostPath(devicePath);
  std::printf("%s (%s)\n", utf::ToUtf8(devicePath).c_str(), host.c_str());
  // One byte more than a record shows whether the file is longer.
  BYTE buf[SETTINGS_RECORD_SIZE + 1] = {};
  const auto got = fs::ReadFileUpTo(fs::SystemCalls(), host, buf, sizeof buf);
  if (!got) {
    std::printf("  missing or not a readable regular file\n");
    return;
  }
  // The buffer starts zeroed, so bytes past the end of a short file print as 0; the size on the
  // first line tells them from stored zeros.
  SettingsRecord r{};
  for (size_t i = 0; i < SETTINGS_RECORD_SIZE; ++i) r[i] = buf[i];
  // At most one byte beyond a record is read, so a longer file's true size is unknown and is given
  // as "more than" the record size. Validity is judged with the count actually read, not the
  // capped one.
  std::printf("  %s%zu bytes, checksum byte %u, sum %u: %s\n", *got > SETTINGS_RECORD_SIZE ? "more than " : "",
              *got > SETTINGS_RECORD_SIZE ? SETTINGS_RECORD_SIZE : *got, r[CHECKSUM_OFFSET], ChecksumOf(r),
              IsValidCopy(r, *got) ? "valid" : "NOT valid");
  for (const Named& n : kNames) std::printf("  %2u %-16s %u\n", n.index, n.name, r[n.index]);
  std::printf("  all bytes:");
  // Sixteen values to a row, starting at bytes 0, 16, 32 and so on: byte 40 is the ninth value of
  // the third row.
  for (size_t i = 0; i < SETTINGS_RECORD_SIZE; ++i) std::printf("%s%3u", i % 16 == 0 ? "\n   " : " ", r[i]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A --root with nothing after it falls through to the usage error. If it is given twice, the
    // last one wins.
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // Covers both a missing --root and an empty DIR.
  if (root.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Must come before the settings are located and printed, because device paths are resolved
  // against this root.
  fs::SetDeviceRoot(root);
  const SettingsLocation where = LocateSettings(fs::DefaultFileOps());
  Print(where.file);
  Print(where.bakFile);
  // The exit status is 0 even when a copy is missing or not valid; that shows only in the text.
  return 0;
}
