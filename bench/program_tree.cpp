// The program structure tree of a whole project: the linkable fail-safe
// projects of 10, 100 and 255 blocks (tests/support's
// writeLinkableProject: OB101 calls the program blocks from PB001 on, each
// of 521 units), every called block read from its file as the tree is
// built.  Measured against its floor, one plain read of the code block
// files the tree reads, in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "linkproject.h"
#include "online/online.h"
#include "print/programtree.h"
#include "shell/ownedcontext.h"
#include "shell/records.h"

namespace {

class TreeBench {
public:
    explicit TreeBench(int blocks) {
        const std::string project = directory_.openFailSafeProject(session_, blockName_);
        for (const std::string& block : testing_support::writeLinkableProject(project, blocks))
            if (block.rfind("DB", 0) != 0) files_.push_back(project + "/" + block + ".BIN");
        request_.session = &session_;
    }

    // The tree built from the project's files: true when it was built and
    // holds the three rows of an entry for every block OB101 calls.
    bool build() {
        ProgramTree tree;
        const bool built = buildProgramTree(TreeSource::Project, tree, owned_.context, request_) == 1;
        const bool whole = built && tree.rows >= 3 * (files_.size() - 1);
        freeProgramTree(tree);
        return whole;
    }

    // The code block files read once, plainly.
    void plainRead() const { readFilesPlainly(files_); }

private:
    BenchScreen screen_{80, 25};
    BenchDirectory directory_;
    SessionRecord session_;
    char blockName_[kLastBlockNameSize] = {};
    OwnedBlockContext owned_;
    RequestContext request_;
    std::vector<std::string> files_;
};

void ProgramTreeOfTheProject(benchmark::State& state) {
    TreeBench bench(static_cast<int>(state.range(0)));
    benchrun::runAgainstFloor(state, [&] { return bench.build(); }, [&] { bench.plainRead(); },
                              "the tree was not built");
    state.counters["blocks"] = static_cast<double>(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    return benchrun::main(argc, argv, [] {
        benchrun::sized(benchmark::RegisterBenchmark("ProgramTreeOfTheProject", ProgramTreeOfTheProject),
                        {10, 100, 255})
            ->Unit(benchmark::kMillisecond);
    });
}
