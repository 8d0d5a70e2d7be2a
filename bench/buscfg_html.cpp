// The HTML documentation of a full bus of 64 devices (8 logic devices, 56
// I/O devices): building the document in memory from the loaded model,
// against its floor, the same bytes written into a file in the same run;
// and the whole run that loads "KR_LNK.KN0", builds the document and
// replaces the HTML file of the project.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "busbench.h"
#include "buscfg/buscfg.h"
#include "buscfg/html.h"
#include "buscfg/image.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/files.h"

namespace {

void BM_BuildDocument(benchmark::State& state) {
    FullBusProject project;
    project.session.mode = 5;
    busConfigSession(project.session);
    if (project.session.model == nullptr) {
        state.SkipWithError("the configuration was not loaded");
        return;
    }
    const std::string document = busDocumentationText(project.session, project.record.projectPath, false);
    const std::string plainFile = project.project + "/PLAIN.HTM";
    auto build = [&] {
        const std::string text = busDocumentationText(project.session, project.record.projectPath, false);
        benchmark::DoNotOptimize(text.data());
        return !text.empty();
    };
    auto writeBytes = [&] {
        plat::OpenFile file(plat::fileOpen(plainFile, plat::kOpenWrite | plat::kOpenCreate | plat::kOpenTruncate));
        plat::fileWrite(file.handle(), document.data(), document.size());
    };
    benchrun::runAgainstFloor(state, build, writeBytes, "the document was not built");
    state.counters["bytes"] = static_cast<double>(document.size());
    releaseBusWork(project.session);
}

void BM_WriteDocumentationFile(benchmark::State& state) {
    FullBusProject project;
    SessionRecord* saved = g_configProject;
    g_configProject = &project.record;
    // The first run writes the file; the following ones would ask before
    // replacing it, so each run starts without it.
    const std::string file = project.project + "/PLANT.HTM";
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(file.c_str());
        state.ResumeTiming();
        writeBusDocumentationHtml();
    }
    g_configProject = saved;
}

}  // namespace

int main(int argc, char** argv) {
    return benchrun::main(argc, argv, [] {
        benchrun::sized(benchmark::RegisterBenchmark("BM_BuildDocument", BM_BuildDocument));
        benchrun::sized(benchmark::RegisterBenchmark("BM_WriteDocumentationFile", BM_WriteDocumentationFile));
    });
}
