#pragma once
// Lists held by long work. While a list is held (by a background worker until its completion
// handler has run, or by a loop on the UI thread that lets events run), every command and the
// paging of that list are disabled; they come back when the last hold on the list ends, on
// every exit path, because a hold is released by its destructor.

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vornix {

enum class ListSide {
  Source = 0,
  Target = 1,
  Clipboard = 2,  //!< the program's own clipboard: held while a copy or paste fills or empties it
};

class ListHolds;

//! One hold on one list; releasing it twice, or after the window is gone, does nothing.
class ListHold {
public:
  ~ListHold() { release(); }
  ListHold(const ListHold&) = delete;
  ListHold& operator=(const ListHold&) = delete;
  void release();
  ListSide side() const { return side_; }

private:
  friend class ListHolds;
  struct State;
  ListHold(std::weak_ptr<State> state, ListSide side) : state_(std::move(state)), side_(side) {}
  std::weak_ptr<State> state_;
  ListSide side_;
  bool released_ = false;
};

class ListHolds {
public:
  ListHolds();

  //! `widget` acts on `side`; a widget acting on both lists is registered for each.
  void addControl(ListSide side, QWidget* widget);
  //! `widget` acts on whichever list `side()` names now (the list chosen for export); call
  //! reapply() when that choice changes.
  void addFollowingControl(std::function<ListSide()> side, QWidget* widget);
  //! Enables and disables the controls again by what is held now.
  void reapply();
  //! Holds `side` until the returned hold is released or destroyed.
  std::shared_ptr<ListHold> hold(ListSide side);
  bool isHeld(ListSide side) const;
  //! Called after every change of what is held.
  void onChange(std::function<void()> changed);

private:
  std::shared_ptr<ListHold::State> state_;
};

struct ListHold::State {
  struct Control {
    QPointer<QWidget> widget;
    unsigned sides = 0;  //!< bit per ListSide
    std::function<ListSide()> follows;  //!< the list it acts on now, besides `sides`
  };
  std::array<int, 3> holds{};
  std::vector<Control> controls;
  std::function<void()> changed;
  void update();
  Control& controlOf(QWidget* widget);
};

}  // namespace vornix
