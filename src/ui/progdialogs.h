// The small boxes of File > Load Program and File > Save Program: the
// address a binary file is loaded at, and the range a save writes. Used by
// the main window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

// One or two fields of four hexadecimal digits. OK is enabled only when
// every field holds four digits and, for a range, the start is not after
// the end; a line under the fields says what is missing.
class AddressBox : public QDialog {
    Q_OBJECT

public:
    // A box for one address (`end` empty) or for a range.
    AddressBox(QWidget *parent, const QString &title, const QString &prompt, std::uint16_t start,
               std::optional<std::uint16_t> end);

    std::uint16_t start() const;
    std::uint16_t end() const;

    // The box run modally: the address or range chosen, or nothing.
    static std::optional<std::uint16_t> askAddress(QWidget *parent, const QString &fileName,
                                                   std::uint16_t initial);
    static std::optional<std::pair<std::uint16_t, std::uint16_t>>
    askRange(QWidget *parent, std::uint16_t start, std::uint16_t end);

private:
    void check();

    QLineEdit *startField = nullptr;
    QLineEdit *endField = nullptr;
    QLabel *problem = nullptr;
    QPushButton *ok = nullptr;
};
