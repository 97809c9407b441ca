# make run      - install what is missing, build, start the launcher on the examples
# make test     - install what is missing, build, run every test
# make install  - build, then install the programs and their manual pages under PREFIX
BUILD ?= build
SANITIZE ?= 0
WERROR ?= 0
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps configure build run install test bench clean format

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DVORNEX_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF) \
		-DVORNEX_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The run folder holds the user's results: it is kept, and only the
# examples missing from it are copied in.
run: build
	@mkdir -p $(BUILD)/run
	@for f in examples/*; do [ -e "$(BUILD)/run/$${f#examples/}" ] || cp -r "$$f" $(BUILD)/run/; done
	@cd $(BUILD)/run && ../bin/vornex

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do $$b; done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD)
