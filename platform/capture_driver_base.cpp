/*
 * Holds the format header and capture parameters a driver was given, and guards both callback
 * slots with one mutex. Format setters copy the whole 40-byte header in, check it and then defer
 * to the driver's AcceptFormat. The capture thread reaches the callbacks only through DeliverFrame
 * and DeliverEnd, which hold the mutex during the call, so replacing or detaching a callback waits
 * for a call in progress.
 */
#include "platform/capture_driver_base.h"

#include <cstring>

bool CaptureDriverBase::GetVideoFormat(void* format, size_t size) {
  if (!format || size < sizeof(BITMAPINFOHEADER)) return false;
  std::memcpy(format, &header_, sizeof(BITMAPINFOHEADER));
  return true;
}

bool CaptureDriverBase::SetVideoFormat(const void* format, size_t size) {
  if (!format || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  // The header is copied into a local so a rejected one leaves header_ untouched, while
  // AcceptFormat may still fill derived fields into the copy.
  std::memcpy(&header, format, sizeof(BITMAPINFOHEADER));
  if (header.biWidth <= 0 || header.biHeight <= 0 || !AcceptFormat(header)) return false;
  header_ = header;
  return true;
}

bool CaptureDriverBase::GetSequenceSetup(CAPTUREPARMS* parms) {
  if (!parms) return false;
  *parms = parms_;
  return true;
}

bool CaptureDriverBase::SetSequenceSetup(const CAPTUREPARMS& parms) {
  // Only a zero frame period is refused; every other setup is kept exactly as given.
  if (parms.dwRequestMicroSecPerFrame == 0) return false;
  parms_ = parms;
  return true;
}

bool CaptureDriverBase::SetFrameCallback(FrameCallback callback) {
  std::lock_guard lock(callbackMutex_);
  callback_ = std::move(callback);
  return true;
}

bool CaptureDriverBase::DeliverFrame(const VIDEOHDR& frame) {
  std::lock_guard lock(callbackMutex_);
  return callback_ && callback_(frame);
}

void CaptureDriverBase::SetEndCallback(EndCallback callback) {
  std::lock_guard lock(callbackMutex_);
  endCallback_ = std::move(callback);
}

void CaptureDriverBase::DeliverEnd(const std::string& reason) {
  std::lock_guard lock(callbackMutex_);
  if (endCallback_) endCallback_(reason);
}
