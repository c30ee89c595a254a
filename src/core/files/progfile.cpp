/*
 * Reads program files into a sparse image of the kit's memory and writes memory back out, as Intel
 * HEX text or as plain bytes. A load reads and size-checks the whole file, parses it into a
 * ProgramImage of its own, and copies that into memory and PC once nothing in it was refused, so a
 * bad file leaves the machine as it was. A save builds the whole contents first, writes them to a
 * new file beside the target and renames it into place. Failures travel up as a false result with
 * a finished sentence in `error`.
 */
#include "core/files/progfile.h"
#include "core/files/hex.h"
#include "core/files/safefile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *DASH = "\u2013"; // between the ends of a range
// One past the last address. It is 32 bits wide because 10000 hex does not fit in the 16 bits of
// an address.
constexpr std::uint32_t ADDRESS_SPACE = MEMSIZE;

// The values as they stand in a record's type byte. `apply` switches on the raw byte, so a value
// outside this list reaches its default case and is refused.
enum RecordType : std::uint8_t {
    DATA = 0x00,
    END = 0x01,
    SEGMENT_ADDRESS = 0x02,
    SEGMENT_START = 0x03,
    LINEAR_ADDRESS = 0x04,
    LINEAR_START = 0x05,
};
// Bytes of a record around its data: length, address (2), type, checksum.
constexpr std::size_t RECORD_FRAME = 5;

// Both ends are inclusive: 4000 and 4002 name three bytes.
std::string range(unsigned low, unsigned high) { return hex4(low) + DASH + hex4(high); }

