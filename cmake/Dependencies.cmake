# Every dependency comes from Debian's packages (scripts/dev.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(TOMLPLUSPLUS REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# ICU's plain C interface: Unicode case mapping and character classes for the
# Qt-free layers (Qt links the same library).
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)

# cpp-httplib is Debian's shared library build, compiled with TLS support;
# the bridge and the tests' mock servers both use it.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(httplib_ssl INTERFACE)
target_link_libraries(httplib_ssl INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

if(MERROWIN_BENCH AND NOT MERROWIN_SANITIZE)
  find_package(benchmark REQUIRED)
endif()
if(MERROWIN_UI)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2 QuickTest)
  qt_standard_project_setup()
endif()

# merrowin_test(NAME SOURCES... [LIBS ...] [LABELS ...]): one GoogleTest binary,
# its cases registered with CTest one by one so they run in parallel.
function(merrowin_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} merrowin_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${T_ENV}"
    DISCOVERY_TIMEOUT 30)
endfunction()

# merrowin_library(NAME DEPS ...): a library of every .cpp below the calling
# folder (an interface library while the folder has none yet).
function(merrowin_library name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()
