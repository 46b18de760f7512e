#pragma once
// A connection to PipeWire with a loop thread of its own: the remote the desktop's camera portal
// hands out when the portal is there (platform/linux/camera_portal.h), else the user's own
// PipeWire. PipeWire's objects are touched only with the loop locked (ScopedLock), and their
// events arrive on the loop thread with it locked.

#include <memory>

#include <pipewire/pipewire.h>

class PipeWireConnection {
 public:
  // Null when there is no PipeWire to reach; `portalRefused` (when given) then tells whether the
  // camera portal refused it.
  static std::unique_ptr<PipeWireConnection> Open(bool* portalRefused = nullptr);
  ~PipeWireConnection();
  PipeWireConnection(const PipeWireConnection&) = delete;
  PipeWireConnection& operator=(const PipeWireConnection&) = delete;

  class ScopedLock {
   public:
    explicit ScopedLock(PipeWireConnection& connection) : loop_(connection.loop_) { pw_thread_loop_lock(loop_); }
    ~ScopedLock() { pw_thread_loop_unlock(loop_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

   private:
    pw_thread_loop* loop_;
  };

  pw_core* Core() const { return core_; }
  pw_context* Context() const { return context_; }
  // With the lock held: waits until the server has answered everything asked before; false when
  // it did not answer within a few seconds or the connection broke.
  bool Sync();
  // A remote from the camera portal, whose objects appear only once the session manager has let
  // this client see them, a moment after it connected.
  bool ViaPortal() const { return viaPortal_; }
  // With the lock held: waits up to `seconds` for Signal, from an event on the loop thread.
  void WaitForSignal(int seconds) { pw_thread_loop_timed_wait(loop_, seconds); }
  void Signal() { pw_thread_loop_signal(loop_, false); }

 private:
  PipeWireConnection();
  bool Connect(int remoteFd);
  static void OnDone(void* data, uint32_t id, int seq);
  static void OnError(void* data, uint32_t id, int seq, int res, const char* message);

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  spa_hook coreListener_{};
  int pendingSync_ = -1;
  bool synced_ = false;
  bool broken_ = false;
  bool viaPortal_ = false;
};
