#!/usr/bin/env bash
# Prints 1 when LeakSanitizer can check a process here, 0 when it cannot.
#
# LeakSanitizer stops the finished process and walks its memory from a
# helper that attaches to it with ptrace. Sandboxes and containers that
# forbid ptrace make it fail with "LeakSanitizer has encountered a fatal
# error" instead of a leak report, which would turn every sanitizer test red
# for a reason that has nothing to do with the program. So the test build
# asks this probe first: a deliberately leaking program must produce a leak
# report; if it does not, leak checking is switched off for the run.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/leak.cpp" <<'CPP'
#include <cstdlib>
void* volatile kept;
int main() { kept = std::malloc(64); kept = nullptr; return 0; }
CPP
if ! "${CXX:-c++}" -fsanitize=address -g "$dir/leak.cpp" -o "$dir/leak" 2>/dev/null; then
  echo 0
  exit 0
fi
if ASAN_OPTIONS=detect_leaks=1 "$dir/leak" 2>&1 | grep -q "detected memory leaks"; then
  echo 1
else
  echo 0
fi
