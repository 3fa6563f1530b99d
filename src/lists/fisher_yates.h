#pragma once
// Fisher-Yates over a range of anything that exchanges its elements by index (a list, words):
// the shuffles of lists and of words draw the same way.

#include <cstddef>
#include <random>

namespace vornix {

//! Fisher-Yates over [first, first + count): the entry for the last open place is drawn from
//! the places still open. `looks` is called before exchange k with k.
//! `List` has exchange(i, j).
template <class List, class Looks>
bool fisherYates(List& list, std::size_t first, std::size_t count, std::mt19937_64& generator, Looks&& looks) {
  for (std::size_t open = count; open > 1; --open) {
    if (!looks(count - open)) return false;
    std::uniform_int_distribution<std::size_t> draw(0, open - 1);
    list.exchange(first + open - 1, first + draw(generator));
  }
  return true;
}

}  // namespace vornix
