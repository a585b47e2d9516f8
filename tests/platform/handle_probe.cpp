// handle_probe FILE: what a program of the system does with its handles,
// started however the caller likes. Opens FILE through the host layer,
// writes one line to standard output and one to standard error, then starts
// a child that copies its standard input to FILE.in and lists what its open
// handles name in FILE.fds.
#include <cstdio>
#include <string>

#include "platform/host_handles.h"
#include "platform/host_processes.h"

int main(int argc, char** argv) {
  if (argc != 2) return 40;
  std::string file = argv[1];
  int handle = kesta::host_open(file.c_str(), kesta::HOST_O_RDWR | kesta::HOST_O_BINARY, 0);
  if (handle < 0) return 41;
  std::printf("to standard output\n");
  std::fflush(stdout);
  std::fputs("to standard error\n", stderr);
  std::string script = "cat > '" + file + ".in'; for h in /proc/$$/fd/*; do readlink $h; done > '" + file + ".fds'; exit 0";
  const char* child[] = {"sh", "-c", script.c_str(), nullptr};
  if (kesta::host_spawn("/bin/sh", child) != 0) return 42;
  return 0;
}