std::string bytecount(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// How a character that does not belong is named in a message.
std::string describe(char c)
{
    // Unsigned first, as a plain char may be negative from 80 hex up and would fail the
    // comparisons below.
    const auto u = static_cast<unsigned char>(c);
    if (u == ' ')
        return "a space";
    if (u == '\t')
        return "a tab";
    if (u > ' ' && u < 0x7F)
        return std::string("\"") + c + "\"";
    // Control characters and bytes outside ASCII are named by value, so a stray UTF-8 letter is
    // reported by its first byte, such as C3h, and no broken character gets into the message.
    return "the byte " + hex2(u) + "h";
}

// The carriage return counts as a blank so that files with CR LF line ends parse; the line feed is
// absent because parseihex has already split the text at it.
bool isspacing(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Changes ASCII letters only, whatever the locale, and leaves the bytes of UTF-8 names alone.
std::string lowercase(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The lower-case text after the last dot of the file's name, without the dot: "a.b/PROG.HEX" gives
// "hex". Folders are cut off first, so the dot in "a.b/prog" does not count, and a name whose only
// dot leads it, such as ".hex", has no extension.
std::string extension(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return lowercase(base.substr(dot + 1));
}

// Collects the bytes of a file into an image, refusing contradictions.
class Collector {
public:
    explicit Collector(ProgramImage &image)
        : img(image)
    {}

    // False, with the address, when `at` already holds another value.
    bool put(std::uint16_t at, std::uint8_t value, std::uint8_t &earlier)
    {
        // The same value given again is accepted and not counted twice, so `count` stays the
        // number of distinct addresses. A different value leaves the first in place and hands it
        // back in `earlier` for the message.
        if (img.given[at]) {
            earlier = img.bytes[at];
            return earlier == value;
        }
        img.given[at] = true;
        img.bytes[at] = value;
        // While `count` is 0, `low` and `high` mean nothing yet, so the first byte sets both; this
        // is why `count` must be raised after these tests and not before.
        if (img.count == 0 || at < img.low)
            img.low = at;
        if (img.count == 0 || at > img.high)
            img.high = at;
        ++img.count;
        return true;
    }

private:
    ProgramImage &img;
};

// The checks of one Intel HEX record; returns an empty text when it is
// good, else what is wrong with it.
class IhexReader {
public:
    IhexReader(ProgramImage &image)
        : img(image)
        , collect(image)
    {}

    // Checks one line and, if it is good, applies it to the image. The line must not be blank.
    std::string record(std::string_view line);
    bool ended() const { return endSeen; }

private:
    std::string apply(std::uint8_t type, std::uint16_t address, const std::uint8_t *data, std::size_t length);
    std::string extended(const char *kind, const std::uint8_t *data, std::size_t length);
    std::string setstart(std::uint32_t at, const std::string &written);

    // `img` and `collect` work on the same image, the caller's, which must outlive the reader:
    // data goes in through `collect`, the start address directly.
    ProgramImage &img;
    Collector collect;
    // The decoded bytes of the current record, checksum included. The `data` pointer given to
    // `apply` points into it and holds until the next record clears it.
    std::vector<std::uint8_t> bytes;
    bool endSeen = false;
};

std::string IhexReader::record(std::string_view line)
{
    // Leading blanks are skipped as trailing ones are; `lead` keeps the
    // columns of the message those of the line as written.
    std::size_t lead = 0;
    while (lead < line.size() && isspacing(line[lead]))
        ++lead;
    // There is a character to look at here because parseihex cuts trailing blanks and skips lines
    // left empty, so the loop above stops at a non-blank one.
    if (line[lead] != ':')
        return "a record starts with \":\", not with " + describe(line[lead]);
    const std::string_view digits = line.substr(lead + 1);
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Columns count from 1 and the digits begin after the colon, hence the 2: in an unindented
        // line the first digit is at column 2.
        if (hexdigit(digits[i]) < 0)
            return describe(digits[i]) + " at column " + std::to_string(lead + 2 + i) +
                   " is not a hexadecimal digit";
    }
    // Must come before the pairs are decoded, since the loop below reads digits[i + 1] and would
    // run past the end on an odd count.
    if (digits.size() % 2 != 0)
        return "the record has an odd number of hexadecimal digits (" + std::to_string(digits.size()) + ")";
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(hexdigit(digits[i]) << 4 | hexdigit(digits[i + 1])));
    // Makes bytes[0] to bytes[3] and the checksum certain to exist before they are used. The
    // shortest record, :00000001FF, has exactly these five bytes.
    if (bytes.size() < RECORD_FRAME)
        return "the record is too short: " + bytecount(bytes.size()) + ", where a record has at least " +
               std::to_string(RECORD_FRAME);
    const std::size_t length = bytes[0];
    // From here on `length` is the true number of data bytes, which `apply` relies on when it
    // indexes `data`.
    if (bytes.size() != length + RECORD_FRAME)
        return "the record's length byte says " + bytecount(length) + " of data, but it holds " +
               bytecount(bytes.size() - RECORD_FRAME);
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sum += bytes[i];
    // The checksum brings the sum of all bytes to 0 modulo 256. For :024000003E017F the bytes
    // before it add up to 81 hex, and 100 - 81 = 7F. The outer mask turns 100 into 00 when the sum
    // is already a multiple of 256.
    const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
    if (bytes.back() != expected)
        return "checksum is " + hex2(bytes.back()) + ", the record needs " + hex2(expected);
    return apply(bytes[3], static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]), bytes.data() + 4, length);
}

std::string IhexReader::apply(std::uint8_t type, std::uint16_t address, const std::uint8_t *data,
                              std::size_t length)
{
    switch (type) {
    case DATA:
        // Checked before any byte is stored, because `at` below is cut to 16 bits and would wrap
        // to 0000. Two bytes from FFFE reach 10000 and still fit; three do not.
        if (address + length > ADDRESS_SPACE)
            return "the data runs past FFFF (" + bytecount(length) + " from " + hex4(address) + ")";
        for (std::size_t i = 0; i < length; ++i) {
            const auto at = static_cast<std::uint16_t>(address + i);
            std::uint8_t earlier = 0;
            if (!collect.put(at, data[i], earlier))
                return "address " + hex4(at) + " is given twice, as " + hex2(earlier) + " and as " +
                       hex2(data[i]);
        }
        return {};
    case END:
        if (length != 0)
            return "the end record holds " + bytecount(length) + " of data, where it must hold none";
        endSeen = true;
        return {};
    case SEGMENT_ADDRESS:
        return extended("extended segment address", data, length);
    case LINEAR_ADDRESS:
        return extended("extended linear address", data, length);
    case SEGMENT_START: {
        if (length != 4)
            return "a start segment address record holds 4 data bytes, not " + std::to_string(length);
        // A segment counts in units of 16 bytes: 0400:0010 is 4000 + 10 = 4010. The largest pair
        // gives 10FFEF, which fits in 32 bits and is then refused by setstart as past FFFF.
        const unsigned cs = data[0] << 8 | data[1], ip = data[2] << 8 | data[3];
        return setstart(cs * 16 + ip, hex4(cs) + ":" + hex4(ip));
    }
    case LINEAR_START: {
        if (length != 4)
            return "a start linear address record holds 4 data bytes, not " + std::to_string(length);
        // Each byte is widened before its shift; as a plain int, a first byte of 80 hex or more
        // would be shifted into the sign bit.
        const std::uint32_t at = std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 |
                                 std::uint32_t{data[2]} << 8 | data[3];
        char written[16];
        std::snprintf(written, sizeof written, "%08X", static_cast<unsigned>(at));
        return setstart(at, written);
    }
    default:
        return "record type " + hex2(type) + " is unknown; the kit reads types 00 to 05";
    }
}

