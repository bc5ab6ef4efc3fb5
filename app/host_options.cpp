/*
 * Turns the command line into a HostOptions value, or into nullopt with a one-line reason. One
 * left-to-right pass matches each argument by name and stops at the first bad one, so a later
 * --help does not rescue an earlier mistake. The default root is looked up after the pass, and
 * only if none was given. The help text is built separately and takes its root and timeout
 * defaults from the modules that own them.
 */
#include "app/host_options.h"

#include "platform/fs/default_root.h"

#include <cstdlib>
#include <optional>

#include "platform/bus/bus.h"

namespace {

constexpr int kMaxScreenSide = 16384;

// Plain decimal digits only: no sign, no spaces, nothing after.
bool ParseInt(const std::string& s, int lo, int hi, int* out) {
  // Nine digits at most keeps the sum below within int: 999999999 fits, while ten digits could
  // overflow. Leading zeros count towards the nine.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    // "480" goes 4, 48, 480.
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// WIDTHxHEIGHT, such as 800x480.
bool ParseSize(const std::string& s, int* w, int* h) {
  // Splits at the first x only: "800x480x2" leaves "480x2" for the height, which fails on its
  // second x. A bad height can leave *w already written, so callers must drop both on false.
  size_t x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  return ParseInt(s.substr(0, x), 1, kMaxScreenSide, w) && ParseInt(s.substr(x + 1), 1, kMaxScreenSide, h);
}

}  // namespace

std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string* error) {
  HostOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasInline = false;
    // Only arguments starting with "--" are split, and at the first '=', so --root=/a=b yields the
    // value "/a=b".
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInline = true;
    }
    // An inline value wins, even an empty one. Otherwise the next argument is consumed whatever it
    // looks like, and advancing i keeps the loop from reading it as an option.
    auto takeValue = [&](std::string* out) {
      if (hasInline) {
        *out = value;
        return true;
      }
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--keypad") {
      o.keypad = true;
    } else if (arg == "--root") {
      if (!takeValue(&o.root)) return std::nullopt;
      // Catches "--root=", which would otherwise pass for no root given and silently select the
      // default below.
      if (o.root.empty()) {
        *error = "--root needs a folder";
        return std::nullopt;
      }
    } else if (arg == "--screen") {
      if (!takeValue(&v)) return std::nullopt;
      if (!ParseSize(v, &o.screenWidth, &o.screenHeight)) {
        *error = "--screen takes WIDTHxHEIGHT, for example 800x480";
        return std::nullopt;
      }
    } else if (arg == "--screenshot") {
      if (!takeValue(&o.screenshot)) return std::nullopt;
    } else if (arg == "--video") {
      if (!takeValue(&o.video)) return std::nullopt;
      if (o.video != "x11" && o.video != "wayland" && o.video != "kmsdrm") {
        *error = "--video takes x11, wayland or kmsdrm";
        return std::nullopt;
      }
    } else if (arg == "--lib-dir") {
      if (!takeValue(&o.libDir)) return std::nullopt;
    } else if (arg == "--bus-timeout-ms") {
      if (!takeValue(&v)) return std::nullopt;
      std::optional<int> ms = bus::ParseTimeoutMs(v);
      if (!ms) {
        *error = "--bus-timeout-ms takes milliseconds from 1 to 600000";
        return std::nullopt;
      }
      o.busTimeoutMs = *ms;
    } else {
      *error = "unknown option " + arg + " (see --help)";
      return std::nullopt;
    }
  }
  // Waiting until here lets --root win wherever it stands.
  if (o.root.empty()) o.root = fs::DefaultDeviceRoot();
  // Help and version need no root; everything else does, and no shared folder stands in for it.
  if (o.root.empty() && !o.help && !o.version) {
    *error = fs::NoDefaultRootReason();
    return std::nullopt;
  }
  return o;
}

std::string HostOptionsHelp(const char* program) {
  // Starting from a std::string makes each + a concatenation; two bare literals or char pointers
  // cannot be added.
  return std::string("Usage: ") + program +
         " [options]\n"
         "The head unit's factory settings dialog.\n\n"
         "  --root DIR           host folder standing for the unit's storage\n"
         "                       (default: " + fs::DefaultDeviceRootShown() + ")\n"
         "  --screen WxH         screen size in pixels (default 800x480)\n"
         "  --fullscreen         use the whole display (for a unit)\n"
         "  --headless           no display, even where one exists\n"
         "  --screenshot FILE    render the first screen to a PNG and exit\n"
         "  --video x11|wayland|kmsdrm\n"
         "                       where the screen is shown (default: as SDL chooses,\n"
         "                       or SDL_VIDEODRIVER)\n"
         "  --lib-dir DIR        folder of AreaCode.dll (default: the program's folder)\n"
         "  --keypad             only the machine-number keypad, to set the number;\n"
         "                       \"退出\" ends the program\n"
         "  --bus-timeout-ms N   give up on an unanswered message after N ms (default " +
         std::to_string(bus::kDefaultSendTimeoutMs) + ")\n"
         "  --help               this text\n"
         "  --version            the program's version\n\n"
         "SIGINT, SIGTERM and SIGHUP end the dialog like Exit: nothing is saved.\n";
}
