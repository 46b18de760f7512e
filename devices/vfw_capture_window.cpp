/*
 * Owns the vfwcapture connection holder and publishes it to the shared record's CaptureWindow
 * through atomic stores.
 */
#include "devices/vfw_capture_window.h"

#include "devices/vfwcapture.h"

#include <atomic>
#include <new>

TVFWCapture::~TVFWCapture() { DestroyCaptureWindow(); }

void TVFWCapture::CreateCaptureWindow() {
  window_.reset(new (std::nothrow) VfwCaptureWindow);
  std::atomic_ref(record_->CaptureWindow).store(window_.get());
}

void TVFWCapture::DestroyCaptureWindow() {
  // After the first call record_ is null, so the destructor's later call returns here.
  if (!record_) return;
  std::atomic_ref(record_->CaptureWindow).store(nullptr);
  if (window_ && window_->Driver) {
    window_->Driver->SetFrameCallback({});
    window_->Driver->SetEndCallback({});
    window_->Driver.reset();
  }
  window_.reset();
  record_ = nullptr;
}
