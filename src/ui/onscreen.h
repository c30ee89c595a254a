// Where a window goes to lie on the available part of its screen: shared by
// the main window and the floating debugger panel.
#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>

// The top left for `frame` (a window's frame, in the screen's coordinates)
// nearest its own that puts it wholly in `room`; where the frame is larger
// than the room, its top left edge is kept in it.
inline QPoint ontoScreen(const QRect &frame, const QRect &room)
{
    return {std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())),
            std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()))};
}
