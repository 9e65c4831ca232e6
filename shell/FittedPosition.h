#pragma once

// Where a window goes on the screen, in the system's own units, whichever front end places it.
namespace corvalin {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a window of `frame` size goes that is designed to open at `designed`: there, when it fits
// into the `available` area of its screen (the work area, without panels and task bars);
// otherwise moved just enough to fit, and, when it is larger than the area, with its top left
// corner in the area's.
Point FittedPosition(Point designed, Size frame, const Rect& available);

}  // namespace corvalin
