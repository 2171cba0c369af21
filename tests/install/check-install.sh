#!/bin/sh
# check-install.sh BUILD: installs the build into a scratch prefix and packs it as a .deb; checks the
# layout, the desktop entry, the metainfo, and that the installed program finds its data and writes
# only into its XDG folder.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/skillwright share/skillwright/data/skills.xml share/skillwright/data/messages.bfs \
         share/skillwright/data/scripts.bfs share/applications/skillwright.desktop \
         share/metainfo/net.northgale.skillwright.metainfo.xml share/icons/hicolor/scalable/apps/skillwright.svg \
         share/icons/hicolor/48x48/apps/skillwright.png share/icons/hicolor/128x128/apps/skillwright.png \
         share/icons/hicolor/256x256/apps/skillwright.png share/man/man1/skillwright.1 \
         libexec/skillwright/skw-gamesite share/skillwright/demo-site/accounts.ini; do
  [ -s "$scratch/usr/$f" ] || fail "missing $f"
done
desktop-file-validate "$scratch/usr/share/applications/skillwright.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$scratch/usr/share/metainfo/net.northgale.skillwright.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$scratch/usr/share/metainfo/net.northgale.skillwright.metainfo.xml" >&2 ||
  fail "metainfo"
grep -q '^\.SH OPTIONS AND COMMANDS' "$scratch/usr/share/man/man1/skillwright.1" || fail "manual page"
grep -q 'character list' "$scratch/usr/share/man/man1/skillwright.1" || fail "manual page commands"
file -b "$scratch/usr/share/icons/hicolor/128x128/apps/skillwright.png" 2>/dev/null | grep -q '128 x 128' ||
  ! command -v file >/dev/null || fail "icon size"

# The installed program reads its shipped data and keeps its own files out of the prefix.
chmod -R a-w "$scratch/usr"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
      "$scratch/usr/bin/skillwright" skills history) || fail "installed program: $out"
echo "$out" | grep -q '^current skill database version: ' || fail "installed program output: $out"
[ -f "$scratch/home/data/skillwright/settings.dat" ] || fail "no settings in the XDG folder"
[ ! -e "$scratch/usr/bin/settings.dat" ] || fail "wrote into the prefix"
chmod -R u+w "$scratch/usr"

# The package: the same layout under /usr, with the runtime libraries' packages as dependencies.
(cd "$build" && cpack -G DEB -B "$scratch/pkg" >/dev/null) || fail "cpack"
deb=$(ls "$scratch"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libcurl4 libexpat1; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
dpkg-deb -x "$deb" "$scratch/root"
for f in usr/bin/skillwright usr/share/skillwright/data/skills.xml usr/share/applications/skillwright.desktop \
         usr/share/metainfo/net.northgale.skillwright.metainfo.xml; do
  [ -s "$scratch/root/$f" ] || fail "package lacks $f"
done
echo "check-install: ok ($(basename "$deb"))"
