// The memory image on disk and the folder of the kit's files: the image, the
// trace log and the lock all live in the system's temporary directory.
//
// This folder (src/core/files) holds the files the kit reads and writes: the
// memory image, program files (Intel HEX and binary), the safe-file rules
// every open follows, and the lock that keeps one kit per image.
#pragma once

#include "core/cpu/task85.h"

#include <string>

// Full paths of the memory image and the trace log, fixed by inittask.
extern std::string mempath;
extern std::string logpath;

// The directory of the image, the log and the kit's lock: the one the
// system reports for temporary files (TMPDIR honoured), with its trailing
// separator.
std::string kitdir();
inline constexpr const char *IMAGE_NAME = "Tavro.mem";
inline constexpr const char *LOG_NAME = "TavroLog.txt";

// Fills memory from the image at mempath; memory the image does not cover,
// or all of it when there is no image or it is refused, reads 0.
void loadimage(task85 &t);

// Writes the memory image atomically (a new file renamed over the old one).
bool saveimage(const task85 &t, std::string *why = nullptr);
