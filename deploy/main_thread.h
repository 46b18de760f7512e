#pragma once
// The deployment may run on any thread, but only the program's main thread may hand control to
// the window's pending events while it works.

// Whether the calling thread is the program's main thread.
bool IsMainThread();

// Dispatches pending events when called on the main thread; does nothing elsewhere.
void ProcessMessagesOnMainThread();
