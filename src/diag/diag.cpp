#include "diag/diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

std::FILE *logstream = stderr;
void *(*diagalloc)(std::size_t) = std::malloc;

#ifndef TAVRO_LOG_CAP
#define TAVRO_LOG_CAP (128u << 20)
#endif
std::uint64_t logcap = TAVRO_LOG_CAP;
std::uint64_t logbytes = 0;
bool logfull = false;

std::size_t vmessage(std::FILE *stream, const char *format, std::va_list args)
{
    // errno belongs to whatever failed before the call; keep it before
    // flushing standard output can change it.
    const int saved = errno;
    std::fflush(stdout);
    const int filled = std::vfprintf(stream, format, args);
    std::size_t written = filled > 0 ? static_cast<std::size_t>(filled) : 0;
    const std::size_t len = std::strlen(format);
    if (len > 0 && format[len - 1] == ':') {
        const char *text = std::strerror(saved);
        std::fputs(text, stream);
        written += std::strlen(text);
    }
    std::fputc('\n', stream);
    return written + 1;
}

void stoplog()
{
    logfull = true;
    std::fflush(stdout);
    std::fprintf(logstream,
                 "TRACE STOPPED: this run has written %llu bytes to the log, its limit; the program goes on "
                 "without trace lines or warnings\n",
                 static_cast<unsigned long long>(logbytes));
}

void warnf(const char *format, ...)
{
    if (logfull)
        return;
    std::va_list args;
    va_start(args, format);
    const std::size_t n = vmessage(logstream, format, args);
    va_end(args);
    countlog(n);
}

void fatalf(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vmessage(logstream, format, args);
    va_end(args);
    // exit() flushes every open stream, and the log writes out what it
    // holds, so the message reaches the log when one is open.
    std::exit(2);
}

char *estrdup(const char *text)
{
    const std::size_t len = std::strlen(text);
    auto *copy = static_cast<char *>(diagalloc(len + 1));
    if (copy == nullptr)
        fatalf("estrdup(\"%.20s\") failed:", text);
    std::memcpy(copy, text, len + 1);
    return copy;
}
