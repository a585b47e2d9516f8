// Outside programs: found along PATH, started, waited for.
#include "platform/host_processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/host_paths.h"
#include "platform/list_split.h"
#include "platform/signal_mask.h"

extern char** environ;

namespace kesta {
namespace {

bool is_program_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The name as given, then with ".com", then with ".exe" when it has no
// extension of its own.
std::vector<std::string> name_tries(const std::string& path) {
  std::vector<std::string> tries{path};
  std::size_t slash = path.rfind('/');
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (path.find('.', base) == std::string::npos) {
    tries.push_back(path + ".com");
    tries.push_back(path + ".exe");
  }
  return tries;
}

std::string find_in(const std::string& directory, const std::string& name) {
  for (const std::string& candidate : name_tries(directory.empty() ? name : directory + "/" + name))
    if (is_program_file(candidate)) return candidate;
  return "";
}

// The file to start, or empty.
std::string resolve_program(const char* program) {
  std::string name = program;
  if (name.empty()) return "";
  bool system_form = name.find('/') == std::string::npos &&
                     (name.find('\\') != std::string::npos || (name.size() >= 2 && name[1] == ':'));
  if (system_form) name = host_path_from(program);
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return find_in("", name);
  const char* path = std::getenv("PATH");
  for (const std::string& directory : split_list(path != nullptr ? path : "", ":")) {
    std::string found = find_in(directory.empty() ? "." : directory, name);
    if (!found.empty()) return found;
  }
  return "";
}

// The status of a child that ran but whose status could not be collected.
constexpr int STATUS_UNKNOWN = 255;

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return STATUS_UNKNOWN;
}

}  // namespace

int host_spawn(const char* program, const char* const argv[]) {
  if (program == nullptr || argv == nullptr || argv[0] == nullptr) return -1;
  std::string file = resolve_program(program);
  if (file.empty()) return -1;

  // While the child runs, the interrupt and quit keys are the child's
  // business; it gets the dispositions the program had.
  struct sigaction ignore{}, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  // The wait needs SIGCHLD at its default whatever the program inherited:
  // ignored, a finished child is not kept for it and its status is lost;
  // a handler of the program's could collect it first. The child starts
  // with the default too.
  struct sigaction child_default{}, old_child{};
  child_default.sa_handler = SIG_DFL;
  sigemptyset(&child_default.sa_mask);
  sigaction(SIGCHLD, &child_default, &old_child);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (old_int.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (old_quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Signals the program holds for its own files are not the child's.
  sigset_t child_mask = child_signal_mask();
  posix_spawnattr_setsigmask(&attributes, &child_mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t child = 0;
  int started = host_calls.spawn(&child, file.c_str(), &attributes,
                                 const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  int result = -1;
  if (started == 0) {
    int wait_status = 0;
    pid_t done;
    do {
      done = waitpid(child, &wait_status, 0);
    } while (done < 0 && errno == EINTR);
    // -1 means only "not started": a child whose status cannot be had has
    // run all the same and must not be started again.
    result = done == child ? status_of(wait_status) : STATUS_UNKNOWN;
  }
  sigaction(SIGCHLD, &old_child, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

int host_run_interpreter(const char* command_line) {
  if (command_line == nullptr) return -1;
  const char* comspec = std::getenv("COMSPEC");
  const char* interpreter = comspec != nullptr && *comspec != '\0' ? comspec : "/bin/sh";
  const char* argv[] = {interpreter, "-c", command_line, nullptr};
  return host_spawn(interpreter, argv);
}

}  // namespace kesta
