#!/usr/bin/env bash
# tests/package_test.sh DIST: the downloads of make dist. The .deb passes lintian with no error;
# it installs (dpkg -i) with its declared dependencies met into a private root, where each
# program answers --version with the build's version from its installed place, the man pages
# and docs lie where the README says, and dpkg -r takes it away leaving nothing of it. The zip
# holds the three programs, each needing only Windows' own DLLs, and its texts in CR LF. The
# web zip holds the page with the licence and the font's licence, and the page unzipped
# opens from file:// in headless Chromium: its first screen, a key, a save's download, a
# wrong-size file refused, an install into a copy (tests/web/page_smoke.js). SHA256SUMS
# names the three and sha256sum -c finds each one's sum right.
#
# The private root is a fresh folder whose dpkg database starts as a copy of this machine's
# status file (without any entry of this package), so dependencies are checked against what
# the machine has, not installed; the dynamic programs find their libraries on the machine.
# Nothing of the machine's own dpkg database or lock is touched, so two runs may go at once,
# and the test checks that the machine's state of the package is the same after as before.
# Not run as root, dpkg is told so (--force-not-root); where it refuses, the test says so.
set -euo pipefail
dist=$1
read -r version < VERSION  # the one place the version is written
deb=$dist/quibstrike-tools_${version}_amd64.deb
zip=$dist/quibstrike-tools-$version-win64.zip
package=quibstrike-tools
fail() { echo "package test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# SHA256SUMS names each download once, and each one's sum is right.
sums=$dist/SHA256SUMS
[ "$(sed 's/^[0-9a-f]\{64\} [ *]//' "$sums" | sort)" = "$(printf '%s\n' "$(basename "$deb")" \
  "$(basename "$zip")" "quibstrike-tools-$version-web.zip" | sort)" ] ||
  fail "$sums does not name the three downloads"
(cd "$dist" && sha256sum -c --quiet SHA256SUMS) || fail "a download does not match $sums"

lintian --fail-on error "$deb" >/dev/null 2>&1 ||
  fail "lintian reports errors on $deb"

# The machine's own view of the package, before and after.
host_state() { dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$package" 2>&1 || true; }
host_before=$(host_state)

root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
touch "$admin/available"
awk -v RS= -v ORS='\n\n' -v name="$package" '$0 !~ ("(^|\n)Package: " name "\n")' \
  /var/lib/dpkg/status > "$admin/status"
[ ! -f /var/lib/dpkg/arch ] || cp /var/lib/dpkg/arch "$admin/arch"  # the foreign architectures
options=(--root="$root" --force-script-chrootless)
[ "$(id -u)" -eq 0 ] || options+=(--force-not-root)
log=$work/dpkg.log
private_dpkg() { dpkg "${options[@]}" "$@" >>"$log" 2>&1; }
dpkg_fail() { grep -v "files list file for package" "$log" | tail -20 >&2; fail "$*"; }

files=$(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | grep -v '/$')
installed=yes
if ! private_dpkg -i "$deb"; then
  if [ "$(id -u)" -ne 0 ] && grep -q 'superuser\|Operation not permitted' "$log"; then
    echo "package test: dpkg does not install as this user, even into a private root" \
         "(the .deb is not installed: lintian and the zip only)"
    installed=no
  else
    dpkg_fail "dpkg -i failed"
  fi
fi
if [ "$installed" = yes ]; then
  status=$(dpkg-query --admindir="$admin" -W -f='${Status}' "$package")
  [ "$status" = "install ok installed" ] || fail "after dpkg -i the package is '$status'"
  for program in quibtask quibpatch quibchl; do
    out=$("$root/usr/bin/$program" --version | tr -d '\r')
    [ "$out" = "$program $version" ] || fail "$program --version: '$out'"
  done
  for place in usr/share/man/man1/quibtask.1.gz usr/share/man/man1/quibpatch.1.gz \
               usr/share/man/man1/quibchl.1.gz usr/share/doc/$package/README.md \
               usr/share/doc/$package/campaign-json.md usr/share/doc/$package/copyright \
               usr/share/doc/$package/changelog.gz; do
    [ -f "$root/$place" ] || fail "/$place is not installed"
  done
  for page in quibtask quibpatch quibchl; do
    gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
  done
  # The README is the user's (packaging/README-debian.md): it names every file the package
  # installs but lintian's, every /usr path it names is installed, and it speaks of no build.
  readme=$root/usr/share/doc/$package/README.md
  for f in $files; do
    case $f in /usr/share/lintian/*) continue ;; esac
    grep -qF "$(basename "$f")" "$readme" || fail "the installed README names no $(basename "$f")"
  done
  for place in $(grep -o '/usr/[^ ,]*' "$readme"); do
    [ -e "$root$place" ] || fail "the installed README names $place, which is not installed"
  done
  ! grep -qE 'make (run|test)|man/quibtask\.1|docs/report' "$readme" ||
    fail "the installed README is the developers' README"
  private_dpkg -r "$package" || dpkg_fail "dpkg -r failed"
  status=$(dpkg-query --admindir="$admin" -W -f='${Status}' "$package" 2>/dev/null || true)
  case $status in
    ""|"unknown ok not-installed"|"deinstall ok not-installed") ;;
    *) fail "still known to dpkg after dpkg -r: $status" ;;
  esac
  for f in $files /usr/share/doc/$package; do
    [ ! -e "$root$f" ] || fail "$f is left after dpkg -r"
  done
  left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)
  [ -z "$left" ] || fail "left after dpkg -r: $left"
fi
[ "$(host_state)" = "$host_before" ] ||
  fail "this machine's state of $package changed: '$host_before', now '$(host_state)'"

listing=$(unzip -Z1 "$zip")
for name in quibtask.exe quibpatch.exe quibchl.exe README.txt campaign-json.txt; do
  grep -qx "quibstrike-tools-$version-win64/$name" <<<"$listing" || fail "$name not in the zip"
done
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
web_zip=$dist/quibstrike-tools-$version-web.zip
listing=$(unzip -Z1 "$web_zip")
for name in index.html page.js style.css quibtask.js quibtask.wasm quibtask.wasm.js quibchl.js \
            quibchl.wasm quibchl.wasm.js LICENSE.txt LICENSE-font.txt; do
  grep -qx "quibstrike-tools-$version-web/$name" <<<"$listing" || fail "$name not in the web zip"
done
unzip -q "$web_zip" -d "$work"
grep -q "quibtask $version<" "$work/quibstrike-tools-$version-web/index.html" ||
  fail "the web zip's page names no version $version"
node tests/web/page_smoke.js "$work/quibstrike-tools-$version-web" >/dev/null ||
  fail "the web zip's page does not work opened from its folder"
echo "package test: $deb, $zip and $web_zip pass"
