# bash completion for veritan-cli: commands, their options, and folders or files as arguments.

_veritan_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="owners standards read tree info merge search relations history report thumbnail check help version"
    local common="--owner --standard --medium --program-folder"
    local history_options="--import --set --filter --export --inspector --date --no-line-name --no-term --no-date --no-inspector"

    # The command is the first word that is neither an option nor an option's value.
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --owner | --standard | --medium | --program-folder | --entity | --into | --keyword | --file-name | \
            --scope | --type | --import | --set | --filter | --export | --inspector | --date | --out-dir | \
            --width | --height | --threads)
            ((i++)) ;;
        -*) ;;
        *)
            command=${words[i]}
            break
            ;;
        esac
    done

    # Values of options.
    case $prev in
    --medium | --program-folder | --into | --out-dir)
        _veritan_cli_folders
        return ;;
    --import | --export)
        _veritan_cli_files '@(csv|CSV)'
        return ;;
    --type)
        COMPREPLY=($(compgen -W "meet drawing photo" -- "$cur"))
        return ;;
    --filter)
        COMPREPLY=($(compgen -W "0 1 2" -- "$cur"))
        return ;;
    --owner | --standard | --entity | --keyword | --file-name | --scope | --set | --inspector | --date | \
        --width | --height | --threads)
        return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options=""
    case $command in
    owners) options="--program-folder" ;;
    standards | read | tree) options=$common ;;
    info) options="$common --entity" ;;
    merge) options="$common --into" ;;
    search) options="$common --keyword --file-name --match-case --scope --all" ;;
    relations) options="$common --entity --type --has-relations" ;;
    history) options="$common $history_options" ;;
    report) options="$common $history_options --layout" ;;
    thumbnail) options="--out-dir --width --height" ;;
    check) options="$common --text --no-pictures --threads" ;;
    help | version) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    elif [[ $command == thumbnail ]]; then
        _veritan_cli_files
    else
        _veritan_cli_folders
    fi
}

# Folders (the deliverable, media, targets), with or without bash-completion's helpers.
_veritan_cli_folders() {
    if declare -F _filedir >/dev/null 2>&1; then
        _filedir -d
    else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
    fi
}

_veritan_cli_files() {
    if declare -F _filedir >/dev/null 2>&1; then
        _filedir ${1:+"$1"}
    else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

complete -F _veritan_cli veritan-cli
