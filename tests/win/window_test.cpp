/*
 * Exercises the window layer declared in win.h from a single thread: synchronous sends, the posted
 * queue, title lookup, broadcasts, and two ways of waiting on file descriptors. Most tests create
 * windows whose procedures write into local vectors, push messages through SendMessageW or
 * PostMessageW, and compare the log with the expected calls. Posted messages need PeekMessageW or
 * GetMessageW and then DispatchMessageW before a procedure sees them. The last two tests feed
 * pipes to wait sources, one through the message loop and one through WaitWhileBlocked. The window
 * system is shared state, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/win.h"

namespace {

// One delivery to a window procedure. The defaulted comparison covers all four fields, so a whole
// log can be matched with one EXPECT_EQ.
struct Call {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Call&) const = default;
};

// CPU time this thread has used, in milliseconds.
double ThreadCpuMs() {
  // The clock counts the calling thread alone, so neither time asleep nor work in a helper thread
  // shows up in the difference of two readings.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

constexpr int kChildId = 9;
// Separate numbers for the sent and the posted broadcast, so a log entry shows by which route it
// came.
constexpr UINT kMsgSent = WM_APP + 0x100;
constexpr UINT kMsgPosted = WM_APP + 0x101;

// Resetting before as well as after means a test starts without windows even if something earlier
// in the process left some behind.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowSystem(); }
  void TearDown() override { ResetWindowSystem(); }

  // A top-level window that records what reaches it and defers to the default procedure.
  HWND Recorder(const std::u16string& title, std::vector<Call>* log) {
    // The procedure keeps the raw log pointer, so the vector must outlive the window. Tests that
    // compare exact contents clear the log after creation, which keeps messages from creation out
    // of the result.
    return CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, title, 0, 0, 10, 10, 0, 0,
                           [log](HWND h, UINT m, WPARAM w, LPARAM l) {
                             // Recorded before the default procedure runs, so any message that one
                             // sends in turn lands later in the log.
                             log->push_back({h, m, w, l});
                             return DefWindowProcW(h, m, w, l);
                           });
  }
};

TEST_F(WindowTest, SendFromInsideAHandlerRunsTheTargetBeforeReturning) {
  std::vector<std::string> order;
  HWND inner = CreateWindowExW(WindowKind::Generic, 0, 0, u"inner", 0, 0, 1, 1, 0, 0,
                               [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                                 if (m == WM_APP) order.push_back("inner");
                                 return 42;
                               });
  HWND outer = CreateWindowExW(WindowKind::Generic, 0, 0, u"outer", 0, 0, 1, 1, 0, 0,
                               [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                                 // Other messages leave before the order vector is touched, so
                                 // those that come with creation cannot disturb the expected
                                 // sequence.
                                 if (m != WM_APP) return 0;
                                 order.push_back("outer begins");
                                 LRESULT r = SendMessageW(inner, WM_APP, 0, 0);
                                 order.push_back("outer got " + std::to_string(r));
                                 // Adding one proves that both results travel back: inner returns
                                 // 42, outer logs it and returns 43 to the test.
                                 return r + 1;
                               });
  EXPECT_EQ(SendMessageW(outer, WM_APP, 0, 0), 43);
  EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "inner", "outer got 42"}));
}

TEST_F(WindowTest, PostedMessageWaitsForTheLoop) {
  std::vector<Call> log;
  HWND w = Recorder(u"w", &log);
  log.clear();
  // The negative lParam checks that the sign survives the queue.
  ASSERT_TRUE(PostMessageW(w, WM_APP + 1, 7, -7));
  EXPECT_TRUE(log.empty());
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m));
  // Peeking takes the message off the queue but does not run the procedure; DispatchMessageW does
  // that.
  EXPECT_TRUE(log.empty());
  DispatchMessageW(&m);
  EXPECT_EQ(log, (std::vector<Call>{{w, WM_APP + 1, 7, -7}}));
  EXPECT_FALSE(PeekMessageW(&m));
}

TEST_F(WindowTest, PostToUnknownWindowFailsAndSendReturnsZero) {
  EXPECT_FALSE(PostMessageW(0x7777, WM_APP, 0, 0));
  EXPECT_FALSE(PostMessageW(0, WM_APP, 0, 0));
  EXPECT_EQ(SendMessageW(0, WM_APP, 0, 0), 0);
}

TEST_F(WindowTest, MessagesQueuedForADestroyedWindowAreDropped) {
  std::vector<Call> log;
  HWND w = Recorder(u"w", &log);
  PostMessageW(w, WM_APP, 0, 0);
  DestroyWindow(w);
  MSG m;
  // The message was queued while the window still existed, so destruction has to purge it or make
  // the peek skip it.
  EXPECT_FALSE(PeekMessageW(&m));
}

TEST_F(WindowTest, FindWindowMatchesTopLevelTitlesOnly) {
  HWND top = CreateWindowExW(WindowKind::Generic, 0, 0, u"PeerWindow", 0, 0, 1, 1, 0, 0, nullptr);
  CreateWindowExW(WindowKind::Static, WS_CHILD, 0, u"Child title", 0, 0, 1, 1, top, kChildId, nullptr);
  EXPECT_EQ(FindWindowW(nullptr, u"PeerWindow"), top);
  EXPECT_EQ(FindWindowW(nullptr, u"Child title"), 0u);
  // A null title matches nothing here, although a top-level window exists.
  EXPECT_EQ(FindWindowW(nullptr, nullptr), 0u);
  // Now parent and child carry the same title, and the lookup must still settle on the parent.
  SetWindowTextW(top, u"Child title");
  EXPECT_EQ(FindWindowW(nullptr, u"Child title"), top);
}

TEST_F(WindowTest, BroadcastReachesEveryTopLevelWindowButNoChild) {
  std::vector<Call> a, b, child;
  HWND wa = Recorder(u"a", &a);
  HWND wb = Recorder(u"b", &b);
  CreateWindowExW(WindowKind::Generic, WS_CHILD, 0, u"", 0, 0, 1, 1, wa, kChildId, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    child.push_back({h, m, w, l});
    return 0;
  });
  // Creation may have logged messages in the two recorders. The child's log is left as it is, so
  // the final check also expects its creation to have delivered nothing.
  a.clear();
  b.clear();
  SendMessageW(HWND_BROADCAST, kMsgSent, 3, 6666);
  EXPECT_EQ(a, (std::vector<Call>{{wa, kMsgSent, 3, 6666}}));
  EXPECT_EQ(b, (std::vector<Call>{{wb, kMsgSent, 3, 6666}}));
  PostMessageW(HWND_BROADCAST, kMsgPosted, 1, 8888);
  MSG m;
  while (PeekMessageW(&m)) DispatchMessageW(&m);
  // One entry from the send and one from the post; a second copy of either would make it three.
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(b.back(), (Call{wb, kMsgPosted, 1, 8888}));
  EXPECT_TRUE(child.empty());
}

TEST_F(WindowTest, LoopBlocksOnWaitSourcesAndWakesForThem) {
  using namespace std::chrono_literals;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<Call> log;
  HWND w = Recorder(u"w", &log);
  AddWaitSource(fds[0], [&] {
    char c;
    // Taking the byte out makes the pipe unreadable again; left there, the source would stay ready
    // and fire on later rounds. The post then gives GetMessageW something to return.
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    PostMessageW(w, WM_APP, static_cast<WPARAM>(c), 0);
  });
  int idleRounds = 0;
  SetIdleHook([&] { ++idleRounds; });
  std::atomic<bool> written{false};
  std::thread writer([&] {
    std::this_thread::sleep_for(200ms);
    // Set before the write, so a loop woken by the byte is bound to see true.
    written = true;
    EXPECT_EQ(write(fds[1], "x", 1), 1);
  });
  double cpuBefore = ThreadCpuMs();
  MSG m;
  BOOL got = GetMessageW(&m);
  double cpuMs = ThreadCpuMs() - cpuBefore;
  // Copied before the join, because afterwards the flag is true however early the loop came back.
  bool wasWritten = written;
  writer.join();
  ASSERT_TRUE(got);
  EXPECT_TRUE(wasWritten) << "the loop returned before its source was ready";
  EXPECT_EQ(m.message, WM_APP);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('x'));
  // Asleep in the wait, not polling: one idle round and next to no CPU over the 200 ms.
  EXPECT_LE(idleRounds, 2);
  EXPECT_LT(cpuMs, 40.0);
  PostQuitMessage(0);
  // GetMessageW reports quit by returning false, yet still fills in the message.
  EXPECT_FALSE(GetMessageW(&m));
  EXPECT_EQ(m.message, WM_QUIT);
  // Unregistered before the close, so the loop is not left watching a closed descriptor or a
  // reused number.
  RemoveWaitSource(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

// Inside a send blocked on another process: the hook runs first, only the blocked sources are
// watched beside the descriptor, and the descriptor's readiness is what comes back.
TEST_F(WindowTest, BlockedWaitWatchesTheBlockedSourcesNotTheLoops) {
  int loop[2], blocked[2], peer[2];
  ASSERT_EQ(pipe(loop), 0);
  ASSERT_EQ(pipe(blocked), 0);
  ASSERT_EQ(pipe(peer), 0);
  // The -1 tells a hook that never ran apart from one that ran and saw zero.
  int loopRuns = 0, blockedRuns = 0, hookRuns = 0, blockedRunsSeenByHook = -1;
  AddWaitSource(loop[0], [&] { ++loopRuns; });
  AddBlockedWaitSource(blocked[0], [&] {
    char c;
    ASSERT_EQ(read(blocked[0], &c, 1), 1);
    ++blockedRuns;
  });
  SetBlockedHook([&] {
    ++hookRuns;
    blockedRunsSeenByHook = blockedRuns;
  });
  // All three pipes are readable from the start, so which callbacks run depends on the choice of
  // sources and not on readiness.
  for (int fd : {loop[1], blocked[1], peer[1]}) ASSERT_EQ(write(fd, "x", 1), 1);

  EXPECT_TRUE(WaitWhileBlocked(peer[0], POLLIN, 0) & POLLIN);
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(blockedRunsSeenByHook, 0) << "the hook runs before the wait";
  EXPECT_EQ(blockedRuns, 1);
  EXPECT_EQ(loopRuns, 0) << "a loop source could dispatch input inside the send";

  // The descriptor drained and the blocked source idle: a timeout, nothing run.
  char c;
  ASSERT_EQ(read(peer[0], &c, 1), 1);
  EXPECT_EQ(WaitWhileBlocked(peer[0], POLLIN, 0), 0);
  EXPECT_EQ(hookRuns, 2);
  EXPECT_EQ(blockedRuns, 1);

  // Only a blocked source ready: it runs, and the descriptor reports nothing.
  ASSERT_EQ(write(blocked[1], "x", 1), 1);
  // The loop pipe still holds its unread byte, so a wait that watched it would raise loopRuns here
  // too.
  EXPECT_EQ(WaitWhileBlocked(peer[0], POLLIN, 0), 0);
  EXPECT_EQ(blockedRuns, 2);

  RemoveBlockedWaitSource(blocked[0]);
  ASSERT_EQ(write(blocked[1], "x", 1), 1);
  WaitWhileBlocked(peer[0], POLLIN, 0);
  EXPECT_EQ(blockedRuns, 2) << "a removed source still ran";
  EXPECT_EQ(loopRuns, 0);

  // The hook and the loop callback refer to locals of this test, so both are taken out before
  // those go away.
  SetBlockedHook(nullptr);
  RemoveWaitSource(loop[0]);
  for (int* p : {loop, blocked, peer}) {
    close(p[0]);
    close(p[1]);
  }
}

}  // namespace
