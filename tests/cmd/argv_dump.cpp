// Test child: writes its working directory and argument vector, one a line,
// to the file named by ARGV_DUMP_OUT, then exits with ARGV_DUMP_STATUS.
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char* argv[]) {
  const char* out = std::getenv("ARGV_DUMP_OUT");
  if (out != nullptr) {
    std::ofstream file(out);
    file << std::filesystem::current_path().string() << '\n';
    for (int i = 0; i < argc; ++i) file << argv[i] << '\n';
  }
  const char* status = std::getenv("ARGV_DUMP_STATUS");
  return status != nullptr ? std::atoi(status) : 0;
}
