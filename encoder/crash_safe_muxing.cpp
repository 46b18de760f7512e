#include "encoder/crash_safe_muxing.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <initializer_list>

namespace {

// At most this much of the recording waits in memory, and the newest fragment is this long.
constexpr const char* kMaxBufferedMicros = "1000000";

bool HasPrivateOption(const AVOutputFormat* format, const char* name) {
  const AVClass* formatClass = format->priv_class;
  return formatClass && av_opt_find(&formatClass, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

}  // namespace

bool WritesFragments(const AVFormatContext* context) {
  if (!context->priv_data || !HasPrivateOption(context->oformat, "movflags")) return false;
  int64_t flags = 0;
  if (av_opt_get_int(context->priv_data, "movflags", 0, &flags) < 0) return false;
  const AVClass* formatClass = context->oformat->priv_class;
  for (const char* fragmenting : {"frag_keyframe", "frag_custom", "frag_every_frame", "empty_moov"}) {
    const AVOption* flag = av_opt_find(&formatClass, fragmenting, "movflags", 0, AV_OPT_SEARCH_FAKE_OBJ);
    if (flag && (flags & flag->default_val.i64)) return true;
  }
  int64_t fragmentDuration = 0;
  return av_opt_get_int(context->priv_data, "frag_duration", 0, &fragmentDuration) >= 0 &&
         fragmentDuration > 0;
}

void AddCrashSafeOptions(const AVOutputFormat* format, AVDictionary** muxerOptions) {
  // Every packet goes to the file as soon as it is muxed, and one stream running late holds
  // the others back for a second at most.
  av_dict_set(muxerOptions, "flush_packets", "1", AV_DICT_DONT_OVERWRITE);
  av_dict_set(muxerOptions, "max_interleave_delta", kMaxBufferedMicros, AV_DICT_DONT_OVERWRITE);
  if (!HasPrivateOption(format, "frag_duration")) return;
  // The header carries an empty index; each fragment brings its own, cut at a key picture or
  // after a second. The header waits for the first fragment, when every stream's first
  // timestamp is known.
  av_dict_set(muxerOptions, "movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof",
              AV_DICT_DONT_OVERWRITE);
  av_dict_set(muxerOptions, "frag_duration", kMaxBufferedMicros, AV_DICT_DONT_OVERWRITE);
  // The edit list skips the sound encoder's priming, which would otherwise play as silence
  // before the sound and put it behind the picture.
  av_dict_set(muxerOptions, "use_editlist", "1", AV_DICT_DONT_OVERWRITE);
}
