// A program directory of a benchmark's own under /tmp, removed with all it
// holds when the benchmark's fixture goes, and the project directory PLANT
// in it.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "shell/records.h"

class BenchDirectory {
public:
    BenchDirectory() {
        char pattern[] = "/tmp/zlkvg-benchXXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made != nullptr) path_ = made;
    }
    ~BenchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    const std::string& path() const { return path_; }

    // Makes the project directory PLANT and opens it in the session: its
    // path.
    std::string openProject(SessionRecord& session) {
        const std::string project = path_ + "/PLANT";
        plat::makeDirectory(project);
        std::snprintf(projectPath_, sizeof projectPath_, "%s", project.c_str());
        session.projectPath = projectPath_;
        return project;
    }

private:
    std::string path_;
    char projectPath_[kPathSize] = {};
};
