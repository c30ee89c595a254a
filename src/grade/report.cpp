// The report writers: table, CSV, JUnit XML and the autograder's JSON.
#include "grade/report.h"

#include <algorithm>
#include <cstdio>

namespace {

// The text with every byte that is not part of well-formed UTF-8 replaced
// by U+FFFD (file names need not be UTF-8; XML and JSON must be).
std::string utf8(const std::string &s)
{
    // U+FFFD spelled as its three UTF-8 bytes, so the replacement is itself well-formed in the
    // output.
    static const char REPLACEMENT[] = "\xEF\xBF\xBD";
    std::string out;
    std::size_t i = 0;
    // Each turn either copies one whole sequence or replaces one byte, so `i` moves on whatever
    // the input holds. An empty string gives an empty result.
    while (i < s.size()) {
        // The lead byte fixes the length, and `cp` starts with its payload bits. A stray
        // continuation byte, C0, C1 and F5 to FF fit no range, leave `len` at 0 and so fail the
        // check below.
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // The length is checked before the loop reads `s[i + k]`; a sequence cut off by the end of
        // the string is refused without reading past it.
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 82 and ends as
            // 20AC (hexadecimal), the euro sign.
            cp = cp << 6 | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        ok = ok && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
             !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += REPLACEMENT;
            // Only the lead byte is dropped, because what follows may be good text: E2 41 gives
            // one U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

// Characters on a terminal, roughly: the code points of UTF-8 text.
std::size_t width(const std::string &s)
{
    // Continuation bytes have the form 10xxxxxx, so counting the other bytes counts code points:
    // "é" is two bytes but one column.
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The `min` keeps the unsigned subtraction from wrapping when the text is wider than `w`; such
// text comes back unshortened and without padding.
std::string padleft(const std::string &s, std::size_t w)
{
    return std::string(w - std::min(w, width(s)), ' ') + s;
}
std::string padright(const std::string &s, std::size_t w)
{
    return s + std::string(w - std::min(w, width(s)), ' ');
}

// Serves attribute values and element text alike, which is why both kinds of quote are escaped
// too. The text passes through `utf8` first, so the bytes copied unchanged form valid sequences.
std::string xmlescaped(const std::string &s)
{
    std::string out;
    for (char c : utf8(s)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        // Line feeds and tabs go out as character references because an XML parser turns literal
        // ones in an attribute into spaces, which would run the lines together.
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            // No other control character may stand in XML 1.0.
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

// Returns the complete JSON string with its surrounding quotes, so callers add none.
std::string jsonescaped(const std::string &s)
{
    std::string out = "\"";
    for (char c : utf8(s)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string csvfield(const std::string &s)
{
    // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: -1,5
    // becomes "'-1,5".
    std::string v = s;
    // "=1+2" in a gradebook must stay text, not become a formula.
    if (!v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@'))
        v = "'" + v;
    if (v.find_first_of(",\"\r\n") == std::string::npos)
        return v;
    std::string out = "\"";
    // Within a quoted field a quote is written twice: a"b becomes "a""b".
    for (char c : v) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// A failed case's line as the table and CSV give it: "carry: 4103: …".
std::string failedline(const GradeCase &c, const CaseResult &r) { return c.name + ": " + caseline(r); }

// The lines a failed case's output holds: each failure, then the note.
std::string caseoutput(const CaseResult &r)
{
    // A passed case keeps to its single line, with any note in parentheses; a failed one gets a
    // line per failure, each ended by a newline.
    if (r.passed)
        return caseline(r);
    std::string out;
    for (const std::string &f : r.failures)
        out += f + "\n";
    if (!r.note.empty())
        out += "Note: " + r.note + "\n";
    return out;
}

} // namespace

// Rounds to two decimals and then trims: 1.50 becomes "1.5" and 2.00 becomes "2".
std::string scoretext(double score)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", score);
    std::string s = text;
    // The decimal point stops this loop, so zeros of the whole part survive: 100.00 is cut to
    // "100." here and to "100" below.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A tiny negative sum such as -0.001 prints as -0.00 and is trimmed to "-0"; it is shown as
    // plain zero.
    return s == "-0" ? "0" : s;
}

// The passes, the points earned and the case count come from `results`, while the possible points
// come from the case file.
std::string checksummary(const CaseFile &file, const std::vector<CaseResult> &results)
{
    std::size_t passes = 0;
    double score = 0;
    for (const CaseResult &r : results) {
        passes += r.passed ? 1 : 0;
        score += r.score;
    }
    return std::to_string(passes) + " of " + std::to_string(results.size()) +
           (results.size() == 1 ? " case" : " cases") + " passed, " + scoretext(score) + " of " +
           scoretext(file.maxscore()) + " points";
}

// Works in two passes: all cells are gathered as text first, since a column's width is known only
// once its widest cell is, and then the lines are laid out.
std::string tabletext(const CaseFile &file, const std::vector<SubmissionResult> &results)
{
    const std::string total = scoretext(file.maxscore());
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Submission"});
    for (const GradeCase &c : file.cases)
        rows[0].push_back(c.name);
    rows[0].emplace_back("Score");
    for (const SubmissionResult &r : results) {
        std::vector<std::string> row{r.name};
        // Every row gets a cell for each case of the file, graded or not, so it has as many cells
        // as the heading and `widths[i]` below stays in range.
        for (std::size_t i = 0; i < file.cases.size(); ++i)
            row.push_back(r.error.empty() && i < r.cases.size() ? scoretext(r.cases[i].score) : "-");
        row.push_back(scoretext(r.score) + "/" + total);
        rows.push_back(std::move(row));
    }
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const auto &row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], width(row[i]));

    std::string out;
    if (!file.title.empty())
        out += file.title + "\n\n";
    for (const auto &row : rows) {
        std::string line;
        // Names are aligned left, points right, with two spaces between columns.
        for (std::size_t i = 0; i < row.size(); ++i)
            line += i == 0 ? padright(row[i], widths[i]) : "  " + padleft(row[i], widths[i]);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    // The reasons follow the table in submission order. An unreadable program gives one line with
    // its error and none per case.
    std::string reasons;
    for (const SubmissionResult &r : results) {
        if (!r.error.empty()) {
            reasons += r.name + ": " + r.error + "\n";
            continue;
        }
        for (std::size_t i = 0; i < r.cases.size() && i < file.cases.size(); ++i)
            if (!r.cases[i].passed)
                reasons += r.name + ": " + failedline(file.cases[i], r.cases[i]) + "\n";
    }
    if (!reasons.empty())
        out += "\n" + reasons;
    return out;
}

// Rows keep the heading's column count whatever happened to the submission. Names and feedback go
// through `csvfield`; scores consist of digits and a point and need no quoting.
std::string csvtext(const CaseFile &file, const std::vector<SubmissionResult> &results)
{
    std::string out = "submission";
    for (const GradeCase &c : file.cases)
        out += "," + csvfield(c.name);
    out += ",score,max_score,feedback\r\n";
    const std::string total = scoretext(file.maxscore());
    for (const SubmissionResult &r : results) {
        out += csvfield(r.name);
        // With a read error no case counts as graded below, so the error stays the whole feedback.
        // Otherwise this starts empty and collects the failed cases.
        std::string feedback = r.error;
        for (std::size_t i = 0; i < file.cases.size(); ++i) {
            const bool graded = r.error.empty() && i < r.cases.size();
            // An ungraded case leaves its field empty instead of 0, so it can be told apart from a
            // case that earned nothing.
            out += "," + (graded ? scoretext(r.cases[i].score) : std::string());
            if (graded && !r.cases[i].passed)
                feedback += (feedback.empty() ? "" : " | ") + failedline(file.cases[i], r.cases[i]);
        }
        out += "," + scoretext(r.score) + "," + total + "," + csvfield(feedback) + "\r\n";
    }
    return out;
}

// The suites are built before the root element, because its attributes carry totals known only
// after the last submission.
std::string junittext(const CaseFile &file, const std::vector<SubmissionResult> &results)
{
    std::size_t tests = 0, failures = 0, errors = 0;
    std::string suites;
    for (const SubmissionResult &r : results) {
        std::size_t failed = 0;
        std::string cases;
        for (std::size_t i = 0; i < file.cases.size(); ++i) {
            const GradeCase &c = file.cases[i];
            cases +=
                "    <testcase classname=\"" + xmlescaped(r.name) + "\" name=\"" + xmlescaped(c.name) + "\"";
            // An unreadable program still lists every case, each with the same error, so the
            // suite's test count matches the testcases it holds.
            if (!r.error.empty()) {
                cases += ">\n      <error message=\"" + xmlescaped(r.error) +
                         "\" type=\"unreadable program\"/>\n    </testcase>\n";
                continue;
            }
            const CaseResult &cr = r.cases[i];
            // A passed case closes its element at once unless it has a note, which needs a child
            // element to stand in.
            if (cr.passed && cr.note.empty()) {
                cases += "/>\n";
                continue;
            }
            cases += ">\n";
            if (!cr.passed) {
                ++failed;
                // The attribute carries the failures on one line, the element text the same
                // failures one per line.
                cases += "      <failure message=\"" + xmlescaped(caseline(cr)) +
                         "\" type=\"wrong result\">" + xmlescaped(caseoutput(cr)) + "</failure>\n";
            } else {
                cases += "      <system-out>" + xmlescaped("Note: " + cr.note) + "</system-out>\n";
            }
            cases += "    </testcase>\n";
        }
        // An unreadable submission counts all its cases as errors and none as failures: with four
        // cases it adds 4 to `errors` and 0 to `failures`.
        const std::size_t errored = r.error.empty() ? 0 : file.cases.size();
        tests += file.cases.size();
        failures += failed;
        errors += errored;
        suites += "  <testsuite name=\"" + xmlescaped(r.name) + "\" tests=\"" +
                  std::to_string(file.cases.size()) + "\" failures=\"" + std::to_string(failed) +
                  "\" errors=\"" + std::to_string(errored) + "\" skipped=\"0\">\n" + cases +
                  "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + xmlescaped(file.title) +
           "\" tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
           "\" errors=\"" + std::to_string(errors) + "\">\n" + suites + "</testsuites>\n";
}

// Lists every case of the file even when the program could not be read; the top-level "output"
// appears only in that event.
std::string jsontext(const CaseFile &file, const SubmissionResult &result)
{
    std::string out = "{\n  \"score\": " + scoretext(result.score);
    if (!result.error.empty())
        out += ",\n  \"output\": " + jsonescaped(result.error);
    out += ",\n  \"tests\": [";
    for (std::size_t i = 0; i < file.cases.size(); ++i) {
        const GradeCase &c = file.cases[i];
        // `graded` guards each access to `result.cases[i]`. An ungraded case is reported as failed
        // with 0 points, its output giving the read error after "not graded: ".
        const bool graded = result.error.empty() && i < result.cases.size();
        const bool passed = graded && result.cases[i].passed;
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"name\": " + jsonescaped(c.name) +
               ", \"score\": " + scoretext(graded ? result.cases[i].score : 0) +
               ", \"max_score\": " + scoretext(c.points) +
               ", \"status\": " + (passed ? "\"passed\"" : "\"failed\"") + ", \"output\": " +
               jsonescaped(graded ? caseoutput(result.cases[i]) : "not graded: " + result.error) + "}";
    }
    return out + "\n  ]\n}\n";
}
