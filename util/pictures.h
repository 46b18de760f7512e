#pragma once
// Moving pictures between files and bitmaps. A bitmap is a QImage: Format_BGR888 for 24 bits per
// pixel, Format_RGB32 for 32. No state; callable from any thread (callers lock shared bitmaps).

#include <QImage>
#include <QRect>
#include <QString>

// Decodes any picture Qt reads into a 24-bit bitmap, or, when it is see-through anywhere (a PNG
// with alpha), into Format_ARGB32_Premultiplied, which the overlays blend by its alpha. On failure
// raises VexloError with the reason in the user's words ("文件不存在", "不是能识别的图片格式",
// "图片数据已损坏", "图片太大" ...) and leaves target as it was. Pictures too large to hold safely
// are refused as too large.
void LoadPictureFile(const QString& path, QImage& target);

// Replaces the bitmap by itself smoothly stretched to width x height, keeping its pixel format.
void StretchBitmap(QImage& bitmap, int width, int height);

// Target becomes a copy of graphic on white in the given format (Format_BGR888 or Format_RGB32).
void GraphicToBitmap(const QImage& graphic, QImage& target, QImage::Format format);

// Writes the bitmap as a 24-bit colour JPEG of quality 1..100, replacing an existing file.
// Raises VexloError "文件创建失败\r\n" + path when the file cannot be written.
void SaveBitmapAsJpeg(const QImage& bitmap, const QString& path, int quality);

// Writes `source` into `target`, a Format_RGB32 bitmap of the same size, the format Qt paints
// without a conversion of its own: all of it, or only the pixels of `part` (clipped to the
// picture), leaving the rest of the target as it was.
void CopyPixelsAsRgb32(const QImage& source, QImage& target);
void CopyPixelsAsRgb32(const QImage& source, QImage& target, const QRect& part);
