#!/usr/bin/env bash
# Creates SoftHSM2 tokens with keys and certificates in a folder, for the signer tests and
# demo sessions. Usage: make_test_tokens.sh FOLDER SOFTHSM_MODULE
# Writes FOLDER/softhsm2.conf (point SOFTHSM2_CONF at it) and, per token, the certificates as
# DER files. User PIN 1234 on every token.
#   "Torvel RSA":   RSA 2048 key and certificate (id 01, non-repudiation), and a second RSA
#                   key and certificate (id 02, digital signature only, later expiry)
#   "Torvel EC":    EC P-256 key (id 01), its certificate stored under id 0e, so that only the
#                   public key pairs them
#   "Torvel Empty": no objects
#   "Torvel Always": RSA 2048 key that asks for the PIN at every signature
#                   (CKA_ALWAYS_AUTHENTICATE) and its certificate (id 01)
set -euo pipefail
dir=$1
module=$2
pin=1234
so_pin=12345678
mkdir -p "$dir/tokens"
cat >"$dir/softhsm2.conf" <<CONF
directories.tokendir = $dir/tokens
objectstore.backend = file
log.level = ERROR
slots.removable = false
CONF
export SOFTHSM2_CONF=$dir/softhsm2.conf

init_token() {
  softhsm2-util --init-token --free --label "$1" --pin "$pin" --so-pin "$so_pin" >/dev/null
}

# make_certificate NAME KEYALG KEYUSAGE DAYS: NAME.key (PKCS#8) and NAME.der
make_certificate() {
  local name=$1 alg=$2 usage=$3 days=$4
  openssl genpkey $alg -out "$dir/$name.key" 2>/dev/null
  openssl req -new -x509 -key "$dir/$name.key" -subj "/CN=Torvel Test $name/O=Torvel Tests" \
    -days "$days" -addext "keyUsage=critical,$usage" -outform DER -out "$dir/$name.der"
}

# import TOKEN NAME KEYID CERTID: the key pair under KEYID, the certificate under CERTID
import() {
  local token=$1 name=$2 key_id=$3 cert_id=$4
  softhsm2-util --import "$dir/$name.key" --token "$token" --label "$name" --id "$key_id" \
    --pin "$pin" >/dev/null
  pkcs11-tool --module "$module" --token-label "$token" --login --pin "$pin" \
    --write-object "$dir/$name.der" --type cert --id "$cert_id" --label "$name" >/dev/null
}

init_token "Torvel RSA"
make_certificate rsa "-algorithm RSA -pkeyopt rsa_keygen_bits:2048" "nonRepudiation,digitalSignature" 365
make_certificate rsa-second "-algorithm RSA -pkeyopt rsa_keygen_bits:2048" "digitalSignature" 3650
import "Torvel RSA" rsa 01 01
import "Torvel RSA" rsa-second 02 02

init_token "Torvel EC"
make_certificate ec "-algorithm EC -pkeyopt ec_paramgen_curve:P-256" "digitalSignature" 365
import "Torvel EC" ec 01 0e

init_token "Torvel Empty"

# softhsm2-util cannot mark a key; pkcs11-tool writes it with the attribute.
init_token "Torvel Always"
make_certificate always "-algorithm RSA -pkeyopt rsa_keygen_bits:2048" "nonRepudiation,digitalSignature" 365
openssl pkcs8 -topk8 -nocrypt -in "$dir/always.key" -outform DER -out "$dir/always.p8"
pkcs11-tool --module "$module" --token-label "Torvel Always" --login --pin "$pin" \
  --write-object "$dir/always.p8" --type privkey --id 01 --label always --always-auth >/dev/null
pkcs11-tool --module "$module" --token-label "Torvel Always" --login --pin "$pin" \
  --write-object "$dir/always.der" --type cert --id 01 --label always >/dev/null
rm "$dir/always.p8"
