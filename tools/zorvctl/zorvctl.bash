# bash completion for zorvctl                              -*- shell-script -*-
# Installed as share/bash-completion/completions/zorvctl.

_zorvctl()
{
    local cur prev words cword
    _init_completion || return

    local commands="status version progress wait download read-back run pause
        continue terminate run-reset move home jog stop reset outputs params firmware preview"

    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local cmd=${words[1]}
    case $prev in
        --timeout | --speed | --acc | --dec | --by | --to | --from | --plane)
            return ;;
        -o)
            if [[ ${words[1]} == preview ]]; then
                _filedir '@(svg|png)'
            else
                _filedir zqddp
            fi
            return ;;
        --params)
            _filedir zqddp
            return ;;
        --reset-table)
            _filedir csv
            return ;;
    esac

    local opts=""
    case $cmd in
        status | progress) opts="--watch --json" ;;
        version) opts="--json" ;;
        wait) opts="--idle --run-done --timeout" ;;
        download)
            opts="--reset --partial --verify --params"
            if [[ $cur != -* ]]; then
                _filedir csv
                return
            fi
            ;;
        read-back)
            opts="--reset"
            if [[ $cur != -* ]]; then
                _filedir csv
                return
            fi
            ;;
        run) opts="--from --wait --timeout" ;;
        run-reset) opts="--wait --timeout" ;;
        move)
            opts="--by --to --speed --acc --dec --wait --timeout"
            [[ $cword -eq 2 ]] && { COMPREPLY=($(compgen -W "1 2 3 4 5 6" -- "$cur")); return; }
            ;;
        home)
            opts="--speed --wait --timeout"
            [[ $cword -eq 2 ]] && { COMPREPLY=($(compgen -W "1 2 3 4 5 6 all" -- "$cur")); return; }
            ;;
        jog)
            opts="--speed --hard"
            [[ $cword -eq 2 ]] && { COMPREPLY=($(compgen -W "1 2 3 4 5 6" -- "$cur")); return; }
            [[ $cword -eq 3 ]] && { COMPREPLY=($(compgen -W "+ -" -- "$cur")); return; }
            ;;
        stop)
            opts="--soft"
            [[ $cword -eq 2 && $cur != -* ]] && { COMPREPLY=($(compgen -W "1 2 3 4 5 6" -- "$cur")); return; }
            ;;
        params)
            if [[ $cword -eq 2 ]]; then
                COMPREPLY=($(compgen -W "get set" -- "$cur"))
                return
            fi
            if [[ ${words[2]} == set ]]; then
                _filedir zqddp
                return
            fi
            opts="-o --json"
            ;;
        firmware)
            if [[ $cur != -* ]]; then
                _filedir bin
                return
            fi
            ;;
        preview)
            opts="-o --plane --params --reset-table --partial --json"
            if [[ $cur != -* ]]; then
                _filedir csv
                return
            fi
            ;;
        pause | continue | terminate | reset | outputs) ;;
    esac
    COMPREPLY=($(compgen -W "$opts --help" -- "$cur"))
} &&
    complete -F _zorvctl zorvctl
