// A process that misuses the windows interface at volume, for the bounds' tests. Raw sd-bus, so it
// can answer what our own layer never would.
//
//   flood_peer --list TITLE N [--rotate] [--every MS]
//       claims TITLE's name and answers ListWindows with N windows, the first titled TITLE (with
//       --rotate every answer lists N new handles); with --every, emits WindowsChanged that often.
//   flood_peer --refused DEST N
//       posts N messages that DEST refuses (WM_COMMAND) and exits.
// Prints "ready <unique name>" once it is on the bus.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/utf.h"
#include "platform/bus/connection.h"
#include "platform/bus/names.h"
#include "platform/bus/title_names.h"
#include "platform/bus/wire.h"

namespace {

struct Listing {
  std::string title;
  unsigned count = 0;
  bool rotate = false;
  unsigned calls = 0;
};

int OnListWindows(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* l = static_cast<Listing*>(userdata);
  sd_bus_message* made = nullptr;
  int r = sd_bus_message_new_method_return(m, &made);
  bus::Message reply(made);
  const uint32_t base = 0x10000 + (l->rotate ? l->calls * l->count : 0);
  ++l->calls;
  if (r >= 0) r = sd_bus_message_open_container(made, 'a', "(us)");
  for (unsigned i = 0; i < l->count && r >= 0; ++i)
    r = sd_bus_message_append(made, "(us)", base + i, i == 0 ? l->title.c_str() : "w");
  if (r >= 0) r = sd_bus_message_close_container(made);
  if (r >= 0) r = sd_bus_send(nullptr, made, nullptr);
  return r < 0 ? r : 1;
}

int ServeList(sd_bus* b, Listing listing, int everyMs) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("ListWindows", "", "a(us)", OnListWindows, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("WindowsChanged", "", 0),
      SD_BUS_VTABLE_END,
  };
  if (sd_bus_add_object_vtable(b, nullptr, bus::kObjectPath, bus::kInterface, kVtable, &listing) < 0) return 1;
  if (sd_bus_request_name(b, bus::TitleNameFor(utf::FromUtf8(listing.title)).c_str(), SD_BUS_NAME_QUEUE) < 0) return 1;
  const char* unique = nullptr;
  sd_bus_get_unique_name(b, &unique);
  std::printf("ready %s\n", unique);
  std::fflush(stdout);
  auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(everyMs);
  for (;;) {
    int r;
    while ((r = sd_bus_process(b, nullptr)) > 0) {
    }
    if (r < 0) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (everyMs > 0 && now >= next) {
      sd_bus_emit_signal(b, bus::kObjectPath, bus::kInterface, "WindowsChanged", "");
      sd_bus_flush(b);
      next = now + std::chrono::milliseconds(everyMs);
    }
    sd_bus_wait(b, everyMs > 0 ? static_cast<uint64_t>(everyMs) * 1000u : UINT64_MAX);
  }
}

int PostRefused(sd_bus* b, const std::string& dest, unsigned count) {
  const char* unique = nullptr;
  sd_bus_get_unique_name(b, &unique);
  std::printf("ready %s\n", unique);
  std::fflush(stdout);
  auto post = [&] {
    bus::Message m = bus::NewWindowMessage(b, dest, bus::WindowCall::kPost, 0xFFFF, 0x0111, 1083, 0);
    return m && sd_bus_send(b, m.get(), nullptr) >= 0;
  };
  for (unsigned i = 0; i < count; ++i)
    if (!post()) return 1;
  sd_bus_flush(b);
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  bus::Connection b = bus::OpenConnection("", bus::OpenAs::kClient, &why);
  if (!b) {
    std::fprintf(stderr, "flood_peer: %s\n", why.c_str());
    return 1;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--list") == 0) {
    Listing l{argv[2], static_cast<unsigned>(std::atoi(argv[3]))};
    int everyMs = 0;
    for (int i = 4; i < argc; ++i) {
      if (std::strcmp(argv[i], "--rotate") == 0) l.rotate = true;
      if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc) everyMs = std::atoi(argv[++i]);
    }
    return ServeList(b.get(), l, everyMs);
  }
  if (argc == 4 && std::strcmp(argv[1], "--refused") == 0)
    return PostRefused(b.get(), argv[2], static_cast<unsigned>(std::atoi(argv[3])));
  std::fputs("usage: flood_peer --list TITLE N [--rotate] [--every MS] | --refused DEST N\n", stderr);
  return 2;
}
