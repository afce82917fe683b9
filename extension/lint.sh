#!/usr/bin/env bash
# Lints the staged Firefox add-on with web-ext; skips (77) when web-ext is not installed.
set -euo pipefail
source_dir=$1
addon_dir=$2
web_ext=$source_dir/node_modules/.bin/web-ext
if [ ! -x "$web_ext" ]; then
  echo "web-ext is not installed: run npm ci in $source_dir" >&2
  exit 77
fi
exec "$web_ext" lint --source-dir "$addon_dir" --warnings-as-errors --no-input
