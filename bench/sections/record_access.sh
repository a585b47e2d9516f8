# Keyed lookups (access, gfield) in a database of one million keyed records,
# and their host reads.
"$build/bench/record_access_bench"
