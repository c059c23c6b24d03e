#!/usr/bin/env bash
# Checks that each Windows program given needs no DLL beside it: every DLL it imports is one the
# system itself provides (the compiler's runtime is linked in statically).
#   check-system-imports.sh <program.exe>...
# Prints one line per program with what it imports; status 1 at the first program importing
# another library (named on stderr), 2 when the import table cannot be read.
set -euo pipefail
readonly system_dlls='advapi32|comctl32|gdi32|kernel32|msvcrt|ole32|oleaut32|shell32|user32|winhttp|ws2_32'
for program in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ -z "$dlls" ]; then
    echo "$program: no imports read" >&2
    exit 2
  fi
  if others=$(grep -Eiv "^($system_dlls)\.dll\$" <<<"$dlls"); then
    echo "$program imports a library that is not the system's: $(tr '\n' ' ' <<<"$others")" >&2
    exit 1
  fi
  echo "$(basename "$program") imports only system libraries: $(tr '\n' ' ' <<<"$dlls")"
done
