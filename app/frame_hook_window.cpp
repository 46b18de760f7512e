/*
 * Carries the frame hook's window updates from the worker thread to the window's thread through
 * the injected post function. Status and preview wait in a shared Pending record under its mutex.
 * Only the first post of a burst queues a Deliver call, which takes the newest values and calls
 * the targets outside the lock. Picture numbers, still-picture failures and camera gaps are each
 * posted as a call of their own, so none is merged. The shared pointer keeps Pending alive for
 * calls still in the queue.
 */
#include "app/frame_hook_window.h"

#include <mutex>
#include <optional>

// The worker writes status, preview and deliveryQueued, so mutex guards them; targets are read
// only by queued calls on the window's thread.
struct HookWindowMailbox::Pending {
  HookWindowTargets targets;
  std::mutex mutex;
  std::optional<std::pair<QString, QString>> status;
  std::optional<QImage> preview;
  // Set from the moment a Deliver call is posted until it starts, so a burst of posts queues one
  // call.
  bool deliveryQueued = false;

  void Deliver() {
    std::optional<std::pair<QString, QString>> statusNow;
    std::optional<QImage> previewNow;
    {
      std::lock_guard lock(mutex);
      // Swapping leaves the slots empty, so a Deliver with nothing new shows nothing. The flag is
      // cleared under the same lock, so any later post queues a fresh call.
      statusNow.swap(status);
      previewNow.swap(preview);
      deliveryQueued = false;
    }
    // Targets run after the lock is released, so a worker posting meanwhile never waits on a
    // window update.
    if (statusNow && targets.ShowStatus) targets.ShowStatus(statusNow->first, statusNow->second);
    if (previewNow && targets.ShowPreview) targets.ShowPreview(*previewNow);
  }
};

HookWindowMailbox::HookWindowMailbox(PostToWindowThread post, HookWindowTargets targets)
    : post_(std::move(post)), pending_(std::make_shared<Pending>()) {
  pending_->targets = std::move(targets);
}

void HookWindowMailbox::PostStatus(const QString& connectionText, const QString& statusText) {
  {
    std::lock_guard lock(pending_->mutex);
    // Replaces a status still waiting: only the newest pair reaches the window.
    pending_->status.emplace(connectionText, statusText);
  }
  ScheduleDelivery();
}

void HookWindowMailbox::PostPreview(QImage frame) {
  {
    std::lock_guard lock(pending_->mutex);
    pending_->preview = std::move(frame);
  }
  ScheduleDelivery();
}

void HookWindowMailbox::PostPictureNumber(const QString& number) {
  // The number is captured by value and posted on its own, so each one is shown in order, none
  // coalesced.
  post_([pending = pending_, number] {
    if (pending->targets.ShowPictureNumber) pending->targets.ShowPictureNumber(number);
  });
}

void HookWindowMailbox::PostStillPictureFailure(const QString& text) {
  post_([pending = pending_, text] {
    if (pending->targets.ShowStillPictureFailure) pending->targets.ShowStillPictureFailure(text);
  });
}

void HookWindowMailbox::PostCameraGap(int64_t startMillis, int64_t endMillis) {
  post_([pending = pending_, startMillis, endMillis] {
    if (pending->targets.NoteCameraGap) pending->targets.NoteCameraGap(startMillis, endMillis);
  });
}

// deliveryQueued stays set: the Deliver already queued still runs, finds empty slots and clears
// it.
void HookWindowMailbox::DropPendingUpdates() {
  std::lock_guard lock(pending_->mutex);
  pending_->status.reset();
  pending_->preview.reset();
}

void HookWindowMailbox::DisconnectWindow() {
  DropPendingUpdates();
  // Deliveries read the targets on the window's thread only, as this does.
  pending_->targets = HookWindowTargets();
}

void HookWindowMailbox::ScheduleDelivery() {
  {
    std::lock_guard lock(pending_->mutex);
    if (pending_->deliveryQueued) return;
    pending_->deliveryQueued = true;
  }
  // Posted after the lock is released, so a post function that runs the call at once, as tests
  // may, can take the mutex in Deliver. Example: three previews before the window thread runs: the
  // first posts, the next two only replace the picture, and one Deliver shows the third.
  post_([pending = pending_] { pending->Deliver(); });
}
