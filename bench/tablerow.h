// A row of the table `make bench` prints (scripts/run-benchmarks.sh): one line
// "TABLE|measure|ours|peer|peer's figure|ours / peer", and where the measure has an aim, "|aim|met" or
// "|aim|missed" after it. A missed aim is shown, not failed: the program still exits 0 for it.
#pragma once

#include <cstdio>
#include <string>

namespace BenchTable {
inline std::string figure(double value, const char *unit, int decimals = 2)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

inline std::string ratio(double ours, double peer)
{
    if (peer <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, ours / peer < 0.1 ? "%.3f" : "%.2f", ours / peer);
    return text;
}

inline void row(const std::string &measure, const std::string &ours, const std::string &peer = "-",
                const std::string &peerFigure = "-", const std::string &oursByPeer = "-")
{
    std::printf("TABLE|%s|%s|%s|%s|%s\n", measure.c_str(), ours.c_str(), peer.c_str(), peerFigure.c_str(),
                oursByPeer.c_str());
}

// The same row with its aim and whether this run met it.
inline void row(const std::string &measure, const std::string &ours, const std::string &peer,
                const std::string &peerFigure, const std::string &oursByPeer, const std::string &aim, bool met)
{
    std::printf("TABLE|%s|%s|%s|%s|%s|%s|%s\n", measure.c_str(), ours.c_str(), peer.c_str(), peerFigure.c_str(),
                oursByPeer.c_str(), aim.c_str(), met ? "met" : "missed");
}
} // namespace BenchTable
