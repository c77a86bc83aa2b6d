# Convenience front end over CMake.
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE ?= cmake

.PHONY: all run tb test test32 build32 asan tsan shadow format format-check clang-format-present clean

all: build/vorlan

build/Makefile:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release

# The engine and the tablebase maker beside it.
build/vorlan: build/Makefile FORCE
	$(CMAKE) --build build -j $(JOBS) --target vorlan egtbgen

run: build/vorlan
	./build/vorlan

# Every 3-man and 4-man tablebase class as plain files in ./TB, the engine's
# default tablebase directory.
tb: build/vorlan
	./build/egtbgen plain TB all3 all4

test: build/Makefile
	$(CMAKE) --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)

# The 32-bit x86 variant (needs g++-multilib).
build32/Makefile:
	$(CMAKE) -S . -B build32 -DCMAKE_BUILD_TYPE=Release -DVORLAN_M32=ON

build32: build32/Makefile
	$(CMAKE) --build build32 -j $(JOBS)

test32: build32
	cd build32 && ctest --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the fast tests.
build-asan/Makefile:
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_SANITIZE=ON -DVORLAN_NATIVE=OFF

asan: build-asan/Makefile
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L unit

# ThreadSanitizer over the parallel search tests (searches on 2, 4 and 8
# threads); the tests run the engine built with the same instrumentation.
build-tsan/Makefile:
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_TSAN=ON

tsan: build-tsan/Makefile
	$(CMAKE) --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --output-on-failure -j $(JOBS) -R 'Smp'

# Every source and test built with -Wshadow as an error: a local or parameter
# may not hide another name.
build-shadow/Makefile:
	$(CMAKE) -S . -B build-shadow -DCMAKE_BUILD_TYPE=Release -DVORLAN_SHADOW=ON

shadow: build-shadow/Makefile
	$(CMAKE) --build build-shadow -j $(JOBS)

# Formatting by .clang-format (Debian's clang-format). format rewrites src/,
# tests/ and tools/ in place; format-check lists the files that differ and fails.
CLANG_FORMAT ?= clang-format
FORMAT_FILES = $(shell find src tests tools -name '*.cpp' -o -name '*.h' | sort)

format: clang-format-present
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check: clang-format-present
	@bad=0; for f in $(FORMAT_FILES); do \
	  $(CLANG_FORMAT) --dry-run -Werror "$$f" >/dev/null 2>&1 || { echo "not formatted: $$f"; bad=1; }; \
	done; exit $$bad

clang-format-present:
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "$(CLANG_FORMAT) not found (Debian package clang-format)"; exit 1; }

clean:
	rm -rf build build32 build-asan build-tsan build-shadow

FORCE:
