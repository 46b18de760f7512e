#pragma once
// The engine behind one TFFEncoder: a numbered list of tasks, each with its inputs, its output
// and, once started, its own worker thread.

#include "encoder/encoder_engine.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class SessionTask;

class SessionEngine final : public IEncoderEngine {
 public:
  SessionEngine();
  ~SessionEngine() override;

  void SetVideoHook(TEngineHook hook) override;
  int AddTask(const std::string& inputFileName, const TInputOptions& options) override;
  int AddInput(int taskIndex, const std::string& inputFileName,
               const TInputOptions& options) override;
  int SetOutput(int taskIndex, const std::string& outputFileName,
                const TOutputOptions& options) override;
  void RemoveTask(int taskIndex) override;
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
  void OnTaskEnded(const std::string& failure);

  std::map<int, std::unique_ptr<SessionTask>> tasks_;
  int nextIndex_ = 0;
  TEngineHook hook_;
  std::mutex hookMutex_;

  // Written by the workers when a task fails or ends, read by the owning thread.
  mutable std::mutex stateMutex_;
  std::condition_variable taskEnded_;
  std::string lastError_;
};
