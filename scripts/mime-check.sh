#!/usr/bin/env bash
# Checks the type that the desktop gives LORIVEX's knowledge bases: with the
# shared-mime-info package file installed beside the system's types, as the
# package puts it, a knowledge base (an SQLite file marked "LRVX") is
# application/x-lorivex-knowledge-base whatever its name, and any other file
# named .mdb (an SQLite file without the mark or with another, an Access
# file) keeps the type it had. Asked as a file manager asks: xdg-mime under
# GNOME, which goes through GIO.
#   scripts/mime-check.sh <mime package file>
set -euo pipefail
package=$(readlink -f "$1")
for tool in update-mime-database gio xdg-mime sqlite3; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is not installed (bash scripts/setup.sh test installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/mime/packages"
cp -- "$package" "$work/data/mime/packages/"
update-mime-database "$work/data/mime" 2>/dev/null

# The seven tables as the program reads them, and the program's marks.
tables="CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation TEXT);
CREATE TABLE RefDoc (Name TEXT, Object_ID TEXT, Explanation TEXT);
CREATE TABLE RefFile (Name TEXT, Object_ID TEXT, Explanation TEXT);
CREATE TABLE OpenApp (AppName TEXT, Path TEXT);
CREATE TABLE Link (Link_Object_ID TEXT, Object_ID TEXT);
CREATE TABLE Category_ID (Category_ID TEXT, Name TEXT);
CREATE TABLE Category (Category_ID TEXT, Object_ID TEXT);"
cd "$work"
sqlite3 知識.mdb "PRAGMA application_id = $((0x4C525658)); PRAGMA user_version = 1; $tables"
cp 知識.mdb knowledge.data
cp 知識.mdb KNOWLEDGE.MDB
sqlite3 plain.mdb "$tables"
sqlite3 history.mdb "PRAGMA application_id = $((0x4C525648)); CREATE TABLE t (x)"
printf '\x00\x01\x00\x00Standard Jet DB\x00' >access.mdb
head -c 2048 /dev/zero >>access.mdb
cp plain.mdb plain.sqlite3

failures=0
expect() {
  local got
  got=$(XDG_DATA_HOME="$work/data" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
    xdg-mime query filetype "$1")
  if [ "$got" = "$2" ]; then
    echo "$1: $got"
  else
    echo "FAIL: $1 is $got, not $2"
    failures=$((failures + 1))
  fi
}
kb=application/x-lorivex-knowledge-base
expect 知識.mdb $kb
expect knowledge.data $kb
expect KNOWLEDGE.MDB $kb
expect plain.mdb application/vnd.ms-access
expect history.mdb application/vnd.ms-access
expect access.mdb application/vnd.ms-access
expect plain.sqlite3 application/vnd.sqlite3
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "knowledge bases are $kb by their mark; other .mdb files keep their type"
