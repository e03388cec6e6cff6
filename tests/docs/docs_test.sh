#!/usr/bin/env bash
# A guide's shell commands, run as written, in order, as an administrator would run them
# on an installed system: the build installed over /usr (cmake --install --prefix /usr, in
# a mount namespace of the test's own, so that the machine outside sees nothing of it), a
# fresh home directory and so a fresh prefix (~/.local/share/vlm), no terminal, no display.
#
#   docs_test.sh SOURCE_DIR BUILD_DIR GUIDE
#
# The blocks are the fenced ones marked sh; each runs in one shell after the ones before
# it (so that what a block sets holds for the next), with errexit and pipefail: a command
# that fails fails the test. A text block that follows a sh block directly is what that
# block prints (standard output and error), compared line by line; a line "..." stands for
# any number of lines. A block that cannot run here begins with the comment
# "# not run here: WHY", which this test prints. The README's blocks run in the tree (its
# commands are the tree's), the guides' in the home directory.
set -euo pipefail

source_dir="$1"
build_dir="$2"
guide="$3"
name="$(basename "$guide")"

if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "SKIPPED: needs root and a mount namespace, to install the build over /usr for the guide's commands"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vlm-docs.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/blocks" "$work/home" "$work/upper" "$work/overlay-work"

# --- the blocks --------------------------------------------------------------------------
# block N: blocks/N.sh, blocks/N.line (where it starts), blocks/N.expected when output is shown.
# A fence may be indented (a block in a list); its lines lose the fence's indentation.
awk -v dir="$work/blocks" '
  function close_block() { close(file); kind = ""; }
  /^[[:space:]]*```/ {
    if (kind == "") {
      indent = match($0, /```/) - 1
      info = substr($0, indent + 4); sub(/[[:space:]].*$/, "", info)
      if (info == "sh") {
        count++; kind = "sh"; file = dir "/" count ".sh"; printf "" > file
        print NR > (dir "/" count ".line"); close(dir "/" count ".line"); after = 0
      } else if (info == "text" && last_sh == count && count > 0 && only_blank) {
        kind = "expected"; file = dir "/" count ".expected"; printf "" > file
      } else {
        kind = "other"
      }
      next
    }
    if (kind == "sh") { last_sh = count; only_blank = 1 } else { last_sh = 0 }
    close_block(); next
  }
  kind == "sh" || kind == "expected" { line = $0; if (substr(line, 1, indent) ~ /^[[:space:]]*$/) line = substr(line, indent + 1); print line > file; next }
  kind == "" && !/^[[:space:]]*$/ { only_blank = 0; last_sh = 0 }
' "$guide"
count="$(ls "$work/blocks" | grep -c '\.sh$' || true)"
if [ "$count" -eq 0 ]; then
  echo "$name has no shell blocks"
  exit 0
fi

# --- the driver: every block in one shell ------------------------------------------------
cwd="$work/home"
[ "$name" != README.md ] || cwd="$source_dir"
{
  echo 'set -eo pipefail'
  echo "cd '$cwd'"
  for n in $(seq 1 "$count"); do
    line="$(cat "$work/blocks/$n.line")"
    reason="$(sed -n '1s/^# not run here: //p' "$work/blocks/$n.sh")"
    if [ -n "$reason" ]; then
      echo "echo '$name:$line: not run here: ${reason//\'/}'"
      continue
    fi
    echo "echo '$name:$line: running' >&3"
    echo "source '$work/blocks/$n.sh' >'$work/blocks/$n.out' 2>&1 </dev/null"
  done
  echo 'echo done >&3'
} >"$work/driver.sh"

# The installation and the run, in a mount namespace where /usr is an overlay.
set +e
env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" \
  LANG=C.UTF-8 TMPDIR="$work" USER=root LOGNAME=root \
  unshare -m --propagation private bash -c '
    set -e
    mount -t overlay overlay -o "lowerdir=/usr,upperdir=$1/upper,workdir=$1/overlay-work" /usr
    cmake --install "$2" --prefix /usr >"$1/install.log" 2>&1 || { cat "$1/install.log"; exit 1; }
    exec bash "$1/driver.sh" 3>"$1/progress"
  ' docs "$work" "$build_dir"
status=$?
set -e
cat "$work/progress" 2>/dev/null | grep -v '^done$' | sed 's/: running$/: ran/' || true

failures=0
for n in $(seq 1 "$count"); do
  line="$(cat "$work/blocks/$n.line")"
  [ -f "$work/blocks/$n.out" ] || continue
  if [ -f "$work/blocks/$n.expected" ]; then
    # The expected lines, with "..." for any lines, as one pattern over the output.
    if ! awk -v expected="$work/blocks/$n.expected" '
        BEGIN { while ((getline line < expected) > 0) { sub(/[[:space:]]+$/, "", line); want[++w] = line } }
        { sub(/[[:space:]]+$/, ""); got[++g] = $0 }
        function match_from(i, j) {
          if (i > w) return j > g
          if (want[i] == "...") { for (k = j; k <= g + 1; k++) if (match_from(i + 1, k)) return 1; return 0 }
          return j <= g && got[j] == want[i] && match_from(i + 1, j + 1)
        }
        END { exit match_from(1, 1) ? 0 : 1 }' "$work/blocks/$n.out"; then
      echo "$name:$line: expected the output the guide shows:"
      sed 's/^/  | /' "$work/blocks/$n.expected"
      echo "got:"
      sed 's/^/  | /' "$work/blocks/$n.out"
      failures=$((failures + 1))
    fi
  fi
done
if [ "$status" -ne 0 ] || ! grep -qx done "$work/progress" 2>/dev/null; then
  last="$(ls -t "$work"/blocks/*.out 2>/dev/null | head -n 1)"
  echo "expected every block of $name to run; it stopped with status $status at:"
  [ -z "$last" ] || { sed 's/^/  > /' "${last%.out}.sh"; echo "which printed:"; sed 's/^/  | /' "$last"; }
  exit 1
fi
[ "$failures" -eq 0 ] || exit 1
echo "$name: every shell block ran as written"
