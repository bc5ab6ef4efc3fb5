// Which video back ends the screen tries: the option, else SDL_VIDEODRIVER, else SDL's own order.
#include "platform/screen/video_backend.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
  std::string reason = {};  // part of the reason when want is empty
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BackendsToTryTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) m_saved = old;
  }
  void TearDown() override {
    if (m_saved) setenv("SDL_VIDEODRIVER", m_saved->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
  }
  std::optional<std::string> m_saved;
};

TEST_P(BackendsToTryTest, TakesTheRequestThenTheEnvironmentThenSdlsOrder) {
  const Case& c = GetParam();
  if (c.env) setenv("SDL_VIDEODRIVER", c.env, 1);
  else unsetenv("SDL_VIDEODRIVER");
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
        // SDL tries X11 before Wayland: a session with both keeps showing on X, as before.
        Case{"SdlOrder", "", nullptr, {Backend::kX11, Backend::kWayland, Backend::kKmsDrm}},
        Case{"EmptyEnvIsUnset", "", "", {Backend::kX11, Backend::kWayland, Backend::kKmsDrm}},
        Case{"Option", "wayland", nullptr, {Backend::kWayland}},
        Case{"EnvAnyCase", "", "KMSDRM", {Backend::kKmsDrm}},
        Case{"OptionOverEnv", "x11", "wayland", {Backend::kX11}},
        Case{"EnvNotOurs", "", "dummy", {}, "SDL_VIDEODRIVER=dummy is not one of x11|wayland|kmsdrm"},
        Case{"OptionNotOurs", "directfb", "x11", {}, "directfb"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
