// The start's read of the records of earlier runs' children
// (keep_children_record_in), which runs before the window and the bridge: a
// record is local input of any size, and a 1 GiB one without a newline must
// cost the start no more than a small one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.h"

namespace {

// A folder of the benchmark's own with one record of a run that has ended,
// `bytes` long (sparse: zero bytes, no newline).
struct RecordFolder {
  std::filesystem::path dir;
  std::filesystem::path record;
  off_t size = 0;

  explicit RecordFolder(off_t bytes) {
    std::string templ = (std::filesystem::temp_directory_path() / "mw-record-bench.XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    const pid_t run = ::fork();
    if (run == 0) ::_exit(0);
    ::waitpid(run, nullptr, 0);
    record = dir / (std::to_string(run) + "-1");
    const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) std::abort();
    ::close(fd);
    size = bytes;
  }
  ~RecordFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // The start removes the record it read: put it back.
  void restore() const {
    const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, size) != 0) std::abort();
    ::close(fd);
  }
};

void BM_ReadRecordOfEarlierRun(benchmark::State& state) {
  const RecordFolder folder(static_cast<off_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    folder.restore();
    state.ResumeTiming();
    mw::platform::keep_children_record_in(folder.dir);
  }
  mw::platform::kill_running_children();  // takes this run's record along
}
BENCHMARK(BM_ReadRecordOfEarlierRun)->Arg(64)->Arg(std::int64_t{1} << 30)->Unit(benchmark::kMillisecond);

}  // namespace
