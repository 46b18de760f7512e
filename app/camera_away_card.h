#pragma once
// What a frame shows while the session's camera is away: its last picture darkened, with
// "摄像头已断开" written across it, so that the recording, the preview and a still all tell.

#include <QImage>

// Draws the card over the whole frame, whatever its size.
void DrawCameraAwayCard(QImage& frame);
