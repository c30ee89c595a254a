// The box of View > Clock Frequency: asks for the kit's clock in MHz and
// refuses, with a message that says why, what the kit does not take. Used
// by the main window.
#pragma once

#include <cstdint>
#include <optional>

class QWidget;

// The clock frequency the user chose, in kHz, starting from `currentKhz`;
// nothing when the box was cancelled or its text refused.
std::optional<std::uint32_t> askClockKhz(QWidget *parent, std::uint32_t currentKhz);
