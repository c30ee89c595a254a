#!/usr/bin/env bash
# Keeps a program's manual page (tavro-cli's, tavro-asm's, tavro-grade's) in
# step with its --help: every option, key word and exit status that --help
# lists must have its entry in the page's OPTIONS, KEY WORDS or EXIT STATUS
# section, and every long option and exit status the page has an entry for
# must still be in --help. A program without key words has no KEY WORDS
# section in its page.
#   check-manpage.sh PROGRAM PAGE.scd
set -euo pipefail
cli=$1
page=$2
help=$("$cli" --help)
scd=$(<"$page")
status=0
complain() {
  echo "$*" >&2
  status=1
}

# A --help section: the lines after a heading matching $1, up to a blank line;
# only the entries' first column (two spaces in, up to the next two spaces).
first_column() {
  awk -v heading="$1" '
    $0 ~ heading { on = 1; next }
    on && /^[[:space:]]*$/ { on = 0 }
    on && /^  [^ ]/ { sub(/^  /, ""); split($0, cols, /  +/); print cols[1] }' <<<"$help"
}
# A manual page section: its lines from "# NAME" up to the next heading.
page_section() {
  awk -v name="$1" '/^# / { on = ($0 == "# " name); next } on' <<<"$scd"
}
# The bold words that head the entries of a section (its lines that are not
# indented), one a line without the asterisks.
entry_heads() {
  page_section "$1" | { grep -v $'^\t' || true; } | { grep -oE '\*[^*[:space:]]+\*' || true; } | tr -d '*' | sort -u
}

options=$(grep -oE '(^|[[:space:][])--?[[:alpha:]][[:alnum:]-]*' <<<"$help" | sed -E 's/^[[:space:][]+//' | sort -u)
keywords=$(first_column '^Keys?( words)?:' | tr ' ,' '\n\n' | sed '/^$/d' | sort -u)
statuses=$(first_column '^Exit status' | awk '{ print $1 }' | sort -u)
[ -n "$options" ] || complain "no options found in --help"
# A command without key words has no KEY WORDS section in its page.
has_keywords=$(grep -c '^# KEY WORDS$' <<<"$scd" || true)
if [ "$has_keywords" -gt 0 ]; then
  [ -n "$keywords" ] || complain "no key words found in --help (a \"Keys:\" section)"
elif [ -n "$keywords" ]; then
  complain "--help lists key words, but $page has no KEY WORDS section"
fi
[ -n "$statuses" ] || complain "no exit statuses found in --help (an \"Exit status:\" section)"

page_options=$(entry_heads OPTIONS)
page_keywords=$(entry_heads "KEY WORDS" || true)
page_statuses=$(entry_heads "EXIT STATUS" | grep -xE '[0-9]+' || true)
for opt in $options; do
  grep -qxF -- "$opt" <<<"$page_options" || complain "option $opt of --help has no entry (*$opt*) in OPTIONS of $page"
done
for word in $keywords; do
  grep -qxF -- "$word" <<<"$page_keywords" || complain "key word $word of --help has no entry (*$word*) in KEY WORDS of $page"
done

page_options=$(grep -E '^--' <<<"$page_options" || true)
[ -n "$page_options" ] || complain "no options found in the OPTIONS section of $page"
for opt in $page_options; do
  grep -qxF -- "$opt" <<<"$options" || complain "option $opt of $page is not in --help"
done
if [ "$statuses" != "$page_statuses" ]; then
  complain "exit statuses differ: --help lists" $statuses "but the EXIT STATUS section of $page lists" $page_statuses
fi
exit $status
