#pragma once
// Which reader opens an input: a redirecting name (the camera by name) first, then the engine's
// own formats, then libavformat's demuxers and devices by -f name, or a probed file when no -f
// is given.

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>
#include <utility>
#include <vector>

struct EngineInputFormat;

struct ResolvedInput {
  const EngineInputFormat* engineFormat = nullptr;
  const AVInputFormat* libavFormat = nullptr;  // both null: probe the file
  std::string url;                             // what to open
  std::vector<std::pair<std::string, std::string>> options;  // format options a redirect chose
  std::string error;                           // not empty when the input cannot be resolved
};

struct InputRequest;

// `request` names the input and what size and rate were asked of it.
ResolvedInput ResolveInput(const std::string& formatName, const InputRequest& request);
