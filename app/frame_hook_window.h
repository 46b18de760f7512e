#pragma once
// How the frame hook's window updates reach the window's thread: queued, never blocking the
// worker. Status texts and the preview picture are coalesced, so that a window that falls
// behind shows the newest frame instead of piling up old ones; picture numbers are all posted.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// Runs a function later on the window's thread (QMetaObject::invokeMethod with a queued
// connection in the program; tests may run the functions themselves).
using PostToWindowThread = std::function<void(std::function<void()>)>;

// What the window does with the hook's updates, on the window's thread.
struct HookWindowTargets {
  std::function<void(const QString& connectionText, const QString& statusText)> ShowStatus;
  std::function<void(const QImage& frame)> ShowPreview;
  std::function<void(const QString& number)> ShowPictureNumber;
  std::function<void(const QString& text)> ShowStillPictureFailure;
  // The camera was away from `startMillis` to `endMillis` of the output's timeline.
  std::function<void(int64_t startMillis, int64_t endMillis)> NoteCameraGap;
};

class HookWindowMailbox {
 public:
  HookWindowMailbox(PostToWindowThread post, HookWindowTargets targets);

  // Called on the worker thread.
  void PostStatus(const QString& connectionText, const QString& statusText);
  void PostPreview(QImage frame);
  void PostPictureNumber(const QString& number);
  // A still picture could not be saved; the text says which.
  void PostStillPictureFailure(const QString& text);
  void PostCameraGap(int64_t startMillis, int64_t endMillis);

  // Window thread, once a session has ended: status texts and a preview still waiting for
  // delivery are forgotten, so they cannot overwrite what the window shows next.
  void DropPendingUpdates();
  // Window thread, when the window goes away: nothing is delivered to it from now on.
  void DisconnectWindow();

 private:
  struct Pending;
  void ScheduleDelivery();

  PostToWindowThread post_;
  // Shared with the queued deliveries so that one still in the queue stays valid.
  std::shared_ptr<Pending> pending_;
};
