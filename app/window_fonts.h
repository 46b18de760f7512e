#pragma once
// The interface font. The Windows design font "宋体" does not exist here; a Simplified Chinese
// font from the Noto CJK family takes its place at the same 13-pixel size.

#include <QFont>

QFont UiFont();
