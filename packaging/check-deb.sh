#!/usr/bin/env bash
# Installs a travo .deb into a scratch dpkg root (no change to this system)
# and checks it: the files are where they belong, `travo --version` answers,
# a headless scripted session from the installed data reaches the ephemeris,
# a normal user's site and Delta-T go to their own configuration directory,
# and root's to root's (the installed /usr unchanged),
# the path viewer travo-paths is installed beside the program and draws with
# the installed world map, a normal user's import with travo-mkdata lands in
# their own data directory and its bodies are found in a session, and the
# manual page renders.
#   packaging/check-deb.sh travo_VERSION_ARCH.deb
set -euo pipefail
DEB=$(realpath "${1:?usage: check-deb.sh DEB}")
ROOT=$(mktemp -d /tmp/travo-deb-root.XXXXXX)
RUN=$(mktemp -d /tmp/travo-deb-run.XXXXXX)
trap 'rm -rf "$ROOT" "$RUN"' EXIT

mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status"
fail() { echo "check-deb: $*" >&2; exit 1; }

# Every dependency is a package of the archive, so `apt install ./travo*.deb`
# on a fresh machine can fetch it.
for dep in $(dpkg-deb -f "$DEB" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g'); do
  apt-cache show "$dep" >/dev/null 2>&1 || fail "dependency $dep is not in the archive"
done

# The scratch root has no other packages: the dependencies are this system's.
dpkg --root="$ROOT" --force-depends --force-script-chrootless -i "$DEB" >"$RUN/dpkg.log" 2>&1 ||
  { cat "$RUN/dpkg.log" >&2; fail "dpkg -i failed"; }
[ -x "$ROOT/usr/bin/travo" ] || fail "no /usr/bin/travo"
[ -x "$ROOT/usr/bin/travo-paths" ] || fail "no /usr/bin/travo-paths (the path viewer)"
for d in BIN ASC IMG CFG; do
  [ -d "$ROOT/usr/share/travo/$d" ] || fail "no /usr/share/travo/$d"
done
[ -f "$ROOT/usr/share/man/man1/travo.1.gz" ] || fail "no manual page"

VERSION=$(dpkg-deb -f "$DEB" Version)
[ "$(env -u TRAVO11DIR "$ROOT/usr/bin/travo" --version)" = "travo $VERSION" ] ||
  fail "travo --version does not say $VERSION"

# From an empty directory, without TRAVO11DIR: the data must come from
# <prefix>/share/travo.
(cd "$RUN" && env -u TRAVO11DIR "$ROOT/usr/bin/travo" --headless --dump out \
  --keys-text "{Enter}{Enter}12024.0315{Enter}1{Enter} {Esc}{Esc}") ||
  fail "the scripted session failed"
grep -q "TT:  2024/03/16" "$RUN"/out/screen-*.txt || fail "no ephemeris of 2024/03/16 on the screens"
[ -s "$RUN/FINAL.SLF" ] || fail "the session wrote no FINAL.SLF"

# An ordinary user of the installed package (root checks run as nobody):
# /usr/share/travo is not theirs, so changing the site (G on the world map of
# the graphic view) and the custom Delta-T (D, C) writes their own copies in
# $XDG_CONFIG_HOME/travo (here HOME/.config/travo) and leaves the installed
# files as they were.
USERDIR=$(mktemp -d /tmp/travo-deb-user.XXXXXX)
trap 'rm -rf "$ROOT" "$RUN" "$USERDIR"' EXIT
mkdir -p "$USERDIR/home" "$USERDIR/run"
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv (util-linux) is needed to run as a normal user"
  chmod 755 "$ROOT" "$USERDIR"
  chown 65534:65534 "$USERDIR/home" "$USERDIR/run"
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
SHIPPED=$(cat "$ROOT/usr/share/travo/CFG/GEOLOC.CRD" "$ROOT/usr/share/travo/CFG/DELTAT.COF" | md5sum)
# A session that sets a custom Delta-T (70 s) and picks a site on the world
# map, run in DIR/run with HOME=DIR/home (the command prefix after WHO, e.g.
# setpriv, chooses the user); both settings must land in DIR/home/.config/travo.
settings_session() {
  local dir=$1 who=$2
  shift 2
  (cd "$dir/run" && "$@" env -u TRAVO11DIR -u XDG_CONFIG_HOME HOME="$dir/home" \
    "$ROOT/usr/bin/travo" --headless --keys-text \
    "{Enter}{Enter}12024.0315{Enter}1{Enter}DC70{Enter}{Enter}{Enter}WG{GfxMove 300,100}{GfxClick 300,100}{GfxRightClick 200,150}{Esc}") \
    >"$dir/log" 2>&1 || { cat "$dir/log" >&2; fail "the session as $who failed"; }
  local conf="$dir/home/.config/travo"
  [ "$(head -1 "$conf/DELTAT.COF" 2>/dev/null)" = "70" ] ||
    fail "the custom Delta-T of $who was not written to $conf/DELTAT.COF"
  grep -q "Custom Site" "$conf/GEOLOC.CRD" 2>/dev/null || fail "the site of $who was not written to $conf/GEOLOC.CRD"
}
settings_session "$USERDIR" "a normal user" "${AS_USER[@]}"
[ "$(cat "$ROOT/usr/share/travo/CFG/GEOLOC.CRD" "$ROOT/usr/share/travo/CFG/DELTAT.COF" | md5sum)" = "$SHIPPED" ] ||
  fail "the installed CFG files were changed"

# A normal user's own catalogue: the installed travo-mkdata imports a small
# MPCORB.DAT.gz (one numbered and one unnumbered body) into
# $XDG_DATA_HOME/travo (here HOME/.local/share/travo), and a session of the
# installed travo finds the unnumbered body by its designation in the library
# read before the installed one, whose file stays as it was.
[ -x "$ROOT/usr/bin/travo-mkdata" ] || fail "no /usr/bin/travo-mkdata (the importer)"
for m in travo-mkdata travo-paths; do
  [ -f "$ROOT/usr/share/man/man1/$m.1.gz" ] || fail "no manual page of $m"
done
LIBUSER=$(mktemp -d /tmp/travo-deb-lib.XXXXXX)
trap 'rm -rf "$ROOT" "$RUN" "$USERDIR" "$LIBUSER"' EXIT
mkdir -p "$LIBUSER/home" "$LIBUSER/run"
cat > "$LIBUSER/MPCORB.DAT" <<'MPCORB'
00433   10.31  0.46 K2289 358.82126  178.93251  304.29106   10.82796  0.2227328  0.55975828   1.4581505  0 MPO700000  1200  20 1990-2022 0.55 M-v 3Eh MPCLINUX   0000 (433) Eros                  20220801
K22O15U 11.00  0.15 K2289  45.72017  341.10952  191.71742   17.63150  0.3336182  0.16117243   3.3440715  9 MPO700000  1200  20 1990-2022 0.55 M-v 3Eh MPCLINUX   0000 2022 OU15                   20220801
MPCORB
gzip -9n "$LIBUSER/MPCORB.DAT"
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$LIBUSER"
  chmod 644 "$LIBUSER/MPCORB.DAT.gz"
  chown 65534:65534 "$LIBUSER/home" "$LIBUSER/run"
fi
INSTALLED_LIB=$(md5sum < "$ROOT/usr/share/travo/BIN/ASTEREL2.BIN")
(cd "$LIBUSER/run" && "${AS_USER[@]}" env -u XDG_DATA_HOME HOME="$LIBUSER/home"   "$ROOT/usr/bin/travo-mkdata" --mpcorb "$LIBUSER/MPCORB.DAT.gz") >"$LIBUSER/mkdata.log" 2>&1 ||
  { cat "$LIBUSER/mkdata.log" >&2; fail "travo-mkdata --mpcorb as a normal user failed"; }
[ -s "$LIBUSER/home/.local/share/travo/BIN/ASTEREL2.BIN" ] ||
  { cat "$LIBUSER/mkdata.log" >&2; fail "travo-mkdata wrote no library to the user's ~/.local/share/travo/BIN"; }
(cd "$LIBUSER/run" && "${AS_USER[@]}" env -u TRAVO11DIR -u XDG_DATA_HOME HOME="$LIBUSER/home"   "$ROOT/usr/bin/travo" --headless --dump out --keys-text "{Enter}{Enter}8K22O15U{Enter}{Enter}{Enter}{Enter}")   >"$LIBUSER/session.log" 2>&1 || { cat "$LIBUSER/session.log" >&2; fail "the session with the user's library failed"; }
grep -q "2022 OU15 " "$LIBUSER"/run/out/screen-*.txt ||
  fail "the session did not show 2022 OU15 from the user's library"
[ "$(md5sum < "$ROOT/usr/share/travo/BIN/ASTEREL2.BIN")" = "$INSTALLED_LIB" ] ||
  fail "the installed asteroid library was changed"

# Root, who may write anywhere: the installed data folder is the package's,
# not root's, so root's site and Delta-T go to root's own settings folder
# (here HOME/.config/travo) and nothing under the installed /usr changes.
if [ "$(id -u)" -eq 0 ]; then
  ROOTRUN=$(mktemp -d /tmp/travo-deb-rootrun.XXXXXX)
  trap 'rm -rf "$ROOT" "$RUN" "$USERDIR" "$LIBUSER" "$ROOTRUN"' EXIT
  mkdir -p "$ROOTRUN/home" "$ROOTRUN/run"
  usr_state() { (cd "$ROOT" && find usr -printf '%p %y %m %s\n' | sort && find usr -type f -exec md5sum {} + | sort); }
  USR_BEFORE=$(usr_state | md5sum)
  settings_session "$ROOTRUN" root
  [ "$(usr_state | md5sum)" = "$USR_BEFORE" ] || fail "the session as root changed the installed /usr"
else
  echo "check-deb: not run as root: the check of a session as root is skipped" >&2
fi

# The path viewer from an empty directory: it finds the installed world map
# (no "graticule alone" fallback) and writes its picture.
mkdir -p "$RUN/paths"
(cd "$RUN/paths" && env -u TRAVO11DIR "$ROOT/usr/bin/travo-paths" --png paths.png) \
  >"$RUN/paths.log" 2>&1 || { cat "$RUN/paths.log" >&2; fail "travo-paths failed"; }
grep -q "graticule alone" "$RUN/paths.log" && { cat "$RUN/paths.log" >&2; fail "travo-paths found no world map"; }
[ -s "$RUN/paths/paths.png" ] || fail "travo-paths wrote no picture"
file -b "$RUN/paths/paths.png" 2>/dev/null | grep -q PNG || [ "$(head -c 4 "$RUN/paths/paths.png" | tail -c 3)" = "PNG" ] ||
  fail "travo-paths' picture is not a PNG"

if command -v man >/dev/null; then
  man -l "$ROOT/usr/share/man/man1/travo.1.gz" 2>/dev/null | grep -q "high-precision" ||
    fail "the manual page does not render"
fi
echo "check-deb: $(basename "$DEB") installs and runs"
