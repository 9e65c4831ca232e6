#pragma once

#include <windows.h>

#include "CutFigure.h"

// A single-line box whose text does not fit shows an ellipsis at each edge where the text is cut,
// so that a cut figure can't be read as a shorter number: the Win32 twin of the Qt boxes' marks
// (ui/ReadableBox.h).
namespace corvalin {

// Which edges of a single-line edit box cut its text, measured the one way that both its marks and
// its tooltip follow.
CutEdges CutEdgesOf(HWND edit);

// The marks of one edit box. The edit control paints itself; the marks are painted over it after
// each of its paints, and the box is painted again whole when its text may have moved under them.
class CutMarks {
  public:
    // From the box's subclass procedure, after the box has handled `message`. A read-only box has
    // the colours of a static control.
    void After(HWND box, UINT message, bool readOnly);

  private:
    bool shown_ = false;
};

}  // namespace corvalin
