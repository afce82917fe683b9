#!/usr/bin/env bash
# The main job: installs what the product and the session need, builds the product alone (the
# `product` preset: no tests), and runs one whole signing session through the host in
# native-messaging framing, against a demo SoftHSM2 token that is made once and kept
# in the user's data folder. Every request and reply is printed; at the end the signature is
# checked with OpenSSL against the certificate the host returned, and the document read back
# from the host's buffer against the one sent.
#
#   scripts/demo.sh                  build the product here and run the session through it
#   scripts/demo.sh --host PROGRAM   run the session through an installed host (a package's
#                                    host answers the challenge only when it trusts the
#                                    development certificate)
set -euo pipefail
# The host loads components only from files and folders that nobody but their owner may change.
umask 022
cd "$(dirname "$0")/.."
host=""
case "${1:-}" in
  --host) host=${2:?--host needs the host program} ;;
  "") ;;
  *) echo "usage: $0 [--host PROGRAM]" >&2; exit 2 ;;
esac
if [ -n "$host" ]; then
  bash scripts/install-deps.sh demo
else
  bash scripts/install-deps.sh product demo
  cmake --preset product >/dev/null
  cmake --build --preset product
  host=./build/product/torvelhost
fi

module=""
for candidate in /usr/lib/softhsm/libsofthsm2.so /usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so; do
  if [ -f "$candidate" ]; then module=$candidate; break; fi
done
[ -n "$module" ] || { echo "SoftHSM2's module was not found" >&2; exit 1; }

demo=${XDG_DATA_HOME:-$HOME/.local/share}/torvelhost/demo
if [ ! -f "$demo/softhsm2.conf" ]; then
  echo "Making the demo token in $demo (user PIN 1234)" >&2
  rm -rf "$demo"
  mkdir -p "$demo"
  bash tests/digest/make_test_tokens.sh "$demo" "$module"
fi
# The demo's own settings, so the user's own choice of token stays as it is.
mkdir -p "$demo/config/torvelhost"
printf '{"module":"%s","token":"Torvel RSA"}\n' "$module" >"$demo/config/torvelhost/digest.json"
export SOFTHSM2_CONF=$demo/softhsm2.conf XDG_CONFIG_HOME=$demo/config

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
document=README.md
python3 - "$document" >"$work/requests" <<'PY'
import base64, hashlib, json, sys
data = open(sys.argv[1], "rb").read()
third = len(data) // 3 + 1
requests = [
    {"reqNativeVersion": {"generation": 1}},
    {"reqVersion": {"generation": 2}},
    {"reqGetChallenge": {"generation": 3}},
    {"reqLogin": {"generation": 4, "pin": "1234"}},
    {"reqGetCert": {"generation": 5}},
    {"reqSign": {"generation": 6, "digest": base64.b64encode(hashlib.sha256(data).digest()).decode(),
                 "filename": sys.argv[1]}},
    {"reqClearBuffer": {"generation": 7}},
]
for i in range(3):
    piece = data[i * third:(i + 1) * third]
    requests.append({"reqAppendBuffer": {"generation": 8 + i, "data": base64.b64encode(piece).decode()}})
requests += [
    {"reqBufferSize": {"generation": 11}},
    {"reqReadBuffer": {"generation": 12, "offset": 0, "size": len(data)}},
]
for r in requests:
    print(json.dumps(r, separators=(",", ":")))
PY

python3 tools/torvelhost-client --host "$host" --abbreviate \
  --challenge-key tests/keys/challenge-dev-key.pem --save-replies "$work/replies" <"$work/requests"

python3 - "$work" "$document" <<'PY'
import base64, json, sys
work, document = sys.argv[1], sys.argv[2]
replies = [json.loads(line) for line in open(work + "/replies")]
errors = [r for r in replies if "err_code" in r]
if errors:
    sys.exit("the session failed: " + json.dumps(errors[0]))
found = {name: body for r in replies for name, body in r.items()}
open(work + "/cert.der", "wb").write(base64.b64decode(found["replGetCert"]["data"]))
open(work + "/signature", "wb").write(base64.b64decode(found["replSign"]["signature"]))
if base64.b64decode(found["replReadBuffer"]["data"]) != open(document, "rb").read():
    sys.exit("the document read back differs from the one sent")
print("Document read back unchanged (%d bytes)" % found["replBufferSize"]["size"])
PY
openssl x509 -inform DER -in "$work/cert.der" -pubkey -noout >"$work/key.pem"
echo -n "Signature by \"$(openssl x509 -inform DER -in "$work/cert.der" -noout -subject -nameopt oneline)\": "
openssl dgst -sha256 -verify "$work/key.pem" -signature "$work/signature" "$document"
