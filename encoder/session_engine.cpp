/*
 * Keeps the numbered tasks in a map, each under the index AddTask gave it, and reports failures of
 * the int methods as -1 with their text kept for LastErrorText. Stopping goes in three steps:
 * RequestStopAll asks every task to stop and marks it in stopping_, WaitAllEnded sleeps on
 * taskEnded_ until none of those still runs, and ForgetAllTasks then destroys them. Worker threads
 * reach the engine only through OnTaskEnded, which writes lastError_ and signals under
 * stateMutex_.
 */
#include "encoder/session_engine.h"

#include "encoder/ffmpeg_log_capture.h"
#include "encoder/session_task.h"

#include <algorithm>

namespace {

// The option record's own file name wins; the argument fills it in when it is left empty.
std::string InputName(const std::string& argument, const TInputOptions& options) {
  return options.FileName.empty() ? argument : options.FileName;
}

// The library's own explanation is added to our text when it logged one.
std::string WithLibraryLog(const std::string& text, const FFmpegLogCapture& log) {
  if (log.Text().empty()) return text;
  // Trailing newlines are cut, so "Bad input" with a log of "no such file\n" gives "Bad input\nno
  // such file".
  std::string detail = log.Text();
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  return text + "\n" + detail;
}

}  // namespace

SessionEngine::SessionEngine() = default;

SessionEngine::~SessionEngine() {
  // Interrupting every task first keeps the joins in the task destructors from waiting on a
  // blocked read.
  RequestStopAll();
  tasks_.clear();  // each task joins its threads
}

void SessionEngine::SetVideoHook(TEngineHook hook) { hook_ = std::move(hook); }

void SessionEngine::SetTaskEndedHook(TEngineTaskEndedHook hook) { taskEndedHook_ = std::move(hook); }

int SessionEngine::AddTask(const std::string& inputFileName, const TInputOptions& options) {
  FFmpegLogCapture log;
  // The number is only used up on success, so a failed AddTask leaves the task, and its callback,
  // destroyed and the next call gets the same index.
  const int index = nextIndex_;
  auto task = std::make_unique<SessionTask>(
      index, &hook_, &hookMutex_,
      [this, index](const TTaskEnd& end, bool byItself) { OnTaskEnded(index, end, byItself); });
  std::string error;
  if (!task->AddInput(InputName(inputFileName, options), options, &error))
    return Fail(WithLibraryLog(error, log));
  tasks_.emplace(index, std::move(task));
  ++nextIndex_;
  return index;
}

int SessionEngine::AddInput(int taskIndex, const std::string& inputFileName,
                            const TInputOptions& options) {
  FFmpegLogCapture log;
  SessionTask* task = FindTask(taskIndex);
  if (!task) return Fail("There is no task " + std::to_string(taskIndex));
  std::string error;
  if (!task->AddInput(InputName(inputFileName, options), options, &error))
    return Fail(WithLibraryLog(error, log));
  return 0;
}

int SessionEngine::SetOutput(int taskIndex, const std::string& outputFileName,
                             const TOutputOptions& options) {
  FFmpegLogCapture log;
  SessionTask* task = FindTask(taskIndex);
  if (!task) return Fail("There is no task " + std::to_string(taskIndex));
  const std::string fileName = options.FileName.empty() ? outputFileName : options.FileName;
  std::string error;
  if (!task->SetOutput(fileName, options, &error)) return Fail(WithLibraryLog(error, log));
  return 0;
}

void SessionEngine::RemoveTask(int taskIndex) {
  auto it = tasks_.find(taskIndex);
  if (it == tasks_.end()) return;
  // The stop comes first so the join done by erase does not wait on a reader that is still
  // blocked.
  it->second->RequestStop();
  tasks_.erase(it);  // joins the task's threads
  stopping_.erase(taskIndex);
}

bool SessionEngine::VideoInputMode(int taskIndex, TVideoInputMode* mode) const {
  const auto it = tasks_.find(taskIndex);
  return it != tasks_.end() && it->second->VideoInputMode(mode);
}

void SessionEngine::ClearTasks() {
  RequestStopAll();
  tasks_.clear();
  stopping_.clear();
  nextIndex_ = 0;
  // Workers are joined by now, but lastError_ is still taken under the lock they write it with.
  std::lock_guard lock(stateMutex_);
  lastError_.clear();
}

void SessionEngine::StartTask(int taskIndex) {
  SessionTask* task = FindTask(taskIndex);
  if (!task) {
    Fail("There is no task " + std::to_string(taskIndex));
    return;
  }
  std::string error;
  if (!task->Start(&error)) Fail(error);
}

void SessionEngine::RequestStopAll() {
  for (auto& [index, task] : tasks_) {
    // Tasks never started are marked too; they do not run, so they count as ended at once.
    task->RequestStop();
    stopping_.insert(index);
  }
}

bool SessionEngine::StoppingTasksEnded() const {
  return std::none_of(stopping_.begin(), stopping_.end(), [this](int index) {
    // A task already erased counts as ended, and an empty stopping_ gives true.
    auto it = tasks_.find(index);
    return it != tasks_.end() && it->second->Running();
  });
}

bool SessionEngine::WaitAllEnded(std::chrono::milliseconds timeout) {
  std::unique_lock lock(stateMutex_);
  // OnTaskEnded notifies under the same mutex after the task's ended flag is set, so no end is
  // missed between check and sleep; false means the timeout passed with a task still running.
  return taskEnded_.wait_for(lock, timeout, [this] { return StoppingTasksEnded(); });
}

void SessionEngine::ForgetAllTasks() {
  for (int index : stopping_) tasks_.erase(index);  // joins each task's threads
  stopping_.clear();
  // Tasks added after the stop survive, so the numbering restarts only when none is left.
  if (tasks_.empty()) nextIndex_ = 0;
}

bool SessionEngine::AnyTaskRunning() const {
  return std::any_of(tasks_.begin(), tasks_.end(),
                     [](const auto& entry) { return entry.second->Running(); });
}

std::string SessionEngine::LastErrorText() const {
  std::lock_guard lock(stateMutex_);
  return lastError_;
}

int SessionEngine::Fail(const std::string& text) {
  std::lock_guard lock(stateMutex_);
  lastError_ = text;
  return -1;
}

SessionTask* SessionEngine::FindTask(int taskIndex) {
  auto it = tasks_.find(taskIndex);
  return it == tasks_.end() ? nullptr : it->second.get();
}

void SessionEngine::OnTaskEnded(int taskIndex, const TTaskEnd& end, bool byItself) {
  {
    std::lock_guard lock(stateMutex_);
    // An end without a reason leaves the previous error text in place.
    if (!end.Reason.empty()) lastError_ = end.Reason;
    taskEnded_.notify_all();
  }
  // Runs on the worker's thread, outside the lock, and only for tasks that ended without being
  // asked to stop.
  if (byItself && taskEndedHook_) taskEndedHook_(taskIndex, end);
}
