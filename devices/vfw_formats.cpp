/*
 * Turns the bitmap header a capture driver reports into FFmpeg terms, and writes driver structures
 * to the debug log. The caller asks VfwPixelFormat first and falls back to VfwCodecId only when it
 * gets AV_PIX_FMT_NONE. Between them the two switches sort headers into raw pixels, known
 * compressed streams and unknown ones. The dump functions only read their arguments and log at
 * AV_LOG_DEBUG.
 */
#include "devices/vfw_formats.h"

extern "C" {
#include <libavutil/log.h>
}

AVPixelFormat VfwPixelFormat(const BITMAPINFOHEADER& header) {
  switch (header.biCompression) {
    // For uncompressed DIBs the bit count alone picks the layout: 16 bits is read as 5-5-5
    // little-endian, and 24 and 32 bits as blue-first bytes, which is how DIB pixels are stored.
    // Any other count, such as 2 or 48, gives AV_PIX_FMT_NONE. The codec lookup then fails as
    // well, since BI_RGB is not among its cases.
    case BI_RGB:
      switch (header.biBitCount) {
        case 1: return AV_PIX_FMT_MONOWHITE;
        case 4: return AV_PIX_FMT_RGB4;
        case 8: return AV_PIX_FMT_RGB8;
        case 16: return AV_PIX_FMT_RGB555LE;
        case 24: return AV_PIX_FMT_BGR24;
        case 32: return AV_PIX_FMT_BGRA;
        default: return AV_PIX_FMT_NONE;
      }
    case MakeFourCC('I', '4', '2', '0'): return AV_PIX_FMT_YUV420P;
    case MakeFourCC('Y', 'U', 'Y', '2'): return AV_PIX_FMT_YUYV422;
    case MakeFourCC('U', 'Y', 'V', 'Y'): return AV_PIX_FMT_UYVY422;
    default: return AV_PIX_FMT_NONE;
  }
}

AVCodecID VfwCodecId(const BITMAPINFOHEADER& header) {
  switch (header.biCompression) {
    // Both letter cases of the MJPEG FourCC map to the same codec. Any other code gives
    // AV_CODEC_ID_NONE, which the reader treats as unsupported.
    case MakeFourCC('M', 'J', 'P', 'G'):
    case MakeFourCC('m', 'j', 'p', 'g'): return AV_CODEC_ID_MJPEG;
    case MakeFourCC('d', 'v', 's', 'd'): return AV_CODEC_ID_DVVIDEO;
    case MakeFourCC('H', '2', '6', '4'): return AV_CODEC_ID_H264;
    default: return AV_CODEC_ID_NONE;
  }
}

void DumpBitmapInfoHeader(void* logContext, const BITMAPINFOHEADER& h) {
  // Splits the FourCC low byte first, the order in which FourCC codes pack their letters, so
  // MakeFourCC('M','J','P','G') prints as "MJPG". The array has no terminator; the "%.4s" below
  // reads at most its four bytes.
  const char compression[4] = {
      static_cast<char>(h.biCompression & 0xff), static_cast<char>(h.biCompression >> 8 & 0xff),
      static_cast<char>(h.biCompression >> 16 & 0xff), static_cast<char>(h.biCompression >> 24)};
  av_log(logContext, AV_LOG_DEBUG, "BITMAPINFOHEADER\n");
  av_log(logContext, AV_LOG_DEBUG, "biSize:\t%lu\n", static_cast<unsigned long>(h.biSize));
  av_log(logContext, AV_LOG_DEBUG, "biWidth:\t%ld\n", static_cast<long>(h.biWidth));
  av_log(logContext, AV_LOG_DEBUG, "biHeight:\t%ld\n", static_cast<long>(h.biHeight));
  av_log(logContext, AV_LOG_DEBUG, "biPlanes:\t%d\n", h.biPlanes);
  av_log(logContext, AV_LOG_DEBUG, "biBitCount:\t%d\n", h.biBitCount);
  // Logged once as a number and once as letters, so numeric codes such as BI_RGB still show
  // plainly.
  av_log(logContext, AV_LOG_DEBUG, "biCompression:\t%lu\n", static_cast<unsigned long>(h.biCompression));
  av_log(logContext, AV_LOG_DEBUG, "biCompression:\t\"%.4s\"\n", compression);
  av_log(logContext, AV_LOG_DEBUG, "biSizeImage:\t%lu\n", static_cast<unsigned long>(h.biSizeImage));
  av_log(logContext, AV_LOG_DEBUG, "biXPelsPerMeter:\t%lu\n", static_cast<unsigned long>(h.biXPelsPerMeter));
  av_log(logContext, AV_LOG_DEBUG, "biYPelsPerMeter:\t%lu\n", static_cast<unsigned long>(h.biYPelsPerMeter));
  av_log(logContext, AV_LOG_DEBUG, "biClrUsed:\t%lu\n", static_cast<unsigned long>(h.biClrUsed));
  av_log(logContext, AV_LOG_DEBUG, "biClrImportant:\t%lu\n", static_cast<unsigned long>(h.biClrImportant));
}

