#pragma once
// An updater that only records what the update check asks of it.

#include <string>
#include <vector>

#include "remote/remote_config.h"

namespace vornix::test {

class RecordingUpdater : public UpdaterHost {
public:
  RecordingUpdater(bool present = true, std::string version = "1.0.0.0")
      : present(present), version(std::move(version)) {}
  bool exists() override {
    calls.push_back("exists");
    return present;
  }
  std::string fileVersion() override {
    calls.push_back("fileVersion");
    return version;
  }

  bool present;
  std::string version;
  std::vector<std::string> calls;
};

}  // namespace vornix::test
