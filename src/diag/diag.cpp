#include "diag/diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

std::FILE *logstream = stderr;
void *(*diagalloc)(std::size_t) = std::malloc;

void vmessage(std::FILE *stream, const char *format, std::va_list args)
{
    // errno belongs to whatever failed before the call; keep it before
    // flushing standard output can change it.
    const int saved = errno;
    std::fflush(stdout);
    std::vfprintf(stream, format, args);
    const std::size_t len = std::strlen(format);
    if (len > 0 && format[len - 1] == ':')
        std::fputs(std::strerror(saved), stream);
    std::fputc('\n', stream);
}

void warnf(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vmessage(logstream, format, args);
    va_end(args);
}

void fatalf(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vmessage(logstream, format, args);
    va_end(args);
    // exit() flushes and closes every open stream, so the message reaches
    // the log when one is open.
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