// The kit has 64 KiB, so an extended address other than 0 points at memory
// it does not have.
std::string IhexReader::extended(const char *kind, const std::uint8_t *data, std::size_t length)
{
    const std::string what = kind;
    if (length != 2)
        return "an " + what + " record holds 2 data bytes, not " + std::to_string(length);
    const unsigned value = data[0] << 8 | data[1];
    // Since 0000 is the one value let through, the addresses of data records need no base added,
    // and an accepted record of this kind changes nothing.
    if (value != 0)
        return what + " " + hex4(value) + " points past the kit's 64 KiB, where only 0000 is accepted";
    return {};
}

// Takes the start address of either kind of start record. `written` is the address in the notation
// of its record, for the message. A second start record is accepted when it names the same
// address, even if it is of the other kind.
std::string IhexReader::setstart(std::uint32_t at, const std::string &written)
{
    if (at >= ADDRESS_SPACE)
        return "start address " + written + " lies past FFFF";
    const auto start = static_cast<std::uint16_t>(at);
    if (img.start && *img.start != start)
        return "a second start address, " + hex4(start) + ", differs from the first, " + hex4(*img.start);
    img.start = start;
    return {};
}

bool fail(std::string &error, std::string text)
{
    // Lets a caller set the message and report failure in a single return statement.
    error = std::move(text);
    return false;
}

// Copied into a string at once, as strerror may reuse its buffer on a later call.
std::string systemreason(int code) { return std::strerror(code); }

// Creates a new file beside `path`, readable as a new file would be (the
// umask applies), and returns its descriptor and name.
int createbeside(const std::string &path, std::string &tmp)
{
    // The process id keeps two kits' names apart and the counter those of threads in one kit; the
    // clock makes a leftover file from an earlier process with the same id unlikely to be in the
    // way.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d-%u-%llx.tmp", static_cast<int>(::getpid()), serial++,
                      stamp & 0xFFFFFFull);
        // Built on `path` itself so that the new file lies in the same folder, as rename cannot
        // move a file between file systems.
        tmp = path + suffix;
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name already taken is worth another try. Any other failure returns -1 with errno
        // as open left it, which writeprogfile turns into its message.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// A known extension wins over `addressGiven`: "prog.hex" is Intel HEX even with an address. With
// no known extension, an address means binary, since a HEX file carries its own.
ProgFormat progformat(std::string_view path, bool addressGiven)
{
    const std::string ext = extension(path);
    if (ext == "hex" || ext == "ihx" || ext == "ihex")
        return ProgFormat::IntelHex;
    if (ext == "bin")
        return ProgFormat::Binary;
    return addressGiven ? ProgFormat::Binary : ProgFormat::IntelHex;
}

bool hasprogextension(std::string_view path)
{
    const std::string ext = extension(path);
    return ext == "hex" || ext == "ihx" || ext == "ihex" || ext == "bin";
}

