/*
 * Points the context's tables at this object's own vectors, which must not be resized afterwards.
 */
#include "shell/ownedcontext.h"

OwnedBlockContext::OwnedBlockContext() {
    context.workArea = reinterpret_cast<char(*)[16]>(workArea.data());
    context.image = image.data();
    context.statementTexts = reinterpret_cast<char(*)[16]>(texts.data());
    context.labelNames = reinterpret_cast<char(*)[16]>(labelNames.data());
    context.labelNumbers = labelNumbers.data();
    // The end mark in slot 0 makes the label list start empty.
    context.labelNumbers[0] = kLabelEndMark;
    context.operandWords = operandWords.data();
    context.longTextIndex = longTextIndex.data();
    context.longTextFile = -1;
    context.markedSegment = -1;
    context.sectionTable = sectionTable.data();
    // Flat storage seen as rows of 5: row 3 starts at byte 15.
    context.statementFields = reinterpret_cast<char(*)[5]>(fields.data());
    context.statementKinds = reinterpret_cast<uint8_t(*)[4]>(kinds.data());
}
