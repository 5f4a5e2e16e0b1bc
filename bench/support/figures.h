#pragma once

#include <optional>
#include <string>
#include <vector>

// The closing table of a benchmark program: each figure is one measure of
// our side beside the same measure of a peer measured in the same run (or
// beside a target), their ratio, and the goal for that ratio if there is one.
struct Figure {
    std::string what;  // e.g. "20 ms RTT, time (s)"
    double ours = 0;
    double peer = 0;
    std::string peerName;  // e.g. "curl --parallel"
    // The goal as text ("<= 1.30") and whether the ratio meets it.
    std::string goal;
    std::optional<bool> met;
};

// A figure whose ratio ours / peer should stay at or below most.
Figure atMost(std::string what, double ours, double peer, std::string peerName, double most);
// A figure whose ratio should stay at or above least.
Figure atLeast(std::string what, double ours, double peer, std::string peerName, double least);
// A figure whose ratio should stay within fraction of 1 either way.
Figure within(std::string what, double ours, double peer, std::string peerName, double fraction);
// A figure without a goal, for the record.
Figure noted(std::string what, double ours, double peer, std::string peerName);

// Prints the table to standard output.
void printFigures(const std::string& title, const std::vector<Figure>& figures);