bool parseihex(std::string_view text, std::string_view name, ProgramImage &out, std::string &error)
{
    // Records go into `out` as they are read, so after a failure it may hold part of the file;
    // loadprogram passes an image it then drops.
    IhexReader reader(out);
    std::size_t lineNo = 0, endLine = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        // A last line without a line feed is still read; `pos` then moves past the end and the
        // loop stops.
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        // Counted before blank lines are skipped, so the numbers match those an editor shows.
        ++lineNo;
        while (!line.empty() && isspacing(line.back()))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        std::string what;
        if (reader.ended())
            what = "there is a record after the end record of line " + std::to_string(endLine);
        else
            what = reader.record(line);
        if (!what.empty())
            return fail(error, std::string(name) + " line " + std::to_string(lineNo) + ": " + what);
        if (reader.ended() && endLine == 0)
            endLine = lineNo;
    }
    // Catches a file cut off between two records, where each line by itself is good. Empty text
    // ends here too.
    if (!reader.ended())
        return fail(error, std::string(name) + ": the end record :00000001FF is missing");
    return true;
}

bool parsebinary(std::string_view data, std::uint16_t address, std::string_view name, ProgramImage &out,
                 std::string &error)
{
    if (data.empty())
        return fail(error, std::string(name) + " is empty");
    // The sum is one past the last byte, so reaching 10000 is allowed: a file of 65,536 bytes fits
    // at 0000 and nowhere else.
    if (address + data.size() > ADDRESS_SPACE)
        return fail(error, std::string(name) + " does not fit in memory: " + bytecount(data.size()) +
                               " from " + hex4(address) + " run past FFFF");
    Collector collect(out);
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::uint8_t earlier = 0;
        collect.put(static_cast<std::uint16_t>(address + i), static_cast<std::uint8_t>(data[i]), earlier);
    }
    return true;
}

// Memory at addresses the image does not give keeps its contents, and PC keeps its value when the
// file named no start. The counter is 32 bits wide so that it can pass a `high` of FFFF and end
// the loop.
void applyprogram(const ProgramImage &image, task85 &t)
{
    if (image.count > 0)
        for (std::uint32_t at = image.low; at <= image.high; ++at)
            if (image.given[at])
                t.memory[at] = image.bytes[at];
    if (image.start)
        t.PC = *image.start;
}

// Leaves `error` untouched when the size is good; readprogfile depends on this, as it takes an
// empty text to mean no failure.
bool progsizeok(std::string_view name, std::uint64_t size, std::string &error)
{
    if (size == 0)
        return fail(error, std::string(name) + " is empty");
    if (size > PROGFILE_MAX)
        return fail(error, std::string(name) + " is larger than 4 MiB");
    return true;
}

// Settles the format by the extension if it is a known one, else by the contents: a colon as the
// first character after blanks and line ends means Intel HEX.
ProgFormat progformatof(std::string_view name, std::string_view data)
{
    if (hasprogextension(name))
        return progformat(name, false);
    const std::size_t first = data.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && data[first] == ':' ? ProgFormat::IntelHex : ProgFormat::Binary;
}

// True for printable ASCII and well-shaped UTF-8 with at least one blank or line end. A control
// character other than tab, line feed and carriage return makes it false, and so does data without
// any blank, such as a single word or nothing at all.
bool looksliketext(std::string_view data)
{
    bool blank = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
        } else if (c >= 0x80) {
            // A UTF-8 sequence: a lead byte and as many continuation bytes
            // as it announces.
            const std::size_t more = (c & 0xE0) == 0xC0   ? 1
                                     : (c & 0xF0) == 0xE0 ? 2
                                     : (c & 0xF8) == 0xF0 ? 3
                                                          : 0;
            // A count of 0 here means a stray continuation byte or no valid lead byte. The other
            // test refuses a sequence cut off by the end: a two-byte lead in the last place has 1
            // byte left, itself, and needs more than 1.
            if (more == 0 || data.size() - i <= more)
                return false;
            for (std::size_t k = 1; k <= more; ++k)
                if ((static_cast<unsigned char>(data[i + k]) & 0xC0) != 0x80)
                    return false;
            i += more;
        } else if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return blank;
}

// An empty result means no objection. A file with a known extension is never refused here, so text
// in a .bin file still loads.
std::string textrefusal(std::string_view name, std::string_view data)
{
    if (hasprogextension(name) || progformatof(name, data) != ProgFormat::Binary || !looksliketext(data))
        return {};
    return std::string(name) +
           " is text, not an Intel HEX file, so it was not loaded: a binary program loads from a .bin file "
           "or with the file type Binary";
}

