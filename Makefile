# Build, run and test RIVIZI.
#
#   make run    build the two programs alone (Release, no tests, no GoogleTest) in
#               build-run/ and weave the bundled example, console shown in UTF-8;
#               also writes its web page build-run/demo.html
#   make test   build normally and with sanitizers, run every test in both
#   make clean  remove the build folders
#
# The machines have two cores, so builds and test runs use two jobs.

SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c

CMAKE ?= cmake
JOBS  ?= 2

# Sanitizer settings for the test run of build-asan/. Any report must end
# the process with a non-zero status so that the test fails:
# -fno-sanitize-recover=all already makes every UBSan finding fatal, and
# exitcode=99 keeps a sanitizer exit apart from the program's own statuses
# (1 is a legitimate warning status). The end-to-end runner also fails a
# case whenever anything appears on standard error.
# detect_leaks is decided when the tests run: LeakSanitizer needs ptrace,
# which some sandboxes forbid (it then aborts with a fatal error of its own
# instead of checking), so tests/support/lsan-works.sh tries it on a
# deliberately leaking program first. On the development machines and CI
# it works and leak checking is on.
ASAN_BASE  := detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:halt_on_error=1:exitcode=99
UBSAN_OPTS := halt_on_error=1:print_stacktrace=1:exitcode=99

.PHONY: all build build-asan run test tools clean

all: build

build:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build build -j$(JOBS)

build-asan:
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRIVIZI_SANITIZE=ON
	$(CMAKE) --build build-asan -j$(JOBS)

# make run builds nothing but the programs, in a folder of its own, so that
# a first look needs neither GoogleTest nor the minutes the tests take.
RUN_BUILD := build-run

run:
	@test -f examples/demo.qev || { echo "examples/demo.qev is missing"; exit 1; }
	$(CMAKE) -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DRIVIZI_BUILD_TESTS=OFF >/dev/null
	$(CMAKE) --build $(RUN_BUILD) -j$(JOBS) --target rivizi rivizi-html rivizi-pas
	@echo "== the programs are $(CURDIR)/$(RUN_BUILD)/rivizi, rivizi-html and rivizi-pas"
	@echo "== LC_ALL=C.UTF-8 ./$(RUN_BUILD)/rivizi examples/demo.qev examples/demo.chg $(RUN_BUILD)/demo.pav"
	@set +e; \
	LC_ALL=C.UTF-8 ./$(RUN_BUILD)/rivizi examples/demo.qev examples/demo.chg $(RUN_BUILD)/demo.pav </dev/null; \
	status=$$?; set -e; \
	echo "== exit status $$status"; \
	if [ -f $(RUN_BUILD)/demo.pav ]; then \
	  echo "== the document is $(CURDIR)/$(RUN_BUILD)/demo.pav ($$(wc -l <$(RUN_BUILD)/demo.pav) lines, code page 866 like its source); its first 40 lines:"; \
	  head -n 40 $(RUN_BUILD)/demo.pav | iconv -f cp866 -t utf-8; \
	  ./$(RUN_BUILD)/rivizi-html $(RUN_BUILD)/demo.pav $(RUN_BUILD)/demo.html >/dev/null && \
	    echo "== the page is $(CURDIR)/$(RUN_BUILD)/demo.html (open it in a browser)"; \
	fi; \
	LC_ALL=C.UTF-8 ./$(RUN_BUILD)/rivizi-pas --program-encoding=866 examples/demo.qev examples/demo.chg $(RUN_BUILD)/slova.pas </dev/null >/dev/null && \
	  echo "== the Pascal program is $(CURDIR)/$(RUN_BUILD)/slova.pas (the unit Slova, in code page 866 for a DOS compiler: cd $(RUN_BUILD) && fpc -Mtp -Rintel slova.pas)"; \
	if command -v fpc >/dev/null; then \
	  mkdir -p $(RUN_BUILD)/scratch; \
	  sed 's/^строк := 0;/строк := нуль;/' examples/podschet.qev >$(RUN_BUILD)/scratch/podschet.qev; \
	  echo "== an error planted in a scratch copy of podschet.qev (line 38), fpc's message at its source line:"; \
	  (cd $(RUN_BUILD)/scratch && LC_ALL=C.UTF-8 ../rivizi-pas --fpc podschet.qev </dev/null | grep 'podschet.qev:' || true); \
	fi; \
	echo "== the example's sources: $(CURDIR)/examples/; the guide: $(CURDIR)/doc/guide.ru.md; man ./man/ru/rivizi.1"; \
	echo "== make test builds and runs the tests, make install installs (PREFIX=$(PREFIX)), make package makes the .deb"; \
	test "$$status" -le 1

test: tools build build-asan
	@lsan=$$(tests/support/lsan-works.sh); \
	[ "$$lsan" = 1 ] || echo "== LeakSanitizer does not work here: leak checking is off for this run"; \
	rc=0; \
	echo "== tests of the normal build (build/)"; \
	(cd build && ctest --output-on-failure --no-tests=error -j$(JOBS)) || rc=1; \
	echo "== tests of the sanitizer build (build-asan/)"; \
	(cd build-asan && \
	  ASAN_OPTIONS="detect_leaks=$$lsan:$(ASAN_BASE)" UBSAN_OPTIONS="$(UBSAN_OPTS)" \
	  ctest --output-on-failure --no-tests=error -j$(JOBS)) || rc=1; \
	if [ $$rc -ne 0 ]; then echo "== make test: FAILED (see above)"; else echo "== make test: both builds passed"; fi; \
	exit $$rc

# Tools some tests need (Chromium, groff, dpkg-dev, lintian, wine, mingw-w64), installed
# when this machine allows it; tests without their tool report SKIPPED.
tools:
	@tests/support/ensure-tools.sh

clean:
	rm -rf build build-asan $(RUN_BUILD) $(PACKAGE_BUILD)

# Install the Release build (PREFIX, default /usr/local; DESTDIR is honoured)
# and build the Debian package build-package/rivizi_0.9_<arch>.deb: the
# programs alone, built for /usr with the hardening flags of dpkg-buildflags
# in a folder of their own (cmake/package.sh), packed by CPack.
PREFIX ?= /usr/local
PACKAGE_BUILD := build-package

.PHONY: install package

install: build
	$(CMAKE) --install build --prefix $(PREFIX)

package:
	cmake/package.sh $(PACKAGE_BUILD)
	@ls -l $(PACKAGE_BUILD)/*.deb

# Windows: rivizi.exe and rivizi-html.exe cross-built (Release, statically
# linked) with Debian's mingw-w64 compiler into build-windows/, and the zip
# for users (build-windows/rivizi-windows.zip) with the programs, the
# documentation and the example.
WINDOWS_BUILD := build-windows

.PHONY: windows windows-zip

windows:
	$(CMAKE) -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DRIVIZI_BUILD_TESTS=OFF
	$(CMAKE) --build $(WINDOWS_BUILD) -j$(JOBS)

windows-zip: windows
	cmake/windows-zip.sh $(WINDOWS_BUILD)
