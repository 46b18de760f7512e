#include "encoder/session_engine.h"

class SessionTask {};

SessionEngine::SessionEngine() = default;
SessionEngine::~SessionEngine() = default;
void SessionEngine::SetVideoHook(TEngineHook hook) { hook_ = std::move(hook); }
int SessionEngine::AddTask(const std::string&, const TInputOptions&) { return Fail("not ready"); }
int SessionEngine::AddInput(int, const std::string&, const TInputOptions&) { return Fail("not ready"); }
int SessionEngine::SetOutput(int, const std::string&, const TOutputOptions&) { return Fail("not ready"); }
void SessionEngine::RemoveTask(int) {}
void SessionEngine::ClearTasks() { lastError_.clear(); }
void SessionEngine::StartTask(int) {}
void SessionEngine::RequestStopAll() {}
bool SessionEngine::WaitAllEnded(std::chrono::milliseconds) { return true; }
void SessionEngine::ForgetAllTasks() {}
bool SessionEngine::AnyTaskRunning() const { return false; }
std::string SessionEngine::LastErrorText() const { return lastError_; }
int SessionEngine::Fail(const std::string& text) { lastError_ = text; return -1; }
SessionTask* SessionEngine::FindTask(int) { return nullptr; }
