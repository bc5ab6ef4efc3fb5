// mcu-transfer: the stand-in for the unit's MCU transfer process.
#include <cstdio>
#include <filesystem>
#include <string>

#include "mcu/mcu_protocol.h"
#include "peers/mcu-transfer/mcu_values.h"
#include "peers/mcu-transfer/message_log.h"
#include "peers/mcu-transfer/options.h"
#include "peers/mcu-transfer/transfer_window.h"
#include "peers/mcu-transfer/values_saver.h"
#include "platform/base/version.h"
#include "platform/bus/bus.h"
#include "platform/fs/default_root.h"
#include "platform/fs/device_path.h"
#include "platform/fs/root_lock.h"
#include "platform/win/win.h"

int main(int argc, char** argv) {
  mcu::Options options;
  std::string error;
  if (!mcu::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "mcu-transfer: %s\n%s", error.c_str(), mcu::Usage());
    return 2;
  }
  if (options.help) {
    std::fputs(mcu::Usage(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("mcu-transfer %s\n", kProgramVersion);
    return 0;
  }
  if (options.busTimeoutMs > 0) bus::SetSendTimeoutMs(options.busTimeoutMs);

  if (options.root.empty()) options.root = fs::DefaultDeviceRoot();
  if (options.root.empty()) {
    std::fprintf(stderr, "mcu-transfer: %s\n", fs::NoDefaultRootReason().c_str());
    return 2;
  }
  int signals = WatchStopSignals();

  fs::SetDeviceRoot(options.root);
  // One transfer process per device root: a second one would answer the dialog twice. The
  // root is ours to create, as the values file beneath it is.
  std::error_code ec;
  std::filesystem::create_directories(fs::DeviceRoot(), ec);
  std::string lockWhy;
  auto rootLock = fs::RootLock::Acquire(fs::DeviceRoot(), "mcu-transfer", nullptr, &lockWhy);
  if (!rootLock) {
    std::fprintf(stderr, "mcu-transfer: %s\n", lockWhy.c_str());
    return 1;
  }
  mcu::McuValues values(mcu::kValuesDevicePath);
  values.Load();
  mcu::MessageLog log(options.logPath);

  // The dialog and the unit's other programs speak the MCU protocol to us; nothing else gets in.
  bus::AcceptFromOutside(mcu::kMessagesFromOutside);
  std::string busWhy;
  if (!bus::Connect(&busWhy)) {
    std::fprintf(stderr, "mcu-transfer: %s\n", busWhy.c_str());
    return 1;
  }
  // Before the window exists, so that no lookup finds it unclaimed. Without the name (a plain
  // session bus where another holds it) the stand-in still serves; the bus says why in one line.
  bus::ClaimReservedName(mcu::kMcuReservedBusName);
  mcu::ValuesSaver saver(values, log, options.saveDelayMs);
  mcu::TransferWindow window(options, values, saver, log);
  if (!window.Create()) {
    std::fputs("mcu-transfer: cannot create its window\n", stderr);
    return 1;
  }
  bus::SetPeerWindowsChangedHook([&window](DWORD) { window.PeerWindowsChanged(); });
  log.Note("ready " + bus::UniqueName());

  MSG msg;
  while (GetMessageW(&msg)) DispatchMessageW(&msg);

  UnwatchStopSignals(signals);
  saver.Flush();  // a stop between a set and its delayed write loses nothing
  DestroyWindow(window.Handle());
  bus::Disconnect();
  return 0;
}
