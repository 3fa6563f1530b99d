#pragma once
// Reading and writing number files and reporting to standard error, shared by the commands.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "lists/number_list.h"

namespace vornix::cli {

//! "vornix-cli: <text>" on standard error.
void reportError(std::string_view text);
//! A message of the window (UTF-8) on a line of its own on standard error.
void reportMessage(std::string_view text);

//! Reads `path` as an import into an empty list does: every line, empty ones included, bytes
//! unchanged. Reports a failure and returns false.
bool readNumbers(const std::string& path, NumberList& list, const Options& options);

//! Writes the entries (all of them in list order, or those of `order`) to `path`, each followed
//! by CR LF (LF with --lf). The file appears complete or not at all. Reports a failure.
bool writeNumbers(const std::string& path, const NumberList& list, const Options& options);
bool writeNumbers(const std::string& path, const NumberList& list, std::span<const std::uint32_t> order,
                  const Options& options);

}  // namespace vornix::cli
