#pragma once

#include <functional>
#include <set>

#include <QObject>

namespace corvalin {

// Calls back on every key released in the watched widget, whatever the key and the shift state,
// but not on the releases that the repeat of a held key sends in between: a key released once
// calls back once. A key pressed while a report (or any modal window) was open does not call
// back on its release: the Enter or Escape that closes a report lets go in the box the report was
// about, and must not start the failed step again. A key whose press this program never saw,
// such as the Tab that moved the focus into the box, still counts.
class KeyReleaseFilter : public QObject {
  public:
    explicit KeyReleaseFilter(std::function<void()> onRelease);

    // Watches `widget`'s releases, and every press in the application.
    void Watch(QObject& widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> onRelease_;
    QObject* watched_ = nullptr;
    std::set<int> pressedUnderReport_;
};

}  // namespace corvalin
