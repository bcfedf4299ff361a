#pragma once

// Fisher's exact test of a 2x2 table
//     a b    (first group: with, without)
//     c d    (second group: with, without)
// two-sided: the probability, with the table's margins fixed, of a table at most as likely as this one.
// 1 for a table with an empty row or column.
double fisherExactTwoSided(long long a, long long b, long long c, long long d);
