// The main window's status bar: the last sentence of the kit (a run's
// ending, a load, an error) wrapped over as many lines as it needs, never
// cut off, with the whole sentence as its tooltip and accessible text; and
// at its right, while Kit Speed is on, the clock and "Kit Speed". Its font
// scales with the kit's zoom. Used by the main window and its view.
#pragma once

#include <QStatusBar>

class QLabel;

class StatusLine : public QStatusBar {
    Q_OBJECT

public:
    // The bar keeps room for this many lines, so a sentence that wraps
    // once does not move the kit.
    static constexpr int MIN_LINES = 2;

    explicit StatusLine(QWidget *parent);

    // Shows `message` until the next one (currentMessage() gives it back).
    void say(const QString &message);
    // "3.072 MHz · Kit Speed" at the right while `on`; nothing otherwise.
    void showKitSpeed(bool on, const QString &mhz);
    QString kitSpeedText() const;
    // The font for the kit's scale `scale` (1 for the window's own).
    void setScale(double scale);

    // The height the bar needs at `width` to show its whole sentence, at
    // least MIN_LINES lines: in its font, or in the font of `scale`.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int heightAt(int width, double scale) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont fontAt(double scale) const;
    int heightIn(const QFont &f, int width) const;
    // Where the sentence goes in a bar `width` wide.
    QRect textRect(int width, int height) const;

    QLabel *speed;
};
