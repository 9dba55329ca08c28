# The two set-up commands: `make run` starts the program, `make test` runs the suite.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all bootstrap configure run test bench clean deb test-asan fuzz-long

all: configure
	cmake --build $(BUILD) -j $(JOBS)

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

# Files a session writes (FINAL.SLX, reports, logs) go to the current directory:
# `make run` works in work/ so they never land in the source tree.
# Only what the program needs (not the test suite): the program, the path
# viewer it starts, and the data directories.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target travo travo-paths data
	@mkdir -p work
	@test -f work/DEMO.SLX || cp -n $(BUILD)/DEMO.SLX work/ 2>/dev/null || true
	cd work && ../$(BUILD)/travo

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: all
	cmake --build $(BUILD) --target benches

# The Debian package of the program and its data: $(BUILD)/travo_VERSION_ARCH.deb,
# then installed into a scratch root and run.
deb: all
	packaging/check-deb.sh $$(packaging/make-deb.sh $(BUILD))

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (any report fails its test). The fuzz targets carry the sanitizers already
# and run in `make test`.
ASAN_BUILD ?= build-asan
SANITIZE    = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
test-asan: bootstrap
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$(SANITIZE) -g" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -E '^fuzz_|^paths_viewer$$'
	@# The path viewer's window test runs under a real X server, whose client
	@# libraries SDL loads and unloads leave allocations no stack can name:
	@# that program is checked for memory errors and undefined behaviour only.
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -R '^paths_viewer$$'

# Every fuzz target for 10^6 inputs (FUZZ_RUNS), JOBS at a time; logs in $(BUILD)/fuzz/long/.
FUZZ_RUNS ?= 1000000
fuzz-long: configure
	cmake -S . -B $(BUILD) -DTRAVO_FUZZ_LONG_RUNS=$(FUZZ_RUNS) >/dev/null
	cmake --build $(BUILD) --target fuzz-long -j $(JOBS)

clean:
	rm -rf $(BUILD)
