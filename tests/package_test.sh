#!/usr/bin/env bash
# tests/package_test.sh DIST: the downloads of make dist. The .deb passes lintian with no error,
# installs (dpkg -i) with its declared dependencies met, each installed program answers
# --version with the build's version, and dpkg -r takes it away leaving nothing of it on the
# disk. The zip holds the three programs, each needing only Windows' own DLLs, and its texts in
# CR LF. Installing needs root; a package already installed is left alone (the test fails).
set -euo pipefail
dist=$1
version=$(sed -n 's/^project(quibstrike_tools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$dist/quibstrike-tools_${version}_amd64.deb
zip=$dist/quibstrike-tools-$version-win64.zip
fail() { echo "package test: $*" >&2; exit 1; }

lintian --fail-on error "$deb" >/dev/null 2>&1 ||
  fail "lintian reports errors on $deb"

if [ "$(id -u)" -ne 0 ]; then
  echo "package test: not root, the .deb is not installed (lintian and the zip only)"
else
  if dpkg-query -W -f='${Status}' quibstrike-tools 2>/dev/null | grep -q 'ok installed$'; then
    fail "quibstrike-tools is installed already: not touched"
  fi
  files=$(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | grep -v '/$')
  dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
  for program in quibtask quibpatch quibchl; do
    out=$("/usr/bin/$program" --version | tr -d '\r')
    [ "$out" = "$program $version" ] || { dpkg -r quibstrike-tools >/dev/null; fail "$program --version: '$out'"; }
  done
  [ -f /usr/share/man/man1/quibtask.1.gz ] || { dpkg -r quibstrike-tools >/dev/null; fail "no man page"; }
  dpkg -r quibstrike-tools >/dev/null || fail "dpkg -r failed"
  if dpkg-query -W quibstrike-tools >/dev/null 2>&1; then
    status=$(dpkg-query -W -f='${Status}' quibstrike-tools)
    [ "$status" = "unknown ok not-installed" ] || fail "still known to dpkg after dpkg -r: $status"
  fi
  for f in $files /usr/share/doc/quibstrike-tools; do
    [ ! -e "$f" ] || fail "$f is left after dpkg -r"
  done
fi

listing=$(unzip -Z1 "$zip")
for name in quibtask.exe quibpatch.exe quibchl.exe README.txt campaign-json.txt; do
  grep -qx "quibstrike-tools-$version-win64/$name" <<<"$listing" || fail "$name not in the zip"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
folder=$work/quibstrike-tools-$version-win64
for text in README.txt campaign-json.txt; do
  lines=$(wc -l < "$folder/$text")
  crlf=$(grep -c $'\r$' "$folder/$text" || true)
  [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q "version $version" "$folder/README.txt" || fail "README.txt names no version $version"
for program in quibtask quibpatch quibchl; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$folder/$program.exe" | sed -n 's/.*DLL Name: //p' |
         tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in
      kernel32.dll|msvcrt.dll|shell32.dll|user32.dll|advapi32.dll) ;;
      *) fail "$program.exe needs $dll, which Windows does not bring" ;;
    esac
  done
done
echo "package test: $deb and $zip pass"
