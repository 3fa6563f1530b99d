# The two set-up commands: `make run` and `make test`. Everything else is a convenience.
.PHONY: all deps build test run demo bench asan clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset debug
	cmake --build --preset debug

test: build
	ctest --preset debug

demo: deps
	cmake --preset release
	cmake --build --preset release --target demo

run: demo
	cd build/demo && ./Vornix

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

clean:
	rm -rf build
