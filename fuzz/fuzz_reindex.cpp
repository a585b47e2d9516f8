// The rebuild of IDXFIX and dbtool reindex: the input is the database file.
// Whatever it holds, the rebuild refuses it with its reason and every byte
// kept, or changes nothing outside the hash table's words; a second run then
// finds the table right and writes nothing.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/layout.h"
#include "fuzz_input.h"
#include "platform/host_handles.h"
#include "platform/host_processes.h"
#include "reindex/reindex.h"

namespace {

std::vector<std::uint8_t> contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

kesta::reindex_result run(const std::string& path) {
  const int handle = kesta::host_open_native(path.c_str(), kesta::HOST_O_RDWR | kesta::HOST_O_BINARY, 0);
  if (handle < 0) kesta_fuzz::check_failed("cannot open the scratch file");
  kesta::reindex_result result = kesta::reindex_file(handle, {});
  kesta::host_close(handle);
  kesta::host_release_signals();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = kesta_fuzz::write_scratch("file.db", data, size);
  const kesta::reindex_result first = run(path);
  const std::vector<std::uint8_t> after = contents(path);
  const std::vector<std::uint8_t> before(data, data + size);
  if (after.size() != size) kesta_fuzz::check_failed("the file changed its length");
  switch (first.status) {
    case kesta::reindex_status::refused:
    case kesta::reindex_status::failed:
      if (first.message.empty()) kesta_fuzz::check_failed("a refusal without its reason");
      if (!first.written && after != before)
        kesta_fuzz::check_failed("a refused file was changed");
      return 0;
    case kesta::reindex_status::rebuilt:
    case kesta::reindex_status::already_right:
      break;
    default:
      kesta_fuzz::check_failed("an end a lone run cannot have");
  }
  // Only the table's words may differ.
  kesta::db_header h{};
  kesta::read_header(data, h);
  const std::size_t from = 2 * static_cast<std::size_t>(h.HTLSTRT), to = 2 * static_cast<std::size_t>(h.HTLEND);
  for (std::size_t i = 0; i < size; ++i)
    if ((i < from || i >= to) && after[i] != data[i]) kesta_fuzz::check_failed("a byte outside the table changed");
  if (first.status == kesta::reindex_status::already_right && after != before)
    kesta_fuzz::check_failed("a table said to be right was written");
  const kesta::reindex_result second = run(path);
  if (second.status != kesta::reindex_status::already_right || contents(path) != after)
    kesta_fuzz::check_failed("a second run does not find the table right");
  return 0;
}
