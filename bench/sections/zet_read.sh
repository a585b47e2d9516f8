# zetc's reader and checks on sources of 100,000 lines.
"$build/bench/zet_read_bench" --benchmark_min_time=0.2
