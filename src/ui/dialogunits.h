// Dialog units: the layouts of the kit's dialogs are given in units of the
// dialog font, a quarter of its average character width horizontally and an
// eighth of its character height vertically. Used by the kit's dialogs.
#pragma once

#include <QFont>
#include <QRect>

// Tahoma 8 point where it is installed, otherwise the desktop's default font.
QFont dialogFont();

class DialogUnits {
public:
    explicit DialogUnits(const QFont &font);

    int x(int du) const;
    int y(int du) const;
    QRect rect(int left, int top, int width, int height) const;

    int baseX; // average character width in pixels
    int baseY; // character height in pixels
};
