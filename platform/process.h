#pragma once
// Child processes: always an argument list, never a shell. The program is
// looked up on PATH unless it holds a "/".

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw::platform {

struct ProcessRequest {
  std::string program;
  std::vector<std::string> args;
  // Written to the child's standard input, which is then closed; without it
  // standard input is /dev/null.
  std::optional<std::string> stdin_data;
  // No time limit unless one is set; past it the child's whole process
  // group is killed and reaped.
  std::optional<std::chrono::milliseconds> timeout;
};

// The most a child may write to its two output pipes together. Past it the
// child's process group is killed and the call fails as at a deadline: a
// hostile answer must not grow the program without bound.
inline constexpr std::size_t kMaxCapturedOutput = std::size_t{32} << 20;

struct ProcessResult {
  int exit_code = -1;  // -1 when the child ended by a signal
  std::string stdout_text;
  std::string stderr_text;
  // Ended at its deadline, or at the output cap (then `output_capped` too).
  bool timed_out = false;
  bool output_capped = false;

  bool success() const { return exit_code == 0 && !timed_out; }
};

// Runs the child to its end, reading both output pipes together so neither
// can fill and stall it. The child leads a process group of its own, so
// whatever it starts ends with it when it is killed, and it is killed when
// the calling thread ends (which then is only when the program dies). The error value says
// why the child could not start.
std::expected<ProcessResult, std::string> run_process(const ProcessRequest& request);

// Kills the process group of every child `run_process` is running now. The
// program calls it on its way out, so no child outlives a quit; the threads
// waiting on those children see them end as killed.
void kill_running_children();

// A child dies with the program however the program dies: it is killed when
// the thread that started it ends, and that thread waits for it. For what a
// run killed outright may still leave (a child's own children in its
// group), the process groups running now are written to a file of this run
// in `folder`, named "PID-STARTED" after the run, and every child carries
// "MERROWIN_RUN=PID-STARTED" as the first variable of its environment.
// Called once at start, before any child and before any queued edit is
// tried: ends every process that carries, as the first variable of its
// environment, the mark of a run no longer alive that left a record there
// (its children, and theirs, which outlive a leader killed by its death
// signal), with the group it is in when that run recorded the group; so
// neither a number the system has given to another process since nor a
// record naming any other process ends it. Then keeps this run's record
// there. A run that quits through kill_running_children removes its record.
void keep_children_record_in(const std::filesystem::path& folder);
// The variable that marks a child with the run that started it.
inline constexpr std::string_view kRunVariable = "MERROWIN_RUN";
// The most read of one record file: a number a line, for far more children
// than a run ever has at once.
inline constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// The environment every child gets: the program's own without the
// variables that hold a secret, so no child (nor what it starts) reads them.
// A child of run_process gets this run's mark (kRunVariable) before it.
std::vector<std::string> child_environment();

// How many children `run_process` is running now.
std::size_t running_children();

// Starts a child with no pipes (standard streams on /dev/null) and waits up
// to `grace` for it. Returns its exit code when it ended in time, or nullopt
// when it is still running (it is then reaped by a background thread).
std::expected<std::optional<int>, std::string> start_process(const std::string& program,
                                                             const std::vector<std::string>& args,
                                                             std::chrono::milliseconds grace);

}  // namespace mw::platform