// `path` is what is opened and `name` what messages call it. On failure `data` is left empty.
bool readprogfile(const std::string &path, std::string_view name, std::string &data, std::string &error)
{
    const std::string label(name);
    // Non-blocking, so that a pipe or device named by mistake cannot hang
    // the open; such files are refused before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(error, "cannot read " + label + ": " + systemreason(errno));
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0)
        why = "cannot read " + label + ": " + systemreason(errno);
    else if (S_ISDIR(st.st_mode))
        why = "cannot read " + label + ": " + systemreason(EISDIR);
    else if (!S_ISREG(st.st_mode))
        why = "cannot read " + label + ": it is not a regular file";
    else
        progsizeok(name, static_cast<std::uint64_t>(st.st_size), why);
    data.clear();
    if (why.empty()) {
        // Room for the size fstat gave and one byte more, so a file that
        // grew since is seen; it grows up to one byte past the limit, so
        // one that grew past it is caught too.
        data.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        while (true) {
            // Room must be made before reading: a read of zero bytes returns 0, which would pass
            // for the end of the file.
            if (got == data.size()) {
                if (data.size() > PROGFILE_MAX)
                    break;
                data.resize(std::min(PROGFILE_MAX + 1, data.size() * 2));
            }
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            // A signal interrupted the read before it delivered anything, so it is simply
            // repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = "cannot read " + label + ": " + systemreason(errno);
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        data.resize(got);
        // The size is judged again on what was really read, as the file may have been emptied or
        // have grown since fstat.
        if (why.empty())
            progsizeok(name, got, why);
    }
    ::close(fd);
    if (!why.empty()) {
        data.clear();
        return fail(error, why);
    }
    return true;
}

// `address` matters for the binary format only. `t` and `loaded` are changed after reading and
// parsing have both succeeded, so on failure they keep what they held.
bool loadprogram(const std::string &path, std::string_view name, ProgFormat format, std::uint16_t address,
                 task85 &t, ProgramImage &loaded, std::string &error)
{
    std::string data;
    if (!readprogfile(path, name, data, error))
        return false;
    ProgramImage image;
    const bool ok = format == ProgFormat::IntelHex ? parseihex(data, name, image, error)
                                                   : parsebinary(data, address, name, image, error);
    if (!ok)
        return false;
    applyprogram(image, t);
    loaded = std::move(image);
    return true;
}

// Gives, for example, "Loaded demo.hex: 3 bytes, 4000–4010, start 4000". The count is of bytes
// given, so with gaps it is smaller than the range suggests.
std::string loadsummary(std::string_view name, const ProgramImage &image)
{
    std::string s = "Loaded " + std::string(name) + ": ";
    if (image.count == 0)
        s += "no data";
    else
        s += bytecount(image.count) + ", " + range(image.low, image.high);
    if (image.start)
        s += ", start " + hex4(*image.start);
    return s;
}

namespace {

// One record: the length, the address, the type, the data, the checksum.
void appendrecord(std::string &out, RecordType type, std::uint32_t at, const std::uint8_t *data,
                  std::uint32_t n)
{
    // Starts with the four bytes before the data, the address as two separate bytes. `n` must fit
    // in one byte and `at` in two, since hex2 and hex4 drop higher bits.
    unsigned sum = n + (at >> 8) + (at & 0xFF) + type;
    out += ':' + hex2(n) + hex4(at) + hex2(type);
    for (std::uint32_t i = 0; i < n; ++i) {
        out += hex2(data[i]);
        sum += data[i];
    }
    // A sum ending in 00 gives 100 here, which hex2 writes as 00, as `record` expects.
    out += hex2(0x100 - (sum & 0xFF)) + '\n';
}

// Data records of start..end (inclusive) of `memory`.
void appenddata(std::string &out, const std::uint8_t *memory, std::uint32_t start, std::uint32_t end)
{
    // The last record takes what remains: with `at` equal to `end`, that is 1 byte. 32-bit
    // addresses let `at` step past FFFF, where 16 bits would wrap to 0000 and never end the loop.
    for (std::uint32_t at = start; at <= end; at += IHEX_RECORD_BYTES)
        appendrecord(out, DATA, at, memory + at, std::min<std::uint32_t>(IHEX_RECORD_BYTES, end - at + 1u));
}

const char *const END_RECORD = ":00000001FF\n";

} // namespace

