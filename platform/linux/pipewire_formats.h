#pragma once
// PipeWire's video formats in V4L2's terms, so that a PipeWire camera is negotiated by the same
// rules and its frames converted by the same code as a V4L2 one (platform/linux/v4l2_modes.h,
// platform/linux/v4l2_pixel_formats.h).

#include "platform/linux/v4l2_modes.h"

#include <spa/pod/builder.h>
#include <spa/pod/pod.h>

#include <cstdint>
#include <optional>
#include <vector>

// The V4L2 pixel format of a raw SPA video format or of a compressed media subtype; 0 for one
// this program cannot take.
uint32_t V4l2FormatOfSpaRaw(uint32_t spaVideoFormat);
uint32_t V4l2FormatOfSpaSubtype(uint32_t mediaSubtype);

// Adds what one EnumFormat parameter offers to `offers`, merged by pixel format: every listed
// format, size and rate; a range of sizes by its default and its largest, a range of rates by its
// default, slowest and fastest, as far as they are real (a node that converts offers any size).
void AddPipeWireFormatOffers(const spa_pod* enumFormat, std::vector<V4l2FormatOffer>& offers);

// The format parameter that asks for exactly this mode.
const spa_pod* BuildPipeWireFormat(spa_pod_builder& builder, const V4l2Mode& mode);

// The mode a negotiated format parameter settles on; nullopt when it is none this program takes.
std::optional<V4l2Mode> ParsePipeWireFormat(const spa_pod* format);
