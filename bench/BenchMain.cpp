/*
 * Runs in one of three modes chosen by the first argument: a startup child, the table of medians,
 * or the benchmarks themselves. In the last, a RatioTable serves as the benchmark reporter and
 * yields the ratios that are printed and, if asked for, written to a file. The exit code is 0 when
 * PrintRatios returns true, 1 when it does not, and 2 when the file could not be written, whatever
 * the ratios.
 */
#include "Application.h"
#include "Bitmaps.h"
#include "Fonts.h"
#include "RatioTable.h"
#include "StartupBench.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

using namespace tolmeca;

// tolmeca_bench [--ratio-file=FILE] [benchmark options]: runs the benchmarks
// and prints their table of ratios, also kept in FILE.
// tolmeca_bench --median-of FILE...: the table of the medians of such runs.
int main(int argc, char** argv)
{
    constexpr const char* childFlag = "--startup-child=";
    if (argc > 1 && std::strncmp(argv[1], childFlag, std::strlen(childFlag)) == 0)
        return RunStartupChild(argv[1] + std::strlen(childFlag), argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--median-of") == 0)
        return PrintMedianTable(std::vector<std::string>(argv + 2, argv + argc)) ? 0 : 1;

    std::string ratioFile;
    constexpr const char* ratioFlag = "--ratio-file=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], ratioFlag, std::strlen(ratioFlag)) == 0) {
            ratioFile = argv[i] + std::strlen(ratioFlag);
            // Closes the gap in argv, so that the application and the benchmark library parse only
            // the remaining arguments.
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }

    TApplication app(argc, argv);
    RegisterFontSubstitutes();
    const TBitmapsScope icons;
    // applicationFilePath needs the application object, so this comes after it.
    SetStartupExecutable(QCoreApplication::applicationFilePath());

    benchmark::Initialize(&argc, argv);
    RatioTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    const std::vector<Ratio> ratios = table.Ratios();
    const bool met = PrintRatios(ratios);
    if (!ratioFile.empty() && !WriteRatios(ratioFile, ratios))
        return 2;
    return met ? 0 : 1;
}
