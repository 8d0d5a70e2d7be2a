// The HTML documentation of a full bus of 64 devices (8 logic devices, 56
// I/O devices): building the document in memory from the loaded model, and
// the whole run that loads "KR_LNK.KN0", builds the document and replaces
// the HTML file of the project.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = busDocumentationText(project.session, project.record.projectPath, false);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    releaseBusWork(project.session);
}
BENCHMARK(BM_BuildDocument);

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
BENCHMARK(BM_WriteDocumentationFile);

}  // namespace

BENCHMARK_MAIN();
