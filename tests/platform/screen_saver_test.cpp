/*
 * Drives ScreenSaverControl through a CountingBackend that writes each backend call as a letter
 * into a BackendLog shared with the test. The control owns the backend, so the log is held by a
 * shared_ptr and outlives it. The backend can be made to block inside a call, standing in for a
 * slow desktop. The tests check four things: only changes of the wanted state reach the backend,
 * callers are not held up, calls from many threads alternate, and destruction applies the last
 * state.
 */
#include "platform/screen_saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What reached the backend, shared with the test after the control took the backend over.
struct BackendLog {
  std::mutex mutex;
  std::vector<char> calls;  // 'I' inhibit, 'U' uninhibit
  std::condition_variable released;
  std::condition_variable recorded;
  bool blocked = false;  // while set, calls wait (a desktop that answers slowly)

  std::string Calls() {
    const std::lock_guard lock(mutex);
    return std::string(calls.begin(), calls.end());
  }
  void WaitForCalls(size_t count) {
    std::unique_lock lock(mutex);
    recorded.wait(lock, [&] { return calls.size() >= count; });
  }
  void SetBlocked(bool value) {
    {
      const std::lock_guard lock(mutex);
      blocked = value;
    }
    released.notify_all();
  }
};

class CountingBackend : public IScreenSaverBackend {
 public:
  explicit CountingBackend(std::shared_ptr<BackendLog> log) : log_(std::move(log)) {}
  void Inhibit() override { Record('I'); }
  void UnInhibit() override { Record('U'); }

 private:
  // The call is recorded and announced before waiting, so WaitForCalls counts a blocked call as
  // made; wait releases the mutex while blocked, so SetBlocked can still take it.
  void Record(char call) {
    std::unique_lock lock(log_->mutex);
    log_->calls.push_back(call);
    log_->recorded.notify_all();
    log_->released.wait(lock, [this] { return !log_->blocked; });
  }
  std::shared_ptr<BackendLog> log_;
};

class ScreenSaverControlTest : public ::testing::Test {
 protected:
  // Declared before control_ so it already exists when control_ is built from it.
  std::shared_ptr<BackendLog> log_ = std::make_shared<BackendLog>();
  ScreenSaverControl control_{std::make_unique<CountingBackend>(log_)};
};

TEST_F(ScreenSaverControlTest, OnlyChangesReachTheBackend) {
  for (int i = 0; i < 3; ++i) control_.SetAllowed(true);  // allowed from the start: no change
  control_.WaitUntilApplied();
  EXPECT_EQ(log_->Calls(), "");

  for (int frame = 0; frame < 25; ++frame) control_.SetAllowed(false);
  control_.WaitUntilApplied();
  EXPECT_EQ(log_->Calls(), "I");
  EXPECT_FALSE(control_.Allowed());

  for (int i = 0; i < 3; ++i) control_.SetAllowed(true);
  control_.WaitUntilApplied();
  EXPECT_EQ(log_->Calls(), "IU");
  EXPECT_TRUE(control_.Allowed());
}

// The backend hangs inside Inhibit while frames keep coming and flip the wanted state back and
// forth: the callers never wait, and only where the flipping ended reaches the backend afterwards.
TEST_F(ScreenSaverControlTest, ASlowDesktopNeverHoldsUpTheCaller) {
  struct Case {
    bool lastAllowed;
    const char* calls;
  };
  for (const Case& c : {Case{false, "I"}, Case{true, "IU"}}) {
    auto log = std::make_shared<BackendLog>();
    ScreenSaverControl control(std::make_unique<CountingBackend>(log));
    log->SetBlocked(true);
    control.SetAllowed(false);
    log->WaitForCalls(1);
    // Frames alternate allow and forbid, and frame 99, the last, forbids; lastAllowed then
    // decides: false leaves the backend at "I", true adds one "U".
    for (int frame = 0; frame < 100; ++frame) control.SetAllowed(frame % 2 == 0);
    control.SetAllowed(c.lastAllowed);
    EXPECT_EQ(control.Allowed(), c.lastAllowed);
    log->SetBlocked(false);
    control.WaitUntilApplied();
    EXPECT_EQ(log->Calls(), c.calls);
  }
}

TEST_F(ScreenSaverControlTest, CallsFromManyThreadsStayInStep) {
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([this, t] {
      for (int frame = 0; frame < 2000; ++frame) control_.SetAllowed((frame + t) % 50 == 0);
    });
  }
  for (auto& worker : workers) worker.join();
  control_.SetAllowed(true);
  control_.WaitUntilApplied();
  const std::string calls = log_->Calls();
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], i % 2 == 0 ? 'I' : 'U') << i;
  EXPECT_EQ(calls.size() % 2, 0u) << "the last word was allow";
}

TEST(ScreenSaverControlLifetime, TheLastWantedStateIsAppliedBeforeItGoes) {
  auto log = std::make_shared<BackendLog>();
  {
    ScreenSaverControl control(std::make_unique<CountingBackend>(log));
    control.SetAllowed(false);
  }
  // No WaitUntilApplied here: the control's destruction at the end of the block had to deliver the
  // pending inhibit.
  EXPECT_EQ(log->Calls(), "I");
}

}  // namespace
