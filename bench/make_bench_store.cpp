// Writes the benchmark store: `make_bench_store <database file> <cards>`.
// The whole-process measure runs the program over it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/store_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bench_store <database file> <cards>\n");
    return 2;
  }
  auto repository = mw::SqliteRepository::open(argv[1]);
  if (!repository) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  return mw::bench::fill_store(**repository, std::atoi(argv[2])) ? 0 : 1;
}
