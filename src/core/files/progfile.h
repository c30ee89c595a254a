// Program files: reading Intel HEX and binary files into the simulated
// memory, and writing a memory range out as either. No Qt; used by both
// front ends (the window and tavro-cli) and by the fuzz targets.
//
// Loading is all or nothing: a file is read and checked in full into a
// ProgramImage first, and only a good one is copied into the machine. Every
// error is one plain sentence that starts with the file's name, for example
// "prog.hex line 7: checksum is 3A, the record needs 3B".
#pragma once

#include "core/cpu/task85.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ProgFormat { IntelHex, Binary };

// The largest program file that is read at all.
inline constexpr std::size_t PROGFILE_MAX = std::size_t{4} << 20;
// Data bytes per record in the Intel HEX files that are written.
inline constexpr int IHEX_RECORD_BYTES = 16;

// The bytes a program file gives, by address, before they reach the machine.
struct ProgramImage {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(MEMSIZE);
    std::vector<bool> given = std::vector<bool>(MEMSIZE); // true where the file gives a byte
    std::size_t count = 0;                                // addresses given
    std::uint16_t low = 0, high = 0;                      // lowest and highest given (count > 0)
    std::optional<std::uint16_t> start;                   // start address record, if any
};

// The format a file name stands for: .hex, .ihx and .ihex are Intel HEX,
// .bin is binary; any other name is binary when a load address is given and
// Intel HEX otherwise. Letter case does not matter.
ProgFormat progformat(std::string_view path, bool addressGiven);
// True for the names that are always Intel HEX or always binary.
bool hasprogextension(std::string_view path);
// The format of a file named `name` that holds `data`, for a load that
// asks no address beforehand: the extension decides; a name without one of
// the program extensions is Intel HEX when the first character other than a
// blank is a colon, and binary otherwise.
ProgFormat progformatof(std::string_view name, std::string_view data);
// Whether `data` reads as text: no byte but printable ASCII, blanks, line
// ends and UTF-8, and at least one blank or line end.
bool looksliketext(std::string_view data);
// For a load that asks no address beforehand: the sentence that refuses a
// file whose name does not tell its format and which is text but not Intel
// HEX ("notes.txt is text, not an Intel HEX file: ..."), or an empty text
// for any other file.
std::string textrefusal(std::string_view name, std::string_view data);

// Whether a program file of `size` bytes is read at all: not empty, at most
// PROGFILE_MAX; else false with the sentence ("prog.hex is empty").
bool progsizeok(std::string_view name, std::uint64_t size, std::string &error);

// Parses Intel HEX text. `name` only labels the error sentences.
bool parseihex(std::string_view text, std::string_view name, ProgramImage &out, std::string &error);
// Places raw bytes at `address`; they must end at FFFF at the latest.
bool parsebinary(std::string_view data, std::uint16_t address, std::string_view name, ProgramImage &out,
                 std::string &error);

// Copies a parsed program into memory; a start address sets PC. Nothing else
// of the machine changes.
void applyprogram(const ProgramImage &image, task85 &t);

// Reads the whole of the regular file at `path` (at most PROGFILE_MAX bytes,
// not empty). Devices, pipes and directories are refused without reading.
bool readprogfile(const std::string &path, std::string_view name, std::string &data, std::string &error);

// Reads, checks and applies one program file: Intel HEX, or binary at
// `address`. On any error the machine is left exactly as it was.
bool loadprogram(const std::string &path, std::string_view name, ProgFormat format, std::uint16_t address,
                 task85 &t, ProgramImage &loaded, std::string &error);

// "Loaded prog.hex: 23 bytes, 4000–4016, start 4000" (UTF-8).
std::string loadsummary(std::string_view name, const ProgramImage &image);

// The memory range start..end (inclusive) as Intel HEX text: records of
// IHEX_RECORD_BYTES data bytes, upper case, LF line ends, an end record.
std::string ihextext(const std::uint8_t *memory, std::uint16_t start, std::uint16_t end);
// The bytes an image gives as Intel HEX text: each run of consecutive
// addresses as the records above, then a start linear address record when
// the image has a start, then the end record.
std::string ihextext(const ProgramImage &image);

// Writes start..end (inclusive) of memory to `path` as Intel HEX or binary.
// The file is written under a new name beside `path` and renamed over it,
// so a failed save leaves an existing file whole. A range whose start lies
// after its end is an error.
bool saveprogram(const std::string &path, std::string_view name, ProgFormat format,
                 const std::uint8_t *memory, std::int32_t start, std::int32_t end, std::string &error);

// Writes `contents` to `path` as saveprogram does: under a new name beside
// it, renamed over it, an existing file's permissions kept. The error reads
// "cannot save NAME: reason".
bool writeprogfile(const std::string &path, std::string_view name, std::string_view contents,
                   std::string &error);

// "Saved prog.hex: 256 bytes, 4000–40FF" (UTF-8).
std::string savesummary(std::string_view name, std::uint16_t start, std::uint16_t end);
