# byteflip (answer y, safety copy included) against dd conv=swab at 256 MiB
# and 1 GiB (KESTA_BENCH_BYTEFLIP_MIB to choose).
"$root/bench/byteflip_bench" "$build" ${KESTA_BENCH_BYTEFLIP_MIB:-256 1024}
