#include "progress_line.h"

#include <cstdio>
#include <string>

#include "platform/host_clock.h"
#include "platform/host_terminal.h"
#include "test_points.h"

namespace kesta {

namespace {

constexpr long long PROGRESS_FROM = 64LL << 20;   // smaller files are done before a person looks
constexpr long long SMALL_STEP = 1LL << 20;        // a step this short is over at once
constexpr double REDRAW_SECONDS = 0.1;
constexpr int STANDARD_ERROR = 2;

bool wanted = false;

// Seconds on a clock that only moves forward.
double seconds_now() { return static_cast<double>(host_ticks()) / 1e9; }

long long mib(long long bytes) { return bytes >> 20; }

}  // namespace

void decide_progress(long long file_size) {
  wanted = file_size >= progress_from(PROGRESS_FROM) && host_is_terminal(STANDARD_ERROR);
}

progress_line::progress_line(const char* step, long long total)
    : step_(step), total_(total), started_(seconds_now()) {}

progress_line::~progress_line() { clear(); }

void progress_line::show(long long done) {
  if (!wanted || total_ < SMALL_STEP || done == shown_done_) return;
  double now = seconds_now();
  if (shown_at_ >= 0 && now - shown_at_ < REDRAW_SECONDS && done < total_) return;
  shown_at_ = now;
  shown_done_ = done;
  double elapsed = now - started_;
  char line[160];
  // The whole of the step is claimed only when it is done: within its last
  // MiB the count stays one short.
  long long done_mib = mib(done);
  if (done < total_ && done_mib >= mib(total_)) done_mib = mib(total_) - 1;
  int n = std::snprintf(line, sizeof line, "byteflip: %s %lld of %lld MiB", step_, done_mib, mib(total_));
  if (elapsed > 0.2 && done > 0) {
    double rate = static_cast<double>(done) / elapsed;
    double left = static_cast<double>(total_ - done) / rate;
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ", %.0f MiB/s, %.0f s left",
                       rate / (1 << 20), left);
  }
  // Blanks over what a longer line before left.
  std::string text = "\r" + std::string(line);
  if (n < width_) text += std::string(static_cast<std::size_t>(width_ - n), ' ');
  width_ = n > width_ ? n : width_;
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void progress_line::clear() {
  if (width_ == 0) return;
  std::fputs(("\r" + std::string(static_cast<std::size_t>(width_), ' ') + "\r").c_str(), stderr);
  std::fflush(stderr);
  width_ = 0;
  shown_done_ = -1;
}

}  // namespace kesta
