# Zimla's everyday commands, plus sanitizer runs.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# ccache, where installed, lets several work trees share one compile of JUCE.
CCACHE := $(shell command -v ccache 2>/dev/null)
# Paths under the work tree are hashed relative to it, and the compile folder not at all, so
# that two checkouts of the same sources hit the same cache entries.
ifneq ($(CCACHE),)
LAUNCHER_FLAGS := -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
endif

BUILD_TYPE ?= RelWithDebInfo
APP = $(BUILD)/Zimla_artefacts/$(BUILD_TYPE)/Standalone/Zimla

.PHONY: deps configure build test run demo asan tsan bench clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(LAUNCHER_FLAGS) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The application and the plug-ins, which share its compiled code, then the application; the
# tests, the bench and the fuzz targets are left for `make test`. Without a sound card the
# application starts silent and says so in its title.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Zimla_Standalone Zimla_VST3 Zimla_LV2
	./$(APP)

# A short phrase of the start sound rendered offline to demo.wav, with its stats.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target zimla-cli
	./$(BUILD)/tools/zimla-cli render --factory "Space Invaders Lead" \
		--notes "60:0-0.8,64:0.4-1.2,67:0.8-1.6:90,72:1.2-2.4" --out demo.wav --stats -
	@echo "Wrote demo.wav"

# Built with clang so that the fuzz targets get libFuzzer and a short run each among the tests.
# The sanitizer builds leave out the VST3 and LV2 plug-ins: the same code runs in the
# application and the tests, and the plug-in hosting test would build JUCE once more.
SANITIZER_FLAGS = -DZIMLA_BUILD_BENCH=OFF -DZIMLA_PLUGIN_FORMATS=Standalone
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DZIMLA_BUILD_FUZZ=ON $(SANITIZER_FLAGS)"

tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DZIMLA_SANITIZE=thread $(SANITIZER_FLAGS)"

bench: build
	./$(BUILD)/bench/zimla_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf build build-asan build-tsan
