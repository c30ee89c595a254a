// Which open boxes leave the kit's keys to the kit: About, the registers
// and the help page's error. Every other box keeps its keys while it is
// open. Used by the main window, its help windows and the application.
#pragma once

class QWidget;

// Marks `box` as one the kit's keys act behind.
void leaveKeysToKit(QWidget *box);
bool leavesKeysToKit(const QWidget *box);
