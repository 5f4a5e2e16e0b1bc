#!/bin/sh
# Layers point down only: platform/ (the operating system) at the bottom,
# then base/, net/ and engine/, then the programs (updater/, launcher/,
# tools/). Fails, naming each line, when a folder includes from a folder
# above it. Usage: scripts/check-layers.sh [SOURCE_DIR]
cd "${1:-$(dirname "$0")/..}" || exit 2

status=0
# refuse FOLDER LAYERS...: FOLDER's files include nothing from LAYERS.
refuse() {
    folder=$1
    shift
    pattern=$(printf '%s/|' "$@")
    found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"(${pattern%|})" "$folder" \
        --include='*.h' --include='*.cpp' --include='*.mm')
    if [ -n "$found" ]; then
        echo "$found" | sed "s|\$|   <- $folder/ may not include from $*|"
        status=1
    fi
}

refuse platform base net engine updater launcher tools
refuse base net engine updater launcher tools
refuse net engine updater launcher tools
refuse engine updater launcher tools
exit $status
