/*
 * Builds a fixed-size box whose children are placed by hand, with no layout. Positions are given
 * in units that a DialogUnits object turns into pixels, so the font must be set before that object
 * is made. OK closes the dialog through accept().
 */
#include "ui/aboutdialog.h"

#include "ui/dialogunits.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

AboutDialog::AboutDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Tavro"));
    setFont(dialogFont());
    const DialogUnits du(font());

    auto *group = new QGroupBox(QStringLiteral("About"), this);
    group->setGeometry(du.rect(7, 7, 188, 73));

    auto *icon = new QLabel(this);
    // Just the corner of this rectangle is used: the label is 32 by 32 pixels whatever the font,
    // to match the pixmap.
    const QRect iconRect = du.rect(13, 25, 20, 20);
    icon->setGeometry(iconRect.topLeft().x(), iconRect.top(), 32, 32);
    icon->setPixmap(QIcon(QStringLiteral(":/tavro.png")).pixmap(32, 32));
    icon->setAccessibleName(QStringLiteral("Tavro icon"));

    auto *name = new QLabel(QStringLiteral("Tavro 1.0"), this);
    name->setTextFormat(Qt::PlainText); // an ampersand is shown as itself
    name->setGeometry(du.rect(42, 17, 119, 8));

    // Who may copy it, and on what terms: the licence's full text is in
    // LICENSE and in the package's copyright file.
    auto *copyright = new QLabel(QStringLiteral("Copyright \u00A9 2026 The Tavro developers"), this);
    copyright->setObjectName(QStringLiteral("copyright"));
    copyright->setGeometry(du.rect(42, 33, 150, 8));
    auto *licence = new QLabel(QStringLiteral("Free software under the MIT licence."), this);
    licence->setObjectName(QStringLiteral("licence"));
    licence->setGeometry(du.rect(42, 43, 150, 8));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(du.rect(145, 87, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();

    // This leaves a border of 7 units: OK ends at 145 + 50 = 195 of 202 across and at 87 + 14 =
    // 101 of 108 down.
    setFixedSize(du.x(202), du.y(108));
}
