#pragma once
// How a recording file stays playable when the program is killed: the muxer options that put
// what was recorded on disk within about a second, per container. mp4 and its kin are written
// as short fragments, each playable once it is on disk; a normal end then copies them into an
// ordinary file with one index, which every player seeks in.

extern "C" {
#include <libavformat/avformat.h>
}

// Adds the options for a file written by `format`; options the output's own text gave stay as
// they are.
void AddCrashSafeOptions(const AVOutputFormat* format, AVDictionary** muxerOptions);

// Whether the muxer of a context whose header is written cuts the file into fragments.
bool WritesFragments(const AVFormatContext* context);
