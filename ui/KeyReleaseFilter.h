#pragma once

#include <functional>

#include <QObject>

namespace corvalin {

// Calls back on every key released in the watched widget, whatever the key and the shift state,
// but not on the releases that the repeat of a held key sends in between: a key released once
// calls back once.
class KeyReleaseFilter : public QObject {
  public:
    explicit KeyReleaseFilter(std::function<void()> onRelease);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> onRelease_;
};

}  // namespace corvalin
