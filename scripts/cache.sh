# Sourced by the build scripts: folders under ~/.cache/parvelbim that runs on one machine share.
# cache_folder NAME COMMAND... prints the folder ~/.cache/parvelbim/NAME, first filling it, if it is
# not there yet, by COMMAND with a fresh folder as its last argument. The fresh folder is a sibling
# that is renamed into place when full, so no run ever sees or deletes another's half-made folder;
# when two runs fill the same one at once, the first rename wins and the other drops its own copy.
cache_folder() {
  local name=$1 folder="$HOME/.cache/parvelbim/$1" fresh
  shift
  if [ ! -d "$folder" ]; then
    mkdir -p "$(dirname "$folder")"
    fresh=$(mktemp -d "$folder.new.XXXXXX")
    if ! "$@" "$fresh" >&2; then
      rm -rf "$fresh"
      echo "Could not fill $folder" >&2
      return 1
    fi
    chmod 755 "$fresh"
    mv -T "$fresh" "$folder" 2>/dev/null || rm -rf "$fresh"
    [ -d "$folder" ] || { echo "Could not make $folder" >&2; return 1; }
  fi
  echo "$folder"
}
