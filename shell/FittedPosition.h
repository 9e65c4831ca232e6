#pragma once

#include <functional>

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

// Where a window of `frame` size opens over its `owner` (a report, the About box): centred on it,
// and fitted into the `available` area.
Point CentredOver(const Rect& owner, Size frame, const Rect& available);

// Where a window of `frame` size that would open `at` goes when another window of the program may
// stand there (another instance's): down and right by `step` (twice a caption's height), past
// each window for which `anotherStandsAt` is true, as far as the `available` area allows; a work
// area filled to its corner starts again at its top left. Bounded, as windows may be opened
// without end.
Point BesideOthers(Point at, Size frame, const Rect& available, int step,
                   const std::function<bool(Point)>& anotherStandsAt);

}  // namespace corvalin
