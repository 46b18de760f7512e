#include "encoder/session_task.h"

#include "encoder/ffmpeg_error.h"
#include "encoder/option_parser.h"
#include "encoder/output_option_routing.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

constexpr AVRational kMicros{1, 1000000};
constexpr AVRational kDefaultFrameRate{25, 1};
// How long a stopped task waits at most for sound that belongs under its last picture: a few
// of the sound device's buffers.
constexpr std::chrono::milliseconds kSoundCatchUp{300};
// A recording without sound stops waiting for its lost camera after this long; with sound it
// waits as long as it runs.
constexpr std::chrono::minutes kPictureOnlyCameraWait{10};
// How often the frames of a camera that is away are filled when nothing else wakes the worker.
constexpr std::chrono::milliseconds kCameraAwayFillStep{20};
constexpr std::chrono::milliseconds kCameraLossCheck{100};
constexpr std::chrono::microseconds kCameraAwayFillLag{100'000};

// The encoder the options name, or the output's default for that kind of stream (null: none).
bool ChooseEncoder(const std::string& name, AVMediaType type, const OutputSink& sink,
                   const AVCodec** codec, std::string* error) {
  *codec = nullptr;
  if (!name.empty()) {
    *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!*codec || (*codec)->type != type) {
      *error = "Unknown encoder '" + name + "'";
      return false;
    }
    return true;
  }
  const AVCodecID id = sink.DefaultCodec(type);
  if (id == AV_CODEC_ID_NONE) return true;
  *codec = avcodec_find_encoder(id);
  if (!*codec) {
    *error = std::string("No encoder for the output's default codec ") + avcodec_get_name(id);
    return false;
  }
  return true;
}

// Whether each picture of the codec decodes without the others (raw video, MJPEG and the like).
bool IsIntraOnly(AVCodecID codec) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
  return descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
}

AVRational InputFrameRate(const AVStream* stream) {
  if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) return stream->avg_frame_rate;
  if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0) return stream->r_frame_rate;
  return kDefaultFrameRate;
}

}  // namespace

SessionTask::SessionTask(int index, const TEngineHook* hook, std::mutex* hookMutex,
                         TaskEndedCallback ended)
    : index_(index), hook_(hook), hookMutex_(hookMutex), endedCallback_(std::move(ended)) {}

SessionTask::~SessionTask() {
  RequestStop();
  Join();
  if (!started_) DiscardOutput();
}

bool SessionTask::AddInput(const std::string& fileName, const TInputOptions& inputOptions,
                           std::string* error) {
  if (sink_) {
    *error = "Inputs must be added before the output is set";
    return false;
  }
  ParsedOptions options;
  if (!ParseOptionText(inputOptions.Options, &options, error) ||
      !TakeCameraRequest(inputOptions.CameraSize, inputOptions.CameraFrameRate, &options, error))
    return false;
  std::unique_ptr<InputSource> source = InputSource::Open(fileName, options, error);
  if (!source) return false;
  const int index = static_cast<int>(inputs_.size());
  if (videoInput_ < 0 && source->VideoStream() >= 0) videoInput_ = index;
  if (audioInput_ < 0 && source->AudioStream() >= 0) audioInput_ = index;
  Input input{std::move(source), {}, nullptr, nullptr, std::nullopt, -1};
  input.videoStream = input.source->VideoStream();
  input.description = input.source->Description();
  if (input.source->IsLive() && input.videoStream >= 0 && input.source->AudioStream() < 0)
    input.cameraReturn = CameraReturn::For(fileName, options);
  inputs_.push_back(std::move(input));
  return true;
}

bool SessionTask::VideoInputMode(TVideoInputMode* mode) const {
  if (videoInput_ < 0) return false;
  std::lock_guard lock(sourcesMutex_);
  const std::unique_ptr<InputSource>& source = inputs_[videoInput_].source;
  if (!source) return false;
  *mode = source->VideoMode();
  return true;
}

bool SessionTask::SetOutput(const std::string& fileName, const TOutputOptions& options,
                            std::string* error) {
  if (sink_ || started_) {
    *error = "The task already has an output";
    return false;
  }
  if (OpenOutput(fileName, options, error)) return true;
  DiscardOutput();
  return false;
}

