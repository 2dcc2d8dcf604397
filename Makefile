# Two entry points: `make run` (the host program on the demo database) and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build host test run bench clean asan fuzz

deps:
	@./scripts/deps.sh

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the host program and the module it loads, not the tests and benchmarks.
host: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target norva_host

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: host
	@$(BUILD_DIR)/host/norva_host

# Every benchmark program (build/bench/<name>/bench_<name>); stops at the first that fails.
bench: build
	@set -e; for b in $(BUILD_DIR)/bench/*/bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; done

# The whole test suite under the address and undefined-behaviour sanitizers, in a build
# dir of its own. Leak reports are off: Qt and the font libraries keep their caches to the end.
ASAN_DIR ?= build-asan
SAN_ENV = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
asan: deps
	@test -f $(ASAN_DIR)/build.ninja || cmake -S . -B $(ASAN_DIR) -G Ninja $(CMAKE_FLAGS) -DNORVA_SANITIZE=ON
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen $(SAN_ENV) ctest --output-on-failure -j $(JOBS)

# The fuzz targets under libFuzzer (clang), each for FUZZ_TIME seconds, starting from the
# corpus in tests/fuzz/corpus; what they find is left in $(FUZZ_DIR)/findings.
FUZZ_DIR ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_TARGETS = fuzz_sql_rewriter fuzz_sql_check fuzz_masks fuzz_soap_reply fuzz_tx2 fuzz_manager_reply fuzz_codbar fuzz_chave_pix
FUZZ_TARGETS += fuzz_rest_reply fuzz_trip_soap_reply
FUZZ_TARGETS += fuzz_boleto_reply
FUZZ_TARGETS += fuzz_sat_reply fuzz_serial_frames
fuzz: deps
	@command -v clang++ >/dev/null || { SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
		$$SUDO apt-get install -y -qq --no-install-recommends clang >/dev/null; }
	@test -f $(FUZZ_DIR)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja $(CMAKE_FLAGS) -DNORVA_FUZZ=ON
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@mkdir -p $(FUZZ_DIR)/findings
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$t && cp -n tests/fuzz/corpus/$$t/* $(FUZZ_DIR)/corpus/$$t/ ; \
		echo "== $$t ($(FUZZ_TIME) s)"; \
		$(SAN_ENV) $(FUZZ_DIR)/tests/fuzz/$$t -max_total_time=$(FUZZ_TIME) -timeout=10 -rss_limit_mb=2048 \
			-artifact_prefix=$(FUZZ_DIR)/findings/$$t- $(FUZZ_DIR)/corpus/$$t || exit 1; \
	done

clean:
	@rm -rf $(BUILD_DIR)
