// Feeds the bus layer's readers messages that came over a real sd-bus connection (a socket pair,
// one end a server, no daemon): a method call, signal, method return or error reply with a member,
// a sender (none, unique, well-known) and arguments of any signature, all from the input.
// Checks ReadIncomingCall (what a SendMessage or PostMessage from another process passes):
// let in exactly when the arguments start with "uuui", there is a sender, the message is on the
// installed list and the window is ours and top-level or HWND_BROADCAST, with the values as sent;
// a refusal is an error with its D-Bus name and one debug line (the ration of lines per sender
// starts afresh for each input). ReadNames and ReadWindowList
// take only their shapes, and WellKnownNameFor turns any unique sender into a valid bus name.
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "mcu/mcu_protocol.h"
#include "platform/bus/accepted.h"
#include "platform/bus/bus.h"
#include "platform/bus/bus_incoming.h"
#include "platform/bus/names.h"
#include "platform/bus/refusal_log.h"
#include "platform/bus/wire.h"
#include "platform/dbg/dbg.h"
#include "platform/win/win.h"

namespace {

struct Link {
  sd_bus* server = nullptr;
  sd_bus* client = nullptr;
  HWND top[2] = {0, 0};
  HWND child = 0;
};

// One received message, or nullptr when none came within a bounded wait.
sd_bus_message* Receive(sd_bus* bus) {
  for (int i = 0; i < 30; ++i) {
    sd_bus_message* m = nullptr;
    int r = sd_bus_process(bus, &m);
    FUZZ_CHECK(r >= 0, "sd_bus_process: %s", std::strerror(-r));
    if (m) return m;
    if (r == 0) sd_bus_wait(bus, 100000);
  }
  return nullptr;
}

Link& TheLink() {
  static Link link = [] {
    Link l;
    int fds[2];
    FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "socketpair");
    sd_id128_t id;
    sd_id128_randomize(&id);
    FUZZ_CHECK(sd_bus_new(&l.server) >= 0 && sd_bus_set_fd(l.server, fds[0], fds[0]) >= 0 &&
                   sd_bus_set_server(l.server, 1, id) >= 0 && sd_bus_set_anonymous(l.server, 1) >= 0 &&
                   sd_bus_start(l.server) >= 0,
               "server end");
    FUZZ_CHECK(sd_bus_new(&l.client) >= 0 && sd_bus_set_fd(l.client, fds[1], fds[1]) >= 0 &&
                   sd_bus_set_anonymous(l.client, 1) >= 0 && sd_bus_start(l.client) >= 0,
               "client end");
    for (int i = 0; i < 1000 && !(sd_bus_is_ready(l.server) > 0 && sd_bus_is_ready(l.client) > 0); ++i) {
      sd_bus_process(l.server, nullptr);
      sd_bus_process(l.client, nullptr);
    }
    FUZZ_CHECK(sd_bus_is_ready(l.server) > 0 && sd_bus_is_ready(l.client) > 0, "the two ends did not meet");
    // The programs' own list: only the MCU protocol gets in from outside.
    bus::AcceptFromOutside(mcu::kMessagesFromOutside);
    l.top[0] = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"one", 0, 0, 0, 0, 0, 0, nullptr);
    l.top[1] = CreateWindowExW(WindowKind::Dialog, WS_POPUP, 0, u"two", 0, 0, 0, 0, 0, 0, nullptr);
    l.child = CreateWindowExW(WindowKind::CheckBox, WS_CHILD, 0, u"box", 0, 0, 1, 1, l.top[0], 1000, nullptr);
    return l;
  }();
  return link;
}

// What was appended, so the readers' answers can be checked against it.
struct Arg {
  std::string type;  // its signature
  std::uint32_t u = 0;
  std::string s;
  std::vector<std::string> strings;                        // "as"
  std::vector<std::pair<std::uint32_t, std::string>> list;  // "a(us)"
};

std::string Printable(std::string s) {
  for (char& c : s) c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 0x5f);
  return s;
}

