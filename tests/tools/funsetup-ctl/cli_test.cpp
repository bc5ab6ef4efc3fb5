#include <gtest/gtest.h>

#include "tests/tools/funsetup-ctl/ctl_run.h"

namespace {

TEST(CtlCli, VersionNamesTheProgram) {
  TempDir root("ctl-cli");
  const CtlResult r = RunCtl(root.str(), {"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("funsetup-ctl ", 0), 0u) << r.out;
}

}  // namespace
