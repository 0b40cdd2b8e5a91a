// The start-up benchmark's report (see benchreport.h).
#include "tests/bench/benchreport.h"
#include "tests/bench/procstats.h"
#include <algorithm>
#include <stdio.h>

namespace {

// Negative values are the marker for a missing figure (Median gives -1 on no samples, and the Idle
// fields start at -1), so they print as "n/a"; otherwise fixed decimals, e.g. Figure(12.345) gives
// "12.3".
std::string Figure(double value, int nDecimals = 1)
{
    if (value < 0)
        return "n/a";
    char sz[64];
    snprintf(sz, sizeof(sz), "%.*f", nDecimals, value);
    return sz;
}

// Gives n/a when a is the missing marker or b is zero or negative, which also keeps the division
// away from zero; two decimals, e.g. a = 150 and b = 100 give "1.50".
std::string Ratio(double a, double b)
{
    return a < 0 || b <= 0 ? "n/a" : Figure(a / b, 2);
}

// Three table cells, median | min | max; an empty list still yields three cells so the row keeps
// the header's nine columns.
std::string StatsCells(const std::vector<double>& values, int nDecimals)
{
    if (values.empty())
        return "n/a | n/a | n/a";
    return Figure(Median(values), nDecimals) + " | " + Figure(*std::min_element(values.begin(), values.end()), nDecimals) +
           " | " + Figure(*std::max_element(values.begin(), values.end()), nDecimals);
}

// One Markdown row in the column order of the header written by Report; an empty side passes -1 to
// Ratio, so the last cell reads n/a.
std::string Row(int nLines, const char* pszMeasure, const std::vector<double>& a, const std::vector<double>& b,
                int nDecimals)
{
    return "| " + std::to_string(nLines) + " | " + pszMeasure + " | " + StatsCells(a, nDecimals) + " | " +
           StatsCells(b, nDecimals) + " | " + Ratio(a.empty() ? -1 : Median(a), b.empty() ? -1 : Median(b)) + " |\n";
}

// A copy with amount taken off each value, used to remove the agent's start-up sleep from A's
// start-to-icon times.
std::vector<double> Less(const std::vector<double>& values, double amount)
{
    std::vector<double> result;
    for (double value : values)
        result.push_back(value - amount);
    return result;
}

// Wraps a single figure as a sample list; a negative (unmeasured) figure gives an empty list, so
// StatsCells prints n/a rather than -1.
std::vector<double> One(double value)
{
    return value < 0 ? std::vector<double>() : std::vector<double>{value};
}

std::string Verdict(bool fMet)
{
    return fMet ? "met" : "**missed**";
}

// The first result made for that requested line count, or NULL; goals for sizes that were not
// measured are then left out.
const SizeResult* Find(const std::vector<SizeResult>& results, int nRequested)
{
    for (const SizeResult& result : results) {
        if (result.nRequested == nRequested)
            return &result;
    }
    return NULL;
}

// The size made for at least nBytes bytes of installation data.
const SizeResult* FindBytes(const Options& options, const std::vector<SizeResult>& results, int nBytes)
{
    // bytesFor maps requested lines to the byte target they were made for, so the byte target is
    // matched against the values and the result is looked up by its key.
    for (const auto& entry : options.bytesFor) {
        if (entry.second == nBytes)
            return Find(results, entry.first);
    }
    return NULL;
}

std::string Lines(const SizeResult& result)
{
    return std::to_string(result.nLines) + " lines";
}

// The median lookup at one size against its limit.
std::string LookupGoal(const SizeResult* pResult, double limitMs, const char* pszWhy)
{
    // No result at this size gives empty text, so the goal line is left out.
    if (pResult == NULL)
        return std::string();
    double ms = Median(pResult->lookups);
    // A median of -1 (no lookups recorded) fails the ms >= 0 test and counts as missed.
    return "- One lookup at " + Lines(*pResult) + ": " + Figure(ms, 2) + " ms median (goal at most " +
           Figure(limitMs, 2) + " ms" + pszWhy + "): " + Verdict(ms >= 0 && ms <= limitMs) + "\n";
}

// Lookup time from the smallest to the largest size against the line ratio.
std::string GrowthGoal(const std::vector<SizeResult>& results)
{
    // The small end is the fewest lines among sizes of at least 300 lines; the large end is the
    // most lines among all sizes.
    const SizeResult* pSmall = NULL;
    const SizeResult* pLarge = NULL;
    for (const SizeResult& result : results) {
        if (result.nLines >= 300 && (pSmall == NULL || result.nLines < pSmall->nLines))
            pSmall = &result;
        if (pLarge == NULL || result.nLines > pLarge->nLines)
            pLarge = &result;
    }
    // Needs two different sizes, the smaller with at least 300 lines; otherwise the goal is left
    // out.
    if (pSmall == NULL || pLarge == NULL || pSmall == pLarge)
        return std::string();
    // Example: 1 ms at 300 lines and 120 ms at 30000 lines give growth 120 against a line ratio of
    // 100; the limit is 150, so met.
    double growth = Median(pLarge->lookups) / Median(pSmall->lookups);
    double lineGrowth = static_cast<double>(pLarge->nLines) / pSmall->nLines;
    return "- Lookup growth from " + Lines(*pSmall) + " to " + Lines(*pLarge) + ": " + Figure(growth, 2) +
           " times the time for " + Figure(lineGrowth, 2) +
           " times the lines (goal linear, taken as at most 1.5 times the line ratio): " +
           Verdict(Median(pSmall->lookups) > 0 && growth <= 1.5 * lineGrowth) + "\n";
}

std::string Goals(const Options& options, const std::vector<SizeResult>& results, int nIdleSeconds)
{
    std::string text = "\nGoals:\n\n";
    // Sizes are found by the line count they were requested for, not by the lines actually
    // written.
    const SizeResult* p300 = Find(results, 300);
    const SizeResult* p3000 = Find(results, 3000);
    // 1 << 20 bytes is 1 MiB, the size that "1MB" in kDefaultSizes asks for.
    const SizeResult* pMegabyte = FindBytes(options, results, 1 << 20);
    // 1.83 ms was the median at 300 lines before the installation data was read in place.
    text += LookupGoal(p300, 1.83, ", no slower than before");
    text += LookupGoal(p3000, 3.0, "");
    text += LookupGoal(Find(results, 30000), 20.0, "");
    text += GrowthGoal(results);
    // Only the first result's A samples are checked: with none, the agent was not run, and the
    // goals below would have no figures.
    if (results.empty() || results[0].a.icon.empty())
        return text + "- The agent was not run: no figures for the other goals.\n";
    for (const SizeResult& result : results) {
        // The sleep is taken from A only. Example: A 260 ms, B 110 ms gives a = 160 and ratio
        // 1.45; 160 is at most 165, so met.
        double a = Median(result.a.icon) - kAgentStartSleepMs, b = Median(result.b.icon);
        text += "- Start-to-icon at " + std::to_string(result.nLines) + " lines, less the 100 ms start-up sleep: " +
                Figure(a) + " ms, " + Ratio(a, b) + " times B's " + Figure(b) + " ms (goal at most 1.5): " +
                Verdict(b > 0 && a <= 1.5 * b) + "\n";
    }
    // 250 ms at 300 lines and 500 ms at 3000 lines; a size that was not measured is skipped.
    const std::pair<const SizeResult*, double> readyGoals[] = {{p300, 250.0}, {p3000, 500.0}};
    for (const auto& goal : readyGoals) {
        if (goal.first == NULL)
            continue;
        double ms = Median(goal.first->a.afterIcon);
        text += "- Menu ready after the icon (start-to-ready less start-to-icon) at " + Lines(*goal.first) + ": " +
                Figure(ms) + " ms (goal at most " + Figure(goal.second, 0) + " ms): " + Verdict(ms <= goal.second) + "\n";
    }
    if (pMegabyte != NULL) {
        double ms = Median(pMegabyte->a.icon);
        text += "- Start-to-icon with " + Figure(pMegabyte->nBytes / 1024.0, 0) + " KiB of installation data (" +
                Lines(*pMegabyte) + "): " + Figure(ms) + " ms (goal at most 3000 ms): " + Verdict(ms <= 3000.0) + "\n";
    }
    for (const SizeResult& result : results) {
        // A negative idle time means the idle stretch was not measured at this size.
        if (result.idleA.cpuMs < 0)
            continue;
        // Scaled to a minute: e.g. 5 ms over a 30 s stretch gives 10 ms per minute.
        double perMinute = result.idleA.cpuMs * 60.0 / nIdleSeconds;
        text += "- Idle processor time at " + std::to_string(result.nLines) + " lines: " + Figure(perMinute) +
                " ms per minute (goal under 20 ms): " + Verdict(perMinute < 20.0) + "\n";
    }
    for (const SizeResult& result : results) {
        double a = Median(result.a.peakKiB), b = Median(result.b.peakKiB);
        text += "- Peak working set at " + std::to_string(result.nLines) + " lines: " + Figure(a, 0) + " KiB, " +
                Figure(a - b, 0) + " KiB above B's (goal at most 2048 KiB above): " + Verdict(a - b <= 2048.0) + "\n";
    }
    return text;
}

// Where A's resident memory exceeds B's, by mapping, the largest differences first.
std::string ResidentDifference(const SizeResult& result)
{
    // Per-mapping figures exist only when both idle stretches recorded them; otherwise no text.
    if (result.idleA.resident.empty() || result.idleB.resident.empty())
        return std::string();
    // Starts from A's map and subtracts B's, so a mapping only in B shows as negative and one only
    // in A keeps its full size.
    std::map<std::string, double> difference = result.idleA.resident;
    for (const auto& entry : result.idleB.resident)
        difference[entry.first] -= entry.second;
    double total = 0;
    std::vector<std::pair<double, std::string>> order;
    // The total sums every mapping, negatives included, so it is the net difference.
    for (const auto& entry : difference) {
        total += entry.second;
        order.push_back({entry.second, entry.first});
    }
    // Reverse iterators sort descending: largest difference first, ties by mapping name.
    std::sort(order.rbegin(), order.rend());
    std::string text = "\nResident memory after the idle stretch at " + std::to_string(result.nLines) +
                       " lines, A less B by mapping (KiB; all mappings together " + Figure(total, 0) + "):";
    // At most ten, stopping at the first difference that is not positive, since all after it are
    // smaller.
    for (size_t i = 0; i < order.size() && i < 10 && order[i].first > 0; ++i)
        text += (i == 0 ? " " : ", ") + order[i].second + " " + Figure(order[i].first, 0);
    return text + "\n";
}

} // namespace

