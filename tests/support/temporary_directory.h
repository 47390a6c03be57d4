#pragma once
// A directory of a test's own under /tmp, removed with everything in it. Its name carries the test
// program's process number, election-test-PID-XXXXXX, so that the run's leftovers check can tell one
// still in use from one left behind.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_support {

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = "/tmp/election-test-" + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
