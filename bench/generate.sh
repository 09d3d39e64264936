#!/usr/bin/env bash
# Writes one benchmark input: bench/generate.sh KIND SIZE_MIB OUTPUT
#   KIND: doc (documentation-heavy), code (code-heavy), pool (code-heavy,
#   its messages double-quoted and "@$" used: a program with a string pool)
#   or full (fills the tables; SIZE_MIB is ignored).  Deterministic: same arguments, same bytes.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 doc|code|pool|full SIZE_MIB OUTPUT" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
LC_ALL=C awk -v kind="$1" -v mb="$2" -f "$here/generate.awk" > "$3.tmp"
mv "$3.tmp" "$3"
