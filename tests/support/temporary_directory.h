#pragma once
// A directory of a test's own, removed with everything in it, in the run's temporary folder (TMPDIR,
// which CTest sets to a folder of the run's own; /tmp without it). Its name carries the test
// program's process number, election-test-PID-XXXXXX.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// The folder temporary files of the tests go in: TMPDIR, made if it is not there, else /tmp.
inline std::filesystem::path temporary_root() {
  const char* given = std::getenv("TMPDIR");
  if (given == nullptr || *given == '\0') return "/tmp";
  std::error_code ignored;
  std::filesystem::create_directories(given, ignored);
  return given;
}

// A fresh directory named `prefix`-PID-XXXXXX in temporary_root(); empty when none could be made.
inline std::string make_temporary_directory(const std::string& prefix = "election-test") {
  std::string pattern = (temporary_root() / (prefix + "-" + std::to_string(getpid()) + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

class TemporaryDirectory {
 public:
  TemporaryDirectory() : path_(make_temporary_directory()) {}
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
