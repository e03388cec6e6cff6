# bash completion for vlmadm: commands, options, and user names from 'vlmadm user list'.
#
# The commands and options are read from the help of the vlmadm being completed, so they
# are always that program's own: a new command or option needs no change here. Only what
# a value means (a directory, a file, a user) is said below. User names come from the
# store of the prefix that the line names (--prefix, else VLM_PREFIX, else the default);
# a directory that is no prefix (no dosdevices in it) is left alone: completing makes
# nothing, and vlmadm's reads make no prefix either.

# The help that `words` ask for, from the program in ${_vlmadm_program}.
_vlmadm_help()
{
    VLM_UI=none "$_vlmadm_program" "$@" --help </dev/null 2>/dev/null
}

# The group names of the overview: the lines under "commands:" up to the blank line.
_vlmadm_groups()
{
    _vlmadm_help | awk '/^commands:/ { inside = 1; next }
                        inside && /^$/ { exit }
                        inside { print $1 }'
}

# The commands of a group ("show set remove" for root), from the list under "commands:"
# of its help; nothing for a one-word command, whose help is its usage.
_vlmadm_subcommands()
{
    _vlmadm_help "$1" | awk -v group="$1" '/^commands:/ { inside = 1; next }
                                           inside && /^$/ { exit }
                                           inside && $1 == "vlmadm" && $2 == group { print $3 }'
}

# The options of a help text, one a line: --name, or --name= when it takes a value (the
# help writes a value as a word in capitals after the option). They are those of its
# usage lines and of its paragraph of options ("global options" in the overview), not
# those its examples happen to use.
_vlmadm_options()
{
    _vlmadm_help "$@" |
        awk '/^usage:/ || /^(global )?options/ { inside = 1 } /^$/ { inside = 0 } inside' |
        grep -oE -- '--[a-z0-9][a-z0-9-]*( [A-Z][A-Z|0-9]*)?' | sed -E 's/ [A-Z].*/=/' | sort -u
}

# Whether the option $1 takes a value, by the help of the words so far.
_vlmadm_takes_value()
{
    _vlmadm_options "${@:2}" | grep -qxF -- "$1="
}

# The user names of the store on the prefix that the line names.
_vlmadm_users()
{
    local prefix="$_vlmadm_prefix"
    [ -n "$prefix" ] || prefix="${VLM_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/vlm}"
    [ -d "$prefix/dosdevices" ] || return 0
    VLM_UI=none "$_vlmadm_program" --prefix "$prefix" user list </dev/null 2>/dev/null |
        awk '$2 != "(a" { print $1 }'
}

# The user names that begin with `current`, in any letter case, as the library compares
# them: "js" offers JSmith.
_vlmadm_complete_users()
{
    COMPREPLY=($(_vlmadm_users | awk -v typed="$1" 'index(tolower($0), tolower(typed)) == 1'))
}

# Directories (-d) or files (-f) that begin with `current`, one a completion even when a
# name holds blanks, quoted by bash as file names are.
_vlmadm_complete_paths()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "$1" -- "$2")
}

# Whether the first operand of the command `words` is an existing user (NAME or USER in
# its usage line); 'user add' names a new one.
_vlmadm_operand_is_user()
{
    [ "$*" = "user add" ] && return 1
    _vlmadm_help "$@" | awk -v words="$*" '
        /^usage:/ {
            line = $0
            sub(/^usage: vlmadm /, "", line)
            while (match(line, /^\[--[^]]*\] */))       # global options before the command
                line = substr(line, RLENGTH + 1)
            if (index(line, words) == 1)
                line = substr(line, length(words) + 1)
            split(line, rest, " ")
            gsub(/[][]/, "", rest[1])
            found = rest[1] == "NAME" || rest[1] == "USER"
            exit
        }
        END { exit found ? 0 : 1 }'
}

