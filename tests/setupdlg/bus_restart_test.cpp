// The real dialog in this process and the real mcu-transfer in another, on a bus whose daemon ends
// and starts again at the same address: the status while there is no bus, the boxes filled again,
// and the next Apply reaching the MCU.
#include <string>

#include "res/control_ids.h"
#include "tests/setupdlg/dialog_over_bus.h"

namespace {

using namespace dialog_over_bus;

class DialogBusRestart : public DialogOverBus {
 protected:
  void SetUp() override {
    DialogOverBus::SetUp();
    // A daemon at a fixed address instead of the fixture's, so that a new one can take its place.
    bus::Disconnect();
    std::string error;
    m_daemon = bustest::PrivateBus::StartAt(m_dir + "/bus", &error);
    ASSERT_TRUE(m_daemon) << error;
    ASSERT_TRUE(bus::ConnectTo(m_daemon->Address()));
  }

  // The MCU sets (not queries) the stand-in received.
  size_t Sets() const {
    size_t n = 0;
    for (const std::string& l : ReadLines(Log()))
      if (l.rfind("recv 0x9780 ", 0) == 0 && l.find(" 255 ") == std::string::npos) ++n;
    return n;
  }
};

TEST_F(DialogBusRestart, ApplyWithoutABusSaysTheMcuIsSilentAndAfterTheRejoinReachesIt) {
  StartMcu();
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Count("MSG_MCUSETRETURN  5,") == 1; }, 5000)) << m_debug;
    EXPECT_EQ(d.Text(IDC_FM_SENS), u"10");

    m_daemon->Kill();
    ASSERT_TRUE(RunUntil(d, [&] { return Count("bus: connection lost (") == 1 && !::IsWindow(d.m_hMcuWnd); }, 5000))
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
    EXPECT_TRUE(RunUntil(d, [&] { return Sets() > 0; }, 5000)) << m_debug;
    RunUntil(d, [] { return false; }, 200);
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved) << m_debug;
  };
  dlg.DoModal();
}

}  // namespace
