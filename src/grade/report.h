// The reports of a grading, each as text: the table for a terminal, CSV
// for a gradebook, JUnit XML for CI systems, and JSON in the autograder
// convention {"score": …, "tests": [{"name", "score", "max_score",
// "output"}]} for one submission.
#pragma once

#include "grade/batch.h"
#include "grade/cases.h"

#include <string>
#include <vector>

// A score as a person writes it: "2", "1.5", "0.33" (two decimals at most).
std::string scoretext(double score);

// How a check of one program went, in one line: "3 of 4 cases passed, 3 of
// 4 points".
std::string checksummary(const CaseFile &file, const std::vector<CaseResult> &results);

// The table: the file's title, one row per submission and one column per
// case with the points it earned ("-" where the program could not be
// read), the score out of the most; then one line for each failed case,
// "alice: carry: 4103: expected 01, found 00", and for each submission
// that could not be read, "bob: bob.hex line 3: …".
std::string tabletext(const CaseFile &file, const std::vector<SubmissionResult> &results);

// CSV (RFC 4180, CRLF line ends): submission, one column per case, score,
// max_score, feedback (the failed cases' lines joined by " | "). A field
// that a spreadsheet would take for a formula gets a leading apostrophe.
std::string csvtext(const CaseFile &file, const std::vector<SubmissionResult> &results);

// JUnit XML: a testsuite per submission, a testcase per case; a failed case
// has a <failure>, a case of a program that could not be read an <error>.
std::string junittext(const CaseFile &file, const std::vector<SubmissionResult> &results);

// The autograder's JSON of one submission.
std::string jsontext(const CaseFile &file, const SubmissionResult &result);