bool SessionTask::OpenOutput(const std::string& fileName, const TOutputOptions& options,
                             std::string* error) {
  ParsedOptions parsed;
  if (!ParseOptionText(options.Options, &parsed, error)) return false;
  std::error_code ec;
  const bool fileExisted = std::filesystem::exists(fileName, ec);
  sink_ = OutputSink::Open(parsed.format, fileName, error);
  if (!sink_) return false;
  // A file this output created is ours to remove if the output cannot be set up.
  if (!fileExisted && sink_->WritesFile()) outputFile_ = fileName;

  const AVCodec* videoCodec = nullptr;
  const AVCodec* audioCodec = nullptr;
  if (videoInput_ >= 0 &&
      !ChooseEncoder(parsed.videoCodec, AVMEDIA_TYPE_VIDEO, *sink_, &videoCodec, error))
    return false;
  if (audioInput_ >= 0 &&
      !ChooseEncoder(parsed.audioCodec, AVMEDIA_TYPE_AUDIO, *sink_, &audioCodec, error))
    return false;
  if (!videoCodec && !audioCodec) {
    *error = "The output '" + fileName + "' would have no stream";
    return false;
  }
  OutputOptionSets sets;
  if (!RouteOutputOptions(parsed, videoCodec, audioCodec, *sink_, &sets, error)) return false;

  if (videoCodec && !OpenVideoPath(videoCodec, parsed, options, &sets.video, error)) return false;
  if (audioCodec && !OpenAudioPath(audioCodec, parsed, &sets.audio, error)) return false;
  return sink_->WriteHeader(&sets.muxer, error);
}

const AVStream* SessionTask::OpenDecoder(bool video, std::string* error) {
  Input& input = inputs_[video ? videoInput_ : audioInput_];
  const int index = video ? input.source->VideoStream() : input.source->AudioStream();
  const AVStream* stream = input.source->Context()->streams[index];
  auto& decoder = video ? input.videoDecoder : input.audioDecoder;
  decoder = std::make_unique<StreamDecoder>();
  return decoder->Open(stream, error) ? stream : nullptr;
}

bool SessionTask::OpenVideoPath(const AVCodec* codec, const ParsedOptions& parsed,
                                const TOutputOptions& options, AVDictionary** codecOptions,
                                std::string* error) {
  const AVStream* stream = OpenDecoder(true, error);
  if (!stream) return false;
  VideoStageSettings settings;
  settings.codec = codec;
  settings.width = parsed.size ? parsed.size->first : stream->codecpar->width;
  settings.height = parsed.size ? parsed.size->second : stream->codecpar->height;
  if (settings.width <= 0 || settings.height <= 0) {
    *error = "The picture size of input '" + inputs_[videoInput_].source->Description() +
             "' is unknown";
    return false;
  }
  settings.frameRate = parsed.frameRate.value_or(InputFrameRate(stream));
  settings.sourceFormat = static_cast<AVPixelFormat>(stream->codecpar->format);
  settings.quality = parsed.quality;
  settings.pixelFormat = parsed.pixelFormat;
  settings.durationLimitMicros = parsed.durationMicros.value_or(0);
  if (options.VideoOutputHook) {
    settings.hook = hook_;
    settings.hookMutex = hookMutex_;
    settings.hookBitsPerPixel = options.VideoHookBitsPixel == 32 ? 32 : 24;
  }
  settings.taskIndex = index_;
  video_ = std::make_unique<VideoStage>();
  return video_->Open(settings, codecOptions, sink_.get(), error);
}

bool SessionTask::OpenAudioPath(const AVCodec* codec, const ParsedOptions& parsed,
                                AVDictionary** codecOptions, std::string* error) {
  const AVStream* stream = OpenDecoder(false, error);
  if (!stream) return false;
  AudioStageSettings settings;
  settings.codec = codec;
  settings.source = stream->codecpar;
  settings.sampleRate = parsed.sampleRate;
  settings.channels = parsed.channels;
  settings.sampleFormat = parsed.sampleFormat;
  settings.bitRateGiven = av_dict_get(*codecOptions, "b", nullptr, 0) != nullptr;
  audio_ = std::make_unique<AudioStage>();
  return audio_->Open(settings, codecOptions, sink_.get(), error);
}

