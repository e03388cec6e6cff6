#!/usr/bin/env bash
# tools/deps as a person meets it where it may not install: the one command that would
# install what is missing, the parts that lack something in the report, nothing to say
# when all is there; and tools/packages.list in the form it reads.
#
#   deps_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/tools"
failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "SKIPPED: not a Debian machine (no dpkg-query)"
  exit 77
fi

# The list itself: parts with a header each, package names as Debian spells them.
list="$source_dir/tools/packages.list"
awk '/^[[:space:]]*(#|$)/ { next }
     /^\[/ { if ($0 !~ /^\[[a-z]+( --[a-z-]+)*\] ./) print "a header without a part or a text: " $0; part = 1; next }
     { sub(/[[:space:]]*#.*$/, "") }
     !part { print "a package before the first part: " $0; next }
     $0 !~ /^[a-z0-9][a-z0-9+.-]+$/ { print "no Debian package name: " $0 }' "$list" >"$work/list.problems"
[ ! -s "$work/list.problems" ] || fail "expected tools/packages.list in the form tools/deps reads, got: $(cat "$work/list.problems")"
for part in build test gui cluster; do
  grep -q "^\[$part[] ]" "$list" || fail "expected the part [$part] in tools/packages.list"
done

# A copy of tools/deps with a list of one package that is there and two that are not.
cp "$source_dir/tools/deps" "$work/tools/deps"
installed="$(dpkg-query -W -f='${Package}\n' bash)"
cat >"$work/tools/packages.list" <<LIST
[here] nothing is missing
$installed

[core] the core does not run
$installed
vlm-no-such-package-one

[extra --no-install-recommends] the extras do not run
vlm-no-such-package-two   # a comment after a name
LIST
out="$(bash "$work/tools/deps" --print --report "$work/report" all 2>&1)" || fail "expected tools/deps to go on (exit 0), got $?"
expected="deps: missing packages; install them with: sudo apt-get install -y --no-install-recommends vlm-no-such-package-two && sudo apt-get install -y vlm-no-such-package-one"
[ "$out" = "$expected" ] || fail "expected the one command line \"$expected\", got \"$out\""
report="$(cat "$work/report" 2>/dev/null)"
[ "$report" = "core: the core does not run (missing: vlm-no-such-package-one)
extra: the extras do not run (missing: vlm-no-such-package-two)" ] || fail "expected a report line for each part that lacks something, got: $report"
out="$(bash "$work/tools/deps" --print here 2>&1)"
[ -z "$out" ] || fail "expected nothing when every package is there, got: $out"
status=0
bash "$work/tools/deps" nosuch >/dev/null 2>&1 || status=$?
[ "$status" = 64 ] || fail "expected the usage status 64 for a part that is not in the list, got $status"

rm -rf "$work"
[ "$failures" -eq 0 ] || exit 1
echo "tools/deps prints the command, reports the parts, and reads its list"
