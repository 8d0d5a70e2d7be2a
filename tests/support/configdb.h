// The configuration data block DB002 of a fail-safe project, written from
// its layout apart from the program (tools/configdb, which the demo
// generator shares): the block header (name "SYS-DB2", 218 or 222 format
// units), one format byte per data word, and the data words with the
// values of a new configuration, of which the tests set the option bits
// (word 6), the bytes 14-29 (shutdownDb, busDb and 14 more), the controller
// type (word 18), the layout generation (word 19), the nine module
// identification pairs (words 20-37) and, in the 888-word form, the nine
// slot module words (words 872-880).  Write it into a project with
// BlockFileFixture::writeProjectFile(kConfigDbFileName, configDbFile(...)).
#pragma once

#include "tools/configdb/configdb.h"

namespace testing_support {

using configdb::ConfigDb;
using configdb::configDbData;
using configdb::configDbFile;
using configdb::configDbFormats;
using configdb::kConfigDbFileName;
using configdb::kConfigDbLongWords;
using configdb::kConfigDbShortWords;

}  // namespace testing_support
