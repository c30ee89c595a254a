/*
 * Turns a font description and packed colours into what the label paints for itself in place of
 * QLabel's own drawing. A setter changes one field of the description or one colour; font changes
 * then pass through rebuildFont before redraw, so drawnFont matches fontDesc when paintEvent uses
 * it. A positive font height needs a search, because Qt sizes fonts by their characters and not by
 * their cell.
 */
#include "ui/ledlabel.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

// Shifts bind tighter than &, so a channel is moved down first and then masked: 0x000080FF gives
// red 255, green 128, blue 0. The top byte is ignored.
QColor colorFromRef(quint32 colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

quint32 colorToRef(const QColor &colour)
{
    return static_cast<quint32>(colour.red()) | static_cast<quint32>(colour.green()) << 8 |
           static_cast<quint32>(colour.blue()) << 16;
}

QFont fontFromSpec(const FontSpec &desc)
{
    QFont f(desc.faceName);
    f.setWeight(QFont::Weight(desc.weight));
    f.setItalic(desc.italic);
    f.setUnderline(desc.underline);
    f.setStrikeOut(desc.strikeOut);
    if (desc.height < 0) {
        f.setPixelSize(-desc.height);
    } else if (desc.height > 0) {
        // The pixel size of a font is its character height; find the one
        // whose cell comes closest to the height asked for without
        // exceeding it.
        const auto cell = [&f](int px) {
            f.setPixelSize(px);
            return QFontMetrics(f).height();
        };
        int px = desc.height;
        const int first = cell(px);
        // One proportional guess brings px near the answer: for a height of 20 whose first cell
        // measures 25, it is 20 * 20 / 25 = 16. The loops then settle the rounding, down while the
        // cell is too tall, up while the next size still fits.
        if (first > 0)
            px = std::max(1, desc.height * px / first);
        while (px > 1 && cell(px) > desc.height)
            --px;
        while (cell(px + 1) <= desc.height)
            ++px;
        // The last probe left the font at px + 1, so the size found is set again.
        f.setPixelSize(px);
    } else {
        f.setPixelSize(QFontInfo(QApplication::font()).pixelSize());
    }
    return f;
}

LedLabel::LedLabel(QWidget *parent)
    : QLabel(parent)
    , colour(colorToRef(QApplication::palette().color(QPalette::WindowText)))
    , brush(QApplication::palette().color(QPalette::Button))
{
    // Where Courier New is not installed, a face with the same metrics.
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                QStringLiteral("Nimbus Mono PS"), QStringLiteral("DejaVu Sans Mono")});

    const QFont gui = QApplication::font();
    fontDesc.height = -QFontInfo(gui).pixelSize();
    fontDesc.weight = gui.weight();
    fontDesc.italic = gui.italic();
    fontDesc.underline = gui.underline();
    fontDesc.strikeOut = gui.strikeOut();
    fontDesc.faceName = gui.family().left(FontSpec::FACE_LENGTH);
    drawnFont = fontFromSpec(fontDesc);

    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    // Clicks go to the window underneath, which ignores them; the pointer
    // stays the window's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LedLabel &LedLabel::setTypeface(const QString &name)
{
    fontDesc.faceName = name.left(FontSpec::FACE_LENGTH);
    rebuildFont();
    redraw();
    return *this;
}

LedLabel &LedLabel::setTextSize(int n)
{
    // Negated so that a positive n means character height; 0 selects the application font's size.
    fontDesc.height = -n;
    rebuildFont();
    redraw();
    return *this;
}

LedLabel &LedLabel::setBold(bool bold)
{
    fontDesc.weight = bold ? 600 : 400;
    rebuildFont();
    redraw();
    return *this;
}

LedLabel &LedLabel::setBackground(quint32 ref)
{
    // The new brush shows at the next paint, such as the one a later setter in the chain causes.
    brush = QBrush(colorFromRef(ref));
    return *this;
}

LedLabel &LedLabel::setForeground(quint32 ref)
{
    colour = ref;
    redraw();
    return *this;
}

void LedLabel::rebuildFont() { drawnFont = fontFromSpec(fontDesc); }

void LedLabel::redraw()
{
    update();
    // Paints at once instead of waiting for the event loop.
    repaint();
}

void LedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The fill comes before the text, which it would otherwise cover.
    p.fillRect(contentsRect(), brush);
    drawFrame(&p);
    p.setFont(drawnFont);
    p.setPen(colorFromRef(colour));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
