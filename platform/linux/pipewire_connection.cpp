#include "platform/linux/pipewire_connection.h"

#include "platform/linux/camera_portal.h"

#include <unistd.h>

#include <mutex>

namespace {

// A server that takes longer than this to answer is treated as gone.
constexpr int SyncTimeoutSeconds = 3;

}  // namespace

std::unique_ptr<PipeWireConnection> PipeWireConnection::Open(bool* portalRefused) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
  const CameraPortalAnswer portal = AskCameraPortal();
  if (portalRefused) *portalRefused = portal.kind == CameraPortalAnswer::Kind::Refused;
  if (portal.kind == CameraPortalAnswer::Kind::Refused) return nullptr;
  std::unique_ptr<PipeWireConnection> connection(new PipeWireConnection);
  connection->viaPortal_ = portal.kind == CameraPortalAnswer::Kind::Granted;
  if (!connection->Connect(portal.remoteFd)) return nullptr;
  return connection;
}

PipeWireConnection::PipeWireConnection() = default;

bool PipeWireConnection::Connect(int remoteFd) {
  loop_ = pw_thread_loop_new("vexlo-pipewire", nullptr);
  if (!loop_) {
    if (remoteFd >= 0) close(remoteFd);
    return false;
  }
  context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
  if (!context_ || pw_thread_loop_start(loop_) != 0) {
    if (remoteFd >= 0) close(remoteFd);
    return false;
  }
  ScopedLock lock(*this);
  // Without a daemon this fails at once (no socket): nothing else changes then. The portal's
  // remote is the connection's to close from here on, whatever happens.
  core_ = remoteFd >= 0 ? pw_context_connect_fd(context_, remoteFd, nullptr, 0) : pw_context_connect(context_, nullptr, 0);
  if (!core_) return false;
  static const pw_core_events events = [] {
    pw_core_events coreEvents{};
    coreEvents.version = PW_VERSION_CORE_EVENTS;
    coreEvents.done = OnDone;
    coreEvents.error = OnError;
    return coreEvents;
  }();
  pw_core_add_listener(core_, &coreListener_, &events, this);
  return true;
}

PipeWireConnection::~PipeWireConnection() {
  if (loop_) pw_thread_loop_stop(loop_);
  if (core_) {
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
  }
  if (context_) pw_context_destroy(context_);
  if (loop_) pw_thread_loop_destroy(loop_);
}

bool PipeWireConnection::Sync() {
  if (broken_) return false;
  synced_ = false;
  pendingSync_ = pw_core_sync(core_, PW_ID_CORE, pendingSync_);
  while (!synced_ && !broken_) {
    if (pw_thread_loop_timed_wait(loop_, SyncTimeoutSeconds) != 0) return false;
  }
  return synced_;
}

void PipeWireConnection::OnDone(void* data, uint32_t id, int seq) {
  auto* connection = static_cast<PipeWireConnection*>(data);
  if (id != PW_ID_CORE || seq != connection->pendingSync_) return;
  connection->synced_ = true;
  pw_thread_loop_signal(connection->loop_, false);
}

void PipeWireConnection::OnError(void* data, uint32_t id, int /*seq*/, int res, const char* /*message*/) {
  auto* connection = static_cast<PipeWireConnection*>(data);
  // An error of another object (a stream's node) is its owner's; the core's means the server is gone.
  if (id != PW_ID_CORE || res != -EPIPE) return;
  connection->broken_ = true;
  pw_thread_loop_signal(connection->loop_, false);
}