namespace {

// The casts to unsigned long keep each argument matched to "%lu" whatever width the platform gives
// long. DumpWord takes a uint32_t so that 16-bit fields widen before reaching "%u".
void DumpDword(void* logContext, const char* name, uint32_t value) {
  av_log(logContext, AV_LOG_DEBUG, "%s:\t%lu\n", name, static_cast<unsigned long>(value));
}
void DumpFlag(void* logContext, const char* name, int32_t value) {
  av_log(logContext, AV_LOG_DEBUG, "%s:\t%d\n", name, value);
}
void DumpWord(void* logContext, const char* name, uint32_t value) {
  av_log(logContext, AV_LOG_DEBUG, "%s:\t%u\n", name, value);
}

}  // namespace

// Prints the parameters as the driver reports them, before vfw_read_header overwrites some of
// them.
void DumpCaptureParms(void* logContext, const CAPTUREPARMS& p) {
  av_log(logContext, AV_LOG_DEBUG, "CAPTUREPARMS\n");
  DumpDword(logContext, "dwRequestMicroSecPerFrame", p.dwRequestMicroSecPerFrame);
  DumpFlag(logContext, "fMakeUserHitOKToCapture", p.fMakeUserHitOKToCapture);
  DumpWord(logContext, "wPercentDropForError", p.wPercentDropForError);
  DumpFlag(logContext, "fYield", p.fYield);
  DumpDword(logContext, "dwIndexSize", p.dwIndexSize);
  DumpWord(logContext, "wChunkGranularity", p.wChunkGranularity);
  DumpFlag(logContext, "fUsingDOSMemory", p.fUsingDOSMemory);
  DumpWord(logContext, "wNumVideoRequested", p.wNumVideoRequested);
  DumpFlag(logContext, "fCaptureAudio", p.fCaptureAudio);
  DumpWord(logContext, "wNumAudioRequested", p.wNumAudioRequested);
  DumpWord(logContext, "vKeyAbort", p.vKeyAbort);
  DumpFlag(logContext, "fAbortLeftMouse", p.fAbortLeftMouse);
  DumpFlag(logContext, "fAbortRightMouse", p.fAbortRightMouse);
  DumpFlag(logContext, "fLimitEnabled", p.fLimitEnabled);
  DumpWord(logContext, "wTimeLimit", p.wTimeLimit);
  DumpFlag(logContext, "fMCIControl", p.fMCIControl);
  DumpFlag(logContext, "fStepMCIDevice", p.fStepMCIDevice);
  DumpDword(logContext, "dwMCIStartTime", p.dwMCIStartTime);
  DumpDword(logContext, "dwMCIStopTime", p.dwMCIStopTime);
  DumpFlag(logContext, "fStepCaptureAt2x", p.fStepCaptureAt2x);
  DumpWord(logContext, "wStepCaptureAverageFrames", p.wStepCaptureAverageFrames);
  DumpDword(logContext, "dwAudioBufferSize", p.dwAudioBufferSize);
  DumpFlag(logContext, "fDisableWriteCache", p.fDisableWriteCache);
  DumpWord(logContext, "AVStreamMaster", p.AVStreamMaster);
}
