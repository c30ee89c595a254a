// The rules for the kit's files in the shared temporary directory (the
// memory image, the trace log, and any other file kept there): a symbolic
// link is never followed, a file is used only when it is the user's own
// regular file, and a file is replaced only by renaming a complete new copy
// over it. Plain functions, no Qt; anything in src/core may use them.
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

// Why the open file `fd` must not be used (not a regular file, or another
// user's), or nullptr when it is safe.
const char *unsafefile(int fd);

// Opens `path` with `flags` (O_NOFOLLOW and O_CLOEXEC are added; `mode` is
// that of a created file) and checks it with unsafefile. Returns the
// descriptor, or -1 with *why saying why: "it is a symbolic link", the
// refusal of unsafefile, or the system's text. A file that does not exist,
// opened without O_CREAT, is no error: -1 with *why null.
int opensafe(const std::string &path, int flags, mode_t mode, const char **why);

// Writes `size` bytes to a new file beside `path` (created 0600, synced to
// disk) and renames it over `path`, so a failed or interrupted write never
// destroys the file that was there. Returns false with `error` naming the
// step that failed; the new file is removed then.
bool replacefile(const std::string &path, const void *data, std::size_t size, std::string &error);

// Writes all `size` bytes to `fd`, retrying after interrupted and short
// writes. False when a write fails (errno tells why).
bool writeall(int fd, const void *bytes, std::size_t size);
