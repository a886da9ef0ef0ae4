// The files of a collection: names as given, and the MIDI files below
// folders, found by their extension.
#ifndef QUAVLIST_COLLECTION_H
#define QUAVLIST_COLLECTION_H

#include <functional>
#include <string>

// True when name ends in .mid, .midi, .kar, .rmi or .smf, in any case.
bool ismidiname(const std::string& name);

// Calls visit(path, 0) for name itself when it is no folder, else for every
// file below it with a MIDI name, walking each folder's entries in sorted
// order (byte order of the names) and going into its subfolders where they
// stand in that order; links to folders are not followed. A folder that
// cannot be listed is visited as visit(path, errno).
void walkcollection(const std::string& name,
                    const std::function<void(const std::string&, int)>& visit);

#endif
