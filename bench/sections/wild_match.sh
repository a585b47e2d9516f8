# The wildcard matcher on the inputs worst for backtracking.
"$build/bench/wild_match_bench" --benchmark_min_time=0.2
