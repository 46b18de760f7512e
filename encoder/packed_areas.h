#pragma once
// Converts chosen areas of a packed picture (BGR24 or BGRA) into a planar YUV 4:2:0 picture of
// the same size and leaves the rest of the planar picture as it is: once a hook has drawn on
// part of a picture, only that part needs converting back. Each area is widened to whole 2x2
// blocks, which share their chroma, so a converted area matches a whole-picture conversion.

extern "C" {
#include <libavutil/frame.h>
}

#include <QRegion>

bool CanConvertAreas(AVPixelFormat packed, AVPixelFormat planar);

// `packed` and `planar` have the same size and formats CanConvertAreas accepts.
void ConvertAreasToPlanar(const AVFrame* packed, AVFrame* planar, const QRegion& areas);
