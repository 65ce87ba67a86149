#!/usr/bin/env bash
# Downloads one version of a Debian 13 source package (its .dsc and the files it names, checked
# against the signed archive indexes) into a folder, through a private apt state inside that folder,
# so the machine's own apt sources stay as they are. Run as root.
# Usage: scripts/fetch-debian-source.sh PACKAGE VERSION FOLDER
set -euo pipefail
package=$1 version=$2 folder=$3
mkdir -p "$folder" && cd "$folder"
[ -f "${package}_${version#*:}.dsc" ] && exit 0

apt_dir=$folder/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources"
sed -e 's/bookworm-updates/trixie-updates/; s/bookworm-security/trixie-security/; s/Suites: bookworm /Suites: trixie /' \
    -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$apt_dir/sources/trixie.sources"
apt_opts=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt_dir/sources"
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives")
apt-get "${apt_opts[@]}" update -qq
apt-get "${apt_opts[@]}" source --download-only "$package=$version"
