#!/usr/bin/env bash
# Builds the Debian package from the build tree into a scratch folder and checks
# it as a user and as Debian would: its fields and files, lintian, the validators
# of desktops and manual pages, and that the program unpacked from it runs "/A"
# exactly as the built one does.
#
# usage: package_test.sh <cpack> <build dir> <built tarnwick> <fixtures dir>
set -euo pipefail
cpack=$1 build=$2 built=$3 fixtures=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- the package --------------------------------------------------------------
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb="$scratch/out/tarnwick_1.00_amd64.deb"
[ -f "$deb" ] || { ls -l "$scratch/out" >&2; echo "FAIL: no tarnwick_1.00_amd64.deb" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.00 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = database ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" == "The Tarnwick project <"*@*">" ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Homepage)" = https://github.com/tarnwick/tarnwick ] || fail "Homepage: $(field Homepage)"
depends=$(field Depends)
# From the shared libraries (compression included), and the two packages no library names.
for wanted in 'libc6 (>= ' 'libqt6core6 (>= ' 'libqt6gui6 (>= ' 'libqt6widgets6 (>= ' 'libstdc++6 (>= ' \
              'libzstd1' 'zlib1g' 'fonts-ipafont-gothic' 'qt6-translations-l10n' 'libc-l10n'; do
  [[ "$depends" == *"$wanted"* ]] || fail "Depends lacks $wanted: $depends"
done
[[ "$(field Recommends)" == *locales* ]] || fail "Recommends lacks the locales: $(field Recommends)"

description=$(field Description)
[ "$(echo "$description" | wc -l)" -ge 5 ] || fail "no long description: $description"
dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb --info"

# Exactly these files, nothing left over from the build or the tests.
id=io.github.tarnwick.Tarnwick
expected="./usr/bin/tarnwick
./usr/lib/systemd/user/tarnwick.service
./usr/lib/systemd/user/tarnwick.timer
./usr/lib/systemd/user/tarnwick@.service
./usr/lib/systemd/user/tarnwick@.timer
./usr/share/applications/$id.desktop
./usr/share/doc/tarnwick/README.ja.md
./usr/share/doc/tarnwick/README.md
./usr/share/doc/tarnwick/changelog.gz
./usr/share/doc/tarnwick/copyright
./usr/share/doc/tarnwick/docs/screenshots/about.png
./usr/share/doc/tarnwick/docs/screenshots/folder-chooser.png
./usr/share/doc/tarnwick/docs/screenshots/main.png
./usr/share/doc/tarnwick/docs/screenshots/options.png
./usr/share/doc/tarnwick/docs/screenshots/question.png
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/16x16/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/64x64/apps/$id.png
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/ja/man1/tarnwick.1.gz
./usr/share/man/man1/tarnwick.1.gz
./usr/share/metainfo/$id.metainfo.xml"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "files differ from the expected list:
$(diff <(echo "$expected") <(echo "$files"))"
owners=$(dpkg-deb --contents "$deb" | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || fail "files not owned by root: $owners"
perms=$(dpkg-deb --contents "$deb" | awk '{ print $1 }' | sort -u | tr '\n' ' ')
[ "$perms" = "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " ] || fail "unusual permissions: $perms"

# lintian: errors fail the test; everything it says is shown.
lintian --info --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
grep -q '^E: ' "$scratch/lintian.log" && fail "lintian reports errors"
grep -E '^[EWI]: ' "$scratch/lintian.log" >&2 || true

# --- the unpacked files ----------------------------------------------------------
root="$scratch/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"

out=$(desktop-file-validate "$share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
grep -qx 'Categories=Utility;Archiving;' "$share/applications/$id.desktop" \
  || fail "the desktop entry is not filed with the backup tools"

# Every picture and file the installed READMEs link to is installed beside them.
doc="$share/doc/tarnwick"
for readme in README.md README.ja.md; do
  grep -q 'docs/screenshots/' "$doc/$readme" || fail "$readme shows no picture"
  for target in $(grep -o '](\([^)#]*\))' "$doc/$readme" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:'); do
    [ -e "$doc/$target" ] || fail "$readme links to $target, which is not installed"
  done
done
out=$(appstreamcli validate --no-net --no-color "$share/metainfo/$id.metainfo.xml" 2>&1) \
  || fail "appstreamcli validate: $out"
echo "$out" | grep -E '^[EWI]: ' && fail "appstreamcli validate has more to say than pedantic notes"

# What "man -l" runs, at the width of a terminal, warnings on.
for page in man/man1/tarnwick.1.gz man/ja/man1/tarnwick.1.gz; do
  out=$(zcat "$share/$page" | preconv -e UTF-8 | groff -ww -z -man -Tutf8 -rLL=78n -rLT=78n 2>&1) \
    || fail "groff failed on $page: $out"
  [ -z "$out" ] || fail "groff warns about $page: $out"
done
for phrase in 'hidepid=invisible' '0600' 'journalctl \\-t tarnwick' '/A' '\\-\\-wait /A' 'KillMode=process' 'tarnwick@prod.timer' 'environment'; do
  for page in man/man1/tarnwick.1.gz man/ja/man1/tarnwick.1.gz; do
    # Read whole first: grep -q ends at its first match, and under pipefail the
    # SIGPIPE that zcat then gets on a long page would count as "not found".
    zcat "$share/$page" | grep -c -- "$phrase" >/dev/null || fail "$page does not mention $phrase"
  done
done

# --- the systemd units -----------------------------------------------------------
units="$root/usr/lib/systemd/user"
grep -qx 'ExecStart=/usr/bin/tarnwick --wait $TARNWICK_OPTIONS /A' "$units/tarnwick.service" \
  || fail "tarnwick.service does not run /usr/bin/tarnwick --wait /A"
grep -qx 'ExecStart=/usr/bin/tarnwick --settings "%E/Tarnwick/%i.conf" --wait $TARNWICK_OPTIONS /A' "$units/tarnwick@.service" \
  || fail "tarnwick@.service does not run its instance's settings file with --wait /A"
for unit in tarnwick.service tarnwick@.service; do
  grep -qx 'Type=oneshot' "$units/$unit" || fail "$unit is not a oneshot service"
  grep -qx 'UnsetEnvironment=DISPLAY WAYLAND_DISPLAY' "$units/$unit" || fail "$unit keeps the display"
  grep -qx 'EnvironmentFile=-%E/Tarnwick/environment' "$units/$unit" || fail "$unit reads no environment file"
done
grep -qx 'EnvironmentFile=-%E/Tarnwick/%i.environment' "$units/tarnwick@.service" \
  || fail "tarnwick@.service reads no environment file of its instance"
for unit in tarnwick.timer tarnwick@.timer; do
  grep -qx 'OnCalendar=\*-\*-\* 02:30:00' "$units/$unit" || fail "$unit does not run at 02:30"
  grep -qx 'Persistent=true' "$units/$unit" || fail "$unit does not make up a missed night"
done
# systemd-analyze looks for a unit's program where the unit names it; the package
# is only unpacked here, so the copies it checks name the unpacked program. The
# manual page is checked above. Any word from it fails the test.
mkdir -p "$scratch/verify" "$scratch/runtime"
for unit in tarnwick.service tarnwick.timer tarnwick@.service tarnwick@.timer; do
  sed "s|/usr/bin/tarnwick|$root/usr/bin/tarnwick|" "$units/$unit" >"$scratch/verify/$unit"
done
out=$(XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze verify --user --man=no "$scratch/verify"/* 2>&1) \
  || fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify says: $out"

# --- the unpacked program against the built one -------------------------------------
# The same settings, folders and stand-ins for both; only the program differs.
work="$scratch/run"
mkdir -p "$work/config/Tarnwick" "$work/bin" "$work/backup" "$work/cwd"
for standin in exp80 after-backup; do
  printf '#!/bin/sh\nTARNWICK_RECORD="%s" exec "%s" "$@"\n' "$work/$standin.record" "$fixtures/record-args" \
    >"$work/bin/$standin"
  chmod +x "$work/bin/$standin"
done
printf '[Startup]\nConnect0=scott\nConnect1=tiger\nDatabaseName=orcl\nFilePath=%s\nBatFilePath=after-backup\nOracleVer=02. ORACLE8 for Windows\n' \
  "$work/backup" >"$work/config/Tarnwick/Tarnwick.conf"

# Runs "/A" as cron would; leaves status, standard error and the stand-ins' records
# in $work/result-<name>, less what differs from run to run: process and pipe ids.
run_unattended() {
  local program=$1 name=$2 status=0
  rm -f "$work"/*.record
  (cd "$work/cwd" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" \
     PATH="$work/bin:/usr/bin:/bin" "$program" /A) 2>"$work/stderr" || status=$?
  for _ in $(seq 200); do
    [ -f "$work/exp80.record" ] && [ -f "$work/after-backup.record" ] && break
    sleep 0.05
  done
  # The export holds its dump file until it has ended; the next run must not find
  # it still held.
  local pid
  pid=$(sed -n 's/^stat=\([0-9]*\) .*/\1/p' "$work/exp80.record" 2>/dev/null)
  for _ in $(seq 200); do
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ] || break
    sleep 0.05
  done
  {
    echo "status=$status"
    sed 's/^/stderr: /' "$work/stderr"
    for record in exp80 after-backup; do
      echo "[$record]"
      grep -v '^stat=' "$work/$record.record" 2>/dev/null | sed 's/pipe:\[[0-9]*\]/pipe/' \
        || echo "(never started)"
    done
  } >"$work/result-$name"
}
run_unattended "$built" built
run_unattended "$root/usr/bin/tarnwick" unpacked
grep -qx 'status=0' "$work/result-built" || fail "the built program's run: $(cat "$work/result-built")"
grep -qx "arg=FILE=$work/backup/Exp80_scott.dmp" "$work/result-built" \
  || fail "the built program's export: $(cat "$work/result-built")"
diff -u "$work/result-built" "$work/result-unpacked" >&2 || fail "the unpacked program runs /A differently"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "package checked: $deb"
