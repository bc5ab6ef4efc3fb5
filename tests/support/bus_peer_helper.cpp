// A small peer for the bus tests: owns a window, logs what it gets, answers sends
// with lParam + 1, and can hang, die inside a handler, change its windows when told,
// or act as a third process that sends and posts to another process's window.
//
//   bus_peer_helper [--title NAME] [--log FILE] [--hang | --die-after-ms N]
//                   [--on W create NAME | --on W retitle NAME | --on W destroy]...
//                   [--send NAME MSG W L]... [--post NAME MSG W L]...
//                   [--raw-send NAME HWND MSG W L]... [--exit] [--exit-after-listing]
//
// --raw-send calls SendMessage on the bus itself and prints "result N" or "error NAME" (a refusal).
//
// --exit-after-listing: it leaves the bus right after its first answer to ListWindows, the moment
// between a lookup's answer and what the looking process does next.
//
// --on: when MSG_MCUSET with wParam W reaches its window (sent or posted), it creates another
// top-level window, retitles its own, or destroys its own.
#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "platform/base/utf.h"
#include "platform/bus/bus.h"
#include "platform/bus/names.h"
#include "platform/win/win.h"

namespace {

struct Action {
  std::string kind, name;
  std::vector<unsigned long> numbers;
};

unsigned long Number(const char* s) { return std::strtoul(s, nullptr, 0); }

struct Trigger {
  WPARAM item;
  std::string what, title;
};

std::FILE* gLog = nullptr;
bool gHang = false;
bool gExitAfterListing = false;
constexpr UINT kLeaveNow = 0x7FF0;  // posted to itself once the listing is answered
int gDieAfterMs = -1;
std::vector<Trigger> gTriggers;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RunTriggers(HWND hwnd, WPARAM item) {
  for (const Trigger& t : gTriggers) {
    if (t.item != item) continue;
    if (t.what == "create")
      CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, utf::FromUtf8(t.title), 0, 0, 0, 0, 0, 0, Proc);
    else if (t.what == "retitle")
      SetWindowTextW(hwnd, utf::FromUtf8(t.title));
    else if (t.what == "destroy")
      DestroyWindow(hwnd);
  }
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (DWORD source = GetMessageSource(); source && gLog) {
    std::fprintf(gLog, "recv 0x%04X %u %d %s\n", msg, wParam, lParam, bus::PeerName(source).c_str());
    std::fflush(gLog);
  }
  if (msg == kLeaveNow) {
    sd_bus_flush(bus::RawConnection());  // the answer is out before the process goes
    _exit(0);
  }
  if (msg == MSG_MCUSET) {
    if (gDieAfterMs >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(gDieAfterMs));
      _exit(0);
    }
    while (gHang) pause();
    RunTriggers(hwnd, wParam);
    return lParam + 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// "result N", or "error NAME" when the receiver refused the call.
std::string RawSend(HWND local, HWND target, UINT msg, WPARAM w, LPARAM l) {
  std::string dest = bus::PeerName(GetWindowProcess(local));
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  int32_t result = 0;
  std::string out;
  if (sd_bus_call_method(bus::RawConnection(), dest.c_str(), bus::kObjectPath, bus::kInterface, "SendMessage",
                         &error, &reply, "uuui", target, msg, w, l) >= 0) {
    sd_bus_message_read(reply, "i", &result);
    out = "result " + std::to_string(result);
  } else {
    out = std::string("error ") + (error.name ? error.name : "(none)");
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string title;
  bool exitAfter = false;
  std::vector<Action> actions;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto need = [&](int n) { return i + n < argc; };
    if (a == "--title" && need(1)) title = argv[++i];
    else if (a == "--log" && need(1)) gLog = std::fopen(argv[++i], "a");
    else if (a == "--hang") gHang = true;
    else if (a == "--die-after-ms" && need(1)) gDieAfterMs = static_cast<int>(Number(argv[++i]));
    else if (a == "--exit") exitAfter = true;
    else if (a == "--exit-after-listing") gExitAfterListing = true;
    else if (a == "--on" && need(2)) {
      Trigger t{static_cast<WPARAM>(Number(argv[i + 1])), argv[i + 2], ""};
      i += 2;
      if (t.what == "create" || t.what == "retitle") {
        if (!need(1)) return 2;
        t.title = argv[++i];
      }
      gTriggers.push_back(t);
    }
    else if ((a == "--send" || a == "--post") && need(4)) {
      Action act{a, argv[i + 1], {Number(argv[i + 2]), Number(argv[i + 3]), Number(argv[i + 4])}};
      actions.push_back(act);
      i += 4;
    } else if (a == "--raw-send" && need(5)) {
      Action act{a, argv[i + 1], {Number(argv[i + 2]), Number(argv[i + 3]), Number(argv[i + 4]), Number(argv[i + 5])}};
      actions.push_back(act);
      i += 5;
    } else {
      std::fprintf(stderr, "bus_peer_helper: bad argument %s\n", a.c_str());
      return 2;
    }
  }
  // It stands in for the unit's programs, so it lets in what they do.
  bus::AcceptFromOutside(mcu::kMessagesFromOutside);
  if (!bus::Connect()) return 1;
  HWND own = 0;
  if (!title.empty())
    own = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, utf::FromUtf8(title), 0, 0, 0, 0, 0, 0, Proc);
  if (gExitAfterListing && own) {
    // Seen before the platform answers it; the posted message is read once that answer is sent.
    sd_bus_add_filter(bus::RawConnection(), nullptr, [](sd_bus_message* m, void* window, sd_bus_error*) {
      if (sd_bus_message_is_method_call(m, bus::kInterface, "ListWindows") > 0)
        PostMessageW(static_cast<HWND>(reinterpret_cast<uintptr_t>(window)), kLeaveNow, 0, 0);
      return 0;
    }, reinterpret_cast<void*>(static_cast<uintptr_t>(own)));
  }
  std::printf("ready %s\n", bus::UniqueName().c_str());
  std::fflush(stdout);

  for (const Action& act : actions) {
    HWND h = FindWindowW(nullptr, utf::FromUtf8(act.name).c_str());
    const auto& n = act.numbers;
    if (act.kind == "--send") {
      std::printf("result %d\n", SendMessageW(h, static_cast<UINT>(n[0]), static_cast<WPARAM>(n[1]),
                                               static_cast<LPARAM>(n[2])));
    } else if (act.kind == "--post") {
      std::printf("posted %d\n", PostMessageW(h, static_cast<UINT>(n[0]), static_cast<WPARAM>(n[1]),
                                               static_cast<LPARAM>(n[2])));
    } else {
      std::printf("%s\n", RawSend(h, static_cast<HWND>(n[0]), static_cast<UINT>(n[1]), static_cast<WPARAM>(n[2]),
                                  static_cast<LPARAM>(n[3]))
                              .c_str());
    }
    std::fflush(stdout);
  }
  if (exitAfter) {
    bus::Disconnect();
    return 0;
  }
  signal(SIGTERM, [](int) { _exit(0); });
  MSG m;
  while (GetMessageW(&m)) DispatchMessageW(&m);
  return 0;
}
