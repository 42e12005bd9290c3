#!/usr/bin/env bash
# Measures the reader with large collections, beside the sqlite3 shell and a minimal Qt program:
# builds what it needs into build-bench/ and build-bench-100k/, generates the collections into
# build-bench/collections/ (once), runs the rounds and prints the table (also written to
# build-bench/results/table.md). Takes several minutes; ROUNDS=n sets the number of rounds.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ROUNDS:-5}
sizes=(22 10000 100000)
bench=build-bench
big=build-bench-100k
collections=$bench/collections

scripts/deps.sh test

cmake -S . -B "$bench" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMARO_TESTS=OFF \
    -DPELMARO_BENCHMARKS=ON -DPELMARO_DATA_IMAGE= >/dev/null
cmake --build "$bench" --parallel 2 --target pelmaro pelmaro-generate pelmaro-bench pelmaro-minimal

mkdir -p "$collections"
generator=$bench/tools/pelmaro-generate
for n in "${sizes[@]}"; do
    image=$collections/poems-$n.db
    if [ ! -e "$image" ] || [ ! -e "${image%.db}.txt" ] || [ "$generator" -nt "$image" ]; then
        echo "Generating $n poems into $image"
        "$generator" "$n" "$image" >"${image%.db}.txt.partial"
        mv "${image%.db}.txt.partial" "${image%.db}.txt"
    fi
done

# The reader with the largest collection built in.
cmake -S . -B "$big" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMARO_TESTS=OFF \
    -DPELMARO_DATA_IMAGE="$PWD/$collections/poems-${sizes[-1]}.db" >/dev/null
cmake --build "$big" --parallel 2 --target pelmaro

sizes_list=$(IFS=,; echo "${sizes[*]}")
exec /usr/bin/python3 benchmarks/measure.py --build "$bench" --big-build "$big" \
    --collections "$collections" --sizes "$sizes_list" --rounds "$rounds" --out "$bench/results"
