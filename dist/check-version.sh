#!/usr/bin/env bash
# The release notes written by hand name the project version in their newest entry: the
# AppStream metainfo's first <release> and the Debian changelog's first line.
#   check-version.sh VERSION METAINFO CHANGELOG
set -euo pipefail
version=$1 metainfo=$2 changelog=$3
status=0
newest_release=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | sed 's/.*version="\([^"]*\)"/\1/')
if [[ "$newest_release" != "$version" ]]; then
    echo "$metainfo: the newest release is '$newest_release', the project version $version"
    status=1
fi
newest_entry=$(head -1 "$changelog" | sed -n 's/^corvalin (\([^)]*\)).*/\1/p')
if [[ "$newest_entry" != "$version" ]]; then
    echo "$changelog: the newest entry is '$newest_entry', the project version $version"
    status=1
fi
exit $status
