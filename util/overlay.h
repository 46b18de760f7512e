#pragma once
// Drawing the photo frame, the picture watermark and the text watermark into a video frame.
// These run on the encoder's worker thread for every frame, so they work on whole rows with
// integer arithmetic and take no lock: the caller keeps the frame, the overlay and the font
// unchanged for the duration of a call.
//
// Frames: Format_BGR888 (24 bits) and Format_RGB32 / Format_ARGB32 (32 bits) are drawn in place
// and keep their format (the encoder's frame lies over its own buffer); a frame in any other
// format is first converted to Format_BGR888.
// Overlays: Format_BGR888, Format_RGB32 and Format_ARGB32 are read directly and drawn where they
// are not of the transparent colour (ARGB32's alpha is not looked at). A see-through picture,
// Format_ARGB32_Premultiplied, is blended by its alpha times the opacity and no colour is
// transparent. Any other format is converted on every call, so callers that draw the same picture
// per frame should keep it in one of those four formats.
// Colours are colour references: red + green * 256 + blue * 65536.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>

#include <optional>

// Position codes 0..8 are 3 * row + column (row 0 top, 1 middle, 2 bottom; column 0 left,
// 1 centre, 2 right), the order of the labels "左上", "中上", "右上", "左中", ... "右下" that the
// window's position groups show row by row; any code not listed here, negative ones included,
// means left, top.
constexpr int OverlayPositionRandom = 9;     // somewhere fully inside the frame, new for every call
constexpr int OverlayPositionExplicit = 10;  // at the x, y arguments
constexpr int OverlayPositionNone = 11;      // nothing is drawn

// As transparent colour: no colour given, the overlay's top-left pixel colour is used instead.
constexpr int OverlayTopLeftColor = -1;

// Where an overlay of overlaySize lands in a frame of frameSize (its top-left pixel), or nothing
// for OverlayPositionNone. Centring halves the difference truncating toward zero. The random
// place is drawn from a thread-safe generator.
std::optional<QPoint> OverlayTopLeft(int position, QSize frameSize, QSize overlaySize,
                                     QPoint explicitPoint);

// Leaves Format_BGR888, Format_RGB32 and Format_ARGB32 frames as they are and converts any other
// to Format_BGR888.
void ConvertFrameForOverlay(QImage& frame);

// Copies `overlay` into `frame` at `topLeft`, clipped to the frame. Overlay pixels of the
// transparent colour are left out (OverlayTopLeftColor: the colour of the overlay's pixel 0, 0;
// a value outside 0..0xFFFFFF matches no pixel). The others are mixed per channel as
// (frame * (100 - opacity) + overlay * opacity) / 100, truncated and clamped to 0..255, so 100
// copies and 0 leaves the frame. A non-zero angle first turns the overlay clockwise by that many
// degrees about its centre, its new corners filled with the transparent colour, and the turned
// picture's top-left lands at `topLeft`. Returns an area that holds every pixel drawn (a little
// more, in a few hundred rectangles), empty when nothing was.
QRegion BlendPixels(QImage& frame, const QImage& overlay, QPoint topLeft, double angle,
                 int transparentColor, int opacity);

// Pixels that BlendPixels with full opacity and no turn sets whatever the frame held: a few
// hundred rectangles inside the overlay's opaque pixels (most of them, not all), clipped to a
// frame of `frameSize`.
QRegion OverlayCover(QSize frameSize, const QImage& overlay, QPoint topLeft, int transparentColor);

// BlendPixels at the place OverlayTopLeft gives for `position` (x, y used by
// OverlayPositionExplicit only); the area drawn, as BlendPixels returns it.
QRegion DrawOverlayBitmap(QImage& frame, const QImage& overlay, int position, double angle,
                       int transparentColor, int opacity, int y, int x);

// Writes `text` in one line in `font` and `color`, its measured box (advance width by font
// height) placed like an overlay of that size; only the glyphs are painted and they are cut at
// the frame's edges. Returns the rectangle of the frame the glyphs were painted in, empty when
// nothing was.
QRect DrawTextWatermark(QImage& frame, const QFont& font, int color, const QString& text, int y,
                       int x, int position);