// A number, often one that means something to the readers.
std::uint32_t Number(fuzz::ByteReader& in, const Link& link) {
  const std::uint8_t pick = in.Byte();
  const std::uint32_t known[] = {HWND_BROADCAST, link.top[0], link.top[1], link.child, MSG_MCUSET, MSG_MCUSETRETURN,
                                 MSG_MCUSET - 1, 0, 1, 0xFFFFFFFFu, 0x80000000u};
  if (pick < 2 * std::size(known)) return known[pick % std::size(known)];
  return in.U32();
}

bool AppendArg(sd_bus_message* m, fuzz::ByteReader& in, const Link& link, std::vector<Arg>* args) {
  Arg a;
  const std::uint8_t kind = in.Byte() % 12;
  int r = 0;
  switch (kind) {
    case 0: case 1: case 2: case 3:  // the common case, to reach the whole "uuui"
      a.type = "u";
      a.u = Number(in, link);
      r = sd_bus_message_append_basic(m, 'u', &a.u);
      break;
    case 4: {
      a.type = "i";
      a.u = Number(in, link);
      const std::int32_t v = static_cast<std::int32_t>(a.u);
      r = sd_bus_message_append_basic(m, 'i', &v);
      break;
    }
    case 5: {
      a.type = "s";
      a.s = Printable(in.UntilNul().substr(0, 40));
      r = sd_bus_message_append_basic(m, 's', a.s.c_str());
      break;
    }
    case 6: {
      const char types[] = "ybnqxtd";
      const char t = types[in.Byte() % 7];
      a.type = std::string(1, t);
      std::uint64_t raw = in.U32();
      double d = static_cast<double>(raw);
      int b = static_cast<int>(raw & 1);
      r = t == 'd' ? sd_bus_message_append_basic(m, t, &d) : t == 'b' ? sd_bus_message_append_basic(m, t, &b)
                                                              : sd_bus_message_append_basic(m, t, &raw);
      break;
    }
    case 7: {
      a.type = "as";
      const int n = in.Byte() % 5;
      for (int i = 0; i < n; ++i) a.strings.push_back(Printable(in.UntilNul().substr(0, 20)));
      r = sd_bus_message_open_container(m, 'a', "s");
      for (const std::string& s : a.strings)
        if (r >= 0) r = sd_bus_message_append_basic(m, 's', s.c_str());
      if (r >= 0) r = sd_bus_message_close_container(m);
      break;
    }
    case 8: {
      a.type = "a(us)";
      const int n = in.Byte() % 5;
      for (int i = 0; i < n; ++i) a.list.emplace_back(Number(in, link), Printable(in.UntilNul().substr(0, 20)));
      r = sd_bus_message_open_container(m, 'a', "(us)");
      for (const auto& [h, t] : a.list)
        if (r >= 0) r = sd_bus_message_append(m, "(us)", h, t.c_str());
      if (r >= 0) r = sd_bus_message_close_container(m);
      break;
    }
    case 9:
      a.type = "v";
      a.u = Number(in, link);
      r = sd_bus_message_append(m, "v", "u", a.u);
      break;
    case 10:
      a.type = "(uu)";
      a.u = Number(in, link);
      r = sd_bus_message_append(m, "(uu)", a.u, a.u);
      break;
    default: {
      const char* paths[] = {"/", "/org/funsetup/Windows", "/a/b_1"};
      const char* sigs[] = {"uuui", "", "a(us)", "as"};
      const std::uint8_t p = in.Byte();
      a.type = p & 1 ? "o" : "g";
      a.s = p & 1 ? paths[(p >> 1) % 3] : sigs[(p >> 1) % 4];
      r = sd_bus_message_append_basic(m, a.type[0], a.s.c_str());
      break;
    }
  }
  FUZZ_CHECK(r >= 0, "appending a %s: %s", a.type.c_str(), std::strerror(-r));
  args->push_back(std::move(a));
  return true;
}

std::string SignatureOf(const std::vector<Arg>& args) {
  std::string s;
  for (const Arg& a : args) s += a.type;
  return s;
}

