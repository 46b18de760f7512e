#pragma once
// A camera that was lost while a task ran: who it was, and waiting for it to come back under
// whatever node, opened again as it was first opened. Nodes are looked at when the nodes' watch
// tells of a change; a camera without a node, or a machine where nothing can watch them, is
// looked for once a second.

#include "encoder/format_registry.h"
#include "encoder/input_source.h"
#include "encoder/option_parser.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CameraReturn {
 public:
  // Nothing when the input is no camera this engine can find again.
  static std::optional<CameraReturn> For(const std::string& inputName, const ParsedOptions& options);

  // Opens the camera once it is back and delivers the picture it delivered before; null once
  // `giveUp` holds.
  std::unique_ptr<InputSource> Wait(const AVCodecParameters& picture, const std::function<bool()>& giveUp) const;

 private:
  CameraReturn(EngineCameraLocator locator, CameraIdentity camera, ParsedOptions options)
      : locator_(locator), camera_(std::move(camera)), options_(std::move(options)) {}
  std::unique_ptr<InputSource> TryOpen(const AVCodecParameters& picture) const;

  EngineCameraLocator locator_;
  CameraIdentity camera_;
  ParsedOptions options_;
};
