#!/usr/bin/env bash
# The package for agents' PCs: built from this build folder, checked with
# dpkg-deb and lintian, extracted into a temporary root (nothing installed
# system-wide), and the extracted programs run from there.
#   tst_package.sh BUILD_DIR      (on an X server: tests/support/on-display)
set -uo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$tmp"/out/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no package made"; exit 1; }

# --- control data ------------------------------------------------------------
info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quorvane ] && pass "package name" || fail "package name: $(field Package)"
depends=$(field Depends)
# Computed from the shared libraries, so the libraries we link appear.
for lib in libqt6widgets6 libzmq5 libmariadb3 libc6; do
  [[ ",$depends" == *", $lib "* || ",$depends" == *",$lib "* ]] && pass "depends on $lib" ||
    fail "Depends lacks $lib: $depends"
done
grep -q '^ *[0-9]* bytes, *[0-9]* lines *conffiles' <<<"$info" || fail "no conffiles in the control archive"
mkdir -p "$tmp/control"
dpkg-deb --control "$deb" "$tmp/control"
grep -qx '/etc/quorvane/HKLM.reg' "$tmp/control/conffiles" && pass "HKLM.reg is a conffile" ||
  fail "HKLM.reg is not a conffile"

# --- contents ----------------------------------------------------------------
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/files"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
priv=/usr/lib/$multiarch/quorvane
expected=(
  /usr/bin/quorvane_host
  /usr/bin/quorvane_send
  "$priv/libdQuorvane_OCX.so"
  "$priv/libqv_platform.so"
  /usr/share/applications/quorvane.desktop
  /usr/share/icons/hicolor/scalable/apps/quorvane.svg
  /usr/share/doc/quorvane/copyright
  /usr/share/doc/quorvane/changelog.gz
  /usr/share/man/man1/quorvane_host.1.gz
  /etc/quorvane/HKLM.reg
)
# The viewer and its page, when this build has them.
[ -x "$build/bin/dRX730_Remote" ] &&
  expected+=(/usr/bin/dRX730_Remote "$priv/dRX730_Remote" "$priv/RX730_Remot"
             /usr/share/man/man1/dRX730_Remote.1.gz)
for f in "${expected[@]}"; do
  grep -qx "$f" "$tmp/files" && pass "contains $f" || fail "missing $f"
done
if grep -E '/(cti_sim|tst_[^/]*|bench_[^/]*)$|/tests/|test-db|test-home' "$tmp/files"; then
  fail "test or simulator files in the package (above)"
else
  pass "nothing from the test tree"
fi

# --- the database password ----------------------------------------------------
# Only the settings file holds it, root's and not for everyone to read; the
# postinst gives the file to the agents' group.
mode=$(dpkg-deb --contents "$deb" | awk '$6 == "./etc/quorvane/HKLM.reg" {print $1, $2}')
[ "$mode" = "-rw-r----- root/root" ] && pass "HKLM.reg is 0640 root" || fail "HKLM.reg: $mode"
grep -q 'chown root:"$group" "$settings"' "$tmp/control/postinst" 2>/dev/null &&
  grep -q '^group=quorvane-agents$' "$tmp/control/postinst" &&
  pass "postinst gives HKLM.reg to quorvane-agents" || fail "postinst does not set the group"
mkdir -p "$tmp/scan"
dpkg-deb -x "$deb" "$tmp/scan"
secret=$(sed -n 's/^"DB_Password"="\(.*\)"\r\{0,1\}$/\1/p' "$tmp/scan/etc/quorvane/HKLM.reg")
if [ -z "$secret" ]; then
  fail "the packaged HKLM.reg holds no DB_Password"
else
  leaks=""
  while IFS= read -r f; do
    [ "$f" = "$tmp/scan/etc/quorvane/HKLM.reg" ] && continue
    if [[ "$f" == *.gz ]]; then out=$(gzip -dc "$f" | strings -a); else out=$(strings -a "$f"); fi
    grep -qF -- "$secret" <<<"$out" && leaks+=" ${f#$tmp/scan}"
  done < <(find "$tmp/scan" -type f)
  [ -z "$leaks" ] && pass "no packaged file but HKLM.reg holds the password" ||
    fail "the password is in:$leaks"
fi

# --- lintian -----------------------------------------------------------------
if command -v lintian >/dev/null 2>&1; then
  if lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1; then
    pass "lintian reports no error"
  else
    cat "$tmp/lintian.log"; fail "lintian errors"
  fi
else
  fail "lintian is not installed (scripts/setup installs it)"
fi

# --- the extracted programs ---------------------------------------------------
root=$tmp/root
dpkg-deb -x "$deb" "$root"
host=$root/usr/bin/quorvane_host
# The platform library comes from the extracted tree, not from the build.
platform=$(realpath -m "$(ldd "$host" | awk '/libqv_platform/ {print $3}')")
[ "$platform" = "$root$priv/libqv_platform.so" ] && pass "host loads the extracted platform library" ||
  fail "host loads libqv_platform from '$platform'"

mkdir -p "$tmp/home" "$tmp/logs"
export HOME=$tmp/home QV_LOG_DIR=$tmp/logs
export QV_REGISTRY_HKCU=$tmp/home/HKCU.reg QV_REGISTRY_HKLM=$root/etc/quorvane/HKLM.reg
unset LD_LIBRARY_PATH
# First start of a new user: no registration yet.
timeout 60 "$host" --init --events "$tmp/events" --screenshot "$tmp/host.png" --quit-after 0 \
  >"$tmp/host.log" 2>&1
rc=$?
[ $rc -eq 0 ] && pass "host exits 0" || { cat "$tmp/host.log"; fail "host exit code $rc"; }
# Each line: date, time, then what happened.
events=$(sed 's/^[0-9-]* [0-9:.]* //' "$tmp/events" 2>/dev/null)
grep -q '^DllRegisterServer hr=0x00000000' <<<"$events" && pass "first start registers the control" ||
  fail "no registration: $events"
grep -qF "from $root$priv/libdQuorvane_OCX.so" <<<"$events" &&
  pass "control created from the extracted library" || fail "control not from the extracted tree: $events"
grep -qx 'Agent_Init S_OK' <<<"$events" && pass "Agent_Init" || fail "Agent_Init: $events"
grep -qF "$root$priv/libdQuorvane_OCX.so" "$QV_REGISTRY_HKCU" && pass "registration stored for the user" ||
  fail "registration not in $QV_REGISTRY_HKCU"
if [ -s "$tmp/host.png" ] && [ "$(head -c 8 "$tmp/host.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; then
  pass "screenshot written"
  [ -n "${QV_PACKAGE_SHOT:-}" ] && cp "$tmp/host.png" "$QV_PACKAGE_SHOT"
else
  fail "no screenshot"
fi
# A second start finds the registration and does not register again.
timeout 60 "$host" --init --events "$tmp/events2" --quit-after 0 >/dev/null 2>&1
grep -q '^DllRegisterServer' "$tmp/events2" && fail "second start registered again" ||
  pass "second start keeps the registration"

# The viewer the console starts beside the host is a link to the private
# folder, where its page lies beside its real file.
if [ -x "$build/bin/dRX730_Remote" ]; then
  viewer=$(realpath -m "$root/usr/bin/dRX730_Remote")
  [ "$viewer" = "$root$priv/dRX730_Remote" ] && [ -x "$viewer" ] && [ -f "$root$priv/RX730_Remot" ] &&
    pass "viewer beside the host reaches its page" || fail "viewer link: $viewer"
fi

echo "$failures failure(s)"
[ $failures -eq 0 ]
