# Shared settings of the build scripts.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${ORVANE_BUILD_DIR:-$ROOT/build}"
SANITIZE_DIR="${ORVANE_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
JOBS="${ORVANE_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Any sanitizer report ends the process with an error, leaks included; the
# build already stops undefined behaviour at its first report.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

configure() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
}

# The AddressSanitizer and UndefinedBehaviorSanitizer build of the tests.
configure_sanitized() {
  cmake -S "$ROOT" -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON \
    -DORVANE_WERROR=ON -DORVANE_SANITIZE=address,undefined "$@"
}

# Runs a command under a virtual display (the framework's GUI initialiser
# and the editor need one).
with_display() {
  xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
}
