/*
 * Checks the debug-print helpers: first the text that dbg::Format builds from a wide format, then
 * that NKDbgPrintfW hands its formatted text to the installed sink.
 */
#include <gtest/gtest.h>

#include "platform/dbg/dbg.h"

namespace {

TEST(DebugOutput, FormatsTheWaysTheProgramUsesThem) {
  EXPECT_EQ(dbg::Format(u"m_hMcuWnd  =%d\n", 0), u"m_hMcuWnd  =0\n");
  EXPECT_EQ(dbg::Format(u"MSG_MCUSETRETURN  %d,%d\n", 1, -3), u"MSG_MCUSETRETURN  1,-3\n");
  EXPECT_EQ(dbg::Format(u"BMQ = %d,%d,%d,%d\n", 3, 1, 0, 71), u"BMQ = 3,1,0,71\n");
  EXPECT_EQ(dbg::Format(u"%s\n", u"-3"), u"-3\n");
  // Width pads on the left ("   42"), a minus sign pads on the right ("7  "), and 255 in hex is
  // lower-case "ff".
  EXPECT_EQ(dbg::Format(u"%s|%5d|%-3d|%x|%%|%c", u"中文", 42, 7, 255, u'马'), u"中文|   42|7  |ff|%|马");
  EXPECT_EQ(dbg::Format(u"trailing %"), u"trailing %");
}

TEST(DebugOutput, SinkReceivesEachLineWhole) {
  std::vector<std::u16string> lines;
  dbg::SetSink([&](const std::u16string& s) { lines.push_back(s); });
  NKDbgPrintfW(u"Length = %d\n", 3);
  // The sink captures a local vector by reference, so it is taken out before that vector goes
  // away.
  dbg::SetSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], u"Length = 3\n");
}

}  // namespace
