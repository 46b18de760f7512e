/*
 * Picks the reader for an input by its -f name. A redirect is followed, and its target is resolved
 * again. Otherwise an engine format is tried, then a libavformat demuxer or device. An empty name
 * leaves both formats null so that the file is probed.
 */
#include "encoder/input_resolver.h"

#include "encoder/format_registry.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <mutex>

ResolvedInput ResolveInput(const std::string& formatName, const InputRequest& request) {
  static std::once_flag devicesRegistered;
  // Device formats are registered once per process, before any av_find_input_format lookup needs
  // them.
  std::call_once(devicesRegistered, [] { avdevice_register_all(); });

  ResolvedInput input;
  input.url = request.name;
  if (formatName.empty()) return input;
  if (const EngineInputRedirect redirect = FindEngineInputRedirect(formatName)) {
    const InputRedirect target = redirect(request);
    if (target.error.empty()) {
      // Resolving the target again means a redirect to another redirecting name is followed as
      // well; the outer redirect's options then overwrite whatever the inner resolution set.
      ResolvedInput resolved = ResolveInput(target.formatName, {target.url, request.videoSize, request.frameRate});
      resolved.options = target.options;
      return resolved;
    }
    input.error = target.error;
    return input;
  }
  input.engineFormat = FindEngineInputFormat(formatName);
  if (input.engineFormat) return input;
  input.libavFormat = av_find_input_format(formatName.c_str());
  if (!input.libavFormat) input.error = "Unknown input format '" + formatName + "'";
  return input;
}
