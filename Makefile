# The two commands of the README, and a few more for developers.
#   make run      build (Release) only what playing needs, and play the demo
#   make test     build and run every test
#   make install  install into $(DESTDIR)$(PREFIX) (PREFIX=/usr/local)
#   make package  the Debian package build/nk3d_VERSION_ARCH.deb
#   make bench    build and run the benchmarks
#   make bench-smoke  every benchmark run once, briefly, to see that it still
#               runs (CI), and the kernel checker's timings in brief
#   make bench-fpu  the software 80-bit type against the x87: each operation,
#               and the whole demo's --timedemo in both builds
#   make check  the sanitized build (preset asan): every test, then the demo
#               played headless; any sanitizer report fails it
#   make tsan   the ThreadSanitizer build (preset tsan, clang): the drawing
#               threads', frame log's and recorders' tests, then the demo
#               played headless on the drawing threads; any report fails it
#   make fuzz   the loaders' fuzzers (preset fuzz, clang), FUZZ_SECONDS each
#   make fuzz-long  every fuzzer side by side, each on a CPU of FUZZ_CPUS, for
#               FUZZ_SECONDS (10 minutes unless given: not for CI); prints
#               executions, coverage and findings
#   make test-soft  every test with Real the software 80-bit type (build-soft/),
#               which must play the reference frame logs as the x87 does
#   make cross-aarch64  nk3d for 64-bit ARM Linux (build-aarch64/), with every
#               backend and the software 80-bit type; make package-arm64 its
#               package; make test-aarch64 plays it under qemu with every display
#               and checks the package
#   make cross-armhf, package-armhf, test-armhf  the same for 32-bit ARM
#   make fresh  the README's two commands on a fresh minimal Debian root
#   make headless  nk3d with no backend, configured as on a machine without
#               SDL2, chafa, tickit, giflib, libpng or zlib; plays the demo
#               and compares its frame log with the reference
#   make web        the web page (emscripten) into build-web/, a static folder
#   make serve-web  serves build-web/ on http://127.0.0.1:WEB_PORT/
#   make test-web   the page's kernels against their references (node), and its tests in headless Chromium
#   make bench-web  the page against the native program: speed, CPU, first picture
#   make format     lays out every C++ file as .clang-format says (the format test checks it)
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# make fuzz-long runs for 10 minutes unless FUZZ_SECONDS is given.
FUZZ_LONG_SECONDS := $(if $(filter undefined,$(origin FUZZ_SECONDS)),600,$(FUZZ_SECONDS))
FUZZ_SECONDS ?= 60
FUZZ_CPUS ?= 11 12 13 14

.NOTPARALLEL:
.PHONY: all build play-build run install package test test-soft bench bench-smoke bench-fpu check tsan fuzz fuzz-long headless \
  cross-aarch64 test-aarch64 package-arm64 cross-armhf test-armhf package-armhf fresh \
  web serve-web test-web bench-web bootstrap bootstrap-test bootstrap-package bootstrap-cross format clean

all: build

bootstrap:
	@tools/bootstrap.sh

bootstrap-test:
	@tools/bootstrap.sh test

bootstrap-package:
	@tools/bootstrap.sh package

bootstrap-cross:
	@tools/bootstrap.sh cross

# Everything, the tests and benchmarks too.
build: bootstrap-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNK3D_TESTS=ON -DNK3D_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The program, its data and what an install adds (icons): no test and no
# benchmark, so neither GoogleTest nor Google Benchmark is needed.
play-build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNK3D_TESTS=OFF -DNK3D_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target nk3d nk3d_icons

run: play-build
	./$(BUILD)/nk3d

install: play-build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: bootstrap-package play-build
	cd $(BUILD) && cpack -G DEB

test: bootstrap-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNK3D_TESTS=ON -DNK3D_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

