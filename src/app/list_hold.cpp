/*
 * Counts the holds on each list and disables the widgets that act on a held one. Taking or
 * releasing a hold changes a counter in the shared state, and update() then works out every
 * registered widget afresh from the counters. A hold refers to that state only weakly, so one that
 * outlives its ListHolds releases without effect.
 */
#include "app/list_hold.h"

#include <algorithm>

namespace vornix {
namespace {
unsigned bit(ListSide side) { return 1u << static_cast<unsigned>(side); }
}  // namespace

void ListHold::State::update() {
  unsigned held = 0;
  for (ListSide side : {ListSide::Source, ListSide::Target, ListSide::Clipboard})
    if (holds[static_cast<size_t>(side)] > 0) held |= bit(side);
  for (const Control& c : controls) {
    if (!c.widget) continue;
    // With source and clipboard held, held is 1 | 4 = 5, so a control with sides 4 is disabled.
    // follows() is asked anew on each update.
    const unsigned sides = c.sides | (c.follows ? bit(c.follows()) : 0u);
    c.widget->setEnabled((sides & held) == 0);
  }
  if (changed) changed();
}

void ListHold::release() {
  if (released_) return;
  released_ = true;
  if (auto state = state_.lock()) {
    int& count = state->holds[static_cast<size_t>(side_)];
    // Of two holds on a list, the first release leaves 1 and the list stays held.
    if (count > 0) --count;
    state->update();
  }
}

ListHolds::ListHolds() : state_(std::make_shared<ListHold::State>()) {}

ListHold::State::Control& ListHold::State::controlOf(QWidget* widget) {
  // The controls of dialogs that have closed since are dropped, so the list does not grow with
  // every dialog opened.
  std::erase_if(controls, [](const auto& c) { return c.widget.isNull(); });
  auto it = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c.widget == widget; });
  if (it != controls.end()) return *it;
  // The reference holds only until the next call, which may move the vector's elements.
  return controls.emplace_back(Control{widget, 0, {}});
}

void ListHolds::addControl(ListSide side, QWidget* widget) {
  state_->controlOf(widget).sides |= bit(side);
  state_->update();  // a control added while its list is held starts disabled
}

void ListHolds::addFollowingControl(std::function<ListSide()> side, QWidget* widget) {
  state_->controlOf(widget).follows = std::move(side);
  state_->update();
}

void ListHolds::reapply() { state_->update(); }

std::shared_ptr<ListHold> ListHolds::hold(ListSide side) {
  ++state_->holds[static_cast<size_t>(side)];
  state_->update();
  return std::shared_ptr<ListHold>(new ListHold(state_, side));
}

void ListHolds::onChange(std::function<void()> changed) { state_->changed = std::move(changed); }

bool ListHolds::isHeld(ListSide side) const { return state_->holds[static_cast<size_t>(side)] > 0; }

}  // namespace vornix
