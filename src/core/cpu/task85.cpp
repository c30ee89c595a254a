/*
 * Creates, resets, saves and releases the machine record. newtask allocates it, then its memory,
 * then the mnemonic copies; inittask adds the log and image paths and the image itself. The record
 * owns its memory and texts, so it has to end in one call of freetask, which saves first, or
 * releasetask, which does not.
 */
#include "core/cpu/task85.h"

#include "core/cpu/opcodes.h"
#include "core/files/image.h"
#include "core/trace/trace.h"
#include "diag/diag.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::uint8_t packflags(const task85 &t) { return flagbyte(t); }

void unpackflags(task85 &t, std::uint8_t f) { setflagbyte(t, f); }

task85 *newtask()
{
    auto *t = static_cast<task85 *>(std::calloc(1, sizeof(task85)));
    if (t == nullptr)
        fatalf("inittask:no mem for task85");
    t->memory = static_cast<std::uint8_t *>(std::malloc(MEMSIZE));
    if (t->memory == nullptr)
        fatalf("inittask:no memory for data");
    // resettask clears MEMSIZE bytes through t.memory, so it can run only once that block exists.
    resettask(*t);

    clearhandlers(*t);
    t->opnames = static_cast<char **>(std::calloc(256, sizeof(char *)));
    if (t->opnames == nullptr)
        fatalf("inittask:no memory for opnames");
    for (int op = 0; op < 256; ++op)
        t->opnames[op] = estrdup(opcodes[op].name);
    return t;
}

void resetregisters(task85 &t)
{
    t.PC = 0x4000;
    t.SP = 0x20FF;
    t.S = t.AC = t.P = t.Z = t.CY = 0;
    t.M = t.L = t.H = t.E = t.D = t.C = t.B = t.A = 0;
}

void resettask(task85 &t)
{
    std::memset(t.memory, 0, MEMSIZE);
    resetregisters(t);
    t.stats = {};
}

task85 *inittask()
{
    task85 *t = newtask();
    const std::string dir = kitdir();
    logpath = dir + LOG_NAME;
    mempath = dir + IMAGE_NAME;
    loadimage(*t);
    if (tracelevel >= 2)
        for (int op = 0; op < 256; ++op)
            warnf("%02X -> %s", op, t->opnames[op]);
    return t;
}

bool freetask(task85 *t, std::string *why)
{
    if (t == nullptr)
        return true;
    // A record without memory has nothing to write and counts as saved. The save has to precede
    // releasetask, which frees those bytes.
    const bool saved = t->memory == nullptr || saveimage(*t, why);
    releasetask(t);
    return saved;
}

void releasetask(task85 *t)
{
    if (t == nullptr)
        return;
    std::free(t->memory);
    if (t->opnames != nullptr) {
        for (int op = 0; op < 256; ++op)
            std::free(t->opnames[op]);
        std::free(t->opnames);
    }
    std::free(t);
}
