// The password file beside a database, read as the dictionary open reads it
// (format/upasswd_record.h), for the tools that must know what it protects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kesta::dbtool {

struct upasswd_read {
  enum state_t { missing, unreadable, whole } state = missing;
  std::string reason;         // why it is unreadable: the system's reason
  std::int64_t size = 0;      // bytes in the file
};

// Hands each whole 51-byte record of the file at `path` to `visit` with its
// number (from 1) and byte offset, in file order. A file that is there but
// cannot be opened or read through is `unreadable`: what protects fields
// is then unknown, and a reader keeps them hidden.
upasswd_read read_upasswd(const std::string& path,
                          const std::function<void(std::int64_t number, std::int64_t offset,
                                                   const std::uint8_t* record)>& visit);

// The fields 1 to `nfld` of the database at `database` that the password
// file beside it protects (index by field number), as the dictionary open
// reads it. When `read.state` is unreadable what it protects is not known,
// and every reader keeps every field hidden that it would have shown.
struct upasswd_protection {
  std::vector<bool> fields;
  upasswd_read read;
};
upasswd_protection fields_protected_beside(const std::string& database, int nfld);

}  // namespace kesta::dbtool
