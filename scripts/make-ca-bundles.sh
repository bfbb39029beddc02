#!/usr/bin/env bash
# Rebuilds the embedded CA bundles from the authority's CA certificates:
#
#   make-ca-bundles.sh CAS_DIR
#
# AllCAs.pem holds every certificate of CAS_DIR (*.crt, *.cer, *.pem, PEM or
# DER) in file-name order; AllCAs-WITHQA.pem the same and then the test
# hierarchy of tests/fixtures/test-hierarchy (root first). Each certificate is
# its readable dump followed by its PEM block. A certificate whose key
# OpenSSL cannot load is kept: its dump says so and readers skip what they
# cannot use.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cas="${1:?usage: make-ca-bundles.sh CAS_DIR}"
out="$root/resources/digitalsignatures/cas/keystore"
qa="$root/tests/fixtures/test-hierarchy"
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
for name in root pessoa servidor; do dump "$qa/$name.pem" >> "$tmp"; done
install -m 644 "$tmp" "$out/AllCAs-WITHQA.pem"
echo "AllCAs.pem: $count certificates; AllCAs-WITHQA.pem: $((count + 3))" >&2