void SessionTask::DiscardOutput() {
  video_.reset();
  audio_.reset();
  sink_.reset();
  for (Input& input : inputs_) {
    input.videoDecoder.reset();
    input.audioDecoder.reset();
  }
  if (!outputFile_.empty()) {
    std::error_code ec;
    std::filesystem::remove(outputFile_, ec);
    outputFile_.clear();
  }
}

bool SessionTask::Start(std::string* error) {
  if (started_) {
    *error = "The task has already been started";
    return false;
  }
  if (!sink_) {
    *error = "The task has no output";
    return false;
  }
  std::vector<bool> live;
  for (const Input& input : inputs_) live.push_back(input.source->IsLive());
  queues_ = std::make_unique<InputQueues>(live, QueueLimits{});
  outputFile_.clear();  // from now on the file is a recording, kept whatever happens
  startTime_ = std::chrono::steady_clock::now();
  inputLost_.assign(inputs_.size(), 0);
  soundFollowsPicture_ = video_ && audio_ && videoInput_ != audioInput_;
  if (videoInput_ >= 0) {
    const Input& picture = inputs_[videoInput_];
    pictureTimeBase_ = picture.source->Context()->streams[picture.videoStream]->time_base;
  }
  started_ = true;
  for (size_t i = 0; i < inputs_.size(); ++i)
    readers_.emplace_back(&SessionTask::RunReader, this, static_cast<int>(i));
  worker_ = std::thread(&SessionTask::RunWorker, this);
  return true;
}

void SessionTask::RequestStop() {
  if (started_ && !askedToStop_) stopAtMicros_ = TaskMicros();
  askedToStop_ = true;
  if (!started_ || !soundFollowsPicture_) {
    StopWorking();
    return;
  }
  // The worker ends the sound when it sees the picture's end.
  std::lock_guard lock(sourcesMutex_);
  if (inputs_[videoInput_].source) inputs_[videoInput_].source->Interrupt();
  queues_->WakeAll();
}

void SessionTask::StopWorking() {
  stop_ = true;
  std::lock_guard lock(sourcesMutex_);
  for (Input& input : inputs_)
    if (input.source) input.source->Interrupt();
  if (queues_) queues_->WakeAll();
}

void SessionTask::Join() {
  if (worker_.joinable()) worker_.join();
}

void SessionTask::RunReader(int index) {
  Input& input = inputs_[index];
  const int64_t limit = input.source->DurationLimitMicros();
  int64_t lastTime = 0;
  for (;;) {
    // A camera that came back replaces the source.
    InputSource& source = *input.source;
    AVPacket* packet = av_packet_alloc();
    if (!packet || source.Read(packet, stop_) < 0) {
      av_packet_free(&packet);
      if (!source.IsLive() || stop_ || askedToStop_) break;
      if (index == videoInput_ && input.cameraReturn && video_ && WaitForCamera(input)) continue;
      if (!stop_ && !askedToStop_) inputLost_[index] = 1;
      break;
    }
    const AVStream* stream = source.Context()->streams[packet->stream_index];
    AVRational timeBase = stream->time_base;
    const bool picture = packet->stream_index == source.VideoStream();
    // reopened_ belongs to the picture's reader: the other readers never look at it.
    if (index == videoInput_ && picture && reopened_) {
      ContinueTimeline(input, *stream, packet);
      timeBase = pictureTimeBase_;
    }
    const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (stamp != AV_NOPTS_VALUE) {
      const int64_t micros = av_rescale_q(stamp, timeBase, kMicros);
      if (!input.clock.started) {
        input.clock.started = true;
        input.clock.firstMicros = micros;
        if (source.IsLive()) {
          // A live packet arrives once it was captured: a picture at once, sound when its last
          // sample was heard. Its start is put where it was captured, so sound sits under the
          // pictures it was heard with.
          const bool sound = packet->stream_index == source.AudioStream();
          const int64_t capturing =
              sound && packet->duration > 0 ? av_rescale_q(packet->duration, timeBase, kMicros) : 0;
          input.clock.offsetMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - startTime_)
                                         .count() -
                                     capturing;
        }
      }
      if (limit > 0 && micros - input.clock.firstMicros >= limit) {
        av_packet_free(&packet);
        break;
      }
      lastTime = input.clock.ToTask(micros);
    }
    const bool droppable = picture && IsIntraOnly(stream->codecpar->codec_id);
    if (!queues_->Push(index, packet, lastTime, droppable, [this] { return stop_.load(); })) break;
  }
  queues_->PushEnd(index);
}