void CheckIncomingCall(sd_bus_message* m, const std::vector<Arg>& args, const std::string& sender) {
  std::vector<std::u16string> lines;
  dbg::SetSink([&](const std::u16string& line) { lines.push_back(line); });
  bus::IncomingCall call;
  sd_bus_error error{};
  bus::ForgetRefusals();  // each input's refusal gets its line, whatever the inputs before it
  const int r = bus::ReadIncomingCall(m, u"send", &call, &error);
  dbg::SetSink({});

  const bool shape = SignatureOf(args).rfind("uuui", 0) == 0;
  const bool accepted = shape && bus::IsAcceptedFromOutside(args[1].u);
  const std::vector<HWND> top = GetTopLevelWindows();
  const bool window = shape && (args[0].u == HWND_BROADCAST || std::find(top.begin(), top.end(), args[0].u) != top.end());
  const char* want = !shape           ? "a malformed call"
                     : sender.empty() ? SD_BUS_ERROR_ACCESS_DENIED
                     : !accepted      ? SD_BUS_ERROR_ACCESS_DENIED
                     : !window        ? SD_BUS_ERROR_UNKNOWN_OBJECT
                                      : nullptr;
  if (!want) {
    FUZZ_CHECK(r == 1, "a good call was refused: %d %s", r, error.message ? error.message : "");
    FUZZ_CHECK(call.sender == sender && call.hwnd == args[0].u && call.msg == args[1].u && call.wParam == args[2].u &&
                   static_cast<std::uint32_t>(call.lParam) == args[3].u,
               "values read are not those sent");
    FUZZ_CHECK(!sd_bus_error_is_set(&error) && lines.empty(), "a call let in left an error or a debug line");
  } else {
    FUZZ_CHECK(r < 0, "let in: %s (signature %s, sender '%s')", want, SignatureOf(args).c_str(), sender.c_str());
    if (shape) {
      FUZZ_CHECK(sd_bus_error_has_name(&error, want), "refused as %s, want %s", error.name ? error.name : "(none)",
                 want);
      // The sender's absence is not logged; the protocol's refusals say what and from whom.
      FUZZ_CHECK(lines.size() == (sender.empty() ? 0u : 1u), "%zu debug lines for a refusal", lines.size());
    }
    FUZZ_CHECK(!bus::ErrorText(r).empty(), "no text for errno %d", -r);
  }
  sd_bus_error_free(&error);
}

