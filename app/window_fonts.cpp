/*
 * Builds the interface font by family name at 13 pixels.
 */
#include "app/window_fonts.h"

QFont UiFont() {
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(13);
  return font;
}
