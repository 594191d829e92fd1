#include "platform/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace mw {

void log_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void flush_log() { std::fflush(stderr); }

}  // namespace mw
