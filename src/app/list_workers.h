#pragma once
// The list workers of the main window: each holds its parameters, and its Execute() is the work
// that the window's boundary runs on a worker's thread. They never touch a control; they report
// through the progress of the WorkControl they are given.

#include <cstddef>
#include <cstdint>
#include <string>

#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! How a list command ended, as the boundary takes it: its error, "stopped", or the entries it
//! removed.
Result<std::size_t> listWorkOutcome(const ListWorkResult& result);

//! Sort (mode 0) or de-duplication (mode 1) of one list; any other mode does nothing.
class TWithList {
public:
  static constexpr std::uint8_t kSort = 0;
  static constexpr std::uint8_t kRemoveDuplicates = 1;

  TWithList(std::uint8_t mode, std::uint8_t side, NumberList& list) : mode(mode), list(list), side(side) {}
  //! The entries removed (none by a sort); the list is as it was after a failure.
  Result<std::size_t> Execute(const WorkControl& control);

  const std::uint8_t mode;
  NumberList& list;
  const std::uint8_t side;  //!< 0 the source list, 1 the target list
};

//! Removes from the source list every entry that is a line of the filter file.
class TFilterList {
public:
  TFilterList(std::string filePath, NumberList& list) : list(list), filePath(std::move(filePath)) {}
  //! The list is as it was after a failure (an unreadable file posts no progress).
  Result<std::size_t> Execute(const WorkControl& control);

  NumberList& list;
  const std::string filePath;
};

}  // namespace vornix