std::string Report(const Options& options, const std::vector<SizeResult>& results, const std::string& setting)
{
    std::string text = setting + "\n\n";
    text += "| Lines | Measure | A median | A min | A max | B median | B min | B max | A/B (medians) |\n";
    text += "|---:|---|---:|---:|---:|---:|---:|---:|---:|\n";
    // The same rows in the same order for each size, so sizes can be compared block by block.
    for (const SizeResult& r : results) {
        text += Row(r.nLines, "start-to-icon, ms", r.a.icon, r.b.icon, 1);
        text += Row(r.nLines, "start-to-icon less 100 ms sleep (A), ms", Less(r.a.icon, kAgentStartSleepMs), r.b.icon, 1);
        text += Row(r.nLines, "start-to-ready, ms", r.a.ready, r.b.ready, 1);
        text += Row(r.nLines, "ready less icon, ms", r.a.afterIcon, r.b.afterIcon, 1);
        text += Row(r.nLines, "processor time to ready, ms", r.a.cpuMs, r.b.cpuMs, 1);
        text += Row(r.nLines, "peak working set at ready, KiB", r.a.peakKiB, r.b.peakKiB, 0);
        // Idle rows only when an idle stretch was configured.
        if (options.nIdleSeconds > 0) {
            const std::string idle = "processor time idle " + std::to_string(options.nIdleSeconds) + " s, ms" +
                                     (r.idleB.fFine ? "" : " (10 ms steps)");
            text += Row(r.nLines, idle.c_str(), One(r.idleA.cpuMs), One(r.idleB.cpuMs), 1);
            // The server's time has no B side, so its B cells and ratio read n/a.
            text += Row(r.nLines, "Wine server's processor time in that stretch (whole prefix), ms", One(r.idleA.serverMs),
                        std::vector<double>(), 1);
            text += Row(r.nLines, "peak working set after idle, KiB", One(r.idleA.peakKiB), One(r.idleB.peakKiB), 0);
        }
        text += Row(r.nLines, "one lookup (A's installation data), ms", r.lookups, std::vector<double>(), 2);
        text += Row(r.nLines, "installation data, KiB", One(r.nBytes / 1024.0), std::vector<double>(), 0);
    }
    // The per-mapping breakdown is given for the last size in the results only.
    if (!results.empty())
        text += ResidentDifference(results.back());
    text += "\nFile sizes: A " + Figure(static_cast<double>(FileSize(options.agent)), 0) + " bytes (" + options.agent +
            "), B " + Figure(static_cast<double>(FileSize(options.mini)), 0) + " bytes (" + options.mini + ")\n";
    // The goals follow the table and the file sizes.
    return text + Goals(options, results, options.nIdleSeconds);
}
