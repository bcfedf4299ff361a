#include "fisherexact.h"

#include <algorithm>
#include <cmath>

namespace {
double logChoose(long long n, long long k)
{
    return std::lgamma(double(n) + 1) - std::lgamma(double(k) + 1) - std::lgamma(double(n - k) + 1);
}
} // namespace

double fisherExactTwoSided(long long a, long long b, long long c, long long d)
{
    const long long firstRow = a + b;
    const long long secondRow = c + d;
    const long long firstColumn = a + c;
    const long long n = firstRow + secondRow;
    // The hypergeometric probability of the table whose top left cell is x.
    const double logAll = logChoose(n, firstColumn);
    const auto logP = [&](long long x) {
        return logChoose(firstRow, x) + logChoose(secondRow, firstColumn - x) - logAll;
    };
    const double observed = logP(a);
    // Tables as likely as the observed one count, whatever rounding made of their logarithms.
    const double bound = observed + 1e-7;
    double p = 0;
    for (long long x = std::max(0LL, firstColumn - secondRow); x <= std::min(firstRow, firstColumn); ++x) {
        const double lp = logP(x);
        if (lp <= bound)
            p += std::exp(lp);
    }
    return std::min(1.0, p);
}
