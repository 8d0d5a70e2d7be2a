// Collecting the uses of a selection from the project's code blocks.
#include "print/crossref.h"

bool allocCrossRefWindow(CrossRefRequest&) { return false; }
void freeCrossRefWindow(CrossRefRequest&) {}
uint16_t scanBlockReferences(CrossRefRequest&, const BlockContext&, CrossRefItem*) { return 0; }
bool collectCrossReferences(CrossRefRequest&, LargeBufferWriter) { return false; }