std::string ihextext(const std::uint8_t *memory, std::uint16_t start, std::uint16_t end)
{
    std::string out;
    appenddata(out, memory, start, end);
    out += END_RECORD;
    return out;
}

// Writes each unbroken run of given addresses separately, so gaps are left out and not filled with
// zeros, and reading the text back gives the same bytes and start.
std::string ihextext(const ProgramImage &image)
{
    std::string out;
    if (image.count > 0) {
        std::uint32_t at = image.low;
        while (at <= image.high) {
            if (!image.given[at]) {
                ++at;
                continue;
            }
            // Extends the run to its last given address. `last` stops at `high`, so the look at
            // last + 1 stays within the image.
            std::uint32_t last = at;
            while (last < image.high && image.given[last + 1])
                ++last;
            appenddata(out, image.bytes.data(), at, last);
            at = last + 1;
        }
    }
    // Must precede the end record, after which parseihex accepts nothing. The start has 16 bits,
    // so the upper two of its four bytes are 0.
    if (image.start) {
        const std::uint8_t start[4] = {0, 0, static_cast<std::uint8_t>(*image.start >> 8),
                                       static_cast<std::uint8_t>(*image.start & 0xFF)};
        appendrecord(out, LINEAR_START, 0, start, sizeof start);
    }
    out += END_RECORD;
    return out;
}

bool saveprogram(const std::string &path, std::string_view name, ProgFormat format,
                 const std::uint8_t *memory, std::int32_t start, std::int32_t end, std::string &error)
{
    const std::string prefix = "cannot save " + std::string(name) + ": ";
    // The range is checked while still signed and 32 bits wide; cut to 16 bits first, -1 would
    // become FFFF and 10000 would become 0000, both looking valid.
    if (start < 0 || end < 0 || start >= static_cast<std::int32_t>(ADDRESS_SPACE) ||
        end >= static_cast<std::int32_t>(ADDRESS_SPACE))
        return fail(error, prefix + "the range must lie within 0000" + DASH + "FFFF");
    if (start > end)
        return fail(error, prefix + "the range " +
                               range(static_cast<unsigned>(start), static_cast<unsigned>(end)) +
                               " ends before it starts");

    std::string contents;
    const auto from = static_cast<std::uint16_t>(start), to = static_cast<std::uint16_t>(end);
    if (format == ProgFormat::IntelHex)
        contents = ihextext(memory, from, to);
    else
        contents.assign(reinterpret_cast<const char *>(memory) + from,
                        static_cast<std::size_t>(to - from) + 1);
    return writeprogfile(path, name, contents, error);
}

bool writeprogfile(const std::string &path, std::string_view name, std::string_view contents,
                   std::string &error)
{
    const std::string prefix = "cannot save " + std::string(name) + ": ";
    // An existing file keeps its permissions; a directory is not replaced.
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(error, prefix + systemreason(EISDIR));

    std::string tmp;
    const int fd = createbeside(path, tmp);
    if (fd < 0)
        return fail(error, prefix + systemreason(errno));
    bool ok = writeall(fd, contents.data(), contents.size());
    // Kept now because the calls below may change errno; each later step stores its own code only
    // if all before it succeeded, so the first failure is the one reported.
    int code = errno;
    if (ok && exists && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777); // best effort: another owner's mode may not be ours to set
    // The data must reach the disk before the rename, or a power cut could leave the name pointing
    // at an incomplete file with the old one gone.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    // Closed whether or not writing succeeded. A failure counts too, as some file systems report a
    // write error only here.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    // Replaces the old file in one step; until then it is untouched, and any failure leaves it so.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(error, prefix + systemreason(code));
    }
    return true;
}

std::string savesummary(std::string_view name, std::uint16_t start, std::uint16_t end)
{
    // Both ends are included: 0000 to FFFF is 65536 bytes, a number that would not fit in 16 bits.
    return "Saved " + std::string(name) + ": " + bytecount(static_cast<std::size_t>(end - start) + 1) + ", " +
           range(start, end);
}
