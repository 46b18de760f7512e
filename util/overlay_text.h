#pragma once
// The text watermark drawn once and kept: the glyphs on a transparent picture, measured and
// rendered for one text, font, colour and frame resolution, then only blended into each frame.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

struct RenderedText {
  QSize box;      // advance width by font height: what the position table places
  QImage glyphs;  // Format_ARGB32_Premultiplied, the ink with room for antialiased edges
  QPoint offset;  // where the glyphs' top-left lies from the box's top-left
};

// The text as a frame of `frameResolution` (its dots per metre) would draw it, from the few
// most recently used texts when it is one of them. Thread-safe.
std::shared_ptr<const RenderedText> CachedRenderedText(const QFont& font, int color, const QString& text,
                                                       QSize frameResolution);

// Blends the glyphs into `frame` (Format_BGR888, Format_RGB32 or Format_ARGB32) with the box's
// top-left at `topLeft`, cut at the frame's edges; the rectangle of the frame blended into.
QRect BlendRenderedText(QImage& frame, const RenderedText& text, QPoint topLeft);
