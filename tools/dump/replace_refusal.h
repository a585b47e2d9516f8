// Whether a writer may put a new database over the file that is there: one
// that holds records is the user's data, and a new schema never takes it.
#pragma once

#include <initializer_list>
#include <string>

namespace kesta::dbtool {

// Why `writer` (a program's name, "zetc") may not replace the database at
// `path` (shown as `shown`), or empty when it may: nothing is there, or a
// database without records. A file that cannot be read, or that is no
// database the writer can read, is refused too: whether it holds records
// is not known; `to_do` ends that refusal ("compile"). An empty file may
// be replaced when `empty_file_too`.
std::string records_refusal(const std::string& path, const std::string& shown, const std::string& writer,
                            const std::string& to_do, bool empty_file_too = false);

// The companions a writer puts beside a database: never a database's name.
constexpr std::initializer_list<const char*> COMPANION_NAMES = {"upasswd", "field.idx"};

// Every file of a database folder that the system names itself: the
// companions, the dictionary, the log, the ZET source and its error file.
constexpr std::initializer_list<const char*> SYSTEM_FILE_NAMES = {"upasswd", "field.idx", "kesta.db",
                                                                  "errlog",  "zet.err",   "fields.zet"};

// The one of `names` that the last part of `path` is, whatever its case
// (a DOS disk gives them in capitals), or empty.
std::string reserved_name(const std::string& path, std::initializer_list<const char*> names);

}  // namespace kesta::dbtool
