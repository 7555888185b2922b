#!/usr/bin/env bash
# Builds the Debian package of a build folder, unpacks it into a scratch
# root and checks what it installs: the files in their places (the same as
# `cmake --install` puts there), the package's dependencies, the desktop
# entry and the AppStream metainfo through their validators, the icon sizes,
# the copyright, changelog and manual page, and lintian on the package. The
# installed type of knowledge bases must be recognized by their mark
# (scripts/mime-check.sh). Then starts the installed program as the desktop
# entry does, under Xvfb with a fresh home: the launcher must make ~/LORIVEX
# with RefFile and the documents and the main window must show; started again
# with a knowledge base, as a double-click in a file manager starts it, it
# must open that file. Prints the installed tree.
#   scripts/install-check.sh <build folder>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/xwindow.sh"
build=$(cd "$1" && pwd)
id=org.lorivex.Lorivex
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate appstreamcli lintian \
  Xvfb xdotool identify sqlite3; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is not installed (bash scripts/setup.sh test installs it)"; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The package, unpacked as dpkg would put it.
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
  { echo "cpack failed:"; cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/package/lorivex_*_*.deb)
[ -f "$deb" ] || { echo "no lorivex_<version>_<arch>.deb made:"; cat "$work/cpack.log"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"

# What the package asks of Debian 12 for the program to run.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
# The readers of the reading process come from dpkg-shlibdeps too.
for p in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libsqlite3-0 xdg-utils fonts-noto-cjk \
  libpoppler-qt6-3 libzip4 libuchardet0 libxml2 libtesseract5 liblept5; do
  [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "Depends lacks $p: $depends"
done
for p in qt6-translations-l10n fcitx5 fcitx5-mozc fcitx5-frontend-qt6 tesseract-ocr-jpn tesseract-ocr-eng; do
  [[ ", $recommends," == *", $p,"* ]] || fail "Recommends lacks $p: $recommends"
done

# Every file in its place; the launcher, the program and its reading process
# executable.
expected=(bin/lorivex libexec/lorivex/lorivex libexec/lorivex/lorivex-extract
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml
  share/icons/hicolor/scalable/apps/$id.svg
  "share/doc/lorivex/Readme.txt" "share/doc/lorivex/LORIVEX 機能仕様.txt"
  share/doc/lorivex/copyright share/doc/lorivex/changelog.Debian.gz share/man/man1/lorivex.1.gz
  share/lintian/overrides/lorivex)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for file in "${expected[@]}"; do
  [ -f "$usr/$file" ] || fail "not installed: /usr/$file"
done
[ -x "$usr/bin/lorivex" ] && [ -x "$usr/libexec/lorivex/lorivex" ] && [ -x "$usr/libexec/lorivex/lorivex-extract" ] ||
  fail "the launcher, the program or its reading process is not executable"
# The installed reading process reads a file by itself (a stripped build, its
# libraries found by the system's loader).
printf '日本語の本文\n' >"$work/sample.txt"
[ "$("$usr/libexec/lorivex/lorivex-extract" "$work/sample.txt" | sed -n 4p)" = "日本語の本文" ] ||
  fail "the installed lorivex-extract did not read a text file"
actual=$(cd "$usr" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "the package holds other files than expected: $(diff <(echo "$wanted") <(echo "$actual"))"
for doc in Readme.txt "LORIVEX 機能仕様.txt"; do
  cmp -s "$root/docs/$doc" "$usr/share/doc/lorivex/$doc" || fail "/usr/share/doc/lorivex/$doc differs from docs/"
done
for size in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# cmake --install puts the same files in the same places.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { echo "cmake --install failed:"; cat "$work/install.log"; exit 1; }
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$actual" ] || fail "cmake --install and the package differ: $(diff <(echo "$actual") <(echo "$installed"))"

# The license, the package's changelog (its entry is this version) and the
# manual page.
cmp -s "$root/packaging/copyright" "$usr/share/doc/lorivex/copyright" || fail "/usr/share/doc/lorivex/copyright differs from packaging/"
[ ! -e /usr/share/common-licenses/GPL-3 ] || cmp -s "$root/LICENSE" /usr/share/common-licenses/GPL-3 ||
  fail "LICENSE is not the GNU GPL, version 3"
zcat "$usr/share/doc/lorivex/changelog.Debian.gz" >"$work/changelog"
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] || fail "the changelog's last entry is not $version"
zcmp -s "$usr/share/man/man1/lorivex.1.gz" "$root/packaging/lorivex.1" || fail "the manual page differs from packaging/lorivex.1"
# Every warning and error of lintian fails; the tags it was told to leave
# unsaid (packaging/lorivex.lintian-overrides) are listed as O: lines.
if lintian --fail-on none --pedantic --show-overrides "$deb" >"$work/lintian.log" 2>&1; then
  grep -v '^running with root privileges' "$work/lintian.log" || true
  if grep -qE '^[EW]: ' "$work/lintian.log"; then fail "lintian: $(grep -E '^[EW]: ' "$work/lintian.log" | tr '\n' ' ')"; fi
else
  fail "lintian did not run: $(cat "$work/lintian.log")"
fi

desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
for tag in name summary p; do
  grep -q "<$tag xml:lang=\"ja\">" "$usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo has no Japanese <$tag>"
done
# The installed tree as a whole: the metainfo's desktop entry is there.
appstreamcli validate-tree --no-net "$usr" || fail "appstreamcli validate-tree"
grep -qx 'MimeType=application/x-lorivex-knowledge-base;' "$usr/share/applications/$id.desktop" ||
  fail "the desktop entry does not take knowledge bases"
bash "$root/scripts/mime-check.sh" "$usr/share/mime/packages/$id.xml" || fail "the type of knowledge bases"

# Started as the desktop entry starts it, with nothing but the installed tree
# on PATH before the system's, a fresh home and a display.
start_xvfb "$work"
exec_line=$(sed -n 's/^Exec=//p' "$usr/share/applications/$id.desktop")
[[ $exec_line == *' %f' ]] || fail "the desktop entry passes no file: Exec=$exec_line"
mkdir -p "$work/home"
# Started as the desktop starts it: the Exec line split into words, its %f
# left out without a file and replaced by the file's path with one.
start_as_desktop() {
  local words=()
  read -r -a words <<<"$exec_line"
  local args=()
  for word in "${words[@]}"; do
    if [ "$word" = %f ]; then
      [ $# -gt 0 ] && args+=("$1")
    else
      args+=("$word")
    fi
  done
  (cd "$work/home" && exec env -i PATH="$usr/bin:/usr/bin:/bin" HOME="$work/home" DISPLAY="$DISPLAY" \
    LANG=C.UTF-8 "${args[@]}") >"$work/app.log" 2>&1 &
  app_pid=$!
}
start_as_desktop
if ! wait_for_main_window "$app_pid"; then
  fail "the installed program showed no main window"
  cat "$work/app.log"
else
  folder="$work/home/LORIVEX"
  [ "$(readlink -f "/proc/$app_pid/cwd")" = "$folder" ] || fail "the program is not running in ~/LORIVEX"
  [ -d "$folder/RefFile" ] || fail "~/LORIVEX/RefFile not made"
  for doc in Readme.txt "LORIVEX 機能仕様.txt"; do
    cmp -s "$root/docs/$doc" "$folder/$doc" || fail "~/LORIVEX/$doc not copied"
  done
  grep -q '^LORIVEX: made the program folder ' "$work/app.log" || fail "the launcher did not say it made the folder"
fi
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=

# Started with a knowledge base: the program holds the file open.
kb="$work/files/知識 ベース.mdb"
mkdir -p "$work/files"
sqlite3 "$kb" "PRAGMA application_id = $((0x4C525658)); PRAGMA user_version = 1;
CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation TEXT);
CREATE TABLE RefDoc (Name TEXT, Object_ID TEXT, Explanation TEXT);
CREATE TABLE RefFile (Name TEXT, Object_ID TEXT, Explanation TEXT);
CREATE TABLE OpenApp (AppName TEXT, Path TEXT);
CREATE TABLE Link (Link_Object_ID TEXT, Object_ID TEXT);
CREATE TABLE Category_ID (Category_ID TEXT, Name TEXT);
CREATE TABLE Category (Category_ID TEXT, Object_ID TEXT);
INSERT INTO Main VALUES ('用語', 'M-270101-001', '定義');"
start_as_desktop "$kb"
if ! wait_for_main_window "$app_pid"; then
  fail "the installed program showed no main window when started with a knowledge base"
  cat "$work/app.log"
else
  opened=
  for _ in $(seq 1 100); do
    for fd in /proc/"$app_pid"/fd/*; do
      [ "$(readlink "$fd")" = "$kb" ] && opened=yes
    done
    [ -n "$opened" ] && break
    sleep 0.1
  done
  [ -n "$opened" ] || fail "the program started with a knowledge base did not open it"
  [ "$(readlink -f "/proc/$app_pid/cwd")" = "$work/home/LORIVEX" ] ||
    fail "the program started with a knowledge base is not running in ~/LORIVEX"
fi

echo "the installed tree (dpkg -x of $(basename "$deb")):"
(cd "$work/root" && find . | sort)
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package installs the program, its launcher, desktop entry, type of knowledge bases, icons, metainfo, documents, copyright, changelog and manual page, lintian finds nothing; the installed program starts in ~/LORIVEX, also with a knowledge base to open"
