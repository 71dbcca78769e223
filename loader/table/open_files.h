#pragma once
// Files handed to the loader from outside the window's dialogs: named on the
// command line or dropped on the table. They go through the same commands as
// the dialogs, with the same checks and messages.
#include <string>
#include <vector>

namespace loader {

class ListCommands;

enum class OpenedFileKind { Voice, List, CardImage };

// By the name's extension, in any case: .txt and .pls are voice lists,
// .bix, .bie and .bin card images; anything else is taken for a voice file,
// which adding checks (and refuses with its message if it is none).
OpenedFileKind KindOfOpenedFile(const std::string& path);

// Adds the voice files (runs of them as one batch, as if chosen together in
// the voice dialog) and loads the lists (LoadListFile), in the order given,
// after listening stops. Where lists are among them, a modified table asks
// once whether to save it first (LoaderDocument::ConfirmUnsavedChanges; Отмена opens
// nothing). Returns the last card image among the files, for
// "Залить образ", or an empty string. Does nothing while a card image build
// runs.
std::string OpenFiles(ListCommands& lists, const std::vector<std::string>& paths);

}  // namespace loader
