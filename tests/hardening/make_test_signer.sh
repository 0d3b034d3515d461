#!/usr/bin/env bash
# Makes a throwaway self-signed code-signing certificate for the tests:
#   make_test_signer.sh <folder> <signer name>
# writes <folder>/signer.pem (the certificate, the tests' trusted root),
# signer.p12 (certificate and key) and signer.pass (its random password).
# It lives in the build folder only; nothing it makes is ever committed.
set -euo pipefail
dir=$1 name=$2
mkdir -p "$dir"
cd "$dir"
rm -f signer.key signer.pem signer.p12 signer.pass
umask 077
openssl rand -hex 16 >signer.pass
openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem -days 3650 \
  -utf8 -subj "/CN=$name" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl pkcs12 -export -inkey signer.key -in signer.pem -out signer.p12 -passout file:signer.pass
rm -f signer.key
