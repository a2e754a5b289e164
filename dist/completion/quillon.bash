# bash completion for quillon: its commands, each command's options, and the
# names of the sites for the commands that take one. Commands and options are
# read from the program's own help, so they follow the installed version.

_quillon_commands() {
    quillon --help 2>/dev/null |
        awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }'
}

# Every option of a command, or with "values" only those that take a value
# (written "--option VALUE" in the help).
_quillon_options() {
    local help
    help="$(quillon "$1" --help 2>/dev/null)"
    if [[ $2 == values ]]; then
        grep -oE -- '--[a-z][a-z-]*[ =][A-Z][A-Z]*' <<<"$help" | cut -d' ' -f1 | sort -u
    else
        { grep -oE -- '--[a-z][a-z-]*' <<<"$help"; echo --help; } | sort -u
    fi
}

_quillon() {
    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD - 1]}"
    local command="" i
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} != -* ]]; then
            command="${COMP_WORDS[i]}"
            break
        fi
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_quillon_commands) --help --version" -- "$cur"))
        return
    fi
    if [[ $prev == --* ]] && grep -qxF -- "$prev" <<<"$(_quillon_options "$command" values)"; then
        case "$prev" in
            --password-file | --ca-certificate) COMPREPLY=($(compgen -f -- "$cur")) ;;
            --schedule) COMPREPLY=($(compgen -W "off once daily on every monthly" -- "$cur")) ;;
            --types) COMPREPLY=($(compgen -W "text graphics multimedia others" -- "$cur")) ;;
        esac
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_quillon_options "$command")" -- "$cur"))
        return
    fi
    case "$command" in
        download | update | continue | reparse | repair | find-new | edit | delete | report)
            local IFS=$'\n' name
            for name in $(quillon list 2>/dev/null | cut -f1); do
                [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done
            ;;
        help) COMPREPLY=($(compgen -W "$(_quillon_commands)" -- "$cur")) ;;
        mirror | add) [[ $COMP_CWORD -gt 2 ]] && COMPREPLY=($(compgen -d -- "$cur")) ;;
        import | open-site) COMPREPLY=($(compgen -d -- "$cur")) ;;
    esac
}

complete -F _quillon quillon
