// The files of a collection: names as given, and the MIDI files below
// folders, found by their extension.
#ifndef QUAVLIST_COLLECTION_H
#define QUAVLIST_COLLECTION_H

#include <functional>
#include <string>

#include "input/inputfile.h"

// What the caller of a walk is asked as it goes.
class WalkHooks {
 public:
  virtual ~WalkHooks() = default;
  // Called before each folder is listed, a step that may wait on a slow
  // file system: the caller may hand on what it holds.
  virtual void listing() {}
  // Whether the size of the next regular file found is to be learnt, at
  // the cost of an fstatat() for it.
  virtual bool measuring() { return false; }
};

// True when name ends in .mid, .midi, .kar, .rmi or .smf, in any case.
bool ismidiname(const std::string& name);

// Calls visit with the input of name itself when it is no folder, else for
// every entry below it with a MIDI name, walking each folder's entries in
// sorted order (byte order of the names) and going into its subfolders where
// they stand in that order; links to folders are not followed. The folders
// are opened relative to each other, so that no path length limits the walk.
// A folder that cannot be listed, and an entry whose kind cannot be learnt,
// are visited with the errno of the failure. The walk ends early when visit
// returns false; walkcollection() then returns false. A file named has its
// size (it is looked at anyway); an entry of a folder has one where the
// listing did not give its kind, or else when hooks asks for it.
bool walkcollection(const std::string& name, const std::function<bool(InputFile&&)>& visit,
                    WalkHooks* hooks = nullptr);

#endif
