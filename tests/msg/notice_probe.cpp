// Test child: a program that reaches the notice only through dbherr.
#include "core/reporting.h"

int main() { kesta::dbherr("probe"); }
