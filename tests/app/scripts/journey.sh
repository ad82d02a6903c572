#!/usr/bin/env bash
# The player's journey by hand, with a screenshot at every checkpoint:
#
#   tests/app/scripts/journey.sh BUILD/bounceback OUT_DIR
#
# Runs the same legs as the journey test (first-game, earn, continue, challenge-theme, back-key)
# over one fresh data folder OUT_DIR/data. Each "#@ FRAME LABEL" line of a leg's script is a
# checkpoint: the leg is replayed up to that frame on a copy of the data folder and its --summary
# line and --prefs-dump are written to OUT_DIR/journey.log; the last checkpoint's run is the one
# that carries the data folder on to the next leg, and it also saves OUT_DIR/LEG-LABEL.png for
# every checkpoint. The earn leg lets the built-in player (--autoplay --skill 1) play from a
# fresh start of the game until the stars the player wins from the coin tool reach 330.
set -euo pipefail

exe=${1:?usage: journey.sh BOUNCEBACK_EXE OUT_DIR}
out=${2:?usage: journey.sh BOUNCEBACK_EXE OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
data="$out/data"
scratch="$out/scratch"
log="$out/journey.log"
rm -rf "$data" "$scratch"
mkdir -p "$data" "$out"
: >"$log"

prefs() { # condensed --prefs-dump: stars, best, themes, opening set, finished targets
    "$exe" --prefs-dump --data-dir "$1" 2>/dev/null | jq -c '{
        user: (.DataUserSave // "null" | fromjson), themes: (.DataThemeName // "null" | fromjson),
        startWith: .dataStartGameWithName, settings: (.DataSettingSave // "null" | fromjson),
        finishedTargets: ((.dataGameTargetName // "[]" | fromjson) | map(select(.finished)) | length)}'
}

run_leg() { # run_leg NAME: every checkpoint of scripts/NAME.txt
    local name=$1 script="$here/$1.txt"
    local -a frames labels shots
    while read -r _ frame label; do
        frames+=("$frame"); labels+=("$label")
        shots+=(--screenshot "$frame:$out/$name-$label.png")
    done < <(grep '^#@ ' "$script")
    local last=$((${#frames[@]} - 1))
    for i in "${!frames[@]}"; do
        local dir=$scratch args=(--headless --frames "${frames[$i]}" --summary --input "$script")
        if [ "$i" -eq "$last" ]; then
            dir=$data; args+=("${shots[@]}")
        else
            rm -rf "$scratch"; cp -r "$data" "$scratch"
        fi
        {
            echo "== $name ${labels[$i]} (frame ${frames[$i]})"
            echo "\$ bounceback ${args[*]//$out\//} --data-dir DATA"
            "$exe" "${args[@]}" --data-dir "$dir" 2>/dev/null | tail -n 1
            prefs "$dir"
        } >>"$log"
    done
}

earn() { # the built-in player earns stars until there are 330 (at most ten runs)
    for seed in 1 2 3 4 5 6 7 8 9 10; do
        {
            echo "== earn run $seed"
            echo "\$ bounceback --headless --autoplay --skill 1 --frames 36000 --seed $seed --summary --data-dir DATA"
            "$exe" --headless --autoplay --skill 1 --frames 36000 --seed "$seed" --summary --data-dir "$data" 2>/dev/null | tail -n 1
            prefs "$data"
        } >>"$log"
        local coins
        coins=$("$exe" --prefs-dump --data-dir "$data" 2>/dev/null | jq '.DataUserSave | fromjson | .coins')
        [ "$coins" -ge 330 ] && return 0
    done
    echo "earn: fewer than 330 stars after ten runs" >&2
    return 1
}

run_leg first-game
earn
run_leg continue
run_leg challenge-theme
run_leg back-key
rm -rf "$scratch"
echo "journey: $log"
