// Finding a top-level window on a test X server and clicking into it, through xdotool.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace test_support {

inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};

class XPointer {
 public:
  explicit XPointer(std::string display) : m_display(std::move(display)) {}

  std::string Xdotool(const std::string& args) const {
    return Shell("DISPLAY=" + m_display + " xdotool " + args + " 2>/dev/null");
  }

  // The geometry of the visible window with exactly this title; width 0 when none came within the limit.
  Geometry FindWindow(const std::string& title, std::chrono::milliseconds limit) const {
    Geometry g;
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      std::string id = Xdotool("search --onlyvisible --name '^" + title + "$'");
      if (!id.empty()) {
        std::istringstream in(Xdotool("getwindowgeometry --shell " + id.substr(0, id.find('\n'))));
        for (std::string line; std::getline(in, line);) {
          auto eq = line.find('=');
          if (eq == std::string::npos) continue;
          int v = std::atoi(line.c_str() + eq + 1);
          std::string k = line.substr(0, eq);
          if (k == "X") g.x = v;
          if (k == "Y") g.y = v;
          if (k == "WIDTH") g.width = v;
          if (k == "HEIGHT") g.height = v;
        }
        if (g.width > 0) return g;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return g;
  }

  // A click at (x, y) inside the window.
  void ClickAt(const Geometry& g, int x, int y) const {
    Xdotool("mousemove " + std::to_string(g.x + x) + " " + std::to_string(g.y + y) + " click 1");
  }

 private:
  std::string m_display;
};

}  // namespace test_support
