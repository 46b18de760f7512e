/*
 * Opens a PulseAudio context on a private main loop that runs only inside RunUntil, on the calling
 * thread. The constructor connects and waits for the context to settle. Finish then drives one
 * request at a time to completion. The destructor tears down whatever part was created.
 */
#include "platform/linux/pulse_connection.h"

#include <algorithm>

// Any failed step returns early with connected_ still false; the destructor frees what was made.
PulseConnection::PulseConnection() {
  loop_ = pa_mainloop_new();
  if (loop_ == nullptr) return;
  context_ = pa_context_new(pa_mainloop_get_api(loop_), "Vexlo");
  if (context_ == nullptr) return;
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
  auto settled = [this] {
    const pa_context_state_t state = pa_context_get_state(context_);
    // Stops waiting once the context is ready or has failed or terminated; only READY counts as
    // connected.
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  };
  connected_ = RunUntil(settled, kPulseConnectTimeout) && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

PulseConnection::~PulseConnection() {
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_mainloop_free(loop_);
}

// Checks `done` before each round, so a condition already met returns true without polling.
// Returns false on timeout or a main loop error.
bool PulseConnection::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Each round waits at most until the deadline, so the loop cannot block for longer.
    if (pa_mainloop_prepare(loop_, static_cast<int>(std::min<long long>(left.count(), 100000))) < 0 ||
        pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0) {
      return false;
    }
  }
  return true;
}

// A null operation means the request was never sent. The operation is unreferenced on every path
// after the wait.
bool PulseConnection::Finish(pa_operation* operation) {
  if (operation == nullptr) return false;
  const bool finished = RunUntil(
      [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, kPulseRequestTimeout);
  const bool done = finished && pa_operation_get_state(operation) == PA_OPERATION_DONE;
  if (!finished) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return done;
}

void PulseConnection::SuccessCallback(pa_context*, int success, void* result) {
  *static_cast<bool*>(result) = success != 0;
}

// The connection is temporary and disconnects as soon as the answer is read.
bool PulseServerAnswers() { return PulseConnection().Connected(); }
