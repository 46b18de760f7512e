#pragma once
// A short-lived, single-threaded connection to the PulseAudio server (or a compatible one such
// as PipeWire's). Every wait is bounded: connecting gives up after kPulseConnectTimeout and a
// request after kPulseRequestTimeout, so a missing or stuck server never holds up the caller.
// The server is never spawned.

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds kPulseConnectTimeout{400};
inline constexpr std::chrono::milliseconds kPulseRequestTimeout{1000};

class PulseConnection {
 public:
  PulseConnection();
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  bool Connected() const { return connected_; }
  pa_context* Context() { return context_; }

  // Runs the request to its end; false when it could not be sent, failed or took too long
  // (it is then cancelled, so its callbacks never run later).
  bool Finish(pa_operation* operation);

  // For requests that report success: pass SuccessCallback with a bool* to Finish the result.
  static void SuccessCallback(pa_context*, int success, void* result);

 private:
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool connected_ = false;
};

// True when a PulseAudio-compatible server answers now.
bool PulseServerAnswers();
