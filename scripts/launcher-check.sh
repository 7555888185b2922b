#!/usr/bin/env bash
# Checks how the launcher reads its arguments, against a stand-in program
# that writes down the folder it was started in and what it was given: a
# folder is the program folder, a file (or a missing name ending in .mdb) is
# a knowledge base, handed over as an absolute path.
#   scripts/launcher-check.sh <launcher>
set -uo pipefail
launcher=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cat >"$work/program" <<'STAND_IN'
#!/usr/bin/env bash
{ pwd; printf '%s\n' "$@"; } >"$LORIVEX_SEEN"
STAND_IN
chmod +x "$work/program"
mkdir -p "$work/docs" "$work/home" "$work/here/sub" "$work/folder"
echo readme >"$work/docs/Readme.txt"
touch "$work/here/知識.mdb" "$work/here/notes.data"

# Runs the launcher in $work/here with a fresh home; what the program saw,
# one line per item (its folder, then its arguments), in $seen.
launch() {
  rm -f "$work/seen"
  (cd "$work/here" && env -i PATH=/usr/bin:/bin HOME="$work/home" LORIVEX_SEEN="$work/seen" \
    LORIVEX_PROGRAM="$work/program" LORIVEX_DOCS="$work/docs" "$launcher" "$@") \
    >"$work/out" 2>"$work/err"
  status=$?
  seen=$(cat "$work/seen" 2>/dev/null)
}
expect_seen() {  # <what> <expected lines...>
  local what=$1
  shift
  local want
  want=$(printf '%s\n' "$@")
  [ "$status" -eq 0 ] || fail "$what: status $status ($(cat "$work/err"))"
  [ "$seen" = "$want" ] || fail "$what: the program saw [$seen], not [$want]"
}

launch
expect_seen "no argument" "$work/home/LORIVEX"
[ -f "$work/home/LORIVEX/Readme.txt" ] && [ -d "$work/home/LORIVEX/RefFile" ] ||
  fail "no argument: ~/LORIVEX was not made with RefFile and the documents"

launch "$work/folder"
expect_seen "a folder" "$work/folder"

launch sub
expect_seen "a relative folder" "$work/here/sub"

launch newfolder
expect_seen "a new folder" "$work/here/newfolder"
[ -d "$work/here/newfolder/RefFile" ] || fail "a new folder: not made with RefFile"

launch 知識.mdb
expect_seen "a knowledge base" "$work/home/LORIVEX" "$work/here/知識.mdb"

launch "$work/here/notes.data"
expect_seen "a file of another name" "$work/home/LORIVEX" "$work/here/notes.data"

launch gone.MDB
expect_seen "a missing knowledge base" "$work/home/LORIVEX" "$work/here/gone.MDB"
[ -e "$work/here/gone.MDB" ] && fail "a missing knowledge base: made as a folder"

launch "$work/folder" sub/../知識.mdb
expect_seen "a folder and a knowledge base" "$work/folder" "$work/here/sub/../知識.mdb"

launch "$work/here/知識.mdb" "$work/here/知識.mdb"
[ "$status" -eq 1 ] && grep -q "is not a folder" "$work/err" ||
  fail "a file as the program folder: status $status, $(cat "$work/err")"

launch a b c
[ "$status" -eq 2 ] && grep -q "^usage: lorivex \[program folder\] \[knowledge base\]$" "$work/err" ||
  fail "three arguments: status $status, $(cat "$work/err")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the launcher tells a program folder from a knowledge base"
