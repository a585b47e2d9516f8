# The export's records into PostgreSQL, into a server of the benchmark's own:
# the direct load and the psql script against psql's \copy of the CSV export
# (KESTA_BENCH_POSTGRES_RECORDS, default the export's count).
# Run from / : the server runs as another user, who cannot enter the scratch folder.
(cd / && "$root/bench/postgres_bench" "$build" "${KESTA_BENCH_POSTGRES_RECORDS:-${KESTA_BENCH_EXPORT_RECORDS:-33000000}}")
