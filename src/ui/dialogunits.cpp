/*
 * Measures the given font once and scales dialog units to pixels from those two sizes, so a layout
 * fits when its dialog uses the same font.
 */
#include "ui/dialogunits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <cmath>

namespace {

// Rounded a * b / c, as dialog-unit conversion has always done it.
int muldiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

} // namespace

QFont dialogFont()
{
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return QFont(QStringLiteral("Tahoma"), 8);
    return QApplication::font();
}

DialogUnits::DialogUnits(const QFont &font)
{
    const QFontMetrics fm(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters over 26 give twice the average width, and adding 1 before halving rounds it:
    // an advance of 290 gives 11, then 12 / 2 = 6.
    baseX = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    baseY = fm.height();
}

int DialogUnits::x(int du) const { return muldiv(du, baseX, 4); }
int DialogUnits::y(int du) const { return muldiv(du, baseY, 8); }

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return {x(left), y(top), x(width), y(height)};
}
