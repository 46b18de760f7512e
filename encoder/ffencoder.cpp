/*
 * The application's encoder object forwards each call to an engine created by the loaded module.
 * Engine() creates the engine on first use and connects its hooks to the public events. Calls that
 * only inspect, remove or stop tasks use engine_ directly and do nothing before an engine exists.
 * LastErrorText reports a load error ahead of the engine's own error.
 */
#include "encoder/ffencoder.h"

#include "encoder/encoder_engine.h"
#include "encoder/engine_module.h"
#include "encoder/engine_module_loader.h"

#include <QCoreApplication>
#include <QThread>

namespace {

constexpr const char* kNotLoaded = "The FFmpeg libraries are not loaded";

// Serves the calling thread's event loop while it waits, when that thread runs one.
void ServeEventsWhileWaiting() {
  QCoreApplication* app = QCoreApplication::instance();
  // Only the thread that owns the application object has its events processed, for at most 5 ms
  // per round. A wait started on that thread therefore keeps its event loop running.
  if (app && QThread::currentThread() == app->thread())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

void InitInputOptions(TInputOptions* options) { *options = TInputOptions{}; }

void InitOutputOptions(TOutputOptions* options) { *options = TOutputOptions{}; }

TFFEncoder::TFFEncoder() = default;

TFFEncoder::~TFFEncoder() {
  // Every task is asked to stop and is waited for in 50 ms rounds without serving events. The
  // engine's task records are then dropped before engine_ itself is destroyed.
  if (engine_) {
    engine_->RequestStopAll();
    while (!engine_->WaitAllEnded(std::chrono::milliseconds(50))) {}
    engine_->ForgetAllTasks();
  }
}

bool TFFEncoder::LibrariesLoaded() { return LoadedEngineModule() != nullptr; }

bool TFFEncoder::LoadLibraries(const std::string& folder) {
  std::string error;
  if (LoadEngineModule(folder, &error)) {
    loadError_.clear();
    return true;
  }
  loadError_ = error;
  return false;
}

IEncoderEngine* TFFEncoder::Engine() {
  if (!engine_) {
    const VexloEngineModule* module = LoadedEngineModule();
    if (!module) {
      loadError_ = kNotLoaded;
      return nullptr;
    }
    engine_.reset(module->CreateEngine());
    // The hooks capture this and read the public events on each call, so they see an event
    // assigned after the engine was created. They run on the tasks' worker threads.
    engine_->SetVideoHook([this](PHookInfo info) {
      if (OnVideoOutputHook) OnVideoOutputHook(this, info);
    });
    engine_->SetTaskEndedHook([this](int taskIndex, const TTaskEnd& end) {
      if (OnTaskEnded) OnTaskEnded(this, taskIndex, end);
    });
  }
  return engine_.get();
}

int TFFEncoder::AddTask(const std::string& inputFileName, const TInputOptions& options) {
  IEncoderEngine* engine = Engine();
  // -1 is returned when no module is loaded, and LastErrorText then gives the reason.
  return engine ? engine->AddTask(inputFileName, options) : -1;
}

int TFFEncoder::AddInput(int taskIndex, const std::string& inputFileName,
                         const TInputOptions& options) {
  IEncoderEngine* engine = Engine();
  return engine ? engine->AddInput(taskIndex, inputFileName, options) : -1;
}

int TFFEncoder::SetOutput(int taskIndex, const std::string& outputFileName,
                          const TOutputOptions& options) {
  IEncoderEngine* engine = Engine();
  return engine ? engine->SetOutput(taskIndex, outputFileName, options) : -1;
}

void TFFEncoder::RemoveTask(int taskIndex) {
  if (engine_) engine_->RemoveTask(taskIndex);
}

bool TFFEncoder::VideoInputMode(int taskIndex, TVideoInputMode* mode) const {
  return engine_ && engine_->VideoInputMode(taskIndex, mode);
}

void TFFEncoder::ClearTasks() {
  // Clearing tasks also clears a stale load error, so the engine's own errors can be reported
  // again.
  loadError_.clear();
  if (engine_) engine_->ClearTasks();
}

void TFFEncoder::StartTask(int taskIndex) {
  if (IEncoderEngine* engine = Engine()) engine->StartTask(taskIndex);
}

void TFFEncoder::StopTasks(bool wait) {
  if (!engine_) return;
  engine_->RequestStopAll();
  if (!wait) return;
  while (!engine_->WaitAllEnded(std::chrono::milliseconds(10))) ServeEventsWhileWaiting();
  engine_->ForgetAllTasks();
}

bool TFFEncoder::AnyTaskRunning() const { return engine_ && engine_->AnyTaskRunning(); }

std::string TFFEncoder::LastErrorText() const {
  // A load error is reported first. Without an engine there is nothing more to report, so the load
  // error, which may be empty, is returned.
  if (!loadError_.empty() || !engine_) return loadError_;
  return engine_->LastErrorText();
}

bool TFFEncoder::HasEncoder(const std::string& name) const {
  const VexloEngineModule* module = LoadedEngineModule();
  return module && module->HasEncoder(name.c_str());
}

namespace {

// Takes a pointer to one of the table's function-pointer members, so the three registrations share
// one check: a missing module or a null entry gives false without any call.
bool CallRegistration(bool (*VexloEngineModule::*entry)()) {
  const VexloEngineModule* module = LoadedEngineModule();
  return module && module->*entry && (module->*entry)();
}

}  // namespace

bool RegisterFrameOutputDevice() {
  return CallRegistration(&VexloEngineModule::RegisterFrameOutputDevice);
}

bool RegisterVFWCaptureDevice() {
  return CallRegistration(&VexloEngineModule::RegisterVFWCaptureDevice);
}

bool RegisterWaveCaptureDevice() {
  return CallRegistration(&VexloEngineModule::RegisterWaveCaptureDevice);
}
