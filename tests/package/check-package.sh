#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root, as dpkg does, and checks
# what it installs: exactly the expected files, the control fields, nothing
# run or created at install time, and files that fit together (the desktop
# entry's program and icon, the AppStream launchable, the versions).
#   check-package.sh DIR VERSION FILES.txt
set -euo pipefail
dir=$1
version=$2
expected=$3
debs=("$dir"/tavro_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "not one package tavro_${version}_*.deb in $dir" >&2; exit 1; }
deb=${debs[0]}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
status=0
complain() {
  echo "$*" >&2
  status=1
}

dpkg -x "$deb" "$root"
if ! diff -u "$expected" <(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort) >&2; then
  complain "the package's files differ from $expected (- expected, + packaged)"
fi

# No maintainer scripts: installing creates nothing beyond the file list, so
# removing leaves nothing behind.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr '\n' ' ')
[ "$control" = "./control ./md5sums " ] || complain "control archive holds: $control"

field() { dpkg-deb -f "$deb" "$1"; }
for f in "Package=tavro" "Version=$version" "Section=electronics" "Priority=optional"; do
  [ "$(field "${f%%=*}")" = "${f#*=}" ] || complain "${f%%=*} is \"$(field "${f%%=*}")\", not \"${f#*=}\""
done
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || complain "Architecture is $(field Architecture)"
grep -qE '^[^<>]+ <[^@<>]+@[^@<>]+>$' <<<"$(field Maintainer)" || complain "Maintainer \"$(field Maintainer)\" is not a name and address"
[ "$(field Description | wc -l)" -gt 3 ] || complain "no long description"
depends=$(field Depends)
names=$(sed -E 's/ *\([^)]*\)//g; s/, */\n/g' <<<"$depends")
for dep in fonts-liberation libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libtomlplusplus3; do
  grep -qxF "$dep" <<<"$names" || complain "Depends lacks $dep: $depends"
done

# The desktop entry starts a packaged program and names a packaged icon.
entry=$root/usr/share/applications/tavro.desktop
exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$root/usr/bin/$exec" ] || complain "Exec=$exec is not a packaged program"
ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || complain "Icon=$icon is not a packaged icon"

# AppStream: the launchable is the packaged desktop entry; the newest release
# is this version, as is the changelog's and the manual pages'.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
launchable=$(sed -n 's|.*<launchable type="desktop-id">\([^<]*\)</launchable>.*|\1|p' "${metainfo[0]}")
[ -f "$root/usr/share/applications/$launchable" ] || complain "AppStream launchable \"$launchable\" is not packaged"
release=$(grep -o '<release version="[^"]*"' "${metainfo[0]}" | head -1 | cut -d'"' -f2)
[ "$release" = "$version" ] || complain "newest AppStream release is $release, not $version"
changelog=$(zcat "$root/usr/share/doc/tavro/changelog.gz" | head -1)
[[ "$changelog" == "tavro ($version) "* ]] || complain "newest changelog entry is \"$changelog\", not $version"
for page in tavro tavro-cli tavro-asm tavro-grade; do
  th=$(zcat "$root/usr/share/man/man1/$page.1.gz" | grep '^\.TH' || true)
  [[ "$th" == ".TH \"$page\" \"1\" "*"\"Tavro $version\""* ]] || complain "$page.1.gz heads with: $th"
done

# The stripped program still runs, from the scratch root, on a scratch image.
scratch=$root/tmp
mkdir -p "$scratch"
out=$(TMPDIR=$scratch "$root/usr/bin/tavro-cli" ESC) || complain "packaged tavro-cli failed"
[ "$out" = $'TAVRO\nCOMAND=' ] || complain "packaged tavro-cli printed: $out"
# And tavro-grade grades the packaged examples against their case files,
# leaving the scratch image alone.
examples=$root/usr/share/tavro/examples
kitfiles=$(cd "$scratch" && ls -A | xargs md5sum)
for cases in "$examples"/*.toml; do
  out=$(TMPDIR=$scratch "$root/usr/bin/tavro-grade" "$cases" "${cases%.toml}.hex") ||
    complain "packaged tavro-grade failed on $cases: $out"
  grep -qE '^[^ ]+( +[0-9.]+)+ +([0-9.]+)/\2$' <<<"$out" || complain "packaged example ${cases##*/} did not score fully: $out"
done
[ "$(cd "$scratch" && ls -A | xargs md5sum)" = "$kitfiles" ] || complain "packaged tavro-grade changed the kit's files in TMPDIR"
# The packaged assembler makes the packaged example's HEX file of its source.
"$root/usr/bin/tavro-asm" -o "$scratch/add-carry.hex" "$examples/add-carry.asm" || complain "packaged tavro-asm failed"
cmp -s "$scratch/add-carry.hex" "$examples/add-carry.hex" || complain "packaged tavro-asm made another add-carry.hex"
exit $status
