#pragma once
// The values of the window's controls that the frame hook reads, and the session's pictures, as
// one immutable record. The session publishes a new record whenever one of those controls or
// pictures changes; the hook, on the encoder's worker thread, takes the current record once per
// frame and never touches a widget. The pictures share their pixels with the session's and are
// never changed once published.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>

struct HookSnapshot {
  QString PreviewStatusText;    // what the status bar shows while previewing

  bool UsePhotoFrame = true;    // "使用像框"
  QImage PhotoFrame;            // at the session's frame size


  bool PictureWatermark = false;  // "图片水印"
  QString WatermarkFile;          // the watermark picture's path, checked for existence per frame
  int WatermarkPosition = 4;
  QImage WatermarkPicture;

  bool TextWatermark = false;   // "文字水印"
  QString WatermarkText;        // as typed
  QFont WatermarkFont;
  int WatermarkTextColor = 0;   // colour reference: red + green * 256 + blue * 65536
  int TextPosition = 4;

  QString StillFolder;          // still-picture folder text, ending in a separator
  QString StillType;            // "jpg" or "bmp"
  bool HighQuality = false;     // "高画质": jpg stills at a higher quality

  // The part of a preview picture of PreviewSize that the window shows, in the picture's pixels;
  // only that part is copied into the preview. A frame of another size is copied whole.
  QSize PreviewSize;
  QRect PreviewShownPart;
};

// Holds the current record; publishing and reading may happen on different threads.
class HookSnapshotHolder {
 public:
  HookSnapshotHolder();
  void Publish(HookSnapshot snapshot);
  std::shared_ptr<const HookSnapshot> Current() const;

 private:
  mutable std::mutex mutex_;  // guards only the pointer copy, never held while drawing
  std::shared_ptr<const HookSnapshot> current_;
};
