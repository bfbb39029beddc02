#!/usr/bin/env bash
# Rebuilds the embedded CA bundle AllCAs.pem from the authority's CA
# certificates:
#
#   make-ca-bundles.sh CAS_DIR
#
# AllCAs.pem holds every certificate of CAS_DIR (*.crt, *.cer, *.pem, PEM or
# DER) in file-name order, each as its readable dump followed by its PEM
# block. A certificate whose key OpenSSL cannot load is kept: its dump says so
# and readers skip what they cannot use. This writes AllCAs.pem only: the QA
# bundle (AllCAs-WITHQA.pem, AllCAs.pem and then a test hierarchy) is made by
# each build, in its own folder, from AllCAs.pem and a hierarchy of that
# build's (tests/fixtures/make-test-hierarchy.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cas="${1:?usage: make-ca-bundles.sh CAS_DIR}"
out="$root/resources/digitalsignatures/cas/keystore"
mkdir -p "$out"

dump() {
  local file=$1 form=PEM
  grep -q -- "-----BEGIN CERTIFICATE-----" "$file" || form=DER
  # The dump of an unloadable key writes its complaint to standard error.
  openssl x509 -inform "$form" -in "$file" -text 2>/dev/null
}

tmp="$(mktemp)"
trap 'rm -f "$tmp"' EXIT
count=0
while IFS= read -r -d '' file; do
  dump "$file" >> "$tmp"
  count=$((count + 1))
done < <(find "$cas" -maxdepth 1 -type f \( -name '*.crt' -o -name '*.cer' -o -name '*.pem' \) -print0 | LC_ALL=C sort -z)
[ "$count" -gt 0 ] || { echo "no certificates in $cas" >&2; exit 2; }
install -m 644 "$tmp" "$out/AllCAs.pem"
echo "AllCAs.pem: $count certificates" >&2
