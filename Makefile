# The two commands every newcomer uses: `make run` and `make test`.
BUILD ?= build
SANITIZE_BUILD ?= $(BUILD)-sanitize
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# How long `make test` runs each fuzz target, two at a time, from its seeds.
TEST_FUZZ_SECONDS ?= 10
# Rebuilds of other work trees reuse objects through ccache when it is there. CI builds once from a fresh clone:
# there a cold cache only adds work, nothing there reads debug information, and nothing it builds is shipped or
# timed, so the normal tree is optimised at -O1, which compiles in less time than -O2 (10-20 % a file, measured).
# CI's normal tree is compiled by clang as the sanitizer tree is: with the precompiled headers clang compiles a
# file of ours in about half gcc's time (a test program: 1.7 s against 3.3 s of CPU), and gcc still builds every
# developer's own tree. CI compiles both trees as unity builds, a batch of a target's sources in one translation unit,
# which parses the headers they share once a batch instead of once a file; a developer's tree keeps one object a
# source, for one-file rebuilds and the editor's compile_commands.json.
# CI's two trees treat every compiler warning as an error; a developer's tree only shows them.
ifeq ($(CI),true)
CCACHE := -DVEKO_CCACHE=OFF
UNITY := -DCMAKE_UNITY_BUILD=ON
MAIN_FLAGS := -O1 -DNDEBUG -Werror
MAIN_COMPILER := -DCMAKE_CXX_COMPILER=clang++
SANITIZE_FLAGS := -O1 -Werror
else
CCACHE := -DVEKO_CCACHE=ON
UNITY := -DCMAKE_UNITY_BUILD=OFF
MAIN_FLAGS := -O2 -g -DNDEBUG
MAIN_COMPILER :=
SANITIZE_FLAGS := -O1 -g1
endif
# lld (installed by deps) links the many test programs in a third of the time the default linker takes.
LINKER := -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
# A new tree is generated for Ninja (installed by deps), which finds nothing to do in a fraction of a second where
# make's recursion takes seconds; a tree made before keeps the generator it has.
GENERATOR = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)
MAIN_ARGS := $(MAIN_COMPILER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(MAIN_FLAGS)" \
	$(LINKER) $(CCACHE) $(UNITY)
SANITIZE_ARGS := -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(SANITIZE_FLAGS)" \
	-DVEKO_SANITIZE=ON -DVEKO_FUZZ=ON $(LINKER) $(CCACHE) $(UNITY)
# CMake runs again only for a new tree or other arguments: the build itself re-runs it when a CMakeLists.txt
# changes, and a full configure costs seconds on every `make build`.
CONFIGURE = @if [ ! -f $(1)/CMakeCache.txt ] || [ "$$(cat $(1)/configure-arguments 2>/dev/null)" != '$(2)' ]; then \
	cmake -S . -B $(1) $(call GENERATOR,$(1)) $(2) > /dev/null && echo '$(2)' > $(1)/configure-arguments; fi
# What `make run` starts: the program, the tester simulator, the manual (the templates are copied at configure).
RUN_TARGETS := veko5000 veko5000-sim manual
# Every sanitizer finding ends the test that met it.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: deps configure build run test format-check test-main test-sanitize check lint-configure lint lint-changed format hooks \
	package fuzz bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	$(call CONFIGURE,$(BUILD),$(MAIN_ARGS))

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@scripts/run-with-simulator.sh $(BUILD)/bin

# The whole suite in the normal build (the package check among it), then again under the sanitizers, then every
# fuzz target briefly. The sanitizer tree is built with clang so the fuzz targets link its libraries.
test: format-check test-main test-sanitize

# Every tracked C++ file as the project's .clang-format (Debian 12's clang-format 14) writes it: a difference fails
# `make test` in seconds, before anything is built; `make format` mends it.
format-check: deps
	@scripts/check-format.sh

test-main: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# `make check T=tst_name` (or T="tst_a tst_b") builds only those test programs and what they need, then runs them.
CHECK_NAMES = $(subst $(eval) ,|,$(strip $(T)))
check: configure
	@[ -n "$(strip $(T))" ] || { echo 'Name the tests: make check T=tst_name' >&2; exit 2; }
	@cmake --build $(BUILD) -j $(JOBS) --target $(T)
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R '^($(CHECK_NAMES))$$'

test-sanitize: deps
	$(call CONFIGURE,$(SANITIZE_BUILD),$(SANITIZE_ARGS))
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@FUZZ_JOBS=$(JOBS) scripts/run-fuzzers.sh $(SANITIZE_BUILD) $(TEST_FUZZ_SECONDS)

# A developer's tree is gcc's: clang-tidy reads the compile commands of a tree of its own, clang's (its parser),
# without the precompiled headers (a file is checked with what it includes itself), where only moc and uic run.
# Each target's moc and uic are run through its `/fast` rule: the ordinary one first compiles every library the
# target links.
LINT_BUILD ?= $(BUILD)-lint
# What lint-changed compares with: the files changed since this branch left it, and those not committed yet.
LINT_BASE ?= $(shell git rev-parse -q --verify origin/main > /dev/null && echo origin/main || echo main)

lint-configure: deps
	@cmake -S . -B $(LINT_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
		-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON > /dev/null
	@$(MAKE) -s -C $(LINT_BUILD) -j $(JOBS) \
		$$($(MAKE) -s -C $(LINT_BUILD) help | sed -n 's|^\.\.\. \(.*_autogen\)$$|\1/fast|p') > /dev/null

lint: lint-configure
	@LINT_JOBS=$(JOBS) scripts/lint.sh $(LINT_BUILD)

lint-changed: lint-configure
	@LINT_JOBS=$(JOBS) scripts/lint.sh $(LINT_BUILD) $(LINT_BASE)

# Reformats every tracked C++ file with the project's .clang-format; scripts/check-format.sh only lists them.
format:
	@git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format -i

# The pre-commit hook refuses a commit whose staged C++ files are not formatted.
hooks:
	@git config core.hooksPath scripts/hooks
	@echo "hooks: git now runs scripts/hooks/pre-commit"

package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target installed_files
	@cmake --build $(BUILD) --target package

fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVEKO_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		$(LINKER) > /dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@scripts/run-fuzzers.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

bench: build
	@scripts/install-deps.sh bench
	@cmake -S . -B $(BUILD) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target bench_programs
	@scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(BUILD)-fuzz
