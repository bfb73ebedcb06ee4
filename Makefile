# The commands a newcomer types. Each one installs what is missing first.
.PHONY: all deps build run test test-asan bench samples clean

all: build

deps:
	bash scripts/deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	./build/default/qelm samples/speech.wav

test: build
	ctest --preset default

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: build
	./build/default/bench/qelm_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
	QT_QPA_PLATFORM=offscreen ./build/default/bench/qelm_actions_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

samples: deps
	bash samples/make_samples.sh

clean:
	rm -rf build
