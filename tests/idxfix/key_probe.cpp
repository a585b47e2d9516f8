// key_probe: opens file.db along DBPATH with the record layer and, for every
// record in use of every keyed record type, searches its key with access.
// Prints one line per record that the search does not find as itself, then
// "N keys found"; status 0 when every key was found.
#include <cstdio>
#include <vector>

#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "records/field_size.h"
#include "records/keyed_access.h"
#include "records/record_position.h"
#include "records/sequential_access.h"
#include "records/word_io.h"

int main() {
  using namespace kesta;
  db_open("file.db", 0);
  long found = 0, missed = 0;
  for (std::int16_t r = 1; r <= dict.NREC; ++r) {
    const int n = key_length(r);
    if (n == 0 || seqacc(r, SEQ_FIRST) != 0) continue;
    std::vector<std::int32_t> records;
    do {
      std::int32_t current = 0;
      loc(r, current);
      records.push_back(current);
    } while (seqacc(r, SEQ_NEXT) == 0);
    std::vector<char> key(static_cast<std::size_t>(n) + 2);
    for (std::int32_t number : records) {
      rloc(r, number);
      gett(r, REC_KEY, key.data(), static_cast<std::int16_t>((n + 1) / 2));
      const int result = access(r, key.data());
      std::int32_t at = 0;
      loc(r, at);
      if ((result == 0 || result == 1) && at == number) {
        ++found;
      } else {
        ++missed;
        std::printf("record type %d, record %d: access gives %d at record %d\n", r, number, result, at);
      }
    }
  }
  std::printf("%ld keys found\n", found);
  return missed == 0 ? 0 : 1;
}
