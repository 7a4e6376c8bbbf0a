# Sourced by the run_*.sh scripts: the benchmark build folder (benchmarks are off in the normal build).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${LENSMERE_BENCH_BUILD_DIR:-$root/build-bench}}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLENSMERE_BENCH=ON -DLENSMERE_TESTS=OFF >/dev/null
build="$(cd "$build" && pwd)"
