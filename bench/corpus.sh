# Sourced by the benchmarks on the statute corpus (bench/import_bench.sh,
# bench/edition_bench.sh): where its archives are, and their unpacking.

# The corpus archives, in the shared folder beside the repository.
corpus_archives="$(cd "$(dirname "$0")" && pwd)/../../shared/corpus"

# unpack_corpus ARCHIVE FOLDER: ARCHIVE unpacked into FOLDER unless
# FOLDER/gesetze is there already. Where the archive is missing the
# benchmark says so and ends without a measurement.
unpack_corpus() {
    if [ -d "$2/gesetze" ]; then
        return 0
    fi
    if [ ! -f "$1" ]; then
        echo "Korpus nicht gefunden ($1); Messung übersprungen"
        exit 0
    fi
    mkdir -p "$2"
    tar -xJf "$1" -C "$2"
}
