/*
 * Reads a capture device's input name from its format context and parses such a name as one whole
 * decimal number.
 */
#include "devices/device_input_name.h"

#include <charconv>

namespace {
constexpr size_t MaxInputNameLength = 1024;
}

std::string DeviceInputName(const AVFormatContext* context) {
  std::string name = context->url ? context->url : "";
  // A null url gives an empty name.
  if (name.size() > MaxInputNameLength) name.resize(MaxInputNameLength);
  return name;
}

std::optional<int> ParseDeviceNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes no plus sign; a written "+1" is still a number.
  if (end - begin > 1 && *begin == '+' && begin[1] != '-') ++begin;
  int value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // Empty text, overflow and trailing characters all give nullopt. For example, "12a" stops before
  // 'a', and a lone "+" or "+-1" is not skipped and fails.
  if (begin == end || error != std::errc() || stop != end) return std::nullopt;
  return value;
}