bool SessionTask::WaitForCamera(Input& input) {
  const auto lostAt = std::chrono::steady_clock::now();
  av_log(nullptr, AV_LOG_WARNING, "The camera of input '%s' is lost; waiting for it to come back.\n",
         input.description.c_str());
  cameraAway_ = true;
  // The lost device is let go at once; its picture as it was is what the camera back must give.
  AVCodecParameters* picture = avcodec_parameters_alloc();
  if (!picture ||
      avcodec_parameters_copy(picture, input.source->Context()->streams[input.videoStream]->codecpar) < 0) {
    avcodec_parameters_free(&picture);
    return false;
  }
  std::unique_ptr<InputSource> lost;
  {
    std::lock_guard lock(sourcesMutex_);
    lost = std::move(input.source);
  }
  lost.reset();
  const bool soundKept = audio_ != nullptr;
  std::unique_ptr<InputSource> back = input.cameraReturn->Wait(*picture, [&] {
    return stop_ || askedToStop_ ||
           (!soundKept && std::chrono::steady_clock::now() - lostAt >= kPictureOnlyCameraWait);
  });
  avcodec_parameters_free(&picture);
  if (!back || back->VideoStream() != input.videoStream) return false;
  {
    std::lock_guard lock(sourcesMutex_);
    if (stop_ || askedToStop_) return false;
    input.source = std::move(back);
  }
  reopened_ = true;
  rebaseNextPacket_ = true;
  av_log(nullptr, AV_LOG_INFO, "The camera of input '%s' is back.\n", input.description.c_str());
  return true;
}

void SessionTask::ContinueTimeline(Input& input, const AVStream& stream, AVPacket* packet) {
  const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
  if (rebaseNextPacket_ && stamp != AV_NOPTS_VALUE) {
    // The first picture of the camera back goes where it arrived, as the first one did.
    reopenedShiftMicros_ = TaskMicros() - input.clock.offsetMicros + input.clock.firstMicros -
                           av_rescale_q(stamp, stream.time_base, kMicros);
    rebaseNextPacket_ = false;
    cameraAway_ = false;
  }
  // Into the first camera's time base, which the decoder and the clock go on with.
  const auto onTimeline = [&](int64_t time) {
    if (time == AV_NOPTS_VALUE) return time;
    return av_rescale_q(av_rescale_q(time, stream.time_base, kMicros) + reopenedShiftMicros_, kMicros,
                        pictureTimeBase_);
  };
  packet->pts = onTimeline(packet->pts);
  packet->dts = onTimeline(packet->dts);
  packet->duration = av_rescale_q(packet->duration, stream.time_base, pictureTimeBase_);
}

int64_t SessionTask::TaskMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - startTime_).count();
}

