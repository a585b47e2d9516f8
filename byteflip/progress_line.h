// How far a long step has come, on one line of standard error that is
// written over in place and cleared when the step ends. Only for a person
// (standard error a terminal) and a file large enough to take a while; the
// phase lines are not touched.
#pragma once

namespace kesta {

// Decides once for the run, from the size of the file.
void decide_progress(long long file_size);

class progress_line {
 public:
  // `step` names the step ("copy", "phase I"); `total` its bytes.
  progress_line(const char* step, long long total);
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;
  ~progress_line();

  // `done` bytes of the total are done.
  void show(long long done);

  // Takes the line away (the destructor does it too).
  void clear();

 private:
  const char* step_;
  long long total_;
  double started_;
  double shown_at_ = -1;
  long long shown_done_ = -1;   // the count on the line now: shown once
  int width_ = 0;   // characters on the line now
};

}  // namespace kesta
