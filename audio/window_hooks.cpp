/*
 * Holds the window's debug sink and message pump, each empty until it is set, and calls each one
 * only when it is present.
 */
#include "audio/window_hooks.h"

#include <filesystem>
#include <system_error>

namespace {

std::function<void(const std::string&)> debugMessageSink;
std::function<void()> messagePump;

}  // namespace

void SetDebugMessageSink(std::function<void(const std::string&)> sink) { debugMessageSink = std::move(sink); }

void SetMessagePump(std::function<void()> pump) { messagePump = std::move(pump); }

void ShowDebugMessage(const std::string& text) {
  std::error_code error;
  // The error_code overload keeps exists from throwing, and an error counts as the file being
  // absent.
  if (debugMessageSink && std::filesystem::exists("qotest.txt", error)) debugMessageSink(text);
}

void PumpMessages() {
  if (messagePump) messagePump();
}
