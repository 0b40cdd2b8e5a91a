// Benchmark (not a test): the time of one GetValueForPrinter call on install-data
// files of growing size (30, 300 and 3,000 lines unless other line counts are
// given), for a printer installed in Wine's spooler.
// Run it by hand: wine-run bin/instdata_bench.exe [lines...]
#include "installdata/instdatalookup.h"
#include "installdata/instdatatable.h"
#include "installdata/driverfiles.h"
#include "tests/bench/procstats.h"
#include "tests/support/spooler.h"
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

const char kDriver[] = "ID Benchmark Driver";
const char kPrinter[] = "ID Benchmark Printer";

// One "REGPATH" line per 20 lines, the rest "REGENTER" lines spread over those paths;
// the value asked for is the last line of the file, under the last path.
std::string InstData(int nLines)
{
    int nPaths = std::max(1, nLines / 20);
    std::string text = "; benchmark install data\r\n[Install]\r\n";
    for (int i = 0; i < nPaths; ++i)
        text += "REGPATH=P" + std::to_string(i) + ",\"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\Bench\\K" +
                std::to_string(i) + "\"\r\n";
    for (int i = 0; i < nLines - nPaths - 1; ++i) {
        int nPath = i % nPaths;
        text += i % 3 == 0 ? "REGENTER=P" + std::to_string(nPath) + ",\"Number" + std::to_string(i) + "\"," +
                                 std::to_string(i) + "\r\n"
                           : "REGENTER=P" + std::to_string(nPath) + ",\"Value" + std::to_string(i) +
                                 "\",DRIVERDIR+\"\\file" + std::to_string(i) + ".dat\",WINNT,WIN9X\r\n";
    }
    text += "REGENTER=P" + std::to_string(nPaths - 1) + ",\"Wanted\",\"found\"\r\n";
    return text;
}

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds of each of nRuns calls of the function, sorted.
template <typename F> std::vector<double> Time(int nRuns, F call)
{
    std::vector<double> ms;
    for (int i = 0; i < nRuns; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        call();
        QueryPerformanceCounter(&end);
        ms.push_back(Seconds(start, end) * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

// The processor time this process has used, in ms, from the Linux scheduler's own
// account (to the nanosecond; Wine's own times count in 10 ms ticks); the process's
// other threads sleep while it runs lookups. -1 when it cannot be read.
double ProcessCpuMs()
{
    static const int nUnixPid = FindUnixProcess("instdata_bench.exe");
    return UnixCpuMs(nUnixPid);
}

// The processor time of one call, in ms, averaged over nRuns calls.
template <typename F> double CpuPerCall(int nRuns, F call)
{
    double start = ProcessCpuMs();
    for (int i = 0; i < nRuns; ++i)
        call();
    double end = ProcessCpuMs();
    return start < 0 || end < 0 ? -1 : (end - start) / nRuns;
}

// The median of sorted times.
double Median(const std::vector<double>& ms)
{
    return ms[ms.size() / 2];
}

// One lookup between two debug strings, for a trace of the calls it makes
// (WINEDEBUG=+server,+debugstr shows every wineserver request between them).
int TraceOneLookup(const CStr& key)
{
    CInstDataLookup lookup;
    lookup.GetValueForPrinter(kPrinter, key, "Wanted");
    OutputDebugStringA("lookup begin");
    CStr value = lookup.GetValueForPrinter(kPrinter, key, "Wanted");
    OutputDebugStringA("lookup end");
    return value == "found" ? 0 : 1;
}

} // namespace

// instdata_bench.exe [lines...]: the table below for each line count.
// instdata_bench.exe --trace lines: one lookup between the markers of TraceOneLookup.
int main(int argc, char** argv)
{
    BOOL fTrace = argc > 1 && strcmp(argv[1], "--trace") == 0;
    std::vector<int> sizes;
    for (int i = fTrace ? 2 : 1; i < argc; ++i)
        sizes.push_back(std::max(2, atoi(argv[i])));
    if (sizes.empty())
        sizes = {30, 300, 3000};
    // The whole call (min, median, max, and the processor time per call), then the median of each of its steps: finding the
    // file through the spooler, reading it, parsing the key paths, parsing the values
    // (with the second spooler question for the driver directory), the final lookup in
    // the table, and destroying the records.
    if (!fTrace)
        printf("%6s %5s %8s %8s %8s %8s | %8s %8s %8s %8s %8s %8s\n", "lines", "calls", "min", "median", "max",
               "cpu", "locate", "read", "paths", "values", "find", "free");
    for (int nLines : sizes) {
        testsupport::DriverFiles files;
        files.name = kDriver;
        files.dataContent = "[User Mode Printer Driver Information]\r\nSADatI=instdata_bench.inf\r\n";
        files.extraFiles.push_back({"instdata_bench.inf", InstData(nLines)});
        testsupport::CScopedDriver driver(files);
        if (!driver.Installed() || !driver.InstallPrinter(kPrinter)) {
            fprintf(stderr, "could not install the benchmark driver and printer\n");
            return 1;
        }
        const CStr key = "Software\\NOVRA\\KIV3\\Driver\\Bench\\K" + CStr(std::to_string(std::max(1, nLines / 20) - 1).c_str());
        CInstDataLookup lookup;
        if (lookup.GetValueForPrinter(kPrinter, key, "Wanted") != "found") {
            fprintf(stderr, "the benchmark value was not found for %d lines\n", nLines);
            return 1;
        }
        if (fTrace) {
            int nResult = TraceOneLookup(key);
            testsupport::RemovePrinter(kPrinter);
            return nResult;
        }
        int nRuns = nLines >= 10000 ? 5 : 21;
        std::vector<double> calls = Time(nRuns, [&] { lookup.GetValueForPrinter(kPrinter, key, "Wanted"); });
        double cpu = CpuPerCall(nRuns, [&] { lookup.GetValueForPrinter(kPrinter, key, "Wanted"); });
        CStr path;
        std::vector<double> locates = Time(nRuns, [&] {
            CDriverFileLocator locator;
            locator.GetInstDataPathForPrinter(kPrinter, path);
        });
        CInstDataFile file;
        std::vector<double> reads = Time(nRuns, [&] { file.Load(path); });
        CInstDataTable table;
        std::vector<double> paths = Time(nRuns, [&] { table.ParsePaths(file); });
        std::vector<double> values = Time(nRuns, [&] { table.ParseValuesForPrinter(kPrinter, file); });
        std::vector<double> finds = Time(nRuns, [&] { table.FindValue(key, "Wanted"); });
        std::vector<double> frees;
        for (int i = 0; i < nRuns; ++i) {
            CInstDataTable* pFilled = new CInstDataTable;
            pFilled->ParsePaths(file);
            pFilled->ParseValuesForPrinter(kPrinter, file);
            frees.push_back(Time(1, [&] { delete pFilled; }).front());
        }
        std::sort(frees.begin(), frees.end());
        printf("%6d %5d %8.2f %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", nLines, nRuns,
               calls.front(), Median(calls), calls.back(), cpu, Median(locates), Median(reads), Median(paths), Median(values),
               Median(finds), Median(frees));
        testsupport::RemovePrinter(kPrinter);
        DeleteFileA(driver.InstalledFile("instdata_bench.inf").c_str());
    }
    return 0;
}
