#!/usr/bin/env bash
# vlmadm's zsh completion as a person meets it: an interactive zsh on a pseudo-terminal
# (zsh's own zpty), compinit over a directory laid out as the installation lays it out
# (share/zsh/site-functions/_vlmadm beside share/bash-completion/completions/vlmadm), and
# Tab pressed after a group's prefix, after a command that takes a user, and after a
# command's option prefix.
#
#   zsh_completion_test.sh VLMADM COMPLETION_DIR
set -euo pipefail

vlmadm="$1"
completion_dir="$2"

if ! command -v zsh >/dev/null 2>&1; then
  echo "SKIPPED: zsh is not installed (apt-get install zsh)"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vlm-zsh.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/share/zsh/site-functions" "$work/share/bash-completion/completions" "$work/bin" "$work/home"
cp "$completion_dir/_vlmadm" "$work/share/zsh/site-functions/_vlmadm"
cp "$completion_dir/vlmadm.bash" "$work/share/bash-completion/completions/vlmadm"
ln -s "$(realpath "$vlmadm")" "$work/bin/vlmadm"
prefix="$work/prefix"
VLM_UI=none "$vlmadm" --prefix "$prefix" root set 'C:\MAIL\' >/dev/null
VLM_UI=none "$vlmadm" --prefix "$prefix" user add SYSADMIN --no-password >/dev/null
VLM_UI=none "$vlmadm" --prefix "$prefix" user add JSmith --no-password >/dev/null

# What the terminal shows is read until it matches the case's pattern, for at most ten
# seconds a case; the timeout bounds the whole run all the same.
timeout 90 env -i HOME="$work/home" TERM=dumb PATH="$work/bin:/usr/bin:/bin" WORK="$work" PREFIX="$prefix" \
  zsh -f -c '
    zmodload zsh/zpty || exit 1
    zpty -b shell "zsh -f -i"
    zpty -w shell "PS1=\"> \"; fpath=(\$WORK/share/zsh/site-functions \$fpath); autoload -Uz compinit; compinit -u -D"
    zpty -w shell "zstyle \":completion:*\" menu no; setopt nobeep"
    expect() {   # keys typed, pattern of what must then be shown, what the case is
      local seen="" chunk deadline=$(( SECONDS + 10 ))
      zpty -n -w shell $'"'"'\x15'"'"'"$1"
      while (( SECONDS < deadline )); do
        if zpty -r -t shell chunk; then
          seen+=$chunk
          [[ $seen == $~2 ]] && return 0
        else
          sleep 0.1
        fi
      done
      print -r -- "$3: expected the screen to show $2, got: ${(V)seen[-400,-1]}"
      exit 1
    }
    expect $'"'"'vlmadm us\t'"'"' "*vlmadm user *" "a group"
    expect "vlmadm --prefix $PREFIX user show "$'"'"'\t'"'"' "*JSmith*SYSADMIN*" "the users of the store"
    expect $'"'"'vlmadm user add --new-p\t'"'"' "*--new-password-file*" "an option of the command"
    zpty -d shell
    print "zsh completes groups, users and options"
  '
