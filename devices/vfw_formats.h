#pragma once
// How a capture driver's bitmap header maps onto FFmpeg, and its debug dumps.

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

#include "platform/capture_driver.h"

// The raw pixel format of the header, or AV_PIX_FMT_NONE when the frames are not raw pixels.
AVPixelFormat VfwPixelFormat(const BITMAPINFOHEADER& header);
// The codec of a compressed header (MJPEG, DV or H264), else AV_CODEC_ID_NONE.
AVCodecID VfwCodecId(const BITMAPINFOHEADER& header);

// One line per field at AV_LOG_DEBUG, with `logContext` as log context.
void DumpBitmapInfoHeader(void* logContext, const BITMAPINFOHEADER& header);
void DumpCaptureParms(void* logContext, const CAPTUREPARMS& parms);
