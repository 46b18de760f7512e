/*
 * Copies the picture and sound streams of a recording into a new container without re-encoding, or
 * rewrites a file through a copy beside it. RewriteRecording names the container and checks space,
 * RemuxRecording opens the source and removes the target on any failure, RemuxOpened maps streams
 * and creates the target, and Copy moves packets, cutting them at the given ends and timing
 * held-back pictures. Each failure comes back as a RemuxResult with a message.
 */
#include "encoder/recording_remux.h"

#include "encoder/ffmpeg_error.h"
#include "encoder/packet_end.h"
#include "platform/disk_space.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace {

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
  void operator()(AVFormatContext* context) const {
    // pb is set only once avio_open2 has created the file, so a context that failed earlier has no
    // file to close.
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

RemuxResult Failure(std::string error) {
  RemuxResult result;
  result.error = std::move(error);
  return result;
}

bool Copied(const AVStream* stream) {
  const AVMediaType type = stream->codecpar->codec_type;
  return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// An mp4 (and its kin) gets its index moved to the front once the copy is complete, so a
// player, a browser above all, starts before it has read the whole file.
void AddIndexAtFrontOption(const AVOutputFormat* format, AVDictionary** muxerOptions) {
  const AVClass* formatClass = format->priv_class;
  // Looks up faststart as a constant of the movflags unit on the muxer's private class without an
  // instance, so a muxer lacking that flag gets no option.
  if (formatClass && av_opt_find(&formatClass, "faststart", "movflags", 0, AV_OPT_SEARCH_FAKE_OBJ))
    av_dict_set(muxerOptions, "movflags", "+faststart", 0);
}

RemuxResult Copy(AVFormatContext* input, AVFormatContext* output, const std::vector<int>& outputIndex,
                 const std::atomic<bool>* cancel, const std::vector<int64_t>& streamEnds) {
  RemuxResult result;
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  // The last picture of a fragmented file may carry the rest of the recording's time as its
  // length; each stream's newest picture is held back until the next one tells its spacing.
  std::vector<std::unique_ptr<AVPacket, PacketFree>> held;
  std::vector<int64_t> spacing(output->nb_streams, 0);
  for (unsigned i = 0; i < output->nb_streams; ++i) held.emplace_back(av_packet_alloc());
  bool headerWritten = false;
  const auto write = [&](AVPacket* ready) {
    const int written = av_interleaved_write_frame(output, ready);
    if (written >= 0) ++result.packets;
    return written;
  };
  const auto fail = [&](std::string error) {
    // A header already written is finished with a trailer before the failure is reported;
    // RemuxRecording then removes the target.
    if (headerWritten) av_write_trailer(output);
    return Failure(std::move(error));
  };
  // A damaged end reads as an error: the copy ends there with what came before it.
  while (av_read_frame(input, packet.get()) >= 0) {
    if (cancel && *cancel) return fail("cancelled");
    // Streams other than picture and sound map to -1 and are dropped, as are packets the demuxer
    // flags as corrupt.
    const int index = outputIndex[packet->stream_index];
    if (index < 0 || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
      av_packet_unref(packet.get());
      continue;
    }
    const size_t stream = static_cast<size_t>(packet->stream_index);
    // The cut is made in the input stream's time base, before rescaling; streamEnds is indexed by
    // input stream, and a stream past its end is not cut.
    if (stream < streamEnds.size()) EndPacketBy(packet.get(), streamEnds[stream]);
    // The header waits for the first usable packet, so a source that yields none fails without
    // ever writing one.
    if (!headerWritten) {
      AVDictionary* muxerOptions = nullptr;
      AddIndexAtFrontOption(output->oformat, &muxerOptions);
      const int header = avformat_write_header(output, &muxerOptions);
      av_dict_free(&muxerOptions);
      if (header < 0) return Failure("Cannot write a header: " + FFmpegErrorText(header));
      headerWritten = true;
    }
    // The rescale comes only after the header, since writing it may change the output streams'
    // time bases.
    av_packet_rescale_ts(packet.get(), input->streams[packet->stream_index]->time_base,
                         output->streams[index]->time_base);
    packet->stream_index = index;
    packet->pos = -1;
    int written = 0;
    if (output->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
      written = write(packet.get());
    } else {
      AVPacket* previous = held[index].get();
      if (previous->data) {
        // For example, a held dts of 1000 and a new dts of 1040 give the held picture a duration
        // of 40; a gap of zero or less leaves its own duration.
        spacing[index] = packet->dts - previous->dts;
        if (spacing[index] > 0) previous->duration = spacing[index];
        written = write(previous);
      }
      // The held slot takes the new packet's reference, leaving packet blank for the next read;
      // av_interleaved_write_frame likewise takes a written packet's data.
      av_packet_move_ref(previous, packet.get());
    }
    if (written < 0) return fail("Cannot write: " + FFmpegErrorText(written));
  }
  if (!headerWritten) return Failure("No picture or sound could be read");
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    if (!held[i]->data) continue;
    // Each stream's last picture gets the latest spacing in place of its own, possibly overlong,
    // duration; a stream with a single picture keeps its own.
    if (spacing[i] > 0) held[i]->duration = spacing[i];
    const int written = write(held[i].get());
    if (written < 0) return fail("Cannot write: " + FFmpegErrorText(written));
  }
  const int trailer = av_write_trailer(output);
  if (trailer < 0) return Failure("Cannot finish the file: " + FFmpegErrorText(trailer));
  result.ok = true;
  return result;
}

RemuxResult RemuxOpened(AVFormatContext* input, const std::string& target, const std::string& formatName,
                        const std::atomic<bool>* cancel, const std::vector<int64_t>& streamEnds) {
  AVFormatContext* rawOutput = nullptr;
  avformat_alloc_output_context2(&rawOutput, nullptr, formatName.c_str(), target.c_str());
  if (!rawOutput) return Failure("Unknown container " + formatName);
  std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);

  std::vector<int> outputIndex(input->nb_streams, -1);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* in = input->streams[i];
    if (!Copied(in)) continue;
    AVStream* out = avformat_new_stream(output.get(), nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
      return Failure("Cannot add a stream");
    // The source container's tag may not be valid in the target; zero lets the muxer choose.
    out->codecpar->codec_tag = 0;
    // An avi header gives a compressed sound (AAC, MP3) the block align of its frame size; handed
    // on to the avi muxer it would declare samples of one size, and readers would then time the
    // sound by its bytes and repeat its timestamps. The encoders leave it unset, and so does this.
    if (in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && av_get_bits_per_sample(in->codecpar->codec_id) == 0)
      out->codecpar->block_align = 0;
    out->time_base = in->time_base;
    out->avg_frame_rate = in->avg_frame_rate;
    outputIndex[i] = out->index;
  }
  // This check comes before the open, so a source with nothing to copy never creates the target.
  if (output->nb_streams == 0) return Failure("The file holds no picture or sound");
  const int opened = avio_open2(&output->pb, target.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
  if (opened < 0) return Failure("Cannot create " + target + ": " + FFmpegErrorText(opened));
  return Copy(input, output.get(), outputIndex, cancel, streamEnds);
}

}  // namespace

