// Every test program runs with a home and XDG folders of its own. Under
// ctest its launcher (support/own-home.sh) made them; a test program started
// directly makes fresh ones here, before any test (and before Qt reads its
// settings), and removes them at its end, so that a developer's run never
// reads or writes the user's files either.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "support/temp_dir.h"

namespace {

class OwnHome final : public testing::Environment {
 public:
  OwnHome() {
    if (getenv("DATALOGGER_TEST_OWN_HOME") != nullptr) return;
    root_ = std::make_unique<testing_support::TempDir>("datalogger-home");
    for (const auto& [variable, folder] :
         {std::pair{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
          {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},
          {"XDG_RUNTIME_DIR", "runtime"}}) {
      const std::filesystem::path path = root_->path() / folder;
      std::filesystem::create_directory(path);
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
      setenv(variable, path.c_str(), 1);
    }
    setenv("DATALOGGER_TEST_OWN_HOME", "1", 1);
  }

 private:
  std::unique_ptr<testing_support::TempDir> root_;
};

// Made while the program starts, so the folders are in place before any
// other environment or test runs.
[[maybe_unused]] testing::Environment* const own_home =
    testing::AddGlobalTestEnvironment(new OwnHome);

}  // namespace
