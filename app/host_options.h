// Command-line options of the host build. The unit itself has no command line;
// these only say where the simulated unit's storage, screen and peers are.
#pragma once

#include <optional>
#include <string>

#include "platform/bus/bus.h"

struct HostOptions {
  std::string root;  // host folder standing for the unit's storage
  int screenWidth = 800;
  int screenHeight = 480;
  bool headless = false;
  bool fullscreen = false;
  std::string screenshot;  // render the first frame here and exit
  std::string video;       // x11, wayland or kmsdrm; empty: as SDL chooses
  std::string libDir;      // where AreaCode.dll is looked for; empty: the program's folder
  int busTimeoutMs = bus::kDefaultSendTimeoutMs;
  bool keypad = false;     // only the machine-number keypad, without the setup dialog
  bool help = false;
  bool version = false;
};

// nullopt and a one-line reason in *error for a bad command line.
std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string* error);
std::string HostOptionsHelp(const char* program);
