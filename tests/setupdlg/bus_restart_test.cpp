// The real dialog in this process and the real mcu-transfer in another, on a bus whose daemon ends
// and starts again at the same address: the status while there is no bus, the boxes filled again,
// and the next Apply reaching the MCU.
#include <chrono>
#include <filesystem>
#include <thread>

#include "mcu/mcu_protocol.h"
#include "res/control_ids.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/dialog_harness.h"

namespace {

using bustest::Arg;
using bustest::ReadLines;

constexpr char16_t kSaved[] = u"设置成功,重启后生效";
constexpr char16_t kMcuSilent[] = u"设置已保存,MCU未响应";

class DialogBusRestart : public bustest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    // A daemon at a fixed address instead of the fixture's, so that a new one can take its place.
    bus::Disconnect();
    std::string error;
    m_daemon = bustest::PrivateBus::StartAt(m_dir + "/bus", &error);
    ASSERT_TRUE(m_daemon) << error;
    ASSERT_TRUE(bus::ConnectTo(m_daemon->Address()));
    res::RegisterResources();
    m_root = m_dir + "/device";
    std::filesystem::create_directories(m_root + "/NandFlash");
    fs::SetDeviceRoot(m_root);
  }

  std::string Log() const { return m_dir + "/mcu.log"; }
  // The MCU sets (not queries) the stand-in received.
  size_t Sets() const {
    size_t n = 0;
    for (const std::string& l : ReadLines(Log()))
      if (l.rfind("recv 0x9780 ", 0) == 0 && l.find(" 255 ") == std::string::npos) ++n;
    return n;
  }
  bool RunUntil(TestDlg& d, const std::function<bool()>& pred, int timeoutMs = 5000) {
    return PumpUntil([&] {
      d.Pump();
      return pred();
    }, timeoutMs);
  }

  std::string m_root;
};

TEST_F(DialogBusRestart, ApplyWithoutABusSaysTheMcuIsSilentAndAfterTheRejoinReachesIt) {
  Start({MCU_TRANSFER, "--root", m_root, "--log", Log(), "--bus-timeout-ms", Arg(kBoundMs)});
  ASSERT_NE(WaitFind(MCU_WINDOW_NAME), 0u);
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Count("MSG_MCUSETRETURN  5,") == 1; })) << m_debug;
    EXPECT_EQ(d.Text(IDC_FM_SENS), u"10");

    m_daemon->Kill();
    ASSERT_TRUE(RunUntil(d, [&] { return Count("bus: connection lost (") == 1 && !::IsWindow(d.m_hMcuWnd); }))
        << m_debug;
    d.Click(IDC_APPLY);
    RunUntil(d, [] { return false; }, 200);
    EXPECT_EQ(d.Text(IDC_STATUS), kMcuSilent);
    EXPECT_EQ(Sets(), 0u);
    ::SetWindowTextW(d.Hwnd(IDC_FM_SENS), u"");  // so that the refill shows

    std::string error;
    m_daemon = bustest::PrivateBus::StartAt(m_dir + "/bus", &error);
    ASSERT_TRUE(m_daemon) << error;
    // The stand-in comes back too; the dialog finds its window and asks it as at start.
    ASSERT_TRUE(RunUntil(d, [&] { return Count("MSG_MCUSETRETURN  5,") == 2; }, 10000)) << m_debug;
    EXPECT_EQ(Count("bus: joined again as "), 1u) << m_debug;
    ASSERT_TRUE(::IsWindow(d.m_hMcuWnd));
    EXPECT_EQ(d.Text(IDC_FM_SENS), u"10");

    d.Click(IDC_APPLY);
    EXPECT_TRUE(RunUntil(d, [&] { return Sets() > 0; })) << m_debug;
    RunUntil(d, [] { return false; }, 200);
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved) << m_debug;
  };
  dlg.DoModal();
}

}  // namespace
