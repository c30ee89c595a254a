// Files in the shared temporary directory are used only when they are the
// user's own regular files.
#pragma once

// Why the open file `fd` must not be used (not a regular file, or another
// user's), or nullptr when it is safe.
const char *unsafefile(int fd);