int64_t SessionTask::FrameTime(const Input& input, const AVFrame* frame,
                               AVRational timeBase) const {
  if (!input.clock.started || frame->best_effort_timestamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return input.clock.ToTask(av_rescale_q(frame->best_effort_timestamp, timeBase, kMicros));
}

int SessionTask::Decode(Input& input, bool video, const AVPacket* packet) {
  StreamDecoder* decoder = video ? input.videoDecoder.get() : input.audioDecoder.get();
  if (!decoder) return 0;  // a stream this output does not use
  const AVRational timeBase = decoder->TimeBase();
  return decoder->Decode(packet, [&](AVFrame* frame) {
    const int64_t time = FrameTime(input, frame, timeBase);
    if (video) return video_->Consume(frame, time);
    if (video_) audio_->KeepUpWith(video_->EndMicros());
    return audio_->Consume(frame, time);
  });
}

int SessionTask::DrainInput(Input& input) {
  const int result = Decode(input, true, nullptr);
  return result < 0 ? result : Decode(input, false, nullptr);
}

void SessionTask::EndSoundWithPicture(std::chrono::steady_clock::time_point* soundDeadline) {
  if (audio_ && video_) audio_->LimitTo(video_->EndMicros());
  // Asked to stop, the sound device still delivers what was heard under the last picture.
  if (askedToStop_ && !stop_ && audio_ && !audio_->Complete()) {
    *soundDeadline = std::chrono::steady_clock::now() + kSoundCatchUp;
    return;
  }
  StopWorking();
}

void SessionTask::RunWorker() {
  TTaskEnd end;
  size_t endedInputs = 0;
  bool writing = true;
  const auto fail = [&](int result) {
    writing = false;
    end.Reason = "Could not write output task " + std::to_string(index_) + ": " + FFmpegErrorText(result);
    // FFmpeg's error codes are negated system error numbers, apart from its own tags.
    end.WriteErrno = result > -4096 ? AVUNERROR(result) : EIO;
    StopWorking();
  };
  auto soundDeadline = std::chrono::steady_clock::time_point::max();
  const auto fillWhileCameraAway = [&](int64_t untilMicros) {
    if (!writing || !video_ || !cameraAway_) return;
    // A stop ends the picture where it was asked for, whenever the wait for the camera ends.
    const int result = video_->FillWhileCameraAway(std::min(untilMicros, stopAtMicros_.load()));
    if (result < 0) fail(result);
  };
  while (endedInputs < inputs_.size()) {
    // While the camera is away its frames are filled on time even when no sound comes; the
    // worker looks whether it went away when nothing else wakes it.
    const auto now = std::chrono::steady_clock::now();
    auto until = soundDeadline;
    if (cameraAway_)
      until = std::min(until, now + kCameraAwayFillStep);
    else if (videoInput_ >= 0 && inputs_[videoInput_].cameraReturn)
      until = std::min(until, now + kCameraLossCheck);
    QueuedPacket item = queues_->Pop(until);
    if (item.input < 0) {
      if (std::chrono::steady_clock::now() < soundDeadline) {
        // A little behind the clock, so that the first picture of a camera back, stamped
        // where it arrived, finds its frame still free.
        fillWhileCameraAway(TaskMicros() - kCameraAwayFillLag.count());
        continue;
      }
      // The sound did not reach the picture's end in time: it ends with what came.
      soundDeadline = std::chrono::steady_clock::time_point::max();
      StopWorking();
      continue;
    }
    if (item.input != videoInput_) fillWhileCameraAway(item.timeMicros);
    Input& input = inputs_[item.input];
    if (!item.packet) {
      ++endedInputs;
      // A device that is gone ends the recording, sound as well as picture.
      if (inputLost_[item.input] && !stop_) {
        if (end.Reason.empty()) {
          end.Reason = "The device of input '" + input.description + "' is gone";
          end.LostInput = item.input;
        }
        StopWorking();
      }
      // The picture that ends while its camera is away lasts until the end.
      if (item.input == videoInput_) fillWhileCameraAway(TaskMicros());
      if (writing) {
        const int result = DrainInput(input);
        if (result < 0) fail(result);
      }
      // Without its picture the recording is over: a lost camera, the end of the file or a stop.
      if (item.input == videoInput_) EndSoundWithPicture(&soundDeadline);
      continue;
    }
    if (writing) {
      const int result = Decode(input, item.packet->stream_index == input.videoStream, item.packet);
      if (result < 0) fail(result);
      if (video_ && video_->Complete()) StopWorking();
      if (soundDeadline != std::chrono::steady_clock::time_point::max() && audio_->Complete()) {
        soundDeadline = std::chrono::steady_clock::time_point::max();
        StopWorking();
      }
    }
    av_packet_free(&item.packet);
  }
  for (std::thread& reader : readers_) reader.join();
  readers_.clear();

  // Whatever ended the task, the output is finished so that the file is complete.
  int result = video_ ? video_->Finish() : 0;
  if (audio_) {
    if (video_) audio_->LimitTo(video_->EndMicros());
    const int audioResult = audio_->Finish();
    if (result >= 0) result = audioResult;
  }
  const int trailer = sink_->Finish();
  if (writing && (result < 0 || trailer < 0)) fail(result < 0 ? result : trailer);
  // The devices are let go as soon as the task ends.
  {
    std::lock_guard lock(sourcesMutex_);
    for (Input& input : inputs_) {
      input.videoDecoder.reset();
      input.audioDecoder.reset();
      input.source.reset();
    }
  }
  video_.reset();
  audio_.reset();
  sink_.reset();
  ended_ = true;
  endedCallback_(end, !askedToStop_);
}
