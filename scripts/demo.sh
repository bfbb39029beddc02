#!/usr/bin/env bash
# The main job: installs what is needed, builds, puts a generated ICP-Brasil-like
# certificate (a person, format A1) into a throwaway NSS database, and runs the
# signing host on it as the browser extension would: version, listcerts and a
# sign whose signature openssl then verifies.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
dir="$(TALVOR_TARGETS=talvor-host bash "$root/scripts/build.sh" release)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home" "$work/run"
echo "Making a test PKI and an NSS database in $work ..."
bash "$root/tests/fixtures/make-icp-pki.sh" "$work/pki" >/dev/null
db="sql:$work/home/.pki/nssdb"
mkdir -p "$work/home/.pki/nssdb"
certutil -N -d "$db" --empty-password
pk12util -i "$work/pki/person-a1.p12" -d "$db" -W 123456 -K '' >/dev/null
openssl x509 -in "$work/pki/person-a1.pem" -pubkey -noout > "$work/pub.pem"

HOME="$work/home" XDG_RUNTIME_DIR="$work/run" python3 - "$dir/talvor-host" "$work" <<'PY'
import base64, json, struct, subprocess, sys
host, work = sys.argv[1], sys.argv[2]
proc = subprocess.Popen([host], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

def ask(request):
    data = json.dumps(request).encode()
    proc.stdin.write(struct.pack("<i", len(data)) + data)
    proc.stdin.flush()
    size = struct.unpack("<i", proc.stdout.read(4))[0]
    reply = json.loads(proc.stdout.read(size))
    print("request:", json.dumps(request))
    print("reply:  ", json.dumps(reply)[:300] + (" ..." if len(json.dumps(reply)) > 300 else ""))
    return reply

ask({"operation": "version"})
certs = ask({"operation": "listcerts"})["certificates"]
for c in certs:
    print("  certificate:", c["alias"], "| issuer", c["issuer"], "| CPF", c["cpf"],
          "| expires", c["expires"], "| serial", c["serial"])
content = "Documento assinado pela demonstração".encode()
reply = ask({"operation": "sign", "serial": certs[0]["serial"],
             "contentBase64": base64.b64encode(content).decode(), "id_operation": "demo-1"})
text = reply["signedContent"]
signature = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
open(work + "/content.bin", "wb").write(content)
open(work + "/signature.bin", "wb").write(signature)
proc.stdin.close()
print("host exit status:", proc.wait(timeout=60))
PY

echo "openssl dgst -sha256 -verify (the certificate's public key):"
openssl dgst -sha256 -verify "$work/pub.pem" -signature "$work/signature.bin" "$work/content.bin"
echo "host log (last lines):"
tail -n 12 "$work/run/hostlog.txt" | tr -d '\r'
