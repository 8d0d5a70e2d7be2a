// The paths of the build that the tests reach: the source folder, the
// program folder and the programs built beside the tests.  They are
// defined in a source that the build writes (testpaths.cpp in the build
// folder); the test code names them through the macros that the build
// defines as these names (ZLKVG_SOURCE_DIR, ZLKVG_BIN_DIR, DEMOGEN_PATH,
// ...), so that a test source compiles the same in every clone of the
// sources and ccache finds what another clone compiled.
#pragma once

namespace testpaths {

extern const char kSourceDir[];
extern const char kBinDir[];
extern const char kJezkxgen[];
extern const char kDemogen[];
extern const char kDemosettings[];
extern const char kZlksim[];
extern const char kKeyprobe[];
extern const char kVgcommLibrary[];
extern const char kProgram[];

}  // namespace testpaths
