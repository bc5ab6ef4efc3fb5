// What a process answers when it does not let a message in: a D-Bus error a script can tell from
// a window's result, while SendMessageW on our side still returns 0.
#include <systemd/sd-bus.h>

#include <string>

#include "platform/bus/names.h"
#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

class Refusal : public BusFixture {
 protected:
  // The helper's own handle number for its one window, as its ListWindows reports it.
  uint32_t PeerHandle(const std::string& peer) {
    sd_bus_message* reply = nullptr;
    uint32_t h = 0;
    const char* title = nullptr;
    if (sd_bus_call_method(bus::RawConnection(), peer.c_str(), bus::kObjectPath, bus::kInterface, "ListWindows",
                           nullptr, &reply, "") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(us)") > 0)
      sd_bus_message_read(reply, "(us)", &h, &title);
    sd_bus_message_unref(reply);
    return h;
  }

  // A call that expects an answer, as busctl makes it: the error name, or "i <result>" / "ok".
  std::string RawCall(const std::string& peer, const char* member, uint32_t hwnd, UINT msg, WPARAM w, LPARAM l) {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    sd_bus_message* reply = nullptr;
    std::string out;
    if (sd_bus_call_method(bus::RawConnection(), peer.c_str(), bus::kObjectPath, bus::kInterface, member, &error,
                           &reply, "uuui", hwnd, msg, w, l) < 0) {
      out = error.name ? error.name : "(no error name)";
    } else {
      int32_t result = 0;
      out = sd_bus_message_read(reply, "i", &result) > 0 ? "i " + std::to_string(result) : "ok";
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return out;
  }
};

TEST_F(Refusal, DroppedMessagesAndUnknownWindowsAreErrors) {
  std::string peer;
  Start({BUS_PEER_HELPER, "--title", "PeerWin"}, &peer);
  ASSERT_NE(WaitFind(u"PeerWin"), 0u);
  uint32_t theirs = PeerHandle(peer);
  ASSERT_NE(theirs, 0u);
  const uint32_t gone = theirs + 1000;
  struct Case {
    const char* member;
    uint32_t hwnd;
    UINT msg;
    std::string expected;
  };
  const Case cases[] = {
      {"SendMessage", theirs, WM_COMMAND, SD_BUS_ERROR_ACCESS_DENIED},
      {"SendMessage", theirs, BM_SETCHECK, SD_BUS_ERROR_ACCESS_DENIED},
      {"PostMessage", theirs, WM_COMMAND, SD_BUS_ERROR_ACCESS_DENIED},
      {"SendMessage", gone, MSG_MCUSET, SD_BUS_ERROR_UNKNOWN_OBJECT},
      {"PostMessage", gone, MSG_MCUSET, SD_BUS_ERROR_UNKNOWN_OBJECT},
      // Accepted ones still answer normally: the helper returns lParam + 1.
      {"SendMessage", theirs, MSG_MCUSET, "i 8"},
      {"PostMessage", theirs, MSG_MCUSET, "ok"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RawCall(peer, c.member, c.hwnd, c.msg, 0, 7), c.expected) << c.member << " 0x" << std::hex << c.msg
                                                                         << " to " << std::dec << c.hwnd;
}

TEST_F(Refusal, OurSendSeesARefusalAsNotHandled) {
  Start({BUS_PEER_HELPER, "--title", "PeerWin"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  LRESULT result = 99;
  // WM_COMMAND's handler would return 0 as well: only "not handled" tells the refusal apart.
  EXPECT_EQ(SendMessageTimeoutW(h, WM_COMMAND, 0, 0, SMTO_NORMAL, 0, &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SendMessageW(h, WM_COMMAND, 0, 0), 0);
  EXPECT_NE(SendMessageTimeoutW(h, MSG_MCUSET, 0, 4, SMTO_NORMAL, 0, &result), 0);
  EXPECT_EQ(result, 5);
}

// The stand-in refuses an item it does not know with an error; a known item, even with a value out
// of its range, still gets an answer (the current value comes back in MSG_MCUSETRETURN).
TEST_F(Refusal, TheStandInAnswersAnUnknownMcuItemWithAnError) {
  Start({MCU_TRANSFER, "--root", m_dir + "/root", "--reply=none"});
  HWND mcu = WaitFind(MCU_WINDOW_NAME, 5000);
  ASSERT_NE(mcu, 0u);
  const std::string peer = bus::PeerName(GetWindowProcess(mcu));
  uint32_t theirs = PeerHandle(peer);
  ASSERT_NE(theirs, 0u);
  EXPECT_EQ(RawCall(peer, "SendMessage", theirs, MSG_MCUSET, 9, 1), SD_BUS_ERROR_INVALID_ARGS);
  EXPECT_EQ(RawCall(peer, "SendMessage", theirs, MSG_MCUSET, 6, MCU_QUERY), SD_BUS_ERROR_INVALID_ARGS);
  EXPECT_EQ(RawCall(peer, "SendMessage", theirs, MSG_MCUSET, MCU_ITEM_TUNER, 7), "i 0");
  EXPECT_EQ(RawCall(peer, "SendMessage", theirs, MSG_MCUSET, MCU_ITEM_FM_SENS, MCU_QUERY), "i 0");
  // Our own send sees the refusal as not handled.
  LRESULT result = 99;
  EXPECT_EQ(SendMessageTimeoutW(mcu, MSG_MCUSET, 9, 1, SMTO_NORMAL, 0, &result), 0);
  EXPECT_NE(SendMessageTimeoutW(mcu, MSG_MCUSET, MCU_ITEM_TUNER, MCU_QUERY, SMTO_NORMAL, 0, &result), 0);
}

}  // namespace
}  // namespace bustest
