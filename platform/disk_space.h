#pragma once
// Room on the file system a recording is written to, and what the recording's rewrite into an
// ordinary file at its end takes there.

#include <cstdint>
#include <optional>
#include <string>

// The bytes an ordinary user may still write on the file system holding `path` (a file, or a
// folder); nothing when it cannot be told.
std::optional<uint64_t> AvailableBytes(const std::string& path);

// What rewriting a `fileBytes` recording through a copy beside it takes: the whole copy, with
// room for the index moved to its front.
uint64_t RewriteNeedBytes(uint64_t fileBytes);