_vlmadm()
{
    local current="${COMP_WORDS[COMP_CWORD]}"
    local previous="${COMP_WORDS[COMP_CWORD-1]}"
    _vlmadm_program="${COMP_WORDS[0]}"
    _vlmadm_prefix=""
    COMPREPLY=()

    # The words so far, without the options and their values. bash makes "=" a word of
    # its own: --prefix=DIR arrives as "--prefix" "=" "DIR".
    local words=() index word options_ended=0
    for ((index = 1; index < COMP_CWORD; index++)); do
        word="${COMP_WORDS[index]}"
        if [ "$options_ended" -eq 0 ] && [ "$word" = "--" ]; then
            options_ended=1
        elif [ "$options_ended" -eq 0 ] && [[ "$word" == --*=* ]]; then
            [ "${word%%=*}" = "--prefix" ] && _vlmadm_prefix="${word#*=}"
        elif [ "$options_ended" -eq 0 ] && [[ "$word" == -* ]]; then
            if [ "${COMP_WORDS[index+1]}" = "=" ]; then
                ((index += 2))
            elif _vlmadm_takes_value "$word" "${words[@]}"; then
                ((index++))
            else
                continue
            fi
            [ "$word" = "--prefix" ] && _vlmadm_prefix="${COMP_WORDS[index]}"
        else
            words+=("$word")
        fi
    done
    [[ "$_vlmadm_prefix" == "~/"* ]] && _vlmadm_prefix="$HOME/${_vlmadm_prefix#\~/}"

    # The value of an option: after "--user " or "--user=".
    local option=""
    if [ "$current" = "=" ] && [[ "$previous" == --* ]]; then
        option="$previous"
        current=""
    elif [ "$previous" = "=" ] && [[ "${COMP_WORDS[COMP_CWORD-2]}" == --* ]]; then
        option="${COMP_WORDS[COMP_CWORD-2]}"
    elif [[ "$previous" == --* ]] && _vlmadm_takes_value "$previous" "${words[@]}"; then
        option="$previous"
    fi
    if [ -n "$option" ]; then
        case "$option" in
            --prefix) _vlmadm_complete_paths -d "$current" ;;
            --password-file|--new-password-file) _vlmadm_complete_paths -f "$current" ;;
            --user) _vlmadm_complete_users "$current" ;;
        esac
        return 0
    fi

    # An option: the global ones and those of the command named so far.
    if [[ "$current" == -* ]]; then
        local command=()
        [ ${#words[@]} -ge 1 ] && command=("${words[0]}")
        if [ ${#words[@]} -ge 2 ] && [ -n "$(_vlmadm_subcommands "${words[0]}")" ]; then
            command+=("${words[1]}")
        fi
        local all
        all="$({ _vlmadm_options; _vlmadm_options "${command[@]}"; } | tr -d = | sort -u)"
        COMPREPLY=($(compgen -W "$all -h" -- "$current"))
        return 0
    fi

    # A command word, or the command's first operand.
    local subcommands
    if [ ${#words[@]} -eq 0 ]; then
        COMPREPLY=($(compgen -W "$(_vlmadm_groups) help" -- "$current"))
    elif [ "${words[0]}" = "help" ]; then
        case ${#words[@]} in
            1) COMPREPLY=($(compgen -W "$(_vlmadm_groups)" -- "$current")) ;;
            2) COMPREPLY=($(compgen -W "$(_vlmadm_subcommands "${words[1]}")" -- "$current")) ;;
        esac
    else
        subcommands="$(_vlmadm_subcommands "${words[0]}")"
        if [ -n "$subcommands" ] && [ ${#words[@]} -eq 1 ]; then
            COMPREPLY=($(compgen -W "$subcommands" -- "$current"))
        elif { [ -n "$subcommands" ] && [ ${#words[@]} -eq 2 ] && _vlmadm_operand_is_user "${words[@]:0:2}"; } ||
             { [ -z "$subcommands" ] && [ ${#words[@]} -eq 1 ] && _vlmadm_operand_is_user "${words[0]}"; }; then
            _vlmadm_complete_users "$current"
        fi
    fi
    return 0
}

complete -F _vlmadm vlmadm
