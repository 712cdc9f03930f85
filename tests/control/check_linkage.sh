#!/bin/sh
# The control and the programs share the platform library instead of holding
# copies of it, find it relative to themselves, and the control exports only
# its five entry points.
#   check_linkage.sh NM READELF PLATFORM CONTROL [PROGRAM...]
set -eu
export LC_ALL=C
nm=$1 readelf=$2 platform=$3 control=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# Defined dynamic symbols, less the markers the linker puts in every file.
exports() {
  "$nm" -D --defined-only --format=posix "$1" | grep -vE '^(__bss_start|_edata|_end) '
}

exports "$control" | awk '{print $1}' | sort >"$tmp/exports"
printf '%s\n' DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer \
  DllUnregisterServer >"$tmp/expected"
if ! cmp -s "$tmp/expected" "$tmp/exports"; then
  echo "$control exports other symbols than its entry points:"
  diff "$tmp/expected" "$tmp/exports" | head -20
  fail=1
fi

# The platform's own functions and data; inline and template code (weak
# symbols) may be instantiated by every user and is left out.
exports "$platform" | awk '$2 ~ /^[TDBR]$/ {print $1}' |
  sort -u >"$tmp/platform"
if [ ! -s "$tmp/platform" ]; then
  echo "$platform defines no symbols"
  exit 1
fi
soname=$("$readelf" -d "$platform" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')

for f in "$control" "$@"; do
  "$readelf" -d "$f" >"$tmp/dynamic"
  if ! grep -q "(NEEDED).*\[$soname\]" "$tmp/dynamic"; then
    echo "$f does not link $soname"
    fail=1
  fi
  if ! grep -q '(RUNPATH).*\$ORIGIN' "$tmp/dynamic"; then
    echo "$f has no \$ORIGIN-relative run path"
    fail=1
  fi
  "$nm" --defined-only --format=posix "$f" 2>/dev/null | awk '{print $1}' | sort -u >"$tmp/defined"
  if [ ! -s "$tmp/defined" ]; then
    echo "$f has no symbol table to check"
    fail=1
  fi
  comm -12 "$tmp/platform" "$tmp/defined" >"$tmp/copies"
  if [ -s "$tmp/copies" ]; then
    echo "$f holds its own copy of $(wc -l <"$tmp/copies") platform symbols, e.g.:"
    head -5 "$tmp/copies"
    fail=1
  fi
done
exit $fail
