#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <string>

namespace mw::platform {
namespace {

TEST(SharedLibrary, OpensAFixedLibraryAndResolvesItsFunctions) {
  auto library = SharedLibrary::open("libm.so.6");
  ASSERT_TRUE(library) << library.error();
  double (*cosine)(double) = nullptr;
  double (*square_root)(double) = nullptr;
  ASSERT_TRUE(library->resolve(Symbol{"cos", cosine}, Symbol{"sqrt", square_root}));
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(square_root(9.0), 3.0);
}

TEST(SharedLibrary, FailuresCarryTheLoadersText) {
  const auto missing = SharedLibrary::open("libmerrowin-not-there.so.0");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("libmerrowin-not-there.so.0"), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().find("cannot open shared object file"), std::string::npos) << missing.error();

  auto library = SharedLibrary::open("libm.so.6");
  ASSERT_TRUE(library) << library.error();
  double (*cosine)(double) = nullptr;
  void (*absent)() = nullptr;
  const auto resolved = library->resolve(Symbol{"cos", cosine}, Symbol{"merrowin_no_such_symbol", absent});
  ASSERT_FALSE(resolved);
  EXPECT_NE(resolved.error().find("undefined symbol: merrowin_no_such_symbol"), std::string::npos) << resolved.error();
  EXPECT_EQ(absent, nullptr);
}

}  // namespace
}  // namespace mw::platform
