#!/usr/bin/env bash
# Installs into a scratch prefix and builds the Debian package, then checks what they hold: the
# program (which must run), the desktop entry (valid), the icon, the manual page, the licence and the
# software centres' metainfo (valid); the package passes lintian.
set -u
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_tree() { # root, label
  local root="$1" what="$2"
  for f in bin/qelm lib/qelm/modules/qelm-import.so share/applications/qelm.desktop share/icons/hicolor/scalable/apps/qelm.svg share/man/man1/qelm.1.gz share/doc/qelm/copyright \
           share/metainfo/org.qelm.Qelm.metainfo.xml; do
    checks=$((checks + 1))
    [ -s "$root/$f" ] || fail "$what lacks $f"
  done
  checks=$((checks + 1))
  "$root/bin/qelm" --version | grep -q '^qelm ' || fail "$what: the installed qelm does not run"
  checks=$((checks + 1))
  printf 'import %s\nsnapshot %s\n' "$work/tone.flac" "$work/snap-$what" | "$root/bin/qelm" --batch - > /dev/null 2>&1 &&
    grep -qx 'newvlab_000=tone.flac 0:00.000' "$work/snap-$what/state.txt" || fail "$what: the installed qelm does not import"
  checks=$((checks + 1))
  # Hints count too: a second main category lists the program twice in menus.
  validation=$(desktop-file-validate "$root/share/applications/qelm.desktop" 2>&1) && [ -z "$validation" ] ||
    fail "$what: desktop entry not valid: $validation"
  checks=$((checks + 1))
  grep -qx 'StartupWMClass=Qelm' "$root/share/applications/qelm.desktop" || fail "$what: desktop entry window class"
  checks=$((checks + 1))
  grep -Eq '^MimeType=(.*;)?audio/x-wav;(.*;)?audio/flac;(.*;)?audio/mpeg;' "$root/share/applications/qelm.desktop" || fail "$what: desktop entry MIME types"
  checks=$((checks + 1))
  # The software centres' listing: valid, with no warning (infos and pedantic notes are allowed).
  validation=$(appstreamcli validate --no-net --no-color "$root/share/metainfo/org.qelm.Qelm.metainfo.xml" 2>&1)
  status=$?
  { [ "$status" -eq 0 ] && ! echo "$validation" | grep -q '^[EW]:'; } || fail "$what: metainfo not valid: $validation"
  checks=$((checks + 1))
  man -l "$root/share/man/man1/qelm.1.gz" > /dev/null 2>&1 || [ ! -x "$(command -v man)" ] || fail "$what: manual page does not format"
}

sox -R -n -r 48000 -c 2 "$work/tone.flac" synth 1 sine 440
cmake --install "$build" --prefix "$work/prefix" > /dev/null || fail "cmake --install"
check_tree "$work/prefix" "install"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" > cpack.log 2>&1) || { fail "cpack"; cat "$work/cpack.log"; }
deb=$(ls "$work"/*.deb 2>/dev/null | head -1)
if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$work/root"
  check_tree "$work/root/usr" "package"
  checks=$((checks + 1))
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$depends" | grep -q 'libqt6widgets6' && echo "$depends" | grep -q 'qt6-qpa-plugins' &&
    echo "$depends" | grep -q 'libsndfile1' && echo "$depends" | grep -q 'libavformat' || fail "package dependencies: $depends"
  # Debian's own checks: no error and no warning.
  checks=$((checks + 1))
  findings=$(lintian --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1)
  status=$?
  findings=$(echo "$findings" | grep -v 'running with root privileges')
  [ "$status" -eq 0 ] && [ -z "$findings" ] || fail "lintian (status $status): $findings"
else
  fail "no package built"
fi
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
