#pragma once
// A V4L2 node's controls as the camera's settings. The node is opened on its own, beside whatever
// reads its pictures (our capture driver or FFmpeg's input): controls belong to the device, not to
// the handle, so a value set here applies to the running stream.

#include "platform/camera_controls.h"

#include <linux/videodev2.h>

#include <memory>
#include <string>

class IV4l2System;

class V4l2CameraControls : public CameraControls {
 public:
  // Null when the node cannot be opened.
  static std::unique_ptr<V4l2CameraControls> Open(IV4l2System& system, const std::string& nodePath);
  ~V4l2CameraControls() override;

  std::vector<CameraControl> List() override;
  bool Set(uint32_t id, int64_t value) override;

 private:
  V4l2CameraControls(IV4l2System& system, int fd) : system_(system), fd_(fd) {}
  std::vector<CameraControlChoice> MenuChoices(const v4l2_query_ext_ctrl& menu);
  bool ReadValue(uint32_t id, int64_t* value);

  IV4l2System& system_;
  int fd_;
};
