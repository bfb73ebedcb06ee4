# The commands a newcomer types. Each one installs what is missing first.
.PHONY: all deps build run test test-asan test-slurm bench fuzz fuzz-coverage soak install package samples clean

PREFIX ?= /usr/local
FUZZ_SECONDS ?= 600
FUZZ_TARGET ?=
SOAK_ACTIONS ?= 1000000
SOAK_QUITS ?= 1000

all: build

deps:
	bash scripts/deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

# Only the program: the tests and benchmarks are built by the targets that run them.
run: deps
	cmake --preset default
	cmake --build --preset default --target qelm
	bash scripts/run.sh ./build/default/qelm samples/speech.wav

test: build
	ctest --preset default

# A single-node Slurm cluster of its own, started and stopped by the test (as root; else skipped).
test-slurm: build
	bash tests/slurm/slurm_test.sh ./build/default/qelm ./build/default/slurm

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: build
	./build/default/bench/qelm_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
	bash tests/sound/pulse_daemon.sh start build/default/bench/pulse
	PULSE_SERVER=unix:$(CURDIR)/build/default/bench/pulse/pulse.sock QT_QPA_PLATFORM=offscreen ./build/default/bench/qelm_actions_bench \
	  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; status=$$?; \
	  bash tests/sound/pulse_daemon.sh stop build/default/bench/pulse; exit $$status
	bash bench/overview_bench.sh ./build/default/qelm build/default/bench/overview

fuzz: deps
	bash fuzz/run_fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TARGET)

fuzz-coverage: deps
	bash fuzz/coverage.sh

soak: build
	QT_QPA_PLATFORM=offscreen QELM_RANDOM_ACTIONS=$(SOAK_ACTIONS) QELM_RANDOM_SEED=$$(date +%s) QELM_RANDOM_PROGRESS=1 \
	  ./build/default/tests/qelm_gui_tests --gtest_filter='RandomUse*'
	bash scripts/soak_quit.sh ./build/default/qelm samples/speech.wav $(SOAK_QUITS)

install: build
	cmake --install build/default --prefix "$(PREFIX)"

package: build
	cd build/default && cpack -G DEB

samples: deps
	bash samples/make_samples.sh

clean:
	rm -rf build
