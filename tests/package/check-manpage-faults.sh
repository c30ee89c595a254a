#!/usr/bin/env bash
# check-manpage.sh must catch each way the page can fall out of step with
# --help. Each case edits a copy of the real page and expects the checker to
# fail naming the fault.
#   check-manpage-faults.sh TAVRO-CLI PAGE.scd
set -euo pipefail
cli=$1
page=$2
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# case name | sed script applied to the page | text the checker must report
cases=(
  "key word left out|/^\*REGS\*\$/d|key word REGS of --help"
  "key word only in the text|s/^\*REGS\*\$/\\tREGS:/|key word REGS of --help"
  "option left out|/^\*--limit\* _N_/d|option --limit of --help"
  "option only in the synopsis|s/^\*--limit\* _N_.*/\\t--limit N:/|option --limit of --help"
  "exit status left out|/^\*5\*\$/d|exit statuses differ"
  "exit status that --help lacks|s/^\*5\*\$/*5*\n\tSomething.\n\n*9*/|exit statuses differ"
  "option that --help lacks|s/^\*--help\*, \*-h\*\$/*--help*, *-h*, *--frobnicate*/|option --frobnicate of"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name edit expect <<<"$c"
  sed -E "$edit" "$page" >"$scratch/page.scd"
  if cmp -s "$page" "$scratch/page.scd"; then
    echo "FAIL: $name: the edit changed nothing (the page's form moved?)" >&2
    status=1
  elif out=$("$here/check-manpage.sh" "$cli" "$scratch/page.scd" 2>&1); then
    echo "FAIL: $name: not caught" >&2
    status=1
  elif ! grep -qF -- "$expect" <<<"$out"; then
    echo "FAIL: $name: reported as: $out" >&2
    status=1
  fi
done
exit $status
