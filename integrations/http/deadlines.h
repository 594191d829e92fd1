#pragma once
// How long any remote call may take, in one place: every gh run and every
// HTTPS request is ended past its deadline and counted as a failed call.
// A read waits a minute, a write two (GitHub may be slow to take an edit),
// an image upload five (a large file over a slow line).

#include <chrono>
#include <string>

namespace mw::remote {

using namespace std::chrono_literals;

enum class CallKind { Read, Write, Upload };

inline constexpr std::chrono::milliseconds kReadDeadline = 60s;
inline constexpr std::chrono::milliseconds kWriteDeadline = 120s;
inline constexpr std::chrono::milliseconds kUploadDeadline = 300s;

// The deadline of a call of this kind: the constants above, unless a test
// has set shorter ones. Any thread.
std::chrono::milliseconds deadline_for(CallKind kind);

// The deadline as the log lines write it: "60 s", or "250 ms" below a
// whole second.
std::string deadline_text(std::chrono::milliseconds deadline);

// Test-only: deadlines short enough for a test to pass one. Zero restores
// the constants.
void set_test_deadlines(std::chrono::milliseconds read, std::chrono::milliseconds write,
                        std::chrono::milliseconds upload);

}  // namespace mw::remote
