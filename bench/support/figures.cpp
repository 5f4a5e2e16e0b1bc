/*
 * Builds rows that set our measurement beside a peer's and prints them as a table. Judged rows get
 * their verdict when they are built, from the same ratio ours / peer that the table later shows;
 * noted rows carry no goal and no verdict.
 */
#include "bench/support/figures.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/text.h"

namespace {

// A peer of 0 gives 0, which keeps infinity and NaN out of the table.
double ratioOf(const Figure& figure) {
    return figure.peer != 0 ? figure.ours / figure.peer : 0;
}

}  // namespace

Figure atMost(std::string what, double ours, double peer, std::string peerName, double most) {
    Figure figure{std::move(what), ours, peer, std::move(peerName), formatString("<= %.2f", most),
                  std::nullopt};
    // The bound is inclusive and unrounded, unlike its two-decimal text: 1.2 against 1.0 meets a
    // goal of 1.3.
    figure.met = ratioOf(figure) <= most;
    return figure;
}

Figure atLeast(std::string what, double ours, double peer, std::string peerName, double least) {
    Figure figure{std::move(what), ours, peer, std::move(peerName), formatString(">= %.2f", least),
                  std::nullopt};
    figure.met = ratioOf(figure) >= least;
    return figure;
}

Figure within(std::string what, double ours, double peer, std::string peerName, double fraction) {
    Figure figure{std::move(what),
                  ours,
                  peer,
                  std::move(peerName),
                  formatString("within %.0f %%", fraction * 100),
                  std::nullopt};
    // Deviation counts in both directions: with a fraction of 0.1, ratios of 0.92 and 1.08 both
    // pass.
    figure.met = std::fabs(ratioOf(figure) - 1) <= fraction;
    return figure;
}

Figure noted(std::string what, double ours, double peer, std::string peerName) {
    return {std::move(what), ours, peer, std::move(peerName), "", std::nullopt};
}

void printFigures(const std::string& title, const std::vector<Figure>& figures) {
    std::printf("\n%s\n%-40s %10s %10s  %-22s %7s  %s\n", title.c_str(), "figure", "ours", "peer",
                "peer is", "ratio", "goal");
    // An empty met prints no verdict, so its presence is tested before its value.
    for (const Figure& f : figures) {
        std::printf("%-40s %10.3f %10.3f  %-22s %7.3f  %s%s\n", f.what.c_str(), f.ours, f.peer,
                    f.peerName.c_str(), ratioOf(f), f.goal.c_str(),
                    !f.met   ? ""
                    : *f.met ? " met"
                             : " MISSED");
    }
    std::fflush(stdout);
}
