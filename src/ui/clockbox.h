// The box of View > Clock Frequency: asks for the kit's clock in MHz and
// sets it on the kit session, or says, in a message, why the session
// refused what was typed. Used by the main window.
#pragma once

class KitSession;
class QWidget;

// True when the clock of `session` was set to the frequency the user
// typed; false when the box was cancelled or its text refused.
bool askClock(QWidget *parent, KitSession &session);
