// KESTA, or the data folder installed beside the programs.
//
// KESTA_DATA_FROM_BIN is the data folder as the build installs it, relative
// to the programs' folder (or absolute when the data folder was given so);
// KESTA_DATA_FROM_LIBEXEC the same for a program installed in the folder
// KESTA_LIBEXEC (zet, behind its launcher). An installed program then finds its data from any shell, cron
// or a service, without a profile script; a program run from the build tree
// has no such folder beside it and behaves as with KESTA unset.
#include "core/installation_data.h"

#include <string>

#include "platform/host_environment.h"
#include "platform/host_names.h"

#ifndef KESTA_DATA_FROM_BIN
#define KESTA_DATA_FROM_BIN "../share/kesta"
#define KESTA_DATA_FROM_LIBEXEC "../../share/kesta"
#define KESTA_LIBEXEC "libexec/kesta"
#endif

namespace kesta {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool is_folder(const std::string& path) {
  host_file_status status;
  return host_native_status(path.c_str(), &status) == 0 && status.type == host_file_type::folder;
}

std::string installed_folder() {
  std::string program = host_program_dir();
  std::string relative = ends_with(program, "/" KESTA_LIBEXEC) ? KESTA_DATA_FROM_LIBEXEC : KESTA_DATA_FROM_BIN;
  if (!relative.empty() && relative[0] == '/') return is_folder(relative) ? relative : "";
  if (program.empty()) return "";
  std::string folder = program + "/" + relative;
  return is_folder(folder) ? folder : "";
}

}  // namespace

const char* installation_dir() {
  if (const char* kesta = host_environment("KESTA")) return kesta;
  static const std::string installed = installed_folder();
  return installed.empty() ? nullptr : installed.c_str();
}

}  // namespace kesta
