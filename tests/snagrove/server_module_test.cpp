// The loader of the bridge's server module: the module of this build loads;
// one of another build, none at all, or anything but a regular file within
// its cap in the module's place is refused with the reason, unloaded.
#include "snagrove/server_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_env.h"

namespace mw::snagrove {
namespace {

using testing::HasSubstr;

TEST(ServerModule, OnlyTheModuleOfThisBuildLoads) {
  auto own = open_server_module(MW_SERVER_MODULE_PATH);
  ASSERT_TRUE(own.has_value()) << own.error();
  EXPECT_NE((*own)->start_debug_server, nullptr);
  EXPECT_NE((*own)->wait_for_answers, nullptr);

  auto other = open_server_module(MW_OTHER_BUILD_MODULE_PATH);
  ASSERT_FALSE(other.has_value());
  EXPECT_THAT(other.error(), HasSubstr("is of another build (stamp another build, the program's "));

  auto missing = open_server_module("/nonexistent/libmerrowin_bridge_server.so");
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error(), HasSubstr("libmerrowin_bridge_server.so"));
}

TEST(ServerModule, OnlyARegularFileWithinItsCapIsRead) {
  test::TempEnv env;
  const auto path = env.root() / "libmerrowin_bridge_server.so";
  const std::pair<test::OddFile, const char*> cases[] = {
      {test::OddFile::Large, "is larger than 67108864 bytes"},
      {test::OddFile::DevZero, "is not a regular file"},
      {test::OddFile::Fifo, "is not a regular file"},  // nobody writes to it: the load would wait for good
  };
  for (const auto& [kind, error] : cases) {
    SCOPED_TRACE(test::name_of(kind));
    test::make_odd_file(path, kind, 64 * 1024 * 1024);
    auto opened = open_server_module(path);
    ASSERT_FALSE(opened.has_value());
    EXPECT_THAT(opened.error(), HasSubstr(error));
  }
  std::filesystem::remove(path);  // the FIFO: writing to it would wait for a reader
  test::write_text(path, "not a shared object");
  auto plain = open_server_module(path);
  ASSERT_FALSE(plain.has_value());
  EXPECT_THAT(plain.error(), HasSubstr("is of another build (stamp none,"));
}

}  // namespace
}  // namespace mw::snagrove
