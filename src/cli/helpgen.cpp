// Build step: writes the help page with the opcode table put in from the
// kit's own tables. Usage: tavro-helpgen IN OUT.
#include "core/tools/opref.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    std::string out;
    if (!in || !insertopcodetable(page.str(), out)) {
        std::fprintf(stderr, "%s: %s cannot be read or lacks the opcode table's marks\n", argv[0], argv[1]);
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
