#pragma once

class QLineEdit;

namespace corvalin {

// A box whose text is longer than the box can show gives the whole text as its tooltip; one that
// fits has none. Kept up to date as the text changes.
void TipWholeTextWhenClipped(QLineEdit& box);

// Whether the box shows its whole text.
bool ShowsWholeText(const QLineEdit& box);

}  // namespace corvalin
