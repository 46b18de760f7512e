#pragma once
// Which reader opens an input: a redirecting name (the camera by name) first, then the engine's
// own formats, then libavformat's demuxers and devices by -f name, or a probed file when no -f
// is given.

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

struct EngineInputFormat;

struct ResolvedInput {
  const EngineInputFormat* engineFormat = nullptr;
  const AVInputFormat* libavFormat = nullptr;  // both null: probe the file
  std::string url;                             // what to open
  std::string error;                           // not empty when the input cannot be resolved
};

ResolvedInput ResolveInput(const std::string& formatName, const std::string& fileName);
