#!/usr/bin/env bash
# Runs a validator on a file of the package; exits 77 (skipped) when the validator is missing.
#   validate.sh <validator> <arguments...>
set -uo pipefail
if ! command -v "$1" >/dev/null; then
  echo "SKIP: $1 is not installed (scripts/install-deps installs it)"
  exit 77
fi
"$@"
