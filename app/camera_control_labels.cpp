/*
 * Maps V4L2 control ids and menu values to Chinese captions, and builds the message lines of the
 * camera settings dialog. Both label functions fall back to the name the driver reports, so a
 * control or menu entry missing from the tables still gets a caption.
 */
#include "app/camera_control_labels.h"

#include <linux/videodev2.h>

#include <cerrno>

QString CameraControlLabel(const CameraControl& control) {
  switch (control.Id) {
    case V4L2_CID_BRIGHTNESS: return QStringLiteral("亮度");
    case V4L2_CID_CONTRAST: return QStringLiteral("对比度");
    case V4L2_CID_SATURATION: return QStringLiteral("饱和度");
    case V4L2_CID_HUE: return QStringLiteral("色调");
    case V4L2_CID_GAMMA: return QStringLiteral("伽马");
    case V4L2_CID_SHARPNESS: return QStringLiteral("锐度");
    case V4L2_CID_AUTO_WHITE_BALANCE: return QStringLiteral("自动白平衡");
    case V4L2_CID_WHITE_BALANCE_TEMPERATURE: return QStringLiteral("白平衡");
    case V4L2_CID_AUTO_N_PRESET_WHITE_BALANCE: return QStringLiteral("白平衡模式");
    case V4L2_CID_EXPOSURE_AUTO: return QStringLiteral("自动曝光");
    case V4L2_CID_EXPOSURE_ABSOLUTE: return QStringLiteral("曝光");
    case V4L2_CID_FOCUS_AUTO: return QStringLiteral("自动对焦");
    case V4L2_CID_FOCUS_ABSOLUTE: return QStringLiteral("对焦");
    case V4L2_CID_BACKLIGHT_COMPENSATION: return QStringLiteral("背光补偿");
    case V4L2_CID_POWER_LINE_FREQUENCY: return QStringLiteral("电源频率");
    case V4L2_CID_ZOOM_ABSOLUTE: return QStringLiteral("缩放");
    // Any control not named above, including driver-specific ones, keeps the driver's name.
    default: return QString::fromStdString(control.Name);
  }
}

QString CameraChoiceLabel(const CameraControl& control, const CameraControlChoice& choice) {
  // Only the power line frequency, exposure mode and white balance mode menus have their own entry
  // names. An unlisted value of these, or any entry of another menu, falls through to the driver's
  // name.
  if (control.Id == V4L2_CID_POWER_LINE_FREQUENCY) {
    switch (choice.Value) {
      case V4L2_CID_POWER_LINE_FREQUENCY_DISABLED: return QStringLiteral("关闭");
      case V4L2_CID_POWER_LINE_FREQUENCY_50HZ: return QStringLiteral("50 Hz");
      case V4L2_CID_POWER_LINE_FREQUENCY_60HZ: return QStringLiteral("60 Hz");
      case V4L2_CID_POWER_LINE_FREQUENCY_AUTO: return QStringLiteral("自动");
      default: break;
    }
  } else if (control.Id == V4L2_CID_EXPOSURE_AUTO) {
    switch (choice.Value) {
      case V4L2_EXPOSURE_AUTO: return QStringLiteral("自动");
      case V4L2_EXPOSURE_MANUAL: return QStringLiteral("手动");
      case V4L2_EXPOSURE_SHUTTER_PRIORITY: return QStringLiteral("快门优先");
      case V4L2_EXPOSURE_APERTURE_PRIORITY: return QStringLiteral("光圈优先");
      default: break;
    }
  } else if (control.Id == V4L2_CID_AUTO_N_PRESET_WHITE_BALANCE) {
    switch (choice.Value) {
      case V4L2_WHITE_BALANCE_MANUAL: return QStringLiteral("手动");
      case V4L2_WHITE_BALANCE_AUTO: return QStringLiteral("自动");
      default: break;
    }
  }
  return QString::fromStdString(choice.Name);
}

QString NoCameraSettingsText() { return QStringLiteral("此摄像头没有可调的设置。"); }

QString CameraValueRefusedText(const QString& controlLabel, int error) {
  // EACCES is taken to mean the control is held by its automatic mode, so the user is told to
  // switch that mode off; every other error gets the generic refusal.
  if (error == EACCES) return QStringLiteral("“%1”现在由自动模式控制,请先关闭它的自动模式。").arg(controlLabel);
  return QStringLiteral("摄像头没有接受“%1”的这个值。").arg(controlLabel);
}

QString CameraSettingsUnreachableText() { return QStringLiteral("无法读取摄像头的设置,摄像头可能已经拔出。"); }
