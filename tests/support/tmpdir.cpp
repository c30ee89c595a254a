/*
 * Gives a test its own TMPDIR and a machine that lives in it. The fixture's FreshTmpdir member is
 * made before SetUp builds the machine and goes after TearDown frees it. The file helpers work in
 * binary, so bytes compare exactly.
 */
#include "support/tmpdir.h"

#include "core/cpu/opcodes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

FreshTmpdir::FreshTmpdir()
{
    if (const char *old = std::getenv("TMPDIR")) {
        saved = old;
        hadSaved = true;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    dir = pattern;
    ::setenv("TMPDIR", dir.c_str(), 1);
}

FreshTmpdir::~FreshTmpdir()
{
    std::error_code ec;
    // With the error code, a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(dir, ec);
    if (hadSaved)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

std::string readfile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writefile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int countlines(const std::string &text)
{
    int n = 0;
    // Counts newlines, so "a\nb" gives 1.
    for (char c : text)
        n += c == '\n';
    return n;
}

void MachineTest::SetUp()
{
    t = inittask();
    loadhandlers(*t);
}

void MachineTest::TearDown() { freetask(t); }

void MachineTest::poke(std::uint16_t at, std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes)
        t->memory[at++] = b;
}
