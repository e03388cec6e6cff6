#!/usr/bin/env bash
# vlmadm's bash completion, as bash calls it: COMP_WORDS and COMP_CWORD set, the function
# that 'complete -F' names called, COMPREPLY read back.
#
#   completion_test.sh VLMADM COMPLETION_FILE
#
# A fresh prefix holds the users SYSADMIN and JSmith, made with vlmadm itself.
set -euo pipefail

vlmadm="$1"
completion="$2"

work="$(mktemp -d "${TMPDIR:-/tmp}/vlm-completion.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
missing="$work/no-such-prefix"
empty="$work/empty"   # a directory that is there, and no prefix
mkdir "$empty"
export VLM_UI=none
"$vlmadm" --prefix "$prefix" root set 'C:\MAIL\' >/dev/null
"$vlmadm" --prefix "$prefix" user add SYSADMIN --no-password >/dev/null
"$vlmadm" --prefix "$prefix" user add JSmith --no-password >/dev/null
touch "$work/secret.pw" "$work/my secret.pw"

# One case a line: the words before the one being completed, then "|", the word being
# completed, "|", the completions expected (sorted, blank-separated). @P@ stands for the
# prefix, @M@ for a prefix that does not exist, @E@ for a directory that is no prefix,
# @W@ for the work directory.
cases=(
  # the command words, from the help of the vlmadm being completed
  "|| check help login profile record rights root sessions user verify"
  "|us| user"
  "user || add change delete list passwd show"
  "help || check login profile record rights root sessions user verify"
  "help user || add change delete list passwd show"
  "sessions || "                                   # a command of one word takes no group word
  # options: the global ones and the command's own, not those its examples use
  "user add |--new-p| --new-password-file"
  "user add |--| --comment --gid --help --json --kind --mailbox --new-mail --new-password-file --no-password --password-file --prefix --single-user --uid --user --version"
  "|--pre| --prefix"
  "sessions |--| --help --json --kind --login --password-file --prefix --user --version"
  "record set |--o| --office --organization"
  "--kind 3 user || add change delete list passwd show"   # an option's value is no command word
  # user names from the store of the prefix that the line names
  "--prefix @P@ user show || JSmith SYSADMIN"
  "--prefix @P@ user show |js| JSmith"               # in any letter case, as the library compares
  "--prefix=@P@ rights list || JSmith SYSADMIN"
  "--prefix = @P@ rights list || JSmith SYSADMIN"    # bash makes '=' a word of its own
  "--prefix @P@ --user || JSmith SYSADMIN"
  "--prefix @P@ --user = || JSmith SYSADMIN"
  "--prefix @P@ verify |S| SYSADMIN"
  "--prefix @P@ profile get || JSmith SYSADMIN"
  "--prefix @P@ profile get JSmith || "             # only the first operand is a user
  "--prefix @P@ user add || "                       # a new user: nobody to offer
  "--prefix @P@ login || "
  "--prefix @M@ user show || "                    # and no prefix is made there
  "--prefix @E@ user show || "                    # nor in a directory that is none
  "--prefix @E@/ --user || "
  # values that are files, also with blanks in their names
  "--password-file |@W@/secr| @W@/secret.pw"
  "--password-file |@W@/my| @W@/my_secret.pw"    # one completion: _ shows its blank
  "--prefix |@W@/pre| @W@/prefix"
)

complete_line() {
  local before="$1" current="$2"
  # shellcheck disable=SC2086  # the words, split at blanks
  bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _vlmadm
    printf "%s\n" "${COMPREPLY[@]// /_}" | sort | tr "\n" " "' \
    completion "$completion" "$vlmadm" $before "$current"
}

failures=0
for line in "${cases[@]}"; do
  line="${line//@P@/$prefix}"
  line="${line//@M@/$missing}"
  line="${line//@E@/$empty}"
  line="${line//@W@/$work}"
  IFS='|' read -r before current expected <<<"$line"
  got="$(complete_line "$before" "$current" | sed 's/ *$//')"
  expected="$(echo $expected)"
  if [ "$got" != "$expected" ]; then
    echo "vlmadm ${before}[$current]: expected \"$expected\", got \"$got\""
    failures=$((failures + 1))
  fi
done
if [ -e "$missing" ]; then
  echo "expected no prefix made by completing against $missing, found one"
  failures=$((failures + 1))
fi
if [ -n "$(ls -A "$empty")" ]; then
  echo "expected nothing made by completing against $empty, found: $(ls -A "$empty")"
  failures=$((failures + 1))
fi
# vlmadm itself, as completion runs it, makes nothing there either.
if VLM_UI=none "$vlmadm" --prefix "$empty" user list >/dev/null 2>&1 || [ -n "$(ls -A "$empty")" ]; then
  echo "expected 'vlmadm --prefix $empty user list' to fail and make nothing, found: $(ls -A "$empty")"
  failures=$((failures + 1))
fi
# With VLM_PREFIX instead of --prefix.
got="$(VLM_PREFIX="$prefix" complete_line "user delete" "")"
if [ "$(echo $got)" != "JSmith SYSADMIN" ]; then
  echo "VLM_PREFIX set, vlmadm user delete []: expected \"JSmith SYSADMIN\", got \"$got\""
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "vlmadm's completion: $((${#cases[@]} + 1)) cases as expected"
