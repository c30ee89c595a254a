// The kit's one-line LED display: a text label that keeps its own colours
// and font and draws the text itself, large red characters on a dark panel
// inside a sunken edge. It takes no input and never holds the focus. Used
// by the main window.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QtGlobal>

// Colours are 0x00BBGGRR values: red in the lowest byte.
QColor colorFromRef(quint32 colour);
quint32 colorToRef(const QColor &colour);

// Description of the display font.
struct FontSpec {
    // > 0: the height of the character cell (internal leading included);
    // < 0: minus the height of the characters; 0: the default size. Pixels.
    int height = 0;
    int weight = 400; // 400 normal, 600 semi-bold, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString faceName; // at most FACE_LENGTH characters
    static constexpr int FACE_LENGTH = 31;
};

class LedLabel : public QLabel {
    Q_OBJECT

public:
    explicit LedLabel(QWidget *parent = nullptr);

    // Each setter returns the display itself, so calls can be chained.
    LedLabel &setTypeface(const QString &name); // rebuilds the font, redraws
    LedLabel &setTextSize(int n);               // height -n; rebuilds, redraws
    LedLabel &setBold(bool bold);               // weight 600 or 400; rebuilds, redraws
    LedLabel &setBackground(quint32 ref);       // new brush; not redrawn
    LedLabel &setForeground(quint32 ref);       // text colour; redraws

    // How the display is drawn: the text colour (0x00BBGGRR), the brush that
    // fills the panel, the description of the font and the font made from it
    // (QWidget::font() is not the one drawn with).
    quint32 textColor() const { return colour; }
    const QBrush &backgroundBrush() const { return brush; }
    const FontSpec &fontSpec() const { return fontDesc; }
    const QFont &displayFont() const { return drawnFont; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildFont();
    void redraw();

    quint32 colour;
    QBrush brush;
    FontSpec fontDesc;
    QFont drawnFont; // always made from fontDesc
};

// The font described by `desc`; a positive height is matched against the
// character cell (ascent plus descent).
QFont fontFromSpec(const FontSpec &desc);
