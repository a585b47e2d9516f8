// The name of a link-time seam's implementation, kept in the program that
// links it, so that the seams test (tests/seams) can tell which one a
// program got: one symbol kesta_seam_SEAM_FORM per implementation. The seams,
// their defaults and who replaces them are in docs/architecture.md.
#pragma once

#define KESTA_LINK_SEAM(seam, form)                                   \
  extern "C" {                                                        \
  extern const char kesta_seam_##seam##_##form[];                     \
  const char kesta_seam_##seam##_##form[] = #seam " " #form;          \
  }
