#include "Application.h"
#include "Bitmaps.h"
#include "Fonts.h"
#include "RatioTable.h"
#include "StartupBench.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace tolmeca;

int main(int argc, char** argv)
{
    constexpr const char* childFlag = "--startup-child=";
    if (argc > 1 && std::strncmp(argv[1], childFlag, std::strlen(childFlag)) == 0)
        return RunStartupChild(argv[1] + std::strlen(childFlag), argc, argv);

    TApplication app(argc, argv);
    RegisterFontSubstitutes();
    const TBitmapsScope icons;
    SetStartupExecutable(QCoreApplication::applicationFilePath());

    benchmark::Initialize(&argc, argv);
    RatioTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return table.Print() ? 0 : 1;
}
