#pragma once
// Translations of the old window library's conventions that every window uses:
// colour values are BGR integers ($00BBGGRR), and edit masks mark required and
// optional digits the other way round from Qt's input masks.
#include <QColor>
#include <QString>

class QWidget;

namespace ledvik {

// Colour constants as the layouts give them ($00BBGGRR).
inline constexpr quint32 clSkyBlue = 0xF0CAA6;
inline constexpr quint32 clMoneyGreen = 0xC0DCC0;
inline constexpr quint32 clBlue = 0xFF0000;
inline constexpr quint32 clRed = 0x0000FF;
inline constexpr quint32 clSilver = 0xC0C0C0;
inline constexpr quint32 clBlack = 0x000000;
inline constexpr quint32 clWhite = 0xFFFFFF;

QColor VclColor(quint32 bgr);
// The reverse, for values kept as integers (red in the lowest byte).
quint32 ColorToVcl(const QColor& color);

// Sets the background of an edit-like widget (or restores the style's own with
// an invalid colour) and the text colour of a label.
void SetBackground(QWidget* widget, const QColor& color);
void SetTextColor(QWidget* widget, const QColor& color);

// "!AA:AA;1;_" -> "NN:NN;_": the mask part translated character by character,
// the literal-saving field dropped (Qt keeps literals), the blank character kept.
QString VclMaskToQt(const QString& vclMask);

}  // namespace ledvik
