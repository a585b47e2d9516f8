# The lookup cost as the schema grows.
"$build/bench/lookup_bench" --benchmark_min_time=0.2
