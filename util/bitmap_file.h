#pragma once
// Writing a bitmap as a Windows bitmap file (.bmp) in the bitmap's own pixel format: 32 bits per
// pixel stay 32 (Qt's own writer would store them as 24), anything else is written with 24.

#include <QImage>
#include <QString>

// Replaces an existing file. Raises VexloError "文件创建失败\r\n" + path when the file cannot be
// written; an old file of that name is then left as it was.
void SaveBitmapFile(const QImage& bitmap, const QString& path);
