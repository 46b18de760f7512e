#pragma once
// The cell a watermark position label names: "左上" is column 0, row 0, "右下" column 2, row 2,
// "中间" the middle. (-1, -1) for a label that names no cell.

#include <QPoint>
#include <QString>

inline QPoint CellNamedBy(const QString& label) {
  if (label == QStringLiteral("中间")) return QPoint(1, 1);
  if (label.size() != 2) return QPoint(-1, -1);
  const int column = QStringLiteral("左中右").indexOf(label[0]);
  const int row = QStringLiteral("上中下").indexOf(label[1]);
  return column < 0 || row < 0 ? QPoint(-1, -1) : QPoint(column, row);
}
