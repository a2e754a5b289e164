#!/usr/bin/env bash
# The manual page and the bash completion against the program's own help:
# the page renders without warnings and names every command, option and exit
# code; the completion offers every command and every option of each command,
# and the sites' names.
# Usage: docs_test.sh PROGRAM MANPAGE BASH_COMPLETION
set -uo pipefail
program="$1" page="$2" completion="$3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/bin"
ln -s "$program" "$home/bin/quillon"
export PATH="$home/bin:$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
unset DBUS_SESSION_BUS_ADDRESS

warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
[ -z "$warnings" ] || fail "groff warns: $warnings"
rendered="$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)"
[ -z "$rendered" ] || fail "man -l: $rendered"

# The page's text with roff's escaped hyphens as plain ones.
text="$(sed 's/\\-/-/g' "$page")"
commands="$(quillon --help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }')"
[ "$(wc -l <<<"$commands")" -ge 15 ] || fail "too few commands read from --help: $commands"

# In a bash that loaded the completion, what it offers for the words given.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillon
             printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" "$@"
}

offered="$(complete_words quillon "")"
for command in $commands; do
    grep -qE "^\.B[IR]? \"?$command( |\"|\$)" <<<"$text" ||
        fail "the man page has no entry for the command $command"
    grep -qxF "$command" <<<"$offered" || fail "completion does not offer the command $command"
    options="$(quillon "$command" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
    offeredOptions="$(complete_words quillon "$command" --)"
    for option in $options; do
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" ||
            fail "the man page does not name $option (quillon $command --help)"
        grep -qxF -- "$option" <<<"$offeredOptions" ||
            fail "completion does not offer $option after $command"
    done
done
for option in --help --version; do
    grep -qxF -- "$option" <<<"$offered" || fail "completion does not offer $option"
done
for code in 0 1 2 3 4 5; do
    grep -qE "^  $code  " <<<"$(quillon --help)" || fail "--help does not list exit code $code"
    grep -qxF ".B $code" "$page" || fail "the man page does not list exit code $code"
done

# Completing a prefix, a value, and the sites' names.
[ "$(complete_words quillon ed)" = "edit" ] || fail "\"ed\" completes to: $(complete_words quillon ed)"
[ "$(complete_words quillon edit Site --sch)" = "--schedule" ] ||
    fail "\"edit Site --sch\" completes to: $(complete_words quillon edit Site --sch)"
[ "$(complete_words quillon add URL --schedule da)" = "daily" ] ||
    fail "\"--schedule da\" completes to: $(complete_words quillon add URL --schedule da)"
quillon add http://127.0.0.1:9/ "$home/copy" --name "My Site" >/dev/null ||
    fail "could not add a site"
[ "$(complete_words quillon update My)" = 'My\ Site' ] ||
    fail "\"update My\" completes to: $(complete_words quillon update My)"
[ -z "$(complete_words quillon edit --group My)" ] || fail "a value was completed as a site"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
