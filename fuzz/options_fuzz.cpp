// Feeds both command-line parsers an argv cut from the input at each NUL (the program name first,
// as the system gives it): ParseHostOptions of the dialog and ParseOptions of the MCU stand-in.
// Checks: a refusal carries a non-empty reason and leaves the stand-in's options as they were; an
// accepted command line gives values inside their documented ranges; the help texts are never empty.
#include <cstdint>
#include <string>
#include <vector>

#include "app/host_options.h"
#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "peers/mcu-transfer/options.h"

namespace {

constexpr size_t kMaxArgs = 64;

void CheckHost(const std::vector<const char*>& argv) {
  std::string error;
  const std::optional<HostOptions> o = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), &error);
  if (!o) {
    FUZZ_CHECK(!error.empty(), "host options refused without a reason");
    return;
  }
  FUZZ_CHECK(o->screenWidth >= 1 && o->screenWidth <= 16384 && o->screenHeight >= 1 && o->screenHeight <= 16384,
             "screen %dx%d", o->screenWidth, o->screenHeight);
  FUZZ_CHECK(o->busTimeoutMs >= 1 && o->busTimeoutMs <= 600000, "bus timeout %d", o->busTimeoutMs);
  FUZZ_CHECK(!o->root.empty(), "no device root");
}

void CheckStandIn(const std::vector<const char*>& argv) {
  mcu::Options o;
  o.root = "untouched";
  o.delayMs = -7;
  std::string error;
  if (!mcu::ParseOptions(static_cast<int>(argv.size()), argv.data(), &o, &error)) {
    FUZZ_CHECK(!error.empty(), "stand-in options refused without a reason");
    FUZZ_CHECK(o.root == "untouched" && o.delayMs == -7, "a refused command line changed the options");
    return;
  }
  FUZZ_CHECK(o.delayMs >= 0 && o.saveDelayMs >= 0, "delays %d, %d", o.delayMs, o.saveDelayMs);
  FUZZ_CHECK(o.busTimeoutMs == 0 || (o.busTimeoutMs >= 1 && o.busTimeoutMs <= 600000), "bus timeout %d",
             o.busTimeoutMs);
  FUZZ_CHECK(o.reply == mcu::ReplyMode::Post || o.reply == mcu::ReplyMode::Send || o.reply == mcu::ReplyMode::None,
             "reply mode %d", static_cast<int>(o.reply));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  std::vector<std::string> args;
  while (in.Left() > 0 && args.size() < kMaxArgs) args.push_back(in.UntilNul());
  if (args.empty()) args.push_back("funsetup");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  CheckHost(argv);
  CheckStandIn(argv);
  FUZZ_CHECK(!HostOptionsHelp(argv[0]).empty() && mcu::Usage()[0] != '\0', "an empty help text");
  return 0;
}
