#pragma once
// The engine behind one TFFEncoder: a numbered list of tasks, each with its inputs, its output
// and, once started, its own worker thread.

#include "encoder/encoder_engine.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class SessionTask;

class SessionEngine final : public IEncoderEngine {
 public:
  SessionEngine();
  ~SessionEngine() override;

  void SetVideoHook(TEngineHook hook) override;
  void SetTaskEndedHook(TEngineTaskEndedHook hook) override;
  int AddTask(const std::string& inputFileName, const TInputOptions& options) override;
  int AddInput(int taskIndex, const std::string& inputFileName,
               const TInputOptions& options) override;
  int SetOutput(int taskIndex, const std::string& outputFileName,
                const TOutputOptions& options) override;
  void RemoveTask(int taskIndex) override;
  bool VideoInputMode(int taskIndex, TVideoInputMode* mode) const override;
  void ClearTasks() override;
  void StartTask(int taskIndex) override;
  void RequestStopAll() override;
  bool WaitAllEnded(std::chrono::milliseconds timeout) override;
  void ForgetAllTasks() override;
  bool AnyTaskRunning() const override;
  std::string LastErrorText() const override;

 private:
  int Fail(const std::string& text);
  SessionTask* FindTask(int taskIndex);
  void OnTaskEnded(int taskIndex, const TTaskEnd& end, bool byItself);
  bool StoppingTasksEnded() const;

  std::map<int, std::unique_ptr<SessionTask>> tasks_;
  std::set<int> stopping_;  // the tasks the last stop asked to end
  int nextIndex_ = 0;
  TEngineHook hook_;
  std::mutex hookMutex_;
  TEngineTaskEndedHook taskEndedHook_;

  // Written by the workers when a task fails or ends, read by the owning thread.
  mutable std::mutex stateMutex_;
  std::condition_variable taskEnded_;
  std::string lastError_;
};
