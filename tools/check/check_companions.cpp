// The password file and the field index beside the database, against its
// schema: each names fields that exist.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "check/check_state.h"
#include "format/layout.h"
#include "format/upasswd_record.h"
#include "read/upasswd_file.h"
#include "platform/host_chosen_names.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

namespace {

// Covers the six int16 words read below as w[0] to w[5]; the word array starts right after them.
constexpr int FIELD_IDX_HEADER = 12;

// Setting p.file makes the offset count bytes of the companion, and the report then names that
// file in place of the database.
problem companion_problem(const char* kind, const char* file, std::int64_t offset, std::string message) {
  problem p = problem_of(kind, std::move(message));
  p.file = file;
  p.offset = offset;
  return p;
}

void check_upasswd(check_state& s, const std::string& path) {
  upasswd_read read = read_upasswd(path, [&](std::int64_t k, std::int64_t at, const std::uint8_t* record) {
    // A record that sets no password is passed over before its field number is looked at.
    if (!upasswd_sets_password(record)) return;
    long f = upasswd_field(record);
    if (f >= 1 && f <= s.layout.h.NFLD) return;
    problem p = companion_problem("upasswd-field", "upasswd", at,
                                  "protects field " + std::to_string(f) + ", which does not exist (1 to " +
                                      std::to_string(s.layout.h.NFLD) + ")");
    p.record = k;
    s.report(p);
  });
  if (read.state == upasswd_read::unreadable) {
    // What it protects is not known: a reader that honours it shows nothing.
    s.report(companion_problem("upasswd-unreadable", "upasswd", 0,
                               "cannot be read (" + read.reason + "), so the fields it protects are not known"));
    return;
  }
  // The remainder gives the end of the last whole record: 130 bytes hold two records of 51, and
  // the piece of 28 bytes starts at byte 102.
  if (read.size % UPASSWD_RECORD != 0)
    s.report(companion_problem("upasswd-short", "upasswd", read.size - read.size % UPASSWD_RECORD,
                               "ends in a piece of " + std::to_string(read.size % UPASSWD_RECORD) +
                                   " bytes, shorter than a 51-byte record, which is passed over"));
}

// Each step rests on the one before: the header must be whole and its counts not negative before
// they size the array, and the file must be long enough before a map entry is followed. A failure
// there ends the check with one problem, while faulty map entries are reported one by one and the
// loop goes on.
void check_field_idx(check_state& s, const std::string& asked) {
  db_file file;
  std::string reason;
  const char* name = "field.idx";
  std::string path = host_find_chosen(asked);
  // An empty path is a refusal whose reason is taken from errno, so no other call may come
  // between.
  if (path.empty()) {
    s.report(companion_problem("field-idx-unreadable", name, 0, "cannot be read: " + host_chosen_refusal_text(errno)));
    return;
  }
  host_file_status status;
  // A folder without field.idx gives no problem. A link whose target is missing can fail with
  // ENOENT too, so the link test sends it on to the open instead of passing it over.
  if (host_native_status(path.c_str(), &status) != 0 && errno == ENOENT && !host_native_is_link(path.c_str())) return;
  if (!file.open(path, reason)) {
    s.report(companion_problem("field-idx-unreadable", name, 0, "cannot be read: " + reason));
    return;
  }
  std::uint8_t header[FIELD_IDX_HEADER];
  if (file.read_at(0, header, FIELD_IDX_HEADER) < FIELD_IDX_HEADER) {
    // A short read has two causes: a failed read is told with its reason, a file that ends early
    // with its size.
    if (file.failed()) {
      s.report(companion_problem("field-idx-unreadable", name, 0, "cannot be read: " + file.failure()));
      return;
    }
    s.report(companion_problem("field-idx-short", name, 0,
                               "holds " + std::to_string(file.size()) + " bytes, fewer than its 12-byte header"));
    return;
  }
  std::int16_t w[6];
  for (int i = 0; i < 6; ++i) w[i] = get_int16(header + 2 * i);
  if (w[0] == 0) return;
  for (int i = 1; i <= 4; ++i)
    if (w[i] < 0) {
      s.report(companion_problem("field-idx-count", name, 2 * i,
                                 "w" + std::to_string(i) + " is " + std::to_string(w[i]) + "; counts cannot be negative"));
      return;
    }
  // The extra word is word w1, entry 0 of the map, which the loop below skips. With w1 = 10, w2 =
  // 4, w3 = 5 and w4 = 2 there are 20 words, and the file needs 12 + 40 + 8 = 60 bytes.
  std::int64_t words = static_cast<std::int64_t>(w[1]) + w[2] + w[3] + 1;
  std::int64_t needed = FIELD_IDX_HEADER + 2 * words + 4 * static_cast<std::int64_t>(w[4]);
  if (file.size() < needed) {
    s.report(companion_problem("field-idx-short", name, file.size(),
                               "holds " + std::to_string(file.size()) + " bytes; its header asks for " +
                                   std::to_string(needed)));
    return;
  }
  std::vector<std::uint8_t> array(static_cast<std::size_t>(2 * words));
  file.read_at(FIELD_IDX_HEADER, array.data(), array.size());
  auto word = [&](std::int64_t i) { return get_int16(array.data() + 2 * i); };
  // The last entry is word w1 + w2, inside the array even when w3 is 0.
  for (std::int64_t i = 1; i <= w[2]; ++i) {
    std::int64_t map_at = FIELD_IDX_HEADER + 2 * (w[1] + i);
    std::int16_t v = word(w[1] + i);
    if (v == -1) continue;
    auto report = [&](const char* kind, std::int64_t offset, std::string message) {
      problem p = companion_problem(kind, name, offset, "btmapp[" + std::to_string(i) + "] = " +
                                                            std::to_string(v) + ": " + std::move(message));
      s.report(p);
    };
    // This has to come before word(v + 1) is read. With w1 = 10, v = 8 leads to word 9, the last
    // one allowed, and v = 9 is reported.
    if (v < 0 || v + 1 >= w[1]) {
      report("field-idx-map", map_at, "the descriptor array of " + std::to_string(w[1]) +
                                          " words has no word " + std::to_string(v + 1));
      continue;
    }
    // The sign is dropped before the range test, so -7 names field 7; in 64 bits even -32768 can
    // be negated. A 0 is reported.
    std::int64_t f = word(v + 1);
    if (f < 0) f = -f;
    if (f < 1 || f > s.layout.h.NFLD) {
      report("field-idx-field", FIELD_IDX_HEADER + 2 * (v + 1),
             "names field " + std::to_string(f) + ", which does not exist (1 to " +
                 std::to_string(s.layout.h.NFLD) + ")");
    }
  }
}

}  // namespace

void check_companions(check_state& s, const std::string& folder) {
  check_upasswd(s, host_native_join(folder, "upasswd"));
  check_field_idx(s, host_native_join(folder, "field.idx"));
}

}  // namespace kesta::dbtool
