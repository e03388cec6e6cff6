#!/usr/bin/env bash
# man vlmadm and vlmadm --help must list the same commands and options.
#
#   man_help_test.sh VLMADM PAGE
#
# From the help: the groups of the overview, each group's commands (a group whose help is
# a usage is a command of one word), the global options of the overview and each
# command's own options (its paragraph of options). From the page as man shows it: the
# commands under COMMANDS (the leading lower-case words of each entry), the options
# listed under each, and those of GLOBAL OPTIONS. Both sides are turned into lines
# "command: ...", "option COMMAND: ..." and "global: ..." and compared.
set -euo pipefail

vlmadm="$1"
page="$2"

if ! command -v man >/dev/null 2>&1; then
  echo "SKIPPED: man is not installed (apt-get install man-db)"
  exit 77
fi
if [ ! -f "$page" ]; then
  echo "SKIPPED: $page was not built; scdoc is not installed (apt-get install scdoc)"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vlm-man-help.XXXXXX")"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# The option names of a help or page line that lists options (not of one that explains
# them): the line falls into columns at runs of two or more blanks; in each column that
# begins with a dash, the options at its start or after ", " ("--help, -h", "--uid N,
# --gid N").
option_terms='
function terms(line,    n, i, columns, column, parts, k, word) {
    n = split(line, columns, /   */)
    for (i = 1; i <= n; i++) {
        column = columns[i]
        sub(/^ +/, "", column)
        if (column !~ /^-/)
            continue
        split(column, parts, /, /)
        for (k in parts) {
            word = parts[k]
            sub(/ .*/, "", word)
            if (word ~ /^--?[a-z][a-z0-9-]*$/)
                print prefix word
        }
    }
}'

help() { VLM_UI=none "$vlmadm" "$@" --help </dev/null; }

# --- what --help says ------------------------------------------------------------------
{
  help | awk "$option_terms"'
      /^commands:/ { section = "commands"; next }
      /^global options/ { section = "global"; next }
      /^$/ { section = "" }
      section == "global" && /^ +-/ { prefix = "global: "; terms($0) }'
  for group in $(help | awk '/^commands:/ { inside = 1; next } inside && /^$/ { exit } inside { print $1 }'); do
    help "$group" >"$work/group"
    if head -n 1 "$work/group" | grep -q '^usage:'; then
      commands=("$group")
    else
      mapfile -t commands < <(awk -v group="$group" '/^commands:/ { inside = 1; next }
                                                     inside && /^$/ { exit }
                                                     inside && $1 == "vlmadm" && $2 == group { print group " " $3 }' "$work/group")
    fi
    for command in "${commands[@]}"; do
      echo "command: $command"
      # shellcheck disable=SC2086  # the command's words
      help $command | awk -v prefix="option $command: " "$option_terms"'
          /^options/ { inside = 1; next }
          /^$/ { inside = 0 }
          inside && /^ +-/ { terms($0) }'
    done
  done
} | sort -u >"$work/help.txt"

# --- what the page says ----------------------------------------------------------------
# Wide enough that no entry is broken across lines, in the C locale so that dashes stay
# ASCII. Entries stand 7 columns in, the options listed under a command 11.
LC_ALL=C MANWIDTH=250 MANPAGER=cat man -l "$page" 2>/dev/null | awk "$option_terms"'
    /^[A-Z]/ { section = $0; command = ""; next }
    section == "GLOBAL OPTIONS" && /^       -/ { prefix = "global: "; terms($0) }
    section == "COMMANDS" && /^       [a-z]/ {
        command = ""
        n = split($0, words, " ")
        for (i = 1; i <= n && words[i] ~ /^[a-z]+$/; i++)
            command = command (command == "" ? "" : " ") words[i]
        print "command: " command
        next
    }
    section == "COMMANDS" && command != "" && /^           -/ { prefix = "option " command ": "; terms($0) }
' | sort -u >"$work/man.txt"

[ -s "$work/help.txt" ] || { echo "expected commands and options from $vlmadm --help, got none"; exit 1; }
[ -s "$work/man.txt" ] || { echo "expected commands and options from $page, got none"; exit 1; }

only_help="$(comm -23 "$work/help.txt" "$work/man.txt")"
only_man="$(comm -13 "$work/help.txt" "$work/man.txt")"
if [ -n "$only_help" ] || [ -n "$only_man" ]; then
  [ -z "$only_help" ] || printf 'in --help but not in the manual page:\n%s\n' "$only_help" | sed '2,$s/^/  /'
  [ -z "$only_man" ] || printf 'in the manual page but not in --help:\n%s\n' "$only_man" | sed '2,$s/^/  /'
  exit 1
fi
echo "vlmadm --help and $(basename "$page") agree: $(grep -c '^command:' "$work/help.txt") commands, $(grep -c '^option' "$work/help.txt") options of commands, $(grep -c '^global:' "$work/help.txt") global options"
