// Names the system chooses itself: a database it opens by its own name, the
// companions beside it (upasswd, field.idx), the log errlog, the catalogue,
// the capability file, fields.zet, zet.err, the files of an output folder.
//
// Such a name may sit in a folder that other users can write, and may come
// from a DOS disk in capitals. Two rules hold for it, here and nowhere else:
//
// - Case. The exact name is taken when something has it; when nothing has,
//   the one entry of its folder whose name matches without regard to case
//   (ASCII letters) is taken; two or more such entries are ambiguous and
//   refused, naming two of them.
// - Links and devices. A symbolic link that another user owns is never
//   followed (one of the user's own may be, as the kernel allows in sticky
//   folders); a FIFO or a device is never opened for what the program
//   keeps there: it is opened without waiting, and refused unless it is a
//   plain file.
//
// A name the user types is used as typed, under neither rule.
#pragma once

#include <cerrno>
#include <string>

namespace kesta {

// Why a chosen name was refused, as errno values. host_chosen_refusal_text
// says them in words (strerror would not).
constexpr int HOST_CHOSEN_FOREIGN_LINK = ELOOP;    // a symbolic link of another user
constexpr int HOST_CHOSEN_NOT_PLAIN = ENODEV;      // a FIFO, a device, a socket
constexpr int HOST_CHOSEN_AMBIGUOUS = ENOTUNIQ;    // two entries differ only in case

// The host path to use for the chosen name `host_path`: itself when
// something has that name or nothing matches, else the one entry that
// matches without regard to case. Empty, errno HOST_CHOSEN_AMBIGUOUS, when
// two or more match.
std::string host_find_chosen(const std::string& host_path);

// The same for a path of the system (drive letters, "\" separators, see
// host_paths.h), given back as a host path; empty when the drive does not
// exist (errno ENOENT) or the name is ambiguous.
std::string host_find_chosen_system(const char* path);

// 0 when what is at `host_path` may be written or read as a chosen file:
// nothing, a plain file, a folder, or a link of the user's own to one of
// these. Else the refusal (one of the three above; a link that leads
// nowhere counts by its owner, then as nothing).
int host_chosen_refusal(const std::string& host_path);

// Opens the chosen name `path` of the system as host_open does (see
// host_handles.h), the case found as above, under the link and device rule.
// The handle, or -1 with errno (one of the three above when refused).
int host_open_chosen(const char* path, int oflag, int pmode);

// The same for a host path taken as it stands.
int host_open_chosen_native(const char* host_path, int oflag, int pmode);

// True for the three refusals above.
bool host_chosen_refused(int error);

// The host path of the last chosen name refused by host_open_chosen (for a
// name found ambiguous, the name asked for).
std::string host_chosen_last_refused();

// The same with the permission rule of host_open_like (host_handles.h).
int host_open_chosen_like(const char* host_path, int oflag, const char* model_path);

// Words for an errno of the functions above: the refusals said as such
// ("two files differ only in case: A and B" names the last pair met),
// strerror for the rest.
std::string host_chosen_refusal_text(int error);

}  // namespace kesta
