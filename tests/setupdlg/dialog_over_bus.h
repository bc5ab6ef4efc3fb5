// The real dialog in this process and the real mcu-transfer program in another, on a private
// bus: the fixture of the tests that drive them together.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/dialog_harness.h"
#include "tests/support/settings_record.h"

namespace dialog_over_bus {

using bustest::Arg;
using bustest::ReadLines;
using bustest::RecvLine;

inline constexpr char16_t kSaved[] = u"设置成功,重启后生效";
inline constexpr char16_t kMcuSilent[] = u"设置已保存,MCU未响应";
inline constexpr char16_t kSaveFailed[] = u"设置保存失败";
inline constexpr char16_t kTunerFailed[] = u"高频头选择失败";

class DialogOverBus : public bustest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    res::RegisterResources();
    m_root = m_dir + "/device";
    std::filesystem::create_directories(m_root + "/NandFlash");
    fs::SetDeviceRoot(m_root);
  }

  void StartMcu(std::vector<std::string> extra = {}, const std::string& log = "", const std::string& root = "") {
    std::vector<std::string> argv = {MCU_TRANSFER, "--root", root.empty() ? m_root : root,
                                     "--log", log.empty() ? Log() : log, "--bus-timeout-ms", Arg(kBoundMs)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    m_mcu = Start(argv);
    ASSERT_NE(WaitFind(MCU_WINDOW_NAME), 0u);
  }
  std::string Log() const { return m_dir + "/mcu.log"; }
  // What the stand-in received, in the order it handled it, without the senders.
  std::vector<std::string> Received(const std::string& log = "") const {
    std::vector<std::string> out;
    for (const std::string& l : ReadLines(log.empty() ? Log() : log))
      if (l.rfind("recv ", 0) == 0) out.push_back(l.substr(0, l.rfind(' ')));
    return out;
  }
  // The settings (not the queries) the stand-in received for one item.
  std::vector<std::string> SettingsOf(WPARAM item, const std::string& log = "") const {
    std::vector<std::string> out;
    const std::string prefix = RecvLine(MSG_MCUSET, item, 0).substr(0, RecvLine(MSG_MCUSET, item, 0).size() - 1);
    for (const std::string& l : Received(log))
      if (l.rfind(prefix, 0) == 0 && l != RecvLine(MSG_MCUSET, item, MCU_QUERY)) out.push_back(l);
    return out;
  }
  void MakeSaveFail() {
    std::filesystem::remove(test_support::SettingsIni(m_root));
    std::filesystem::create_directory(test_support::SettingsIni(m_root));
  }
  // The dialog has handled the MCU's reply for this item.
  bool Replied(WPARAM item) const {
    return m_debug.find("MSG_MCUSETRETURN  " + std::to_string(item) + ",") != std::string::npos;
  }
  // The dialog's loop, as it would run between user actions.
  bool RunUntil(TestDlg& d, const std::function<bool()>& pred, int timeoutMs = 3000) {
    return PumpUntil([&] {
      d.Pump();
      return pred();
    }, timeoutMs);
  }
  std::vector<unsigned char> SavedRecord() const {
    std::ifstream f(test_support::SettingsIni(m_root), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  std::string m_root;
  bustest::Child* m_mcu = nullptr;
};

}  // namespace dialog_over_bus
