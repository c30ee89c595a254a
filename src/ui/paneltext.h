// What the parts of the debugger panel share: values as hexadecimal text
// and the fixed-pitch font they are shown in. Used by the panel's files.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>

// `value` as `digits` upper-case hexadecimal digits, with leading zeros.
inline QString hexText(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

inline QFont fixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }
