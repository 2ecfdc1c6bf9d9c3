#!/usr/bin/env bash
# tests/package_lint.sh DIST BUILD: what the downloads of make dist hold, beyond installing.
# The .deb: lintian -EvIL +pedantic shows no tag at info level or above (I:, W:, E:) but the
# overrides, and each override shown carries its reason (the comment above it in
# packaging/lintian-overrides, printed as N: lines); each program is a position-independent
# executable (ELF type DYN, as the plain build's hardening says), quibpatch's static link
# too; its docs sit in the one folder usr/share/doc/quibstrike-tools/. The zip: tests/zip_docs_test.py (README.txt against BUILD's
# quibchl --help, the manuals as HTML, campaign-json.txt, the licence).
set -euo pipefail
dist=$1 build=$2
read -r version < VERSION  # the one place the version is written
deb=$dist/quibstrike-tools_${version}_amd64.deb
zip=$dist/quibstrike-tools-$version-win64.zip
fail() { echo "package lint: $*" >&2; exit 1; }

# --fail-on none: the tags are judged below; an exit status other than 0 is lintian's own failure.
report=$(lintian -EvIL +pedantic --show-overrides --fail-on none "$deb" 2>&1) ||
  fail "lintian cannot check $deb: $report"
tags=$(grep -E '^[IWE]: ' <<<"$report" || true)
[ -z "$tags" ] || fail "lintian tags on $deb:"$'\n'"$tags"
# An override's reason comes right before it: N: lines, or the override before it shares them.
awk '/^N: / { reason = 1; next }
     /^O: / { if (!reason) { print; bad = 1 } next }
     { reason = 0 }
     END { exit bad }' <<<"$report" >&2 || fail "an override above has no reason"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for program in "$unpacked"/usr/bin/*; do
  type=$(LC_ALL=C readelf -h "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
  [ "$type" = DYN ] || fail "usr/bin/${program##*/} in $deb is no position-independent" \
                            "executable (ELF type ${type:-unknown})"
done

docs=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed -n 's|^\./usr/share/doc/\([^/]*\)/.*|\1|p' |
       sort -u)
[ "$docs" = quibstrike-tools ] || fail "the docs of $deb are in: ${docs:-nothing}"

# The description: the terminal size quibtask --help names, and each of quibchl's commands
# (its --help list) by the words the description gives it.
description=$(dpkg-deb -f "$deb" Description | tr '\n' ' ' | tr -s ' ')
size=$("$build/bin/quibtask" --help | grep -o 'at least [0-9]*x[0-9]*' | grep -o '[0-9]*x[0-9]*')
grep -qF "terminal of $size or more" <<<"$description" ||
  fail "the description does not say quibtask's terminal of $size: $description"
declare -A words=([new]="new campaigns" [extract]="the game's own campaign" [show]=listings
                  [export]=JSON [import]=JSON [set]="edits by name" [copy]="edits by name"
                  [diff]=diffs [check]=checks [report]=reports
                  [install]="an install that keeps a backup of the game" [restore]=restore
                  [status]="the game's status" [share]="share codes" [unshare]="share codes"
                  [merge]="a field-by-field merge for git" [git-setup]="merge for git")
for command in $("$build/bin/quibchl" --help | sed -n '/^Commands:/,$ s/^  \([a-z-]*\)  .*/\1/p'); do
  [ -n "${words[$command]:-}" ] || fail "the description has no words for quibchl $command"
  grep -qF "${words[$command]}" <<<"$description" ||
    fail "the description leaves out quibchl $command (${words[$command]})"
done

python3 tests/zip_docs_test.py "$zip" "$build/bin/quibchl"
echo "package lint: $deb and $zip pass"
