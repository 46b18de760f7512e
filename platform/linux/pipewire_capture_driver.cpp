#include "platform/linux/pipewire_capture_driver.h"

#include "platform/linux/pipewire_camera_nodes.h"
#include "platform/linux/pipewire_formats.h"

#include <spa/buffer/meta.h>
#include <spa/param/param.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr const char* NodeGone = "the camera node went away";

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each buffer's time, where the node has one to give.
const spa_pod* BuildHeaderMetaParam(spa_pod_builder& builder) {
  spa_pod_frame object{};
  spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
  spa_pod_builder_prop(&builder, SPA_PARAM_META_type, 0);
  spa_pod_builder_id(&builder, SPA_META_Header);
  spa_pod_builder_prop(&builder, SPA_PARAM_META_size, 0);
  spa_pod_builder_int(&builder, sizeof(spa_meta_header));
  return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

}  // namespace

std::string PipeWireCaptureDriver::Version() { return pw_get_library_version(); }

std::unique_ptr<PipeWireCaptureDriver> PipeWireCaptureDriver::Open(const std::string& nodeName) {
  auto connection = PipeWireConnection::Open();
  if (!connection) return nullptr;
  const std::vector<PipeWireCameraNode> nodes = ListPipeWireCameraNodes(*connection);
  const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const PipeWireCameraNode& found) { return found.Name == nodeName; });
  if (node == nodes.end()) return nullptr;
  std::vector<V4l2FormatOffer> offers = EnumeratePipeWireModes(*connection, node->Id);
  if (offers.empty() || offers[0].sizes.empty()) return nullptr;
  std::unique_ptr<PipeWireCaptureDriver> driver(
      new PipeWireCaptureDriver(std::move(connection), node->Id, nodeName, std::move(offers)));
  // Until asked otherwise, the node's own first offer.
  const V4l2SizeOffer& first = driver->offers_[0].sizes[0];
  const uint32_t micros = first.intervals.empty() ? 0 : MicrosOfInterval(first.intervals[0]);
  if (!driver->ApplyMode(first.width, first.height, micros ? micros : driver->parms_.dwRequestMicroSecPerFrame)) return nullptr;
  driver->WatchNode();
  return driver;
}

PipeWireCaptureDriver::PipeWireCaptureDriver(std::unique_ptr<PipeWireConnection> connection, uint32_t nodeId,
                                             std::string nodeName, std::vector<V4l2FormatOffer> offers)
    : connection_(std::move(connection)), nodeId_(nodeId), nodeName_(std::move(nodeName)), offers_(std::move(offers)) {}

PipeWireCaptureDriver::~PipeWireCaptureDriver() {
  {
    PipeWireConnection::ScopedLock lock(*connection_);
    if (stream_) {
      spa_hook_remove(&streamListener_);
      pw_stream_destroy(stream_);
    }
    if (registry_) {
      spa_hook_remove(&registryListener_);
      pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
  }
  connection_.reset();  // stops the loop thread: no event follows
}

// The node going away ends the stream even before it ran, as an unplugged camera does.
void PipeWireCaptureDriver::WatchNode() {
  static const pw_registry_events events = [] {
    pw_registry_events registryEvents{};
    registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    registryEvents.global_remove = OnGlobalRemoved;
    return registryEvents;
  }();
  PipeWireConnection::ScopedLock lock(*connection_);
  registry_ = pw_core_get_registry(connection_->Core(), PW_VERSION_REGISTRY, 0);
  if (registry_) pw_registry_add_listener(registry_, &registryListener_, &events, this);
}

bool PipeWireCaptureDriver::ApplyMode(uint32_t width, uint32_t height, uint32_t microSecPerFrame) {
  const std::optional<V4l2Mode> mode = ChooseV4l2Mode(offers_, width, height, IntervalOfMicros(microSecPerFrame));
  if (!mode) return false;
  askedWidth_ = width;
  askedHeight_ = height;
  mode_ = *mode;
  layout_ = {mode->pixelFormat, mode->width, mode->height, 0};
  // A compressed frame's size varies; a raw one of the same size is room enough for it.
  header_ = DeliveredHeader(layout_, mode->width * mode->height * 2);
  const uint32_t delivered = MicrosOfInterval(mode->interval);
  parms_.dwRequestMicroSecPerFrame = delivered ? delivered : microSecPerFrame;
  return true;
}

bool PipeWireCaptureDriver::AcceptFormat(BITMAPINFOHEADER& header) {
  if (started_) return false;
  if (!ApplyMode(static_cast<uint32_t>(header.biWidth), static_cast<uint32_t>(header.biHeight),
                 parms_.dwRequestMicroSecPerFrame)) {
    return false;
  }
  header = header_;
  return true;
}

bool PipeWireCaptureDriver::SetSequenceSetup(const CAPTUREPARMS& parms) {
  if (started_ || !CaptureDriverBase::SetSequenceSetup(parms)) return false;
  // The rate can change which format reaches it at the asked size.
  return ApplyMode(askedWidth_, askedHeight_, parms.dwRequestMicroSecPerFrame);
}

bool PipeWireCaptureDriver::StartSequenceNoFile() {
  static const pw_stream_events events = [] {
    pw_stream_events streamEvents{};
    streamEvents.version = PW_VERSION_STREAM_EVENTS;
    streamEvents.state_changed = OnStateChanged;
    streamEvents.param_changed = OnParamChanged;
    streamEvents.process = OnProcess;
    return streamEvents;
  }();
  if (started_.exchange(true)) return false;
  PipeWireConnection::ScopedLock lock(*connection_);
  pw_properties* properties = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                PW_KEY_MEDIA_ROLE, "Camera", nullptr);
  stream_ = pw_stream_new(connection_->Core(), "Vexlo", properties);
  if (!stream_) return false;
  pw_stream_add_listener(stream_, &streamListener_, &events, this);
  uint8_t room[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, room, sizeof room);
  const spa_pod* format = BuildPipeWireFormat(builder, mode_);
  streamStartMicros_ = SteadyMicros();
  const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                  PW_STREAM_FLAG_DONT_RECONNECT);
  return pw_stream_connect(stream_, PW_DIRECTION_INPUT, nodeId_, flags, &format, 1) == 0;
}

