// The loader of the bridge's server module: the module of this build loads,
// one of another build or none at all is refused with the reason.
#include "snagrove/server_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mw::snagrove
