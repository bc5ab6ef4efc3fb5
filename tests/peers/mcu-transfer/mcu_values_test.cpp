#include "peers/mcu-transfer/mcu_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "peers/mcu-transfer/options.h"

namespace mcu {
namespace {

class McuValuesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = ::testing::TempDir() + "mcu-values-" + std::to_string(getpid());
    std::filesystem::remove_all(m_dir);
    m_path = m_dir + "/NandFlash/McuTransfer/values.txt";
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  void Write(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    std::ofstream(m_path) << text;
  }
  std::array<LPARAM, kItemCount> All(const McuValues& v) {
    std::array<LPARAM, kItemCount> out{};
    for (UINT i = 0; i < kItemCount; ++i) v.Get(i, &out[i]);
    return out;
  }
  std::string m_dir, m_path;
};

TEST_F(McuValuesFile, MissingFileGivesTheInitialValuesAndASetCreatesIt) {
  McuValues v(m_path);
  v.Load();
  EXPECT_EQ(All(v), (std::array<LPARAM, kItemCount>{0, 0, 10, 10, 0, 1}));
  ASSERT_TRUE(v.Set(2, -4));
  McuValues again(m_path);
  again.Load();
  EXPECT_EQ(All(again), (std::array<LPARAM, kItemCount>{0, 0, -4, 10, 0, 1}));
  EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp")) << "no temporary file left behind";
}

TEST_F(McuValuesFile, GarbledLinesLeaveTheirItemAtItsInitialValue) {
  Write("tuner 2\nencoder x\nfm_sens 99999999999\nbogus 5\nam_sens\n  rear   1  \ncontrol_vol 0\n");
  McuValues v(m_path);
  v.Load();
  EXPECT_EQ(All(v), (std::array<LPARAM, kItemCount>{2, 0, 10, 10, 1, 0}));
}

TEST_F(McuValuesFile, UnknownItemsAreRefused) {
  McuValues v(m_path);
  LPARAM x = 0;
  EXPECT_FALSE(v.Get(6, &x));
  EXPECT_FALSE(v.Set(6, 1));
  EXPECT_FALSE(v.Set(0xFFFFFFFFu, 1));
  EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST(McuOptions, ParsesEveryOptionInBothSpellings) {
  const char* argv[] = {"mcu-transfer", "--root", "/r", "--reply=send", "--wrong-tuner", "--delay-ms=25",
                        "--log", "/l", "--bus-timeout-ms", "900"};
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions(10, argv, &o, &error)) << error;
  EXPECT_EQ(o.root, "/r");
  EXPECT_EQ(o.reply, ReplyMode::Send);
  EXPECT_TRUE(o.wrongTuner);
  EXPECT_EQ(o.delayMs, 25);
  EXPECT_EQ(o.logPath, "/l");
  EXPECT_EQ(o.busTimeoutMs, 900);

  const char* missing[] = {"mcu-transfer", "--root"};
  EXPECT_FALSE(ParseOptions(2, missing, &o, &error));
  EXPECT_EQ(error, "--root needs a value");
}

}  // namespace
}  // namespace mcu
