// Block files of every type that read, check and load as they should, for
// the tests that choose, load and edit blocks of a project.
#pragma once

#include <string>

namespace testing_support {

// The whole file of the block of the name ("OB001", "DB007") under the
// program kind in force: a program block that holds "BE" alone, or a data
// block with one type-table unit (first type byte 0xC0, KH) and one data
// unit (the words 0x1234 and 0), sealed with its length and check words.
std::string validBlockFile(const std::string& name);

}  // namespace testing_support