SOFT_BUILD := build-soft
test-soft: bootstrap-test
	cmake -S . -B $(SOFT_BUILD) -DCMAKE_BUILD_TYPE=Release -DNK3D_SOFT_FPU=ON $(CMAKE_FLAGS)
	cmake --build $(SOFT_BUILD) -j $(JOBS)
	ctest --test-dir $(SOFT_BUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target nk3d_benches
	@for b in $(BUILD)/bench/*/*_bench $(BUILD)/bench/host/*/*_bench; do echo "== $$b"; $$b; done

bench-smoke: build
	cmake --build $(BUILD) -j $(JOBS) --target nk3d_benches kernel_check
	bench/smoke.sh $(BUILD)

bench-fpu: build
	cmake -S . -B $(SOFT_BUILD) -DCMAKE_BUILD_TYPE=Release -DNK3D_SOFT_FPU=ON $(CMAKE_FLAGS)
	cmake --build $(SOFT_BUILD) -j $(JOBS) --target nk3d
	cmake --build $(BUILD) -j $(JOBS) --target platform_bench
	$(BUILD)/bench/platform/platform_bench
	bench/fpu_timedemo.sh $(BUILD) $(SOFT_BUILD)

# The sanitizers stop at their first report and also write it under
# build-asan/sanitizer-reports/, so that a report from a program a test
# started fails the target even when that test looked only at exit codes.
CHECK_BUILD := build-asan
SANITIZER_REPORTS := $(CURDIR)/$(CHECK_BUILD)/sanitizer-reports
SANITIZER_ENV := \
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:log_path=$(SANITIZER_REPORTS)/asan \
  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$(SANITIZER_REPORTS)/ubsan
# The end of a sanitized target's recipe, in the shell that set status:
# every report left in the folder $(1) printed (any of them fails it), and
# the verdict of the target $(2).
sanitizer_verdict = for report in $(1)/*; do \
	  [ -e "$$report" ] || continue; echo "== sanitizer report $$report"; cat "$$report"; status=1; \
	done; \
	if [ $$status -eq 0 ]; then echo "$(2): passed, no sanitizer reports"; else echo "$(2): FAILED"; fi; \
	exit $$status
# A machine with no session bus makes SDL's D-Bus library try to start one
# through X11, and that failing path leaks inside the library: the tests get
# a session bus of their own, as on a desktop.
SESSION_BUS := $(if $(DBUS_SESSION_BUS_ADDRESS),,dbus-run-session --)

check: bootstrap-test
	cmake --preset asan $(CMAKE_FLAGS)
	cmake --build --preset asan -j $(JOBS)
	@rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	@status=0; \
	$(SANITIZER_ENV) $(SESSION_BUS) ctest --test-dir $(CHECK_BUILD) --output-on-failure -j $(JOBS) || status=1; \
	echo "== the demo, headless, on the built data"; \
	$(SANITIZER_ENV) ./$(CHECK_BUILD)/nk3d --display none --frame-log $(CHECK_BUILD)/check-frames.tsv \
	  >$(CHECK_BUILD)/check-stdout.txt 2>$(CHECK_BUILD)/check-stderr.txt || status=1; \
	if [ -s $(CHECK_BUILD)/check-stderr.txt ]; then cat $(CHECK_BUILD)/check-stderr.txt; status=1; fi; \
	$(call sanitizer_verdict,$(SANITIZER_REPORTS),check)

# ThreadSanitizer looks at what runs on more than one thread: the drawing
# threads (their tests and the whole demo, whose headless frame log they
# draw), the frame log that joins their CRCs, and the recorders' workers
# (the GIF's LZW pool, the video's sender thread). Its reports also go
# under build-tsan/sanitizer-reports/, for the programs the tests start.
TSAN_BUILD := build-tsan
TSAN_REPORTS := $(CURDIR)/$(TSAN_BUILD)/sanitizer-reports
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:log_path=$(TSAN_REPORTS)/tsan
TSAN_TESTS := ^(DrawingThread|RestartOnThreads|FrameLogTest|RecorderTest|RecordDemoTest|GifLzwTest|GifTimeline)

tsan: bootstrap-test
	cmake --preset tsan $(CMAKE_FLAGS)
	cmake --build --preset tsan -j $(JOBS)
	@rm -rf $(TSAN_REPORTS) && mkdir -p $(TSAN_REPORTS)
	@status=0; \
	$(TSAN_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure --no-tests=error -j $(JOBS) -R '$(TSAN_TESTS)' || status=1; \
	echo "== the demo, headless, on the drawing threads"; \
	$(TSAN_ENV) ./$(TSAN_BUILD)/nk3d --display none --frame-log $(TSAN_BUILD)/tsan-frames.tsv \
	  >/dev/null 2>$(TSAN_BUILD)/tsan-stderr.txt || status=1; \
	if [ -s $(TSAN_BUILD)/tsan-stderr.txt ]; then cat $(TSAN_BUILD)/tsan-stderr.txt; status=1; fi; \
	cmp $(TSAN_BUILD)/tsan-frames.tsv tests/e2e/reference/demo.tsv || status=1; \
	$(call sanitizer_verdict,$(TSAN_REPORTS),tsan)

fuzz: bootstrap-test
	CC=clang CXX=clang++ cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build --preset fuzz -j $(JOBS)
	tests/fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS)

fuzz-long: bootstrap-test
	CC=clang CXX=clang++ cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build --preset fuzz -j $(JOBS)
	tests/fuzz/run_fuzzers.sh build-fuzz $(FUZZ_LONG_SECONDS) $(FUZZ_CPUS)

# Every library but CLI11 is kept from being found: a find_package that
# headless nk3d still reached would stop the configure.
HEADLESS_BUILD := build-headless
HEADLESS_FLAGS := -DNK3D_WINDOW=OFF -DNK3D_TERMINAL=OFF -DNK3D_RECORD=OFF -DNK3D_TESTS=OFF -DNK3D_BENCH=OFF \
  $(foreach package,SDL2 PkgConfig GIF PNG ZLIB GTest benchmark,-DCMAKE_DISABLE_FIND_PACKAGE_$(package)=ON)

headless: bootstrap
	cmake -S . -B $(HEADLESS_BUILD) -DCMAKE_BUILD_TYPE=Release $(HEADLESS_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(HEADLESS_BUILD) -j $(JOBS)
	./$(HEADLESS_BUILD)/nk3d --display none --frame-log $(HEADLESS_BUILD)/demo.tsv >/dev/null
	cmp $(HEADLESS_BUILD)/demo.tsv tests/e2e/reference/demo.tsv
	@echo "headless: built without any backend, frame log as the reference"

# The ARM builds: Debian's cross toolchains, every backend against the
# target's own libraries from Debian's multiarch, and the data files made by
# the build's own mkdata under qemu-user. test-ARCH plays them under qemu
# (tests/cross/run.sh: both frame logs, the window, the terminal, the
# recordings, from an installed copy), then builds and checks the package;
# the x86-64 build, when there, must record the very same GIF.
CROSS_FLAGS := -DNK3D_TESTS=OFF -DNK3D_BENCH=OFF
define cross_build
cross-$(1): bootstrap-cross
	cmake -S . -B build-$(1) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$$(CURDIR)/cmake/$(2).cmake \
	  $$(CROSS_FLAGS) $$(CMAKE_FLAGS)
	cmake --build build-$(1) -j $$(JOBS)

package-$(3): bootstrap-package cross-$(1)
	cd build-$(1) && cpack -G DEB

test-$(1): bootstrap-test package-$(3)
	tests/cross/run.sh $(4) build-$(1) $$(wildcard $$(BUILD)/nk3d)
	tests/install/package_test.sh build-$(1)/nk3d_*_$(3).deb tests/e2e/reference $(4) -L /
endef
$(eval $(call cross_build,aarch64,aarch64-linux-gnu,arm64,qemu-aarch64))
$(eval $(call cross_build,armhf,arm-linux-gnueabihf,armhf,qemu-arm))

# The README's two commands on a fresh minimal Debian root (as root): the
# proof that they do all the set-up themselves.
fresh:
	@tools/bootstrap.sh fresh
	tests/fresh/run.sh build-fresh $(JOBS)

# The web page, computing with the software 80-bit type (WebAssembly's long
# double is not the x87's). emcc cannot run the native tools that make the
# data files and the console font, so a small native build (no backend)
# makes them first. Debian's emcc needs NODE_PATH when the node on the PATH
# is not Debian's own.
WEB_DIR := build-web
WEB_BUILD := build-wasm
WEB_TOOLS := build-web-tools
WEB_TEST := build-web-test
WEB_PORT ?= 8000
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

web:
	@tools/bootstrap.sh web
	cmake -S . -B $(WEB_TOOLS) -DCMAKE_BUILD_TYPE=Release -DNK3D_WINDOW=OFF -DNK3D_TERMINAL=OFF \
	  -DNK3D_RECORD=OFF -DNK3D_TESTS=OFF -DNK3D_BENCH=OFF -DNK3D_WEB_TOOLS=ON $(CMAKE_FLAGS)
	cmake --build $(WEB_TOOLS) -j $(JOBS) --target nk3d_mkdata nk3d_psf2font
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DNK3D_SOFT_FPU=ON -DNK3D_NATIVE_BUILD=$(CURDIR)/$(WEB_TOOLS) -DNK3D_WEB_DIR=$(CURDIR)/$(WEB_DIR) $(CMAKE_FLAGS)
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page's files as a static host sends them, the precompressed copies to
# a browser that takes them.
serve-web: web
	@echo "nk3d: the demo is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	tools/serve_web.py $(WEB_PORT) $(WEB_DIR)

# The page's run files are held against the native program's replays: the
# headless nk3d of the tools' build plays them.
test-web: web
	@tools/bootstrap.sh web-test $(WEB_TEST)
	node $(WEB_BUILD)/tests/check/kernel_check.js
	cmake --build $(WEB_TOOLS) -j $(JOBS) --target nk3d
	tests/web/run.sh $(WEB_DIR) $(WEB_TEST) $(WEB_TOOLS)/nk3d

# The page against the native program, both on one processor: the timedemo's
# time (the ratio), the real-time page's share of a core, the first picture.
bench-web: web play-build
	@tools/bootstrap.sh web-test $(WEB_TEST)
	bench/web/page_vs_native.sh $(WEB_DIR) $(WEB_TEST) $(BUILD)/nk3d

format:
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD) $(WEB_DIR) $(WEB_BUILD) $(WEB_TOOLS) $(WEB_TEST) build-aarch64 build-armhf
