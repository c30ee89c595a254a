// Grading many submissions: the list of them from the command line's files
// and folders, and grading them all in worker processes, the results in the
// list's order whatever order the workers finish in.
//
// The workers are processes rather than threads because the kit's machine
// keeps process-wide state (the trace switches, the log stream); each
// worker is a fork of the caller with its own, and standard error pointed
// at /dev/null, so what the kit writes there during a run (a stack
// warning) does not reach the caller's.
#pragma once

#include "grade/cases.h"
#include "grade/grade.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One student's program.
struct Submission {
    std::string name; // the file's name without its extension, unless two submissions share it
    std::string path;
    std::optional<std::uint16_t> address; // FILE@ADDR: where a binary file goes
    std::string error;                    // set when it is known at once that it cannot be read
};

struct SubmissionResult {
    std::string name;
    // The reader's sentence when the program could not be read (or the
    // grading's when it could not be graded); `cases` is then empty.
    std::string error;
    bool broken = false;           // its grading stopped before it ended (then `error` says how)
    std::vector<CaseResult> cases; // one per case of the file, in its order
    double score = 0;
    // Trace logs that could not be written (gradeall with a trace folder).
    std::vector<std::string> outputErrors;
};

// The submissions that `args` name, in their order: a program file, or
// FILE@ADDR (four hex digits) for a binary one, or a folder, which gives
// its program files (issubmissionfile) sorted by name. A file that does not
// exist is a submission that cannot be read; a folder that cannot be read
// is one as well. Folders that hold no program file are named in
// `emptyFolders`.
std::vector<Submission> listsubmissions(const std::vector<std::string> &args,
                                        std::vector<std::string> &emptyFolders);

// Reads and grades one submission here, in the calling process; with a
// `traceDir`, writes the trace log of each failing case to
// traceDir/NAME/N-CASE.log (tracelogpath).
SubmissionResult gradesubmission(const Submission &s, const CaseFile &file, const std::string &traceDir = {});

// Where the trace log of case number `index` (from 0) of a submission goes.
std::string tracelogpath(const std::string &traceDir, const std::string &name, std::size_t index,
                         const GradeCase &c);

// A name as a file name: no '/', not empty, not "." or "..".
std::string safefilename(const std::string &name);

// Grades every submission as gradesubmission does, in `workers` worker
// processes at once (0: one for each processor the process may use). The
// results are in the order of `subs`. A worker that ends without finishing
// its submission leaves that one with an error, and the rest go on.
std::vector<SubmissionResult> gradeall(const std::vector<Submission> &subs, const CaseFile &file,
                                       unsigned workers = 0, const std::string &traceDir = {});

// The processors this process may run on.
unsigned processorcount();

// A result as bytes and back, as workers send them.
std::string encoderesult(const SubmissionResult &r);
bool decoderesult(const std::string &bytes, SubmissionResult &out);
