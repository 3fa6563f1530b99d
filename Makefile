# The two set-up commands: `make run` and `make test`. Everything else is a convenience.
.PHONY: all deps build test run demo demo-server bench asan tsan fuzz fuzz-smoke clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset debug
	cmake --build --preset debug

test: build
	ctest --preset debug

# The demo installation is built by its own preset, which trusts the demo update key; the
# release preset trusts none.
demo: deps
	cmake --preset demo
	cmake --build --preset demo --target demo

run: demo
	cd build/demo && ./Vornix

# The demo site on 127.0.0.1 (configuration, overlays, check and SMS pages); its port is that of
# the default VORNIX_CONFIG_URL, which the demo build fetches from. Run `make run` beside it.
# With UPDATE=1 the site forces the demo update: a package signed with the demo key that brings
# "smsa.dll" version 1.3; Vornix downloads it, the updater installs it and starts Vornix again.
DEMO_PORT ?= 8765
DEMO_SITE = $(if $(UPDATE),build/demo-site-update,build/demo-site)
demo-server: demo
	python3 -m http.server $(DEMO_PORT) --bind 127.0.0.1 --directory $(DEMO_SITE)

bench: deps
	cmake --preset release
	cmake --build --preset release
	build/release/bench/list_bench
	build/release/bench/segments_bench
	build/release/bench/import_window
	build/release/bench/picker_window

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The thread sanitizer over the tests that run threads: the list workers, the segment loader
# and its map holder, the configuration fetch and the window's background tasks.
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

# libFuzzer targets of the parsers (clang), each run for FUZZ_SECONDS, FUZZ_JOBS at a time.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	tests/fuzz/run $(FUZZ_SECONDS)

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=10

clean:
	rm -rf build
