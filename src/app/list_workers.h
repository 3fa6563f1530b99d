#pragma once
// The list workers of the main window: each holds its parameters, and its Execute() is the work
// that the window's boundary runs on a worker's thread. They never touch a control; they report
// through the progress of the WorkControl they are given.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/list_hold.h"
#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Sort or de-duplication of one list.
class TWithList {
public:
  enum class Mode : std::uint8_t { Sort = 0, RemoveDuplicates = 1 };

  TWithList(Mode mode, ListSide side, NumberList& list) : mode(mode), list(list), side(side) {}
  //! The entries removed (none by a sort); the list is as it was after a failure.
  Result<std::size_t> Execute(const WorkControl& control);

  const Mode mode;
  NumberList& list;
  const ListSide side;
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
