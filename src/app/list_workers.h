#pragma once
// The list workers of the main window: each holds its parameters and its result for the
// completion handler, and its Execute() is the work that runs on the worker's own thread.
// They never touch a control; they report through posted list-progress events.

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lists/number_list.h"
#include "lists/progress.h"

namespace vornix {

//! Sort (mode 0) or de-duplication (mode 1) of one list; any other mode does nothing.
class TWithList {
public:
  static constexpr std::uint8_t kSort = 0;
  static constexpr std::uint8_t kRemoveDuplicates = 1;

  TWithList(QObject* window, std::uint8_t mode, std::uint8_t side, NumberList& list)
      : mode(mode), window(window), list(list), side(side) {}
  void Execute(const StopFlag& stop);

  const std::uint8_t mode;
  QObject* const window;
  NumberList& list;
  const std::uint8_t side;  //!< 0 the source list, 1 the target list
  std::size_t removed = 0;
  std::string error;  //!< why the work failed (the list is then as it was); empty when it did not
};

//! Removes from the source list every entry that is a line of the filter file.
class TFilterList {
public:
  TFilterList(QObject* window, std::string filePath, NumberList& list)
      : list(list), filePath(std::move(filePath)), window(window) {}
  void Execute(const StopFlag& stop);

  NumberList& list;
  const std::string filePath;
  QObject* const window;
  std::string error;  //!< why the work failed (the list is then as it was); empty when it did not
};

}  // namespace vornix
