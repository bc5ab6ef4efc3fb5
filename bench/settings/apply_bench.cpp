// A click on Apply through to Settings.ini.bak replaced, with the real dialog in this
// process and the real mcu-transfer on a private bus, against its floor in the same run:
// the bus work Apply cannot avoid (one answered send per MCU setting Apply makes, to a
// peer that answers at once, and one posted broadcast; the MCU window is already known)
// plus the two durable replaces of Save. Only the ratio means anything across machines.
//
//   settings_apply_bench [--dir FOLDER] [--rounds N] [--iterations N]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/settings/bench_args.h"
#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/win/win.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tests/support/private_bus.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char16_t kPeerTitle[] = u"ApplyBenchPeer";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int CountLines(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == text;
  return n;
}

struct Figures {
  std::vector<double> applyUs, floorUs, ratios;
  int sendsPerApply = 0;
  bool failed = false;
  std::string why;
};

class BenchDlg : public CFunSetupDlg {
 public:
  BenchDlg(Figures& f, int rounds, int perRound, std::string folder, std::string mcuLog)
      : m_f(f), m_rounds(rounds), m_perRound(perRound), m_folder(std::move(folder)), m_mcuLog(std::move(mcuLog)) {}

 protected:
  BOOL OnInitDialog() override {
    BOOL r = CFunSetupDlg::OnInitDialog();
    Run();
    EndDialog(IDCANCEL);
    return r;
  }
  BOOL SendToMcu(WPARAM item, LPARAM value) override {
    ++m_sends;
    return CFunSetupDlg::SendToMcu(item, value);
  }

 private:
  void Fail(const std::string& why) {
    m_f.failed = true;
    if (m_f.why.empty()) m_f.why = why;
  }
  // Handles the loop's messages until the predicate holds, as between user actions.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      MSG m;
      while (::PeekMessageW(&m)) ::DispatchMessageW(&m);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void Run() {
    if (!m_hMcuWnd) return Fail("the dialog found no MCU window");
    HWND peer = ::FindWindowW(nullptr, kPeerTitle);
    if (!peer) return Fail("no floor peer");
    const std::string bak = m_folder + "/Settings.ini.bak";
    unsigned char record[86] = {};
    int saves = CountLines(m_mcuLog, "saved values");
    int applies = 0;  // across rounds, so every Apply changes the tuner whatever the round's length
    for (int r = 0; r < m_rounds && !m_f.failed; ++r) {
      double applyUs = 0, floorUs = 0;
      for (int i = 0; i < m_perRound && !m_f.failed; ++i) {
        // A change the MCU stores, so that it has a write to make after answering.
        ::SendMessageW(m_hWnd, WM_COMMAND, (applies++ & 1) ? IDC_TUNER_SANYO : IDC_TUNER_7541, 0);
        m_sends = 0;
        const ino_t before = Inode(bak);
        auto t0 = Clock::now();
        ::ClickControl(::GetDlgItem(m_hWnd, IDC_APPLY));
        auto t1 = Clock::now();
        if (Inode(bak) == before) Fail("Apply did not replace Settings.ini.bak");
        m_f.sendsPerApply = m_sends;
        applyUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        // The MCU's answers and its delayed write happen here, outside both timings.
        const int want = ++saves;
        if (!PumpUntil([&] { return !m_apply.AwaitsReply() && CountLines(m_mcuLog, "saved values") >= want; }))
          Fail("the MCU did not answer or save");

        auto t2 = Clock::now();
        for (int s = 0; s < m_sends; ++s)
          if (::SendMessageW(peer, MSG_MCUSET, static_cast<WPARAM>(s), i) != i + 1) Fail("the floor peer did not answer");
        ::PostMessageW(HWND_BROADCAST, MSG_RDS_CHANGED, 0, RDS_CHANGED_LPARAM);
        record[0] = static_cast<unsigned char>(i & 1);
        if (!FloorWrite(m_folder, "Floor.ini", record, sizeof record) ||
            !FloorWrite(m_folder, "Floor.ini.bak", record, sizeof record))
          Fail("a floor write failed");
        auto t3 = Clock::now();
        floorUs += std::chrono::duration<double, std::micro>(t3 - t2).count();
        PumpUntil([] { return true; });
      }
      m_f.applyUs.push_back(applyUs / m_perRound);
      m_f.floorUs.push_back(floorUs / m_perRound);
      m_f.ratios.push_back(applyUs / floorUs);
    }
  }

  Figures& m_f;
  int m_rounds, m_perRound;
  std::string m_folder, m_mcuLog;
  int m_sends = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::optional<BenchArgs> args = ParseBenchArgs(argc, argv, "settings_apply_bench", {}, &exitCode);
  if (!args) return exitCode;
  const int rounds = args->rounds, perRound = args->perRound;
  const std::string root = MakeBenchRoot(args->base, "apply-bench");
  if (root.empty()) return 1;
  const std::string folder = root + "/NandFlash/VAQFuns";
  const std::string mcuLog = root + "/mcu.log";

  std::string error;
  auto daemon = bustest::PrivateBus::Start(&error);
  if (!daemon) {
    std::fprintf(stderr, "no private bus: %s\n", error.c_str());
    return 1;
  }
  auto mcu = bustest::Child::Start({MCU_TRANSFER, "--root", root, "--log", mcuLog}, daemon->Address());
  auto peer = bustest::Child::Start({BUS_PEER_HELPER, "--title", "ApplyBenchPeer"}, daemon->Address());
  bus::AcceptFromOutside(mcu::kMessagesFromOutside);
  if (!mcu || !peer || !bus::ConnectTo(daemon->Address())) {
    std::fprintf(stderr, "cannot start the processes or join the bus\n");
    return 1;
  }
  auto until = Clock::now() + std::chrono::seconds(5);
  while ((!::FindWindowW(nullptr, MCU_WINDOW_NAME) || !::FindWindowW(nullptr, kPeerTitle)) && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!::FindWindowW(nullptr, MCU_WINDOW_NAME) || !::FindWindowW(nullptr, kPeerTitle)) {
    std::fprintf(stderr, "mcu-transfer or the floor peer did not show its window\n");
    return 1;
  }

  dbg::SetSink([](const std::u16string&) {});  // the dialog's debug lines would swamp the figures
  res::RegisterResources();
  fs::SetDeviceRoot(root);
  Figures f;
  {
    BenchDlg dlg(f, rounds, perRound, folder, mcuLog);
    dlg.DoModal();
  }
  bus::Disconnect();
  mcu.reset();
  peer.reset();
  daemon.reset();
  std::filesystem::remove_all(root);
  if (f.failed || f.ratios.empty()) {
    std::fprintf(stderr, "failed: %s\n", f.why.empty() ? "no figures" : f.why.c_str());
    return 1;
  }
  std::printf("%d rounds of %d; Apply made %d MCU sends\n", rounds, perRound, f.sendsPerApply);
  std::printf("Apply to Settings.ini.bak      median %9.1f us\n", Median(f.applyUs));
  std::printf("floor (bus + 2 x durable)      median %9.1f us\n", Median(f.floorUs));
  std::printf("ratio Apply / floor            median %9.2f  (range %.2f .. %.2f; goal <= 1.3)\n", Median(f.ratios),
              *std::min_element(f.ratios.begin(), f.ratios.end()), *std::max_element(f.ratios.begin(), f.ratios.end()));
  return 0;
}
