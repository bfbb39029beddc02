#!/usr/bin/env bash
# The main job: installs what is needed, builds, and runs the signing host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
dir="$(bash "$root/scripts/build.sh" release)"
"$dir/talvor-host"
