/*
 * Runs the shared wave-in buffer cycle on a thread of its own. The public calls change flags and
 * the buffer queue under `mutex_` and wake `changed_`. Run waits on `changed_`, fills the front
 * buffer from the source with the lock released, and returns buffers through the callback, also
 * unlocked. Reset and Close also interrupt the source, so a blocked Read returns and the thread
 * sees the request.
 */
#include "platform/wave_in_thread.h"

#include <chrono>

// Microseconds on the steady clock, the monotonic time WAVEHDR::CaptureTimeUs uses.
int64_t WaveInSource::CaptureClockUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ThreadedWaveIn::ThreadedWaveIn(const WAVEFORMATEX& format, WaveInCallback callback,
                               std::unique_ptr<WaveInSource> source)
    : blockAlign_(format.nBlockAlign ? format.nBlockAlign : 1),
      callback_(std::move(callback)),
      source_(std::move(source)) {
  // The accumulator opens the first meter before the thread exists, so every Measure call finds it
  // ready.
  if (!source_->MeasuresItself()) level_.emplace(format, RecordedSoundMeter(RecordedPart::First));
  thread_ = std::thread([this] { Run(); });
}

ThreadedWaveIn::~ThreadedWaveIn() { Close(); }

MMRESULT ThreadedWaveIn::PrepareHeader(WAVEHDR* header) {
  // A buffer must hold at least one whole frame.
  if (!header || !header->lpData || header->dwBufferLength < blockAlign_) return MMSYSERR_INVALPARAM;
  header->Prepared = true;
  return MMSYSERR_NOERROR;
}

MMRESULT ThreadedWaveIn::AddBuffer(WAVEHDR* header) {
  if (!header) return MMSYSERR_INVALPARAM;
  if (!header->Prepared) return WAVERR_UNPREPARED;
  std::lock_guard lock(mutex_);
  if (closed_ || closeRequested_) return MMSYSERR_INVALHANDLE;
  // Run adds into these fields, and a zero `dwBytesRecorded` marks the buffer as fresh for the
  // loss accounting.
  header->dwBytesRecorded = 0;
  header->FramesLost = 0;
  header->CaptureTimeUs = 0;
  buffers_.push_back(header);
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT ThreadedWaveIn::Start() {
  std::lock_guard lock(mutex_);
  if (closed_ || closeRequested_) return MMSYSERR_INVALHANDLE;
  started_ = true;
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT ThreadedWaveIn::Reset() {
  std::unique_lock lock(mutex_);
  if (closed_ || closeRequested_) return MMSYSERR_INVALHANDLE;
  resetRequested_ = true;
  changed_.notify_all();
  source_->Interrupt();
  // Returns once Run has handed back every buffer and cleared the request, or once the thread has
  // ended.
  changed_.wait(lock, [this] { return !resetRequested_ || closed_; });
  return MMSYSERR_NOERROR;
}

MMRESULT ThreadedWaveIn::Close() {
  {
    std::lock_guard lock(mutex_);
    // A second Close, including the one from the destructor after an explicit Close, does nothing
    // and returns MMSYSERR_INVALHANDLE.
    if (closeRequested_) return MMSYSERR_INVALHANDLE;
    closeRequested_ = true;
    changed_.notify_all();
  }
  // The interrupt is sent after the lock is released, so a Read blocked in Run returns and the
  // thread can reach the join.
  source_->Interrupt();
  if (thread_.joinable()) thread_.join();
  return MMSYSERR_NOERROR;
}

// The queue is emptied under the lock, but the callbacks run unlocked, so buffers the callback
// adds back land in the new, empty queue.
void ThreadedWaveIn::ReturnAllBuffers(std::unique_lock<std::mutex>& lock) {
  std::deque<WAVEHDR*> returned;
  returned.swap(buffers_);
  lock.unlock();
  for (WAVEHDR* header : returned) callback_(WaveInMessage::Data, header);
  lock.lock();
}

void ThreadedWaveIn::Run() {
  callback_(WaveInMessage::Open, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      // A reset is served before a close, and filling waits for both Start and a queued buffer.
      return closeRequested_ || resetRequested_ || (started_ && !buffers_.empty());
    });
    if (resetRequested_) {
      started_ = false;
      // Losses from before the reset are not charged to the next buffer.
      lostBeforeNext_ = 0;
      source_->Stop();
      ReturnAllBuffers(lock);
      resetRequested_ = false;
      changed_.notify_all();
      continue;
    }
    if (closeRequested_) break;

    // Only this thread takes buffers off the queue, so the first one stays ours while unlocked.
    WAVEHDR* header = buffers_.front();
    // A fresh buffer takes on the frames lost after the sound of the last returned buffer.
    if (header->dwBytesRecorded == 0) {
      header->FramesLost += lostBeforeNext_;
      lostBeforeNext_ = 0;
    }
    lock.unlock();
    // For example, a 4096-byte buffer with 1000 bytes recorded and a block align of 4 wants 774
    // more frames.
    const long wanted = static_cast<long>((header->dwBufferLength - header->dwBytesRecorded) / blockAlign_);
    const long frames = source_->Read(header->lpData + header->dwBytesRecorded, wanted);
    const uint32_t lost = source_->TakeLostFrames();
    const int64_t recordedAt = source_->CaptureClockUs();
    // Measuring happens on this thread only, the accumulator's sole user, and outside the lock.
    if (frames > 0 && level_) level_->Measure(header->lpData + header->dwBytesRecorded, frames);
    lock.lock();
    if (frames < 0) break;  // the device is gone
    header->dwBytesRecorded += static_cast<uint32_t>(frames) * blockAlign_;
    // A loss with nothing yet in this buffer lies before its sound. Otherwise it lies after these
    // frames and is carried to the next buffer.
    if (header->dwBytesRecorded == 0) {
      header->FramesLost += lost;
    } else {
      lostBeforeNext_ += lost;
    }
    // A buffer is returned once less than one frame of room is left (4096 of 4096 bytes leaves 0),
    // or early when sound was lost after its frames.
    if (header->dwBufferLength - header->dwBytesRecorded < blockAlign_ || (lost > 0 && header->dwBytesRecorded > 0)) {
      header->CaptureTimeUs = recordedAt;
      buffers_.pop_front();
      lock.unlock();
      callback_(WaveInMessage::Data, header);
      lock.lock();
    }
  }
  // Run ends the same way on Close and on a lost device: the source stops, waiting Reset calls are
  // woken through `closed_`, and Close is sent unlocked.
  started_ = false;
  source_->Stop();
  closed_ = true;
  changed_.notify_all();
  lock.unlock();
  callback_(WaveInMessage::Close, nullptr);
}
