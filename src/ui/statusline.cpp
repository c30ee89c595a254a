/*
 * Shows one sentence wrapped over several lines, with an optional speed label at the right.
 * Measuring and painting share textRect and the same flags, so the height reported for a width is
 * the height the drawn sentence takes. The sentence itself is kept by QStatusBar as its current
 * message.
 */
#include "ui/statusline.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Space around the sentence, and between it and the Kit Speed label.
constexpr int MARGIN = 4;
constexpr int SPEED_GAP = 8;
constexpr Qt::Alignment TEXT_FLAGS = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

StatusLine::StatusLine(QWidget *parent)
    : QStatusBar(parent)
    , speed(new QLabel(this))
{
    setObjectName(QStringLiteral("status"));
    setSizeGripEnabled(false);
    speed->setObjectName(QStringLiteral("kitSpeed"));
    speed->setAccessibleName(QStringLiteral("Kit Speed"));
    speed->setContentsMargins(0, 0, MARGIN, 0);
    addPermanentWidget(speed);
    speed->hide();
}

void StatusLine::say(const QString &message)
{
    showMessage(message);
    setAccessibleName(message.isEmpty() ? QStringLiteral("Status") : message);
    setAccessibleDescription(QStringLiteral("Status bar: ") + message);
    setToolTip(message);
    update();
}

void StatusLine::showKitSpeed(bool on, const QString &mhz)
{
    const QString text = on ? QStringLiteral("%1 MHz \u00B7 Kit Speed").arg(mhz) : QString();
    speed->setText(text);
    speed->setAccessibleDescription(text);
    speed->setVisible(on);
}

// isVisible is also false while the window itself is hidden, so the text is empty then even with
// the label switched on.
QString StatusLine::kitSpeedText() const { return speed->isVisible() ? speed->text() : QString(); }

// At scale 1 the bar takes the window's own font again.
QFont StatusLine::fontAt(double scale) const
{
    // A QFont with nothing set makes setFont fall back to the inherited font.
    QFont f;
    // Scaling starts from the parent's font, not the bar's own, so scales do not pile up: 1.5 and
    // then 2 gives twice the size, not three times.
    if (scale != 1.0) {
        f = parentWidget() ? parentWidget()->font() : font();
        // pointSizeF is -1 for a font sized in pixels, which is scaled by its pixel size instead.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * scale);
        else
            f.setPixelSize(static_cast<int>(std::lround(f.pixelSize() * scale)));
    }
    return f;
}

void StatusLine::setScale(double scale) { setFont(fontAt(scale)); }

QRect StatusLine::textRect(int width, int height) const
{
    // Without the label, a bar 300 wide gives 300 - 4 = 296 as the right edge and 292 for the
    // text. isHidden, unlike isVisible, counts the label before the window is up.
    int right = width - MARGIN;
    if (!speed->isHidden())
        right -= speed->sizeHint().width() + SPEED_GAP;
    return {MARGIN, 0, std::max(1, right - MARGIN), height};
}

int StatusLine::heightForWidth(int width) const { return heightIn(font(), width); }

int StatusLine::heightAt(int width, double scale) const
{
    // A font with nothing set is the window's, as the bar's is then.
    const QFont f = fontAt(scale);
    return heightIn(scale == 1.0 && parentWidget() ? parentWidget()->font() : f, width);
}

int StatusLine::heightIn(const QFont &f, int width) const
{
    const QFontMetrics metrics(f);
    int text = metrics.lineSpacing() * MIN_LINES;
    if (!currentMessage().isEmpty()) {
        // The height is practically unlimited, so only the width decides the wrapping; half of
        // INT_MAX leaves room for sums on the rectangle's edges.
        const QRect room = textRect(width, INT_MAX / 2);
        text = std::max(text,
                        metrics.boundingRect(room, TEXT_FLAGS | Qt::TextWordWrap, currentMessage()).height());
    }
    return text + 2 * MARGIN;
}

QSize StatusLine::sizeHint() const
{
    const QSize base = QStatusBar::sizeHint();
    return {base.width(), heightForWidth(width() > 0 ? width() : base.width())};
}

// The bar's own painting shows one line, cut off at the edge: the sentence
// is drawn here, wrapped.
void StatusLine::paintEvent(QPaintEvent *event)
{
    // With no sentence the base class paints as usual. Otherwise it is left out, or its single
    // line would lie under the wrapped text; the speed label is a child widget and paints itself.
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setPen(palette().windowText().color());
    p.drawText(textRect(width(), height()), TEXT_FLAGS | Qt::TextWordWrap, currentMessage());
}
