# bash completion for zorvctl                              -*- shell-script -*-
# Installed as share/bash-completion/completions/zorvctl.

_zorvctl()
{
    local cur prev words cword
    _init_completion || return

    local commands="status version progress wait download read-back run pause
        continue terminate run-reset move home jog stop reset outputs params firmware
        triggers preview"

    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local cmd=${words[1]}
    case $prev in
        --timeout | --speed | --acc | --dec | --by | --to | --from | --offset | --jump | --outputs | --plane)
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
        --file)
            _filedir ini
            return ;;
        --start | --and-start | --pause | --stop | --reset | --port)
            # --reset is also a switch of download and read-back.
            if [[ $cmd == triggers ]]; then
                COMPREPLY=($(compgen -W "PI1:rise PI1:fall PI2:rise PI2:fall PI3:rise PI3:fall PI4:rise PI4:fall
                    PI5:rise PI5:fall PI6:rise PI6:fall PI7:rise PI7:fall PI8:rise PI8:fall PI9:rise PI9:fall
                    PI10:rise PI10:fall none" -- "$cur"))
                return
            fi
            ;;
        --op)
            COMPREPLY=($(compgen -W "set or and" -- "$cur"))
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
            opts="--reset --partial"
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
        triggers)
            if [[ $cword -eq 2 ]]; then
                COMPREPLY=($(compgen -W "get set-standard set-extended" -- "$cur"))
                return
            fi
            case ${words[2]} in
                get) opts="--json --file" ;;
                set-standard) opts="--start --and-start --pause --stop --reset --file --no-save" ;;
                set-extended) opts="--port --outputs --op --offset --jump --file --no-save" ;;
            esac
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