RemuxResult RemuxRecording(const std::string& source, const std::string& target,
                           const std::string& formatName, const std::atomic<bool>* cancel,
                           const std::vector<int64_t>& streamEnds) {
  RemuxResult result;
  AVFormatContext* rawInput = nullptr;
  const int opened = avformat_open_input(&rawInput, source.c_str(), nullptr, nullptr);
  if (opened < 0) {
    result = Failure("Cannot read " + source + ": " + FFmpegErrorText(opened));
  } else {
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
      result = Failure("Cannot read the streams of " + source);
    else
      result = RemuxOpened(input.get(), target, formatName, cancel, streamEnds);
  }
  if (!result.ok) {
    std::error_code ec;
    // The error code keeps a missing target or a failed removal from throwing; the result keeps
    // the remux's own message.
    std::filesystem::remove(target, ec);
  }
  return result;
}

RemuxResult RewriteRecording(const std::string& file, const std::string& formatName,
                             const std::atomic<bool>* cancel, const std::vector<int64_t>& streamEnds) {
  std::string container = formatName;
  if (container.empty()) {
    const AVOutputFormat* guessed = av_guess_format(nullptr, file.c_str(), nullptr);
    if (!guessed) return Failure("Unknown container of " + file);
    container = guessed->name;
  }
  // Beside the file, so the rename below stays on one file system, which must hold both.
  const std::string copy = file + ".vexlo-rewrite";
  std::error_code sizeError;
  const auto fileBytes = std::filesystem::file_size(file, sizeError);
  const std::optional<uint64_t> available = AvailableBytes(file);
  // The check runs only when both the file's size and the free space are known; otherwise the
  // rewrite is tried anyway.
  if (!sizeError && available && *available < RewriteNeedBytes(fileBytes)) {
    RemuxResult noRoom = Failure("Not enough space beside " + file + " to rewrite it; it stays as it was written");
    noRoom.noRoom = true;
    return noRoom;
  }
  RemuxResult result = RemuxRecording(file, copy, container, cancel, streamEnds);
  // RemuxRecording has already removed the copy, and the file itself is untouched.
  if (!result.ok) return result;
  std::error_code ec;
  std::filesystem::rename(copy, file, ec);
  if (ec) {
    std::filesystem::remove(copy, ec);
    return Failure("Cannot replace " + file + ": " + ec.message());
  }
  return result;
}
