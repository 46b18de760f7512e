#pragma once
// Copies the packets of a recording into a new file of the same container, which then gets the
// index and the duration its muxer writes at the end, in an mp4 at the front of the file. It
// turns a fragmented mp4 into an ordinary one when a recording ends, and repairs a recording
// that a killed program left.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct RemuxResult {
  bool ok = false;
  int64_t packets = 0;  // copied
  std::string error;    // why not, when !ok
  bool noRoom = false;  // the file system lacked the room for the copy; nothing was touched
};

// Reads `source` as far as it can be read and writes its pictures and sound into `target`
// (created or replaced) with the muxer named `formatName`. Fails when nothing could be read,
// when `target` cannot be written, or when `cancel` (may be null) is set; `target` is then
// removed. `streamEnds`, when the writer of `source` knows them, tells per stream where its
// packets end (in the stream's time base, AV_NOPTS_VALUE: unknown): fragments keep no shorter
// last sample (the padded last frame of a sound encoder), so its length comes from here.
RemuxResult RemuxRecording(const std::string& source, const std::string& target,
                           const std::string& formatName, const std::atomic<bool>* cancel,
                           const std::vector<int64_t>& streamEnds = {});

// Rewrites `file` through a copy beside it that replaces it only once complete, so a failure
// or a kill on the way leaves `file` as it was; so does a file system without room for the
// copy, which is not begun then. An empty `formatName` takes the container from
// the file's extension.
RemuxResult RewriteRecording(const std::string& file, const std::string& formatName,
                             const std::atomic<bool>* cancel, const std::vector<int64_t>& streamEnds = {});
