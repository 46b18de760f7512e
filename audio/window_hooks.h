#pragma once
// What the audio operations need from the window, supplied by the window itself so that this
// library never depends on widgets: a way to show a debug message and a way to let the window
// handle its pending events.

#include <functional>
#include <string>

// Shows a text and returns when the user has closed it.
void SetDebugMessageSink(std::function<void(const std::string&)> sink);
// Lets the window process its pending events.
void SetMessagePump(std::function<void()> pump);

// Shows the text through the sink, only while the file "qotest.txt" exists in the current folder.
void ShowDebugMessage(const std::string& text);
void PumpMessages();