void PipeWireCaptureDriver::OnStateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state, const char* error) {
  auto* driver = static_cast<PipeWireCaptureDriver*>(data);
  if (state == PW_STREAM_STATE_ERROR) driver->End(error ? error : "the stream failed");
  // Unlinked without being asked: the node went (the registry may tell it after this).
  if (state == PW_STREAM_STATE_UNCONNECTED) driver->End(NodeGone);
}

void PipeWireCaptureDriver::OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
  auto* driver = static_cast<PipeWireCaptureDriver*>(data);
  if (id != SPA_PARAM_Format || !param) return;
  const std::optional<V4l2Mode> agreed = ParsePipeWireFormat(param);
  // The header is promised already: another format would be read as this one.
  if (!agreed || agreed->pixelFormat != driver->mode_.pixelFormat || agreed->width != driver->mode_.width ||
      agreed->height != driver->mode_.height) {
    return driver->End("the camera settled on another format than the one asked");
  }
  driver->AskForBufferTimes();
}

// The buffers themselves are left to the node: any memory it maps is taken (a node that offers
// only DMA-BUF delivers nothing yet).
void PipeWireCaptureDriver::AskForBufferTimes() {
  uint8_t room[256];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, room, sizeof room);
  const spa_pod* params[] = {BuildHeaderMetaParam(builder)};
  pw_stream_update_params(stream_, params, 1);
}

void PipeWireCaptureDriver::OnProcess(void* data) {
  auto* driver = static_cast<PipeWireCaptureDriver*>(data);
  pw_buffer* buffer = pw_stream_dequeue_buffer(driver->stream_);
  if (!buffer) return;
  if (!driver->ended_ && buffer->buffer) driver->DeliverBuffer(*buffer->buffer);
  pw_stream_queue_buffer(driver->stream_, buffer);
}

void PipeWireCaptureDriver::OnGlobalRemoved(void* data, uint32_t id) {
  auto* driver = static_cast<PipeWireCaptureDriver*>(data);
  if (id == driver->nodeId_) driver->End(NodeGone);
}

void PipeWireCaptureDriver::DeliverBuffer(const spa_buffer& buffer) {
  if (buffer.n_datas == 0) return;
  const spa_data& first = buffer.datas[0];
  if (!first.data || !first.chunk || (first.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) return;
  const auto planeBytes = [](const spa_data& plane) {
    const uint32_t offset = std::min(plane.chunk->offset, plane.maxsize);
    return std::pair{static_cast<const uint8_t*>(plane.data) + offset, std::min(plane.chunk->size, plane.maxsize - offset)};
  };
  auto [data, size] = planeBytes(first);
  // Planes in separate memory are laid one after the other, as a V4L2 node lays them.
  if (buffer.n_datas > 1) {
    gathered_.clear();
    for (uint32_t plane = 0; plane < buffer.n_datas; ++plane) {
      if (!buffer.datas[plane].data || !buffer.datas[plane].chunk) return;
      const auto [planeData, planeSize] = planeBytes(buffer.datas[plane]);
      gathered_.insert(gathered_.end(), planeData, planeData + planeSize);
    }
    data = gathered_.data();
    size = static_cast<uint32_t>(gathered_.size());
  }
  // A stride of 0 means rows without padding, which the conversion assumes when it is told none.
  V4l2FrameLayout layout = layout_;
  layout.bytesPerLine = first.chunk->stride > 0 ? static_cast<uint32_t>(first.chunk->stride) : 0;
  size_t deliveredSize = 0;
  const uint8_t* delivered = ConvertV4l2Frame(layout, data, size, converted_, &deliveredSize);
  if (!delivered) return;  // a short frame cannot be shown
  VIDEOHDR frame;
  frame.lpData = delivered;
  frame.dwBufferLength = static_cast<uint32_t>(deliveredSize);
  frame.dwBytesUsed = static_cast<uint32_t>(deliveredSize);
  frame.dwTimeCaptured = static_cast<uint32_t>(std::max<int64_t>(0, FrameMicros(buffer) - streamStartMicros_) / 1000);
  DeliverFrame(frame);
}

// The buffer's own time, counted from the arrival of the first buffer that carried one; else the
// time of the graph cycle that brought it (the monotonic clock, as the steady clock is); else the
// arrival.
int64_t PipeWireCaptureDriver::FrameMicros(const spa_buffer& buffer) {
  const int64_t now = SteadyMicros();
  const auto* header = static_cast<const spa_meta_header*>(
      spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
  if (header && header->pts >= 0) {
    if (firstPts_ < 0) {
      firstPts_ = header->pts;
      firstPtsMicros_ = now;
    }
    return firstPtsMicros_ + (header->pts - firstPts_) / 1000;
  }
  pw_time time{};
  if (pw_stream_get_time_n(stream_, &time, sizeof time) == 0 && time.now > 0 && time.now / 1000 <= now) {
    return time.now / 1000;
  }
  return now;
}

void PipeWireCaptureDriver::End(const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  DeliverEnd(nodeName_ + ": " + reason);
}
