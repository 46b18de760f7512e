#pragma once
// The engine behind one TFFEncoder. The front (vexlo_engine_api) holds it through this
// FFmpeg-free interface; the engine module creates it. All calls except the hook come from the
// thread that owns the TFFEncoder; the hook is called on a task's worker thread.

#include "encoder/ffencoder.h"

#include <chrono>
#include <functional>
#include <string>

using TEngineHook = std::function<void(PHookInfo)>;
// A task ended without being asked to: the task's index and why (empty when its input simply
// ended). Called on that task's worker thread.
using TEngineTaskEndedHook = std::function<void(int taskIndex, const TTaskEnd& end)>;

class IEncoderEngine {
 public:
  virtual ~IEncoderEngine() = default;

  // Called on the worker threads, one call at a time per engine.
  virtual void SetVideoHook(TEngineHook hook) = 0;
  virtual void SetTaskEndedHook(TEngineTaskEndedHook hook) = 0;

  virtual int AddTask(const std::string& inputFileName, const TInputOptions& options) = 0;
  virtual int AddInput(int taskIndex, const std::string& inputFileName,
                       const TInputOptions& options) = 0;
  virtual int SetOutput(int taskIndex, const std::string& outputFileName,
                        const TOutputOptions& options) = 0;
  virtual void RemoveTask(int taskIndex) = 0;
  virtual bool VideoInputMode(int taskIndex, TVideoInputMode* mode) const = 0;
  virtual void ClearTasks() = 0;
  virtual void StartTask(int taskIndex) = 0;

  // Stopping in three steps so that the front can serve its event loop while it waits. Only the
  // tasks that were there when the stop was asked for are waited for and forgotten.
  virtual void RequestStopAll() = 0;
  // True when the workers of the tasks asked to stop have ended (waits at most `timeout`).
  virtual bool WaitAllEnded(std::chrono::milliseconds timeout) = 0;
  // Joins those workers and forgets their tasks.
  virtual void ForgetAllTasks() = 0;

  virtual bool AnyTaskRunning() const = 0;
  virtual std::string LastErrorText() const = 0;
};
