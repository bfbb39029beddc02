#!/usr/bin/env bash
# The main job: installs what is needed, builds, and runs the signing host
# through one version round trip, as the browser extension would.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
dir="$(bash "$root/scripts/build.sh" release)"
logdir="$(mktemp -d)"
trap 'rm -rf "$logdir"' EXIT
python3 - "$dir/talvor-host" "$logdir" <<'PY'
import struct, subprocess, sys
host, logdir = sys.argv[1], sys.argv[2]
request = b'{"operation":"version"}'
done = subprocess.run([host, "-Dtalvor-dir=" + logdir],
                      input=struct.pack("<i", len(request)) + request,
                      stdout=subprocess.PIPE, timeout=60)
size = struct.unpack("<i", done.stdout[:4])[0]
print("request:", request.decode())
print("reply:  ", done.stdout[4:4 + size].decode())
print("host exit status:", done.returncode)
print("host log:")
sys.stdout.write(open(logdir + "/hostlog.txt", encoding="utf-8").read().replace("\r\n", "\n"))
PY
