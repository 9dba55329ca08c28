# The two set-up commands: `make run` starts the program, `make test` runs the suite.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all bootstrap configure run test bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

# Files a session writes (FINAL.SLX, reports, logs) go to the current directory:
# `make run` works in work/ so they never land in the source tree.
run: all
	@mkdir -p work
	@test -f work/DEMO.SLX || cp -n $(BUILD)/DEMO.SLX work/ 2>/dev/null || true
	cd work && ../$(BUILD)/travo

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: all
	cmake --build $(BUILD) --target benches

clean:
	rm -rf $(BUILD)