void CheckReaders(sd_bus_message* m, const std::vector<Arg>& args, bool isError) {
  const std::string sig = SignatureOf(args);
  std::vector<std::string> wantNames;
  if (!isError && sig == "s") wantNames = {args[0].s};
  if (!isError && sig.rfind("as", 0) == 0) wantNames = args[0].strings;
  sd_bus_message_rewind(m, 1);
  FUZZ_CHECK(bus::ReadNames(m) == wantNames, "ReadNames on %s", sig.c_str());

  const bool list = !isError && sig.rfind("a(us)", 0) == 0;
  // Stops early at a window whose title starts with 'z', as a lookup stops at the title it wants.
  std::vector<std::pair<std::uint32_t, std::string>> wantSeen, seen;
  if (list)
    for (const auto& e : args[0].list) {
      wantSeen.push_back(e);
      if (!e.second.empty() && e.second[0] == 'z') break;
    }
  sd_bus_message_rewind(m, 1);
  const bool ok = bus::ReadWindowList(m, [&](HWND h, const char* title) {
    seen.emplace_back(h, title ? title : "(null)");
    return !(title && title[0] == 'z');
  });
  FUZZ_CHECK(ok == list && seen == wantSeen, "ReadWindowList on %s: %d, %zu windows seen of %zu", sig.c_str(), ok,
             seen.size(), wantSeen.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  Link& link = TheLink();
  fuzz::ByteReader in(data, size);
  const std::uint8_t kind = in.Byte() % 4;  // call, signal, method return, error reply
  const char* members[] = {"SendMessage", "PostMessage", "ListWindows", "Broadcast", "WindowsChanged"};
  const std::uint8_t pickMember = in.Byte();
  const std::string member = pickMember < 5 * 40 ? members[pickMember % 5] : in.UntilNul().substr(0, 60);
  const std::uint8_t pickSender = in.Byte() % 4;
  std::string sender = pickSender == 0   ? ""
                       : pickSender == 1 ? ":1." + std::to_string(in.Byte())
                       : pickSender == 2 ? ":" + Printable(in.UntilNul().substr(0, 30))
                                         : "org.example.Peer";

  sd_bus_message* out = nullptr;
  sd_bus* receiver = link.server;
  sd_bus_message* call = nullptr;
  int r = 0;
  if (kind == 0) {
    r = sd_bus_message_new_method_call(link.client, &out, nullptr, bus::kObjectPath, bus::kInterface, member.c_str());
  } else if (kind == 1) {
    r = sd_bus_message_new_signal(link.client, &out, bus::kObjectPath, bus::kInterface, member.c_str());
  } else {
    // A reply comes back to the caller: the client asks, the server answers with the input's content.
    sd_bus_message* ask = nullptr;
    std::uint64_t cookie = 0;  // kept, or sd-bus marks the call as wanting no reply
    FUZZ_CHECK(sd_bus_message_new_method_call(link.client, &ask, nullptr, bus::kObjectPath, bus::kInterface,
                                              "ListWindows") >= 0 &&
                   sd_bus_send(link.client, ask, &cookie) >= 0 && sd_bus_flush(link.client) >= 0,
               "asking");
    sd_bus_message_unref(ask);
    call = Receive(link.server);
    FUZZ_CHECK(call, "the question did not arrive");
    receiver = link.client;
    if (kind == 2) {
      r = sd_bus_message_new_method_return(call, &out);
    } else {
      const char* names[] = {SD_BUS_ERROR_ACCESS_DENIED, SD_BUS_ERROR_UNKNOWN_OBJECT, "org.funsetup.Error.Busy"};
      r = sd_bus_message_new_method_errorf(call, &out, names[in.Byte() % 3], "%s", "refused");
    }
  }
  if (r < 0) {  // a member or error name the bus would not carry
    sd_bus_message_unref(call);
    return 0;
  }
  if (!sender.empty() && sd_bus_message_set_sender(out, sender.c_str()) < 0) sender.clear();

  std::vector<Arg> args;
  if (kind == 3) args.push_back(Arg{"s", 0, "refused", {}, {}});  // an error reply carries its text first
  const int count = in.Byte() % 7;
  for (int i = 0; i < count; ++i) AppendArg(out, in, link, &args);
  sd_bus* from = receiver == link.client ? link.server : link.client;
  FUZZ_CHECK(sd_bus_send(from, out, nullptr) >= 0 && sd_bus_flush(from) >= 0, "send");
  sd_bus_message_unref(out);
  sd_bus_message_unref(call);

  sd_bus_message* got = Receive(receiver);
  FUZZ_CHECK(got, "the message did not arrive");
  const char* gotSender = sd_bus_message_get_sender(got);
  FUZZ_CHECK(sender == (gotSender ? gotSender : ""), "sender '%s' arrived as '%s'", sender.c_str(),
             gotSender ? gotSender : "(none)");
  const char* gotSig = sd_bus_message_get_signature(got, 1);
  FUZZ_CHECK(gotSig && SignatureOf(args) == gotSig, "signature %s arrived as %s", SignatureOf(args).c_str(),
             gotSig ? gotSig : "(none)");

  CheckIncomingCall(got, args, sender);
  CheckReaders(got, args, kind == 3);
  if (!sender.empty() && sender[0] == ':') {
    sd_bus_message* probe = nullptr;
    FUZZ_CHECK(sd_bus_message_new_method_call(link.client, &probe, nullptr, "/", nullptr, "M") >= 0, "probe");
    const std::string name = bus::WellKnownNameFor(sender);
    FUZZ_CHECK(sd_bus_message_set_destination(probe, name.c_str()) >= 0, "'%s' from '%s' is not a bus name",
               name.c_str(), sender.c_str());
    sd_bus_message_unref(probe);
  }
  sd_bus_message_unref(got);
  return 0;
}
