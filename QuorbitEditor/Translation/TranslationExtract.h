#pragma once

#include "Platform/Core/Error.h"
#include "QuorbitEditor/Translation/ExtractParams.h"

// The steps of an extract the library runs in order once the person has named the file:
// collect the texts, decide, write, then tag what was written.
namespace TranslationExtract {

// "Translate Item..." for one selected item, else "Translate Items...".
QString menuTitleForItemCount(int count);

// Opens every project in order and adds its text and callout objects; a project that does
// not open goes to the error list.
void performExtractionWithParams(ExtractParams& params);

enum class Outcome {
    Write,          // texts to write, nothing failed
    AskToContinue,  // some projects failed to open: "Extract Error" with Continue/Cancel
    NothingToWrite, // no text anywhere: "Extract Error" with OK
};
Outcome extractionOutcome(const ExtractParams& params);
QString alertMessage();
QString alertInformativeText(Outcome outcome);

// Writes the XLIFF file (whole or not at all). A destination that is neither an XLIFF file
// nor asked for as XLIFF is refused with an error, as is a failed write; nothing is left at
// the destination then.
bool writeParamsToDisk(ExtractParams& params, Platform::Error* error = nullptr);

// Keeps the projects that gave at least one text, in order.
void removeFilesWithNoStrings(ExtractParams& params);
// Tags the remaining projects with the project name and adds it to the library's tags.
void addTagsToExtractedFilesWithParams(const ExtractParams& params);

} // namespace TranslationExtract
