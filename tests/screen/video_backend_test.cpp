// Which video back ends the screen tries: the option, else SDL_VIDEODRIVER, else SDL's own order
// with Wayland first where WAYLAND_DISPLAY names a compositor.
#include "platform/screen/video_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using screen::Backend;

struct Case {
  const char* name;
  std::string requested;
  const char* env;  // SDL_VIDEODRIVER; nullptr: unset
  std::vector<Backend> want;
  std::string reason = {};          // part of the reason when want is empty
  const char* wayland = nullptr;    // WAYLAND_DISPLAY; nullptr: unset
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BackendsToTryTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) m_saved = old;
    if (const char* old = std::getenv("WAYLAND_DISPLAY")) m_savedWayland = old;
  }
  void TearDown() override {
    if (m_saved) setenv("SDL_VIDEODRIVER", m_saved->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    if (m_savedWayland) setenv("WAYLAND_DISPLAY", m_savedWayland->c_str(), 1);
    else unsetenv("WAYLAND_DISPLAY");
  }
  std::optional<std::string> m_saved, m_savedWayland;
};

TEST_P(BackendsToTryTest, TakesTheRequestThenTheEnvironmentThenSdlsOrder) {
  const Case& c = GetParam();
  if (c.env) setenv("SDL_VIDEODRIVER", c.env, 1);
  else unsetenv("SDL_VIDEODRIVER");
  if (c.wayland) setenv("WAYLAND_DISPLAY", c.wayland, 1);
  else unsetenv("WAYLAND_DISPLAY");
  std::string why;
  EXPECT_EQ(screen::BackendsToTry(c.requested, &why), c.want);
  if (c.want.empty()) {
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BackendsToTryTest,
    ::testing::Values(
        // SDL tries X11 before Wayland: with no compositor named, X stays first.
        Case{"SdlOrder", "", nullptr, {Backend::kX11, Backend::kWayland, Backend::kKmsDrm}},
        Case{"EmptyEnvIsUnset", "", "", {Backend::kX11, Backend::kWayland, Backend::kKmsDrm}},
        // A compositor that also runs Xwayland (cage sets DISPLAY too) is used through its own protocol.
        Case{"WaylandFirstWhereNamed", "", nullptr, {Backend::kWayland, Backend::kX11, Backend::kKmsDrm}, {}, "wayland-1"},
        Case{"EmptyWaylandDisplayIsUnset", "", nullptr, {Backend::kX11, Backend::kWayland, Backend::kKmsDrm}, {}, ""},
        Case{"EnvOverWayland", "", "x11", {Backend::kX11}, {}, "wayland-1"},
        Case{"OptionOverWayland", "x11", "wayland", {Backend::kX11}, {}, "wayland-1"},
        Case{"Option", "wayland", nullptr, {Backend::kWayland}},
        Case{"EnvAnyCase", "", "KMSDRM", {Backend::kKmsDrm}},
        Case{"OptionOverEnv", "x11", "wayland", {Backend::kX11}},
        Case{"EnvNotOurs", "", "dummy", {}, "SDL_VIDEODRIVER=dummy is not one of x11|wayland|kmsdrm"},
        Case{"OptionNotOurs", "directfb", "x11", {}, "directfb"}),
    [](const auto& p) { return std::string(p.param.name); });

// On KMS/DRM the loop waits on input devices opened again for the purpose: what waits there is read
// away, or the loop would find them ready for ever; a device gone stops being waited on.
TEST(WakeFds, OwnedFdsAreDrainedAndReportedGoneOthersAreLeftAlone) {
  int owned[2], sdls[2];
  ASSERT_EQ(pipe2(owned, O_NONBLOCK), 0);
  ASSERT_EQ(pipe2(sdls, O_NONBLOCK), 0);
  screen::WakeFds wake;
  wake.fds = {sdls[0], owned[0]};
  wake.owned = {owned[0]};
  std::string events(10000, 'e');  // more than one read's worth
  ASSERT_EQ(write(owned[1], events.data(), events.size()), static_cast<ssize_t>(events.size()));
  ASSERT_EQ(write(sdls[1], "x", 1), 1);

  EXPECT_TRUE(screen::DrainOwnedFd(wake, owned[0]));
  char c;
  EXPECT_EQ(read(owned[0], &c, 1), -1) << "left unread";
  EXPECT_TRUE(screen::DrainOwnedFd(wake, sdls[0]));
  EXPECT_EQ(read(sdls[0], &c, 1), 1) << "SDL's own connection was read from";

  close(owned[1]);
  EXPECT_FALSE(screen::DrainOwnedFd(wake, owned[0]));
  close(sdls[0]);
  close(sdls[1]);
  screen::CloseWakeFds(&wake);
  EXPECT_TRUE(wake.fds.empty());
  EXPECT_EQ(fcntl(owned[0], F_GETFD), -1) << "an owned fd stayed open";
}

}  // namespace
